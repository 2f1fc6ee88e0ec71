// What a screen reader finds in the windows: the table as two rows of
// cells, every control in its order of reading with a name the voice can
// say, the help window as a dialog of its texts.

#include "mainwindow.h"

using namespace mainwindow;

class testaccess : public QObject {
    Q_OBJECT

private slots:
    // A screen reader moves through the table cell by cell: two rows under
    // the headers ｘ and ｙ, each y under its x, each value read in the words
    // the voice says ("マイナス2"), a y that does not exist as "なし".
    void theReaderPairsEachXWithItsYInTheTable_data()
    {
        QTest::addColumn<QList<float>>("draws");
        QTest::addColumn<QStringList>("yrow");
        QTest::newRow("y = x") << timesone << QStringList{u"ワイ マイナス2"_s, u"ワイ マイナス1"_s, u"ワイ 0"_s,
                                                          u"ワイ 1"_s, u"ワイ 2"_s};
        QTest::newRow("y = 6 / x, nothing at 0")
            << sixover << QStringList{u"ワイ マイナス3"_s, u"ワイ マイナス6"_s, u"ワイ なし"_s, u"ワイ 6"_s, u"ワイ 3"_s};
        QTest::newRow("y = -18 / x") << minuseighteenover
                                     << QStringList{u"ワイ 9"_s, u"ワイ 18"_s, u"ワイ なし"_s, u"ワイ マイナス18"_s,
                                                    u"ワイ マイナス9"_s};
    }
    void theReaderPairsEachXWithItsYInTheTable()
    {
        QFETCH(QList<float>, draws);
        QFETCH(QStringList, yrow);
        program p;
        p.rnd.add(draws);
        p.click(QStringLiteral("Command1"));
        QAccessibleInterface *table = p.readerchild(QAccessible::Table);
        QAccessibleTableInterface *t = table->tableInterface();
        QVERIFY(t);
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->columnCount(), 5);
        QCOMPARE(t->rowDescription(0), u"エックス"_s);
        QCOMPARE(t->rowDescription(1), u"ワイ"_s);
        const QStringList xrow{u"エックス マイナス2"_s, u"エックス マイナス1"_s, u"エックス 0"_s, u"エックス 1"_s,
                               u"エックス 2"_s};
        for (int c = 0; c < 5; ++c) {
            for (int r = 0; r < 2; ++r) {
                QAccessibleInterface *cell = t->cellAt(r, c);
                QVERIFY(cell);
                QCOMPARE(cell->text(QAccessible::Name), (r == 0 ? xrow : yrow).at(c));
                QCOMPARE(cell->role(), QAccessible::Cell);
                QAccessibleTableCellInterface *ci = cell->tableCellInterface();
                QVERIFY(ci);
                QCOMPARE(ci->rowIndex(), r);
                QCOMPARE(ci->columnIndex(), c);
                QCOMPARE(ci->rowHeaderCells().size(), 1);
                QCOMPARE(ci->rowHeaderCells().first()->text(QAccessible::Name), r == 0 ? u"エックス"_s : u"ワイ"_s);
                QCOMPARE(cell->parent(), table);
                QCOMPARE(table->child(table->indexOfChild(cell)), cell);
            }
            // The pair read is the pair on the screen: one column, the y under the x.
            const QRect x = t->cellAt(0, c)->rect(), y = t->cellAt(1, c)->rect();
            QCOMPARE(y.left(), x.left());
            QVERIFY(y.top() > x.bottom());
            if (c > 0)
                QVERIFY(x.left() > t->cellAt(0, c - 1)->rect().left());
        }
    }

    // Every control in the order a reader takes them, each saying what it is
    // and what it holds in words the voice can say; the bare question
    // numbers, the empty bands and the two hidden answers are not offered.
    // The answers say their key and their meaning. The status line, last,
    // holds the announcements and has no name of its own.
    void theReaderFindsEveryControlNamedInItsOrder_data()
    {
        QTest::addColumn<int>("answer"); // -1: before the first game; else the answer to y = x, then a tick
        QTest::addColumn<QStringList>("names");
        const QStringList tail{u"スタート"_s, u"エックスの はんい マイナス2から2"_s, u"せつめい"_s, u"しゅうりょう"_s,
                               QString()};
        const QString frame = u"エックスと ワイの かんけいは"_s;
        QTest::newRow("before a game")
            << -1
            << QStringList{u"ばんごう"_s, u"1もんめ まだ"_s, u"2もんめ まだ"_s, u"3もんめ まだ"_s, u"4もんめ まだ"_s,
                           u"5もんめ まだ"_s, u"たいおうひょう なし"_s, u"てんすう"_s, frame, u"とくてん"_s} + tail;
        QTest::newRow("right first answer")
            << 0
            << QStringList{u"だい2もん"_s, u"1もんめ せいかい"_s, u"2もんめ まだ"_s, u"3もんめ まだ"_s, u"4もんめ まだ"_s,
                           u"5もんめ まだ"_s, u"たいおうひょう"_s, u"てんすう 9"_s, frame, u"とくてん 10"_s} + tail;
        QTest::newRow("wrong first answer")
            << 1
            << QStringList{u"だい2もん"_s, u"1もんめ ふせいかい"_s, u"2もんめ まだ"_s, u"3もんめ まだ"_s, u"4もんめ まだ"_s,
                           u"5もんめ まだ"_s, u"たいおうひょう"_s, u"てんすう 9"_s, frame, u"とくてん 0"_s} + tail;
    }
    void theReaderFindsEveryControlNamedInItsOrder()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, names);
        program p;
        p.rnd.add(timesone + sixover);
        if (answer >= 0) {
            p.click(QStringLiteral("Command1"));
            p.answer(answer);
            QVERIFY(p.tick());
        }
        QCOMPARE(p.readernames(), names);
        QAccessibleInterface *answers = p.readerchild(QAccessible::Grouping);
        QStringList buttons;
        for (int i = 0; i < answers->childCount(); ++i) {
            QCOMPARE(answers->child(i)->role(), QAccessible::Button);
            buttons << answers->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(buttons, (QStringList{u"1 ひれい"_s, u"2 はんぴれい"_s, u"3 どちらでもない"_s}));
        // The shown captions stay as drawn.
        QCOMPARE(p.button(u"kotae(1)"_s)->text(), u"ｙはｘに反比例"_s);
        // Nothing is read after スタート's name that the first table could wait behind.
        QCOMPARE(p.button(u"Command1"_s)->accessibleDescription(), QString());
        QAccessibleInterface *status = p.readerchild(QAccessible::StatusBar);
        QCOMPARE(status->childCount(), 1);
        QCOMPARE(status->child(0)->role(), QAccessible::Notification);
        QCOMPARE(status->child(0)->parent()->role(), QAccessible::StatusBar);
        // A reader shows a notification on a braille display from the lines
        // inside it whose text is not the notification's own name: the
        // message is its one line, and the notification has no name.
        QCoreApplication::processEvents(); // the question's message goes out
        QAccessibleInterface *note = status->child(0);
        QCOMPARE(note->text(QAccessible::Name), QString());
        QCOMPARE(note->childCount(), 1);
        QCOMPARE(note->child(0)->role(), QAccessible::StaticText);
        QCOMPARE(note->child(0)->parent()->object(), note->object());
        if (answer >= 0)
            QVERIFY2(note->child(0)->text(QAccessible::Name).contains(u"だい2もん ワイ"_s),
                     qPrintable(note->child(0)->text(QAccessible::Name)));
    }

    // Before a game the table holds nothing, and a reader says so once
    // instead of reading each row's letter over empty cells.
    void theEmptyTableReadsAsEmpty()
    {
        program p;
        QAccessibleInterface *table = p.readerchild(QAccessible::Table);
        QCOMPARE(table->text(QAccessible::Name), u"たいおうひょう なし"_s);
        for (int i = 0; i < table->childCount(); ++i)
            QCOMPARE(table->child(i)->text(QAccessible::Name), QString());
        p.rnd.add(timesone);
        p.click(QStringLiteral("Command1"));
        QCOMPARE(table->text(QAccessible::Name), u"たいおうひょう"_s);
        QCOMPARE(table->child(0)->text(QAccessible::Name), u"エックス マイナス2"_s);
    }

    // The help window reads as a dialog whose description is its texts, which
    // a reader says as it opens; the texts themselves are sections, which a
    // reader does not take for labels of the dialog; then 戻る. The texts
    // name the main window's keys.
    void theHelpWindowReadsAsADialogOfItsTextsAndNamesTheKeys()
    {
        program p;
        p.click(QStringLiteral("helpyo"));
        Form2 *f = toplevel<Form2>(QStringLiteral("Form2"));
        QVERIFY(f);
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(f);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QStringList roles, names;
        for (int i = 0; i < dialog->childCount(); ++i) {
            roles << QString::number(dialog->child(i)->role());
            names << dialog->child(i)->text(QAccessible::Name);
        }
        const QString section = QString::number(QAccessible::Section);
        QCOMPARE(roles, (QStringList{section, section, section, section, section, QString::number(QAccessible::Button)}));
        QCOMPARE(names.last(), u"もどる"_s);
        // Each text read in flat review as the dialog says it; the screen shows it as drawn.
        QVERIFY2(names.at(4).startsWith(u"キーボードでは 1 ひれい 2 はんぴれい 3 どちらでもない"_s), qPrintable(names.at(4)));
        QCOMPARE(child<QLabel>(f, u"Label7"_s)->text(),
                 u"キーボード：１・２・３キーで答える。Ｒキーでもう一度，Ｔキーで表，Ｐキーで残りの点数を聞く。"_s);
        // Said in the words a Japanese voice reads: kana and digits.
        const QString description = dialog->text(QAccessible::Description);
        QVERIFY2(description.startsWith(u"ちゅうがく1ねんの かんすうかんけいを たいおうひょうから みつける"_s),
                 qPrintable(description));
        QVERIFY2(description.endsWith(u"キーボードでは 1 ひれい 2 はんぴれい 3 どちらでもない キーで こたえます "
                                      u"アールキーで もういちど ティーキーで ひょう "
                                      u"ピーキーで のこりの てんすうを ききます"_s),
                 qPrintable(description));
    }

    // The extra time a teacher granted is read with the help, in its words.
    void theHelpWindowReadsTheExtraTimeInForce_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("said"); // at the end of what the dialog says
        QTest::newRow("none") << 1.0 << u"のこりの てんすうを ききます"_s;
        QTest::newRow("twice the time") << 2.0 << u"のこりの てんすうを ききます じかん 2ばい 4びょうごとに 1てん さがり 44びょうで じかんぎれです"_s;
        QTest::newRow("one and a half") << 1.5 << u"のこりの てんすうを ききます じかん 1てん5ばい 3びょうごとに 1てん さがり 33びょうで じかんぎれです"_s;
    }
    void theHelpWindowReadsTheExtraTimeInForce()
    {
        QFETCH(double, factor);
        QFETCH(QString, said);
        QWidget main;
        Form2 help(&main, factor);
        const QString description = QAccessible::queryAccessibleInterface(&help)->text(QAccessible::Description);
        QVERIFY2(description.endsWith(said), qPrintable(description));
    }

};

QTEST_MAIN(testaccess)
#include "test_access.moc"
