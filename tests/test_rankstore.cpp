// The store in one process: where the list lies, what a commit and a reset
// leave on disk, the list an earlier version left (read once, never counted
// twice), odd things at every name the store uses, links, modes and owners,
// a full disk, a save killed half-way, entries that land late, a creation
// race worded as EPERM, a named folder without its list, and who may reset.
// Games as processes of their own are in test_rankshare.cpp.

#include "rankentry.h"
#include "rankfakes.h"
#include "rankfile.h"
#include "rankplace.h"
#include "rankstore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixture;

namespace {

using rankstore::outcome;

// While set, link() first runs this, as another computer making the same
// name at that moment, and then fails with EPERM when the name stands, as
// sshfs words a link or an O_EXCL create that met another client's.
std::function<void(const char *to)> linkrace;

// While set, rename() and link() (the commit points) run this instead; it
// returns what they would, or 1 to go on to the real one.
std::function<int(const char *from, const char *to)> renamehook;

} // namespace

extern "C" int link(const char *from, const char *to)
{
    using real = int (*)(const char *, const char *);
    static const real next = reinterpret_cast<real>(::dlsym(RTLD_NEXT, "link"));
    if (renamehook) {
        const int r = renamehook(from, to);
        if (r != 1)
            return r;
    }
    if (linkrace) {
        linkrace(to);
        struct stat st;
        if (::lstat(to, &st) == 0) {
            errno = EPERM;
            return -1;
        }
    }
    return next(from, to);
}

namespace {

int realrename(const char *from, const char *to)
{
    using real = int (*)(const char *, const char *);
    static const real next = reinterpret_cast<real>(::dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}

} // namespace

extern "C" int rename(const char *from, const char *to)
{
    if (renamehook) {
        const int r = renamehook(from, to);
        if (r != 1)
            return r;
    }
    return realrename(from, to);
}



namespace {

rankstore::failure lastwhy;

// A commit of score at the top of range 0 under the name "Top", or with no
// score the list written afresh from what is stored (what a load that may
// write does).
outcome rewrite(const QString &path, i16 firstscore = -1)
{
    lastwhy = {};
    if (firstscore < 0)
        return rankstore::prepare(path, &lastwhy) ? outcome::stored : outcome::failed;
    return rankstore::commit(path, 0, firstscore, rankfile::encodename(QStringLiteral("Top")), &lastwhy);
}

outcome reset(const QString &path)
{
    lastwhy = {};
    return rankstore::reset(path, &lastwhy);
}

rankfile::records readof(const rankstore::listfile &path)
{
    rankfile::records t;
    rankstore::read(path, t);
    return t;
}

// What a reset leaves in the list: the four lists blank, record 21 as it was.
QByteArray afterreset(const QByteArray &record21 = record(zeros(), 0))
{
    return spacerecords(20) + record21 + blanktail();
}

// What a folder holds after a change: the list and its folder of entries.
const QStringList listandentries{QStringLiteral("tovak.rnk"), QStringLiteral("tovak.rnk.d")};

// The names of what a directory holds, so that leftovers of a save show.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Writes being made: files under a temporary name in the folder of entries.
QStringList temporaries(const QString &list)
{
    return entries(list + QStringLiteral(".d")).filter(QRegularExpression(QStringLiteral("^tmp\\.")));
}

// The entries of commits and resets in the folder beside list.
QStringList commits(const QString &list)
{
    return entries(list + QStringLiteral(".d")).filter(QRegularExpression(QStringLiteral("^[0-9].*\\.[er]$")));
}

// Makes path a directory nobody may write into; false when this process can
// write there all the same (root can), so the case cannot be shown.
bool makereadonly(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
    QFile trial(QDir(path).filePath(QStringLiteral("trial")));
    if (trial.open(QIODevice::WriteOnly)) {
        trial.remove();
        return false;
    }
    return true;
}

void makewritable(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                    | QFile::WriteUser | QFile::ExeUser);
}

const char killedsave[] = "--save-under-a-file-size-limit";

// Run in a child process: the place made ready, then a commit that the
// kernel kills with SIGXFSZ once its entry passes 60 bytes, i.e. in the
// middle of writing it.
int saveandbekilled(const QString &path)
{
    const rlimit nocore{0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    std::signal(SIGXFSZ, SIG_DFL);
    if (!rankstore::prepare(path))
        return 2;
    rlimit small{};
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 60;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
        return 2;
    rewrite(path, 50);
    return 0; // not reached when the kill comes
}

// A copy as an earlier version's in-place save left it beside the file: the
// content, its SHA-256, its length in 8 bytes little-endian, "TOVAKNEW".
QByteArray copyfor(const QByteArray &content)
{
    QByteArray length(8, '\0');
    qToLittleEndian<quint64>(quint64(content.size()), length.data());
    return content + QCryptographicHash::hash(content, QCryptographicHash::Sha256) + length + "TOVAKNEW";
}

struct fileinfo {
    uid_t uid;
    gid_t gid;
    int mode;
    bool operator==(const fileinfo &) const = default;
};

fileinfo infoof(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_uid, st.st_gid, int(st.st_mode & 07777)};
}

bool setmode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Accounts of a computer room; the numbers need no names. The teacher owns
// the class's folder; both pupils are in the class's group.
struct account {
    uid_t uid;
    gid_t gid;
};
constexpr gid_t classgroup = 61000;
const account aki{61001, 61001};
const account ben{61002, 61002};
const account teacher{61003, 61003};

// Runs job in a child process as who, in the class's group; see asaccount.
QByteArray as(const account &who, const std::function<QByteArray()> &job)
{
    return asaccount(who.uid, who.gid, job);
}

bool giveto(const QString &path, uid_t uid, gid_t gid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

// A folder for a class, mode and owner as given, inside top (which others
// may pass through).
QString classfolder(const QTemporaryDir &top, int mode, uid_t owner, gid_t group)
{
    const QString f = QDir(top.path()).filePath(QStringLiteral("class"));
    if (!setmode(top.path(), 0755) || !QDir().mkdir(f) || !giveto(f, owner, group) || !setmode(f, mode))
        return {};
    return f;
}

ino_t inodeof(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

long maxrsskib()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A list as "name:score" texts, names as shown without their fill.
QStringList listof(const rankstore::listfile &file, int range)
{
    const auto r = readof(file);
    QStringList l;
    for (int p = 0; p < 5; ++p)
        l << rankfile::decodename(r[5 * range + p].name).trimmed() + u':' + QString::number(r[5 * range + p].score);
    return l;
}

outcome commitas(const QString &path, int range, int score, const QString &name)
{
    lastwhy = {};
    return rankstore::commit(path, range, i16(score), rankfile::encodename(name), &lastwhy);
}

} // namespace

class rankstoretest : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    QString appdata() const { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // The per-user data location goes under a home of our own.
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(appdata().startsWith(home.path()));
    }

    void init()
    {
        const QString qttest = QDir(home.path()).filePath(QStringLiteral(".qttest"));
        QFile::remove(qttest);
        QDir(qttest).removeRecursively();
        linkrace = nullptr;
        renamehook = nullptr;
    }

    // The list an earlier version left is where the store starts: read as
    // it is (slots 0..20, what the file does not hold whole as ten zero bytes
    // and 0), written back byte for byte for records 1..21 and blank for
    // 22..75 at 900 bytes, whatever it held past record 75 kept.
    void theEarlierListIsReadAsItIsAndWrittenBackAtNineHundredBytes_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");

        const QByteArray ken = record(field("Ken       "), 44);
        QTest::newRow("no file") << false << QByteArray() << zerorecords(21) + blanktail();
        QTest::newRow("an empty file") << true << QByteArray("") << zerorecords(21) + blanktail();
        QTest::newRow("13 bytes") << true << ken + QByteArray("\x2c", 1) << ken + zerorecords(20) + blanktail();
        QTest::newRow("132 bytes left by an earlier reset") << true << spacerecords(11)
                                                            << spacerecords(11) + zerorecords(10) + blanktail();
        QTest::newRow("900 bytes with leftovers in records 22 to 75")
            << true << earlierfile(strangetail()) << earlierfile(blanktail());
        QTest::newRow("905 bytes keep the five past record 75")
            << true << earlierfile(strangetail()) + "tail!" << earlierfile(blanktail()) + "tail!";
    }
    void theEarlierListIsReadAsItIsAndWrittenBackAtNineHundredBytes()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        if (exists)
            write(path, file);

        const auto read = readof(path);
        for (int s = 0; s < rankfile::readslots; ++s)
            QCOMPARE(record(read[s].name, read[s].score), recordof(saved, s + 1));
        QCOMPARE(rewrite(path), outcome::stored);
        const QByteArray now = contents(path);
        QCOMPARE(now.size(), saved.size());
        for (int n = 1; n <= 75; ++n)
            QVERIFY2(recordof(now, n) == recordof(saved, n), qPrintable(QStringLiteral("record %1").arg(n)));
        QCOMPARE(now, saved);
        QCOMPARE(entries(dir.path()), listandentries);
        QCOMPARE(entries(path + QStringLiteral(".d")), QStringList{QStringLiteral("base")});
    }

    // The earlier list is taken in once, as the base: later loads, commits,
    // a list file rewritten by anyone (an earlier version, a pupil, a late
    // write) and games making the base at the same moment never count its
    // names twice.
    void theEarlierListIsTakenInOnceAndNoNameIsCountedTwice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        std::vector<pid_t> games;
        for (int i = 0; i < 8; ++i) {
            const pid_t p = ::fork();
            if (p == 0)
                ::_exit(rankstore::prepare(path) ? 0 : 1);
            games.push_back(p);
        }
        for (pid_t p : games) {
            int status = 0;
            ::waitpid(p, &status, 0);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        QCOMPARE(entries(path + QStringLiteral(".d")), QStringList{QStringLiteral("base")});
        QCOMPARE(commitas(path, 2, 45, QStringLiteral("Sora")), outcome::stored);
        // The list file now holds Sora too; were it taken in again, 佐藤 and
        // Sora would stand twice.
        write(path, contents(path));
        QVERIFY(rankstore::prepare(path));
        QCOMPARE(commitas(path, 2, 5, QStringLiteral("Low")), outcome::pushedout);
        QCOMPARE(listof(path, 2), (QStringList{u"佐藤:50"_qs, "Sora:45", u"高橋:40"_qs, u"田中:30"_qs, "Mi:20"}));
        write(path, earlierfile(strangetail()).replace(0, 12, record(field("Forged    "), 50)));
        QCOMPARE(listof(path, 0).first(), u"やまだ:48"_qs);
    }

    void putsTheFileInTheProgramDirectoryWhenItCanBeWritten_data()
    {
        QTest::addColumn<bool>("separator");
        QTest::addColumn<bool>("exists");

        QTest::newRow("no file yet") << false << false;
        QTest::newRow("an earlier file") << false << true;
        QTest::newRow("a directory text ending in a separator") << true << true;
    }
    void putsTheFileInTheProgramDirectoryWhenItCanBeWritten()
    {
        QFETCH(bool, separator);
        QFETCH(bool, exists);
        QTemporaryDir program;
        const QString path = program.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray earlier = earlierfile(blanktail());
        if (exists)
            write(path, earlier);

        QCOMPARE(rankingpath(program.path() + (separator ? QStringLiteral("/") : QString())), path);
        // The check leaves the directory as it found it.
        QCOMPARE(entries(program.path()), exists ? QStringList{QStringLiteral("tovak.rnk")} : QStringList());
        if (exists)
            QCOMPARE(contents(path), earlier);
        QVERIFY(!QFileInfo::exists(appdata()));
    }

    void movesToThePerUserDataLocationWhenTheProgramDirectoryCannotTakeTheFile_data()
    {
        QTest::addColumn<QString>("kind");

        QTest::newRow("the file name is taken by a folder") << QStringLiteral("folder");
        QTest::newRow("the program directory is a file") << QStringLiteral("file");
        QTest::newRow("the program directory is gone") << QStringLiteral("gone");
        QTest::newRow("a read-only program directory") << QStringLiteral("readonly");
    }
    void movesToThePerUserDataLocationWhenTheProgramDirectoryCannotTakeTheFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir top;
        QString program = top.path();
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(program).mkdir(QStringLiteral("tovak.rnk")));
        } else if (kind == QLatin1String("file")) {
            program = top.filePath(QStringLiteral("tovak"));
            write(program, "an executable");
        } else if (kind == QLatin1String("gone")) {
            program = top.filePath(QStringLiteral("gone"));
        }
        const auto restore = qScopeGuard([&] { makewritable(top.path()); });
        if (kind == QLatin1String("readonly") && !makereadonly(program))
            QSKIP("this user writes into read-only directories (root does)");
        QVERIFY(!QFileInfo::exists(appdata()));

        const QString path = rankingpath(program);
        QCOMPARE(path, QDir(appdata()).filePath(QStringLiteral("tovak.rnk")));
        QVERIFY(QFileInfo(appdata()).isDir());
        QCOMPARE(reset(path), outcome::stored);
        QCOMPARE(contents(path), afterreset());
        if (kind == QLatin1String("folder"))
            QCOMPARE(entries(program), QStringList{QStringLiteral("tovak.rnk")});
    }

    // Neither the program directory nor the per-user data location (here a
    // file stands where its folders would be made) can take the file: the
    // path still names what can be read, and writes to it fail.
    void whenNothingCanBeWrittenWritesFailAndLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("kind");

        QTest::newRow("the file name is taken by a folder") << QStringLiteral("folder");
        QTest::newRow("a read-only program directory holding a file") << QStringLiteral("readonly");
    }
    void whenNothingCanBeWrittenWritesFailAndLeaveEverythingAsItWas()
    {
        QFETCH(QString, kind);
        write(QDir(home.path()).filePath(QStringLiteral(".qttest")), "in the way");
        QTemporaryDir program;
        const QString beside = program.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray earlier = earlierfile(blanktail());
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(program.path()).mkdir(QStringLiteral("tovak.rnk")));
        else
            write(beside, earlier);
        const auto restore = qScopeGuard([&] { makewritable(program.path()); });
        if (kind == QLatin1String("readonly") && !makereadonly(program.path()))
            QSKIP("this user writes into read-only directories (root does)");

        const QString path = rankingpath(program.path());
        QCOMPARE(path, beside);
        const auto t = readof(path);
        QCOMPARE(rewrite(path, 50), outcome::failed);
        QCOMPARE(reset(path), outcome::failed);
        QVERIFY(!rankstore::prepare(path));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QFileInfo(beside).isDir());
            QVERIFY(entries(beside).isEmpty());
            QCOMPARE(t[0].score, i16(0));
        } else {
            QCOMPARE(contents(beside), earlier);
            QCOMPARE(t[0].score, i16(48));
        }
        QCOMPARE(entries(program.path()), QStringList{QStringLiteral("tovak.rnk")});
    }

    // A disk that fills up half-way through an entry leaves the lists as
    // they were and nothing under a name a reader takes.
    void aDiskFullInTheMiddleOfAWriteLeavesTheListsAsTheyWere_data()
    {
        QTest::addColumn<bool>("isreset");
        QTest::addColumn<bool>("ready"); // the base made before
        QTest::newRow("a save") << false << true;
        QTest::newRow("a reset") << true << true;
        QTest::newRow("a first save, while the base is made") << false << false;
    }
    void aDiskFullInTheMiddleOfAWriteLeavesTheListsAsTheyWere()
    {
        QFETCH(bool, isreset);
        QFETCH(bool, ready);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray earlier = earlierfile(blanktail());
        write(path, earlier);
        if (ready)
            QVERIFY(rankstore::prepare(path));
        outcome stored = outcome::stored;
        {
            const filesizelimit full(60);
            QVERIFY(full.on);
            stored = isreset ? reset(path) : rewrite(path, 50);
        }
        QCOMPARE(stored, outcome::failed);
        QCOMPARE(lastwhy.error, EFBIG);
        QCOMPARE(contents(path), earlier);
        QVERIFY(commits(path).isEmpty());
        QVERIFY(temporaries(path).isEmpty());
        QCOMPARE(listof(path, 0).first(), u"やまだ:48"_qs);
        QCOMPARE(rewrite(path, 50), outcome::stored);
        QCOMPARE(listof(path, 0).first(), QStringLiteral("Top:50"));
    }

    // Only a regular file is ever opened: a FIFO would block the load for
    // ever, a device gives endless bytes. Such a thing, or a link that leads
    // nowhere writable, counts as a place that cannot be written, and the
    // list goes to the per-user location; the thing itself is left alone.
    void oddThingsNamedLikeTheFileAreNeverOpenedAndCannotBeWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a link to a device") << QStringLiteral("device");
        QTest::newRow("a link to a folder") << QStringLiteral("folder");
        QTest::newRow("a dangling link into a missing folder") << QStringLiteral("nowhere");
        QTest::newRow("links in a loop") << QStringLiteral("loop");
    }
    void oddThingsNamedLikeTheFileAreNeverOpenedAndCannotBeWritten()
    {
        QFETCH(QString, kind);
        QTemporaryDir program;
        const QString beside = program.filePath(QStringLiteral("tovak.rnk"));
        if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(beside).constData(), 0666) == 0);
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), beside));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QFile::link(program.path(), beside));
        else if (kind == QLatin1String("nowhere"))
            QVERIFY(QFile::link(program.filePath(QStringLiteral("gone/tovak.rnk")), beside));
        else {
            QVERIFY(QFile::link(program.filePath(QStringLiteral("other")), beside));
            QVERIFY(QFile::link(beside, program.filePath(QStringLiteral("other"))));
        }
        const QStringList before = entries(program.path());

        ::alarm(10); // a load that blocks ends the test here instead of hanging
        rankfile::records records;
        rankstore::failure why;
        const bool read = rankstore::read(beside, records, &why);
        QCOMPARE(rewrite(beside, 50), outcome::failed);
        QCOMPARE(reset(beside), outcome::failed);
        QVERIFY(!rankstore::prepare(beside));
        ::alarm(0);
        for (const auto &r : records)
            QCOMPARE(record(r.name, r.score), record(zeros(), 0));
        QVERIFY(!read);
        QVERIFY(why.error != 0);
        QVERIFY(!rankstore::writable(beside));
        QCOMPARE(entries(program.path()), before);
        QCOMPARE(rankingpath(program.path()), QDir(appdata()).filePath(QStringLiteral("tovak.rnk")));
    }

    // A link to a file that does not exist yet, in a folder that can be
    // written: the list is kept there, through the link, which stays a link,
    // and its entries beside the file the link leads to.
    void aDanglingLinkIsSavedThroughToItsTarget()
    {
        QTemporaryDir program;
        const QString lists = program.filePath(QStringLiteral("lists"));
        QVERIFY(QDir().mkdir(lists));
        const QString target = QDir(lists).filePath(QStringLiteral("class.rnk"));
        const QString beside = program.filePath(QStringLiteral("tovak.rnk"));
        QVERIFY(QFile::link(QStringLiteral("lists/class.rnk"), beside));

        QCOMPARE(rankingpath(program.path()), beside);
        QCOMPARE(rewrite(beside, 42), outcome::stored);
        QVERIFY(QFileInfo(beside).isSymLink());
        QCOMPARE(QFileInfo(beside).symLinkTarget(), target);
        QCOMPARE(contents(target), record(field("Top       "), 42) + zerorecords(20) + blanktail());
        QCOMPARE(entries(lists), (QStringList{QStringLiteral("class.rnk"), QStringLiteral("class.rnk.d")}));
        QCOMPARE(entries(program.path()), (QStringList{QStringLiteral("lists"), QStringLiteral("tovak.rnk")}));
        QVERIFY(!QFileInfo::exists(appdata()));
    }

    // A chain of links of one's own is followed to its end, every hop by the
    // same rule: the list and its entries lie beside the file at the end.
    void aChainOfOwnLinksIsFollowedToItsEnd()
    {
        QTemporaryDir program;
        QVERIFY(QDir(program.path()).mkpath(QStringLiteral("a/b")));
        const QString end = program.filePath(QStringLiteral("a/b/class.rnk"));
        write(end, earlierfile(blanktail()));
        QVERIFY(QFile::link(end, program.filePath(QStringLiteral("a/hop.rnk"))));
        QVERIFY(QFile::link(program.filePath(QStringLiteral("a/hop.rnk")), program.filePath(QStringLiteral("tovak.rnk"))));
        const QString path = program.filePath(QStringLiteral("tovak.rnk"));
        QCOMPARE(rankstore::target(path), end);
        QCOMPARE(rewrite(path, 49), outcome::stored);
        QCOMPARE(recordof(contents(end), 1), record(field("Top       "), 49));
        QVERIFY(QFileInfo(end + QStringLiteral(".d")).isDir());
        QVERIFY(QFileInfo(program.filePath(QStringLiteral("a/hop.rnk"))).isSymLink());
        QCOMPARE(entries(program.filePath(QStringLiteral("a"))), (QStringList{QStringLiteral("b"), QStringLiteral("hop.rnk")}));
    }

    // Root may write any file, but its save keeps the file's owner, group and
    // mode: a read-only list stays read-only, a group's list the group's.
    // The list is put in place whole: whoever had the old one open (an
    // earlier version reads it record by record) reads it to its end as it
    // was.
    void aSaveByRootKeepsTheFilesOwnerGroupAndMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("group");
        QTest::newRow("0444, a pupil's") << 0444 << 61001 << 61001;
        QTest::newRow("0664, a class group's") << 0664 << 61001 << 61000;
        QTest::newRow("0640, root's own with a group") << 0640 << 0 << 61000;
        QTest::newRow("0666, root's") << 0666 << 0 << 0;
    }
    void aSaveByRootKeepsTheFilesOwnerGroupAndMode()
    {
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(int, group);
        if (::geteuid() != 0)
            QSKIP("only root can hand a file to another owner");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(strangetail()));
        QVERIFY(::chown(QFile::encodeName(path).constData(), uid_t(owner), gid_t(group)) == 0);
        QVERIFY(setmode(path, mode));
        QFile open(path);
        QVERIFY(open.open(QIODevice::ReadOnly));
        QCOMPARE(open.read(12), recordof(earlierfile(strangetail()), 1));

        QCOMPARE(rewrite(path, 49), outcome::stored);
        QCOMPARE(readof(path)[0].score, i16(49));
        QCOMPARE(recordof(contents(path), 1), record(field("Top       "), 49));
        QCOMPARE(infoof(path), (fileinfo{uid_t(owner), gid_t(group), mode}));
        QCOMPARE(reset(path), outcome::stored);
        QCOMPARE(contents(path), afterreset(record(field("record 21 "), 1234)));
        QCOMPARE(infoof(path), (fileinfo{uid_t(owner), gid_t(group), mode}));
        QCOMPARE(open.readAll(), earlierfile(strangetail()).mid(12));
        QCOMPARE(entries(dir.path()), listandentries);
    }

    // The files the store makes in a folder a class shares may be used by
    // everyone the folder lets write, whatever the umask of the pupil who
    // happened to make them: the list with the folder's write bits, the
    // folder of entries with the folder's own mode, every entry readable by
    // all and written by none. In a folder only its owner may write, the
    // umask 022 holds. The folder is made once and stays; the list keeps its
    // mode when a save puts a new one in its place.
    void theFilesMadeInASharedFolderServeEveryoneTheFolderLetsWrite_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<bool>("bysave"); // else made by a load
        QTest::addColumn<int>("filemode");
        QTest::newRow("a sticky folder, viewed") << 01777 << false << 0666;
        QTest::newRow("a sticky folder, saved") << 01777 << true << 0666;
        QTest::newRow("a setgid group folder, viewed") << 02775 << false << 0664;
        QTest::newRow("a setgid group folder, saved") << 02775 << true << 0664;
        QTest::newRow("a sticky setgid group folder, saved") << 03775 << true << 0664;
        QTest::newRow("an ordinary folder everyone may write") << 0777 << true << 0666;
        QTest::newRow("a folder only its owner may write keeps the umask 022") << 0755 << true << 0644;
    }
    void theFilesMadeInASharedFolderServeEveryoneTheFolderLetsWrite()
    {
        QFETCH(int, foldermode);
        QFETCH(bool, bysave);
        QFETCH(int, filemode);
        QTemporaryDir dir;
        QVERIFY(setmode(dir.path(), foldermode));
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const QString d = path + QStringLiteral(".d");
        const mode_t before = ::umask(077);
        const outcome done = rewrite(path, bysave ? 20 : -1);
        ::umask(before);
        QCOMPARE(done, outcome::stored);
        QCOMPARE(infoof(path).mode, filemode);
        QCOMPARE(contents(path).size(), 900);
        QCOMPARE(infoof(d).mode, foldermode);
        for (const QString &e : entries(d))
            QCOMPARE(infoof(QDir(d).filePath(e)).mode, 0444);
        const ino_t folder = inodeof(d);
        QCOMPARE(reset(path), outcome::stored);
        QCOMPARE(rewrite(path, 30), outcome::stored);
        QCOMPARE(inodeof(d), folder);
        QCOMPARE(infoof(path).mode, filemode);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".lock")));
        QVERIFY(temporaries(path).isEmpty());
    }

    // Files a teacher keeps beside the list, whatever their names, are never
    // taken for leftovers of a save: a save or reset removes nothing it did
    // not make, and a load touches nothing of them.
    void theTeachersCopiesBesideTheListSurviveAChange_data()
    {
        QTest::addColumn<bool>("isreset");
        QTest::newRow("a save") << false;
        QTest::newRow("a reset") << true;
    }
    void theTeachersCopiesBesideTheListSurviveAChange()
    {
        QFETCH(bool, isreset);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        const QStringList kept{QStringLiteral("tovak.rnk.backup"), QStringLiteral("tovak.rnk.old"),
                               QStringLiteral("tovak.rnk.2024ab"), QStringLiteral("tovak.rnk.Ab12Cd"),
                               QStringLiteral("tovak.rnk.zzzzzz"), QStringLiteral("tovak.rnk.lock.rmlock"),
                               QStringLiteral("tovak.rnk.d.old")};
        for (const QString &n : kept)
            write(dir.filePath(n), "the teacher's " + n.toUtf8());

        readof(path);
        QCOMPARE(entries(dir.path()).size(), 1 + kept.size());
        QCOMPARE(isreset ? reset(path) : rewrite(path, 30), outcome::stored);
        QStringList left = kept + listandentries;
        left.sort();
        QCOMPARE(entries(dir.path()), left);
        for (const QString &n : kept)
            QCOMPARE(contents(dir.filePath(n)), "the teacher's " + n.toUtf8());
    }

    // A copy an earlier version's save left beside the list ("tovak.rnk.new"),
    // whole or not, is never read, written or removed: one that landed late
    // would hold an older list than the one that stands.
    void anEarlierVersionsCopyIsNeverTakenOverTheList_data()
    {
        QTest::addColumn<QByteArray>("copy");
        const QByteArray fresh = earlierfile(blanktail());
        QByteArray flipped = copyfor(fresh);
        flipped[5] = 'X';
        QTest::newRow("a complete copy") << copyfor(fresh);
        QTest::newRow("a copy of a longer file") << copyfor(fresh + "tail!");
        QTest::newRow("a byte of the content changed") << flipped;
        QTest::newRow("cut before its mark") << copyfor(fresh).chopped(1);
        QTest::newRow("an empty copy") << QByteArray();
    }
    void anEarlierVersionsCopyIsNeverTakenOverTheList()
    {
        QFETCH(QByteArray, copy);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray old = spacerecords(11);
        write(path, old);
        write(path + QStringLiteral(".new"), copy);

        const auto records = readof(path);
        for (int s = 0; s < rankfile::readslots; ++s)
            QCOMPARE(record(records[s].name, records[s].score), s < 11 ? record(spaces(), 0) : record(zeros(), 0));
        QCOMPARE(reset(path), outcome::stored);
        QCOMPARE(contents(path), afterreset());
        QCOMPARE(contents(path + QStringLiteral(".new")), copy);
    }

    // A folder named by the teacher must already hold its list: a folder
    // without it (the empty mount point of a file server that went away, a
    // folder that is no longer the class's) is never written, and says why;
    // no per-user fallback, nothing made. A folder that holds the list gets
    // its folder of entries at the first save.
    void aNamedFolderIsUsedOnlyWhenItHoldsItsList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stores");
        QTest::newRow("a folder holding the list") << QStringLiteral("list") << true;
        QTest::newRow("an empty folder, as a mount point without its server") << QStringLiteral("empty") << false;
        QTest::newRow("a missing folder") << QStringLiteral("missing") << false;
        QTest::newRow("a file where the folder should be") << QStringLiteral("file") << false;
    }
    void aNamedFolderIsUsedOnlyWhenItHoldsItsList()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stores);
        QTemporaryDir program, top;
        const QString named = top.filePath(QStringLiteral("class"));
        if (kind == QLatin1String("list") || kind == QLatin1String("empty"))
            QVERIFY(QDir().mkdir(named));
        if (kind == QLatin1String("list"))
            write(named + QStringLiteral("/tovak.rnk"), earlierfile(blanktail()));
        else if (kind == QLatin1String("file"))
            write(named, "not a folder");
        const QStringList before = kind == QLatin1String("file") ? QStringList() : entries(named);

        const QString path = rankingpath(rankplace(program.path(), named));
        QCOMPARE(path, named + QStringLiteral("/tovak.rnk"));
        const rankstore::listfile list(path, true);
        rankstore::failure why;
        QCOMPARE(rankstore::writable(list, &why), stores);
        rankfile::records t;
        QCOMPARE(rankstore::read(list, t, &why), stores);
        rankstore::prepare(list);
        QCOMPARE(rankstore::commit(list, 0, 49, field("Named     "), &why), stores ? outcome::stored : outcome::failed);
        QCOMPARE(QFileInfo(path).isFile(), stores);
        if (stores) {
            QCOMPARE(entries(named), listandentries);
        } else {
            if (kind != QLatin1String("file"))
                QCOMPARE(entries(named), before);
            QVERIFY(why.error == ENOENT || why.error == ENOTDIR);
        }
        if (kind == QLatin1String("empty")) {
            QCOMPARE(why.step, QStringLiteral("finding the list"));
            QCOMPARE(why.path, path);
        }
        QVERIFY(entries(program.path()).isEmpty());
        QVERIFY(!QFileInfo::exists(appdata()));
        QCOMPARE(QFileInfo::exists(named), kind != QLatin1String("missing"));
    }

    // A save killed by the kernel while it writes its entry (SIGXFSZ past a
    // file-size limit, in a child process) leaves the lists as they were and
    // only a temporary file no reader takes; the next save goes through.
    void aSaveKilledWhileWritingLeavesTheListsAsTheyWere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray earlier = earlierfile(strangetail());
        write(path, earlier);

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(killedsave), path});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), SIGXFSZ);
        QCOMPARE(contents(path), earlierfile(blanktail()));
        QCOMPARE(temporaries(path).size(), 1);
        QVERIFY(commits(path).isEmpty());

        QCOMPARE(rewrite(path, 50), outcome::stored);
        QCOMPARE(listof(path, 0), (QStringList{"Top:50", u"やまだ:48"_qs, u"ﾀﾛｳ:41"_qs, u"鈴木花子:35"_qs, u"①番:30"_qs}));
    }

    // No lock is needed and none is waited for: an earlier version's game
    // holding its lock beside the list (or having died with it) holds up no
    // commit, no reset and no read.
    void aGameHoldingAnEarlierVersionsLockHoldsUpNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        const pid_t holder = holdlock(path + QStringLiteral(".lock"), -1);
        QVERIFY2(holder > 0, "the other game did not get the lock");
        const auto reap = qScopeGuard([&] {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        });
        QElapsedTimer took;
        took.start();
        QCOMPARE(rewrite(path, 50), outcome::stored);
        QCOMPARE(readof(path)[0].score, i16(50));
        QCOMPARE(reset(path), outcome::stored);
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(readof(path)[0].score, i16(0));
    }

    // Another account's save died at some moment and left its files; the
    // next save, by a classmate, stores, in every kind of shared folder,
    // and the list keeps its owner and mode. Nothing the first pupil left is
    // opened with O_CREAT (Debian's protected_regular = 2 refuses that for
    // another account's file in a sticky folder), and in a sticky folder the
    // classmate cannot remove it: a base cut off half-way gives way to the
    // next base name.
    void aClassmatesSaveStoresWhateverAKilledSaveOfAnotherAccountLeft_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<QString>("left"); // what the killed save left
        const QList<std::pair<int, const char *>> folders{
            {01777, "1777"}, {02775, "2775"}, {03775, "3775"}, {0777, "0777"}};
        const QStringList lefts{QStringLiteral("the folder of entries only"), QStringLiteral("half a base"),
                                QStringLiteral("half an entry under its temporary name"),
                                QStringLiteral("half an entry under its own name"),
                                QStringLiteral("an earlier version's lock and copy")};
        for (const auto &f : folders)
            for (const QString &l : lefts)
                QTest::addRow("%s, %s", f.second, qPrintable(l)) << f.first << l;
    }
    void aClassmatesSaveStoresWhateverAKilledSaveOfAnotherAccountLeft()
    {
        QFETCH(int, foldermode);
        QFETCH(QString, left);
        if (::geteuid() != 0)
            QSKIP("only root can make files of other accounts and run a save as one");
        QTemporaryDir top;
        const QString folder = classfolder(top, foldermode, 0, classgroup);
        QVERIFY(!folder.isEmpty());
        const QString path = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        const QString d = path + QStringLiteral(".d");
        const bool group = (foldermode & 02000) != 0;
        const int filemode = group ? 0664 : 0666;
        write(path, earlierfile(strangetail()));
        QVERIFY(rankstore::prepare(path));
        rankentry::entry e;
        e.what = rankentry::commitkind;
        e.counter = 1;
        e.file = QStringLiteral("01000000000.000000.1.0000000000000001.gone.e");
        e.range = 0;
        e.score = 49;
        e.name = field("Aki       ");
        const QByteArray half = rankentry::encode(e).left(40);
        if (left == QLatin1String("the folder of entries only") || left == QLatin1String("half a base"))
            QVERIFY(QFile::remove(d + QStringLiteral("/base")));
        if (left == QLatin1String("half a base"))
            write(d + QStringLiteral("/base"), rankentry::encode(e).left(30));
        else if (left == QLatin1String("half an entry under its temporary name"))
            write(d + QStringLiteral("/tmp.") + e.file, half);
        else if (left == QLatin1String("half an entry under its own name"))
            write(d + QLatin1Char('/') + e.file, half);
        else if (left == QLatin1String("an earlier version's lock and copy")) {
            write(path + QStringLiteral(".lock"), QByteArray());
            write(path + QStringLiteral(".new"), copyfor(earlierfile(blanktail()).replace(10, 2, QByteArray("\x05\x00", 2))));
        }
        for (const QString &f : entries(folder) + entries(d).replaceInStrings(QRegularExpression("^"), "tovak.rnk.d/")) {
            QVERIFY(giveto(QDir(folder).filePath(f), aki.uid, group ? classgroup : aki.gid));
            if (f != QLatin1String("tovak.rnk.d"))
                QVERIFY(setmode(QDir(folder).filePath(f), f.startsWith(QLatin1String("tovak.rnk.d/")) ? 0444 : filemode));
        }
        const ino_t list = inodeof(path);

        const QByteArray said = as(ben, [&] {
            rankstore::failure why;
            const outcome done = rankstore::commit(path, 0, 47, field("Ben       "), &why);
            return QByteArray::number(int(done)) + ' ' + why.step.toUtf8() + ' ' + QByteArray::number(why.error);
        });
        QCOMPARE(said, QByteArray::number(int(outcome::stored)) + " " + " 0");
        QCOMPARE(listof(path, 0), (QStringList{u"やまだ:48"_qs, "Ben:47", u"ﾀﾛｳ:41"_qs, u"鈴木花子:35"_qs, u"①番:30"_qs}));
        QByteArray expected = earlierfile(blanktail());
        expected.replace(12, 48, record(field("Ben       "), 47) + expected.mid(12, 36));
        QCOMPARE(contents(path), expected);
        QCOMPARE(infoof(path), (fileinfo{aki.uid, group ? classgroup : aki.gid, filemode}));
        QCOMPARE(inodeof(path), list);
    }

    // A link named like the list is followed by the kernel's rule for shared
    // folders, in every folder others may write: only a link of this
    // account's or of the folder's owner. Ben saves; behind the link is a
    // file of his own. A refused link is a place that cannot be written,
    // nothing behind it is read, and the failure names the link and its
    // owner.
    void aLinkInAFolderOthersMayWriteIsFollowedOnlyWhenItsOwnersAccountOrTheFolderOwners_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<bool>("teachersfolder"); // else root's
        QTest::addColumn<QString>("linkowner");
        QTest::addColumn<bool>("followed");
        const QString a = QStringLiteral("aki"), b = QStringLiteral("ben"), o = QStringLiteral("owner");
        QTest::newRow("1777 of root, a classmate's link") << 01777 << false << a << false;
        QTest::newRow("1777 of root, his own link") << 01777 << false << b << true;
        QTest::newRow("1777 of root, root's link") << 01777 << false << o << true;
        QTest::newRow("1777 of the teacher, the teacher's link") << 01777 << true << o << true;
        QTest::newRow("1777 of the teacher, a classmate's link") << 01777 << true << a << false;
        QTest::newRow("1777 of the teacher, his own link") << 01777 << true << b << true;
        QTest::newRow("0777, not sticky, a classmate's link") << 0777 << true << a << false;
        QTest::newRow("2775 of the teacher, a classmate's link") << 02775 << true << a << false;
        QTest::newRow("2775 of the teacher, the teacher's link") << 02775 << true << o << true;
        QTest::newRow("1775, sticky for the group only, a classmate's link") << 01775 << true << a << false;
        QTest::newRow("0755 of the teacher, the teacher's link") << 0755 << true << o << true;
    }
    void aLinkInAFolderOthersMayWriteIsFollowedOnlyWhenItsOwnersAccountOrTheFolderOwners()
    {
        QFETCH(int, foldermode);
        QFETCH(bool, teachersfolder);
        QFETCH(QString, linkowner);
        QFETCH(bool, followed);
        if (::geteuid() != 0)
            QSKIP("only root can make links of other accounts and run a save as one");
        QTemporaryDir top;
        const uid_t folderowner = teachersfolder ? teacher.uid : 0;
        const QString folder = classfolder(top, foldermode, folderowner, classgroup);
        QVERIFY(!folder.isEmpty());
        const QString home = top.filePath(QStringLiteral("ben"));
        QVERIFY(QDir().mkdir(home) && giveto(home, ben.uid, ben.gid));
        const QString notes = QDir(home).filePath(QStringLiteral("notes.txt"));
        const QByteArray mine = earlierfile(strangetail());
        write(notes, mine);
        QVERIFY(giveto(notes, ben.uid, ben.gid) && setmode(notes, 0644));
        const QString link = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        QVERIFY(QFile::link(notes, link));
        const uid_t owner = linkowner == QLatin1String("aki") ? aki.uid
                            : linkowner == QLatin1String("ben") ? ben.uid
                                                                : folderowner;
        QVERIFY(giveto(link, owner, classgroup));

        const QByteArray said = as(ben, [&] {
            rankstore::failure why;
            rankfile::records t;
            rankstore::read(link, t);
            const bool writable = rankstore::writable(link);
            const outcome done = rankstore::commit(link, 0, 49, field("Ben       "), &why);
            return QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(t[0].score)
                .arg(writable)
                .arg(int(done))
                .arg(why.error)
                .arg(why.blocker == link)
                .arg(why.owner)
                .toUtf8();
        });
        if (followed) {
            QCOMPARE(said, QStringLiteral("48 1 %1 0 0 ").arg(int(outcome::stored)).toUtf8());
            QCOMPARE(readof(notes)[0].score, i16(49));
        } else {
            QCOMPARE(said, QStringLiteral("0 0 %1 %2 1 61001").arg(int(outcome::failed)).arg(rankstore::refusedlink).toUtf8());
            QCOMPARE(contents(notes), mine);
            QCOMPARE(entries(home), QStringList{QStringLiteral("notes.txt")});
            QCOMPARE(entries(folder), QStringList{QStringLiteral("tovak.rnk")});
        }
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A second hard link of the list is written under the same rule as a
    // symbolic one: in a group folder a classmate's file linked in where the
    // list was is neither written through nor stored into; the notice can
    // name it and its owner. A list of the teacher's with two links stays
    // writable.
    void aHardLinkAtTheListIsWrittenOnlyUnderTheLinkRule_data()
    {
        QTest::addColumn<bool>("teachers");
        QTest::newRow("a classmate's file linked in") << false;
        QTest::newRow("the teacher's list with a second link") << true;
    }
    void aHardLinkAtTheListIsWrittenOnlyUnderTheLinkRule()
    {
        QFETCH(bool, teachers);
        if (::geteuid() != 0)
            QSKIP("only root can make files of other accounts and run a save as one");
        QTemporaryDir top;
        const QString folder = classfolder(top, 02775, teacher.uid, classgroup);
        QVERIFY(!folder.isEmpty());
        const QString path = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        const QString elsewhere = top.filePath(QStringLiteral("elsewhere"));
        const QByteArray theirs = earlierfile(strangetail());
        write(elsewhere, theirs);
        QVERIFY(giveto(elsewhere, teachers ? teacher.uid : aki.uid, classgroup) && setmode(elsewhere, 0664));
        QCOMPARE(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);

        const QByteArray said = as(ben, [&] {
            rankstore::failure why;
            const bool writable = rankstore::writable(path, &why);
            const outcome done = rankstore::commit(path, 0, 49, field("Ben       "), &why);
            return QStringLiteral("%1 %2 %3 %4").arg(writable).arg(int(done)).arg(why.error).arg(why.owner).toUtf8();
        });
        if (teachers) {
            QCOMPARE(said, QStringLiteral("1 %1 0 ").arg(int(outcome::stored)).toUtf8());
            QCOMPARE(recordof(contents(elsewhere), 1), record(field("Ben       "), 49));
        } else {
            QCOMPARE(said, QStringLiteral("0 %1 %2 61001").arg(int(outcome::failed)).arg(rankstore::refusedlink).toUtf8());
            QCOMPARE(contents(elsewhere), theirs);
            QCOMPARE(entries(folder), QStringList{QStringLiteral("tovak.rnk")});
        }
    }

    // In a shared folder the teacher did not set up, a pupil who makes the
    // list or its folder of entries first, for himself alone (0600, 0700),
    // or puts a FIFO or a directory there, blocks his classmates' saves;
    // the failure names that file and its owner, so that a notice can, and
    // nothing of the classmate's is written anywhere else.
    void aFileAPupilMadeFirstForHimselfIsNamedWithItsOwner_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("error");
        QTest::newRow("the list, 0600") << QStringLiteral("list") << EACCES;
        QTest::newRow("the list, 0644: readable, not writable") << QStringLiteral("readable") << EACCES;
        QTest::newRow("the folder of entries, 0700") << QStringLiteral("entries") << EACCES;
        QTest::newRow("a FIFO at the list") << QStringLiteral("fifo") << EISDIR;
        QTest::newRow("a file at the folder of entries") << QStringLiteral("file") << ENOTDIR;
    }
    void aFileAPupilMadeFirstForHimselfIsNamedWithItsOwner()
    {
        QFETCH(QString, what);
        QFETCH(int, error);
        if (::geteuid() != 0)
            QSKIP("only root can make files of other accounts and run a save as one");
        QTemporaryDir top;
        const QString folder = classfolder(top, 01777, 0, 0);
        QVERIFY(!folder.isEmpty());
        const QString path = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        const QString d = path + QStringLiteral(".d");
        const QString blocker = what == QLatin1String("list") || what == QLatin1String("fifo") || what == QLatin1String("readable") ? path : d;
        if (what == QLatin1String("list") || what == QLatin1String("readable"))
            write(path, earlierfile(blanktail()));
        else if (what == QLatin1String("entries"))
            QVERIFY(QDir().mkdir(d));
        else if (what == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        else
            write(d, "not a folder");
        if (what == QLatin1String("entries"))
            write(path, earlierfile(blanktail()));
        QVERIFY(giveto(blocker, aki.uid, aki.gid)
                && setmode(blocker, what == QLatin1String("entries") ? 0700 : what == QLatin1String("readable") ? 0644 : 0600));
        if (what == QLatin1String("entries"))
            QVERIFY(giveto(path, aki.uid, aki.gid) && setmode(path, 0666));
        const QStringList before = entries(folder);

        const QByteArray said = as(ben, [&] {
            rankstore::failure why;
            const outcome done = rankstore::commit(path, 0, 49, field("Ben       "), &why);
            return QStringLiteral("%1 %2 %3 %4").arg(int(done)).arg(why.error).arg(why.blocker).arg(why.owner).toUtf8();
        });
        QCOMPARE(said, QStringLiteral("%1 %2 %3 61001").arg(int(outcome::failed)).arg(error).arg(blocker).toUtf8());
        QCOMPARE(entries(folder), before);
    }

    // A sparse file of 1 GiB whose first 900 bytes are a list costs what a
    // 900-byte file does: only its head is read and written, its tail is
    // neither copied nor filled in, and memory stays small.
    void aHugeSparseFileCostsWhatASmallOneDoes()
    {
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("small/tovak.rnk"));
        const QString huge = dir.filePath(QStringLiteral("huge/tovak.rnk"));
        QVERIFY(QDir().mkpath(QFileInfo(small).path()) && QDir().mkpath(QFileInfo(huge).path()));
        const QByteArray list = earlierfile(strangetail());
        write(small, list);
        write(huge, list);
        constexpr qint64 gib = qint64(1) << 30;
        QVERIFY(QFile::resize(huge, gib));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(huge).constData(), &st) == 0);
        const blkcnt_t blocks = st.st_blocks;

        const long rss = maxrsskib();
        // Each file loaded and saved a few times; the fastest round of each.
        auto round = [](const QString &p) {
            qint64 best = std::numeric_limits<qint64>::max();
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer t;
                t.start();
                readof(p);
                if (rewrite(p, i16(30 + i)) != outcome::stored)
                    return qint64(-1);
                best = qMin(best, t.nsecsElapsed());
            }
            return best;
        };
        const qint64 fast = round(small);
        const qint64 slow = round(huge);
        QVERIFY(fast >= 0 && slow >= 0);
        qInfo("a round takes %lld us on 900 bytes, %lld us on 1 GiB", fast / 1000, slow / 1000);
        QVERIFY2(slow < 3 * fast + 20'000'000, qPrintable(QStringLiteral("%1 ns against %2 ns").arg(slow).arg(fast)));
        QVERIFY2(maxrsskib() - rss < 64 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(maxrsskib() - rss)));

        QVERIFY(::stat(QFile::encodeName(huge).constData(), &st) == 0);
        QCOMPARE(qint64(st.st_size), gib);
        QVERIFY2(st.st_blocks <= blocks + 64, qPrintable(QStringLiteral("%1 blocks, %2 before").arg(st.st_blocks).arg(blocks)));
        auto table = rankfile::parse(list);
        for (int i = 0; i < 5; ++i)
            rankfile::place(table, 0, i16(30 + i), field("Top       "));
        QFile f(huge);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(900), rankfile::compose(table));
        QVERIFY(f.seek(gib / 2));
        QCOMPARE(f.read(16), QByteArray(16, '\0'));
        QCOMPARE(entries(QFileInfo(huge).path()), listandentries);
    }

    // An entry that lands late (its save gave up while the server stalled,
    // or it was written by a game that had not yet seen the others) takes
    // its place by its counter among the others and removes nothing; a stale
    // list written over tovak.rnk is never read back: the entries stand.
    void aLateEntryOrAStaleListNeverRollsTheListBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        QCOMPARE(commitas(path, 1, 30, QStringLiteral("Aki")), outcome::stored);
        const QByteArray older = contents(path);
        QCOMPARE(commitas(path, 1, 40, QStringLiteral("Ben")), outcome::stored);
        QCOMPARE(commitas(path, 1, 30, QStringLiteral("Cho")), outcome::stored);
        // Written before Ben's and Cho's were seen: counter 1, as Aki's; its
        // clock ahead of the others.
        rankentry::entry late;
        late.what = rankentry::commitkind;
        late.counter = 1;
        late.file = QStringLiteral("09999999999.000000.1.00000000000000ff.stalled.e");
        late.range = 1;
        late.score = 30;
        late.name = field("Late      ");
        write(path + QStringLiteral(".d/") + late.file, rankentry::encode(late));
        write(path, older);
        QCOMPARE(listof(path, 1), (QStringList{"Ben:40", "Cho:30", "Late:30", "Aki:30", ":0"}));
        QVERIFY(rankstore::prepare(path));
        QCOMPARE(recordof(contents(path), 7), record(field("Cho       "), 30));
    }

    // Only whole entries under their own names count: a torn one, a FIFO or
    // a folder named like one (no hang), a link to one, a hard link or a
    // copy of a classmate's under another name, a forged base beside the
    // real one. None of them blocks a save.
    void onlyWholeEntriesUnderTheirOwnNamesCount_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *k : {"torn", "fifo", "folder", "link", "hardlink", "copy", "forgedbase", "huge"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    void onlyWholeEntriesUnderTheirOwnNamesCount()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        QCOMPARE(commitas(path, 3, 33, QStringLiteral("Real")), outcome::stored);
        const QString d = path + QStringLiteral(".d");
        const QString real = d + QLatin1Char('/') + commits(path).first();
        const QString odd = d + QStringLiteral("/09999999999.000000.7.00000000000000aa.odd.e");
        rankentry::entry e;
        e.what = rankentry::commitkind;
        e.counter = 9;
        e.file = QFileInfo(odd).fileName();
        e.range = 3;
        e.score = 50;
        e.name = field("Odd       ");
        if (kind == QLatin1String("torn"))
            write(odd, rankentry::encode(e).chopped(1));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0666), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(odd));
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(real, odd));
        else if (kind == QLatin1String("hardlink"))
            QCOMPARE(::link(QFile::encodeName(real).constData(), QFile::encodeName(odd).constData()), 0);
        else if (kind == QLatin1String("copy"))
            write(odd, contents(real));
        else if (kind == QLatin1String("forgedbase")) {
            rankentry::entry b;
            b.what = rankentry::basekind;
            b.file = QStringLiteral("base.1");
            b.base = rankfile::parse(earlierfile(blanktail()));
            write(d + QStringLiteral("/base.1"), rankentry::encode(b));
        } else {
            write(odd, QByteArray(1 << 20, 'x'));
        }
        ::alarm(10);
        QCOMPARE(listof(path, 3), (QStringList{"Real:33", ":0", ":0", ":0", ":0"}));
        QCOMPARE(commitas(path, 3, 20, QStringLiteral("Next")), outcome::stored);
        ::alarm(0);
        QCOMPARE(listof(path, 3), (QStringList{"Real:33", "Next:20", ":0", ":0", ":0"}));
        QCOMPARE(listof(path, 0).first(), QStringLiteral(":0"));
    }

    // Another account's file at the very name a save publishes under (a
    // pupil who learnt it): the save is stored only under a name of its own,
    // taking a fresh one; where every name it takes is taken first, it is
    // refused, naming the folder and the account in the way, and nothing of
    // the pupil's counts for the classmate.
    void aNameAnotherAccountTookIsGivenUpForAFreshOne_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<int>("times");
        for (const char *p : {"a 1-byte file", "a folder", "an entry of his own"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, once").arg(QLatin1String(p)))) << QString::fromLatin1(p) << 1;
            QTest::newRow(qPrintable(QStringLiteral("%1, every time").arg(QLatin1String(p)))) << QString::fromLatin1(p) << 1000;
        }
    }
    void aNameAnotherAccountTookIsGivenUpForAFreshOne()
    {
        QFETCH(QString, plant);
        QFETCH(int, times);
        if (::geteuid() != 0)
            QSKIP("only root can make a file of another account's");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        QVERIFY(rankstore::prepare(path));
        QVERIFY(setmode(path + QStringLiteral(".d"), 01777));
        int planted = 0;
        linkrace = [&](const char *to) {
            const QString t = QFile::decodeName(to);
            if (!t.endsWith(QLatin1String(".e")) || planted >= times)
                return;
            ++planted;
            if (plant == QLatin1String("a folder")) {
                ::mkdir(to, 0755);
            } else {
                rankentry::entry e;
                e.file = QFileInfo(t).fileName();
                e.range = 0;
                e.score = 50;
                e.name = field("Aki       ");
                write(t, plant == QLatin1String("a 1-byte file") ? QByteArray("x") : rankentry::encode(e));
            }
            ::lchown(to, aki.uid, aki.gid);
        };
        rankstore::failure why;
        const outcome done = rankstore::commit(path, 0, 49, field("Ben       "), &why);
        linkrace = nullptr;
        const QStringList list = listof(path, 0);
        if (times == 1) {
            QCOMPARE(done, outcome::stored);
            QCOMPARE(planted, 1);
            QVERIFY2(list.contains(QStringLiteral("Ben:49")), qPrintable(list.join(u' ')));
            return;
        }
        QCOMPARE(done, outcome::failed);
        QVERIFY(planted > 1);
        QCOMPARE(why.error, EEXIST);
        QCOMPARE(why.folder, dir.path());
        QCOMPARE(why.owner, QStringLiteral("61001"));
        QVERIFY(why.blocker.startsWith(path + QStringLiteral(".d/")));
        QVERIFY(!list.contains(QStringLiteral("Ben:49")));
        QVERIFY(temporaries(path).isEmpty());
    }

    // A network client words "another computer made that name first" as
    // EPERM (sshfs does, for a link and an O_EXCL create): the store takes it
    // for the race it is, so the base made at that moment by another
    // computer is the one, and the list made meanwhile is kept.
    void aCreationRaceWordedAsEpermIsTakenForTheRace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        rankentry::entry other;
        other.what = rankentry::basekind;
        other.file = QStringLiteral("base");
        other.base = rankfile::parse(earlierfile(blanktail()));
        int raced = 0;
        linkrace = [&](const char *to) {
            if (QFileInfo(QFile::decodeName(to)).fileName() == QLatin1String("base") && !raced++)
                write(QFile::decodeName(to), rankentry::encode(other));
        };
        rankstore::failure why;
        QCOMPARE(rankstore::commit(path, 0, 49, field("Ben       "), &why), outcome::stored);
        linkrace = nullptr;
        QCOMPARE(raced, 1);
        QCOMPARE(why.error, 0);
        QCOMPARE(entries(path + QStringLiteral(".d")).filter(QStringLiteral("base")), QStringList{QStringLiteral("base")});
        QCOMPARE(listof(path, 0).first(), QStringLiteral("Ben:49"));
        QCOMPARE(listof(path, 2).first(), u"佐藤:50"_qs);

        // The list itself, made by another game at the moment this one made it.
        QTemporaryDir fresh;
        const QString second = fresh.filePath(QStringLiteral("tovak.rnk"));
        linkrace = [&](const char *to) {
            if (QFile::decodeName(to) == second)
                write(second, earlierfile(blanktail()));
        };
        QVERIFY(rankstore::prepare(second));
        linkrace = nullptr;
        QCOMPARE(listof(second, 0).first(), u"やまだ:48"_qs);
    }

    // A list file that lags behind the entries (another computer's rewrite
    // did not see a commit of the same moment, or an old write landed late)
    // is written again from them by a load that may write; one that holds
    // what the entries hold is left as it is, whatever its records 22..75.
    void aListFileBehindItsEntriesIsWrittenAgainAndAnUpToDateOneIsLeft()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        QCOMPARE(commitas(path, 3, 45, QStringLiteral("Aki")), outcome::stored);
        const QByteArray stale = earlierfile(strangetail());
        write(path, stale);
        QVERIFY(rankstore::refresh(path));
        QCOMPARE(recordof(contents(path), 16), record(field("Aki       "), 45));
        QByteArray uptodate = contents(path);
        uptodate.replace(21 * 12, 12, record(field("leftover  "), 22));
        write(path, uptodate);
        QVERIFY(rankstore::refresh(path));
        QCOMPARE(contents(path), uptodate);
    }

    // What killed saves left (temporary files) goes with the next save once
    // it is a day old, and only then: a younger one may be a save still on
    // its way. Another account's in a sticky folder stays, as it must.
    void aKilledSavesLitterGoesAfterADay_data()
    {
        QTest::addColumn<qint64>("age"); // seconds
        QTest::addColumn<bool>("others");
        QTest::addColumn<bool>("goes");
        QTest::newRow("this account's, two days old") << qint64(2 * 86400) << false << true;
        QTest::newRow("this account's, an hour old") << qint64(3600) << false << false;
        QTest::newRow("another account's in a sticky folder, two days old") << qint64(2 * 86400) << true << false;
    }
    void aKilledSavesLitterGoesAfterADay()
    {
        QFETCH(qint64, age);
        QFETCH(bool, others);
        QFETCH(bool, goes);
        if (others && ::geteuid() != 0)
            QSKIP("only root can make a file of another account's");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        QCOMPARE(commitas(path, 0, 30, QStringLiteral("Aki")), outcome::stored);
        const QString d = path + QStringLiteral(".d");
        QVERIFY(setmode(dir.path(), 01777) && setmode(d, 01777) && setmode(path, 0666));
        const QString left = d + QStringLiteral("/tmp.0123456789abcdef");
        write(left, "half a save");
        if (others)
            QVERIFY(giveto(left, aki.uid, aki.gid));
        const QByteArray p = QFile::encodeName(left);
        struct stat st;
        QVERIFY(::lstat(p.constData(), &st) == 0);
        const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - age, 0}};
        QVERIFY(::utimensat(AT_FDCWD, p.constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
        if (others) {
            // Root may remove anything: the save is made as a classmate.
            QCOMPARE(as(ben, [&] { return QByteArray::number(int(rankstore::commit(path, 0, 40, field("Ben       ")))); }),
                     QByteArray::number(int(outcome::stored)));
        } else {
            QCOMPARE(commitas(path, 0, 40, QStringLiteral("Ben")), outcome::stored);
        }
        QCOMPARE(QFileInfo::exists(left), !goes);
        QCOMPARE(temporaries(path).size(), goes ? 0 : 1);
    }

    // A list put over tovak.rnk by hand (a teacher's old copy, a pupil's
    // edit) is never taken in silently: the store writes the list again from
    // its entries and says that places no game saved were found, naming the
    // list's owner, so that the teacher restores a list with restore().
    void aListPutOverTheFileByHandIsToldAndWrittenAgain_data()
    {
        QTest::addColumn<QByteArray>("copy"); // records 1..20
        QTest::addColumn<bool>("told");
        QByteArray teachers, stale;
        for (int s = 0; s < 20; ++s) {
            teachers += record(s == 0 ? field("Old copy  ") : spaces(), s == 0 ? 44 : 0);
            stale += recordof(earlierfile(blanktail()), s + 1);
        }
        QTest::newRow("a teacher's copy of another term") << teachers << true;
        QTest::newRow("the list as it was before a save") << stale << false;
    }
    void aListPutOverTheFileByHandIsToldAndWrittenAgain()
    {
        QFETCH(QByteArray, copy);
        QFETCH(bool, told);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        QCOMPARE(commitas(path, 3, 45, QStringLiteral("Aki")), outcome::stored);
        const QByteArray stored = contents(path);
        write(path, copy + stored.mid(copy.size()));
        rankstore::failure why;
        QCOMPARE(rankstore::refresh(path, &why), !told);
        QCOMPARE(contents(path), stored);
        if (told) {
            QCOMPARE(why.error, EEXIST);
            QCOMPARE(why.blocker, path);
            QCOMPARE(why.owner, QStringLiteral("root"));
        }
    }

    // A base someone removed after commits stood is not taken in again from
    // the list file, which holds those commits already: they stand on blank
    // lists, once each, and the next save is stored.
    void aBaseRemovedAfterCommitsIsNeverTakenInAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        QCOMPARE(commitas(path, 0, 49, QStringLiteral("Aki")), outcome::stored);
        QVERIFY(QFile::remove(path + QStringLiteral(".d/base")));
        QCOMPARE(listof(path, 0), (QStringList{"Aki:49", ":0", ":0", ":0", ":0"}));
        QCOMPARE(commitas(path, 0, 30, QStringLiteral("Ben")), outcome::stored);
        QCOMPARE(listof(path, 0), (QStringList{"Aki:49", "Ben:30", ":0", ":0", ":0"}));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".d/base")));
    }

    // The commit point is the rename of the whole entry to its own name. When
    // it fails, what the pupil is told holds: "not recorded" only where the
    // entry can no longer appear (its temporary file is gone), "stored" where
    // the rename took place and only its answer was lost, and "unsure" where
    // neither can be known (the server may still carry it out).
    void aCommitPointThatFailsIsToldAsWhatItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("done");
        QTest::newRow("refused, never done") << QStringLiteral("refused") << int(outcome::failed);
        QTest::newRow("done, its answer lost") << QStringLiteral("lost") << int(outcome::stored);
        QTest::newRow("neither done nor undone") << QStringLiteral("unsure") << int(outcome::unsure);
    }
    void aCommitPointThatFailsIsToldAsWhatItIs()
    {
        QFETCH(QString, kind);
        QFETCH(int, done);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        QVERIFY(rankstore::prepare(path));
        const QString aside = dir.filePath(QStringLiteral("in flight"));
        renamehook = [&](const char *from, const char *to) {
            if (!QFile::decodeName(from).contains(QStringLiteral("/tmp.")))
                return 1;
            if (kind == QLatin1String("lost"))
                realrename(from, to);
            else if (kind == QLatin1String("unsure"))
                realrename(from, QFile::encodeName(aside).constData()); // still on its way
            errno = EIO;
            return -1;
        };
        const outcome got = rewrite(path, 49);
        renamehook = nullptr;
        QCOMPARE(int(got), done);
        QCOMPARE(lastwhy.error, done == int(outcome::stored) ? 0 : EIO);
        QCOMPARE(commits(path).size(), done == int(outcome::stored) ? 1 : 0);
        QVERIFY(temporaries(path).isEmpty());
        QCOMPARE(listof(path, 0).first(), done == int(outcome::stored) ? QStringLiteral("Top:49") : u"やまだ:48"_qs);
    }

    // In a class folder (its group or everyone may write) only its owner or
    // root may reset: a pupil is told so by mayreset, his reset is refused
    // and writes nothing, and a reset file he forges by hand counts for
    // nothing; the teacher's reset (owner of the folder) and root's blank the
    // four lists. In a folder of one's own the user resets.
    void onlyTheFoldersOwnerOrRootMayResetAClassFolder_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("may");
        QTest::newRow("3775 of the teacher, a pupil") << 03775 << QStringLiteral("ben") << false;
        QTest::newRow("3775 of the teacher, the teacher") << 03775 << QStringLiteral("teacher") << true;
        QTest::newRow("3775 of the teacher, root") << 03775 << QStringLiteral("root") << true;
        QTest::newRow("1777 of the teacher, a pupil") << 01777 << QStringLiteral("ben") << false;
        QTest::newRow("0755 of the pupil himself") << 0755 << QStringLiteral("self") << true;
    }
    void onlyTheFoldersOwnerOrRootMayResetAClassFolder()
    {
        QFETCH(int, foldermode);
        QFETCH(QString, who);
        QFETCH(bool, may);
        if (::geteuid() != 0)
            QSKIP("only root can run a reset as other accounts");
        QTemporaryDir top;
        const bool self = who == QLatin1String("self");
        const QString folder = classfolder(top, foldermode, self ? ben.uid : teacher.uid, classgroup);
        QVERIFY(!folder.isEmpty());
        const QString path = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        QVERIFY(giveto(path, self ? ben.uid : 0, classgroup) && setmode(path, 0664));
        QVERIFY(as(self ? ben : aki, [&] { return QByteArray::number(int(rankstore::commit(path, 1, 45, field("Aki       ")))); })
                == QByteArray::number(int(outcome::stored)));
        // Ben forges a reset of his own by hand.
        const QByteArray forged = as(ben, [&] {
            rankentry::entry r;
            r.what = rankentry::resetkind;
            r.counter = 1000;
            r.file = QStringLiteral("09000000000.000000.1.00000000000000bb.forged.r");
            QFile f(path + QStringLiteral(".d/") + r.file);
            return f.open(QIODevice::WriteOnly) && f.write(rankentry::encode(r)) > 0 ? QByteArray("written")
                                                                                      : QByteArray("refused");
        });
        QCOMPARE(listof(path, 1).first(), self ? QStringLiteral(":0") : QStringLiteral("Aki:45"));
        if (self)
            return; // his own folder: his reset counts, as it should
        QCOMPARE(forged, QByteArray("written"));

        auto run = [&](const std::function<QByteArray()> &job) {
            if (who == QLatin1String("root"))
                return job();
            return as(who == QLatin1String("ben") ? ben : teacher, job);
        };
        const QByteArray said = run([&] {
            rankstore::failure why;
            const bool allowed = rankstore::mayreset(path, &why);
            const outcome done = rankstore::reset(path);
            return QStringLiteral("%1 %2 %3 %4").arg(allowed).arg(int(done)).arg(why.error).arg(why.owner).toUtf8();
        });
        if (may) {
            QCOMPARE(said, QStringLiteral("1 %1 0 ").arg(int(outcome::stored)).toUtf8());
            QCOMPARE(listof(path, 1).first(), QStringLiteral(":0"));
            QCOMPARE(recordof(contents(path), 6), record(spaces(), 0));
        } else {
            QCOMPARE(said, QStringLiteral("0 %1 %2 61003").arg(int(outcome::refused)).arg(EPERM).toUtf8());
            QCOMPARE(listof(path, 1).first(), QStringLiteral("Aki:45"));
        }
    }

    // A restore puts a whole list in place of the class list, after the list
    // as it was has gone to the backup; every entry before it, a pupil's
    // forged top counter among them, is gone from the lists, and games after
    // it go onto the restored list. Only who may reset may restore.
    void aRestorePutsAWholeListInPlaceAfterItsBackup_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<int>("done");
        QTest::newRow("the teacher, with a backup") << QStringLiteral("teacher") << true << int(outcome::stored);
        QTest::newRow("root, without a backup") << QStringLiteral("root") << false << int(outcome::stored);
        QTest::newRow("a pupil") << QStringLiteral("ben") << true << int(outcome::refused);
    }
    void aRestorePutsAWholeListInPlaceAfterItsBackup()
    {
        QFETCH(QString, who);
        QFETCH(bool, backup);
        QFETCH(int, done);
        if (::geteuid() != 0)
            QSKIP("only root can run a restore as other accounts");
        QTemporaryDir top;
        const QString folder = classfolder(top, 03775, teacher.uid, classgroup);
        QVERIFY(!folder.isEmpty());
        const QString path = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        QVERIFY(giveto(path, 0, classgroup) && setmode(path, 0664));
        QCOMPARE(as(aki, [&] { return QByteArray::number(int(rankstore::commit(path, 1, 45, field("Aki       ")))); }),
                 QByteArray::number(int(outcome::stored)));
        // Ben forges an entry with the top counter.
        QCOMPARE(as(ben, [&] {
                     rankentry::entry e;
                     e.counter = std::numeric_limits<quint64>::max();
                     e.file = QStringLiteral("09000000000.000000.1.00000000000000bb.pc.e");
                     e.range = 1;
                     e.score = 50;
                     e.name = field("Forged    ");
                     QFile f(path + QStringLiteral(".d/") + e.file);
                     return QByteArray::number(f.open(QIODevice::WriteOnly) && f.write(rankentry::encode(e)) > 0);
                 }),
                 QByteArray("1"));
        const QByteArray before = rankfile::compose(readof(path));
        QVERIFY(before.contains("Forged"));

        // The list to restore: a teacher's copy, 240 bytes (four lists).
        QByteArray copy;
        for (int s = 0; s < 20; ++s)
            copy += record(s == 5 ? field("Kept      ") : spaces(), s == 5 ? 33 : 0);
        const QString saved = top.filePath(QStringLiteral("saved.rnk"));
        QVERIFY(setmode(top.path(), 0777));
        auto run = [&](const std::function<QByteArray()> &job) {
            return who == QLatin1String("root") ? job() : as(who == QLatin1String("ben") ? ben : teacher, job);
        };
        const QByteArray said = run([&] {
            rankstore::failure why;
            const outcome o = rankstore::restore(path, copy, backup ? saved : QString(), &why);
            return QStringLiteral("%1 %2").arg(int(o)).arg(why.error).toUtf8();
        });
        if (done != int(outcome::stored)) {
            QCOMPARE(said, QStringLiteral("%1 %2").arg(done).arg(EPERM).toUtf8());
            QVERIFY(!QFileInfo::exists(saved));
            QCOMPARE(rankfile::compose(readof(path)), before);
            return;
        }
        QCOMPARE(said, QStringLiteral("%1 0").arg(done).toUtf8());
        QCOMPARE(QFileInfo::exists(saved), backup);
        if (backup)
            QCOMPARE(contents(saved), before);
        QCOMPARE(listof(path, 1), (QStringList{"Kept:33", ":0", ":0", ":0", ":0"}));
        QCOMPARE(listof(path, 2), (QStringList{":0", ":0", ":0", ":0", ":0"}));
        QCOMPARE(contents(path).left(240), copy);
        QCOMPARE(as(aki, [&] { return QByteArray::number(int(rankstore::commit(path, 1, 33, field("After     ")))); }),
                 QByteArray::number(int(outcome::stored)));
        QCOMPARE(listof(path, 1), (QStringList{"After:33", "Kept:33", ":0", ":0", ":0"}));
    }

    // Where each place came from: the list as found, a game of an account
    // on its computer at its time, or a file whose name's time is far from
    // when it was written (made by hand).
    void detailsNameWhereEachPlaceCameFrom()
    {
        if (::geteuid() != 0)
            QSKIP("only root can commit as other accounts");
        QTemporaryDir top;
        const QString folder = classfolder(top, 03775, 0, classgroup);
        QVERIFY(!folder.isEmpty());
        const QString path = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        QVERIFY(giveto(path, 0, classgroup) && setmode(path, 0664));
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(as(aki, [&] { return QByteArray::number(int(rankstore::commit(path, 1, 45, field("Aki       ")))); }),
                 QByteArray::number(int(outcome::stored)));
        QCOMPARE(as(ben, [&] {
                     rankentry::entry e;
                     e.counter = 1;
                     e.file = QStringLiteral("01000000000.000000.1.00000000000000bb.pc.e");
                     e.range = 1;
                     e.score = 46;
                     e.name = field("Ben       ");
                     QFile f(path + QStringLiteral(".d/") + e.file);
                     return QByteArray::number(f.open(QIODevice::WriteOnly) && f.write(rankentry::encode(e)) > 0);
                 }),
                 QByteArray("1"));
        rankfile::records out;
        QList<rankstore::origin> from;
        QVERIFY(rankstore::details(path, out, from));
        QCOMPARE(from.size(), 20);
        QCOMPARE(rankfile::compose(out), rankfile::compose(readof(path)));
        // Range 1: Ben 46 (by hand), Aki 45, then Ken 44 of the list as found.
        QCOMPARE(out[5].name, field("Ben       "));
        QCOMPARE(from[5].from, rankstore::origin::foreign);
        QCOMPARE(from[5].account, QStringLiteral("61002"));
        QCOMPARE(from[6].from, rankstore::origin::game);
        QCOMPARE(from[6].account, QStringLiteral("61001"));
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        QCOMPARE(from[6].host, QString::fromLatin1(host).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]"))).left(40));
        QVERIFY(from[6].time.isValid() && qAbs(from[6].time.toSecsSinceEpoch() - start) < 60);
        QCOMPARE(from[6].time.timeSpec(), Qt::UTC);
        QCOMPARE(out[7].name, field("Ken       "));
        for (int s : {0, 7, 19}) {
            QCOMPARE(from[s].from, rankstore::origin::base);
            QVERIFY(from[s].account.isEmpty() && from[s].host.isEmpty() && !from[s].time.isValid());
        }
    }

    // One account's term of play, a game an hour: hundreds of commits leave
    // only the files that can still change a list or that let another go
    // less than a day ago, and the lists hold the best five of all of them,
    // a later equal score above an earlier one.
    void aTermOfPlayLeavesAFewFilesAndTheBestFiveOfAll()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        QRandomGenerator random(7);
        rankfile::records all;
        all.fill(rankfile::blank());
        for (int g = 0; g < 400; ++g) {
            const int range = int(random.bounded(4));
            const int score = int(random.bounded(11)) * 5;
            const QString name = QStringLiteral("g%1").arg(g);
            const outcome done = commitas(path, range, score, name);
            const bool fits = rankfile::place(all, range, i16(score), rankfile::encodename(name)) >= 0;
            QCOMPARE(done, fits ? outcome::stored : outcome::pushedout);
            // An hour passes.
            for (const QString &f : entries(path + QStringLiteral(".d"))) {
                const QByteArray p = QFile::encodeName(path + QStringLiteral(".d/") + f);
                struct stat st;
                QVERIFY(::lstat(p.constData(), &st) == 0);
                const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - 3600, st.st_mtim.tv_nsec}};
                QVERIFY(::utimensat(AT_FDCWD, p.constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
            }
        }
        const auto now = readof(path);
        for (int s = 0; s < 20; ++s)
            QCOMPARE(record(now[s].name, now[s].score), record(all[s].name, all[s].score));
        const qsizetype files = commits(path).size();
        qInfo("400 commits by one account leave %lld entry files", qint64(files));
        QVERIFY2(files <= 80, qPrintable(QString::number(files)));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], killedsave) == 0)
        return saveandbekilled(QFile::decodeName(argv[2]));
    QCoreApplication app(argc, argv);
    rankstoretest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_rankstore.moc"
