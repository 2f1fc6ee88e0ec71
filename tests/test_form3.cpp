// The ranking window on its own: what its load shows, the rows it makes,
// the name typed key by key or through an input method, and the ways out of
// it, checked in the bytes of the ranking file it leaves behind.

#include "fakes.h"
#include "findcontrol.h"
#include "rankfakes.h"

#include "form3.h"
#include "gatedwork.h"
#include "stoppedserver.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTextCharFormat>
#include <QTimer>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

using namespace fixture;
using namespace Qt::Literals::StringLiterals;

namespace {

// The ranking window loaded in a fresh program directory, its file work on
// the game's own thread, or held at a gate.
struct ranked {
    QTemporaryDir dir;
    Module1 shared;
    recordingnotices notes;
    gatedwork held;
    filethread thread;
    filework *work = &thread;
    bool named = false; // the folder named as a teacher names it
    QString folder;     // named elsewhere than dir, when set
    QString programdir; // the program's folder, when not dir
    QPointer<Form3> form;
    std::unique_ptr<QSignalSpy> unloaded;

    QString file() const { return dir.filePath(QStringLiteral("tovak.rnk")); }
    // Shown at once; by default, returns once the list has been read.
    void open(bool waitlisted = true)
    {
        form = new Form3(shared, notes, *work,
                         rankplace(programdir.isEmpty() ? dir.path() : programdir,
                                   !folder.isEmpty() ? folder : named ? dir.path() : QString()));
        unloaded = std::make_unique<QSignalSpy>(form.data(), &Form3::unloaded);
        form->show();
        if (!QTest::qWaitForWindowActive(form))
            throw std::runtime_error("the ranking window did not become active");
        if (waitlisted && !QTest::qWaitFor([&] { return form && form->islisted(); }, 5000))
            throw std::runtime_error("the ranking window did not list the rankings");
    }
    ~ranked() { delete form.data(); }
    // Saves and resets kept beside the list.
    int entries() const
    {
        const QStringList names = QDir(file() + QStringLiteral(".d")).entryList(QDir::Files);
        return int(names.size() - names.contains(QStringLiteral("base")));
    }

    QString text(const QString &name) const { return child<QLabel>(form, name)->text(); }
    QLineEdit *box() const { return child<QLineEdit>(form, QStringLiteral("Text1")); }
    QPushButton *button(const QString &name) const { return child<QPushButton>(form, name); }
    bool gone() const { return unloaded->size() == 1 && (!form || !form->isVisible()); }
    // The window's children as a screen reader takes them.
    QStringList readernames() const
    {
        QStringList names;
        QAccessibleInterface *w = QAccessible::queryAccessibleInterface(form.data());
        for (int i = 0; i < w->childCount(); ++i)
            names << w->child(i)->text(QAccessible::Name);
        return names;
    }
};

void compose(QWidget *w, const QString &preedit, const QString &commit = {})
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty())
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, int(preedit.size()),
                                                   QTextCharFormat());
    QInputMethodEvent e(preedit, attributes);
    if (!commit.isEmpty())
        e.setCommitString(commit);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class testform3 : public QObject {
    Q_OBJECT

private slots:
    void viewingANewInstallationShowsEmptyListsAndNoNameBox()
    {
        ranked r;
        r.open();
        QCOMPARE(r.form->windowTitle(), QStringLiteral(u"ソミルタ(Pelno)"));
        QCOMPARE(r.form->size(), QSize(272, 418));
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(r.text(QStringLiteral("jyun(%1)").arg(i)), QStringLiteral(" %1").arg(i + 1));
            QCOMPARE(r.text(QStringLiteral("namae(%1)").arg(i)), QString());
            QCOMPARE(r.text(QStringLiteral("jikan(%1)").arg(i)), QStringLiteral("0"));
        }
        QCOMPARE(r.text(QStringLiteral("jyun1(0)")), QStringLiteral("1"));
        QCOMPARE(r.text(QStringLiteral("jyun1(1)")), QStringLiteral(" 2"));
        QCOMPARE(r.text(QStringLiteral("jyun1(2)")), QStringLiteral(" 3"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(r.text(QStringLiteral("jikan1(%1)").arg(i)), QStringLiteral("0"));
        QCOMPARE(r.text(QStringLiteral("jikan9")), QStringLiteral(" 0"));
        QVERIFY(r.box()->isHidden());
        QVERIFY(child<QLabel>(r.form, "Label6")->isHidden());
        QCOMPARE(QApplication::focusWidget(), r.button(QStringLiteral("Command1")));

        QTest::mouseClick(r.button(QStringLiteral("Command1")), Qt::LeftButton);
        QTRY_VERIFY(r.gone());
        QCOMPARE(contents(r.file()), QByteArray(21 * 12, '\0') + blanktail()); // made blank at the load
        QCOMPARE(r.entries(), 0);                                              // nothing written
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(r.form.isNull()); // unloaded: the next showing loads anew
    }

    void rowsAreMadeThirtyPixelsApartInTheLookOfTheirFirstElement_data()
    {
        QTest::addColumn<QString>("array");
        QTest::addColumn<int>("count");
        QTest::newRow("ranks of the best five") << "jyun" << 5;
        QTest::newRow("names of the best five") << "namae" << 5;
        QTest::newRow("scores of the best five") << "jikan" << 5;
        QTest::newRow("ranks of the best three") << "jyun1" << 3;
        QTest::newRow("scores of the best three") << "jikan1" << 3;
    }
    void rowsAreMadeThirtyPixelsApartInTheLookOfTheirFirstElement()
    {
        QFETCH(QString, array);
        QFETCH(int, count);
        ranked r;
        r.open();
        QLabel *first = child<QLabel>(r.form, array + "(0)"_L1);
        for (int i = 1; i < count; ++i) {
            QLabel *e = child<QLabel>(r.form, array + QStringLiteral("(%1)").arg(i));
            QCOMPARE(e->geometry(), first->geometry().translated(0, 30 * i));
            QCOMPARE(e->font(), first->font());
            QCOMPARE(e->alignment(), first->alignment());
            QCOMPARE(e->palette().color(QPalette::Window), first->palette().color(QPalette::Window));
            QCOMPARE(e->palette().color(QPalette::WindowText), first->palette().color(QPalette::WindowText));
            QVERIFY(e->isVisible());
        }
        QVERIFY(!r.form->findChild<QLabel *>(array + QStringLiteral("(%1)").arg(count)));
    }

    void theListIsThatOfTheRangeCurrentAtLoad_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("rangename");
        QTest::addColumn<QString>("firstname");
        QTest::addColumn<QString>("firstscore");
        QTest::newRow("range 0") << 0 << u"－２～２"_s << u"やまだ"_s << "48";
        QTest::newRow("range 1") << 1 << u"１～５"_s << u"Ken"_s << "44";
        QTest::newRow("range 2") << 2 << u"－５～－１"_s << u"佐藤"_s << "50";
        QTest::newRow("range 3") << 3 << u"ランダム"_s << u"Rei"_s << "15";
    }
    void theListIsThatOfTheRangeCurrentAtLoad()
    {
        QFETCH(int, range);
        QFETCH(QString, rangename);
        QFETCH(QString, firstname);
        QFETCH(QString, firstscore);
        ranked r;
        write(r.file(), earlierfile(blanktail()));
        r.shared.xrange = i16(range);
        r.shared.yourbest[range] = {31, 12, 4};
        r.open();
        QCOMPARE(r.text(QStringLiteral("enz0")), rangename);
        QCOMPARE(r.text(QStringLiteral("namae(0)")).trimmed(), firstname);
        QCOMPARE(r.text(QStringLiteral("jikan(0)")), firstscore);
        QCOMPARE(r.text(QStringLiteral("jikan1(0)")), QStringLiteral("31"));
        QCOMPARE(r.text(QStringLiteral("jikan1(1)")), QStringLiteral("12"));
        QCOMPARE(r.text(QStringLiteral("jikan1(2)")), QStringLiteral("4"));
    }

    // A score of 27 under a 30: rank 2 asks for the name, the row shows
    // "ここです！" and then every change of the box at once, and Enter stores
    // the name. The row shows all of a long name; the file keeps ten.
    void aPlacedScoreTakesTheNameTypedKeyByKeyAndEnterStoresIt_data()
    {
        QTest::addColumn<QString>("keys"); // "<" for Backspace
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("a short name") << "Yu" << QStringList{"Y", "Yu"} << field("Yu        ");
        QTest::newRow("a mistake mended") << "Yx<u" << QStringList{"Y", "Yx", "Y", "Yu"} << field("Yu        ");
        QTest::newRow("a name longer than ten")
            << "Alexandrinas" << QStringList{"A", "Al", "Ale", "Alex", "Alexa", "Alexan", "Alexand", "Alexandr",
                                             "Alexandri", "Alexandrin", "Alexandrina", "Alexandrinas"}
            << field("Alexandrin");
    }
    void aPlacedScoreTakesTheNameTypedKeyByKeyAndEnterStoresIt()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, rows);
        QFETCH(QByteArray, stored);
        ranked r;
        write(r.file(), record(field("Top       "), 30) + record(field("Low       "), 5));
        r.shared.lastscore = 27;
        r.open();
        QCOMPARE(r.text(QStringLiteral("Label6")), QStringLiteral(u" 2番です。名前を入力して下さい。"));
        QVERIFY(r.box()->isVisible());
        QCOMPARE(QApplication::focusWidget(), r.box());
        QCOMPARE(r.text(QStringLiteral("namae(0)")), QStringLiteral("Top       "));
        QCOMPARE(r.text(QStringLiteral("namae(1)")), QStringLiteral(u"ここです！"));
        QCOMPARE(r.text(QStringLiteral("namae(2)")), QStringLiteral("Low       "));
        QCOMPARE(r.text(QStringLiteral("jikan(1)")), QStringLiteral("27"));
        QCOMPARE(r.text(QStringLiteral("jikan9")), QStringLiteral(" 27"));
        QCOMPARE(r.text(QStringLiteral("jikan1(0)")), QStringLiteral("27"));

        QStringList seen;
        for (QChar k : keys) {
            if (k == QLatin1Char('<'))
                QTest::keyClick(r.box(), Qt::Key_Backspace);
            else
                QTest::keyClick(r.box(), k.toLatin1());
            seen << r.text(QStringLiteral("namae(1)"));
        }
        QCOMPARE(seen, rows);
        QVERIFY(!r.gone());
        QTest::keyClick(r.box(), Qt::Key_Return);
        QTRY_VERIFY(r.gone());
        const QByteArray bytes = contents(r.file());
        QCOMPARE(recordof(bytes, 1), record(field("Top       "), 30));
        QCOMPARE(recordof(bytes, 2), record(stored, 27));
        QCOMPARE(recordof(bytes, 3), record(field("Low       "), 5));
    }

    // Read by a screen reader, each row of the lists is one line of rank,
    // name and points; the name box, when there is one, says what it is for
    // and its row reads each typed letter at once.
    // In a class folder 初期化 is the teacher's: to a pupil it shows as
    // unavailable once the list is read, with the reason on hover and for
    // the screen reader; to root (as to the folder's owner) it is there.
    void resetInAClassFolderIsShownUnavailableToAPupilWithTheReason_data()
    {
        QTest::addColumn<uid_t>("uid");
        QTest::addColumn<bool>("may");
        QTest::newRow("a pupil of the group") << uid_t(61002) << false;
        QTest::newRow("root") << uid_t(0) << true;
    }
    void resetInAClassFolderIsShownUnavailableToAPupilWithTheReason()
    {
        QFETCH(uid_t, uid);
        QFETCH(bool, may);
        if (::geteuid() != 0)
            QSKIP("only root can open the window as a pupil of a class folder");
        const gid_t group = 61000;
        ranked r;
        const QString list = makeclassfolder(r.dir.path(), group, record(field("Top       "), 30));
        QVERIFY(!list.isEmpty());
        r.folder = QFileInfo(list).path();
        // The whole process as the pupil, its file thread included, while
        // the window is open.
        const gid_t groups[] = {group};
        QVERIFY(::setgroups(1, groups) == 0 && ::setegid(uid ? group : 0) == 0 && ::seteuid(uid) == 0);
        bool opened = true;
        try {
            r.open();
        } catch (const std::exception &) {
            opened = false;
        }
        const bool back = ::seteuid(0) == 0 && ::setegid(0) == 0 && ::setgroups(0, nullptr) == 0;
        QVERIFY(back);
        QVERIFY(opened);
        QPushButton *reset = r.button(QStringLiteral("Command2"));
        const QString reason = may ? QString() : QStringLiteral(u"クラスで使う成績一覧を初期化できるのは，先生（フォルダーの持ち主）だけです。");
        QCOMPARE(reset->isEnabled(), may);
        QCOMPARE(reset->toolTip(), reason);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(reset);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral(u"初期化"));
        QCOMPARE(a->text(QAccessible::Description), reason);
        QCOMPARE(bool(a->state().disabled), !may);
        QCOMPARE(r.text(QStringLiteral("namae(0)")), QStringLiteral("Top       "));
    }

    void theReaderReadsTheListsRowByRowAndTheNameBeingEntered_data()
    {
        QTest::addColumn<int>("lastscore");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("typedrow"); // row 2 once "Jo" is typed; empty: no name box
        const QStringList head{u"成績一覧"_s, u"ｘの値 －２～２"_s, u"1位 たろう 45点"_s};
        QTest::newRow("viewed") << 0
                                << head + QStringList{u"2位 じろう 12点"_s, u"3位 0点"_s, u"4位 0点"_s, u"5位 0点"_s,
                                                      u"あなたの記録"_s, u"1位 0点"_s, u"2位 0点"_s, u"3位 0点"_s,
                                                      u"今回の記録 0点"_s, u"戻る"_s, u"初期化"_s}
                                << QString();
        QTest::newRow("placed second")
            << 27
            << head + QStringList{u"2位 ここです！ 27点"_s, u"3位 じろう 12点"_s, u"4位 0点"_s, u"5位 0点"_s,
                                  u"あなたの記録"_s, u"1位 27点"_s, u"2位 0点"_s, u"3位 0点"_s, u"今回の記録 27点"_s,
                                  u" 2番です。名前を入力して下さい。"_s, u"名前"_s, u"戻る"_s, u"初期化"_s}
            << u"2位 Jo 27点"_s;
    }
    void theReaderReadsTheListsRowByRowAndTheNameBeingEntered()
    {
        QFETCH(int, lastscore);
        QFETCH(QStringList, names);
        QFETCH(QString, typedrow);
        ranked r;
        // たろう and じろう in code page 932
        write(r.file(), record(field("\x82\xbd\x82\xeb\x82\xa4    "), 45) + record(field("\x82\xb6\x82\xeb\x82\xa4    "), 12));
        r.shared.lastscore = i16(lastscore);
        r.open();
        QCOMPARE(r.readernames(), names);
        if (typedrow.isEmpty())
            return;
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(r.box());
        QCOMPARE(box->role(), QAccessible::EditableText);
        QCOMPARE(box->text(QAccessible::Description), u" 2番です。名前を入力して下さい。"_s);
        QVERIFY(box->state().focused);
        QTest::keyClicks(r.box(), QStringLiteral("Jo"));
        QCOMPARE(r.readernames().at(3), typedrow);
    }

    // Enter while a composition is open confirms the composition only. Some
    // input methods take that Enter themselves and hand over the text; others
    // pass it on to the box while the composition is still open.
    void enterThatConfirmsACompositionDoesNotStoreTheName_data()
    {
        QTest::addColumn<bool>("methodtakesenter");
        QTest::newRow("the input method takes the Enter") << true;
        QTest::newRow("the Enter reaches the box during the composition") << false;
    }
    void enterThatConfirmsACompositionDoesNotStoreTheName()
    {
        QFETCH(bool, methodtakesenter);
        ranked r;
        r.shared.lastscore = 20;
        r.open();
        compose(r.box(), u"やまだ"_s);
        QCOMPARE(r.text(QStringLiteral("namae(0)")), QStringLiteral(u"ここです！")); // nothing committed yet
        if (methodtakesenter)
            compose(r.box(), QString(), u"やまだ"_s);
        else
            QTest::keyClick(r.box(), Qt::Key_Return);
        QVERIFY(!r.gone());
        QCOMPARE(r.box()->text(), QStringLiteral(u"やまだ"));
        QCOMPARE(r.text(QStringLiteral("namae(0)")), QStringLiteral(u"やまだ"));
        QCOMPARE(contents(r.file()), QByteArray(21 * 12, '\0') + blanktail()); // made blank at the load
        QCOMPARE(r.entries(), 0);                                              // nothing written

        QTest::keyClick(r.box(), Qt::Key_Return);
        QTRY_VERIFY(r.gone());
        QCOMPARE(recordof(contents(r.file()), 1), record(field("\x82\xe2\x82\xdc\x82\xbe    "), 20));
    }

    void aCompositionStillOpenWhenTheNameIsStoredGoesIntoIt_data()
    {
        QTest::addColumn<bool>("byframe");
        QTest::newRow("by 戻る") << false;
        QTest::newRow("by closing the window's frame") << true;
    }
    void aCompositionStillOpenWhenTheNameIsStoredGoesIntoIt()
    {
        QFETCH(bool, byframe);
        ranked r;
        r.shared.lastscore = 33;
        r.open();
        QTest::keyClicks(r.box(), QStringLiteral("Ta"));
        compose(r.box(), u"ろう"_s);
        if (byframe)
            r.form->close();
        else
            QTest::mouseClick(r.button(QStringLiteral("Command1")), Qt::LeftButton);
        QTRY_VERIFY(r.gone());
        QCOMPARE(recordof(contents(r.file()), 1), record(field("Ta\x82\xeb\x82\xa4    "), 33));
    }

    void closingThroughTheFrameLeavesAsBackDoes_data()
    {
        QTest::addColumn<int>("lastscore");
        QTest::addColumn<bool>("written");
        QTest::newRow("a pending name is stored") << 18 << true;
        QTest::newRow("viewing the list writes nothing") << 0 << false;
    }
    void closingThroughTheFrameLeavesAsBackDoes()
    {
        QFETCH(int, lastscore);
        QFETCH(bool, written);
        ranked r;
        write(r.file(), earlierfile(strangetail()));
        const QByteArray before = contents(r.file());
        r.shared.lastscore = i16(lastscore);
        r.shared.xrange = 3;
        r.open();
        if (written)
            QTest::keyClicks(r.box(), QStringLiteral("Mio"));
        QVERIFY(r.form->close());
        QTRY_VERIFY(r.gone());
        const QByteArray after = contents(r.file());
        if (written) {
            QCOMPARE(recordof(after, 16), record(field("Mio       "), 18));
            QCOMPARE(recordof(after, 17), recordof(before, 16));
        } else {
            QCOMPARE(after.left(21 * 12), before.left(21 * 12));
            QCOMPARE(r.entries(), 0);
        }
    }

    void resetAsksAndClosesTheWindowOnEitherAnswer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("blanked");
        QTest::newRow("OK") << int(notice::okbutton) << true;
        QTest::newRow("Cancel") << int(notice::cancelbutton) << false;
    }
    void resetAsksAndClosesTheWindowOnEitherAnswer()
    {
        QFETCH(int, answer);
        QFETCH(bool, blanked);
        ranked r;
        write(r.file(), earlierfile(blanktail()));
        const QByteArray before = contents(r.file());
        r.shared.lastscore = 45; // a pending name is dropped either way
        r.open();
        QTest::keyClicks(r.box(), QStringLiteral("Zed"));
        r.notes.answers << notice::answer(answer);
        QTest::mouseClick(r.button(QStringLiteral("Command2")), Qt::LeftButton);
        QCOMPARE(r.notes.seen, QList<notice>{notes::resetquestion()});
        QTRY_VERIFY(r.gone());
        const QByteArray after = contents(r.file());
        QCOMPARE(recordof(after, 1), blanked ? record(spaces(), 0) : recordof(before, 1));
        QVERIFY(!after.contains("Zed"));
        if (!blanked)
            QCOMPARE(after, before);
    }

    // While the list is read the window stands without rows, and 初期化
    // waits; 戻る or the frame leave at once, placing nothing, and the read's
    // end is ignored afterwards.
    void aWindowStillReadingHasNoRowsAndLeavesAtOnce_data()
    {
        QTest::addColumn<bool>("byframe");
        QTest::newRow("by 戻る") << false;
        QTest::newRow("by closing the window's frame") << true;
    }
    void aWindowStillReadingHasNoRowsAndLeavesAtOnce()
    {
        QFETCH(bool, byframe);
        ranked r;
        write(r.file(), record(field("Top       "), 30));
        const QByteArray before = contents(r.file());
        r.work = &r.held;
        r.shared.lastscore = 40;
        r.open(false);
        QSignalSpy listed(r.form.data(), &Form3::listed);
        QTest::qWait(100);
        QVERIFY(!r.form->islisted());
        QCOMPARE(r.text(QStringLiteral("namae(0)")), QString());
        QCOMPARE(r.text(QStringLiteral("jikan(0)")), QString());
        QVERIFY(!r.form->findChild<QLabel *>(QStringLiteral("jyun(1)")));
        QVERIFY(r.box()->isHidden());
        QVERIFY(!r.button(QStringLiteral("Command2"))->isEnabled());
        if (byframe)
            QVERIFY(r.form->close());
        else
            QTest::mouseClick(r.button(QStringLiteral("Command1")), Qt::LeftButton);
        QVERIFY(r.gone());

        r.held.open();
        QTest::qWait(300);
        QCOMPARE(listed.size(), 0);
        QVERIFY(r.notes.seen.isEmpty());
        QCOMPARE(r.shared.yourbest[0][0], i16(0)); // the score was never placed
        QCOMPARE(recordof(contents(r.file()), 1), recordof(before, 1));
        QCOMPARE(r.entries(), 0);
    }

    // The range changes while the list is being read (the menu of the main
    // window works meanwhile): the window shows the range it was opened for.
    void theRangeChangedDuringTheReadDoesNotChangeTheListShown()
    {
        ranked r;
        write(r.file(), earlierfile(blanktail()));
        r.work = &r.held;
        r.shared.xrange = 1;
        r.open(false);
        r.shared.xrange = 2;
        r.held.open();
        QTRY_VERIFY(r.form->islisted());
        QCOMPARE(r.text(QStringLiteral("enz0")), u"１～５"_s);
        QCOMPARE(r.text(QStringLiteral("namae(0)")).trimmed(), u"Ken"_s);
        QCOMPARE(r.text(QStringLiteral("jikan(0)")), QStringLiteral("44"));
    }

    // A file server that does not answer the read: at the deadline the
    // pupil is told so, with the folder, and the window goes without rows
    // and without placing the score.
    void aReadPastItsDeadlineSaysTheServerDoesNotAnswer()
    {
        ranked r;
        r.work = &r.held;
        r.held.deadline = 300;
        r.shared.lastscore = 40;
        r.open(false);
        QSignalSpy listed(r.form.data(), &Form3::listed);
        QTRY_VERIFY(r.gone());
        QCOMPARE(r.notes.seen, QList<notice>{notes::noanswer(r.dir.path())});
        QCOMPARE(listed.size(), 0);
        QCOMPARE(r.shared.yourbest[0][0], i16(0));
        QCOMPARE(r.shared.entered, i16(0));
    }

    // The read stuck in the kernel, on a file server that stopped answering
    // (sshfs whose server is stopped): the window keeps taking events, and
    // at the deadline the pupil is told, with the folder, and it goes.
    // The server may hold the class's named folder or the program itself
    // with its list beside it: finding which file to use is file work too.
    void aReadStuckOnAServerThatStoppedAnsweringEndsAtTheDeadline_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("a folder the teacher named") << true;
        QTest::newRow("the program's own folder") << false;
    }
    void aReadStuckOnAServerThatStoppedAnsweringEndsAtTheDeadline()
    {
        QFETCH(bool, named);
        if (const QString lacking = stoppedserver::needs(); !lacking.isEmpty())
            QSKIP(qPrintable(u"needs "_s + lacking));
        stoppedserver sshfs;
        QVERIFY(sshfs.up);
        QVERIFY(QDir().mkpath(sshfs.served() + u"/class"_s));
        write(sshfs.served() + u"/class/tovak.rnk"_s, record(field("Top       "), 30));
        ranked r;
        (named ? r.folder : r.programdir) = sshfs.mounted() + u"/class"_s;
        r.work = &r.held;
        r.held.open();
        r.held.deadline = 1500;
        QVERIFY(sshfs.stop());
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(50);
        QElapsedTimer took;
        took.start();
        r.open(false);
        QTRY_VERIFY_WITH_TIMEOUT(r.gone(), 5000);
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(ticks >= 15, qPrintable(QString::number(ticks))); // the event loop ran all along
        QCOMPARE(r.notes.seen, QList<notice>{notes::noanswer(sshfs.mounted() + u"/class"_s)});
        QVERIFY(filethread::running()); // the read still waits in the kernel
    }

    // A list that cannot be read is not shown as an empty list in silence:
    // the notice names the folder and the reason.
    void aListThatCannotBeReadIsShownWithItsFolderAndReason()
    {
        ranked r;
        r.named = true;
        QVERIFY(QDir(r.dir.path()).mkdir(QStringLiteral("tovak.rnk")));
        r.open();
        QTRY_COMPARE(r.notes.seen.size(), 1);
        const notice n = r.notes.seen.first();
        QCOMPARE(n.title, notes::cannotread(QString(), QString()).title);
        QVERIFY2(n.text.contains(r.dir.path()), qPrintable(n.text));
        QVERIFY2(n.text.contains(notes::reason(EISDIR)), qPrintable(n.text));
    }

    // Enter while the save's file work runs (the file server is slow): the
    // window stays on the screen and keeps painting, its buttons and name
    // box wait, a close through its frame is refused meanwhile; once the
    // save is done, the name is stored and the window unloads, once.
    void aSaveThatRunsKeepsTheWindowWaitingUntilItIsStored()
    {
        ranked r;
        r.work = &r.held;
        r.held.open();
        r.shared.lastscore = 31;
        r.open();
        QTest::keyClicks(r.box(), QStringLiteral("Mio"));
        r.held.close();
        QTest::keyClick(r.box(), Qt::Key_Return);
        QTest::qWait(200);
        QVERIFY(r.form->isVisible());
        QVERIFY(!r.button(QStringLiteral("Command1"))->isEnabled());
        QVERIFY(!r.button(QStringLiteral("Command2"))->isEnabled());
        QVERIFY(r.box()->isReadOnly());
        QVERIFY(!r.form->close());
        int painted = 0;
        struct counter : QObject {
            int &n;
            explicit counter(int &n) : n(n) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                n += e->type() == QEvent::Paint;
                return false;
            }
        } count(painted);
        r.form->installEventFilter(&count);
        r.form->update();
        QTRY_VERIFY(painted > 0);
        QTest::keyClick(r.box(), Qt::Key_Return); // a second Enter starts nothing
        QCOMPARE(r.held.given, 2);                 // the read and the save

        r.held.open();
        QTRY_VERIFY(r.gone());
        QCOMPARE(r.unloaded->size(), 1);
        QVERIFY(r.notes.seen.isEmpty());
        QCOMPARE(recordof(contents(r.file()), 1), record(field("Mio       "), 31));
    }

    // Enter while a game of an earlier version holds its lock beside the
    // list: nothing waits for it, the name is stored and the window unloads
    // at once.
    void aSaveIsStoredAtOnceWhileAnEarlierVersionHoldsItsLock()
    {
        ranked r;
        r.shared.lastscore = 31;
        r.open();
        QTest::keyClicks(r.box(), QStringLiteral("Mio"));

        const pid_t holder = holdlock(r.file() + QStringLiteral(".lock"), -1);
        QVERIFY2(holder > 0, "the other game did not get the lock");
        QElapsedTimer took;
        took.start();
        QTest::keyClick(r.box(), Qt::Key_Return);
        QTRY_VERIFY(r.gone());
        const qint64 ms = took.elapsed();
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        QVERIFY(r.notes.seen.isEmpty());
        QCOMPARE(recordof(contents(r.file()), 1), record(field("Mio       "), 31));
    }

    // The save's file work past its deadline: the pupil hears that the file
    // server does not answer, and the window goes, so the game can be closed.
    void aSavePastItsDeadlineSaysTheServerDoesNotAnswer()
    {
        ranked r;
        r.work = &r.held;
        r.held.open();
        r.held.deadline = 300;
        r.shared.lastscore = 31;
        r.open();
        QTest::keyClicks(r.box(), QStringLiteral("Mio"));
        r.held.close();
        QTest::keyClick(r.box(), Qt::Key_Return);
        QTRY_VERIFY(r.gone());
        QCOMPARE(r.notes.seen, QList<notice>{notes::noanswersave(r.dir.path())});
    }
};

QTEST_MAIN(testform3)
#include "test_form3.moc"
