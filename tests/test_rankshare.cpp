// One list shared by a class: several games as real processes (the ranking
// code in rankwriter, or a fork of this test), several accounts (run through
// setpriv as root, skipped where that cannot be done), and saves killed
// half-way.

#include "rankfakes.h"
#include "rankfile.h"
#include "ranklock.h"
#include "rankplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The writer's command line, run as who (or as this process when null) with
// the given umask.
QStringList commandof(const account *who, const QString &umask, const QStringList &args)
{
    QStringList c{QStringLiteral("-c"), QStringLiteral("umask %1; exec \"$@\"").arg(umask), QStringLiteral("sh")};
    if (who) {
        c << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(who->uid)
          << QStringLiteral("--regid=%1").arg(who->gid)
          << (who->inclass ? QStringLiteral("--groups=%1").arg(classgroup) : QStringLiteral("--clear-groups"));
    }
    return c << writer << args;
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

struct entry {
    int score;
    QString name;
};

// Games whose ranking windows are all open (loaded) before any commits, then
// commit as nearly at once as processes can. Returns each one's output after
// "loaded", or an empty list when one failed to run.
QList<QStringList> playtogether(const QString &file, int range, const QList<entry> &games,
                                const account *who = nullptr, const QString &umask = QStringLiteral("022"))
{
    std::vector<std::unique_ptr<QProcess>> running;
    for (const entry &g : games) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("sh"), commandof(who, umask,
                                                 {QStringLiteral("commit"), file, QString::number(range),
                                                  QString::number(g.score), g.name}));
        running.push_back(std::move(p));
    }
    for (auto &p : running) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(20000))
                return {};
        if (!p->readLine().startsWith("loaded"))
            return {};
    }
    for (auto &p : running)
        p->write("go\n");
    QList<QStringList> out;
    for (auto &p : running) {
        if (!p->waitForFinished(20000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            return {};
        out << QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    return out;
}

// A list as "name:score" texts, names as shown without their fill.
QStringList listof(const QString &file, int range)
{
    const auto r = rankfile::read(file);
    QStringList l;
    for (int p = 0; p < 5; ++p)
        l << rankfile::decodename(r[5 * range + p].name).trimmed() + u':' + QString::number(r[5 * range + p].score);
    return l;
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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

// Every list of the range, records 1..20, holds round k: name "r<k>", score k.
int roundof(const rankfile::records &r)
{
    const int k = r[0].score;
    for (int s = 0; s < 20; ++s)
        if (r[s].score != k || r[s].name != rankfile::encodename(QStringLiteral("r%1").arg(k)))
            return -1;
    return k;
}

outcome storeround(const QString &file, qint16 k)
{
    return rankfile::update(file, [&](rankfile::records &now) {
        for (int s = 0; s < 20; ++s)
            now[s] = {rankfile::encodename(QStringLiteral("r%1").arg(k)), k};
        return true;
    });
}

void becomeaccount(const account *who)
{
    if (!who)
        return;
    const gid_t groups[] = {classgroup};
    if (::setgroups(who->inclass ? 1 : 0, groups) != 0 || ::setgid(who->gid) != 0 || ::setuid(who->uid) != 0)
        ::_exit(3);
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
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("tovak.rnk"), QStringLiteral("tovak.rnk.lock")}));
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
        for (const QStringList &o : out)
            QCOMPARE(o.filter(QStringLiteral("notice")), QStringList());
        QCOMPARE(listof(file, 2), (QStringList{QStringLiteral("g29:29"), QStringLiteral("g28:28"),
                                               QStringLiteral("g27:27"), QStringLiteral("g26:26"),
                                               QStringLiteral("g25:25")}));
    }

    // A game that crashed while it held the lock does not block the room: the
    // kernel let go of its lock when it died. A lock held by a live game
    // makes the commit wait a few seconds, then say so and store nothing.
    void aLockLeftByACrashedGameIsTakenOverAndALiveOneMakesTheCommitGiveUp()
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
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("tovak.rnk"), QStringLiteral("tovak.rnk.lock")}));

        const QByteArray before = contents(file);
        ranklock live(file + QStringLiteral(".lock"));
        QVERIFY(live.take(0) == ranklock::held);
        took.restart();
        out = playtogether(file, 3, {entry{44, QStringLiteral("Ren")}});
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].first(), QStringLiteral(u"notice 成績一覧が使用中です"));
        QVERIFY(took.elapsed() >= 4500);
        QCOMPARE(contents(file), before);
    }

    // A game of one pupil crashed while it held the lock of the class's
    // list. The kernel let go of it, so the next pupil's game stores, in a
    // sticky folder too; the lock file stays for the next save.
    void aLockLeftByAnotherPupilsCrashedGame_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<bool>("takenover");
        QTest::newRow("a setgid group folder (2775)") << 02775 << true;
        QTest::newRow("an ordinary folder everyone may write (0777)") << 0777 << true;
        QTest::newRow("a sticky folder (1777)") << 01777 << true;
    }
    void aLockLeftByAnotherPupilsCrashedGame()
    {
        QFETCH(int, foldermode);
        QFETCH(bool, takenover);
        if (!canswitchaccounts())
            QSKIP("needs root and setpriv to run games as other accounts");
        QTemporaryDir top;
        const QString file = classfolder(top, mode_t(foldermode));
        QVERIFY(!file.isEmpty());

        QProcess crashed;
        crashed.start(QStringLiteral("sh"), commandof(&aki, QStringLiteral("022"), {QStringLiteral("hold"), file}));
        QVERIFY(crashed.waitForFinished(20000));
        QCOMPARE(crashed.readAllStandardOutput(), QByteArray("held\n"));
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".lock")));

        auto out = playtogether(file, 0, {entry{40, QStringLiteral("Ben")}}, &ben);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].filter(QStringLiteral("notice")),
                 takenover ? QStringList() : QStringList{QStringLiteral(u"notice 成績一覧が使用中です")});
        if (!takenover) {
            out = playtogether(file, 0, {entry{30, QStringLiteral("Aki")}}, &aki);
            QCOMPARE(out.size(), 1);
            QCOMPARE(out[0].filter(QStringLiteral("notice")), QStringList());
            QCOMPARE(listof(file, 0)[0], QStringLiteral("Aki:30"));
        } else {
            QCOMPARE(listof(file, 0)[0], QStringLiteral("Ben:40"));
        }
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".lock")));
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
        if (!canswitchaccounts())
            QSKIP("needs root and setpriv to run games as other accounts");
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
                     (QStringList{QStringLiteral("tovak.rnk"), QStringLiteral("tovak.rnk.lock")}));
        }
    }

    // The ranking window reads the list without the lock. While another
    // account writes the file in place round after round, every read must
    // still be one whole round: the copy is there for as long as the file
    // may be half-written.
    void aListReadWhileAnotherAccountWritesItInPlaceIsAlwaysWhole()
    {
        if (!canswitchaccounts())
            QSKIP("needs root and setpriv to run games as other accounts");
        QTemporaryDir top;
        const QString file = classfolder(top, 01777);
        QVERIFY(!file.isEmpty());
        QCOMPARE(storeround(file, 1), outcome::stored);
        QVERIFY(::chown(QFile::encodeName(file).constData(), aki.uid, aki.gid) == 0);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            becomeaccount(&ben);
            for (qint16 k = 2;; k = qint16(k % 30000 + 1))
                storeround(file, k);
        }
        int reads = 0, torn = 0, rounds = 0, last = 1;
        QElapsedTimer bound;
        bound.start();
        while (bound.elapsed() < 3000) {
            const int k = roundof(rankfile::read(file));
            ++reads;
            if (k < 0)
                ++torn;
            else if (k != last)
                ++rounds, last = k;
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        qInfo("%d reads over %d rounds, %d not whole", reads, rounds, torn);
        QVERIFY2(rounds > 10, "the other account stored too few rounds to tell");
        QCOMPARE(torn, 0);
    }

    // A save killed at any moment, hundreds of times: the list always reads
    // as one whole round, never a mix, and the next save leaves nothing but
    // the file. In a sticky folder another pupil's file is written in place.
    void savesKilledAtAnyMomentLeaveAWholeListAndNoLitter_data()
    {
        QTest::addColumn<bool>("inplace");
        QTest::newRow("replaced by this account's save") << false;
        QTest::newRow("written in place by another account in a sticky folder") << true;
    }
    void savesKilledAtAnyMomentLeaveAWholeListAndNoLitter()
    {
        QFETCH(bool, inplace);
        if (inplace && !canswitchaccounts())
            QSKIP("needs root and setpriv to run games as other accounts");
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
            // The child says when its first round is stored, so that the kill
            // falls among its saves rather than in its start.
            int started[2];
            QVERIFY(::pipe(started) == 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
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
            char s = 0;
            const bool saving = ::read(started[0], &s, 1) == 1;
            ::close(started[0]);
            ::usleep(useconds_t(QRandomGenerator::global()->bounded(0, 3000)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            QVERIFY2(saving, "the child stored nothing");
            ++kills;
            const int k = roundof(rankfile::read(file));
            QVERIFY2(k >= 0, qPrintable(QStringLiteral("kill %1 left a list that is no whole round").arg(kills)));
            last = k;
            if (QFileInfo(file + QStringLiteral(".new")).size() > 0)
                ++fromcopy;
        }
        qInfo("%d kills in %lld ms; %d left a complete copy to read from", kills, bound.elapsed(), fromcopy);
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
        QCOMPARE(roundof(rankfile::read(file)), 31000);
        QCOMPARE(contents(file).size(), 900);
        QCOMPARE(entries(folder).join(u' '), QStringLiteral("tovak.rnk tovak.rnk.lock"));
        if (inplace)
            QCOMPARE(int(statof(file).uid), int(aki.uid));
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
        QCOMPARE(contents(own), earlier);
        QCOMPARE(int(statof(own).uid), int(aki.uid));

        // The pupil's own list from now on: a later start copies nothing.
        const QByteArray mine = earlier.left(240);
        write(own, mine);
        QCOMPARE(start(), own);
        QCOMPARE(contents(own), mine);
    }

    // --rankings names the folder and wins over the system-wide setting,
    // which Qt reads from tovak.org/somiruta.conf in the folders of
    // XDG_CONFIG_DIRS (/etc/xdg by default), key "rankings".
    void theCommandLineAndTheSystemSettingNameTheFolder_data()
    {
        QTest::addColumn<QString>("setting"); // empty: no settings file
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("printed");

        QTest::newRow("neither") << QString() << QStringList() << QStringLiteral("go 0 ");
        QTest::newRow("the system setting") << QStringLiteral("/srv/class 1-2") << QStringList()
                                            << QStringLiteral("go 0 /srv/class 1-2");
        QTest::newRow("the option") << QString() << QStringList{QStringLiteral("--rankings"), QStringLiteral("/srv/x")}
                                    << QStringLiteral("go 0 /srv/x");
        QTest::newRow("the option over the setting")
            << QStringLiteral("/srv/class") << QStringList{QStringLiteral("--rankings=/srv/other/")}
            << QStringLiteral("go 0 /srv/other");
        QTest::newRow("a relative folder is taken from the working folder")
            << QString() << QStringList{QStringLiteral("--rankings"), QStringLiteral("lists/../class")}
            << QStringLiteral("go 0 @/class");
        QTest::newRow("an unknown option stops with code 2")
            << QString() << QStringList{QStringLiteral("--colour")} << QStringLiteral("stop 2 Unknown option 'colour'.");
        QTest::newRow("help stops with code 0 and names the option")
            << QString() << QStringList{QStringLiteral("--help")} << QStringLiteral("stop 0 Usage:");
        QTest::newRow("help with Qt's options too") << QString() << QStringList{QStringLiteral("--help-all")}
                                                    << QStringLiteral("stop 0 Usage:");
        QTest::newRow("the option without its folder")
            << QString() << QStringList{QStringLiteral("--rankings")}
            << QStringLiteral("stop 2 Missing value after '--rankings'.");
    }
    void theCommandLineAndTheSystemSettingNameTheFolder()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, args);
        QFETCH(QString, printed);
        QTemporaryDir xdg;
        if (!setting.isEmpty()) {
            QVERIFY(QDir(xdg.path()).mkdir(QStringLiteral("tovak.org")));
            write(xdg.filePath(QStringLiteral("tovak.org/somiruta.conf")),
                  "[General]\nrankings=" + setting.toUtf8() + "\n");
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), xdg.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(xdg.path());
        p.start(writer, QStringList{QStringLiteral("options")} + args);
        QVERIFY(p.waitForFinished(20000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (printed.endsWith(QLatin1String("Usage:"))) {
            QVERIFY2(out.startsWith(printed), qPrintable(out));
            QVERIFY(out.contains(QStringLiteral("--rankings <")));
            return;
        }
        QCOMPARE(out, QString(printed).replace(u'@', xdg.path()).trimmed());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ranksharetest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_rankshare.moc"
