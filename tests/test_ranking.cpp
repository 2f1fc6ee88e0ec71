// The ranking tables of the ranking window: the load, the placing of a
// score, the commit and the reset, their file work through a synchronous
// filework, their notices, deadlines and permissions.

#include "rankfakes.h"
#include "ranking.h"
#include "rankstore.h"

#include <grp.h>
#include <pwd.h>

#include <QDir>
#include <QRegularExpression>
#include <functional>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <optional>
#include <vector>

using namespace fixture;

namespace {

const QString here = QStringLiteral(u"ここです！");

// The ranking window's part of one run: a ranking file in a directory of its
// own, the state shared with the main window, and the ranking tables as a
// fresh load of the window makes them.
struct board {
    QTemporaryDir dir;
    QString path;
    QStringList log;
    fakerankwindow window;
    scriptednotices box;
    Module1 shared;
    syncwork work;
    bool named = false;
    std::optional<ranking> r;

    explicit board(const QString &name = QStringLiteral("tovak.rnk")) : path(dir.filePath(name))
    {
        box.log = &log;
        open();
    }
    // Each show after an unload builds the window and its tables anew.
    ranking &open()
    {
        window = fakerankwindow();
        window.log = &log;
        r.emplace(window, box, shared, work, rankstore::listfile(path, named));
        return *r;
    }
    // The window's load: the read as file work, then the score placed.
    void load() { r->loadranking(); }
};

QList<int> scoresof(const ranking &r, int first, int count)
{
    QList<int> s;
    for (int i = first; i < first + count; ++i)
        s << r.rankscores[i];
    return s;
}

QList<int> rowof(const Module1 &m, int range)
{
    return {m.yourbest[range][0], m.yourbest[range][1], m.yourbest[range][2]};
}

// A share without locks, for this process: while flockerror is set, flock()
// fails with it, as over an NFS mount without a lock manager (ENOLCK) or a
// file system that has no locks (EOPNOTSUPP). While fsyncerror is set,
// fsync() fails with it, as a disk or file server that cannot write. Defined
// in the test program, they stand in for the C library's.
int flockerror = 0;
int fsyncerror = 0;

} // namespace

extern "C" int flock(int fd, int operation)
{
    if (flockerror) {
        errno = flockerror;
        return -1;
    }
    using real = int (*)(int, int);
    static const real next = reinterpret_cast<real>(::dlsym(RTLD_NEXT, "flock"));
    return next(fd, operation);
}

extern "C" int fsync(int fd)
{
    if (fsyncerror) {
        errno = fsyncerror;
        return -1;
    }
    using real = int (*)(int);
    static const real next = reinterpret_cast<real>(::dlsym(RTLD_NEXT, "fsync"));
    return next(fd);
}

namespace {

// While it lives, what this process writes to standard error goes to a file
// instead, for taken() to hand back.
class stderrcapture {
public:
    stderrcapture()
    {
        std::fflush(stderr);
        saved = ::dup(2);
        if (file.open())
            ::dup2(file.handle(), 2);
    }
    ~stderrcapture() { restore(); }
    QByteArray taken() const
    {
        const_cast<stderrcapture *>(this)->restore();
        QFile back(file.fileName());
        return back.open(QIODevice::ReadOnly) ? back.readAll() : QByteArray();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }
    QTemporaryFile file;
    int saved = -1;
};

rankfile::records readof(const QString &path)
{
    rankfile::records t;
    rankstore::read(path, t);
    return t;
}

QString myname()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

// Runs job in a child process as a pupil of the class (uid 61002, group
// 61000); see asaccount.
QByteArray aspupil(const std::function<QByteArray()> &job, uid_t uid = 61002)
{
    return asaccount(uid, uid, job);
}

QByteArray titles(const scriptednotices &box)
{
    QStringList t;
    for (const notice &n : box.seen)
        t << n.title;
    return t.join(u'|').toUtf8();
}

} // namespace

class rankingtest : public QObject {
    Q_OBJECT

private slots:
    void loadReadsTheStoredListsAndShowsTheirNames()
    {
        board b;
        write(b.path, earlierfile(strangetail()));
        b.r->loadranking();
        QCOMPARE(b.window.loads, 1);
        QCOMPARE(b.work.deadlines, QList<int>{5000});

        const QList<int> stored{48, 41, 35, 30, 22, 44, 39, 20, 0, 0, 50, 40, 30, 20, 10, 15, 0, 0, 0, 0, 1234};
        QCOMPARE(scoresof(*b.r, 0, 21), stored);
        QCOMPARE(scoresof(*b.r, 21, 54), QList<int>(54, 0));
        QCOMPARE(b.r->shownname(0), QStringLiteral(u"やまだ    "));
        QCOMPARE(b.r->shownname(4), QStringLiteral("          "));
        QCOMPARE(b.r->shownname(8), QString());
        QCOMPARE(b.r->shownname(13), QStringLiteral("Mi"));
        QCOMPARE(b.r->shownname(21), QString());
    }

    // Both lists of the range take the score at the first place it reaches
    // (at least equal), the best three of the run whether or not the best five
    // take it.
    void placesTheScoreInBothListsOfTheRange_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QList<int>>("five");
        QTest::addColumn<QList<int>>("three");
        QTest::addColumn<int>("entered");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("jikan9");
        QTest::addColumn<QList<int>>("fiveafter");
        QTest::addColumn<int>("at"); // place of the new row, -1 when none
        QTest::addColumn<QList<int>>("threeafter");
        QTest::addColumn<int>("enteredafter");

        const QList<int> empty5{0, 0, 0, 0, 0};
        const QList<int> empty3{0, 0, 0};
        const QList<int> full{50, 40, 30, 20, 10};
        QTest::newRow("the first game ever takes rank 1")
            << 0 << empty5 << empty3 << 0 << 35 << QStringLiteral(" 35") << QList<int>{35, 0, 0, 0, 0} << 0
            << QList<int>{35, 0, 0} << 0;
        QTest::newRow("the same score again goes above the earlier one")
            << 0 << QList<int>{35, 0, 0, 0, 0} << QList<int>{35, 0, 0} << 0 << 35 << QStringLiteral(" 35")
            << QList<int>{35, 35, 0, 0, 0} << 0 << QList<int>{35, 35, 0} << 0;
        QTest::newRow("a score between places pushes the lower ones down")
            << 1 << QList<int>{40, 30, 20, 10, 5} << QList<int>{40, 20, 10} << 0 << 25 << QStringLiteral(" 25")
            << QList<int>{40, 30, 25, 20, 10} << 2 << QList<int>{40, 25, 20} << 0;
        QTest::newRow("a score equal to the fifth enters at rank 5, the old fifth drops out")
            << 2 << full << QList<int>{50, 40, 30} << 0 << 10 << QStringLiteral(" 10") << full << 4
            << QList<int>{50, 40, 30} << 0;
        QTest::newRow("a score below all five misses but enters the best three")
            << 3 << full << QList<int>{20, 5, 0} << 0 << 5 << QStringLiteral(" 5") << full << -1
            << QList<int>{20, 5, 5} << 1;
        QTest::newRow("a score below all five and all three changes neither")
            << 3 << full << QList<int>{30, 20, 10} << 0 << 3 << QStringLiteral(" 3") << full << -1
            << QList<int>{30, 20, 10} << 1;
        QTest::newRow("a score of 0 is never placed")
            << 1 << empty5 << empty3 << 0 << 0 << QStringLiteral(" 0") << empty5 << -1 << empty3 << 0;
        QTest::newRow("a game already found to miss is not placed again")
            << 0 << empty5 << empty3 << 1 << 35 << QStringLiteral(" 35") << empty5 << -1 << empty3 << 1;
    }
    void placesTheScoreInBothListsOfTheRange()
    {
        QFETCH(int, range);
        QFETCH(QList<int>, five);
        QFETCH(QList<int>, three);
        QFETCH(int, entered);
        QFETCH(int, score);
        QFETCH(QString, jikan9);
        QFETCH(QList<int>, fiveafter);
        QFETCH(int, at);
        QFETCH(QList<int>, threeafter);
        QFETCH(int, enteredafter);

        board b;
        ranking &r = *b.r;
        // Every other slot and row holds something, so that a stray write shows.
        for (int s = 0; s < rankslots; ++s) {
            r.rankscores[s] = i16(100 + s);
            r.ranknames[s] = rankfile::encodename(QStringLiteral("o%1").arg(s));
        }
        for (int g = 0; g < 16; ++g)
            b.shared.yourbest[g] = {i16(90 + g), i16(80 + g), i16(70 + g)};
        QStringList names;
        for (int p = 0; p < 5; ++p) {
            r.rankscores[5 * range + p] = i16(five[p]);
            names << QStringLiteral("n%1").arg(p);
            r.ranknames[5 * range + p] = rankfile::encodename(names[p]);
        }
        b.shared.yourbest[range] = {i16(three[0]), i16(three[1]), i16(three[2])};
        b.shared.xrange = i16(range);
        b.shared.entered = i16(entered);
        b.shared.lastscore = i16(score);

        r.placescore();

        QCOMPARE(b.window.jikan9, jikan9);
        QCOMPARE(b.window.prompts, QList<bool>{at >= 0});
        QCOMPARE(r.pending(), at >= 0);
        QCOMPARE(int(b.shared.entered), enteredafter);
        QCOMPARE(scoresof(r, 5 * range, 5), fiveafter);
        if (at >= 0) {
            QCOMPARE(int(r.rankpos), 5 * range + at);
            QCOMPARE(r.shownname(r.rankpos), here);
            names.insert(at, here);
            names.removeLast();
        }
        for (int p = 0; p < 5; ++p)
            QCOMPARE(r.ranknames[5 * range + p], rankfile::encodename(names[p]));
        QCOMPARE(rowof(b.shared, range), threeafter);
        for (int s = 0; s < rankslots; ++s) {
            if (s / 5 == range)
                continue;
            QCOMPARE(int(r.rankscores[s]), 100 + s);
            QCOMPARE(r.ranknames[s], rankfile::encodename(QStringLiteral("o%1").arg(s)));
        }
        for (int g = 0; g < 16; ++g)
            if (g != range)
                QCOMPARE(rowof(b.shared, g), (QList<int>{90 + g, 80 + g, 70 + g}));
        QCOMPARE(b.window.unloads, 0);
        QVERIFY(b.box.seen.isEmpty());
    }

    // A 39 on range 1 of a file written earlier: it goes to rank 2 above the
    // older 39, the two rows under it move down a record, and every other
    // record keeps its bytes, names of zero bytes or cut on a lead byte too.
    void commitStoresTheTypedNameAndKeepsEveryOtherRecord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");

        QTest::newRow("a short name") << QStringLiteral("Yui") << field("Yui       ");
        QTest::newRow("an empty name box stores ten spaces") << QString() << spaces();
        QTest::newRow("ten full-width characters keep the first five")
            << QStringLiteral(u"あいうえおかきくけこ") << field("\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8");
        QTest::newRow("a mix that would end on a lead byte")
            << QStringLiteral(u"Aあいうえお") << field("A\x82\xa0\x82\xa2\x82\xa4\x82\xa6 ");
    }
    void commitStoresTheTypedNameAndKeepsEveryOtherRecord()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        board b;
        const QByteArray old = earlierfile(strangetail());
        write(b.path, old);
        b.shared.xrange = 1;
        b.shared.lastscore = 39;
        b.load();
        QVERIFY(b.r->pending());
        QCOMPARE(int(b.r->rankpos), 6);

        b.window.typed = typed;
        b.r->commitname();

        QByteArray expected = old.left(6 * 12);
        expected += record(stored, 39);
        for (int n = 7; n <= 9; ++n)
            expected += recordof(old, n);
        expected += old.mid(10 * 12, 11 * 12);
        expected += blanktail();
        const QByteArray now = contents(b.path);
        QCOMPARE(now.size(), 900);
        for (int n = 1; n <= 75; ++n)
            QVERIFY2(recordof(now, n) == recordof(expected, n), qPrintable(QStringLiteral("record %1").arg(n)));
        QCOMPARE(b.log, (QStringList{QStringLiteral("loaded"), QStringLiteral("busy"), QStringLiteral("idle"),
                                     QStringLiteral("unload")}));
        QVERIFY(!b.r->pending());
        QCOMPARE(int(b.shared.lastscore), 39);
        QCOMPARE(int(b.shared.entered), 0);
    }

    // Two windows open on one file (two pupils, two computers): each shows
    // the rank its load found, and each commit places the score again in the
    // list as the file holds it then. A score that the other games have
    // pushed out of the five is not stored, and the pupil is told so.
    void aCommitPlacesTheScoreAgainInTheListAsItIsThen_data()
    {
        QTest::addColumn<QList<int>>("scores"); // loaded in this order, committed in reverse
        QTest::addColumn<QList<int>>("ranks");  // the rank each window showed
        QTest::addColumn<QStringList>("list");  // range 2 afterwards
        QTest::addColumn<QList<int>>("told");   // the windows told their score was pushed out

        QTest::newRow("two scores both kept in order")
            << QList<int>{25, 45} << QList<int>{4, 2}
            << QStringList{QStringLiteral("Sato:50"), QStringLiteral("w1:45"), QStringLiteral("Takahashi:40"),
                           QStringLiteral("Tanaka:30"), QStringLiteral("w0:25")}
            << QList<int>{};
        QTest::newRow("equal scores: the later commit goes above")
            << QList<int>{40, 40} << QList<int>{2, 2}
            << QStringList{QStringLiteral("Sato:50"), QStringLiteral("w0:40"), QStringLiteral("w1:40"),
                           QStringLiteral("Takahashi:40"), QStringLiteral("Tanaka:30")}
            << QList<int>{};
        QTest::newRow("a score pushed out by the others is not stored")
            << QList<int>{11, 44, 33, 22} << QList<int>{5, 2, 3, 4}
            << QStringList{QStringLiteral("Sato:50"), QStringLiteral("w1:44"), QStringLiteral("Takahashi:40"),
                           QStringLiteral("w2:33"), QStringLiteral("Tanaka:30")}
            << QList<int>{0};
    }
    void aCommitPlacesTheScoreAgainInTheListAsItIsThen()
    {
        QFETCH(QList<int>, scores);
        QFETCH(QList<int>, ranks);
        QFETCH(QStringList, list);
        QFETCH(QList<int>, told);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        QByteArray old = earlierfile(strangetail());
        // Range 2 as 佐藤 50, 高橋 40, 田中 30, Mi 20, 山本 10, in letters.
        const char *names[] = {"Sato      ", "Takahashi ", "Tanaka    ", "Mi        ", "Yamamoto  "};
        for (int p = 0; p < 5; ++p)
            old.replace((10 + p) * 12, 10, QByteArray(names[p], 10));
        write(path, old);

        std::vector<std::unique_ptr<board>> open;
        for (int i = 0; i < scores.size(); ++i) {
            auto b = std::make_unique<board>();
            b->shared.xrange = 2;
            b->shared.lastscore = i16(scores[i]);
            b->r.emplace(b->window, b->box, b->shared, b->work, rankstore::listfile(path));
            b->load();
            QVERIFY(b->r->pending());
            QCOMPARE(b->r->rankpos % 5 + 1, ranks[i]);
            b->window.typed = QStringLiteral("w%1").arg(i);
            open.push_back(std::move(b));
        }
        for (auto b = open.rbegin(); b != open.rend(); ++b)
            (*b)->r->commitname();
        for (int i = 0; i < int(open.size()); ++i) {
            const board &b = *open[size_t(i)];
            QStringList log{QStringLiteral("loaded"), QStringLiteral("busy"), QStringLiteral("idle")};
            if (told.contains(i))
                log << QStringLiteral(u"notice 成績一覧に入りませんでした");
            log << QStringLiteral("unload");
            QCOMPARE(b.log, log);
            if (told.contains(i))
                QCOMPARE(b.box.seen, QList<notice>{notes::pushedout()});
            QCOMPARE(b.window.unloads, 1);
        }

        const auto now = readof(path);
        QStringList got;
        for (int p = 0; p < 5; ++p)
            got << rankfile::decodename(now[10 + p].name).trimmed() + u':' + QString::number(now[10 + p].score);
        QCOMPARE(got, list);
        const QByteArray bytes = contents(path);
        QCOMPARE(bytes.left(120), old.left(120));
        QCOMPARE(bytes.mid(180), old.mid(180, 72) + blanktail());
    }

    void leavingWithoutAPendingNameWritesNothing_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("entered");

        QTest::newRow("viewing the list of a new installation") << false << 0 << 0 << 0;
        QTest::newRow("viewing the list") << true << 0 << 0 << 0;
        QTest::newRow("a score below all five") << true << 2 << 5 << 0;
        QTest::newRow("a game already found to miss") << true << 3 << 45 << 1;
    }
    void leavingWithoutAPendingNameWritesNothing()
    {
        QFETCH(bool, exists);
        QFETCH(int, range);
        QFETCH(int, score);
        QFETCH(int, entered);
        board b;
        const QByteArray old = earlierfile(strangetail());
        if (exists)
            write(b.path, old);
        b.shared.xrange = i16(range);
        b.shared.lastscore = i16(score);
        b.shared.entered = i16(entered);
        b.load();
        QCOMPARE(b.window.prompts, QList<bool>{false});
        QVERIFY(!b.r->pending());

        b.r->commitname();

        // A new installation's list is there to be found once seen, at 900
        // bytes of blank records; nothing else is made or written.
        QVERIFY(QFileInfo(b.path).isFile());
        QCOMPARE(contents(b.path), exists ? old : QByteArray(21 * 12, '\0') + blanktail());
        QCOMPARE(QDir(b.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("tovak.rnk")});
        QCOMPARE(b.log, (QStringList{QStringLiteral("loaded"), QStringLiteral("unload")}));
        QCOMPARE(int(b.shared.lastscore), score);
    }

    // The reset asks first, Cancel being the default; on OK it blanks records
    // 1 to 20 and keeps record 21 on. Either way the pending name is dropped,
    // the best three of the run stay and the window unloads.
    void resetAsksAndBlanksTheFourListsOnlyOnOk_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(notice::okbutton);
        QTest::newRow("Cancel") << int(notice::cancelbutton);
    }
    void resetAsksAndBlanksTheFourListsOnlyOnOk()
    {
        QFETCH(int, answer);
        board b;
        const QByteArray old = earlierfile(strangetail()) + "tail!";
        write(b.path, old);
        b.shared.lastscore = 49;
        b.load();
        QVERIFY(b.r->pending());
        b.window.typed = QStringLiteral("Sora");
        b.box.answers = {notice::answer(answer)};

        b.r->resetranking();

        QCOMPARE(b.box.seen.size(), 1);
        QCOMPARE(b.box.seen[0], notes::resetquestion());
        QCOMPARE(b.box.seen[0].choice, notice::okcancel);
        QCOMPARE(b.box.seen[0].defaultbutton, notice::cancelbutton);
        QCOMPARE(contents(b.path), answer == notice::okbutton
                                       ? spacerecords(20) + old.mid(240, 12) + blanktail() + "tail!"
                                       : old);
        QCOMPARE(b.log.last(), QStringLiteral("unload"));
        QCOMPARE(b.window.unloads, 1);
        QVERIFY(!b.r->pending());
        QCOMPARE(rowof(b.shared, 0), (QList<int>{49, 0, 0}));
    }

    // Range 2 was full (50, 40, 30, 20, 10). After a reset its list is empty
    // as a whole, so the next 15 of range 2 takes rank 1 of an ordered list
    // instead of standing above four kept scores. Record 21 stays.
    void afterAResetTheNextScoreStartsItsListInOrder()
    {
        board b;
        write(b.path, earlierfile(blanktail()));
        b.load();
        b.box.answers = {notice::okbutton};
        b.r->resetranking();

        ranking &r = b.open();
        b.shared.xrange = 2;
        b.shared.lastscore = 15;
        b.load();
        QCOMPARE(int(r.rankpos), 10);
        QCOMPARE(scoresof(r, 0, 15), (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0}));
        QCOMPARE(scoresof(r, 15, 6), (QList<int>{0, 0, 0, 0, 0, 1234}));
        b.window.typed = QStringLiteral("Sora");
        r.commitname();

        b.shared.lastscore = 0;
        b.open().loadranking();
        QCOMPARE(scoresof(*b.r, 10, 5), (QList<int>{15, 0, 0, 0, 0}));
        QCOMPARE(b.r->shownname(10), QStringLiteral("Sora      "));
        QCOMPARE(b.r->shownname(11), QStringLiteral("          "));
        QCOMPARE(b.r->shownname(20), QStringLiteral("record 21 "));
    }

    // While a commit's file work runs the window stays (busy), and what the
    // pupil does meanwhile (the window's close, another Enter, 初期化)
    // starts no second commit or reset: the name is stored once and the
    // window unloads once, when the work is done.
    void aCommitWhoseFileWorkRunsStartsNothingElse()
    {
        board b;
        write(b.path, earlierfile(blanktail()));
        b.shared.xrange = 1;
        b.shared.lastscore = 43;
        b.load();
        QVERIFY(b.r->pending());
        b.window.typed = QStringLiteral("Sora");

        b.work.held = true;
        b.r->commitname();
        QVERIFY(b.r->saving());
        QCOMPARE(b.window.busies, QList<bool>{true});
        b.r->commitname();
        b.r->resetranking(); // would ask, and no answer is scripted
        QCOMPARE(b.work.jobs.size(), 1);
        QCOMPARE(b.window.unloads, 0);
        b.work.finish();

        QVERIFY(!b.r->saving());
        QCOMPARE(b.window.busies, (QList<bool>{true, false}));
        QCOMPARE(b.log, (QStringList{QStringLiteral("loaded"), QStringLiteral("busy"), QStringLiteral("idle"),
                                     QStringLiteral("unload")}));
        QCOMPARE(b.work.deadlines, (QList<int>{5000, 5000}));
        // Range 1 was Ken 44, たろう 39, ABCDEFGHI 20 and two empty places.
        QList<int> scores;
        QStringList names;
        for (const auto &r : readof(b.path)) {
            scores << r.score;
            names << rankfile::decodename(r.name).trimmed();
        }
        QCOMPARE(scores.mid(5, 5), (QList<int>{44, 43, 39, 20, 0}));
        QCOMPARE(names.mid(5, 3), (QStringList{QStringLiteral("Ken"), QStringLiteral("Sora"), QStringLiteral(u"たろう")}));
    }

    // The store needs no lock: on a share where flock() fails (an NFS mount
    // without a lock manager, a file system without locks) a commit and a
    // reset are stored all the same, with no notice.
    void aShareWithoutLocksStoresAllTheSame_data()
    {
        QTest::addColumn<bool>("isreset");
        QTest::addColumn<int>("error");
        QTest::newRow("a save, ENOLCK") << false << ENOLCK;
        QTest::newRow("a save, EOPNOTSUPP") << false << EOPNOTSUPP;
        QTest::newRow("a reset, ENOLCK") << true << ENOLCK;
    }
    void aShareWithoutLocksStoresAllTheSame()
    {
        QFETCH(bool, isreset);
        QFETCH(int, error);
        board b;
        write(b.path, earlierfile(strangetail()));
        flockerror = error;
        const auto back = qScopeGuard([] { flockerror = 0; });
        b.shared.lastscore = 49;
        b.load();
        QVERIFY(b.r->pending());
        b.window.typed = QStringLiteral("Aoi");
        b.box.answers = {notice::okbutton};
        isreset ? b.r->resetranking() : b.r->commitname();
        QCOMPARE(b.box.seen.size(), isreset ? 1 : 0);
        QCOMPARE(b.log.last(), QStringLiteral("unload"));
        QCOMPARE(recordof(contents(b.path), 1), isreset ? record(spaces(), 0) : record(field("Aoi       "), 49));
    }

    // The disk or file server cannot take the entry: the player is told (with
    // the folder and the reason) before the window unloads, one line goes to
    // standard error (the step, the path, the system's message), and the
    // lists are as they were.
    void aWriteThatCannotBeStoredSaysSoAndChangesNothing_data()
    {
        QTest::addColumn<bool>("isreset");
        QTest::addColumn<QString>("title");
        QTest::newRow("a save") << false << QStringLiteral(u"保存できません");
        QTest::newRow("a reset") << true << QStringLiteral(u"消去できません");
    }
    void aWriteThatCannotBeStoredSaysSoAndChangesNothing()
    {
        QFETCH(bool, isreset);
        QFETCH(QString, title);
        board b;
        const QByteArray old = earlierfile(blanktail());
        write(b.path, old);
        QVERIFY(rankstore::prepare(b.path)); // a list in use: the entry is what fails
        b.shared.xrange = 3;
        b.shared.lastscore = 33;
        b.load();
        QVERIFY(b.r->pending());
        QCOMPARE(int(b.r->rankscores[0]), 48);
        b.window.typed = QStringLiteral("Aoi");
        b.box.answers = {notice::okbutton};

        QByteArray said;
        {
            fsyncerror = EIO;
            const auto back = qScopeGuard([] { fsyncerror = 0; });
            const stderrcapture err;
            isreset ? b.r->resetranking() : b.r->commitname();
            said = err.taken();
        }
        QVERIFY2(said.startsWith(QByteArray("tovak: ") + (isreset ? "erasing" : "saving")
                                 + " the rankings failed: adding the entry " + QFile::encodeName(b.path) + ".d/"),
                 said.constData());
        QVERIFY2(said.endsWith(QByteArray(": ") + std::strerror(EIO) + "\n"), said.constData());
        QCOMPARE(said.count('\n'), 1);

        QStringList log{QStringLiteral("loaded")};
        if (isreset)
            log << QStringLiteral(u"notice 確認");
        log << QStringLiteral("busy") << QStringLiteral("idle") << QStringLiteral("notice ") + title
            << QStringLiteral("unload");
        QCOMPARE(b.log, log);
        const QString reason = QStringLiteral(u"ディスクの読み書きに失敗しました");
        const notice told = b.box.seen.last();
        QCOMPARE(told, isreset ? notes::cannotreset(b.dir.path(), reason) : notes::cannotsave(b.dir.path(), reason));
        QVERIFY2(told.text.endsWith(QStringLiteral(u"\rフォルダー：") + b.dir.path() + QStringLiteral(u"\r理由：") + reason),
                 qPrintable(told.text));
        QCOMPARE(contents(b.path), old);
        QCOMPARE(readof(b.path)[15].score, i16(15));
        QVERIFY(QDir(b.path + QStringLiteral(".d")).entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("\\.[er]$"))).isEmpty());
    }

    // A list that cannot be read is never shown as an empty one in silence:
    // the rows are built from blank lists and a notice names the folder and
    // the reason, with the file that stands in the way and its owner; a
    // game's score is told it cannot be saved, and no name is asked for. A
    // named folder without its list says so.
    void aListThatCannotBeReadSaysSoWhenTheWindowOpens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("score");
        for (int score : {0, 30}) {
            const char *what = score ? "a game's end" : "a view";
            QTest::addRow("%s: a folder where the list should be", what) << QStringLiteral("folder") << score;
            QTest::addRow("%s: a FIFO where the entries should be", what) << QStringLiteral("fifo") << score;
            QTest::addRow("%s: a named folder without its list", what) << QStringLiteral("named") << score;
        }
    }
    void aListThatCannotBeReadSaysSoWhenTheWindowOpens()
    {
        QFETCH(QString, kind);
        QFETCH(int, score);
        board b;
        QString blocker = b.path;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(b.path));
        } else if (kind == QLatin1String("fifo")) {
            write(b.path, earlierfile(blanktail()));
            blocker = b.path + QStringLiteral(".d");
            QCOMPARE(::mkfifo(QFile::encodeName(blocker).constData(), 0666), 0);
        } else {
            b.named = true;
            b.open();
        }
        b.shared.lastscore = i16(score);
        ::alarm(10);
        b.load();
        ::alarm(0);
        QCOMPARE(b.window.loads, 1);
        QVERIFY(!b.r->pending());
        QCOMPARE(b.window.prompts.last(), false);
        QCOMPARE(scoresof(*b.r, 0, 5), (QList<int>{0, 0, 0, 0, 0}));
        QCOMPARE(rowof(b.shared, 0), (QList<int>{score, 0, 0}));
        const QString wrongkind = kind == QLatin1String("fifo") ? QStringLiteral(u"フォルダーではありません")
                                                                 : QStringLiteral(u"成績一覧の名前で，ファイルでないものが置かれています");
        const QString reason = kind == QLatin1String("named") ? notes::nolist() : notes::blockedby(wrongkind, blocker, myname());
        const notice told = score ? notes::cannotsavehere(b.dir.path(), reason) : notes::cannotread(b.dir.path(), reason);
        QCOMPARE(b.box.seen, QList<notice>{told});
        QCOMPARE(b.log, (QStringList{QStringLiteral("loaded"), QStringLiteral("notice ") + told.title}));
        QVERIFY(!QFileInfo::exists(b.path) || kind != QLatin1String("named"));
    }

    // File work that does not end within its deadline: the pupil is told the
    // file server does not answer (naming the folder), and nothing else
    // happens to the game: on a load no score is placed, no row is built and
    // the best three of the run stay; on a save the window unloads, the
    // outcome unknown.
    void fileWorkPastItsDeadlineTellsTheServerDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("the load") << QStringLiteral("load");
        QTest::newRow("a save") << QStringLiteral("save");
        QTest::newRow("a reset") << QStringLiteral("reset");
    }
    void fileWorkPastItsDeadlineTellsTheServerDoesNotAnswer()
    {
        QFETCH(QString, step);
        board b;
        write(b.path, earlierfile(blanktail()));
        b.shared.lastscore = 45;
        b.work.late = step == QLatin1String("load");
        b.load();
        b.work.late = true;
        b.window.typed = QStringLiteral("Sora");
        b.box.answers = {notice::okbutton};
        if (step == QLatin1String("save"))
            b.r->commitname();
        else if (step == QLatin1String("reset"))
            b.r->resetranking();

        const QString folder = b.dir.path();
        if (step == QLatin1String("load")) {
            QCOMPARE(b.box.seen, QList<notice>{notes::noanswer(folder)});
            QCOMPARE(b.window.loads, 0);
            QVERIFY(b.window.prompts.isEmpty());
            QVERIFY(b.window.jikan9.isEmpty());
            QCOMPARE(rowof(b.shared, 0), (QList<int>{0, 0, 0}));
            QCOMPARE(int(b.shared.entered), 0);
        } else {
            QCOMPARE(b.box.seen.last(), step == QLatin1String("save") ? notes::noanswersave(folder) : notes::noanswerreset(folder));
            QCOMPARE(b.window.busies, (QList<bool>{true, false}));
        }
        QCOMPARE(b.log.last(), QStringLiteral("unload"));
        QCOMPARE(b.window.unloads, 1);
        QCOMPARE(int(b.shared.lastscore), 45);
        QVERIFY(!b.r->saving());
    }

    // A load brings the list file up to what the class's entries hold, for
    // earlier versions and teachers who read it.
    void aLoadBringsALaggingListFileUpToTheEntries()
    {
        board b;
        write(b.path, earlierfile(blanktail()));
        QVERIFY(rankstore::commit(b.path, 3, 45, field("Aki       ")) == rankstore::outcome::stored);
        write(b.path, earlierfile(blanktail()));
        b.load();
        QCOMPARE(b.r->shownname(15), QStringLiteral("Aki       "));
        QCOMPARE(recordof(contents(b.path), 16), record(field("Aki       "), 45));
    }

    // The score placed is the one the window was opened for: a game that
    // ends while a view's read still runs does not get its score placed by
    // the view.
    void theScorePlacedIsTheOneTheWindowWasOpenedFor()
    {
        board b;
        write(b.path, earlierfile(blanktail()));
        b.work.held = true;
        b.load();
        b.shared.lastscore = 45;
        b.shared.xrange = 2;
        b.work.finish();
        QVERIFY(!b.r->pending());
        QCOMPARE(b.window.jikan9, QStringLiteral(" 0"));
        QCOMPARE(rowof(b.shared, 2), (QList<int>{0, 0, 0}));
        QCOMPARE(scoresof(*b.r, 10, 5), (QList<int>{50, 40, 30, 20, 10}));
    }

    // A job that ends after its window is gone (a stalled file server that
    // comes back) touches nothing of the window or the tables.
    void aJobEndingAfterTheWindowIsGoneTouchesNothing()
    {
        board b;
        write(b.path, earlierfile(blanktail()));
        b.shared.lastscore = 45;
        b.load();
        b.window.typed = QStringLiteral("Sora");
        b.work.held = true;
        b.r->commitname();
        b.r.reset();
        const QStringList before = b.log;
        b.work.finish(true);
        QCOMPARE(b.log, before);
        QVERIFY(b.box.seen.isEmpty());
        QCOMPARE(recordof(contents(b.path), 2), record(field("Sora      "), 45));
    }

    // A pupil who cannot save to the list (a folder the teacher made and
    // only root may write) is told so when the window opens, before a name
    // is typed, with the folder and the reason; no name is asked for, the
    // best three of the run still take the score.
    void aPupilWhoCannotSaveIsToldWhenTheWindowOpens()
    {
        if (::geteuid() != 0)
            QSKIP("only root can run the window as a pupil beside root's list");
        QTemporaryDir top;
        QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
        const QString path = top.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        QVERIFY(rankstore::prepare(path));
        const QByteArray said = aspupil([&] {
            fakerankwindow window;
            scriptednotices box;
            Module1 shared;
            syncwork work;
            shared.lastscore = 45;
            ranking r(window, box, shared, work, rankstore::listfile(path));
            r.loadranking();
            const QString reason = notes::blockedby(QStringLiteral(u"書き込みが許可されていません"), path, QStringLiteral("root"));
            return QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(r.pending())
                .arg(r.shownname(1) == QStringLiteral(u"ﾀﾛｳ       "))
                .arg(window.prompts.last())
                .arg(shared.yourbest[0][0])
                .arg(box.seen == QList<notice>{notes::cannotsavehere(top.path(), reason)})
                .arg(window.loads)
                .toUtf8();
        });
        QCOMPARE(said, QByteArray("0 1 0 45 1 1"));
    }

    // A pupil not in the class folder's group (not added, or added but not
    // logged in again) is told the remedy when the window opens; a pupil in
    // the group saves.
    void aPupilOutsideTheClassGroupIsToldTheRemedy_data()
    {
        QTest::addColumn<gid_t>("group"); // the folder's; the pupil is in 61000 only
        QTest::addColumn<bool>("told");
        QTest::newRow("not in the folder's group") << gid_t(61005) << true;
        QTest::newRow("in it") << gid_t(61000) << false;
    }
    void aPupilOutsideTheClassGroupIsToldTheRemedy()
    {
        QFETCH(gid_t, group);
        QFETCH(bool, told);
        if (::geteuid() != 0)
            QSKIP("only root can run the window as a pupil in a class folder");
        QTemporaryDir top;
        const QString path = makeclassfolder(top.path(), group, earlierfile(blanktail()));
        QVERIFY(!path.isEmpty());
        const QString folder = QFileInfo(path).path();
        QVERIFY(rankstore::prepare(path));
        for (const QString &made : {path + QStringLiteral(".d"), path + QStringLiteral(".d/base")})
            QVERIFY(::chown(QFile::encodeName(made).constData(), 0, group) == 0);
        QVERIFY(::chmod(QFile::encodeName(path + QStringLiteral(".d")).constData(), 03775) == 0);
        const struct group *gr = ::getgrgid(group);
        const QString name = gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(group);
        const QByteArray said = aspupil([&] {
            fakerankwindow window;
            scriptednotices box;
            Module1 shared;
            syncwork work;
            shared.lastscore = 45;
            ranking r(window, box, shared, work, rankstore::listfile(path, true));
            r.loadranking();
            return QStringLiteral("%1 %2")
                .arg(r.pending())
                .arg(box.seen == QList<notice>{notes::notingroup(folder, name, false)})
                .toUtf8();
        });
        QCOMPARE(said, told ? QByteArray("0 1") : QByteArray("1 0"));
    }

    // In a class folder 初期化 is the teacher's: a pupil gets a notice saying
    // so, no question, nothing erased; root (or the folder's owner) is
    // asked and the lists are blanked.
    void aPupilsResetInAClassFolderIsRefusedAndTheTeachersIsDone()
    {
        if (::geteuid() != 0)
            QSKIP("only root can run the window as a pupil in a class folder");
        QTemporaryDir top;
        const QString path = makeclassfolder(top.path(), 61000, earlierfile(blanktail()));
        QVERIFY(!path.isEmpty());
        const QString folder = QFileInfo(path).path();
        QVERIFY(rankstore::prepare(path));
        QVERIFY(::chown(QFile::encodeName(path + QStringLiteral(".d")).constData(), 0, 61000) == 0);

        auto run = [&] {
            fakerankwindow window;
            scriptednotices box;
            Module1 shared;
            syncwork work;
            box.answers = {notice::okbutton};
            ranking r(window, box, shared, work, rankstore::listfile(path, true));
            r.loadranking();
            r.resetranking();
            return titles(box) + ' ' + QByteArray::number(window.unloads) + ' '
                   + QByteArray::number(box.seen.value(0) == notes::resetrefused(folder));
        };
        QCOMPARE(aspupil(run), QStringLiteral(u"消去できません 1 1").toUtf8());
        QCOMPARE(readof(path)[0].score, i16(48));
        QCOMPARE(run(), QStringLiteral(u"確認 1 0").toUtf8());
        QCOMPARE(readof(path)[0].score, i16(0));
    }
};

QTEST_GUILESS_MAIN(rankingtest)
#include "test_ranking.moc"
