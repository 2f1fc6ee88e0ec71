/*
 * Plays the game engine against a fake window, recorded notices and scripted random numbers, then
 * compares what the window was told with the expected texts, marks, scores and timer intervals. A
 * test queues the draws its questions will use, opens question one with startgame, and moves on
 * with tick, the passing of one timer step, or judge, the press of an answer button. The window
 * and the notices write into one log, which tests clear just before the step whose order of events
 * they check. Draws must be queued before the call that opens the question using them, since judge
 * and a time-out open the next question themselves.
 */
#include "fakes.h"
#include "game.h"
#include "numtext.h"

#include <QTest>

namespace {
// Gives the middle of part k when 0..1 is cut into n equal parts, with k counted from 0.
// Multiplying by n and dropping the fraction gives k back, and the half step keeps rounding from
// landing on a neighbour: on(5, 9) is 5.5 / 9, about 0.611, and 0.611 * 9 is about 5.5, so 5.
float on(int k, int n)
{
    return (k + 0.5f) / n;
}

// The draws of one question of the given kind on a fixed range:
// proportional a = 1, inverse a = 6, linear a = b = 1, square a = 1,
// quadratic a = b = c = 1.
QList<float> drawsof(int kind)
{
    // The order inside each list is the order in which the question takes its draws. Linear,
    // square and quadratic share the first draw on(8, 9) and part at the second, on(0, 3), on(1,
    // 3) or on(2, 3). Any kind not named falls to the quadratic list.
    switch (kind) {
    case proportional: return {on(0, 9), on(5, 9)};
    case inverse: return {on(4, 9), on(0, 3), 0.9f};
    case linear: return {on(8, 9), on(0, 3), on(5, 9), on(5, 9)};
    case square: return {on(8, 9), on(1, 3), on(4, 7)};
    default: return {on(8, 9), on(2, 3), on(5, 9), on(5, 9), on(5, 9)};
    }
}

// Queues count questions of y = x, two draws each. A full game needs exactly five, because the
// fifth answer ends the game without opening a sixth question; tests check this through left()
// being 0.
QList<float> proportionals(int count)
{
    QList<float> d;
    for (int i = 0; i < count; ++i)
        d += drawsof(proportional);
    return d;
}

const QString right = QString::fromUtf8("○");
const QString wrong = QString::fromUtf8("×");
} // namespace

// A game assembled from the engine and the recording fakes.
struct table {
    // The engine is built from references to the four members above it, so it has to stay last:
    // members are constructed in the order declared and destroyed in reverse.
    fakewindow window;
    recordingnotices box;
    scriptedrandom rnd;
    Module1 shared;
    game g{window, box, rnd, shared};

    table()
    {
        // notices and the ranking window land in one log, so their order shows
        box.onshow = [this](const notice &n) { window.log << QStringLiteral("notice ") + n.title; };
        g.load();
        // Loading already logs an "interval 0", so the log is emptied to leave a test with its own
        // events only.
        window.log.clear();
    }
    // Calls the engine's tick directly, so no real time passes. Ten ticks take a question from 10
    // points to 0, and an eleventh times it out.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            g.tick();
    }
    // Copies the five marks into a list that compares directly with a QStringList. An empty string
    // is a question with no mark yet.
    QStringList marks() const { return QStringList(window.sikiyo.begin(), window.sikiyo.end()); }
    bool anyanswer() const { return std::any_of(window.enabled.begin(), window.enabled.end(), [](bool b) { return b; }); }
};

class games : public QObject {
    Q_OBJECT

private slots:
    void loadLeavesTheWindowIdleOnTheFirstRange()
    {
        fakewindow window;
        recordingnotices box;
        scriptedrandom rnd;
        Module1 shared;
        // A range other than 0 is set first, so the 0 found after load shows that load resets it.
        shared.xrange = 2;
        game g(window, box, rnd, shared);
        g.load();

        QCOMPARE(window.log.value(0), QStringLiteral("interval 0"));
        QCOMPARE(rnd.seeded, 1);
        // Loading seeds the random source once but takes no number from it, so a script queued
        // after load starts at question one.
        QCOMPARE(rnd.drawn, 0);
        QCOMPARE(window.enabled, (std::array<bool, 5>{false, false, false, false, false}));
        QCOMPARE(window.visible, (std::array<bool, 5>{true, true, false, false, true}));
        QCOMPARE(window.checked, (std::array<bool, 4>{true, false, false, false}));
        QCOMPARE(int(shared.xrange), 0);
        QCOMPARE(window.rangebutton, QString::fromUtf8("ｘの値：－２～２"));
        QCOMPARE(g.rangenames[3], QString::fromUtf8("ランダム"));
        QVERIFY(box.seen.isEmpty());
    }

    void startgameOpensQuestionOneWithTenPoints()
    {
        table t;
        // Marks and entered are set as an earlier game could have left them; otherwise the empty
        // marks and the 0 checked below would pass even if startgame cleared nothing.
        t.window.sikiyo = {right, wrong, right, wrong, right};
        t.shared.entered = 1;
        t.rnd.add(drawsof(proportional));
        t.g.startgame();

        QCOMPARE(t.marks(), QStringList(5, QString()));
        QCOMPARE(t.window.enabled, (std::array<bool, 5>{true, true, true, true, true}));
        QCOMPARE(int(t.shared.entered), 0);
        QCOMPARE(t.window.tokutenyotext, QStringLiteral(" 0"));
        // The opening "10" has no leading space, while the score shows ten as " 10" and the points
        // below ten as " 9" down to " 0".
        QCOMPARE(t.window.tokutentext, QStringLiteral("10"));
        QCOMPARE(t.window.monbang, QString::fromUtf8("第 1問"));
        QCOMPARE(t.window.interval, 2000);
        // The first y of the table: x starts at -2 on this range and a is 1, so y is -2.
        QCOMPARE(t.window.mondai[5], QStringLiteral("-2"));
        QCOMPARE(t.rnd.left(), 0);
    }

    // What a screen reader says is made from the values behind the texts:
    // the window is told each question's number, range and table as numbers
    // (no y at an inverse's 0), and the points as they fall, alongside the
    // texts it shows.
    void theWindowIsToldTheQuestionAndThePointsAsValues_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("x");
        QTest::addColumn<QList<double>>("y"); // NaN: none
        // A list of doubles has no empty entry, so NaN marks the x where the question has no y.
        const double none = qQNaN();
        QTest::newRow("y = x on -2 to 2") << 0 << int(proportional) << QList<int>{-2, -1, 0, 1, 2}
                                          << QList<double>{-2, -1, 0, 1, 2};
        QTest::newRow("y = 6 / x on -2 to 2, none at 0") << 0 << int(inverse) << QList<int>{-2, -1, 0, 1, 2}
                                                         << QList<double>{-3, -6, none, 6, 3};
        QTest::newRow("y = 6 / x on 1 to 5, a fraction") << 1 << int(inverse) << QList<int>{1, 2, 3, 4, 5}
                                                         << QList<double>{6, 3, 2, 1.5, 1.2};
        QTest::newRow("y = x * x + x + 1 on -5 to -1") << 2 << int(quadratic) << QList<int>{-5, -4, -3, -2, -1}
                                                       << QList<double>{21, 13, 7, 3, 1};
    }
    void theWindowIsToldTheQuestionAndThePointsAsValues()
    {
        QFETCH(int, range);
        QFETCH(int, kind);
        QFETCH(QList<int>, x);
        QFETCH(QList<double>, y);
        table t;
        // The range is set after the table is built, because the load in its constructor puts it
        // back to 0.
        t.shared.xrange = i16(range);
        // Two sets of draws are needed: startgame uses the first, and the judge call below opens
        // question two with the second.
        t.rnd.add(drawsof(kind) + drawsof(kind));
        t.g.startgame();
        QCOMPARE(int(t.window.askedqnum), 1);
        QCOMPARE(int(t.window.askedrange), range);
        QCOMPARE(int(t.window.points), 10);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(int(t.window.askedx[i]), x[i]);
            // Whether a y exists is compared before its value is read, so a missing y at x = 0 is
            // never dereferenced.
            QCOMPARE(t.window.askedy[i].has_value(), !qIsNaN(y[i]));
            if (t.window.askedy[i])
                QCOMPARE(*t.window.askedy[i], y[i]);
        }
        QCOMPARE(int(t.window.score), 0);
        t.ticks(3);
        QCOMPARE(int(t.window.points), 7);
        // The kind's own number counts as the right answer, so after three ticks the score gains
        // 10 - 3 = 7 and the next question starts again at 10.
        t.g.judge(kind);
        QCOMPARE(int(t.window.score), 7);
        QCOMPARE(int(t.window.askedqnum), 2);
        QCOMPARE(int(t.window.points), 10);
    }

    // The points fall by one on each 2 s tick; the eleventh tick (22 s) is
    // the time-out, which marks "×", beeps, stops the timer and opens the
    // next question.
    void theCountdownRunsFromTenToZeroThenTimesOut()
    {
        table t;
        t.rnd.add(proportionals(2));
        t.g.startgame();
        for (int n = 1; n <= 10; ++n) {
            t.g.tick();
            QCOMPARE(t.window.tokutentext, numtext(10 - n));
            QCOMPARE(t.window.interval, 2000);
            // Even at 0 points, after the tenth tick, the question is still open and unmarked.
            QCOMPARE(t.window.sikiyo[0], QString());
        }
        t.window.log.clear();
        t.g.tick();
        QCOMPARE(t.window.sikiyo[0], wrong);
        // A time-out beeps before it stops the timer, whereas an answer stops the timer before it
        // beeps. The final "interval 2000" belongs to question two.
        QCOMPARE(t.window.log, (QStringList{"beep", "interval 0", "interval 2000"}));
        QCOMPARE(t.window.monbang, QString::fromUtf8("第 2問"));
        QCOMPARE(t.window.tokutentext, QStringLiteral("10"));
        QCOMPARE(t.window.tokutenyotext, QStringLiteral(" 0"));
    }

    // Extra time stretches every step and the time-out, and the next question
    // keeps it. The timer is run as a clock would: each tick comes one
    // interval after the timer was last started.
    void extraTimeStretchesEveryStepAndTheTimeOut_data()
    {
        // The step is 2000 ms times the factor, so 1.3 gives 2600 ms and a time-out after 11 *
        // 2600 = 28600 ms.
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("stepms");
        QTest::newRow("1.3") << 1.3 << 2600;
        QTest::newRow("1.5") << 1.5 << 3000;
        QTest::newRow("2") << 2.0 << 4000;
        QTest::newRow("3") << 3.0 << 6000;
    }
    void extraTimeStretchesEveryStepAndTheTimeOut()
    {
        QFETCH(double, factor);
        QFETCH(int, stepms);
        table t;
        t.shared.timefactor = factor;
        t.rnd.add(proportionals(2));
        t.g.startgame();
        QCOMPARE(t.window.tokutentext, QStringLiteral("10"));
        int now = 0;
        QStringList shown;
        QList<int> at;
        // Stops at the tick that marks question one. The bound of 20 ends the loop if the time-out
        // fails to come, and the comparisons below then fail.
        for (int n = 0; n < 20 && t.window.sikiyo[0].isEmpty(); ++n) {
            QVERIFY(t.window.interval > 0);
            // The interval is added before the tick because the tick can change it, and the wait
            // that led to this tick used the earlier one.
            now += t.window.interval;
            t.g.tick();
            shown << t.window.tokutentext;
            at << now;
        }
        QStringList falling;
        QList<int> steps;
        for (int n = 1; n <= 10; ++n) {
            falling << numtext(10 - n);
            steps << n * stepms;
        }
        // The points after each tick: 9 .. 0, then the next question's 10.
        QCOMPARE(shown, falling + QStringList{"10"});
        QCOMPARE(at, steps + QList<int>{11 * stepms});
        QCOMPARE(t.window.sikiyo[0], wrong);
        QCOMPARE(t.window.monbang, QString::fromUtf8("第 2問"));
        QCOMPARE(t.window.interval, stepms);
    }

    // Extra time changes how long a question lasts, not what it is worth.
    void aRightAnswerUnderExtraTimeEarnsThePointsShown()
    {
        table t;
        t.shared.timefactor = 2;
        t.rnd.add(proportionals(2));
        t.g.startgame();
        t.ticks(3);
        t.g.judge(proportional);
        // Three ticks cost three points whatever their length: 10 - 3 = 7, though 12 s have passed
        // instead of 6 s.
        QCOMPARE(t.window.tokutenyotext, QStringLiteral(" 7"));
    }

    // Right at 10, right at 9, wrong, timed out, right at 0: five questions,
    // score " 19", the ranking window, then the restart notice.
    void aWholeGameEndedByAnAnswerShowsTheRankingThenTheRestartNotice()
    {
        table t;
        t.rnd.add(proportionals(5));
        t.g.startgame();

        t.g.judge(proportional);
        QCOMPARE(t.window.tokutenyotext, QStringLiteral(" 10"));
        t.ticks(1);
        t.g.judge(proportional);
        QCOMPARE(t.window.tokutenyotext, QStringLiteral(" 19"));
        t.g.judge(inverse);
        QCOMPARE(t.window.tokutenyotext, QStringLiteral(" 19"));
        // Eleven ticks time out question four and open question five; the ten that follow bring
        // its points to 0 with the question still open.
        t.ticks(11);
        QCOMPARE(t.window.monbang, QString::fromUtf8("第 5問"));
        t.ticks(10);
        QCOMPARE(t.window.tokutentext, QStringLiteral(" 0"));
        t.window.log.clear();
        // A right answer at 0 points earns the "○" but adds nothing, so the total stays 10 + 9 =
        // 19.
        t.g.judge(proportional);

        QCOMPARE(t.marks(), (QStringList{right, right, wrong, wrong, right}));
        QCOMPARE(t.window.tokutenyotext, QStringLiteral(" 19"));
        QCOMPARE(int(t.shared.lastscore), 19);
        // No "interval 2000" follows, because no further question opens. The ranking window comes
        // before the notice.
        QCOMPARE(t.window.log,
                 (QStringList{"interval 0", "beep", "ranking", QString::fromUtf8("notice 再スタート")}));
        QCOMPARE(t.box.seen.last(), notes::restart());
        QCOMPARE(t.box.seen.last().text, QString::fromUtf8("再スタートは，\r「スタート」ボタンをクリック!!"));
        QVERIFY(!t.anyanswer());
        QCOMPARE(t.rnd.left(), 0);
    }

    // The last tick of the fifth question ends the game just as an answer would, with the ranking
    // window but no notice after it.
    void aGameEndedByTimeOutHasNoRestartNotice()
    {
        table t;
        t.rnd.add(proportionals(5));
        t.g.startgame();
        // Four timed-out questions take 44 ticks, and ten more leave the fifth at 0, so the single
        // tick below is the one that ends the game.
        t.ticks(4 * 11 + 10);
        t.window.log.clear();
        t.g.tick();

        QCOMPARE(t.marks(), QStringList(5, wrong));
        QCOMPARE(int(t.shared.lastscore), 0);
        QCOMPARE(t.window.log, (QStringList{"beep", "interval 0", "ranking"}));
        QVERIFY(t.box.seen.isEmpty());
        QVERIFY(!t.anyanswer());
        QCOMPARE(t.window.interval, 0);
    }

    // Crosses five kinds with buttons 0, 1 and 4, fifteen rows in all. Buttons 0 and 1 are right
    // for the kind with their own number, and button 4 is right for kinds 2, 3 and 4.
    void theAnswerButtonNamesTheKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("isright");
        for (int k = 0; k < 5; ++k)
            for (int b : {0, 1, 4}) {
                const bool ok = b == k || (b == 4 && k >= 2);
                QTest::addRow("kind %d, button %d", k, b) << k << b << ok;
            }
    }
    void theAnswerButtonNamesTheKind()
    {
        QFETCH(int, kind);
        QFETCH(int, button);
        QFETCH(bool, isright);
        table t;
        t.rnd.add(drawsof(kind) + drawsof(proportional));
        t.g.startgame();
        // Confirms that the scripted draws gave the intended kind, so a failure below points to
        // the judging and not to the script.
        QCOMPARE(int(t.g.q.kind), kind);
        t.g.judge(button);
        QCOMPARE(t.window.sikiyo[0], isright ? right : wrong);
        QCOMPARE(t.window.tokutenyotext, isright ? QStringLiteral(" 10") : QStringLiteral(" 0"));
    }

    // When startgame is called again the game stands at question three with a right and a wrong
    // mark, 10 points scored and 7 on show. None of that may survive. The four sets of draws serve
    // three questions and the new first one.
    void startgameInMidGameStartsOver()
    {
        table t;
        t.rnd.add(proportionals(4));
        t.g.startgame();
        t.g.judge(proportional);
        t.g.judge(inverse);
        t.ticks(3);
        t.g.startgame();

        QCOMPARE(t.marks(), QStringList(5, QString()));
        QCOMPARE(t.window.tokutenyotext, QStringLiteral(" 0"));
        QCOMPARE(t.window.tokutentext, QStringLiteral("10"));
        QCOMPARE(t.window.monbang, QString::fromUtf8("第 1問"));
        QCOMPARE(int(t.g.qnum), 1);
        QCOMPARE(t.window.interval, 2000);
    }

    // The empty log shows that the countdown is left alone too, since starting or stopping the
    // timer would add an interval entry.
    void choosingTheCheckedRangeAgainChangesNothing()
    {
        table t;
        t.rnd.add(proportionals(1));
        t.g.startgame();
        t.window.log.clear();
        t.g.selectrange(0);
        QVERIFY(t.box.seen.isEmpty());
        QCOMPARE(t.window.checked, (std::array<bool, 4>{true, false, false, false}));
        QCOMPARE(t.window.rangebutton, QString::fromUtf8("ｘの値：－２～２"));
        QVERIFY(t.window.log.isEmpty());
    }

    // The menu announces a change and keeps the countdown going; the table on
    // show keeps its values and the next question uses the new range.
    void theMenuChangesTheRangeForTheNextQuestion()
    {
        table t;
        t.rnd.add(proportionals(2));
        t.g.startgame();
        t.g.selectrange(1);

        QCOMPARE(int(t.shared.xrange), 1);
        QCOMPARE(t.window.checked, (std::array<bool, 4>{false, true, false, false}));
        QCOMPARE(t.window.checkcount(), 1);
        QCOMPARE(t.window.rangebutton, QString::fromUtf8("ｘの値：１～５"));
        QCOMPARE(t.box.seen.size(), 1);
        QCOMPARE(t.box.seen[0].text,
                 QString::fromUtf8("ｘの値を １～５ の範囲にします。\r「スタート」ボタンをクリックしてください。"));
        QCOMPARE(t.box.seen[0].title, QString::fromUtf8("ｘの値の変更"));
        QCOMPARE(t.box.seen[0].kind, notice::exclamation);
        QCOMPARE(t.box.seen[0].choice, notice::ok);
        QCOMPARE(t.window.interval, 2000);
        // The question on show still starts at x = -2; after the answer the next one starts at 1,
        // the new range's first value.
        QCOMPARE(t.window.mondai[0], QStringLiteral("-2"));
        t.g.judge(proportional);
        QCOMPARE(t.window.mondai[0], QStringLiteral(" 1"));
    }

    // The ranges go 1, 2, 3 and back to 0, so four presses return to the start. The single check
    // mark has to follow shared.xrange at every step.
    void theRangeButtonStepsRoundWithANoticeEachTime()
    {
        table t;
        QStringList buttons;
        for (int i = 0; i < 4; ++i) {
            t.g.nextrange();
            buttons << t.window.rangebutton;
            QCOMPARE(t.window.checkcount(), 1);
            QVERIFY(t.window.checked[t.shared.xrange]);
        }
        QCOMPARE(buttons, (QStringList{QString::fromUtf8("ｘの値：１～５"), QString::fromUtf8("ｘの値：－５～－１"),
                                       QString::fromUtf8("ｘの値：ランダム"), QString::fromUtf8("ｘの値：－２～２")}));
        QCOMPARE(t.box.seen.size(), 4);
        QCOMPARE(t.box.seen[3], notes::rangechange(QString::fromUtf8("－２～２")));
        QCOMPARE(int(t.shared.xrange), 0);
    }

    // The button stops the timer: the points stay where they were, a right
    // answer earns them, and the next question runs its countdown again.
    void theRangeButtonFreezesTheCountdown()
    {
        table t;
        t.rnd.add(proportionals(2));
        t.g.startgame();
        t.ticks(3);
        t.g.nextrange();
        // Unlike the menu, which leaves the interval at 2000, the button sets it to 0. Answering
        // the question starts the timer again.
        QCOMPARE(t.window.interval, 0);
        QCOMPARE(t.window.tokutentext, QStringLiteral(" 7"));
        t.g.judge(proportional);
        QCOMPARE(t.window.tokutenyotext, QStringLiteral(" 7"));
        QCOMPARE(t.window.interval, 2000);
        QCOMPARE(t.window.mondai[0], QStringLiteral(" 1"));
    }

    // The range is changed during question one, which keeps its old table, so the game ends under
    // a range its first question did not use.
    void aGameIsFiledUnderTheRangeCurrentAtItsEnd()
    {
        table t;
        t.rnd.add(proportionals(1));
        t.g.startgame();
        t.g.selectrange(3);
        // questions 2..5 on the random range: x0 and four steps each
        for (int i = 0; i < 4; ++i)
            t.rnd.add(drawsof(proportional) + QList<float>{on(3, 9), on(0, 3), on(0, 3), on(0, 3), on(0, 3)});
        // No range has the number -1, so the check below fails if the ranking window never opens.
        // The range is read at the moment of opening, not after the game has returned.
        int rangeatend = -1;
        t.window.onranking = [&] { rangeatend = t.shared.xrange; };
        for (int i = 0; i < 5; ++i)
            t.g.judge(proportional);
        QCOMPARE(rangeatend, 3);
        QCOMPARE(int(t.shared.lastscore), 50);
        QCOMPARE(t.window.mondai[0], QStringLiteral("-4"));
        QCOMPARE(t.rnd.left(), 0);
    }
};

// Runs the test slots without creating an application object, so nothing here may rely on an event
// loop or a real timer.
QTEST_APPLESS_MAIN(games)
#include "test_game.moc"
