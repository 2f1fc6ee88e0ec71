#include "rankfakes.h"
#include "ranking.h"
#include "ranklock.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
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
        r.emplace(window, box, shared, path);
        return *r;
    }
    // What the window's load does with the tables.
    void load()
    {
        r->loadranking();
        r->placescore();
    }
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
// file system that has no locks (EOPNOTSUPP). Defined in the test program,
// it stands in for the C library's.
int flockerror = 0;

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

QByteArray spacerecords(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += record(spaces(), 0);
    return b;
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
        QCOMPARE(b.log, QStringList{QStringLiteral("unload")});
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
            b->r.emplace(b->window, b->box, b->shared, path);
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
            const QStringList pushed{QStringLiteral(u"notice 成績一覧に入りませんでした"), QStringLiteral("unload")};
            QCOMPARE(b.log, told.contains(i) ? pushed : QStringList{QStringLiteral("unload")});
            if (told.contains(i))
                QCOMPARE(b.box.seen, QList<notice>{notes::pushedout()});
            QCOMPARE(b.window.unloads, 1);
        }

        const auto now = rankfile::read(path);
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

        // A new installation's list is there to be found once seen, empty.
        QVERIFY(QFileInfo(b.path).isFile());
        QCOMPARE(contents(b.path), exists ? old : QByteArray());
        QCOMPARE(QDir(b.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("tovak.rnk")});
        QCOMPARE(b.log, QStringList{QStringLiteral("unload")});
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
        QCOMPARE(contents(b.path), answer == notice::okbutton ? spacerecords(20) + old.mid(240) : old);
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

        b.open().loadranking();
        QCOMPARE(scoresof(*b.r, 10, 5), (QList<int>{15, 0, 0, 0, 0}));
        QCOMPARE(b.r->shownname(10), QStringLiteral("Sora      "));
        QCOMPARE(b.r->shownname(11), QStringLiteral("          "));
        QCOMPARE(b.r->shownname(20), QStringLiteral("record 21 "));
    }

    // While a commit waits for the lock the event loop runs; what it delivers
    // meanwhile (the window's close, another Enter) cannot start a second
    // commit or a reset: the name is stored once and the window unloads once.
    void aCommitWaitingForTheLockStartsNothingElse()
    {
        board b;
        write(b.path, earlierfile(blanktail()));
        b.shared.xrange = 1;
        b.shared.lastscore = 43;
        b.load();
        QVERIFY(b.r->pending());
        b.window.typed = QStringLiteral("Sora");

        const pid_t holder = holdlock(b.path + QStringLiteral(".lock"), 400);
        QVERIFY2(holder > 0, "the other game did not get the lock");

        bool tried = false, saving = false;
        QTimer::singleShot(100, [&] {
            tried = true;
            saving = b.r->saving();
            b.r->commitname();
            b.r->resetranking(); // would ask, and no answer is scripted
        });
        b.r->commitname();
        ::waitpid(holder, nullptr, 0);

        QVERIFY(tried);
        QVERIFY(saving);
        QVERIFY(!b.r->saving());
        QCOMPARE(b.log, QStringList{QStringLiteral("unload")});
        QCOMPARE(b.window.unloads, 1);
        // Range 1 was Ken 44, たろう 39, ABCDEFGHI 20 and two empty places.
        QList<int> scores;
        QStringList names;
        for (const auto &r : rankfile::read(b.path)) {
            scores << r.score;
            names << rankfile::decodename(r.name).trimmed();
        }
        QCOMPARE(scores.mid(5, 5), (QList<int>{44, 43, 39, 20, 0}));
        QCOMPARE(names.mid(5, 3), (QStringList{QStringLiteral("Ken"), QStringLiteral("Sora"), QStringLiteral(u"たろう")}));
    }

    // A folder on a share that cannot lock files: the commit or reset writes
    // nothing, not even half-way, and says so, with the folder and the
    // reason, before the window unloads.
    void aShareWithoutLocksSaysSoAndWritesNothing_data()
    {
        QTest::addColumn<bool>("isreset");
        QTest::addColumn<int>("error");
        QTest::newRow("a save, ENOLCK") << false << ENOLCK;
        QTest::newRow("a save, EOPNOTSUPP") << false << EOPNOTSUPP;
        QTest::newRow("a reset, ENOLCK") << true << ENOLCK;
    }
    void aShareWithoutLocksSaysSoAndWritesNothing()
    {
        QFETCH(bool, isreset);
        QFETCH(int, error);
        board b;
        const QByteArray old = earlierfile(strangetail());
        write(b.path, old);
        b.shared.lastscore = 45;
        b.load();
        QVERIFY(b.r->pending());
        b.window.typed = QStringLiteral("Aoi");
        b.box.answers = {notice::okbutton};

        QByteArray said;
        {
            flockerror = error;
            const auto back = qScopeGuard([] { flockerror = 0; });
            const stderrcapture err;
            isreset ? b.r->resetranking() : b.r->commitname();
            said = err.taken();
        }

        const QString reason = QStringLiteral(u"このフォルダーではロックが使えません");
        QCOMPARE(b.box.seen.last(),
                 isreset ? notes::cannotreset(b.dir.path(), reason) : notes::cannotsave(b.dir.path(), reason));
        QCOMPARE(b.log.last(), QStringLiteral("unload"));
        QCOMPARE(contents(b.path), old);
        QCOMPARE(said, QByteArray("tovak: ") + (isreset ? "erasing" : "saving") + " the rankings failed: locking "
                           + QFile::encodeName(b.path) + ".lock: " + std::strerror(error) + "\n");
        QCOMPARE(QDir(b.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("tovak.rnk"), QStringLiteral("tovak.rnk.lock")}));
    }

    // The file cannot take the write: the tables keep what could be read,
    // the player is told (with the folder and the reason) before the window
    // unloads, and the file is as it was.
    void aWriteThatCannotBeStoredSaysSoAndChangesNothing_data()
    {
        QTest::addColumn<bool>("isreset");
        QTest::addColumn<bool>("folder"); // else the disk fills during the write
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reason");

        const QString notafile = QStringLiteral(u"成績一覧の名前で，ファイルでないものが置かれています");
        const QString toolarge = QStringLiteral(u"ファイルの大きさの上限をこえます");
        QTest::newRow("a save where a folder has the file's name")
            << false << true << QStringLiteral(u"保存できません") << notafile;
        QTest::newRow("a save that fills the disk") << false << false << QStringLiteral(u"保存できません") << toolarge;
        QTest::newRow("a reset where a folder has the file's name")
            << true << true << QStringLiteral(u"消去できません") << notafile;
        QTest::newRow("a reset that fills the disk") << true << false << QStringLiteral(u"消去できません") << toolarge;
    }
    void aWriteThatCannotBeStoredSaysSoAndChangesNothing()
    {
        QFETCH(bool, isreset);
        QFETCH(bool, folder);
        QFETCH(QString, title);
        QFETCH(QString, reason);
        board b;
        const QByteArray old = earlierfile(blanktail());
        if (folder)
            QVERIFY(QDir().mkdir(b.path));
        else
            write(b.path, old);
        b.shared.xrange = 3;
        b.shared.lastscore = 33;
        b.load();
        QVERIFY(b.r->pending());
        QCOMPARE(int(b.r->rankscores[0]), folder ? 0 : 48);
        b.window.typed = QStringLiteral("Aoi");
        b.box.answers = {notice::okbutton};

        QByteArray said;
        {
            std::optional<filesizelimit> full;
            // Room for the line on standard error, none for the copy.
            if (!folder) {
                full.emplace(250);
                QVERIFY(full->on);
            }
            const stderrcapture err;
            isreset ? b.r->resetranking() : b.r->commitname();
            said = err.taken();
        }
        // One line for whoever looks after the computer: the step, the path
        // and the system's message.
        const QByteArray step = folder ? "finding the list " : "writing the copy ";
        const QString at = folder ? b.path : b.path + QStringLiteral(".new");
        QCOMPARE(said, QByteArray("tovak: ") + (isreset ? "erasing" : "saving") + " the rankings failed: " + step
                           + QFile::encodeName(at) + ": " + std::strerror(folder ? EISDIR : EFBIG) + "\n");

        QStringList log;
        if (isreset)
            log << QStringLiteral(u"notice 確認");
        log << QStringLiteral("notice ") + title << QStringLiteral("unload");
        QCOMPARE(b.log, log);
        const notice told = b.box.seen.last();
        QCOMPARE(told, isreset ? notes::cannotreset(b.dir.path(), reason) : notes::cannotsave(b.dir.path(), reason));
        QVERIFY2(told.text.endsWith(QStringLiteral(u"\rフォルダー：") + b.dir.path() + QStringLiteral(u"\r理由：") + reason),
                 qPrintable(told.text));
        if (folder) {
            QVERIFY(QFileInfo(b.path).isDir());
            QVERIFY(QDir(b.path).isEmpty());
        } else {
            QCOMPARE(contents(b.path), old);
        }
        QStringList left{QStringLiteral("tovak.rnk")};
        if (!folder)
            left << QStringLiteral("tovak.rnk.lock");
        QCOMPARE(QDir(b.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), left);
    }
};

QTEST_GUILESS_MAIN(rankingtest)
#include "test_ranking.moc"
