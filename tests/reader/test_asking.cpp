// What a screen reader is told without the focus moving, driven through the
// main window: each question's message, the points at their moments, what
// the keys ask for, the range's change.

#include "mainwindow.h"

#include "asking.h"
#include "spoken.h"

using namespace mainwindow;

class testasking : public QObject {
    Q_OBJECT

private slots:
    // The x row is said when it can be news to the pupil: the run's first
    // question, a change of range, the random range; within a fixed range
    // the next questions say only the y row, also those of a new game.
    void theXRowIsSaidOnlyWhereItIsNotTheLastQuestions_data()
    {
        QTest::addColumn<QList<int>>("ranges"); // of questions 1, 2, ...
        QTest::addColumn<QList<int>>("firstx"); // each question's first x, which tells its row
        QTest::addColumn<QList<bool>>("withx");
        QTest::newRow("a fixed range") << QList<int>{0, 0, 0} << QList<int>{-2, -2, -2} << QList<bool>{true, false, false};
        QTest::newRow("a change of range before question 3")
            << QList<int>{0, 0, 1, 1} << QList<int>{-2, -2, 1, 1} << QList<bool>{true, false, true, false};
        QTest::newRow("the random range, even with the same row")
            << QList<int>{3, 3, 3} << QList<int>{-4, -4, -6} << QList<bool>{true, true, true};
        QTest::newRow("a new game's first question, in the same range")
            << QList<int>{0, 0, 0} << QList<int>{-2, -2, -2} << QList<bool>{true, false, false};
        QTest::newRow("a new game's first question, in another range")
            << QList<int>{0, 0, 2} << QList<int>{-2, -2, -5} << QList<bool>{true, false, true};
    }
    void theXRowIsSaidOnlyWhereItIsNotTheLastQuestions()
    {
        QFETCH(QList<int>, ranges);
        QFETCH(QList<int>, firstx);
        QFETCH(QList<bool>, withx);
        asking a;
        const bool newgame = QByteArray(QTest::currentDataTag()).contains("new game");
        for (int i = 0; i < ranges.size(); ++i) {
            const int qnum = newgame && i == 2 ? 1 : i + 1;
            std::array<i16, 5> x;
            for (int k = 0; k < 5; ++k)
                x[k] = i16(firstx[i] + k);
            const QString said = a.opened(qnum, ranges[i], x, {1, 2, 3, 4, 5});
            QVERIFY2(said.startsWith(u"だい%1もん "_s.arg(qnum)), qPrintable(said));
            QCOMPARE(said.contains(u"エックス"_s), withx[i]);
            QVERIFY(said.endsWith(u"ワイ 1 2 3 4 5"_s));
            // T always gives the whole table.
            QVERIFY(a.table().startsWith(u"エックス"_s));
        }
    }

    // As a question opens, an x row of whole numbers one apart (every fixed
    // range's) is said by its ends; a random row with gaps value by value.
    void anXRowOneApartIsSaidByItsEnds_data()
    {
        QTest::addColumn<QList<int>>("x");
        QTest::addColumn<QString>("said");
        QTest::newRow("-5 to -1") << QList<int>{-5, -4, -3, -2, -1} << u"だい1もん エックス マイナス5から マイナス1 ワイ 1 2 3 4 5"_s;
        QTest::newRow("1 to 5") << QList<int>{1, 2, 3, 4, 5} << u"だい1もん エックス 1から 5 ワイ 1 2 3 4 5"_s;
        QTest::newRow("random, with gaps") << QList<int>{-4, -1, 3, 5, 6}
                                           << u"だい1もん エックス マイナス4 マイナス1 3 5 6 ワイ 1 2 3 4 5"_s;
    }
    void anXRowOneApartIsSaidByItsEnds()
    {
        QFETCH(QList<int>, x);
        QFETCH(QString, said);
        asking a;
        std::array<i16, 5> row;
        for (int k = 0; k < 5; ++k)
            row[k] = i16(x[k]);
        QCOMPARE(a.opened(1, 3, row, {1, 2, 3, 4, 5}), said);
        QVERIFY(a.table().startsWith(u"エックス "_s + reader::said(double(x[0])) + u' ' + reader::said(double(x[1]))));
    }

    // The points are announced as they fall to 5 and to 1, not when a
    // question sets them to 10, and R says the points as they stand.
    void thePointsAreAnnouncedAtTheirMomentsAndRSaysThemAsTheyStand()
    {
        asking a;
        QCOMPARE(a.points(), u"てんすう なし"_s);
        QCOMPARE(a.now(), QString());
        QCOMPARE(a.counted(10), QString());
        a.opened(1, 0, {-2, -1, 0, 1, 2}, {4, 2, std::nullopt, -2, -4});
        QStringList said;
        for (int p = 9; p >= 0; --p)
            if (QString s = a.counted(p); !s.isEmpty())
                said << s;
        QCOMPARE(said, (QStringList{u"のこり 5てん"_s, u"のこり 1てん"_s}));
        QCOMPARE(a.now(), u"だい1もん エックス マイナス2 マイナス1 0 1 2 ワイ 4 2 なし マイナス2 マイナス4 のこり 0てん"_s);
        QCOMPARE(a.counted(10), QString()); // the next question's 10
        a.ended();
        QCOMPARE(a.now(), QString());
        QCOMPARE(a.points(), u"てんすう なし"_s);
    }

    // What a reader is sent without the pupil moving the focus, through
    // questions' lives: each question opens with one message, its number and
    // its table in the words a Japanese voice reads (kana and digits), with
    // the result of the last one before it; the x row only where it is not
    // the last question's; the points only at 5 and 1.
    // The events are recorded as they go out, with their names then.
    void theReaderHearsOneMessageAQuestionAndThePointsAtTwoMoments()
    {
        program p;
        p.rnd.add(timesone + sixover + squareplusx + timesminusfour);
        p.click(QStringLiteral("Command1"));
        QStringList heard{p.heard()};
        for (int t = 0; t < 9; ++t) { // 9 down to 1: the moments 5 and 1 are announced
            p.now += 2000;
            QVERIFY(p.tick());
            heard << p.heard();
        }
        p.answer(0);
        heard << p.heard();
        for (int t = 0; t < 11; ++t) { // question 2 runs out
            p.now += 2000;
            QVERIFY(p.tick());
            heard << p.heard();
        }
        p.answer(0); // y = x * x + x is neither
        heard << p.heard();
        const QStringList want{
            u"だい1もん エックス マイナス2から 2 ワイ マイナス2 マイナス1 0 1 2"_s,
            u"のこり 5てん"_s,
            u"のこり 1てん"_s,
            u"せいかい だい2もん ワイ マイナス3 マイナス6 なし 6 3"_s,
            u"のこり 5てん"_s,
            u"のこり 1てん"_s,
            u"じかんぎれ だい3もん ワイ 2 0 0 2 6"_s,
            u"ふせいかい だい4もん ワイ 8 4 0 マイナス4 マイナス8"_s};
        QCOMPARE(heard, want);
    }

    // A message given while the last one is still being spoken would wait
    // behind it: the points' moments are dropped then, and come when the
    // voice is free. What the pupil asks for always comes.
    void aPointsMomentDuringALongerMessageIsDroppedNotQueued_data()
    {
        QTest::addColumn<int>("askedat");  // ms after the question opened: the table asked again (T)
        QTest::addColumn<QStringList>("want");
        const QString table = u"エックス マイナス2 マイナス1 0 1 2 ワイ マイナス2 マイナス1 0 1 2"_s;
        QTest::newRow("asked at 1 s: spoken by 10 s, the 5 comes")
            << 1000 << QStringList{table, u"のこり 5てん"_s, u"のこり 1てん"_s};
        QTest::newRow("asked at 5 s: still spoken at 10 s, the 5 is dropped")
            << 5000 << QStringList{table, u"のこり 1てん"_s};
    }
    void aPointsMomentDuringALongerMessageIsDroppedNotQueued()
    {
        QFETCH(int, askedat);
        QFETCH(QStringList, want);
        program p;
        p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        p.heard();
        QStringList heard;
        for (int ms = 0; ms <= 20000; ms += 1000) {
            p.now = ms;
            if (ms == askedat) {
                p.key(Qt::Key_T);
                heard << p.heard();
            }
            if (ms > 0 && ms % 2000 == 0) {
                QVERIFY(p.tick());
                heard << p.heard();
            }
        }
        QCOMPARE(heard, want);
    }

    // The keys a pupil asks with: R what holds now (the question, its whole
    // table and the points as they stand), T the table, P the points left;
    // before a game there is nothing to read.
    void keysRepeatTheLastMessageTheTableAndThePoints_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("said");
        const QString question = u"だい1もん エックス マイナス2 マイナス1 0 1 2 ワイ マイナス3 マイナス6 なし 6 3"_s;
        QTest::newRow("R after the question opened") << true << 0 << int(Qt::Key_R) << question + u" のこり 10てん"_s;
        QTest::newRow("R after the points fell to 5") << true << 5 << int(Qt::Key_R) << question + u" のこり 5てん"_s;
        QTest::newRow("R after the points fell past 5: not the announced 5")
            << true << 6 << int(Qt::Key_R) << question + u" のこり 4てん"_s;
        QTest::newRow("T") << true << 3 << int(Qt::Key_T) << u"エックス マイナス2 マイナス1 0 1 2 ワイ マイナス3 マイナス6 なし 6 3"_s;
        QTest::newRow("P at 7 points") << true << 3 << int(Qt::Key_P) << u"のこり 7てん"_s;
        QTest::newRow("P at 0 points") << true << 10 << int(Qt::Key_P) << u"のこり 0てん"_s;
        QTest::newRow("T before a game") << false << 0 << int(Qt::Key_T) << u"ひょう なし"_s;
        QTest::newRow("P before a game") << false << 0 << int(Qt::Key_P) << u"てんすう なし"_s;
    }
    void keysRepeatTheLastMessageTheTableAndThePoints()
    {
        QFETCH(bool, started);
        QFETCH(int, ticks);
        QFETCH(int, key);
        QFETCH(QString, said);
        program p;
        p.rnd.add(sixover);
        if (started)
            p.click(QStringLiteral("Command1"));
        p.heard();
        for (int t = 0; t < ticks; ++t) {
            p.now += 2000;
            QVERIFY(p.tick());
            p.heard();
        }
        p.key(Qt::Key(key));
        QCOMPARE(p.heard(), QStringList{said});
    }

    // When a question opens, the focus stays where it is (スタート, say):
    // keys 1, 2 and 3 answer wherever it is, and a move would have a reader
    // read the panel and a button behind each table. Answering by key
    // leaves the focus where it is too.
    void theFocusStaysWhereItIsAsQuestionsOpen()
    {
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        p.rnd.add(timesone + sixover);
        const qsizetype from = p.events.size();
        p.key(Qt::Key_Return); // スタート has the focus as the window opens
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), p.button(QStringLiteral("Command1")));
        p.button(QStringLiteral("kotae(4)"))->setFocus();
        p.key(Qt::Key_1);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), p.button(QStringLiteral("kotae(4)")));
        int shown = 0, moved = 0;
        for (qsizetype i = from; i < p.events.size(); ++i) {
            shown += p.events[i].type == QAccessible::ObjectShow && p.events[i].role == QAccessible::Notification;
            moved += p.events[i].type == QAccessible::Focus;
        }
        QCOMPARE(shown, 2); // the two questions' messages
        QCOMPARE(moved, 1); // the pupil's own move to kotae(4)
    }

    // The range button's new name reaches a reader as an announcement: the
    // change event Qt sends for a button carries an object, which readers
    // cannot speak. Start-up sets it silently.
    void aChangeOfRangeIsAnnounced_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("said");
        QTest::newRow("the button") << "Command3" << u"エックスの はんい 1から5"_s;
        QTest::newRow("the menu, to −5 to −1") << "en(2)" << u"エックスの はんい マイナス5から マイナス1"_s;
        QTest::newRow("the menu, to random") << "en(3)" << u"エックスの はんい ランダム"_s;
    }
    void aChangeOfRangeIsAnnounced()
    {
        QFETCH(QString, step);
        QFETCH(QString, said);
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        QCOMPARE(p.heard(), QStringList());
        if (step.startsWith(QLatin1String("en")))
            p.action(step)->trigger();
        else
            p.click(step);
        QCOMPARE(p.heard(), QStringList{said});
    }

};

QTEST_MAIN(testasking)
#include "test_asking.moc"
