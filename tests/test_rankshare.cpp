// One list shared by a class: several games as real processes (the ranking
// code in rankwriter, or a fork of this test), several accounts (run through
// setpriv as root, skipped where that cannot be done), and saves killed
// half-way.

#include "failtext.h"
#include "rankentry.h"
#include "rankfakes.h"
#include "rankfile.h"
#include "rankplace.h"
#include "rankstore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <grp.h>
#include <QScopeGuard>
#include <sys/inotify.h>
#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace fixture;
using rankstore::outcome;

namespace {

const QString writer = QStringLiteral(RANKWRITER);

// Two pupils and their class's group; the numbers need no names.
struct account {
    uid_t uid;
    gid_t gid;
    bool inclass; // a member of the class's group
};
constexpr gid_t classgroup = 61000;
const account aki{61001, 61001, true};
const account ben{61002, 61002, true};
const account cho{61003, 61003, true};

// The writer's command line, run as who (or as this process when null) with
// the given umask.
// Another computer of the room: its host name, how far its clock is off (as
// faketime takes it: "+20s", "-5m"), and a folder with its machine-id and
// boot_id, which are what tells a program that two host names are one
// machine.
struct computer {
    QString host;
    QString clock;
    QString ids;
};

// A computer called host, its identity kept in a folder made in top.
computer othercomputer(const QTemporaryDir &top, const QString &host, const QString &clock)
{
    const QString ids = top.filePath(QStringLiteral("ids-") + host);
    const QByteArray id = QCryptographicHash::hash(host.toUtf8(), QCryptographicHash::Md5).toHex();
    QDir().mkdir(ids);
    fixture::write(QDir(ids).filePath(QStringLiteral("machine-id")), id + '\n');
    fixture::write(QDir(ids).filePath(QStringLiteral("boot_id")), id.left(8) + '-' + id.mid(8, 4) + '-' + id.mid(12, 4) + '-'
                                                                     + id.mid(16, 4) + '-' + id.mid(20) + '\n');
    return {host, clock, ids};
}

QStringList commandof(const account *who, const QString &umask, const QStringList &args,
                      const computer *where = nullptr)
{
    QStringList c{QStringLiteral("-c"), QStringLiteral("umask %1; exec \"$@\"").arg(umask), QStringLiteral("sh")};
    // A host name of its own in a UTS namespace of its own, and a machine-id
    // and boot_id of its own in a mount namespace of its own; set as root,
    // before the account changes.
    if (where)
        c << QStringLiteral("unshare") << QStringLiteral("-um") << QStringLiteral("sh") << QStringLiteral("-c")
          << QStringLiteral("hostname \"$0\" || exit 1; for f in /etc/machine-id /var/lib/dbus/machine-id; do "
                            "if [ -e \"$f\" ]; then mount --bind \"$1/machine-id\" \"$f\" || exit 1; fi; done; "
                            "mount --bind \"$1/boot_id\" /proc/sys/kernel/random/boot_id || exit 1; shift; exec \"$@\"")
          << where->host << where->ids;
    if (who) {
        c << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(who->uid)
          << QStringLiteral("--regid=%1").arg(who->gid)
          << (who->inclass ? QStringLiteral("--groups=%1").arg(classgroup) : QStringLiteral("--clear-groups"));
    }
    // faketime preloads its library, which AddressSanitizer would refuse to
    // follow its own.
    if (where)
        c << QStringLiteral("env") << QStringLiteral("ASAN_OPTIONS=verify_asan_link_order=0") << QStringLiteral("faketime")
          << QStringLiteral("-f") << where->clock;
    return c << writer << args;
}

// Why games of other computers cannot be played here, or an empty text.
QString cannotplayelsewhere()
{
    if (::geteuid() != 0)
        return QStringLiteral("skipped: needs root, for a host name of another computer (unshare -u)");
    for (const char *tool : {"unshare", "faketime"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("skipped: needs %1 (Debian packages util-linux and faketime)").arg(QLatin1String(tool));
    QProcess p;
    QTemporaryDir top;
    const computer other = othercomputer(top, QStringLiteral("othercomputer"), QStringLiteral("+20s"));
    QStringList c = commandof(nullptr, QStringLiteral("022"), {}, &other);
    c.removeLast(); // the writer: ask the host name, the machine's id and the clock instead
    p.start(QStringLiteral("sh"), c << QStringLiteral("sh") << QStringLiteral("-c")
                                    << QStringLiteral("hostname; cat /etc/machine-id; date +%s"));
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QStringLiteral("skipped: unshare -um, mount --bind or faketime does not run here: ")
               + QString::fromUtf8(p.readAllStandardError()).trimmed();
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (out.size() != 3 || out[0] != other.host || out[1].toUtf8() + '\n' != contents(QDir(other.ids).filePath(QStringLiteral("machine-id")))
        || qAbs(out[2].toLongLong() - 20 - ::time(nullptr)) > 5)
        return QStringLiteral("skipped: the host name, machine-id or clock could not be changed: %1").arg(out.join(u' '));
    return {};
}

// The writer, run as a pupil with no mode it knows, ends with its usage code.
bool canswitchaccounts()
{
    if (::geteuid() != 0)
        return false;
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("sh"), commandof(&aki, QStringLiteral("022"), {QStringLiteral("--check")}));
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 2;
}

// Why a test of a folder several accounts share cannot run here, or an empty
// text when it can: it needs root, setpriv, and the kernel settings Debian 12
// boots with, which CTest's fixture (kernelsettings.sh) sets for the run.
QString cannotshare()
{
    if (::geteuid() != 0)
        return QStringLiteral("skipped: needs root, to run games as other accounts through setpriv");
    if (!canswitchaccounts())
        return QStringLiteral("skipped: setpriv cannot run the writer as another account here");
    const struct {
        const char *name;
        int debian;
    } settings[] = {{"protected_regular", 2}, {"protected_symlinks", 1}, {"protected_fifos", 1}};
    for (const auto &s : settings) {
        QFile f(QStringLiteral("/proc/sys/fs/") + QLatin1String(s.name));
        const QByteArray v = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("unreadable");
        if (v != QByteArray::number(s.debian))
            return QStringLiteral("skipped: fs.%1 is %2 here, not Debian's %3; run through ctest, whose "
                                  "fixture sets Debian's values for the run and restores these afterwards")
                .arg(QLatin1String(s.name), QString::fromLatin1(v))
                .arg(s.debian);
    }
    return {};
}

struct entry {
    int score;
    QString name;
};

// The writer's lines with each notice cut to "notice TITLE".
QStringList titled(QStringList lines)
{
    for (QString &l : lines)
        if (l.startsWith(QLatin1String("notice ")))
            l = l.section(QStringLiteral(": "), 0, 0);
    return lines;
}

// Games whose ranking windows are all open (loaded) before any commits, then
// commit as nearly at once as processes can. Returns each one's output after
// "loaded", or an empty list when one failed to run.
QList<QStringList> playtogether(const QString &file, int range, const QList<entry> &games,
                                const account *who = nullptr, const QString &umask = QStringLiteral("022"))
{
    std::vector<std::unique_ptr<QProcess>> running;
    for (const entry &g : games) {
        auto p = std::make_unique<QProcess>();
        // What a game says on standard error goes into the test's log.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral("sh"), commandof(who, umask,
                                                 {QStringLiteral("commit"), file, QString::number(range),
                                                  QString::number(g.score), g.name}));
        running.push_back(std::move(p));
    }
    // Notices of the load come before "loaded".
    QList<QStringList> early;
    for (auto &p : running) {
        early.append(QStringList());
        for (;;) {
            while (!p->canReadLine())
                if (!p->waitForReadyRead(20000))
                    return {};
            const QString line = QString::fromUtf8(p->readLine()).trimmed();
            if (line.startsWith(QLatin1String("loaded")))
                break;
            if (!line.startsWith(QLatin1String("notice ")))
                return {};
            early.last() << line;
        }
    }
    // QProcess sends what is written only inside one of its waits: flush
    // each at once, or every game would commit only once the one before it
    // had finished.
    for (auto &p : running)
        p->write("go\n");
    for (auto &p : running)
        if (!p->waitForBytesWritten(20000))
            return {};
    QList<QStringList> out;
    for (auto &p : running) {
        if (!p->waitForFinished(20000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            return {};
        out << titled(early[out.size()] + QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts));
    }
    return out;
}

rankfile::records readof(const QString &file)
{
    rankfile::records t;
    rankstore::read(file, t);
    return t;
}

// A list as "name:score" texts, names as shown without their fill.
QStringList listof(const QString &file, int range)
{
    const auto r = readof(file);
    QStringList l;
    for (int p = 0; p < 5; ++p)
        l << rankfile::decodename(r[5 * range + p].name).trimmed() + u':' + QString::number(r[5 * range + p].score);
    return l;
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What is beside the list that a save should not have left: anything but the
// list and its folder of entries, and in that folder anything but the base,
// the entries and the temporary files of saves that were killed (which in a
// sticky folder only the account that made them may remove).
QStringList litter(const QString &dir)
{
    static const QRegularExpression ours(QStringLiteral("^(base(\\.[0-9])?|[0-9][^/]*\\.[er]|tmp\\..*)$"));
    QStringList left;
    for (const QString &e : entries(dir)) {
        if (e == QLatin1String("tovak.rnk") || e == QLatin1String("tovak.rnk.d"))
            continue;
        left << e;
    }
    for (const QString &e : entries(QDir(dir).filePath(QStringLiteral("tovak.rnk.d"))))
        if (!ours.match(e).hasMatch())
            left << QStringLiteral("tovak.rnk.d/") + e;
    return left;
}

// A copy as an earlier version's in-place save left it beside the file: the
// content, its SHA-256, its length in 8 bytes little-endian, "TOVAKNEW".
QByteArray copyfor(const QByteArray &content)
{
    QByteArray length(8, '\0');
    qToLittleEndian<quint64>(quint64(content.size()), length.data());
    return content + QCryptographicHash::hash(content, QCryptographicHash::Sha256) + length + "TOVAKNEW";
}

// Saves that were cut off: temporary files in the folder of entries.
int unfinished(const QString &dir)
{
    return int(entries(QDir(dir).filePath(QStringLiteral("tovak.rnk.d"))).filter(QRegularExpression(QStringLiteral("^tmp\\."))).size());
}

// What a folder holds, for a message: each entry with its owner, mode and
// size.
QString described(const QString &dir)
{
    QStringList d;
    for (const QString &e : entries(dir)) {
        struct stat st {};
        ::lstat(QFile::encodeName(QDir(dir).filePath(e)).constData(), &st);
        d << QStringLiteral("%1 (%2, %3, %4 bytes)")
                 .arg(e)
                 .arg(st.st_uid)
                 .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                 .arg(qint64(st.st_size));
    }
    return d.join(QStringLiteral(", "));
}

// A writer as who (this process when null), started; or null when it did not
// start.
std::unique_ptr<QProcess> startwriter(const account *who, const QStringList &args,
                                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(QStringLiteral("sh"), commandof(who, QStringLiteral("022"), args));
    if (!p->waitForStarted(20000))
        return nullptr;
    return p;
}

// Writes a line to p's input and sends it at once (QProcess sends only
// inside one of its waits).
bool tell(QProcess &p, const char *line)
{
    return p.write(line) == qint64(qstrlen(line)) && p.waitForBytesWritten(20000);
}

// Waits for the next line of p's output and tells whether it starts with
// what was expected.
bool says(QProcess &p, const char *expected, int ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!p.canReadLine())
        if (!p.waitForReadyRead(int(qMax<qint64>(1, ms - waited.elapsed()))))
            return false;
    return p.readLine().startsWith(expected);
}

// The rest of a finished writer's output, line by line; empty when it did not
// end by itself with code 0.
QStringList finish(QProcess &p)
{
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return titled(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts));
}

// Rounds of games committing to one list at the same instant: the list
// reset, every game loaded (all windows open together), then all let go at
// once. Game g of a round runs on at(g) (this computer where null), in range
// g mod 4, with the score and the name of its round that scoreof and nameof
// give. Counts the entries missing afterwards and the notices shown.
void committogether(const QString &file, int rounds, int games, const std::function<const computer *(int)> &at,
                    const std::function<int(int, int)> &scoreof, const std::function<QString(int, int)> &nameof,
                    int &lost, int &notices)
{
    for (int round = 0; round < rounds; ++round) {
        QCOMPARE(rankstore::reset(file), outcome::stored);
        std::vector<std::unique_ptr<QProcess>> running;
        for (int g = 0; g < games; ++g) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("sh"),
                     commandof(nullptr, QStringLiteral("022"),
                               {QStringLiteral("commit"), file, QString::number(g % 4),
                                QString::number(scoreof(g, round)), nameof(g, round)},
                               at(g)));
            running.push_back(std::move(p));
        }
        for (auto &p : running)
            QVERIFY(says(*p, "loaded"));
        for (auto &p : running)
            p->write("go\n");
        for (auto &p : running)
            QVERIFY(p->waitForBytesWritten(20000));
        for (auto &p : running) {
            const QStringList out = finish(*p);
            QVERIFY2(!out.isEmpty() && out.last().startsWith(QLatin1String("done")),
                     qPrintable(out.join(u'|') + QString::fromUtf8(p->readAllStandardError())));
            notices += int(out.size()) - 1;
        }
        const auto now = readof(file);
        for (int g = 0; g < games; ++g) {
            bool kept = false;
            for (int p = 0; p < 5; ++p)
                kept = kept || now[5 * (g % 4) + p].name == rankfile::encodename(nameof(g, round));
            lost += kept ? 0 : 1;
        }
    }
}

// Attaches strace to a running process with the given tampering of its
// system calls (strace's -e inject=..., e.g. "fsync:delay_enter=300000": each
// fsync waits 0.3 s before it runs); returns once the process is traced, or
// null.
std::unique_ptr<QProcess> stretch(qint64 pid, const QStringList &injections)
{
    auto tracer = std::make_unique<QProcess>();
    QStringList args{QStringLiteral("-qq"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-p"),
                     QString::number(pid)};
    for (const QString &i : injections)
        args << QStringLiteral("-e") << QStringLiteral("inject=") + i;
    tracer->start(QStringLiteral("strace"), args);
    if (!tracer->waitForStarted(20000))
        return nullptr;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("TracerPid:") && line.mid(10).trimmed() != "0") {
                    // Attached is not yet stopped and set up: strace needs
                    // a moment more before the injections take effect.
                    QThread::msleep(300);
                    return tracer;
                }
        }
        QThread::msleep(5);
    }
    return nullptr;
}

void chownmod(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray p = QFile::encodeName(path);
    if (::lchown(p.constData(), uid, gid) != 0 || ::chmod(p.constData(), mode) != 0)
        throw std::runtime_error("chownmod: " + p.toStdString());
}

struct filestat {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

filestat statof(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777)};
}

// A folder "class" of root's in the class group, with mode foldermode, in a
// top folder the accounts may pass through; the path of its ranking file, or
// an empty text when the folder could not be made so.
QString classfolder(const QTemporaryDir &top, mode_t foldermode)
{
    const QString shared = top.filePath(QStringLiteral("class"));
    if (!QDir().mkdir(shared) || ::chmod(QFile::encodeName(top.path()).constData(), 0755) != 0
        || ::chown(QFile::encodeName(shared).constData(), 0, classgroup) != 0
        || ::chmod(QFile::encodeName(shared).constData(), foldermode) != 0)
        return {};
    return QDir(shared).filePath(QStringLiteral("tovak.rnk"));
}

// Round k commits "r<k>" with 50 to range k % 4: it always takes rank 1,
// above the earlier 50s.
outcome storeround(const QString &file, int k, rankstore::failure *why = nullptr)
{
    return rankstore::commit(file, k % 4, 50, rankfile::encodename(QStringLiteral("r%1").arg(k)), why);
}

// Whether every list holds only rounds, each in its range, latest first,
// with blank places only at the end: no mix of two states of the lists.
bool whole(const rankfile::records &r)
{
    for (int range = 0; range < 4; ++range) {
        int above = std::numeric_limits<int>::max();
        for (int p = 0; p < 5; ++p) {
            const auto &e = r[5 * range + p];
            const QString n = rankfile::decodename(e.name).trimmed();
            if (e.score == 0 && (n.isEmpty() || e.name == QByteArray(10, '\0'))) {
                above = -1;
                continue;
            }
            bool ok = false;
            const int k = n.mid(1).toInt(&ok);
            if (!n.startsWith(u'r') || !ok || k % 4 != range || e.score != 50 || k >= above)
                return false;
            above = k;
        }
    }
    return true;
}

// Whether round k stands first in its range.
bool holds(const rankfile::records &r, int k)
{
    return r[5 * (k % 4)].name == rankfile::encodename(QStringLiteral("r%1").arg(k));
}

void becomeaccount(const account *who)
{
    if (!who)
        return;
    const gid_t groups[] = {classgroup};
    if (::setgroups(who->inclass ? 1 : 0, groups) != 0 || ::setgid(who->gid) != 0 || ::setuid(who->uid) != 0)
        ::_exit(3);
}

// The folders a class may share, as rows of a column "foldermode".
void sharedfolders()
{
    QTest::addColumn<int>("foldermode");
    QTest::newRow("a sticky folder (1777)") << 01777;
    QTest::newRow("a setgid group folder (2775)") << 02775;
    QTest::newRow("an ordinary folder everyone may write (0777)") << 0777;
}

// A game of who's, forked, storing round after round from last + 1 on, killed
// at a random moment of its saves. It says when its first round is stored, so
// that the kill falls among its saves rather than in its start. False when it
// stored nothing before the kill.
bool killwhilesaving(const QString &file, const account *who, int last)
{
    int started[2];
    if (::pipe(started) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        becomeaccount(who);
        ::close(started[0]);
        for (qint16 k = qint16(last + 1);; k = qint16(k % 30000 + 1)) {
            storeround(file, k);
            if (started[1] >= 0 && ::write(started[1], "s", 1) == 1) {
                ::close(started[1]);
                started[1] = -1;
            }
        }
    }
    ::close(started[1]);
    char c = 0;
    const bool saving = ::read(started[0], &c, 1) == 1;
    ::close(started[0]);
    ::usleep(useconds_t(QRandomGenerator::global()->bounded(0, 3000)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return saving;
}

// Runs job in a forked child as who; its exit code, or -1.
int runas(const account *who, const std::function<int()> &job)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        becomeaccount(who);
        ::umask(022);
        ::_exit(job());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What job gives, as 8 bytes, run as who in a forked child; -1 on failure.
qint64 valueas(const account *who, const std::function<qint64()> &job)
{
    int p[2];
    if (::pipe(p) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::close(p[0]);
        becomeaccount(who);
        ::umask(022);
        const qint64 v = job();
        ::_exit(::write(p[1], &v, sizeof v) == sizeof v ? 0 : 1);
    }
    ::close(p[1]);
    qint64 v = -1;
    if (::read(p[0], &v, sizeof v) != sizeof v)
        v = -1;
    ::close(p[0]);
    ::waitpid(child, nullptr, 0);
    return v;
}

// A class folder as the teacher's set-up leaves it (root's, the class's
// group, 3775; the list, the folder of entries and the base made by root),
// with a folder of its own for each pupil when byaccount. The list's path.
QString setupfolder(const QTemporaryDir &top, bool byaccount)
{
    const QString file = classfolder(top, 03775);
    if (file.isEmpty())
        return {};
    fixture::write(file, earlierfile(blanktail()));
    if (!rankstore::prepare(file))
        return {};
    if (byaccount)
        for (const account *a : {&aki, &ben, &cho})
            if (!rankstore::admit(file, a->uid))
                return {};
    const QString d = file + QStringLiteral(".d");
    chownmod(file, 0, classgroup, 0664);
    chownmod(d, 0, classgroup, 03775);
    chownmod(d + QStringLiteral("/base"), 0, classgroup, 0444);
    return file;
}

// Writes an entry file by hand into folder, as a pupil can.
bool forge(const QString &folder, rankentry::entry e)
{
    QFile f(folder + QLatin1Char('/') + e.file);
    return f.open(QIODevice::WriteOnly) && f.write(rankentry::encode(e)) > 0;
}

// A commit as a pupil forges it: name, range, score and counter of his own.
rankentry::entry forged(const QString &file, int range, int score, const QByteArray &name, quint64 counter,
                        const QString &after = {})
{
    rankentry::entry e;
    e.file = file;
    e.range = range;
    e.score = i16(score);
    e.name = name;
    e.counter = counter;
    e.after = after;
    return e;
}

qint64 fastest(const QList<qint64> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// The names of what stands in folder, read with a pupil's rights.
QStringList resetsin(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.r")}, QDir::Files);
}

// A pupil's view of the list through the writer's show: its lines
// ("RANGE PLACE SCORE NAME", or "failed ERRNO STEP PATH" and "reason ...")
// and what it wrote on standard error. With an injection, the writer runs
// under strace, which makes its calls on path alone fail as it says
// (strace's -e inject=..., e.g. "openat:error=EIO:when=1").
struct view {
    bool ran = false;
    QStringList lines;
    QString err;
};
// A command of commandof() run under strace with the injection at path
// alone (the calls it names, before the colon, are the ones traced).
QStringList traced(QStringList c, const QString &injection, const QString &path)
{
    const QStringList tracer{QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                             QStringLiteral("/dev/null"), QStringLiteral("-P"), path, QStringLiteral("-e"),
                             QStringLiteral("trace=") + injection.section(u':', 0, 0), QStringLiteral("-e"),
                             QStringLiteral("inject=") + injection};
    for (qsizetype i = 0; i < tracer.size(); ++i)
        c.insert(3 + i, tracer[i]);
    return c;
}

view viewas(const account *who, const QString &file, const QString &injection = {}, const QString &path = {})
{
    QStringList c = commandof(who, QStringLiteral("022"), {QStringLiteral("show"), file});
    if (!injection.isEmpty())
        c = traced(c, injection, path);
    QProcess p;
    p.start(QStringLiteral("sh"), c);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {true, QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(p.readAllStandardError())};
}

// A class folder as setupfolder() makes it, with Aki's 40 and Ben's 30 in
// range 1, each saved by his own account, after root's reset when reset is
// set; the list's path, or an empty text.
QString akiandben(const QTemporaryDir &top, bool byaccount, bool reset = false)
{
    const QString file = setupfolder(top, byaccount);
    if (file.isEmpty() || (reset && rankstore::reset(file) != outcome::stored)
        || runas(&aki, [&] { return int(rankstore::commit(file, 1, 40, field("Aki       "))); }) != int(outcome::stored)
        || runas(&ben, [&] { return int(rankstore::commit(file, 1, 30, field("Ben       "))); }) != int(outcome::stored))
        return {};
    return file;
}

// The one file of folder whose name ends so, of owner (anyone's when -1).
QString onlyfile(const QString &folder, const QString &end, qint64 owner = -1)
{
    QStringList found;
    for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::System))
        if (n.endsWith(end) && (owner < 0 || statof(QDir(folder).filePath(n)).uid == uid_t(owner)))
            found << QDir(folder).filePath(n);
    return found.size() == 1 ? found.first() : QString();
}

// Whether a view's lines hold score and name in range, at any place.
bool placed(const QStringList &lines, int range, int score, const QString &name)
{
    const QRegularExpression place(QStringLiteral("^%1 [0-4] %2 %3$").arg(range).arg(score).arg(QRegularExpression::escape(name)));
    return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return place.match(l).hasMatch(); });
}

} // namespace

class ranksharetest : public QObject {
    Q_OBJECT

private slots:
    // Every game loads while the others are open, then all commit together.
    // Each commit places its score again in the list as it is then, so no
    // entry is lost, each list stays in order, and a score that others have
    // pushed out of the five is not stored. Nothing else in the file moves.
    void gamesCommittingTogetherFromWindowsOpenTogetherKeepEveryEntry_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QList<int>>("scores"); // game i is named "p<i>"
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QList<int>>("order");

        QTest::newRow("five games fill an almost empty list")
            << 3 << QList<int>{40, 35, 30, 25, 20}
            << QStringList{QStringLiteral("p0:40"), QStringLiteral("p1:35"), QStringLiteral("p2:30"),
                           QStringLiteral("p3:25"), QStringLiteral("p4:20")}
            << QList<int>{40, 35, 30, 25, 20};
        QTest::newRow("two equal scores go above the older equal one; one no longer reaches the five")
            << 1 << QList<int>{39, 39, 5}
            << QStringList{QStringLiteral("Ken:44"), QStringLiteral("p0:39"), QStringLiteral("p1:39"),
                           QStringLiteral(u"たろう:39"), QStringLiteral("ABCDEFGHI:20")}
            << QList<int>{44, 39, 39, 39, 20};
        QTest::newRow("a full list keeps the five best of old and new")
            << 0 << QList<int>{50, 23, 49, 23}
            << QStringList{QStringLiteral("p0:50"), QStringLiteral("p2:49"), QStringLiteral(u"やまだ:48"),
                           QStringLiteral(u"ﾀﾛｳ:41"), QStringLiteral(u"鈴木花子:35")}
            << QList<int>{50, 49, 48, 41, 35};
    }
    void gamesCommittingTogetherFromWindowsOpenTogetherKeepEveryEntry()
    {
        QFETCH(int, range);
        QFETCH(QList<int>, scores);
        QFETCH(QStringList, list);
        QFETCH(QList<int>, order);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray old = earlierfile(strangetail());
        write(file, old);

        QList<entry> games;
        for (int i = 0; i < scores.size(); ++i)
            games << entry{scores[i], QStringLiteral("p%1").arg(i)};
        const auto out = playtogether(file, range, games);
        QCOMPARE(out.size(), games.size());
        // Only a game whose score others pushed out of the five is told so.
        for (const QStringList &o : out) {
            QVERIFY(o.size() == 1 || (o.size() == 2 && o[0] == QStringLiteral(u"notice 成績一覧に入りませんでした")));
            QVERIFY(o.last().startsWith(QLatin1String("done")));
        }

        QStringList now = listof(file, range);
        QList<int> ranked;
        for (const QString &e : now)
            ranked << e.section(u':', 1).toInt();
        QCOMPARE(ranked, order);
        // Equal scores committed at once may stand in either order.
        QStringList sortednow = now, sortedlist = list;
        sortednow.sort();
        sortedlist.sort();
        QCOMPARE(sortednow, sortedlist);
        const QByteArray bytes = contents(file);
        QCOMPARE(bytes.size(), 900);
        for (int n = 1; n <= 21; ++n)
            if ((n - 1) / 5 != range)
                QVERIFY2(recordof(bytes, n) == recordof(old, n), qPrintable(QStringLiteral("record %1").arg(n)));
        QCOMPARE(bytes.mid(21 * 12), blanktail());
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("tovak.rnk"), QStringLiteral("tovak.rnk.d")}));
        QCOMPARE(litter(dir.path()), QStringList());
    }

    // Twenty games, all open at once, on the same list: every commit finds
    // the lock within its wait. The five best stay.
    void twentyGamesAtOnceAllCommitWithinTheirWait()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tovak.rnk"));
        QList<entry> games;
        for (int i = 0; i < 20; ++i)
            games << entry{10 + i, QStringLiteral("g%1").arg(10 + i)};
        const auto out = playtogether(file, 2, games);
        QCOMPARE(out.size(), 20);
        // A game whose score five others have pushed out by the time it
        // commits is told so; none may find the list busy.
        for (const QStringList &o : out)
            for (const QString &n : o.filter(QStringLiteral("notice")))
                QCOMPARE(n, QStringLiteral(u"notice 成績一覧に入りませんでした"));
        QCOMPARE(listof(file, 2), (QStringList{QStringLiteral("g29:29"), QStringLiteral("g28:28"),
                                               QStringLiteral("g27:27"), QStringLiteral("g26:26"),
                                               QStringLiteral("g25:25")}));
    }

    // No commit waits for a lock: an earlier version's game that crashed
    // while it held its lock beside the list, or one that holds it now,
    // holds up no commit, and the list stays whole.
    void anEarlierVersionsLockCrashedOrHeldHoldsUpNoCommit()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray old = earlierfile(blanktail());
        write(file, old);

        QProcess crashed;
        crashed.start(writer, {QStringLiteral("hold"), file});
        QVERIFY(crashed.waitForFinished(20000));
        QCOMPARE(crashed.exitStatus(), QProcess::CrashExit);
        QCOMPARE(crashed.readAllStandardOutput(), QByteArray("held\n"));
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".lock")));
        QElapsedTimer took;
        took.start();
        auto out = playtogether(file, 3, {entry{33, QStringLiteral("Aoi")}});
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].size(), 1);
        QVERIFY(took.elapsed() < 4000);
        QCOMPARE(listof(file, 3)[0], QStringLiteral("Aoi:33"));

        const auto live = startwriter(nullptr, {QStringLiteral("keep"), file});
        QVERIFY(live);
        QVERIFY(says(*live, "held"));
        took.restart();
        out = playtogether(file, 3, {entry{44, QStringLiteral("Ren")}});
        const qint64 ms = took.elapsed();
        QVERIFY(tell(*live, "\n"));
        QVERIFY(live->waitForFinished(20000));
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].size(), 1);
        QVERIFY2(ms < 4000, qPrintable(QString::number(ms)));
        QCOMPARE(listof(file, 3).mid(0, 2), (QStringList{QStringLiteral("Ren:44"), QStringLiteral("Aoi:33")}));
        QCOMPARE(litter(dir.path()), QStringList{QStringLiteral("tovak.rnk.lock")});
    }

    // A game of one pupil, of an earlier version, crashed while it held the
    // lock beside the class's list; the next pupil's game saves at once,
    // whatever the folder lets others remove, and without waiting for
    // anything to age: also when the crashed game ran on another computer,
    // whose clock is off.
    void aLockLeftByAnotherPupilsCrashedGameNeverBlocksTheNext_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<QString>("clock"); // of the crashed game's computer; empty: this one
        QTest::newRow("a setgid group folder (2775)") << 02775 << QString();
        QTest::newRow("an ordinary folder everyone may write (0777)") << 0777 << QString();
        QTest::newRow("a sticky folder (1777)") << 01777 << QString();
        QTest::newRow("2775, crashed on another computer 20 s behind") << 02775 << QStringLiteral("-20s");
        QTest::newRow("1777, crashed on another computer 5 min ahead") << 01777 << QStringLiteral("+5m");
    }
    void aLockLeftByAnotherPupilsCrashedGameNeverBlocksTheNext()
    {
        QFETCH(int, foldermode);
        QFETCH(QString, clock);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (const QString why = cannotplayelsewhere(); !clock.isEmpty() && !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = classfolder(top, mode_t(foldermode));
        QVERIFY(!file.isEmpty());

        const computer other = othercomputer(top, QStringLiteral("pc-07"), clock);
        QProcess crashed;
        crashed.start(QStringLiteral("sh"), commandof(&aki, QStringLiteral("022"), {QStringLiteral("hold"), file},
                                                      clock.isEmpty() ? nullptr : &other));
        QVERIFY(crashed.waitForFinished(20000));
        QCOMPARE(crashed.readAllStandardOutput(), QByteArray("held\n"));
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".lock")));

        QElapsedTimer took;
        took.start();
        auto out = playtogether(file, 0, {entry{40, QStringLiteral("Ben")}}, &ben);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].filter(QStringLiteral("notice")), QStringList());
        QVERIFY2(took.elapsed() < 4000, qPrintable(QStringLiteral("%1 ms").arg(took.elapsed())));
        QCOMPARE(listof(file, 0)[0], QStringLiteral("Ben:40"));
        out = playtogether(file, 0, {entry{30, QStringLiteral("Aki")}}, &aki);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].filter(QStringLiteral("notice")), QStringList());
        QCOMPARE(listof(file, 0).mid(0, 2), (QStringList{QStringLiteral("Ben:40"), QStringLiteral("Aki:30")}));
        QCOMPARE(litter(QFileInfo(file).path()), QStringList{QStringLiteral("tovak.rnk.lock")});
    }

    // Two pupils' accounts save in turn into a folder the class shares. The
    // file stays its first owner's, in its group, with its mode, and both
    // names are kept; nothing is left beside it.
    void twoAccountsSavingInTurnKeepOwnerModeAndBothNames_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<QString>("umask");
        QTest::addColumn<bool>("teachersfile"); // made beforehand by root, 0666
        QTest::addColumn<int>("filemode");
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("group");

        QTest::newRow("a sticky folder everyone may write (1777)")
            << 01777 << QStringLiteral("022") << false << 0666 << int(aki.uid) << int(aki.gid);
        QTest::newRow("a sticky folder with the teacher's file in it")
            << 01777 << QStringLiteral("022") << true << 0666 << 0 << 0;
        QTest::newRow("a setgid group folder (2775), umask 002")
            << 02775 << QStringLiteral("002") << false << 0664 << int(aki.uid) << int(classgroup);
        QTest::newRow("an ordinary folder everyone may write (0777)")
            << 0777 << QStringLiteral("022") << false << 0666 << int(aki.uid) << int(aki.gid);
    }
    void twoAccountsSavingInTurnKeepOwnerModeAndBothNames()
    {
        QFETCH(int, foldermode);
        QFETCH(QString, umask);
        QFETCH(bool, teachersfile);
        QFETCH(int, filemode);
        QFETCH(int, owner);
        QFETCH(int, group);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = classfolder(top, mode_t(foldermode));
        QVERIFY(!file.isEmpty());
        if (teachersfile) {
            write(file, QByteArray());
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        }

        const struct {
            const account *who;
            int score;
            QString name;
        } turns[] = {{&aki, 30, QStringLiteral("Aki")}, {&ben, 40, QStringLiteral("Ben")}, {&aki, 20, QStringLiteral("Aya")}};
        QStringList expected;
        for (const auto &t : turns) {
            const auto out = playtogether(file, 0, {entry{t.score, t.name}}, t.who, umask);
            QCOMPARE(out.size(), 1);
            QCOMPARE(out[0].size(), 1); // no notice
            expected << t.name + u':' + QString::number(t.score);
            std::sort(expected.begin(), expected.end(),
                      [](const QString &a, const QString &b) { return a.section(u':', 1).toInt() > b.section(u':', 1).toInt(); });
            QCOMPARE(listof(file, 0).mid(0, expected.size()), expected);
            const filestat st = statof(file);
            QCOMPARE(int(st.uid), owner);
            QCOMPARE(int(st.gid), group);
            QCOMPARE(int(st.mode), filemode);
            QCOMPARE(entries(QFileInfo(file).path()),
                     (QStringList{QStringLiteral("tovak.rnk"), QStringLiteral("tovak.rnk.d")}));
            QCOMPARE(litter(QFileInfo(file).path()), QStringList());
        }
    }

    // A view finds the list file behind the store (a late write put an old
    // list back) and writes it again; a classmate's save lands between the
    // view's read and its write (its third opening of the list file, the
    // write's, held back): the list file ends with that save in it, not the
    // view's older list.
    void aViewWhoseWriteLandsAfterASaveLeavesThatSaveInTheListFile()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("needs strace");
        QTemporaryDir top;
        const QString file = classfolder(top, 0755);
        QVERIFY(!file.isEmpty());
        QCOMPARE(storeround(file, 0), outcome::stored);
        const QByteArray late = contents(file);
        QCOMPARE(storeround(file, 4), outcome::stored);
        write(file, late);

        QProcess view;
        view.start(QStringLiteral("sh"), traced(commandof(nullptr, QStringLiteral("022"), {QStringLiteral("view"), file}),
                                                QStringLiteral("openat:delay_enter=2000000:when=3"), file));
        QVERIFY(view.waitForStarted());
        QTest::qWait(1000);
        QCOMPARE(storeround(file, 8), outcome::stored);
        QVERIFY(view.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(view.readAllStandardOutput()).trimmed(), QStringLiteral("ok"));

        rankfile::records stored;
        QVERIFY(rankstore::read(file, stored));
        QVERIFY(holds(stored, 8));
        const QByteArray there = contents(file);
        QVERIFY2(holds(rankfile::parse(there), 8), "the view's older list stands in the list file");
        QCOMPARE(there.left(rankfile::readslots * rankfile::recordsize),
                 rankfile::compose(stored).left(rankfile::readslots * rankfile::recordsize));
    }

    // The ranking window reads the list while another account commits round
    // after round: every read is whole (each entry there complete, in its
    // order), never a mix.
    void aListReadWhileAnotherAccountWritesItInPlaceIsAlwaysWhole()
    {
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = classfolder(top, 01777);
        QVERIFY(!file.isEmpty());
        QCOMPARE(storeround(file, 4), outcome::stored);
        QVERIFY(::chown(QFile::encodeName(file).constData(), aki.uid, aki.gid) == 0);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            becomeaccount(&ben);
            // Round numbers never come round again: on tmpfs thousands of
            // rounds go by in these seconds.
            for (int k = 8;; k += 4)
                storeround(file, k);
        }
        int reads = 0, torn = 0, rounds = 0, last = 4;
        QElapsedTimer bound;
        bound.start();
        // Reads and saves take turns at the lock, so a busy machine may let
        // few rounds through in the first seconds: then go on a while.
        while (bound.elapsed() < 3000 || (rounds <= 20 && bound.elapsed() < 10000)) {
            const auto r = readof(file);
            ++reads;
            if (!whole(r))
                ++torn;
            else if (r[0].name != rankfile::encodename(QStringLiteral("r%1").arg(last))) {
                ++rounds;
                last = rankfile::decodename(r[0].name).trimmed().mid(1).toInt();
            }
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        qInfo("%d reads over %d rounds, %d not whole", reads, rounds, torn);
        QVERIFY2(rounds > 10, "the other account stored too few rounds to tell");
        QCOMPARE(torn, 0);
    }

    // A save killed at any moment, hundreds of times: the lists always read
    // whole, never a mix, a kill leaves at most a temporary file no reader
    // takes, and the next save stores. In a sticky folder another pupil's
    // list is written in place.
    void savesKilledAtAnyMomentLeaveAWholeListAndNoLitter_data()
    {
        QTest::addColumn<bool>("inplace");
        QTest::newRow("replaced by this account's save") << false;
        QTest::newRow("written in place by another account in a sticky folder") << true;
    }
    void savesKilledAtAnyMomentLeaveAWholeListAndNoLitter()
    {
        QFETCH(bool, inplace);
        if (const QString why = cannotshare(); inplace && !why.isEmpty())
            QSKIP(qPrintable(why));
        const account *who = inplace ? &ben : nullptr;
        QTemporaryDir top;
        const QString folder = top.filePath(QStringLiteral("class"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
        if (inplace)
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        const QString file = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        QCOMPARE(storeround(file, 0), outcome::stored);
        if (inplace) {
            QVERIFY(::chown(QFile::encodeName(file).constData(), aki.uid, aki.gid) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        }

        int kills = 0, fromcopy = 0, last = 0;
        QElapsedTimer bound;
        bound.start();
        while (kills < 200 && bound.elapsed() < 20000) {
            QVERIFY2(killwhilesaving(file, who, last), "the child stored nothing");
            ++kills;
            const auto r = readof(file);
            QVERIFY2(whole(r), qPrintable(QStringLiteral("kill %1 left lists that are not whole").arg(kills)));
            for (int range = 0; range < 4; ++range)
                last = qMax(last, rankfile::decodename(r[5 * range].name).trimmed().mid(1).toInt());
        }
        fromcopy = unfinished(folder);
        qInfo("%d kills in %lld ms; %d left a temporary file", kills, bound.elapsed(), fromcopy);
        QVERIFY(kills >= 100);

        const pid_t child = ::fork();
        if (child == 0) {
            becomeaccount(who);
            ::_exit(int(storeround(file, 31000)));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == int(outcome::stored),
                 qPrintable(QStringLiteral("status %1, entries %2").arg(status).arg(entries(folder).join(u' '))));
        QVERIFY(holds(readof(file), 31000));
        QVERIFY(whole(readof(file)));
        QCOMPARE(contents(file).size(), 900);
        QCOMPARE(entries(folder).join(u' '), QStringLiteral("tovak.rnk tovak.rnk.d"));
        QCOMPARE(litter(folder), QStringList());
        if (inplace)
            QCOMPARE(int(statof(file).uid), int(aki.uid));
    }

    // The computers of a room share one folder, and their clocks differ.
    // Games on this computer and games on another one (its own host name,
    // its clock far ahead or behind) commit at the same instant, round after
    // round: every entry is kept, and no game finds the list busy.
    void gamesOfOtherComputersCommittingWithLocalOnesLoseNothing_data()
    {
        QTest::addColumn<QString>("clock");
        QTest::newRow("20 s ahead") << QStringLiteral("+20s");
        QTest::newRow("20 s behind") << QStringLiteral("-20s");
        QTest::newRow("10 min ahead") << QStringLiteral("+10m");
    }
    void gamesOfOtherComputersCommittingWithLocalOnesLoseNothing()
    {
        QFETCH(QString, clock);
        if (const QString why = cannotplayelsewhere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tovak.rnk"));
        const computer other = othercomputer(dir, QStringLiteral("pc-12"), clock);
        constexpr int rounds = 20, games = 8; // two of each range: all fit
        int lost = 0, notices = 0;
        committogether(
            file, rounds, games, [&](int g) { return g % 2 ? &other : nullptr; },
            [](int g, int) { return 10 + g; }, [](int g, int) { return QStringLiteral("g%1").arg(g); }, lost, notices);
        if (QTest::currentTestFailed())
            return;
        qInfo("%d of %d entries lost, %d notices", lost, rounds * games, notices);
        QCOMPARE(lost, 0);
        QCOMPARE(notices, 0);
    }

    // Two pupils' games, in the folders a class may share: one's save is
    // killed at a random moment, then the other saves, and then the roles
    // change. Every such save is stored, every read after a kill is one whole
    // round, and nothing is left beside the list that a save made.
    void killedSavesOfOneAccountNeverStopTheOthers_data()
    {
        sharedfolders();
    }
    void killedSavesOfOneAccountNeverStopTheOthers()
    {
        QFETCH(int, foldermode);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = classfolder(top, mode_t(foldermode));
        QVERIFY(!file.isEmpty());
        const QString folder = QFileInfo(file).path();
        const account *pupils[] = {&aki, &ben};
        const auto saveas = [&](const account *who, qint16 k) {
            const pid_t child = ::fork();
            if (child == 0) {
                becomeaccount(who);
                rankstore::failure why;
                const outcome done = storeround(file, k, &why);
                if (done != outcome::stored)
                    std::fprintf(stderr, "save as %u: %s %s: %s\n", unsigned(who->uid), qPrintable(why.step),
                                 qPrintable(why.path), std::strerror(why.error));
                ::_exit(int(done));
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        QCOMPARE(saveas(&aki, 1), int(outcome::stored));

        int kills = 0, last = 1;
        QElapsedTimer bound;
        bound.start();
        while (kills < 150 && bound.elapsed() < 15000) {
            const account *killed = pupils[kills % 2], *next = pupils[(kills + 1) % 2];
            QVERIFY2(killwhilesaving(file, killed, last), "the killed game stored nothing before the kill");
            ++kills;
            QVERIFY2(whole(readof(file)), qPrintable(QStringLiteral("kill %1 left lists that are not whole").arg(kills)));
            // A round above every one the killed game stored.
            const auto r = readof(file);
            for (int range = 0; range < 4; ++range)
                last = qMax(last, rankfile::decodename(r[5 * range].name).trimmed().mid(1).toInt());
            ++last;
            QElapsedTimer took;
            took.start();
            const int done = saveas(next, qint16(last));
            QVERIFY2(done == int(outcome::stored),
                     qPrintable(QStringLiteral("kill %1: the other account's save gave %2 after %3 ms; %4")
                                    .arg(kills)
                                    .arg(done)
                                    .arg(took.elapsed())
                                    .arg(described(folder))));
            QVERIFY(holds(readof(file), last));
            QCOMPARE(litter(folder), QStringList());
        }
        qInfo("%d kills in %lld ms", kills, bound.elapsed());
        QVERIFY(kills >= 60);
    }

    // Three pupils of a class end their games together: Aki's game flushes
    // and closes slowly, Ben's is slow between its read and its write, and
    // Cho's saves meanwhile: all three entries stay.
    void threeAccountsWithSlowStepsKeepAllThreeEntries_data()
    {
        sharedfolders();
    }
    void threeAccountsWithSlowStepsKeepAllThreeEntries()
    {
        QFETCH(int, foldermode);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("skipped: needs strace (Debian package strace) to slow a game's steps");
        QTemporaryDir top;
        const QString file = classfolder(top, mode_t(foldermode));
        QVERIFY(!file.isEmpty());

        // LeakSanitizer cannot run in a traced process.
        QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
        traced.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        const auto a = startwriter(&aki, {QStringLiteral("commit"), file, QStringLiteral("0"), QStringLiteral("30"),
                                          QStringLiteral("Aki")}, traced);
        QVERIFY(a && says(*a, "loaded"));
        const auto b = startwriter(&ben, {QStringLiteral("slow"), file, QStringLiteral("0"), QStringLiteral("20"),
                                          QStringLiteral("Ben"), QStringLiteral("1500")});
        QVERIFY(b && says(*b, "loaded"));
        const auto c = startwriter(&cho, {QStringLiteral("commit"), file, QStringLiteral("0"), QStringLiteral("10"),
                                          QStringLiteral("Cho")});
        QVERIFY(c && says(*c, "loaded"));
        // Every flush to disk and every unlink of Aki's game waits 0.3 s, and
        // every close 20 ms: it holds the lock a while, and lets go of it
        // slowly, whether letting go is a close or ends with removing a file.
        const auto slowed = stretch(a->processId(), {QStringLiteral("fdatasync,fsync,unlink:delay_enter=300000"),
                                                     QStringLiteral("close:delay_enter=20000")});
        QVERIFY(slowed);

        QVERIFY(tell(*a, "go\n"));
        QThread::msleep(50); // Aki's game holds the lock by now: Ben's waits for it
        QVERIFY(tell(*b, "go\n"));
        QVERIFY(says(*b, "reading", 10000));
        QVERIFY(tell(*c, "go\n"));

        const QStringList outa = finish(*a), outb = finish(*b), outc = finish(*c);
        slowed->waitForFinished(20000);
        QCOMPARE(outa.size(), 1);
        QVERIFY2(outa[0].startsWith(QLatin1String("done")), qPrintable(outa.join(u'|')));
        QCOMPARE(outb, QStringList{QStringLiteral("done %1").arg(int(outcome::stored))});
        QCOMPARE(outc.size(), 1);
        QVERIFY2(outc[0].startsWith(QLatin1String("done")), qPrintable(outc.join(u'|')));
        QCOMPARE(listof(file, 0).mid(0, 4), (QStringList{QStringLiteral("Aki:30"), QStringLiteral("Ben:20"),
                                                         QStringLiteral("Cho:10"), QStringLiteral(":0")}));
        QCOMPARE(litter(QFileInfo(file).path()), QStringList());
    }

    // A pupil's save killed at a chosen step (strace kills it as it enters
    // that system call): the next pupil's save, of another account, stores
    // all the same, and the list reads whole. Ben's save made the list, its
    // folder of entries and the base before, so Aki's save makes only its
    // entry.
    void aSaveKilledAtAChosenStepNeverStopsAnotherAccountsSave_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<QString>("injection");
        // Whatever step the kill falls on (which call a flush or a change of
        // mode is depends on the save's path), what it left on disk is
        // checked: whole files under their own names only.
        QTest::newRow("1777, at its first fchmod") << 01777 << QStringLiteral("fchmod:signal=KILL:when=1");
        QTest::newRow("2775, at its first fchmod") << 02775 << QStringLiteral("fchmod:signal=KILL:when=1");
        for (int n = 1; n <= 5; ++n)
            QTest::newRow(qPrintable(QStringLiteral("1777, at flush %1").arg(n)))
                << 01777 << QStringLiteral("fsync,fdatasync:signal=KILL:when=%1").arg(n);
    }
    void aSaveKilledAtAChosenStepNeverStopsAnotherAccountsSave()
    {
        QFETCH(int, foldermode);
        QFETCH(QString, injection);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("skipped: needs strace (Debian package strace) to kill a save at a chosen step");
        QTemporaryDir top;
        const QString file = classfolder(top, mode_t(foldermode));
        QVERIFY(!file.isEmpty());
        auto out = playtogether(file, 0, {entry{30, QStringLiteral("Ben")}}, &ben);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].filter(QStringLiteral("notice")), QStringList());

        QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
        traced.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        const auto a = startwriter(&aki, {QStringLiteral("commit"), file, QStringLiteral("0"), QStringLiteral("40"),
                                          QStringLiteral("Aki")}, traced);
        QVERIFY(a && says(*a, "loaded"));
        const auto killer = stretch(a->processId(), {injection});
        QVERIFY(killer);
        QVERIFY(tell(*a, "go\n"));
        QVERIFY(a->waitForFinished(20000));
        // A save with fewer flushes than the row's ends before it.
        const bool killed = a->exitStatus() == QProcess::CrashExit;
        killer->waitForFinished(20000);
        const QStringList left = listof(file, 0);
        QVERIFY2(left[0] == QStringLiteral("Aki:40") || left[0] == QStringLiteral("Ben:30"), qPrintable(left.join(u' ')));
        QVERIFY(killed || left[0] == QStringLiteral("Aki:40"));
        // On disk: every file under an entry's name whole and counted, Aki's
        // entry there exactly when the list has it, the list file one of
        // the two whole lists.
        const QString d = file + QStringLiteral(".d");
        int akis = 0;
        for (const QString &n : entries(d)) {
            if (n.startsWith(QLatin1String("tmp.")) || n == QLatin1String("base"))
                continue;
            const auto e = rankentry::decode(contents(d + QLatin1Char('/') + n), n);
            QVERIFY2(e, qPrintable(n));
            akis += statof(d + QLatin1Char('/') + n).uid == aki.uid ? 1 : 0;
        }
        QCOMPARE(akis, left[0] == QStringLiteral("Aki:40") ? 1 : 0);
        const QByteArray list = contents(file);
        QCOMPARE(list.size(), 900);
        const QStringList inlist{rankfile::decodename(list.left(10)).trimmed(), rankfile::decodename(list.mid(12, 10)).trimmed()};
        QVERIFY2(inlist == (QStringList{QStringLiteral("Aki"), QStringLiteral("Ben")})
                     || inlist == (QStringList{QStringLiteral("Ben"), QString()}),
                 qPrintable(inlist.join(u',')));
        const QString before = described(QFileInfo(file).path());

        out = playtogether(file, 0, {entry{20, QStringLiteral("Bo")}}, &ben);
        QCOMPARE(out.size(), 1);
        QVERIFY2(out[0].filter(QStringLiteral("notice")).isEmpty(),
                 qPrintable(out[0].join(u'|') + QStringLiteral("; the folder held ") + before));
        QVERIFY(listof(file, 0).contains(QStringLiteral("Bo:20")));
        QVERIFY(listof(file, 0).contains(QStringLiteral("Ben:30")));
        QCOMPARE(litter(QFileInfo(file).path()), QStringList());
    }

    // An earlier version left a pupil's emptied copy behind, maybe also its
    // lock file: both that pupil's, in a sticky folder, and the list too.
    // The store never opens the copy and the lock, and opens the list
    // without O_CREAT (which protected_regular refuses for another account's
    // file in a sticky folder): the next pupils' saves store.
    void anotherPupilsCopyAndLockInAStickyFolderDoNotStopTheNextSave_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("filemode");
        QTest::addColumn<bool>("lock"); // the lock file is there, made by the same pupil long ago

        QTest::newRow("the copy, in a sticky folder (1777)") << 01777 << int(aki.gid) << 0666 << false;
        QTest::newRow("the copy, in a sticky group folder (3775)") << 03775 << int(classgroup) << 0664 << false;
        QTest::newRow("the copy and the lock, in a sticky folder (1777)") << 01777 << int(aki.gid) << 0666 << true;
        QTest::newRow("the copy and the lock, in a sticky group folder (3775)")
            << 03775 << int(classgroup) << 0664 << true;
    }
    void anotherPupilsCopyAndLockInAStickyFolderDoNotStopTheNextSave()
    {
        QFETCH(int, foldermode);
        QFETCH(int, group);
        QFETCH(int, filemode);
        QFETCH(bool, lock);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = classfolder(top, mode_t(foldermode));
        QVERIFY(!file.isEmpty());
        write(file, earlierfile(blanktail()));
        chownmod(file, aki.uid, gid_t(group), mode_t(filemode));
        write(file + QStringLiteral(".new"), QByteArray());
        chownmod(file + QStringLiteral(".new"), aki.uid, gid_t(group), mode_t(filemode));
        if (lock) {
            const QString lockfile = file + QStringLiteral(".lock");
            write(lockfile, QByteArray());
            chownmod(lockfile, aki.uid, gid_t(group), mode_t(filemode));
            const struct timeval hourago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            QVERIFY(::utimes(QFile::encodeName(lockfile).constData(), hourago) == 0);
        }

        for (const auto &[who, score, name] : {std::tuple{&ben, 50, QStringLiteral("Ben")},
                                               std::tuple{&cho, 49, QStringLiteral("Cho")}}) {
            const auto out = playtogether(file, 0, {entry{score, name}}, who);
            QCOMPARE(out.size(), 1);
            QCOMPARE(out[0].filter(QStringLiteral("notice")), QStringList());
        }
        QCOMPARE(listof(file, 0).mid(0, 3), (QStringList{QStringLiteral("Ben:50"), QStringLiteral("Cho:49"),
                                                         QStringLiteral(u"やまだ:48")}));
        QCOMPARE(int(statof(file).uid), int(aki.uid));
        QStringList earlier{QStringLiteral("tovak.rnk.new")};
        if (lock)
            earlier.prepend(QStringLiteral("tovak.rnk.lock"));
        QCOMPARE(litter(QFileInfo(file).path()), earlier);
    }

    // A link named like the list, in a sticky folder everyone may write, is
    // followed only where the kernel's own rule for such folders would follow
    // it: the link is the saving pupil's own, or the folder owner's. Another
    // pupil's link pointing at this pupil's notes makes the place one that
    // cannot be written: the pupil is told, and the notes stay as they were.
    void aLinkNamedLikeTheListIsFollowedOnlyWhereTheKernelWouldFollowIt_data()
    {
        QTest::addColumn<int>("linkowner");
        QTest::addColumn<bool>("followed");
        QTest::newRow("another pupil's link to this pupil's notes") << int(ben.uid) << false;
        QTest::newRow("this pupil's own link") << int(aki.uid) << true;
        QTest::newRow("the link of the folder's owner (the teacher)") << 0 << true;
    }
    void aLinkNamedLikeTheListIsFollowedOnlyWhereTheKernelWouldFollowIt()
    {
        QFETCH(int, linkowner);
        QFETCH(bool, followed);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = classfolder(top, 01777);
        QVERIFY(!file.isEmpty());
        const QString home = top.filePath(QStringLiteral("aki"));
        QVERIFY(QDir().mkdir(home));
        chownmod(home, aki.uid, aki.gid, 0755);
        // Where the link is followed, it leads to a list; where it must not
        // be, to the pupil's notes.
        const QString notes = QDir(home).filePath(QStringLiteral("notes.txt"));
        const QByteArray mine = followed ? earlierfile(blanktail()) : QByteArray("Aki's notes, not a ranking list\n");
        write(notes, mine);
        chownmod(notes, aki.uid, aki.gid, 0644);
        QVERIFY(::symlink(QFile::encodeName(notes).constData(), QFile::encodeName(file).constData()) == 0);
        QVERIFY(::lchown(QFile::encodeName(file).constData(), uid_t(linkowner), uid_t(linkowner)) == 0);

        const auto out = playtogether(file, 0, {entry{50, QStringLiteral("Aki")}}, &aki);
        QCOMPARE(out.size(), 1);
        QVERIFY(QFileInfo(file).isSymLink());
        if (followed) {
            QCOMPARE(out[0].filter(QStringLiteral("notice")), QStringList());
            QCOMPARE(listof(notes, 0).mid(0, 2), (QStringList{QStringLiteral("Aki:50"), QStringLiteral(u"やまだ:48")}));
        } else {
            QCOMPARE(out[0].filter(QStringLiteral("notice")), QStringList{QStringLiteral(u"notice 保存できません")});
            QCOMPARE(contents(notes), mine);
        }
        const filestat st = statof(notes);
        QCOMPARE(int(st.uid), int(aki.uid));
        QCOMPARE(int(st.mode), 0644);
        // A link that is followed has the list's entries beside the file it
        // leads to, where every game that follows it meets the others.
        QStringList made = entries(home);
        made.removeAll(QStringLiteral("notes.txt"));
        QCOMPARE(made, followed ? QStringList{QStringLiteral("notes.txt.d")} : QStringList());
    }

    // A teacher keeps copies of the list beside it under names of their own.
    // A pupil's save, in a folder where it could remove them, leaves them be.
    void aTeachersCopiesBesideTheListStay_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::newRow("a setgid group folder (2775)") << 02775;
        QTest::newRow("an ordinary folder everyone may write (0777)") << 0777;
    }
    void aTeachersCopiesBesideTheListStay()
    {
        QFETCH(int, foldermode);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = classfolder(top, mode_t(foldermode));
        QVERIFY(!file.isEmpty());
        const QStringList copies{QStringLiteral("tovak.rnk.backup"), QStringLiteral("tovak.rnk.old"),
                                 QStringLiteral("tovak.rnk.2024ab")};
        const QByteArray kept = earlierfile(strangetail());
        for (const QString &c : copies) {
            write(QDir(QFileInfo(file).path()).filePath(c), kept);
            chownmod(QDir(QFileInfo(file).path()).filePath(c), 0, classgroup, 0664);
        }

        const auto out = playtogether(file, 0, {entry{40, QStringLiteral("Ben")}}, &ben);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].filter(QStringLiteral("notice")), QStringList());
        QCOMPARE(listof(file, 0)[0], QStringLiteral("Ben:40"));
        for (const QString &c : copies)
            QVERIFY2(contents(QDir(QFileInfo(file).path()).filePath(c)) == kept, qPrintable(c));
        QStringList left = litter(QFileInfo(file).path()), sorted = copies;
        left.sort();
        sorted.sort();
        QCOMPARE(left, sorted);
    }

    // A list of 1 GiB, nearly all of it a hole (a sparse file): only the
    // first records mean anything to the game, so loading and saving it cost
    // what a 900-byte list costs, in time and memory, the disk it takes does
    // not grow, and whatever lies past the records stays.
    void aHugeSparseListCostsWhatANormalOneCosts()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("normal")) && QDir(dir.path()).mkdir(QStringLiteral("huge")));
        const QString normal = dir.filePath(QStringLiteral("normal/tovak.rnk"));
        const QString huge = dir.filePath(QStringLiteral("huge/tovak.rnk"));
        const QByteArray list = earlierfile(blanktail());
        write(normal, list);
        write(huge, list);
        constexpr qint64 gib = qint64(1) << 30;
        const QByteArray tail = "the teacher's own end of file\n";
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(gib - tail.size()) && f.write(tail) == tail.size());
        }
        struct stat before {};
        QVERIFY(::stat(QFile::encodeName(huge).constData(), &before) == 0);
        QCOMPARE(qint64(before.st_size), gib);

        // Best of three, so that another program's moment on the processor
        // does not count; one that takes a second has failed already.
        const auto best = [](const std::function<void()> &step) {
            qint64 least = std::numeric_limits<qint64>::max();
            for (int i = 0; i < 3 && (i == 0 || least < 1000000000); ++i) {
                QElapsedTimer t;
                t.start();
                step();
                least = qMin(least, t.nsecsElapsed());
            }
            return double(least) / 1e6;
        };
        qint16 k = 1;
        const double readnormal = best([&] { readof(normal); });
        const double readhuge = best([&] { readof(huge); });
        const double savenormal = best([&] { QCOMPARE(storeround(normal, ++k), outcome::stored); });
        const double savehuge = best([&] { QCOMPARE(storeround(huge, ++k), outcome::stored); });
        qInfo("load %.2f ms against %.2f ms, save %.2f ms against %.2f ms", readhuge, readnormal, savehuge, savenormal);
        QVERIFY2(readhuge < readnormal + 5, qPrintable(QStringLiteral("load %1 ms").arg(readhuge)));
        QVERIFY2(savehuge < savenormal + 5, qPrintable(QStringLiteral("save %1 ms").arg(savehuge)));
        QVERIFY(holds(readof(huge), k));

        // Peak memory of a process that loads and saves each list once.
        const auto peak = [&](const QString &file) -> long {
            const pid_t child = ::fork();
            if (child == 0) {
                readof(file);
                ::_exit(storeround(file, 7) == outcome::stored ? 0 : 1);
            }
            int status = 0;
            struct rusage used {};
            if (child < 0 || ::wait4(child, &status, 0, &used) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return -1;
            return used.ru_maxrss; // kB
        };
        const long memnormal = peak(normal), memhuge = peak(huge);
        qInfo("peak memory %ld kB against %ld kB", memhuge, memnormal);
        QVERIFY(memnormal > 0 && memhuge > 0);
        QVERIFY2(memhuge < memnormal + 8192, qPrintable(QStringLiteral("%1 kB").arg(memhuge)));

        struct stat after {};
        QVERIFY(::stat(QFile::encodeName(huge).constData(), &after) == 0);
        QCOMPARE(qint64(after.st_size), gib);
        QVERIFY2(after.st_blocks <= before.st_blocks + 64,
                 qPrintable(QStringLiteral("%1 blocks of 512 bytes, %2 before").arg(after.st_blocks).arg(before.st_blocks)));
        QFile f(huge);
        QVERIFY(f.open(QIODevice::ReadOnly) && f.seek(gib - tail.size()));
        QCOMPARE(f.read(tail.size()), tail);
        QCOMPARE(litter(QFileInfo(huge).path()), QStringList());
    }

    // An installed copy in a folder the pupil cannot write that holds an
    // earlier list: the pupil's own list starts as a copy of it, and later
    // starts keep the pupil's own.
    void anEarlierListBesideAReadOnlyProgramStartsThePupilsOwn()
    {
        if (!canswitchaccounts())
            QSKIP("needs root and setpriv to run the game as a pupil");
        QTemporaryDir top;
        QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
        const QString program = top.filePath(QStringLiteral("bin"));
        const QString home = top.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkdir(program) && QDir().mkdir(home));
        QVERIFY(::chown(QFile::encodeName(home).constData(), aki.uid, aki.gid) == 0);
        const QByteArray earlier = earlierfile(strangetail());
        write(QDir(program).filePath(QStringLiteral("tovak.rnk")), earlier);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        p.setProcessEnvironment(env);
        const QString own = QDir(home).filePath(QStringLiteral(".local/share/somiruta/tovak.rnk"));
        const auto start = [&] {
            p.start(QStringLiteral("sh"), commandof(&aki, QStringLiteral("022"), {QStringLiteral("path"), program}));
            return p.waitForFinished(20000) ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
        };
        QCOMPARE(start(), own);
        QCOMPARE(contents(own), earlierfile(blanktail()));
        QCOMPARE(int(statof(own).uid), int(aki.uid));

        // The pupil's own list from now on: a later start copies nothing.
        const QByteArray mine = earlier.left(240);
        write(own, mine);
        QCOMPARE(start(), own);
        QCOMPARE(contents(own), mine);
    }

    // Three computers of a room (each its own host name, machine-id and
    // clock), four games on each, commit to one list at the same instant,
    // round after round. No lock joins them (none is taken at all): every
    // entry is kept, and no game is told anything.
    void gamesOnThreeComputersWithoutACommonLockLoseNothing()
    {
        if (const QString why = cannotplayelsewhere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tovak.rnk"));
        const computer pcs[] = {othercomputer(dir, QStringLiteral("pc-21"), QStringLiteral("+0s")),
                                othercomputer(dir, QStringLiteral("pc-22"), QStringLiteral("+90s")),
                                othercomputer(dir, QStringLiteral("pc-23"), QStringLiteral("-7m"))};
        constexpr int rounds = 12, games = 12; // three of each range: all fit
        int lost = 0, notices = 0;
        committogether(
            file, rounds, games, [&](int g) { return &pcs[g % 3]; }, [](int g, int round) { return 10 + g + round; },
            [](int g, int round) { return QStringLiteral("g%1r%2").arg(g).arg(round); }, lost, notices);
        if (QTest::currentTestFailed())
            return;
        qInfo("%d of %d entries lost, %d notices", lost, rounds * games, notices);
        QCOMPARE(lost, 0);
        QCOMPARE(notices, 0);
    }

    // Equal scores keep their order across computers whose clocks differ: the
    // later commit (one that has seen the earlier) stands above, whichever
    // clock is ahead.
    void aLaterEqualScoreStandsAboveWhateverTheClocksSay_data()
    {
        QTest::addColumn<QString>("first");  // clock of the first game's computer
        QTest::addColumn<QString>("second");
        QTest::newRow("the second an hour behind") << QStringLiteral("+30m") << QStringLiteral("-30m");
        QTest::newRow("the second an hour ahead") << QStringLiteral("-30m") << QStringLiteral("+30m");
        QTest::newRow("the second a day behind") << QStringLiteral("+1d") << QStringLiteral("+0s");
    }
    void aLaterEqualScoreStandsAboveWhateverTheClocksSay()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        if (const QString why = cannotplayelsewhere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tovak.rnk"));
        const computer one = othercomputer(dir, QStringLiteral("pc-31"), first);
        const computer two = othercomputer(dir, QStringLiteral("pc-32"), second);
        for (const auto &[pc, name] : {std::pair{&one, QStringLiteral("First")}, std::pair{&two, QStringLiteral("Second")}}) {
            QProcess p;
            p.start(QStringLiteral("sh"), commandof(nullptr, QStringLiteral("022"),
                                                    {QStringLiteral("commit"), file, QStringLiteral("2"),
                                                     QStringLiteral("30"), name},
                                                    pc));
            QVERIFY(says(p, "loaded"));
            QVERIFY(tell(p, "go\n"));
            QCOMPARE(finish(p).size(), 1);
        }
        QCOMPARE(listof(file, 2).mid(0, 2), (QStringList{QStringLiteral("Second:30"), QStringLiteral("First:30")}));
        QCOMPARE(recordof(contents(file), 11), record(field("Second    "), 30));
    }

    // A reset racing commits ends, for each commit, as one of the two orders:
    // the commit stands after the reset or was blanked by it. What the reset
    // blanked never comes back: later commits and loads add only themselves.
    void aResetRacingCommitsNeverBringsABlankedListBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tovak.rnk"));
        write(file, earlierfile(blanktail()));
        QList<entry> games;
        for (int i = 0; i < 6; ++i)
            games << entry{45 + (i % 3), QStringLiteral("c%1").arg(i)};
        std::vector<std::unique_ptr<QProcess>> running;
        for (const entry &g : games) {
            running.push_back(startwriter(nullptr, {QStringLiteral("commit"), file, QStringLiteral("1"),
                                                    QString::number(g.score), g.name}));
            QVERIFY(running.back() && says(*running.back(), "loaded"));
        }
        const auto resetter = startwriter(nullptr, {QStringLiteral("reset"), file});
        QVERIFY(resetter);
        for (auto &p : running)
            QVERIFY(tell(*p, "go\n"));
        QCOMPARE(finish(*resetter), QStringList{QStringLiteral("done %1").arg(int(outcome::stored))});
        for (auto &p : running)
            QVERIFY(!finish(*p).isEmpty());
        const QStringList after = listof(file, 1);
        // Whatever stands is one of the racing commits; the list found before
        // (Ken 44, たろう 39, ...) is gone in every range.
        for (const QString &e : after)
            QVERIFY2(e == QStringLiteral(":0") || e.startsWith(u'c'), qPrintable(after.join(u' ')));
        QCOMPARE(listof(file, 0).first(), QStringLiteral(":0"));
        QCOMPARE(listof(file, 2).first(), QStringLiteral(":0"));
        QCOMPARE(playtogether(file, 1, {entry{5, QStringLiteral("Late")}}).size(), 1);
        QStringList expected = after;
        expected.insert(expected.indexOf(QStringLiteral(":0")) < 0 ? 5 : expected.indexOf(QStringLiteral(":0")),
                        QStringLiteral("Late:5"));
        QCOMPARE(listof(file, 1), expected.mid(0, 5));
        QCOMPARE(listof(file, 0).first(), QStringLiteral(":0"));
    }

    // A folder as the teacher's set-up leaves it (root's, the class's group,
    // 3775; the list, its folder of entries and the base made by root
    // beforehand): whatever one pupil does there with his own account, a
    // classmate's save is stored, his earlier entry stays, and the list file
    // shows both once the save has rewritten it.
    void noTrickOfOnePupilStopsOrLosesAClassmatesSaveInASetUpFolder_data()
    {
        QTest::addColumn<QString>("trick");
        for (const char *t : {"a FIFO named like an entry", "a folder named like an entry",
                              "a link named like an entry, to Ben's", "a copy of Ben's entry under another name",
                              "a hard link of Ben's entry under another name", "a forged reset",
                              "a forged base", "a forged entry with the top counter", "garbage over the list",
                              "the list emptied", "Ben's entry removed", "a huge file named like an entry",
                              "an earlier version's lock 0600 and a forged complete copy"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void noTrickOfOnePupilStopsOrLosesAClassmatesSaveInASetUpFolder()
    {
        QFETCH(QString, trick);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = classfolder(top, 03775);
        QVERIFY(!file.isEmpty());
        write(file, earlierfile(blanktail()));
        QVERIFY(rankstore::prepare(file));
        const QString d = file + QStringLiteral(".d");
        chownmod(file, 0, classgroup, 0664);
        chownmod(d, 0, classgroup, 03775);
        chownmod(d + QStringLiteral("/base"), 0, classgroup, 0444);
        auto out = playtogether(file, 3, {entry{33, QStringLiteral("Ben")}}, &ben);
        QCOMPARE(out.size(), 1);
        const QStringList bens = entries(d).filter(QRegularExpression(QStringLiteral("\\.e$")));
        QCOMPARE(bens.size(), 1);
        const QString benfile = d + QLatin1Char('/') + bens.first();
        const QString odd = d + QStringLiteral("/09999999999.000000.9.00000000000000cc.pc.e");

        // Root makes the hard link for Aki, as protected_hardlinks = 0 would
        // let him.
        if (trick.startsWith(QLatin1String("a hard link")))
            QCOMPARE(::link(QFile::encodeName(benfile).constData(), QFile::encodeName(odd).constData()), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            becomeaccount(&aki);
            ::umask(022);
            const QByteArray o = QFile::encodeName(odd);
            int r = 0;
            if (trick == QLatin1String("a FIFO named like an entry"))
                r = ::mkfifo(o.constData(), 0666);
            else if (trick == QLatin1String("a folder named like an entry"))
                r = ::mkdir(o.constData(), 0777);
            else if (trick.startsWith(QLatin1String("a link named")))
                r = ::symlink(QFile::encodeName(benfile).constData(), o.constData());
            else if (trick.startsWith(QLatin1String("a copy of Ben's")))
                write(odd, contents(benfile));
            else if (trick == QLatin1String("a forged reset") || trick == QLatin1String("a forged base")
                     || trick == QLatin1String("a forged entry with the top counter")) {
                rankentry::entry e;
                e.what = trick == QLatin1String("a forged reset")  ? rankentry::resetkind
                         : trick == QLatin1String("a forged base") ? rankentry::basekind
                                                                   : rankentry::commitkind;
                e.counter = e.what == rankentry::basekind ? 0 : std::numeric_limits<quint64>::max();
                e.file = e.what == rankentry::basekind    ? QStringLiteral("base.1")
                         : e.what == rankentry::resetkind ? QFileInfo(odd).completeBaseName() + QStringLiteral(".r")
                                                          : QFileInfo(odd).fileName();
                e.range = 0;
                e.score = 50;
                e.name = field("Aki       ");
                rankfile::records forged;
                forged.fill({field("Forged    "), 50});
                e.base = forged;
                write(d + QLatin1Char('/') + e.file, rankentry::encode(e));
            } else if (trick == QLatin1String("garbage over the list"))
                write(file, QByteArray(900, 'x'));
            else if (trick == QLatin1String("the list emptied"))
                r = ::truncate(QFile::encodeName(file).constData(), 0);
            else if (trick == QLatin1String("Ben's entry removed"))
                r = ::unlink(QFile::encodeName(benfile).constData()) == 0 ? 1 : 0; // must be refused
            else if (trick.startsWith(QLatin1String("a huge file")))
                write(odd, QByteArray(8 << 20, 'x'));
            else if (trick.startsWith(QLatin1String("an earlier version's lock"))) {
                r = ::open(QFile::encodeName(file + QStringLiteral(".lock")).constData(), O_CREAT | O_WRONLY, 0600) < 0;
                write(file + QStringLiteral(".new"), copyfor(QByteArray(900, '\0')));
            }
            ::_exit(r == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the trick could not be played");
        QVERIFY(QFileInfo::exists(benfile));

        ::alarm(60);
        out = playtogether(file, 3, {entry{20, QStringLiteral("Bo")}}, &ben);
        ::alarm(0);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].filter(QStringLiteral("notice")), QStringList());
        const QStringList now = listof(file, 3);
        QVERIFY2(now.startsWith(QStringLiteral("Ben:33")) || trick == QLatin1String("a forged entry with the top counter"),
                 qPrintable(now.join(u' ')));
        QVERIFY2(now.contains(QStringLiteral("Ben:33")) && now.contains(QStringLiteral("Bo:20")), qPrintable(now.join(u' ')));
        QCOMPARE(contents(file), rankfile::compose(readof(file)));
        QCOMPARE(listof(file, 2).first(), QStringLiteral(u"佐藤:50"));
    }


    // A pupil watches the folder of entries (inotify) and, the moment a
    // classmate's temporary file appears there, puts something of his own at
    // the name it seemed to stand for. Every save of the classmate is stored
    // and told so truly: each stands at the top of its list right after.
    void aPupilRacingEverySaveWithInotifyLosesNoClassmatesEntry_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::newRow("a 1-byte file") << QStringLiteral("file");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("an entry of his own") << QStringLiteral("entry");
    }
    void aPupilRacingEverySaveWithInotifyLosesNoClassmatesEntry()
    {
        QFETCH(QString, plant);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = setupfolder(top, false);
        QVERIFY(!file.isEmpty());
        const QString d = file + QStringLiteral(".d");
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t racer = ::fork();
        QVERIFY(racer >= 0);
        if (racer == 0) {
            becomeaccount(&aki);
            ::umask(022);
            const int in = ::inotify_init1(IN_CLOEXEC);
            if (in < 0 || ::inotify_add_watch(in, QFile::encodeName(d).constData(), IN_CREATE | IN_MOVED_TO) < 0)
                ::_exit(2);
            ::close(ready[0]);
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(2);
            alignas(inotify_event) char buf[8192];
            for (;;) {
                const ssize_t n = ::read(in, buf, sizeof buf);
                for (ssize_t at = 0; at < n;) {
                    const auto *ev = reinterpret_cast<const inotify_event *>(buf + at);
                    at += ssize_t(sizeof(inotify_event) + ev->len);
                    const QString name = QFile::decodeName(ev->name);
                    if (!name.startsWith(QLatin1String("tmp.")))
                        continue;
                    // The name it would be published under, were the
                    // temporary name to give it away; and, were its bytes
                    // readable, the name they hold.
                    QStringList targets{name.mid(4)};
                    QFile tmp(d + QLatin1Char('/') + name);
                    if (tmp.open(QIODevice::ReadOnly)) {
                        const QByteArray b = tmp.read(200);
                        if (b.size() > 22)
                            targets << QString::fromUtf8(b.mid(22, quint8(b[20]) | quint8(b[21]) << 8));
                    }
                    for (const QString &t : targets) {
                        const QByteArray at = QFile::encodeName(d + QLatin1Char('/') + t);
                        if (plant == QLatin1String("file"))
                            fixture::write(d + QLatin1Char('/') + t, "x");
                        else if (plant == QLatin1String("folder"))
                            ::mkdir(at.constData(), 0755);
                        else
                            forge(d, forged(t, 0, 50, field("Aki       "), 1));
                    }
                }
            }
        }
        ::close(ready[1]);
        char c = 0;
        const bool watching = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        const auto stop = qScopeGuard([&] {
            ::kill(racer, SIGKILL);
            ::waitpid(racer, nullptr, 0);
        });
        QVERIFY(watching);
        int stored = 0;
        for (int k = 0; k < 10; ++k) {
            const int got = valueas(&ben, [&] {
                const outcome o = storeround(file, 100 + k);
                return qint64(o == outcome::stored && holds(readof(file), 100 + k) ? 1 : 0);
            });
            stored += got == 1 ? 1 : 0;
        }
        QCOMPARE(stored, 10);
        for (int k = 6; k < 10; ++k)
            QVERIFY2(holds(readof(file), 100 + k), qPrintable(listof(file, k % 4).join(u' ')));
    }

    // A pupil's file with the top counter (and later one that names the
    // teacher's reset as read): each reset of the teacher clears it, the
    // second as well as the first, and the classmates' equal scores in
    // between stand latest first, whatever the pupil wrote.
    void aForgedCounterOutlastsNoResetAndReordersNoClassmate_data()
    {
        QTest::addColumn<bool>("byaccount");
        QTest::newRow("a set-up folder of the earlier layout") << false;
        QTest::newRow("a set-up folder with a folder for each pupil") << true;
    }
    void aForgedCounterOutlastsNoResetAndReordersNoClassmate()
    {
        QFETCH(bool, byaccount);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = setupfolder(top, byaccount);
        QVERIFY(!file.isEmpty());
        const QString d = file + QStringLiteral(".d");
        const QString akis = byaccount ? d + QStringLiteral("/accounts/61001") : d;
        const QString resets = byaccount ? d + QStringLiteral("/accounts") : d;
        const quint64 topcounter = std::numeric_limits<quint64>::max();
        auto play = [&](const account *who, int score, const char *name) {
            return runas(who, [&] { return int(rankstore::commit(file, 1, i16(score), rankfile::encodename(QString::fromLatin1(name)))); });
        };
        QCOMPARE(runas(&aki, [&] {
                     return forge(akis, forged(QStringLiteral("09999999999.000000.1.00000000000000aa.pc.e"), 1, 45,
                                               field("Aki       "), topcounter)) ? 0 : 1;
                 }), 0);
        QCOMPARE(listof(file, 1).first(), QStringLiteral("Aki:45"));
        QCOMPARE(rankstore::reset(file), outcome::stored);
        QCOMPARE(listof(file, 1), (QStringList{":0", ":0", ":0", ":0", ":0"}));
        QCOMPARE(play(&ben, 40, "Ben1"), int(outcome::stored));
        QCOMPARE(play(&cho, 40, "Cho1"), int(outcome::stored));
        // The pupil forges again, naming the reset he can see.
        const QStringList seen = resetsin(resets);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(runas(&aki, [&] {
                     return forge(akis, forged(QStringLiteral("09999999999.000000.2.00000000000000aa.pc.e"), 1, 40,
                                               field("Aki2      "), topcounter, seen.first())) ? 0 : 1;
                 }), 0);
        QCOMPARE(play(&ben, 40, "Ben2"), int(outcome::stored));
        QCOMPARE(listof(file, 1), (QStringList{"Ben2:40", "Aki2:40", "Cho1:40", "Ben1:40", ":0"}));
        QCOMPARE(rankstore::reset(file), outcome::stored);
        QCOMPARE(listof(file, 1), (QStringList{":0", ":0", ":0", ":0", ":0"}));
        QCOMPARE(play(&cho, 30, "Cho2"), int(outcome::stored));
        QCOMPARE(play(&ben, 30, "Ben3"), int(outcome::stored));
        QCOMPARE(listof(file, 1), (QStringList{"Ben3:30", "Cho2:30", ":0", ":0", ":0"}));
        QCOMPARE(contents(file), rankfile::compose(readof(file)));
    }

    // What no game could make never counts, whoever wrote it: scores out of
    // 0..50, a range past 3, control bytes in the name. The list file, which
    // teachers print, then holds no control byte in a name, and a
    // classmate's save stores as ever.
    void onlyWhatAGameCouldMakeIsListed_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("score");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("32767") << 0 << 32767 << QByteArray("Aki       ");
        QTest::newRow("51") << 0 << 51 << QByteArray("Aki       ");
        QTest::newRow("-5") << 0 << -5 << QByteArray("Aki       ");
        QTest::newRow("range 7") << 7 << 45 << QByteArray("Aki       ");
        QTest::newRow("an escape sequence") << 0 << 45 << QByteArray("\x1b]0;pwn\x07 ");
        QTest::newRow("a newline") << 0 << 45 << QByteArray("Aki\nEvil  ");
        QTest::newRow("a carriage return") << 0 << 45 << QByteArray("Aki\r     ");
    }
    void onlyWhatAGameCouldMakeIsListed()
    {
        QFETCH(int, range);
        QFETCH(int, score);
        QFETCH(QByteArray, name);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = setupfolder(top, false);
        QVERIFY(!file.isEmpty());
        const QString d = file + QStringLiteral(".d");
        QCOMPARE(runas(&aki, [&] {
                     return forge(d, forged(QStringLiteral("09999999999.000000.1.00000000000000aa.pc.e"), range, score, name, 5))
                                ? 0
                                : 1;
                 }), 0);
        const QByteArray before = rankfile::compose(rankfile::parse(earlierfile(blanktail())));
        QCOMPARE(rankfile::compose(readof(file)), before);
        QCOMPARE(runas(&ben, [&] { return int(rankstore::commit(file, 3, 12, field("Ben       "))); }), int(outcome::stored));
        const QByteArray list = contents(file);
        QVERIFY(!list.contains("Aki"));
        for (int s = 0; s < 21; ++s) {
            const QByteArray n = list.mid(12 * s, 10);
            const qsizetype end = n.indexOf('\0');
            QVERIFY2(std::none_of(n.begin(), n.begin() + (end < 0 ? 10 : end), [](char c) { return quint8(c) < 0x20 || c == 0x7f; }),
                     qPrintable(QStringLiteral("record %1").arg(s + 1)));
        }
        QVERIFY(listof(file, 3).contains(QStringLiteral("Ben:12")));
    }

    // A classmate's five higher games cannot let a pupil's own game remove
    // his entry: they are files the classmate may take away again, and when
    // he does, the pupil's entry must still be there. Both a day old, so
    // that only who made them decides.
    void aClassmatesBetterGamesNeverLetAPupilsEntryGo()
    {
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = classfolder(top, 01777);
        QVERIFY(!file.isEmpty());
        const QString d = file + QStringLiteral(".d");
        auto play = [&](const account *who, int score, const char *name) {
            return runas(who, [&] { return int(rankstore::commit(file, 0, i16(score), rankfile::encodename(QString::fromLatin1(name)))); });
        };
        QCOMPARE(play(&aki, 10, "Aki"), int(outcome::stored));
        for (int k = 0; k < 5; ++k)
            QCOMPARE(play(&ben, 20, "Ben"), int(outcome::stored));
        // Two days pass.
        for (const QString &f : entries(d)) {
            const QByteArray p = QFile::encodeName(d + QLatin1Char('/') + f);
            struct stat st;
            QVERIFY(::lstat(p.constData(), &st) == 0);
            const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - 2 * 86400, 0}};
            QVERIFY(::utimensat(AT_FDCWD, p.constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
        }
        QCOMPARE(play(&aki, 5, "Aki2"), int(outcome::pushedout));
        QCOMPARE(play(&aki, 30, "Aki3"), int(outcome::stored));
        QCOMPARE(runas(&ben, [&] {
                     int left = 0;
                     for (const QString &f : entries(d)) {
                         struct stat st;
                         const QByteArray p = QFile::encodeName(d + QLatin1Char('/') + f);
                         if (::lstat(p.constData(), &st) == 0 && st.st_uid == ben.uid && f.endsWith(QLatin1String(".e")))
                             left += ::unlink(p.constData()) == 0 ? 0 : 1;
                     }
                     return left;
                 }), 0);
        QCOMPARE(listof(file, 0), (QStringList{"Aki3:30", "Aki:10", ":0", ":0", ":0"}));
    }

    // One pupil's flood of 100 000 files, junk or valid-looking entries of
    // his own, in a folder he may write: his classmates' reads and saves
    // cost at most twice what they would with as many of his files as are
    // read (none, or 128 entries of his own folder) and never fail; his own save,
    // where his folder is flooded, fails naming his files.
    void aPupilsFloodCostsHisClassmatesNothing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("valid");
        QTest::newRow("his own folder, junk") << QStringLiteral("own") << false;
        QTest::newRow("his own folder, valid-looking entries") << QStringLiteral("own") << true;
        QTest::newRow("the folder of entries, junk") << QStringLiteral("entries") << false;
        QTest::newRow("the folder of entries, valid-looking entries") << QStringLiteral("entries") << true;
        QTest::newRow("the class folder, junk") << QStringLiteral("class") << false;
    }
    void aPupilsFloodCostsHisClassmatesNothing()
    {
        QFETCH(QString, where);
        QFETCH(bool, valid);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // Two classes alike, the second never flooded: each classmate's read
        // and save is timed in both, one after the other, so that whatever
        // else the machine is doing weighs on both alike.
        QTemporaryDir top, twin;
        const QString file = setupfolder(top, true), calm = setupfolder(twin, true);
        QVERIFY(!file.isEmpty() && !calm.isEmpty());
        const QString d = file + QStringLiteral(".d");
        // A class of thirty, each with the eight entries a week of play
        // leaves.
        std::vector<account> room{ben, cho};
        for (uid_t u = 61010; u < 61037; ++u) {
            room.push_back(account{u, u, true});
            QVERIFY(rankstore::admit(file, u) && rankstore::admit(calm, u));
        }
        for (const QString &list : {file, calm})
            for (int k = 0; k < 8; ++k)
                for (const account &a : room)
                    QCOMPARE(runas(&a, [&] { return int(rankstore::commit(list, k % 4, 49, field("Mate      "))); }),
                             int(outcome::stored));
        auto timed = [&](const account *who, const QString &list, bool save) {
            return valueas(who, [&] {
                QElapsedTimer t;
                t.start();
                rankfile::records r;
                const bool ok = save ? rankstore::commit(list, 3, 50, field("Save      ")) == outcome::stored
                                     : rankstore::read(list, r) && r[5].score > 0;
                return ok ? t.nsecsElapsed() / 1000 : -1;
            });
        };
        auto measure = [&](QList<qint64> &reads, QList<qint64> &saves, QList<qint64> &calmreads, QList<qint64> &calmsaves) {
            for (int k = 0; k < 9; ++k) {
                const account *who = k % 2 ? &cho : &ben;
                calmreads << timed(who, calm, false);
                reads << timed(who, file, false);
                calmsaves << timed(who, calm, true);
                saves << timed(who, file, true);
            }
        };

        const QString folder = where == QLatin1String("own") ? d + QStringLiteral("/accounts/61001")
                               : where == QLatin1String("entries") ? d
                                                                   : QFileInfo(file).path();
        auto flood = [&](const QString &into, int count) {
            return runas(&aki, [&] {
                     const QByteArray entrybytes = rankentry::encode(forged(QStringLiteral("x"), 0, 50, field("Aki       "), 1));
                     for (int i = 0; i < count; ++i) {
                         const QString n = valid ? QStringLiteral("0%1.000000.1.00000000000000aa.pc.e").arg(1700000000 + i)
                                                 : QStringLiteral("junk%1").arg(i);
                         const QByteArray p = QFile::encodeName(into + QLatin1Char('/') + n);
                         const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                         if (fd < 0)
                             return 1;
                         const QByteArray b = valid ? rankentry::encode(forged(n, 0, 50, field("Aki       "), 1)) : entrybytes.left(1);
                         const bool ok = ::write(fd, b.constData(), size_t(b.size())) == b.size();
                         ::close(fd);
                         if (!ok)
                             return 1;
                     }
                     return 0;
                 });
        };
        QElapsedTimer made;
        made.start();
        QCOMPARE(flood(folder, 100000), 0);
        qInfo("100 000 files made in %lld ms", made.elapsed());
        // Entries in his own folder are read as any account's are, up to
        // the first 128: the twin's folder holds as many, so that what is
        // compared is what the flood beyond them costs, not reading those.
        if (where == QLatin1String("own") && valid)
            QCOMPARE(flood(calm + QStringLiteral(".d/accounts/61001"), 128), 0);
        // The flood stands, written out: what a classmate then pays, not the
        // disk still writing the flood back (under a busy suite the flooded
        // class's saves were then three times as slow as the twin's).
        ::sync();
        QList<qint64> readsbefore, savesbefore, readsafter, savesafter;
        measure(readsafter, savesafter, readsbefore, savesbefore);
        QVERIFY2(!readsafter.contains(-1) && !savesafter.contains(-1) && !readsbefore.contains(-1) && !savesbefore.contains(-1),
                 "a classmate's read or save failed");
        // The fastest of nine in each class: what the call itself costs,
        // without the moments a busy machine took the processor away.
        const qint64 rb = fastest(readsbefore), ra = fastest(readsafter), sb = fastest(savesbefore), sa = fastest(savesafter);
        qInfo("a classmate's read %lld us unflooded, %lld us flooded; save %lld us unflooded, %lld us flooded", rb, ra, sb, sa);
        // Twice, and a millisecond for a busy machine's noise.
        QVERIFY2(ra <= 2 * rb + 1000, qPrintable(QStringLiteral("read %1 -> %2 us").arg(rb).arg(ra)));
        QVERIFY2(sa <= 2 * sb + 1000, qPrintable(QStringLiteral("save %1 -> %2 us").arg(sb).arg(sa)));

        // His own save: where his folder is flooded, refused, naming him,
        // and he is told his own files fill his folder.
        const qint64 own = valueas(&aki, [&] {
            rankstore::failure why;
            const outcome o = rankstore::commit(file, 2, 49, field("Aki       "), &why);
            const bool told = failtext::reason(why).startsWith(QStringLiteral(u"この人の保存用のフォルダー %1 は，この人のファイルでいっぱいです")
                                                                   .arg(d + QStringLiteral("/accounts/61001")));
            return o == outcome::stored ? 0 : why.error == EMLINK && why.owner == QLatin1String("61001") && told ? 1 : 2;
        });
        QCOMPARE(own, where == QLatin1String("own") ? 1 : 0);
    }

    // A file or folder of the class list that cannot be read fails the read
    // where its loss would change what the reader is told: his own, root's
    // (a teacher's reset), the base. The pupil is told which file and whose.
    // Another pupil's, even his whole folder, only leaves that pupil's
    // entries out, with a line on standard error naming the file and its
    // owner: one pupil's chmod 000 stops no classmate's read or save.
    void aFileThatCannotBeReadFailsTheReadOnlyWhereItCountsForTheReader_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("byaccount");
        QTest::addColumn<bool>("benfails");
        QTest::newRow("Aki's entry, made unreadable by Aki") << QStringLiteral("aki") << true << false;
        QTest::newRow("Aki's folder, made unreadable by Aki") << QStringLiteral("akifolder") << true << false;
        QTest::newRow("the teacher's reset, unreadable") << QStringLiteral("reset") << true << true;
        QTest::newRow("the base, unreadable") << QStringLiteral("base") << true << true;
        QTest::newRow("Aki's entry in a class folder of one folder of entries") << QStringLiteral("aki") << false << false;
    }
    void aFileThatCannotBeReadFailsTheReadOnlyWhereItCountsForTheReader()
    {
        QFETCH(QString, what);
        QFETCH(bool, byaccount);
        QFETCH(bool, benfails);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = akiandben(top, byaccount, what == QLatin1String("reset"));
        QVERIFY(!file.isEmpty());
        const QString d = file + QStringLiteral(".d");
        const QString akis = byaccount ? d + QStringLiteral("/accounts/61001") : d;
        const QString path = what == QLatin1String("aki")       ? onlyfile(akis, QStringLiteral(".e"), aki.uid)
                             : what == QLatin1String("akifolder") ? akis
                             : what == QLatin1String("reset")     ? onlyfile(d + QStringLiteral("/accounts"), QStringLiteral(".r"))
                                                                  : d + QStringLiteral("/base");
        QVERIFY2(!path.isEmpty(), qPrintable(described(akis)));
        const QByteArray p = QFile::encodeName(path);
        if (what.startsWith(QLatin1String("aki")))
            QCOMPARE(runas(&aki, [&] { return ::chmod(p.constData(), 0); }), 0);
        else
            QCOMPARE(::chmod(p.constData(), 0), 0);
        const QString owner = what.startsWith(QLatin1String("aki")) ? QStringLiteral("61001") : QStringLiteral("root");
        const QString refused = QStringLiteral(u"reason 読み込みが許可されていません（%1，持ち主：%2）").arg(path, owner);

        const view bens = viewas(&ben, file);
        QVERIFY(bens.ran);
        if (benfails) {
            QVERIFY2(bens.lines.value(0).startsWith(QStringLiteral("failed %1 ").arg(EACCES))
                         && bens.lines.value(0).endsWith(QLatin1Char(' ') + path),
                     qPrintable(bens.lines.join(u'|')));
            QCOMPARE(bens.lines.value(1), refused);
        } else {
            QVERIFY2(placed(bens.lines, 1, 30, QStringLiteral("Ben")), qPrintable(bens.lines.join(u'|')));
            QVERIFY2(!bens.lines.join(u'|').contains(QLatin1String("Aki")), qPrintable(bens.lines.join(u'|')));
            QVERIFY2(placed(bens.lines, 2, 50, QStringLiteral(u"佐藤")), qPrintable(bens.lines.join(u'|')));
            // One line names the file and its owner.
            const QStringList said = bens.err.split(u'\n').filter(path);
            QCOMPARE(said.size(), 1);
            QVERIFY2(said[0].contains(QLatin1String("owner: 61001")), qPrintable(said[0]));
            // And Ben still saves; the list file, which held Aki's place, is
            // not taken for one changed by hand.
            QCOMPARE(runas(&ben, [&] { return int(rankstore::commit(file, 2, 20, field("Bo        "))); }),
                     int(outcome::stored));
            QCOMPARE(runas(&ben, [&] { return rankstore::refresh(file) ? 0 : 1; }), 0);
        }
        // Aki's own read always fails, telling him why.
        const view akis2 = viewas(&aki, file);
        QVERIFY(akis2.ran);
        QVERIFY2(akis2.lines.value(0).startsWith(QStringLiteral("failed %1 ").arg(EACCES)), qPrintable(akis2.lines.join(u'|')));
        QCOMPARE(akis2.lines.value(1), refused);
    }

    // What a network client answers for a moment while reading (sshfs EIO,
    // smbnetfs EBUSY while another computer holds a file), made by strace
    // at one file or folder: tried again, and the read takes it. Where the
    // answer lasts, another pupil's file is left out and named, and the
    // reader's own or the base fails the read with the reason in Japanese.
    void aReadRefusedForAMomentIsTriedAgainAndALastingRefusalIsToldWhereItCounts_data()
    {
        QTest::addColumn<QString>("injection");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("expect"); // "listed", "left out", or the reason told
        QTest::newRow("EIO once at Ben's entry") << QStringLiteral("openat:error=EIO:when=1") << QStringLiteral("ben")
                                                 << QStringLiteral("listed");
        QTest::newRow("EBUSY twice at the base") << QStringLiteral("openat:error=EBUSY:when=1..2") << QStringLiteral("base")
                                                 << QStringLiteral("listed");
        QTest::newRow("EBUSY once at Aki's own folder") << QStringLiteral("openat:error=EBUSY:when=1")
                                                        << QStringLiteral("akifolder") << QStringLiteral("listed");
        QTest::newRow("EAGAIN once at Aki's own entry") << QStringLiteral("openat:error=EAGAIN:when=1")
                                                        << QStringLiteral("aki") << QStringLiteral("listed");
        QTest::newRow("EIO lasting at Ben's entry") << QStringLiteral("openat:error=EIO:when=1+") << QStringLiteral("ben")
                                                    << QStringLiteral("left out");
        QTest::newRow("EBUSY lasting at Ben's folder") << QStringLiteral("openat:error=EBUSY:when=1+")
                                                       << QStringLiteral("benfolder") << QStringLiteral("left out");
        QTest::newRow("EIO lasting at Aki's own entry") << QStringLiteral("openat:error=EIO:when=1+") << QStringLiteral("aki")
                                                        << QStringLiteral(u"ディスクの読み書きに失敗しました");
        QTest::newRow("EBUSY lasting at the base") << QStringLiteral("openat:error=EBUSY:when=1+") << QStringLiteral("base")
                                                   << QStringLiteral(u"ファイルが使用中で，開けません");
    }
    void aReadRefusedForAMomentIsTriedAgainAndALastingRefusalIsToldWhereItCounts()
    {
        QFETCH(QString, injection);
        QFETCH(QString, at);
        QFETCH(QString, expect);
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("skipped: needs strace (Debian package strace) to refuse a read for a moment");
        QTemporaryDir top;
        const QString file = akiandben(top, true);
        QVERIFY(!file.isEmpty());
        const QString d = file + QStringLiteral(".d");
        const QString akis = d + QStringLiteral("/accounts/61001"), bens = d + QStringLiteral("/accounts/61002");
        const QString path = at == QLatin1String("ben")         ? onlyfile(bens, QStringLiteral(".e"))
                             : at == QLatin1String("benfolder") ? bens
                             : at == QLatin1String("aki")       ? onlyfile(akis, QStringLiteral(".e"))
                             : at == QLatin1String("akifolder") ? akis
                                                                : d + QStringLiteral("/base");
        QVERIFY(!path.isEmpty());
        const view v = viewas(&aki, file, injection, path);
        QVERIFY(v.ran);
        const QString lines = v.lines.join(u'|');
        if (expect == QLatin1String("listed") || expect == QLatin1String("left out")) {
            QVERIFY2(placed(v.lines, 1, 40, QStringLiteral("Aki")), qPrintable(lines));
            QVERIFY2(placed(v.lines, 2, 50, QStringLiteral(u"佐藤")), qPrintable(lines));
            QCOMPARE(placed(v.lines, 1, 30, QStringLiteral("Ben")), expect == QLatin1String("listed"));
            QCOMPARE(v.err.split(u'\n').filter(path).size(), expect == QLatin1String("listed") ? 0 : 1);
        } else {
            QVERIFY2(v.lines.value(0).startsWith(QLatin1String("failed ")) && v.lines.value(0).endsWith(QLatin1Char(' ') + path),
                     qPrintable(lines));
            QVERIFY2(v.lines.value(1).startsWith(QStringLiteral("reason ") + expect + QStringLiteral(u"（") + path),
                     qPrintable(lines));
        }
    }

    // An entry removed (its owner's game found it can never count again)
    // while a classmate's read has it open: its change time is then that of
    // the removal, which would lift its counter above what came after it, so
    // the read takes it for gone. strace holds the reader at the file's
    // fstat until the test has removed it.
    void anEntryRemovedWhileItIsReadIsTakenForGone()
    {
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("skipped: needs strace (Debian package strace) to hold a read at one file");
        QTemporaryDir top;
        const QString file = setupfolder(top, true);
        QVERIFY(!file.isEmpty());
        const QString akis = file + QStringLiteral(".d/accounts/61001");
        QCOMPARE(runas(&aki, [&] {
                     for (int k = 0; k < 10; ++k)
                         if (rankstore::commit(file, 3, 30, rankfile::encodename(QStringLiteral("a%1").arg(k))) != outcome::stored)
                             return 1;
                     return 0;
                 }), 0);
        // The five oldest gone, as after a day: the five left are a5 to a9.
        QStringList mine = QDir(akis).entryList(QDir::Files, QDir::Name);
        QCOMPARE(mine.size(), 10);
        for (const QString &n : mine.mid(0, 5))
            QVERIFY(QFile::remove(akis + QLatin1Char('/') + n));
        const QString held = akis + QLatin1Char('/') + mine[5];
        QProcess reader;
        reader.start(QStringLiteral("sh"), traced(commandof(&ben, QStringLiteral("022"), {QStringLiteral("show"), file}),
                                                  QStringLiteral("newfstatat,fstat:delay_enter=3000000"), held));
        QVERIFY(reader.waitForStarted(20000));
        // Removed the moment some process has it open.
        auto open = [&] {
            for (const QString &pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
                const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
                for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
                    if (QFileInfo(fds.filePath(fd)).symLinkTarget() == held)
                        return true;
            }
            return false;
        };
        QElapsedTimer waited;
        waited.start();
        while (!open() && waited.elapsed() < 20000)
            QThread::msleep(20);
        QVERIFY2(waited.elapsed() < 20000, "the read never opened the file");
        QVERIFY(QFile::remove(held));
        QVERIFY(reader.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^3 ")));
        QCOMPARE(lines, (QStringList{"3 0 30 a9", "3 1 30 a8", "3 2 30 a7", "3 3 30 a6", "3 4 15 Rei"}));
    }

    // A pupil's save removes his own entries only when it has read every
    // file: one left out can change the order of the rest. Here Aki's "A"
    // stands first in the whole replay, but without Ben's two entries
    // (his folder made unreadable) the counters below it close up and A
    // falls under Aki's five later "B"s; a save that reckoned on that would
    // remove A.
    void aSaveThatLeftAFileOutRemovesNothing()
    {
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = setupfolder(top, true);
        QVERIFY(!file.isEmpty());
        const QString akis = file + QStringLiteral(".d/accounts/61001"), bens = file + QStringLiteral(".d/accounts/61002");
        auto name = [](int k) { return QStringLiteral("0%1.000000.1.00000000000000a%2.pc.e").arg(1799000000 + k).arg(k); };
        // In the order they come to be: Ben's X (1) and Y (2), Aki's A (3),
        // then Aki's B1..B5 (2: they read only X), ten minutes old.
        QCOMPARE(runas(&ben, [&] { return forge(bens, forged(name(1), 3, 30, field("X         "), 1)) && forge(bens, forged(name(2), 3, 30, field("Y         "), 2)) ? 0 : 1; }), 0);
        QCOMPARE(runas(&aki, [&] {
                     if (!forge(akis, forged(name(3), 3, 30, field("A         "), 3)))
                         return 1;
                     for (int k = 4; k <= 8; ++k) {
                         if (!forge(akis, forged(name(k), 3, 30, field("B         "), 2)))
                             return 1;
                         const QByteArray p = QFile::encodeName(akis + QLatin1Char('/') + name(k));
                         const timespec old[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
                         if (::utimensat(AT_FDCWD, p.constData(), old, 0) != 0)
                             return 1;
                     }
                     return 0;
                 }), 0);
        QCOMPARE(listof(file, 3).first(), QStringLiteral("A:30"));
        // His folder, not the files: a file's own change of mode would move
        // it in the order.
        QCOMPARE(runas(&ben, [&] { return ::chmod(QFile::encodeName(bens).constData(), 0); }), 0);
        QCOMPARE(runas(&aki, [&] { return int(rankstore::commit(file, 0, 45, field("Aki       "))); }), int(outcome::stored));
        QVERIFY2(QFileInfo::exists(akis + QLatin1Char('/') + name(3)), qPrintable(described(akis)));
        QCOMPARE(listof(file, 3).first(), QStringLiteral("A:30"));
    }

    // A quick pupil clicking through game after game, 15 s each, every one
    // into the list, keeps only a few minutes' games more in his folder than
    // the list holds of his: each save takes away his own entries that can
    // never count again, so his saves never reach the bound of what is read
    // there.
    void aQuickPupilsOwnGamesNeverFillHisFolder()
    {
        if (const QString why = cannotshare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir top;
        const QString file = setupfolder(top, true);
        QVERIFY(!file.isEmpty());
        QCOMPARE(runas(&ben, [&] { return int(rankstore::commit(file, 3, 50, field("Ben       "))); }), int(outcome::stored));
        const QString akis = file + QStringLiteral(".d/accounts/61001");
        const int games = rankstore::readperaccount + 20;
        // The first game whose save was not stored, or 255. After each game
        // his files are made 15 s older, in the order they came (their
        // change times stay in that order).
        const int refused = runas(&aki, [&] {
            for (int k = 0; k < games; ++k) {
                if (rankstore::commit(file, 3, 30, rankfile::encodename(QStringLiteral("a%1").arg(k))) != outcome::stored)
                    return k % 250;
                for (const QString &n : QDir(akis).entryList(QDir::Files, QDir::Name)) {
                    struct stat st;
                    const QByteArray p = QFile::encodeName(akis + QLatin1Char('/') + n);
                    if (::stat(p.constData(), &st) != 0)
                        return 254;
                    const timespec older[2] = {{st.st_atime - 15, 0}, {st.st_mtime - 15, 0}};
                    if (::utimensat(AT_FDCWD, p.constData(), older, 0) != 0)
                        return 254;
                }
            }
            return 255;
        });
        QCOMPARE(refused, 255);
        QVERIFY2(QDir(akis).entryList(QDir::Files).size() <= 5 + rankentry::ownsettled / 15 + 1, qPrintable(described(akis)));
        QStringList expected{QStringLiteral("Ben:50")};
        for (int k = games - 1; expected.size() < 5; --k)
            expected << QStringLiteral("a%1:30").arg(k);
        QCOMPARE(listof(file, 3), expected);
    }

    // A folder named by the teacher that is empty (the mount point of a file
    // server that went away): the pupil is told when the window opens that
    // his score cannot be saved, and nothing is made there.
    void aNamedFolderWithoutItsListIsNeverWritten()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tovak.rnk"));
        const auto p = startwriter(nullptr, {QStringLiteral("--named"), QStringLiteral("commit"), file,
                                             QStringLiteral("0"), QStringLiteral("40"), QStringLiteral("Aoi")});
        QVERIFY(p);
        QVERIFY(tell(*p, "go\n"));
        const QStringList out = finish(*p);
        QCOMPARE(out.filter(QStringLiteral("notice")), QStringList{QStringLiteral(u"notice 保存できません")});
        QVERIFY2(out.contains(QStringLiteral("loaded -1")), qPrintable(out.join(u'|')));
        QVERIFY(entries(dir.path()).isEmpty());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ranksharetest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_rankshare.moc"
