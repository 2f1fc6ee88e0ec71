// The main window driven as a player drives it: clicks on its real buttons
// and menu items, keys, the countdown's ticks sent through its real timer,
// the marks and scores read back from its real labels. The game's random
// draws are scripted and its notices recorded; the ranking file lies in a
// temporary program directory.

#include "mainwindow.h"

using namespace mainwindow;


class testform1 : public QObject {
    Q_OBJECT

private slots:
    void startsIdleWithThreeDisabledAnswersAndTheFirstRangeChecked()
    {
        program p;
        QCOMPARE(p.form->windowTitle(), QStringLiteral(u"１年ソミルタ1（Pelno)"));
        QCOMPARE(p.form->centralWidget()->size(), QSize(580, 401));
        QCOMPARE(p.rnd.seeded, 1);
        for (int i = 0; i < 5; ++i) {
            QPushButton *k = p.button(QStringLiteral("kotae(%1)").arg(i));
            QVERIFY2(!k->isEnabled(), qPrintable(k->objectName()));
            QCOMPARE(k->isVisible(), i != 2 && i != 3);
        }
        for (int i = 0; i < 4; ++i)
            QCOMPARE(p.action(QStringLiteral("en(%1)").arg(i))->isChecked(), i == 0);
        QCOMPARE(p.button(QStringLiteral("Command3"))->text(), QStringLiteral(u"ｘの値：－２～２"));
        QCOMPARE(p.text(QStringLiteral("tokuten")), QStringLiteral(u"点"));
        QCOMPARE(p.score(), QStringLiteral(u"得点"));
        QCOMPARE(p.text(QStringLiteral("monbang")), QStringLiteral(u"番  号"));
        QVERIFY(!p.timer()->isActive());
        QCOMPARE(p.timer()->timerType(), Qt::PreciseTimer);
        QCOMPARE(QApplication::focusWidget(), p.button(QStringLiteral("Command1")));
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        QCOMPARE(p.notes.seen.first(), notes::start());
    }

    // A missed question's "×", the points and the next question are painted
    // before the bell rings (its first ring opens the sound library, which
    // takes several milliseconds), and the last question's "×" before the
    // ranking window is made.
    void aMissedQuestionIsPaintedBeforeTheBellRingsAndTheRankingWindowOpens()
    {
        program p;
        struct watch final : QObject, bell {
            program &p;
            QHash<QString, QString> painted;     // what a control showed when last painted
            QList<QHash<QString, QString>> rings; // painted, at each ring
            QHash<QString, QString> atranking;    // painted, when the ranking window opened
            explicit watch(program &p) : p(p) {}
            void ring() override { rings << painted; }
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    if (auto *l = qobject_cast<QLabel *>(o))
                        painted[l->objectName()] = l->text();
                if (e->type() == QEvent::Show && qobject_cast<Form3 *>(o) && atranking.isEmpty())
                    atranking = painted;
                return false;
            }
        } w(p);
        p.form->setbell(w);
        qApp->installEventFilter(&w);
        p.rnd.add(timesone + timesone + timesone + timesone + timesone);
        p.click(QStringLiteral("Command1"));
        QTest::qWait(20);
        for (int q = 1; q <= 5; ++q) {
            for (int t = 0; t < 10; ++t)
                QVERIFY(p.tick());
            QTest::qWait(5);
            if (q == 5)
                whenranking([](Form3 *) {});
            QVERIFY(p.tick()); // the time-out; the fifth returns when the ranking window has closed
            if (q < 5)
                QCOMPARE(w.rings.size(), q - 1); // not from inside the tick
            QTRY_COMPARE(w.rings.size(), q);
            const auto &seen = w.rings.last();
            QCOMPARE(seen.value(QStringLiteral("sikiyo(%1)").arg(q - 1)), QStringLiteral(u"×"));
            if (q < 5) {
                QCOMPARE(seen.value(QStringLiteral("tokuten")), QStringLiteral("10"));
                QCOMPARE(seen.value(QStringLiteral("monbang")), QStringLiteral(u"第 %1問").arg(q + 1));
            }
        }
        QTRY_VERIFY(!w.atranking.isEmpty());
        QCOMPARE(w.atranking.value(QStringLiteral("sikiyo(4)")), QStringLiteral(u"×"));
        qApp->removeEventFilter(&w);
    }

    // The bell rings once for every answer and once for every question
    // that runs out of time, and never for the countdown's other ticks.
    void theBellRingsForEveryAnswerAndEveryMissedQuestion()
    {
        program p;
        countingbell bell;
        p.form->setbell(bell);
        p.rnd.add(timesone + sixover + timesone + timesone + timesone);
        QList<int> rung;
        // The bell rings from the event loop, after the repaint.
        const auto settle = [] { QCoreApplication::sendPostedEvents(); };
        p.click(QStringLiteral("Command1"));
        settle();
        rung << bell.rung;
        p.answer(0); // right
        settle();
        rung << bell.rung;
        p.answer(0); // wrong
        settle();
        rung << bell.rung;
        for (int t = 0; t < 10; ++t)
            QVERIFY(p.tick());
        settle();
        rung << bell.rung;
        QVERIFY(p.tick()); // too late
        settle();
        rung << bell.rung;
        QVERIFY(p.tick());
        p.answer(4); // wrong, after a tick
        settle();
        rung << bell.rung;
        whenranking([](Form3 *) {}); // closed as it comes
        for (int t = 0; t < 11; ++t)
            QVERIFY(p.tick()); // the last question missed: the game ends
        settle();
        rung << bell.rung;
        QCOMPARE(rung, (QList<int>{0, 1, 2, 2, 3, 4, 5}));
        QCOMPARE(p.marks(), QStringLiteral(u"○××××"));
    }

    void theRangeMenuAndButtonMoveTheCheckMarkAndAnnounce_data()
    {
        QTest::addColumn<QStringList>("steps"); // "en(i)" or "Command3"
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("buttontext");
        QTest::addColumn<int>("announced");
        QTest::newRow("the menu picks another range") << QStringList{"en(2)"} << 2 << u"ｘの値：－５～－１"_s << 1;
        QTest::newRow("the menu picks the checked range again") << QStringList{"en(0)"} << 0 << u"ｘの値：－２～２"_s
                                                               << 0;
        QTest::newRow("the button steps to the next range") << QStringList{"Command3"} << 1 << u"ｘの値：１～５"_s
                                                            << 1;
        QTest::newRow("four clicks on the button come back to the first range")
            << QStringList{"Command3", "Command3", "Command3", "Command3"} << 0 << u"ｘの値：－２～２"_s << 4;
        QTest::newRow("the button steps on from a range the menu chose")
            << QStringList{"en(3)", "Command3"} << 0 << u"ｘの値：－２～２"_s << 2;
    }
    void theRangeMenuAndButtonMoveTheCheckMarkAndAnnounce()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, range);
        QFETCH(QString, buttontext);
        QFETCH(int, announced);
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        for (const QString &s : steps) {
            if (s.startsWith(QLatin1String("en")))
                p.action(s)->trigger();
            else
                p.click(s);
        }
        QCOMPARE(p.shared.xrange, range);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(p.action(QStringLiteral("en(%1)").arg(i))->isChecked(), i == range);
        QCOMPARE(p.button(QStringLiteral("Command3"))->text(), buttontext);
        QCOMPARE(p.notes.titles().count(rangechange), announced);
    }

    void theRangeButtonFreezesTheCountdownAndTheMenuDoesNot()
    {
        program p;
        p.rnd.add(timesone + sixover + timesone);
        p.click(QStringLiteral("Command1"));
        QVERIFY(p.tick());
        p.action(QStringLiteral("en(1)"))->trigger();
        QVERIFY(p.timer()->isActive());
        QCOMPARE(p.text(QStringLiteral("mondai(0)")), QStringLiteral("-2")); // the open question keeps its table
        p.click(QStringLiteral("Command3"));
        QVERIFY(!p.timer()->isActive());
        QCOMPARE(p.text(QStringLiteral("tokuten")), QStringLiteral(" 9"));
        p.answer(0); // a right answer earns the frozen points
        QCOMPARE(p.score(), QStringLiteral(" 9"));
        QVERIFY(p.timer()->isActive());
        QCOMPARE(p.text(QStringLiteral("mondai(0)")), QStringLiteral("-5")); // range 2 from the next question
    }

    // Keys 1, 2 and 3, on the top row or the keypad, answer with the first,
    // second and third visible answer while a question is open, as a click
    // on it would, wherever the focus is in the window; a held key answers
    // once. Before a game they do nothing. The key moves no focus itself.
    void keysOneTwoThreeAnswerWithTheVisibleAnswers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<float>>("draws");
        QTest::addColumn<QString>("mark");
        QTest::newRow("1 for proportional, right") << int(Qt::Key_1) << 0 << timesone << u"○"_s;
        QTest::newRow("keypad 1") << int(Qt::Key_1) << int(Qt::KeypadModifier) << timesone << u"○"_s;
        QTest::newRow("2 for inversely proportional, right") << int(Qt::Key_2) << 0 << sixover << u"○"_s;
        QTest::newRow("keypad 2, wrong") << int(Qt::Key_2) << int(Qt::KeypadModifier) << timesone << u"×"_s;
        QTest::newRow("3 for neither, the fifth button, right") << int(Qt::Key_3) << 0 << squareplusx << u"○"_s;
        QTest::newRow("keypad 3, wrong") << int(Qt::Key_3) << int(Qt::KeypadModifier) << sixover << u"×"_s;
    }
    void keysOneTwoThreeAnswerWithTheVisibleAnswers()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<float>, draws);
        QFETCH(QString, mark);
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        p.rnd.add(timesone); // before a game: no answer, no draw
        p.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(p.marks(), QStringLiteral("_____"));
        QCOMPARE(p.rnd.left(), 2);
        p.rnd = scriptedrandom();
        p.rnd.add(draws + timesone);
        p.click(QStringLiteral("Command1"));
        p.heard(); // the question's message out
        p.button(QStringLiteral("Command5"))->setFocus(); // the focus anywhere in the window
        QVERIFY(p.tick());
        p.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(p.marks(), mark + QStringLiteral("____"));
        QCOMPARE(p.score(), mark == u"○" ? QStringLiteral(" 9") : QStringLiteral(" 0"));
        QCOMPARE(p.text(QStringLiteral("monbang")), QStringLiteral(u"第 2問"));
        // The next question leaves the focus where it was.
        QCOMPARE(QApplication::focusWidget(), p.button(QStringLiteral("Command5")));
        // Held down, the key repeats: the second question is not answered by it.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
        QApplication::sendEvent(p.form, &repeat);
        QCOMPARE(p.marks(), mark + QStringLiteral("____"));
    }

    // F10 opens the menu bar's first menu, as on every desktop.
    void f10OpensTheFirstMenu()
    {
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        p.key(Qt::Key_F10);
        auto *m1 = child<QMenu>(p.form, "m1");
        QTRY_VERIFY(m1->isVisible());
        QCOMPARE(p.form->menuBar()->activeAction(), m1->menuAction());
        m1->close();
    }

    // A key held down repeats: only its first press clicks.
    void aHeldEnterPressesTheButtonOnce()
    {
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        p.rnd.add(timesone + sixover);
        QTest::keyPress(p.form->windowHandle(), Qt::Key_Return);
        for (int i = 0; i < 3; ++i) { // as the keyboard repeats a held key, to the button that has the focus
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        }
        QTest::keyRelease(p.form->windowHandle(), Qt::Key_Return);
        QCOMPARE(p.text(QStringLiteral("monbang")), QStringLiteral(u"第 1問"));
        QCOMPARE(p.rnd.left(), 3); // the second game's first question was not drawn
    }
};

QTEST_MAIN(testform1)
#include "test_form1.moc"
