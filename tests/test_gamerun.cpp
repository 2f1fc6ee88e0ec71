// One run of the game around its main window (gamerun): the ranking window
// at a game's end and for viewing, the help window, the start notice's
// greeting, the notices held while open, the file work, and the end of the
// program. Driven as a player drives it, through the main window's real
// buttons, menus and keys, with the game's draws scripted, its notices
// recorded and the ranking file in a temporary program directory.

#include "mainwindow.h"

#include <QInputMethodEvent>

using namespace mainwindow;

class testgamerun : public QObject {
    Q_OBJECT

private slots:
    // Five questions: right at once, right after one tick, right on the
    // "neither" button after two, wrong after three, right at once; then the
    // ranking window takes a name typed key by key and Enter, and the two
    // notices follow it, the start notice first.
    void aWholeGameCountsDownMarksScoresAndStoresTheName()
    {
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        // Before the first game a reader hears the keys with the start notice.
        QCOMPARE(reader::noticewords(notes::start()),
                 u"スタート ボタンで はじまります キー 1 ひれい 2 はんぴれい 3 どちらでもない"_s);
        QStringList events;
        p.notes.onshow = [&](const notice &n) {
            events << n.title + (visiblerankings() ? QStringLiteral(" over the ranking window") : QString());
        };
        p.rnd.add(timesone + sixover + squareplusx + timesminusfour + minuseighteenover);

        p.click(QStringLiteral("Command1"));
        QCOMPARE(p.score(), QStringLiteral(" 0"));
        QCOMPARE(p.text(QStringLiteral("monbang")), QStringLiteral(u"第 1問"));
        QCOMPARE(p.text(QStringLiteral("tokuten")), QStringLiteral("10"));
        QCOMPARE(p.text(QStringLiteral("mondai(0)")), QStringLiteral("-2"));
        QCOMPARE(p.text(QStringLiteral("mondai(4)")), QStringLiteral(" 2"));
        QCOMPARE(p.yrow(), (QStringList{"-2", "-1", " 0", " 1", " 2"}));
        QVERIFY(p.timer()->isActive());
        QCOMPARE(p.timer()->interval(), 2000);
        p.answer(0);
        QCOMPARE(p.marks(), QStringLiteral(u"○____"));
        QCOMPARE(p.score(), QStringLiteral(" 10"));

        QCOMPARE(p.text(QStringLiteral("monbang")), QStringLiteral(u"第 2問"));
        QCOMPARE(p.yrow(), (QStringList{"-3", "-6", u" ×"_s, " 6", " 3"}));
        QVERIFY(p.tick());
        QCOMPARE(p.text(QStringLiteral("tokuten")), QStringLiteral(" 9"));
        p.answer(1);
        QCOMPARE(p.marks(), QStringLiteral(u"○○___"));
        QCOMPARE(p.score(), QStringLiteral(" 19"));

        QCOMPARE(p.yrow(), (QStringList{" 2", " 0", " 0", " 2", " 6"}));
        QVERIFY(p.tick());
        QVERIFY(p.tick());
        QCOMPARE(p.text(QStringLiteral("tokuten")), QStringLiteral(" 8"));
        p.answer(4);
        QCOMPARE(p.marks(), QStringLiteral(u"○○○__"));
        QCOMPARE(p.score(), QStringLiteral(" 27"));

        QCOMPARE(p.yrow(), (QStringList{" 8", " 4", " 0", "-4", "-8"}));
        for (int t = 0; t < 3; ++t)
            QVERIFY(p.tick());
        QCOMPARE(p.text(QStringLiteral("tokuten")), QStringLiteral(" 7"));
        p.answer(1);
        QCOMPARE(p.marks(), QStringLiteral(u"○○○×_"));
        QCOMPARE(p.score(), QStringLiteral(" 27"));

        QCOMPARE(p.text(QStringLiteral("monbang")), QStringLiteral(u"第 5問"));
        QCOMPARE(p.yrow(), (QStringList{" 9", " 18", u" ×"_s, "-18", "-9"}));
        QStringList rowseen;
        bool sawrankingmodal = false;
        whenranking([&](Form3 *f) {
            sawrankingmodal = f->isModal();
            QCOMPARE(child<QLabel>(f, "jikan9")->text(), QStringLiteral(" 37"));
            QCOMPARE(child<QLabel>(f, "Label6")->text(), QStringLiteral(u" 1番です。名前を入力して下さい。"));
            QLabel *row = child<QLabel>(f, "namae(0)");
            rowseen << row->text();
            QLineEdit *box = child<QLineEdit>(f, "Text1");
            QCOMPARE(QApplication::focusWidget(), box);
            for (QChar c : QStringLiteral("Ken")) {
                QTest::keyClick(box, c.toLatin1());
                rowseen << row->text();
            }
            QTest::keyClick(box, Qt::Key_Return);
        });
        p.answer(1); // returns once the ranking window has closed and the notices are answered
        QVERIFY(sawrankingmodal);
        QCOMPARE(rowseen, (QStringList{u"ここです！"_s, "K", "Ke", "Ken"}));
        // The notice that follows tells a reader first that the name was stored.
        QCOMPARE(reader::noticewords(notes::start()), u"Ken で とうろく しました スタート ボタンで はじまります"_s);
        QCOMPARE(p.marks(), QStringLiteral(u"○○○×○"));
        QCOMPARE(p.score(), QStringLiteral(" 37"));
        QCOMPARE(p.shared.lastscore, 37);
        QCOMPARE(events, (QStringList{start, restart}));
        for (int i = 0; i < 5; ++i)
            QVERIFY(!p.button(QStringLiteral("kotae(%1)").arg(i))->isEnabled());
        QVERIFY(!p.timer()->isActive());
        QCOMPARE(p.rnd.left(), 0);

        const QByteArray bytes = contents(p.file());
        QCOMPARE(bytes.size(), 900);
        QCOMPARE(recordof(bytes, 1), record(field("Ken       "), 37));
        QCOMPARE(recordof(bytes, 2), record(zeros(), 0));
        QCOMPARE(recordof(bytes, 22), record(spaces(), 0));

        // The main window's activation after the ranking window finds its
        // notice given already.
        QTest::qWait(100);
        QCOMPARE(p.notes.titles(), (QStringList{start, start, restart}));
    }

    // A name longer than its record takes is cut by the store after the
    // last whole character that fits; a reader hears, after the save, the
    // name as it was stored, not as it was typed.
    void theSavedNameIsSaidAsTheStoreTookIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored"); // the record's name field
        QTest::addColumn<QString>("said");
        QTest::newRow("fourteen letters") << u"Mimiabcdefghij"_s << field("Mimiabcdef") << u"Mimiabcdef"_s;
        QTest::newRow("six kana, two bytes each")
            << u"あいうえおか"_s << field("\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8") << u"あいうえお"_s;
        QTest::newRow("a letter and five kana: the last kana has no room")
            << u"aあいうえお"_s << field("a\x82\xa0\x82\xa2\x82\xa4\x82\xa6 ") << u"aあいうえ"_s;
    }
    void theSavedNameIsSaidAsTheStoreTookIt()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, said);
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        for (int q = 0; q < 5; ++q)
            p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        for (int q = 0; q < 4; ++q)
            p.answer(0);
        QString shown;
        whenranking([&](Form3 *f) {
            QLineEdit *box = child<QLineEdit>(f, "Text1");
            QInputMethodEvent done; // as an input method hands a composed text over
            done.setCommitString(typed);
            QCoreApplication::sendEvent(box, &done);
            shown = child<QLabel>(f, "namae(0)")->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        p.answer(0);
        QCOMPARE(shown, typed); // the row shows the whole typed text until it is stored
        QTRY_COMPARE(recordof(contents(p.file()), 1), record(stored, 50));
        QCOMPARE(reader::noticewords(notes::start()), said + u" で とうろく しました スタート ボタンで はじまります"_s);
    }

    void aGameEndedByTimeOutMarksEveryQuestionAndShowsOnlyTheStartNotice()
    {
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        for (int q = 0; q < 5; ++q)
            p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        bool sawempty = false;
        whenranking([&](Form3 *f) {
            // A reader hears the score that did not reach the list with 戻る.
            sawempty = child<QLabel>(f, "jikan9")->text() == QStringLiteral(" 0")
                    && child<QLineEdit>(f, "Text1")->isHidden()
                    && child<QPushButton>(f, "Command1")->accessibleName()
                           == u"とくてん 0てん ベスト5には はいりませんでした もどる"_s;
            QTest::mouseClick(child<QPushButton>(f, "Command1"), Qt::LeftButton);
        });
        for (int q = 1; q <= 5; ++q) {
            QCOMPARE(p.text(QStringLiteral("monbang")), QStringLiteral(u"第 %1問").arg(q));
            for (int t = 0; t < 10; ++t)
                QVERIFY(p.tick());
            QCOMPARE(p.text(QStringLiteral("tokuten")), QStringLiteral(" 0"));
            QVERIFY(p.tick()); // 22 s: too late
        }
        QVERIFY(sawempty);
        QCOMPARE(p.marks(), QStringLiteral(u"×××××"));
        QCOMPARE(p.score(), QStringLiteral(" 0"));
        QCOMPARE(p.shared.lastscore, 0);
        QVERIFY(!p.timer()->isActive());
        QVERIFY(!p.button(QStringLiteral("kotae(0)"))->isEnabled());
        QTest::qWait(100);
        QCOMPARE(p.notes.titles(), (QStringList{start, start}));
        QCOMPARE(contents(p.file()), QByteArray(21 * 12, '\0') + blanktail()); // made blank when seen; nothing placed, nothing written
        QCOMPARE(p.entries(), 0);
    }

    void viewingTheListMidGamePlacesNothingAndTheCountdownGoesOn_data()
    {
        QTest::addColumn<bool>("frommenu");
        QTest::newRow("the score button") << false;
        QTest::newRow("the menu item 一覧") << true;
    }
    void viewingTheListMidGamePlacesNothingAndTheCountdownGoesOn()
    {
        QFETCH(bool, frommenu);
        program p;
        write(p.file(), earlierfile(blanktail()));
        const QByteArray before = contents(p.file());
        p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        QVERIFY(p.tick());
        p.shared.lastscore = 12; // left from an earlier game
        auto view = [&] {
            if (frommenu)
                p.action(QStringLiteral("m1c"))->trigger();
            else
                p.click(QStringLiteral("tokutenyo"));
        };
        view();
        Form3 *f = toplevel<Form3>(QStringLiteral("Form3"));
        QVERIFY(f);
        QVERIFY(!f->isModal());
        QTRY_VERIFY(f->islisted());
        QCOMPARE(p.shared.lastscore, 0);
        QCOMPARE(child<QLabel>(f, "namae(0)")->text(), QStringLiteral(u"やまだ    ")); // the field's fill shows as spaces
        QCOMPARE(child<QLabel>(f, "jikan(0)")->text(), QStringLiteral("48"));
        QVERIFY(child<QLineEdit>(f, "Text1")->isHidden());
        QVERIFY(p.timer()->isActive());
        QVERIFY(p.tick());
        QCOMPARE(p.text(QStringLiteral("tokuten")), QStringLiteral(" 8"));

        view(); // one window: it comes forward and is not loaded again
        QCOMPARE(toplevel<Form3>(QStringLiteral("Form3")), f);
        QCOMPARE(visiblerankings(), 1);

        QTest::mouseClick(child<QPushButton>(f, "Command1"), Qt::LeftButton);
        QVERIFY(!f->isVisible());
        QCOMPARE(p.lists(), before.left(21 * 12));
        QCOMPARE(p.entries(), 0);
    }

    void aGameEndingWhileTheListIsViewedLoadsTheRankingWindowAnew()
    {
        program p;
        for (int q = 0; q < 5; ++q)
            p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        for (int q = 0; q < 4; ++q)
            p.answer(0);
        p.click(QStringLiteral("tokutenyo"));
        QPointer<Form3> viewing = toplevel<Form3>(QStringLiteral("Form3"));
        QVERIFY(viewing);
        p.form->activateWindow(); // back to the game to answer the last question
        QVERIFY(QTest::qWaitForWindowActive(p.form));

        bool placed = false;
        int open = 0;
        whenranking([&](Form3 *f) {
            open = visiblerankings();
            placed = f != viewing && child<QLabel>(f, "namae(0)")->text() == QStringLiteral(u"ここです！");
            QTest::keyClicks(child<QLineEdit>(f, "Text1"), QStringLiteral("Ai"));
            QTest::keyClick(child<QLineEdit>(f, "Text1"), Qt::Key_Enter);
        });
        p.answer(0);
        QVERIFY(placed);
        QCOMPARE(open, 1);
        QVERIFY(!viewing || !viewing->isVisible());
        QCOMPARE(recordof(contents(p.file()), 1), record(field("Ai        "), 50));
    }

    void theHelpWindowIsMadeOnceAndItsBackButtonReturnsWithTheStartNotice_data()
    {
        QTest::addColumn<bool>("frommenu");
        QTest::newRow("the help button") << false;
        QTest::newRow("the menu item 説明") << true;
    }
    void theHelpWindowIsMadeOnceAndItsBackButtonReturnsWithTheStartNotice()
    {
        QFETCH(bool, frommenu);
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        auto help = [&] {
            if (frommenu)
                p.action(QStringLiteral("m5c"))->trigger();
            else
                p.click(QStringLiteral("helpyo"));
        };
        help();
        QPointer<Form2> f = toplevel<Form2>(QStringLiteral("Form2"));
        QVERIFY(f);
        QVERIFY(QTest::qWaitForWindowActive(f));
        QCOMPARE(f->windowTitle(), QStringLiteral(u"１年ソミルタ1(Pelno)"));
        QCOMPARE(f->size(), QSize(406, 491)); // the drawing's 443 px and a row for the keys
        QCOMPARE(child<QLabel>(f, "Label2")->text(),
                 QStringLiteral(u"　 中学１年の「関数関係」を  対応表から見つけるゲーム感覚の学習ソフトです。"));
        QCOMPARE(child<QLabel>(f, "Label6")->text(),
                 QStringLiteral(u"  ｘの値は，【－２～２】【１～５】【－５～－１】【ランダム】の場合があります。"));
        QVERIFY(child<QLabel>(f, "Label3")->text().endsWith(QStringLiteral(u"５問解いたら終わりです。")));
        QVERIFY(child<QLabel>(f, "Label4")->text().startsWith(QStringLiteral(u"　 問題が表示されたら，")));

        QTest::mouseClick(child<QPushButton>(f, "Command1"), Qt::LeftButton);
        QVERIFY(f->isHidden());
        QVERIFY(QTest::qWaitForWindowActive(p.form));
        QTRY_COMPARE(p.notes.titles(), (QStringList{start, start}));

        help();
        QCOMPARE(toplevel<Form2>(QStringLiteral("Form2")), f.data()); // the same window, shown again
    }

    void theHelpAndRankingWindowsOpenCentredOnTheMainWindow()
    {
        program p;
        p.form->move(40, 30);
        p.click(QStringLiteral("helpyo"));
        p.click(QStringLiteral("tokutenyo"));
        const QPoint centre = p.form->geometry().center();
        for (QWidget *w : {static_cast<QWidget *>(toplevel<Form2>(u"Form2"_s)),
                           static_cast<QWidget *>(toplevel<Form3>(u"Form3"_s))}) {
            QVERIFY(w);
            const QPoint off = w->geometry().center() - centre; // a pixel of rounding either way
            QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1, qPrintable(w->objectName()));
        }
    }

    // Centred with the size it has on the screen, not the size a window has
    // before its layout has run.
    void theMainWindowOpensInTheMiddleOfTheScreen()
    {
        QTemporaryDir dir;
        Module1 shared;
        scriptedrandom rnd;
        recordingnotices notes;
        gamerun run(shared, notes, rnd, dir.path());
        run.show();
        Form1 &form = run.window();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.centralWidget()->size(), QSize(580, 401));
        const QPoint off = form.frameGeometry().center() - form.screen()->availableGeometry().center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2 px off").arg(off.x()).arg(off.y())));
    }

    // The start notice greets a player coming from the help or the ranking
    // window, and nobody else: a window that is none of the game's stands
    // here for a notice or another program.
    void theStartNoticeComesOnlyFromTheGamesOwnWindows_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("notices");
        QTest::newRow("from the help window") << "help" << 1;
        QTest::newRow("from the ranking window, by a click on the main window") << "ranking" << 1;
        QTest::newRow("from the ranking window's 戻る") << "rankingback" << 1;
        QTest::newRow("from the ranking window's 初期化, either answer") << "rankingreset" << 1;
        QTest::newRow("from another window") << "other" << 0;
        QTest::newRow("from the help window by way of another window") << "help other" << 1;
    }
    void theStartNoticeComesOnlyFromTheGamesOwnWindows()
    {
        QFETCH(QString, from);
        QFETCH(int, notices);
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        QWidget other;
        other.setObjectName(QStringLiteral("other"));
        other.resize(100, 100);
        bool leftalready = false;
        for (const QString &step : from.split(QLatin1Char(' '))) {
            if (step == QLatin1String("help")) {
                p.click(QStringLiteral("helpyo"));
                QVERIFY(QTest::qWaitForWindowActive(toplevel<Form2>(QStringLiteral("Form2"))));
            } else if (step.startsWith(QLatin1String("ranking"))) {
                p.click(QStringLiteral("tokutenyo"));
                Form3 *f = toplevel<Form3>(QStringLiteral("Form3"));
                QVERIFY(QTest::qWaitForWindowActive(f));
                QTRY_VERIFY(f->islisted());
                if (step == QLatin1String("rankingback")) {
                    QTest::mouseClick(child<QPushButton>(f, "Command1"), Qt::LeftButton);
                    leftalready = true;
                } else if (step == QLatin1String("rankingreset")) {
                    p.notes.answers << notice::cancelbutton;
                    QTest::mouseClick(child<QPushButton>(f, "Command2"), Qt::LeftButton);
                    leftalready = true;
                }
            } else {
                other.show();
                other.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&other));
            }
        }
        if (!leftalready) {
            p.form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(p.form));
        } else {
            QTRY_VERIFY(p.form->isActiveWindow());
        }
        QTest::qWait(50);
        QCOMPARE(p.notes.titles().count(start) - 1, notices);
    }

    // Enter presses the button that has the focus, in each of the three
    // windows, sent to the window as the desktop sends a key; Space still
    // does it too.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("スタート as the main window opens, by Return") << "main" << int(Qt::Key_Return) << 0;
        QTest::newRow("スタート, by the keypad's Enter") << "main" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("スタート, by Space") << "main" << int(Qt::Key_Space) << 0;
        QTest::newRow("the help window's 戻る, by Return") << "help" << int(Qt::Key_Return) << 0;
        QTest::newRow("the help window's 戻る, by the keypad's Enter")
            << "help" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("the viewed list's 戻る, by Return") << "list" << int(Qt::Key_Return) << 0;
        QTest::newRow("the modal ranking window's 戻る after a game that scored 0, by Return")
            << "modal" << int(Qt::Key_Return) << 0;
        QTest::newRow("the modal ranking window's 戻る after a game that scored 0, by the keypad's Enter")
            << "modal" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, where);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const auto press = [&](QWidget *w) {
            QTest::keyClick(w->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        if (where == QLatin1String("main")) {
            p.rnd.add(timesone);
            QCOMPARE(QApplication::focusWidget(), p.button(QStringLiteral("Command1")));
            press(p.form);
            QCOMPARE(p.text(QStringLiteral("monbang")), QStringLiteral(u"第 1問"));
            QVERIFY(p.timer()->isActive());
        } else if (where == QLatin1String("help")) {
            p.click(QStringLiteral("helpyo"));
            QPointer<Form2> f = toplevel<Form2>(QStringLiteral("Form2"));
            QVERIFY(QTest::qWaitForWindowActive(f));
            QCOMPARE(QApplication::focusWidget(), child<QPushButton>(f, "Command1"));
            press(f);
            QVERIFY(f->isHidden());
            QVERIFY(QTest::qWaitForWindowActive(p.form));
        } else if (where == QLatin1String("list")) {
            p.click(QStringLiteral("tokutenyo"));
            QPointer<Form3> f = toplevel<Form3>(QStringLiteral("Form3"));
            QVERIFY(QTest::qWaitForWindowActive(f));
            QCOMPARE(QApplication::focusWidget(), child<QPushButton>(f, "Command1"));
            press(f);
            QVERIFY(!f || f->isHidden());
        } else {
            for (int q = 0; q < 5; ++q)
                p.rnd.add(timesone);
            p.click(QStringLiteral("Command1"));
            bool focused = false, left = false;
            whenranking([&](Form3 *f) {
                focused = QApplication::focusWidget() == child<QPushButton>(f, "Command1");
                QPointer<Form3> open(f);
                press(f);
                left = !open || open->isHidden();
            });
            for (int t = 0; t < 5 * 11; ++t)
                QVERIFY(p.tick());
            QVERIFY(focused);
            QVERIFY(left);
            QCOMPARE(p.marks(), QStringLiteral(u"×××××"));
        }
    }

    // The countdown ticks on while a notice is open, and the fifth question
    // can time out under it. The game's end then waits for the notice: the
    // window that asked it is still there when it returns, the player's
    // answer is carried out, and only then does the game's ranking window
    // come to place the score and take the name. The boxes are the real
    // message boxes, each running its own loop, over the window that asked.
    void aGameEndingUnderAnOpenNoticeWaitsForItThenPlacesTheScore_data()
    {
        QTest::addColumn<QString>("open"); // what is open when the fifth question times out
        QTest::addColumn<bool>("ok");      // the player's answer to it
        QTest::addColumn<bool>("waits");   // whether the ranking window comes only after it
        QTest::addColumn<int>("slot");     // the record that takes the game's 40 and its name
        QTest::addColumn<int>("other");    // another record, and what it holds afterwards
        QTest::addColumn<QByteArray>("otherbytes");
        const QByteArray yamada = record(field("\x82\xe2\x82\xdc\x82\xbe    "), 48);
        QTest::newRow("the viewed list's reset question, answered Cancel: nothing erased")
            << "reset" << false << true << 3 << 1 << yamada;
        QTest::newRow("the viewed list's reset question, answered OK: erased, then the score placed")
            << "reset" << true << true << 1 << 2 << record(spaces(), 0);
        QTest::newRow("the range-change notice: the score goes to the new range")
            << "range" << true << true << 7 << 6 << record(field("Ken       "), 44);
        QTest::newRow("the start notice after the help window")
            << "start" << true << true << 3 << 4 << record(field("\x97\xe9\x96\xd8\x89\xd4\x8e\x71  "), 35);
        QTest::newRow("the help window, with no notice: the ranking window comes at once")
            << "help" << true << false << 3 << 1 << yamada;
    }
    void aGameEndingUnderAnOpenNoticeWaitsForItThenPlacesTheScore()
    {
        QFETCH(QString, open);
        QFETCH(bool, ok);
        QFETCH(bool, waits);
        QFETCH(int, slot);
        QFETCH(int, other);
        QFETCH(QByteArray, otherbytes);
        program p;
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        write(p.file(), earlierfile(blanktail()));
        messagebox real;
        p.notes.through = &real;
        for (int q = 0; q < 5; ++q)
            p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        for (int q = 0; q < 4; ++q)
            p.answer(0); // 40 points, the fifth question open

        bool ended = false, placedatend = false, placed = false;
        QPointer<Form3> list;
        bool listthere = false;
        const auto timeout = [&] {
            for (int t = 0; t < 11; ++t)
                QVERIFY(p.tick());
            ended = p.marks() == QStringLiteral(u"○○○○×");
            placedatend = placed;
            listthere = list && list->isVisible();
        };
        const QString title = open == QLatin1String("reset") ? u"確認"_s
                            : open == QLatin1String("range") ? u"ｘの値の変更"_s
                                                             : u"スタート"_s;
        boxwatch w([&](QMessageBox *b) {
            if (!ended && open != QLatin1String("help") && b->windowTitle() == title) {
                timeout();
                boxwatch::press(b, ok ? QMessageBox::Ok : QMessageBox::Cancel);
            } else {
                boxwatch::press(b, QMessageBox::Ok);
            }
        });
        whenranking([&](Form3 *f) {
            placed = child<QLabel>(f, "jikan9")->text() == QStringLiteral(" 40");
            QTest::keyClicks(child<QLineEdit>(f, "Text1"), QStringLiteral("Mio"));
            QTest::keyClick(child<QLineEdit>(f, "Text1"), Qt::Key_Return);
        });

        if (open == QLatin1String("reset")) {
            p.click(QStringLiteral("tokutenyo"));
            list = toplevel<Form3>(QStringLiteral("Form3"));
            QVERIFY(QTest::qWaitForWindowActive(list));
            QTRY_VERIFY(list->islisted());
            QTest::mouseClick(child<QPushButton>(list, "Command2"), Qt::LeftButton); // returns with the answer
        } else if (open == QLatin1String("range")) {
            p.action(QStringLiteral("en(1)"))->trigger(); // returns with the answer
        } else {
            p.click(QStringLiteral("helpyo"));
            Form2 *help = toplevel<Form2>(QStringLiteral("Form2"));
            QVERIFY(QTest::qWaitForWindowActive(help));
            if (open == QLatin1String("help"))
                timeout();
            else
                QTest::mouseClick(child<QPushButton>(help, "Command1"), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ended && placed, 10000);
        QCOMPARE(placedatend, !waits);
        if (open == QLatin1String("reset"))
            QVERIFY(listthere); // the list stayed until its question was answered
        QTRY_COMPARE_WITH_TIMEOUT(recordof(contents(p.file()), slot), record(field("Mio       "), 40), 5000);
        QCOMPARE(recordof(contents(p.file()), other), otherbytes);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000); // the start notice answered
        QCOMPARE(modalrankings(), 0);
        QVERIFY(!w.overdue);
        if (waits)
            QCOMPARE(w.titles.first(), title);
        QCOMPARE(w.titles.last(), start); // the main window greets the player back from the ranking window
    }

    // A game that ends while the viewed list is still being read (the file
    // server is slow): the view window goes at once without placing
    // anything, the game's own window places the score, and its read and
    // save come after the view's read. The score is stored once, and the
    // best three of the run hold it once.
    void aGameEndingWhileTheViewedListIsReadStoresTheScoreOnce_data()
    {
        QTest::addColumn<bool>("undernotice"); // the game ends inside the range-change notice
        QTest::newRow("by the last answer") << false;
        QTest::newRow("by a time-out inside a notice") << true;
    }
    void aGameEndingWhileTheViewedListIsReadStoresTheScoreOnce()
    {
        QFETCH(bool, undernotice);
        gatedwork held;
        program p(&held);
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        for (int q = 0; q < 5; ++q)
            p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        for (int q = 0; q < 4; ++q)
            p.answer(0); // 40 points, the fifth question open
        p.click(QStringLiteral("tokutenyo"));
        QPointer<Form3> viewing = toplevel<Form3>(QStringLiteral("Form3"));
        QVERIFY(viewing && !viewing->islisted());
        p.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.form));

        int rankings = 0;
        whenranking([&](Form3 *f) {
            ++rankings;
            QTest::keyClicks(child<QLineEdit>(f, "Text1"), QStringLiteral("Ai"));
            QTest::keyClick(child<QLineEdit>(f, "Text1"), Qt::Key_Return);
        });
        if (undernotice) {
            // The view's read ends inside the notice, after the game did.
            p.notes.onshow = [&](const notice &n) {
                if (n.title != rangechange)
                    return;
                for (int t = 0; t < 11; ++t)
                    p.tick();
                held.open();
                QTest::qWait(300);
            };
            p.action(QStringLiteral("en(1)"))->trigger(); // the menu leaves the countdown running
            p.notes.onshow = nullptr;
        } else {
            QTimer::singleShot(300, [&] { held.open(); });
            p.answer(0);
        }
        QTRY_VERIFY(!QApplication::activeModalWidget() && rankings == 1 && !toplevel<Form3>(u"Form3"_s));
        QVERIFY(!viewing || !viewing->isVisible());
        const int score = undernotice ? 40 : 50;
        const int range = undernotice ? 1 : 0;
        const QByteArray bytes = contents(p.file());
        QCOMPARE(recordof(bytes, 5 * range + 1), record(field("Ai        "), i16(score)));
        QCOMPARE(recordof(bytes, 5 * range + 2), record(zeros(), 0));
        QCOMPARE(p.entries(), 1);
        QCOMPARE(p.shared.yourbest[range][0], i16(score));
        QCOMPARE(p.shared.yourbest[range][1], i16(0));
    }

    // The game's own window, made while the file server holds its read:
    // the main window takes no click meanwhile (no game starts inside the
    // wait); at the deadline the pupil is told the server does not answer,
    // the window goes, and the game can be closed at once.
    void aGamesWindowWhoseReadGetsNoAnswerSaysSoAndTheGameCanBeClosed()
    {
        gatedwork held;
        held.deadline = 1500;
        program p(&held);
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        for (int q = 0; q < 5; ++q)
            p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        for (int q = 0; q < 4; ++q)
            p.answer(0);
        bool startedinside = true, modal = false;
        QTimer::singleShot(500, [&] {
            Form3 *f = toplevel<Form3>(QStringLiteral("Form3"));
            modal = f && f->isModal() && !f->islisted() && QApplication::activeModalWidget() == f;
            // スタート clicked as the desktop delivers a click, to the window
            QPushButton *go = p.button(QStringLiteral("Command1"));
            QTest::mouseClick(p.form->windowHandle(), Qt::LeftButton, {},
                              go->mapTo(p.form, go->rect().center()));
            QCoreApplication::processEvents();
            startedinside = p.marks() != QStringLiteral(u"○○○○○");
        });
        p.answer(0); // returns once the ranking window has gone
        QVERIFY(modal);
        QVERIFY(!startedinside);
        QVERIFY(p.notes.seen.contains(notes::noanswer(p.dir.path())));
        QCOMPARE(p.shared.yourbest[0][0], i16(0)); // nothing placed
        QCOMPARE(p.shared.entered, i16(0));

        QTimer::singleShot(0, p.form, [&] { p.click(QStringLiteral("Command5")); });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        QElapsedTimer took;
        took.start();
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(took.elapsed() < 1000);
        QVERIFY(filethread::running()); // the read still waits for its server
        p.run.reset();                 // the windows go without waiting for it
        held.open();
        QTRY_VERIFY(!filethread::running());
    }

    // The program ends while the modal ranking window holds a typed name:
    // nothing is stored, no notice follows, and the windows go quietly.
    void quittingWhileATypedNameIsPendingStoresNothing()
    {
        program p;
        write(p.file(), earlierfile(blanktail()));
        const QByteArray before = contents(p.file());
        QTRY_COMPARE(p.notes.titles(), QStringList{start});
        for (int q = 0; q < 5; ++q)
            p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        for (int q = 0; q < 4; ++q)
            p.answer(0);
        bool typed = false;
        whenranking(
            [&](Form3 *f) {
                QTest::keyClicks(child<QLineEdit>(f, "Text1"), QStringLiteral("Zed"));
                typed = child<QLabel>(f, "namae(0)")->text() == QStringLiteral("Zed");
                p.run->quit();
            },
            false);
        QTimer::singleShot(0, p.form, [&] { p.answer(0); }); // 50 points: rank 1
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(typed);
        QCOMPARE(p.notes.titles(), QStringList{start}); // neither the start notice nor the restart notice
        QCOMPARE(p.lists(), before.left(21 * 12));
        p.run.reset(); // the windows go, the ranking window with its name
        QCOMPARE(p.lists(), before.left(21 * 12));
        QCOMPARE(p.entries(), 0);
    }

    void quittingEndsTheProgramAtOnceAndSavesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the Quit button") << "Command5";
        QTest::newRow("the menu item 終了") << "m1d";
        QTest::newRow("the main window's frame") << "close";
    }
    void quittingEndsTheProgramAtOnceAndSavesNothing()
    {
        QFETCH(QString, how);
        program p;
        write(p.file(), earlierfile(strangetail()));
        const QByteArray before = contents(p.file());
        p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        p.click(QStringLiteral("tokutenyo")); // the list open, the file read
        p.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.form));
        QTRY_COMPARE(p.notes.titles(), (QStringList{start, start})); // back from the ranking window
        const qsizetype seen = p.notes.seen.size();
        QTimer::singleShot(0, p.form, [&] {
            if (how == QLatin1String("close"))
                p.form->close();
            else if (how == QLatin1String("m1d"))
                p.action(how)->trigger();
            else
                p.click(how);
        });
        QTimer guard; // the program would have gone on
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(p.notes.seen.size(), seen);
        QCOMPARE(p.lists(), before.left(21 * 12));
        QCOMPARE(p.entries(), 0);
    }
};

QTEST_MAIN(testgamerun)
#include "test_gamerun.moc"
