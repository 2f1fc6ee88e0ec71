#include "form3.h"

#include "access.h"
#include "controls.h"
#include "extratime.h"
#include "numtext.h"
#include "question.h"
#include "rankfile.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace l = layout::form3;

Form3::Form3(Module1 &shared, notices &box, filework &work, const rankplace &place)
    : QWidget(nullptr, Qt::Window), shared(shared), work(work),
      tables(*this, box, shared, this->work, rankstore::listfile(firstpath(place), !place.folder.isEmpty()),
             [place] { return rankstore::listfile(rankingpath(place), !place.folder.isEmpty()); })
{
    reader::install();
    dresswindow(this, l::Form3);
    ui.Label1 = makelabel(this, l::Label1);
    ui.Command2 = makebutton(this, l::Command2);
    ui.Label4 = makelabel(this, l::Label4);
    ui.enz0 = makelabel(this, l::enz0);
    ui.jyun[0] = makelabel(this, l::jyun);
    ui.namae[0] = makelabel(this, l::namae);
    ui.jikan[0] = makelabel(this, l::jikan);
    new lineshape(this, l::Line2);
    new lineshape(this, l::Line1);
    ui.Label3 = makelabel(this, l::Label3);
    ui.jyun1[0] = makelabel(this, l::jyun1);
    ui.jikan1[0] = makelabel(this, l::jikan1);
    ui.Label2 = makelabel(this, l::Label2);
    ui.jikan9 = makelabel(this, l::jikan9);
    if (shared.timefactor != 1)
        makelabel(this, l::encho)->setText(extratime::rankingtext(shared.timefactor));
    new lineshape(this, l::Line3);
    ui.Label6 = makelabel(this, l::Label6);
    ui.Text1 = makeedit(this, l::Text1);
    ui.Command1 = makebutton(this, l::Command1);
    setTabOrder(ui.Text1, ui.Command1);
    setTabOrder(ui.Command1, ui.Command2);

    ui.Text1->installEventFilter(this);
    connect(ui.Text1, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (tables.pending()) {
            ui.namae[tables.rankpos % 5]->setText(t);
            reader::changed(ui.jyun[tables.rankpos % 5]); // its row reads the name
        }
    });
    connect(ui.Command1, &QPushButton::clicked, this, &Form3::back);
    connect(ui.Command2, &QPushButton::clicked, this, [this] { tables.resetranking(); });

    load();
}

Form3::~Form3() = default;

void Form3::load()
{
    // Until the list is read: no rows, no prompt, nothing to reset yet.
    for (QLabel *l : {ui.namae[0], ui.jikan[0], ui.jikan1[0], ui.jikan9})
        l->clear();
    range = shared.xrange; // the list shown is that of the range at the load, as the score's
    ui.enz0->setText(QString::fromUtf16(rangecaptions[range]));
    showprompt(false);
    ui.Command2->setEnabled(false);
    ui.Command1->setFocus();
    setCursor(Qt::BusyCursor);
    tables.loadranking();
}

void Form3::busy(bool on)
{
    ui.Command1->setEnabled(!on);
    ui.Command2->setEnabled(!on && listed_ && tables.mayreset());
    ui.Text1->setReadOnly(on);
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void Form3::loaded()
{
    const int r = range;
    ui.Label6->setText(numtext(tables.rankpos % 5 + 1) + QStringLiteral(u"番です。名前を入力して下さい。"));
    ui.enz0->setText(QString::fromUtf16(rangecaptions[r]));
    ui.Text1->setAccessibleName(QStringLiteral(u"名前"));
    ui.Text1->setAccessibleDescription(ui.Label6->text());
    ui.jyun[0]->setText(numtext(1));
    for (int i = 1; i < 5; ++i) {
        ui.jyun[i] = row(ui.jyun[0], i);
        ui.jyun[i]->setText(numtext(i + 1));
    }
    ui.namae[0]->setText(tables.shownname(5 * r));
    ui.jikan[0]->setText(plainnum(tables.rankscores[5 * r]));
    for (int i = 1; i < 5; ++i) {
        ui.namae[i] = row(ui.namae[0], i);
        ui.namae[i]->setText(tables.shownname(5 * r + i));
        ui.jikan[i] = row(ui.jikan[0], i);
        ui.jikan[i]->setText(plainnum(tables.rankscores[5 * r + i]));
    }
    ui.jikan1[0]->setText(plainnum(shared.yourbest[r][0]));
    for (int i = 1; i < 3; ++i) {
        ui.jyun1[i] = row(ui.jyun1[0], i);
        ui.jyun1[i]->setText(numtext(i + 1));
        ui.jikan1[i] = row(ui.jikan1[0], i);
        ui.jikan1[i]->setText(plainnum(shared.yourbest[r][i]));
    }
    // A pupil in a class folder sees at once that 初期化 is the teacher's,
    // on hover and through the screen reader, rather than after a click.
    const bool reset = tables.mayreset();
    const QString why = reset ? QString() : QStringLiteral(u"クラスで使う成績一覧を初期化できるのは，先生（フォルダーの持ち主）だけです。");
    ui.Command2->setEnabled(reset);
    ui.Command2->setToolTip(why);
    ui.Command2->setAccessibleDescription(why);
    unsetCursor();
    listed_ = true;
    // The player can type the name at once, or leave with Enter on "戻る".
    if (tables.pending())
        ui.Text1->setFocus();
    else
        ui.Command1->setFocus();
    emit listed();
}

QLabel *Form3::row(QLabel *first, int i)
{
    auto *l = new QLabel(this);
    QString name = first->objectName();
    name.chop(3); // "(0)"
    l->setObjectName(name + QLatin1Char('(') + QString::number(i) + QLatin1Char(')'));
    l->setTextFormat(first->textFormat());
    l->setGeometry(first->geometry().translated(0, l::rowstep * i));
    l->setFont(first->font());
    l->setPalette(first->palette());
    l->setAutoFillBackground(first->autoFillBackground());
    l->setAlignment(first->alignment());
    l->setVisible(true);
    return l;
}

void Form3::setjikan9(const QString &t)
{
    ui.jikan9->setText(t);
}

void Form3::showprompt(bool on)
{
    ui.Label6->setVisible(on);
    ui.Text1->setVisible(on);
}

QString Form3::text1() const
{
    return ui.Text1->text();
}

void Form3::unload()
{
    if (gone)
        return;
    gone = true;
    work.close();
    emit unloaded(); // while still on the screen, so the main window can tell it was the active one
    hide();
    deleteLater();
}

void Form3::back()
{
    if (gone)
        return;
    // Still reading: nothing is placed yet, and nothing will be.
    if (!listed_) {
        unload();
        return;
    }
    confirmcomposition();
    tables.commitname();
}

void Form3::closeEvent(QCloseEvent *e)
{
    // A save or reset finishes, or reaches its deadline, and closes the
    // window itself.
    if (listed_ && tables.saving()) {
        e->ignore();
        return;
    }
    // Closed through the window frame: leave as "戻る" does, so that a
    // pending name is stored with what the box holds.
    back();
    e->accept();
}

// A composition the input method still holds goes into the box before the
// name is read, so that no typed character is lost: the input method is
// asked first; when it does not hand the text over (none is running, or the
// box has lost the focus), the composed text is put in as it stands.
void Form3::confirmcomposition()
{
    if (composing.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    if (composing.isEmpty())
        return;
    QInputMethodEvent done;
    done.setCommitString(composing);
    QCoreApplication::sendEvent(ui.Text1, &done);
}

bool Form3::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ui.Text1) {
        if (e->type() == QEvent::InputMethod) {
            composing = static_cast<QInputMethodEvent *>(e)->preeditString();
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // While a composition is open, Enter confirms it and
                // nothing else; otherwise it stores the name.
                if (!composing.isEmpty())
                    confirmcomposition();
                else
                    back();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}
