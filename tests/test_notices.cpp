// The program's notices, word for word as the player reads them, and the
// message box that shows them: its icon, buttons, default button, title,
// the line break, the window it belongs to, and the answer it hands back.
// The message box runs its real modal loop; a timer inside that loop looks
// at the box and answers it as a player would, within a few seconds.

#include "fakes.h"

#include "game.h"
#include "messagebox.h"

#include <QApplication>
#include <cerrno>
#include <cstring>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The change notice as the range button gives it, stepping from the range
// before range i.
notice rangenotice(int i)
{
    // Plays the real button through a game, so the text comes from the game's own step and not
    // from a direct call to a notes function.
    fakewindow window;
    recordingnotices seen;
    scriptedrandom rnd;
    Module1 shared;
    game g(window, seen, rnd, shared);
    g.load();
    // Adding 3 modulo 4 steps back one range without a negative operand: i = 2 gives 1, and i = 0
    // gives 3, so that case also covers the wrap from the last range to the first. It is set after
    // load(), so whatever load() left there no longer counts.
    shared.xrange = i16((i + 3) % 4);
    g.nextrange();
    // first() below needs a non-empty list. Requiring exactly one also catches a step that gives
    // two notices, where the first alone could look right.
    if (seen.seen.size() != 1)
        throw std::logic_error("the range button gave no notice");
    return seen.seen.first();
}

// Turns the key held in a data row into the notice itself, so the tables need only strings and
// both table-driven notice tests build a notice the same way. A new key needs a branch here before
// a row can use it.
notice named(const QString &which)
{
    if (which == "start"_L1)
        return notes::start();
    if (which == "restart"_L1)
        return notes::restart();
    // The prefix is six characters long, so mid(6) leaves the number: "range 2" gives 2. toInt()
    // yields 0 for text that is no number, so a row has to spell a digit from 0 to 3.
    if (which.startsWith("range "_L1))
        return rangenotice(which.mid(6).toInt());
    if (which == "reset question"_L1)
        return notes::resetquestion();
    // The folder and the reason given here and below appear again in the expected texts of the
    // rows, so a change to either has to be made in both places.
    if (which == "cannot save"_L1)
        return notes::cannotsave(u"/srv/tovak"_s, u"読み取り専用です"_s);
    if (which == "cannot reset"_L1)
        return notes::cannotreset(u"/srv/tovak"_s, u"読み取り専用です"_s);
    if (which == "cannot read"_L1)
        return notes::cannotread(u"/srv/tovak"_s, u"フォルダーがありません"_s);
    if (which == "cannot save here"_L1)
        return notes::cannotsavehere(u"/srv/tovak"_s, u"書き込みが許可されていません"_s);
    // The last argument picks the wording: false for an account outside the group, true for one
    // that has been added but must log in again before it can save.
    if (which == "not in the group"_L1)
        return notes::notingroup(u"/srv/tovak"_s, u"students"_s, false);
    if (which == "in the group, not yet logged in again"_L1)
        return notes::notingroup(u"/srv/tovak"_s, u"students"_s, true);
    if (which == "reset refused"_L1)
        return notes::resetrefused(u"/srv/tovak"_s);
    if (which == "no answer"_L1)
        return notes::noanswer(u"/srv/tovak"_s);
    if (which == "no answer, save"_L1)
        return notes::noanswersave(u"/srv/tovak"_s);
    if (which == "no answer, reset"_L1)
        return notes::noanswerreset(u"/srv/tovak"_s);
    if (which == "unsure save"_L1)
        return notes::unsuresave(u"/srv/tovak"_s);
    if (which == "pushed out"_L1)
        return notes::pushedout();
    // A key with no branch stops the test here instead of comparing an empty notice.
    throw std::invalid_argument("no notice " + which.toStdString());
}

// Lines of text in a picture: bands of rows with ink, apart from each other.
int inklines(const QImage &shot)
{
    // The top left pixel stands for the background, so the picture must have no ink in that
    // corner.
    const QColor ground = shot.pixelColor(0, 0);
    int lines = 0;
    // Whether the row above had ink. The trailing underscore is needed because inline is a
    // keyword.
    bool inline_ = false;
    for (int y = 0; y < shot.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < shot.width() && !ink; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The differences of the three channels are added, giving 0 to 765, and only a sum
            // above 96 is ink. On a ground of 240, 240, 240, a pixel of 200, 200, 200 differs by
            // 120 and counts, while 210, 210, 210 differs by 90 and does not, so faint shading
            // leaves a row blank.
            ink = qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue()) > 96;
        }
        // Adds one only where a blank row is followed by an inked one, so rows blank, ink, ink,
        // blank, ink make 2. It has to come before inline_ is updated, or no row would ever count.
        lines += ink && !inline_;
        inline_ = ink;
    }
    return lines;
}

// What a look at the open message box found.
struct seenbox {
    // Stays false when no box came up. The other fields then still hold their defaults, so a test
    // checks this one first.
    bool found = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultbutton = QMessageBox::NoButton;
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    // Counted from the drawn label by inklines(). It stays 0 if the label is not found, which is
    // below the least count of any row.
    int textlines = 0;
    Qt::WindowModality modality = Qt::NonModal;
    // Not owned, and only compared with the handle of a window that the test itself keeps alive.
    QWindow *transientparent = nullptr;
    bool answered = false;
};

// Runs show() while a timer waits for the modal box (up to 5 s), records
// what it shows, then answers it with answer(); a box still open 5 s after
// that is rejected, so that a fault fails the test instead of hanging it.
notice::answer showandanswer(notices &box, const notice &n, seenbox &seen,
                             std::function<void(QMessageBox *)> answer)
{
    // The lambda below captures this function's locals by reference. The timer is a local too, so
    // its connection ends with the call and no tick can reach them afterwards.
    QTimer poll;
    int tries = 0;
    // Becomes null by itself when the box is destroyed, so a later tick does not touch a dead box.
    QPointer<QMessageBox> open;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++tries;
        if (open) { // answered already: still there is a fault
            // 500 ticks of 10 ms are about 5 s. The count was set back to 0 when the box was
            // found, so this wait is separate from the wait for the box to appear.
            if (tries > 500)
                open->reject();
            return;
        }
        // The cast gives null both when nothing is modal and when the modal widget is not a
        // message box. Either way the next tick looks again, as it does for a box that is not
        // visible yet.
        auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!m || !m->isVisible()) {
            if (tries > 500)
                poll.stop();
            return;
        }
        // Set before the answer is given, so that later ticks take the branch above and do not
        // record or answer the same box twice.
        open = m;
        tries = 0;
        seen.found = true;
        seen.icon = m->icon();
        seen.buttons = m->standardButtons();
        // defaultButton() gives the button widget, or null if there is none, and standardButton()
        // turns the widget into its enum value.
        seen.defaultbutton = m->defaultButton() ? m->standardButton(m->defaultButton()) : QMessageBox::NoButton;
        seen.title = m->windowTitle();
        seen.text = m->text();
        seen.format = m->textFormat();
        // Qt gives this object name to the label that holds a message box's text. Drawing it shows
        // whether the breaks really appear on screen, which text() alone cannot tell.
        if (auto *label = m->findChild<QLabel *>(u"qt_msgbox_label"_s))
            seen.textlines = inklines(label->grab().toImage());
        seen.modality = m->windowModality();
        // A widget has no window handle until its native window exists, hence the check for null.
        seen.transientparent = m->windowHandle() ? m->windowHandle()->transientParent() : nullptr;
        seen.answered = true;
        // Comes last, because the answer closes the box and everything above has to be read while
        // it is open. Nothing uses m after this.
        answer(m);
    });
    // Must start before show(), which does not return until the box is answered. The box's own
    // modal loop delivers the ticks.
    poll.start(10);
    return box.show(n);
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot has a partner ending in _data, the
// partner fills a table first and the slot runs once per row, with QFETCH reading the columns by
// name. The values streamed into a row must follow the order and the types of its addColumn calls.
class testnotices : public QObject {
    Q_OBJECT

private slots:
    // A line break inside a notice's text is a single carriage return.
    void everyNoticeReadsWordForWord_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultbutton");
        // Held as int because the columns are int: a row refuses a value of another type, so an
        // enum cannot be streamed in directly. The casts in the reset question row serve the same
        // end.
        const int excl = notice::exclamation, ok = notice::ok, okbutton = notice::okbutton;
        QTest::newRow("start") << "start" << u"「スタート」ボタンをクリックすると，始まります。"_s << u"スタート"_s
                               << excl << ok << okbutton;
        QTest::newRow("restart") << "restart" << u"再スタートは，\r「スタート」ボタンをクリック!!"_s
                                 << u"再スタート"_s << excl << ok << okbutton;
        QTest::newRow("range －２～２")
            << "range 0" << u"ｘの値を －２～２ の範囲にします。\r「スタート」ボタンをクリックしてください。"_s
            << u"ｘの値の変更"_s << excl << ok << okbutton;
        QTest::newRow("range １～５")
            << "range 1" << u"ｘの値を １～５ の範囲にします。\r「スタート」ボタンをクリックしてください。"_s
            << u"ｘの値の変更"_s << excl << ok << okbutton;
        QTest::newRow("range －５～－１")
            << "range 2" << u"ｘの値を －５～－１ の範囲にします。\r「スタート」ボタンをクリックしてください。"_s
            << u"ｘの値の変更"_s << excl << ok << okbutton;
        QTest::newRow("range ランダム")
            << "range 3" << u"ｘの値を ランダム の範囲にします。\r「スタート」ボタンをクリックしてください。"_s
            << u"ｘの値の変更"_s << excl << ok << okbutton;
        // The one notice here with a choice. Cancel is its default, so that a hasty Enter does not
        // erase the list.
        QTest::newRow("reset question") << "reset question" << u"成績一覧の名前と時間を消去しますか？"_s
                                        << u"確認"_s << int(notice::question) << int(notice::okcancel)
                                        << int(notice::cancelbutton);
        QTest::newRow("cannot save")
            << "cannot save"
            << u"成績一覧を保存できませんでした。\r今回の名前と得点は記録されていません。\rフォルダー：/srv/tovak\r理由：読み取り専用です"_s
            << u"保存できません"_s << excl << ok << okbutton;
        QTest::newRow("cannot reset")
            << "cannot reset" << u"成績一覧を消去できませんでした。\r記録は元のままです。\rフォルダー：/srv/tovak\r理由：読み取り専用です"_s
            << u"消去できません"_s << excl << ok << okbutton;
        QTest::newRow("pushed out of the list")
            << "pushed out"
            << u"ほかの人の記録が先に保存されたため，今回の得点は５位までに入りませんでした。\r今回の名前と得点は記録されていません。"_s
            << u"成績一覧に入りませんでした"_s << excl << ok << okbutton;
        QTest::newRow("list cannot be read")
            << "cannot read" << u"成績一覧を読み込めませんでした。\rフォルダー：/srv/tovak\r理由：フォルダーがありません"_s
            << u"読み込めません"_s << excl << ok << okbutton;
        QTest::newRow("told before the name that nothing can be saved")
            << "cannot save here"
            << u"この成績一覧には保存できません。\r今回の名前と得点は記録されません。\rフォルダー：/srv/tovak\r理由：書き込みが許可されていません"_s
            << u"保存できません"_s << excl << ok << okbutton;
        QTest::newRow("told before the name that the account is not in the class's group")
            << "not in the group"
            << u"この成績一覧には保存できません。\r今回の名前と得点は記録されません。\rこのアカウントは，クラスのグループ「students」に入っていません。\r先生にたのんで，このアカウントをグループに入れてもらい，いったんログアウトして，もう一度ログインしてください。\rフォルダー：/srv/tovak"_s
            << u"保存できません"_s << excl << ok << okbutton;
        QTest::newRow("told that the group counts from the next login")
            << "in the group, not yet logged in again"
            << u"この成績一覧には保存できません。\r今回の名前と得点は記録されません。\rこのアカウントはクラスのグループ「students」に入りましたが，ログインしなおすまで保存できません。\rいったんログアウトして，もう一度ログインしてください。\rフォルダー：/srv/tovak"_s
            << u"保存できません"_s << excl << ok << okbutton;
        QTest::newRow("a pupil's reset of the class list")
            << "reset refused"
            << u"クラスで使う成績一覧を消去できるのは，先生（フォルダーの持ち主）だけです。\r記録は元のままです。\rフォルダー：/srv/tovak"_s
            << u"消去できません"_s << excl << ok << okbutton;
        QTest::newRow("file server silent at the load")
            << "no answer"
            << u"成績一覧のあるファイルサーバーが応答しません。\rしばらくしてから，もう一度開いてください。\rフォルダー：/srv/tovak"_s
            << u"ファイルサーバーが応答しません"_s << excl << ok << okbutton;
        QTest::newRow("file server silent at the save")
            << "no answer, save"
            << u"成績一覧のあるファイルサーバーが応答しません。\r今回の名前と得点は，サーバーが戻ったときに記録されるかもしれません。\rフォルダー：/srv/tovak"_s
            << u"ファイルサーバーが応答しません"_s << excl << ok << okbutton;
        QTest::newRow("file server silent at the reset")
            << "no answer, reset"
            << u"成績一覧のあるファイルサーバーが応答しません。\r消去は，サーバーが戻ったときに行われるかもしれません。\rフォルダー：/srv/tovak"_s
            << u"ファイルサーバーが応答しません"_s << excl << ok << okbutton;
        QTest::newRow("a save whose end could not be seen")
            << "unsure save"
            << u"保存が終わったかどうか，確かめられませんでした。\r今回の名前と得点は，記録されていないかもしれません。\rフォルダー：/srv/tovak"_s
            << u"保存を確かめられません"_s << excl << ok << okbutton;
    }
    void everyNoticeReadsWordForWord()
    {
        QFETCH(QString, which);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, defaultbutton);
        const notice n = named(which);
        QCOMPARE(n.text, text);
        QCOMPARE(n.title, title);
        // The enums are compared as int, the type in which the rows hold them.
        QCOMPARE(int(n.kind), icon);
        QCOMPARE(int(n.choice), buttons);
        QCOMPARE(int(n.defaultbutton), defaultbutton);
    }

    // Why a save or reset failed, as the notice words it for a teacher.
    void aFailureIsGivenInATeachersWords_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        // Codes that call for the same action share one wording, so each shared text is written
        // once and used by two rows.
        const QString denied = u"書き込みが許可されていません"_s, full = u"ディスクがいっぱいです"_s;
        const QString nolocks = u"このフォルダーではロックが使えません"_s, server = u"ファイルサーバーとつながりません"_s;
        QTest::newRow("EACCES") << EACCES << denied;
        QTest::newRow("EPERM") << EPERM << denied;
        QTest::newRow("ENOSPC") << ENOSPC << full;
        QTest::newRow("EDQUOT") << EDQUOT << full;
        QTest::newRow("EFBIG") << EFBIG << u"ファイルの大きさの上限をこえます"_s;
        QTest::newRow("EROFS") << EROFS << u"読み取り専用です"_s;
        QTest::newRow("ENOLCK") << ENOLCK << nolocks;
        QTest::newRow("EOPNOTSUPP") << EOPNOTSUPP << nolocks;
        QTest::newRow("ELOOP, a link not followed") << ELOOP << u"成績一覧の名前で，ほかの人の作ったリンクが置かれています"_s;
        QTest::newRow("EISDIR, not a regular file") << EISDIR << u"成績一覧の名前で，ファイルでないものが置かれています"_s;
        QTest::newRow("ENOENT") << ENOENT << u"フォルダーがありません"_s;
        QTest::newRow("ENOTDIR") << ENOTDIR << u"フォルダーではありません"_s;
        QTest::newRow("EIO") << EIO << u"ディスクの読み書きに失敗しました"_s;
        QTest::newRow("ESTALE") << ESTALE << server;
        QTest::newRow("ETIMEDOUT") << ETIMEDOUT << server;
        // EXDEV stands in for any code without a wording of its own. The expected text asks
        // strerror() for the system's words, so the row holds whatever language the system answers
        // in.
        QTest::newRow("anything else names the system's words")
            << EXDEV << u"そのほかのエラーです（"_s + QString::fromLocal8Bit(std::strerror(EXDEV)) + u"）"_s;
    }
    void aFailureIsGivenInATeachersWords()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QCOMPARE(notes::reason(error), reason);
    }

    // Each kind of notice through the real message box, over the window
    // that was active when it came up, answered by mouse or keyboard.
    void theMessageBoxShowsEachNoticeAndHandsBackTheAnswer_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("key"); // "Return", "Escape", or a button to click: "OK", "Cancel"
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultbutton");
        QTest::addColumn<int>("lines"); // lines of its text as shown, at least (a long one may wrap)
        QTest::addColumn<int>("answer");
        // The icon and button columns use Qt's values, since they are compared with the box
        // itself, while the answer column uses the values of notice, since it is compared with
        // what show() returns. An exclamation notice is expected as Qt's Warning icon.
        const int warning = QMessageBox::Warning, ok = QMessageBox::Ok, okcancel = QMessageBox::Ok | QMessageBox::Cancel;
        const int okbutton = notice::okbutton, cancelbutton = notice::cancelbutton;
        QTest::newRow("start, Enter") << "start" << "Return" << warning << ok << ok << 1 << okbutton;
        // The least number of lines is one more than the carriage returns in the text: restart has
        // one, giving 2, and cannot save has three, giving 4.
        QTest::newRow("restart, clicked") << "restart" << "OK" << warning << ok << ok << 2 << okbutton;
        // Where OK is the only button, Qt lets Escape press it, so the answer is still okbutton.
        QTest::newRow("range change, Escape") << "range 2" << "Escape" << warning << ok << ok << 2 << okbutton;
        QTest::newRow("cannot save, Enter") << "cannot save" << "Return" << warning << ok << ok << 4 << okbutton;
        QTest::newRow("cannot reset, Enter") << "cannot reset" << "Return" << warning << ok << ok << 4 << okbutton;
        QTest::newRow("pushed out, Enter") << "pushed out" << "Return" << warning << ok << ok << 2 << okbutton;
        QTest::newRow("file server silent, Enter") << "no answer" << "Return" << warning << ok << ok << 3 << okbutton;
        // Enter presses the default button, so here it must answer Cancel, unlike in the rows
        // above.
        QTest::newRow("reset question, Enter takes Cancel")
            << "reset question" << "Return" << int(QMessageBox::Question) << okcancel << int(QMessageBox::Cancel)
            << 1 << cancelbutton;
        QTest::newRow("reset question, OK clicked")
            << "reset question" << "OK" << int(QMessageBox::Question) << okcancel << int(QMessageBox::Cancel) << 1
            << okbutton;
        QTest::newRow("reset question, Escape")
            << "reset question" << "Escape" << int(QMessageBox::Question) << okcancel << int(QMessageBox::Cancel)
            << 1 << cancelbutton;
        QTest::newRow("reset question, Cancel clicked")
            << "reset question" << "Cancel" << int(QMessageBox::Question) << okcancel << int(QMessageBox::Cancel)
            << 1 << cancelbutton;
    }
    void theMessageBoxShowsEachNoticeAndHandsBackTheAnswer()
    {
        QFETCH(QString, which);
        QFETCH(QString, key);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, defaultbutton);
        QFETCH(int, lines);
        QFETCH(int, answer);
        QWidget asking;
        asking.setWindowTitle(u"asking"_s);
        asking.resize(300, 200);
        asking.show();
        asking.activateWindow();
        // Activation arrives from the window system some time after the request. Without this wait
        // the box could come up while no window is active, and the check of its parent would fail.
        QVERIFY(QTest::qWaitForWindowActive(&asking));

        const notice n = named(which);
        messagebox box;
        seenbox seen;
        const notice::answer got = showandanswer(box, n, seen, [key](QMessageBox *m) {
            if (key == "Return"_L1)
                QTest::keyClick(m, Qt::Key_Return);
            else if (key == "Escape"_L1)
                QTest::keyClick(m, Qt::Key_Escape);
            else
                QTest::mouseClick(m->button(key == "OK"_L1 ? QMessageBox::Ok : QMessageBox::Cancel), Qt::LeftButton);
        });
        // Checked before the rest, so that a box that never came up is reported as such and not as
        // a wrong icon.
        QVERIFY2(seen.found, "no modal message box came up");
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(int(seen.buttons), buttons);
        QCOMPARE(int(seen.defaultbutton), defaultbutton);
        QCOMPARE(seen.title, n.title);
        // A notice separates its lines with a carriage return, and the box is expected to hold a
        // line feed in each of those places, with the rest of the text unchanged.
        QString shown = n.text;
        shown.replace('\r'_L1, '\n'_L1);
        QCOMPARE(seen.text, shown);
        QCOMPARE(seen.format, Qt::PlainText); // so that the break shows and nothing reads as markup
        // On failure the message gives the number of lines that was counted.
        QVERIFY2(seen.textlines >= lines, qPrintable(QString::number(seen.textlines)));
        QCOMPARE(seen.modality, Qt::ApplicationModal);
        QCOMPARE(seen.transientparent, asking.windowHandle());
        QCOMPARE(int(got), answer);
        // The box must stop being modal soon after the answer. One left over would block the
        // window of the next row and be taken for that row's box.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 2000);
    }

    // Of two windows, the box belongs to the one that was active.
    void theMessageBoxBelongsToTheWindowActiveWhenItCameUp()
    {
        // Both windows are visible, so being shown is not enough to be chosen: only the active one
        // may become the box's parent.
        QWidget first, second;
        for (QWidget *w : {&first, &second}) {
            w->resize(200, 150);
            w->show();
        }
        second.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&second));
        messagebox box;
        seenbox seen;
        // Which notice is shown does not matter here, so the returned answer is dropped and only
        // the recorded parent is checked.
        showandanswer(box, notes::start(), seen, [](QMessageBox *m) { QTest::keyClick(m, Qt::Key_Return); });
        QVERIFY(seen.found);
        QCOMPARE(seen.transientparent, second.windowHandle());
    }
};

// Creates the QApplication that the widgets need before running the tests. The .moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(testnotices)
#include "test_notices.moc"
