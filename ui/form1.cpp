#include "form1.h"

#include "access.h"
#include "announcer.h"
#include "controls.h"
#include "fonts.h"
#include "look.h"
#include "mainnames.h"
#include "menustyle.h"
#include "readertable.h"
#include "spoken.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace l = layout::form1;

Form1::Form1(Module1 &shared, notices &box, randomsource &rnd, mainasks &asks)
    : shared(shared), asks(asks), engine(*this, box, rnd, shared)
{
    ringer = new laterbell(this, desktop);
    reader::install();
    // A plain window with the menu bar above the client area: a main window's
    // dock and tool bar layout would page in code the game never uses.
    bar = new QMenuBar(this);
    build();
    menus();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setMenuBar(bar);
    column->addWidget(client);
    column->setSizeConstraint(QLayout::SetFixedSize);

    ui.Timer1 = new QTimer(this);
    ui.Timer1->setObjectName(QStringLiteral("Timer1"));
    // A coarse timer may fire a tick early or late by up to 5 % of its
    // interval; eleven ticks must end a question at 22 s.
    ui.Timer1->setTimerType(Qt::PreciseTimer);
    // Linux lets a wait in poll() end late by a thousandth of its length: 2 ms
    // of a tick, 6 ms of one under the longest extra time. The tick that ends
    // a question is the one the pupil sees to the millisecond, so the event
    // loop is woken shortly before it and waits the rest in a wait too short
    // to run late. One wake-up more a question, none for the other ticks.
    waker = new QTimer(this);
    waker->setSingleShot(true);
    waker->setTimerType(Qt::PreciseTimer);
    connect(ui.Timer1, &QTimer::timeout, this, [this] {
        engine.tick();
        if (engine.points == 0 && ui.Timer1->isActive())
            waker->start(std::max(0, ui.Timer1->remainingTime() - wakeahead));
    });

    engine.load();
    reader::namemain(this, client);
    loaded = true;
    ui.Command1->setFocus();
}

void Form1::build()
{
    client = new QWidget(this);
    dresswindow(client, l::Form1);

    for (int i = 0; i < 10; ++i)
        ui.mondai[i] = makelabel(client, l::mondai[i]);
    new mondaitable(client);
    ui.Label1 = makelabel(client, l::Label1);
    ui.Label2 = makelabel(client, l::Label2);
    ui.Label3 = makelabel(client, l::Label3);
    ui.Label4 = makelabel(client, l::Label4);
    ui.monbang = makelabel(client, l::monbang);
    for (int i = 0; i < 5; ++i) {
        ui.bango[i] = makelabel(client, l::bango[i]);
        ui.sikiyo[i] = makelabel(client, l::sikiyo[i]);
    }
    ui.tokuten = makelabel(client, l::tokuten);
    ui.tokutenyo = makebutton(client, l::tokutenyo);

    // The frame: an etched border whose top runs through the middle of the
    // caption, which stands near its left end on the frame's colour. The
    // caption has the frame's font; the buttons inside write in the window's.
    ui.Frame1 = new QWidget(client);
    ui.Frame1->setObjectName(QLatin1String(l::Frame1.name));
    ui.Frame1->setGeometry(place(l::Frame1));
    QPalette orange = ui.Frame1->palette();
    orange.setColor(QPalette::Window, QColor::fromRgb(QRgb(l::Frame1.back)));
    orange.setColor(QPalette::WindowText,
                    look::text(QColor::fromRgb(QRgb(l::Frame1.back)), QColor::fromRgb(QRgb(l::Frame1.fore))));
    ui.Frame1->setPalette(orange);
    ui.Frame1->setAutoFillBackground(true);
    auto *border = new QFrame(ui.Frame1);
    border->setFrameStyle(QFrame::Box | QFrame::Sunken);
    QPalette etched = border->palette();
    etched.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    etched.setColor(QPalette::Light, Qt::white);
    border->setPalette(etched);
    auto *caption = new QLabel(text(l::Frame1), ui.Frame1);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(gothic(l::Frame1.points, l::Frame1.bold));
    caption->setAutoFillBackground(true);
    caption->setContentsMargins(2, 0, 2, 0);
    caption->adjustSize();
    caption->move(6, 0);
    const int mid = caption->height() / 2;
    border->setGeometry(0, mid, ui.Frame1->width(), ui.Frame1->height() - mid);
    for (int i = 0; i < 5; ++i)
        ui.kotae[i] = makebutton(ui.Frame1, l::kotae[i]);

    ui.Command1 = makebutton(client, l::Command1);
    ui.Command3 = makebutton(client, l::Command3);
    ui.helpyo = makebutton(client, l::helpyo);
    ui.Command5 = makebutton(client, l::Command5);

    new lineshape(client, l::Line1);
    new lineshape(client, l::Line2);
    voice = new announcer(client);
    points.emplace(ui.tokuten);

    QWidget *order[] = {ui.Command1, ui.Command3, ui.Command5, ui.tokutenyo, ui.helpyo,
                        ui.kotae[0], ui.kotae[1], ui.kotae[2], ui.kotae[3], ui.kotae[4]};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(ui.Command1, &QPushButton::clicked, this, &Form1::startgame);
    for (int i = 0; i < 5; ++i)
        connect(ui.kotae[i], &QPushButton::clicked, this, [this, i] {
            answered = true;
            engine.judge(i);
        });
    connect(ui.Command3, &QPushButton::clicked, this, [this] { engine.nextrange(); });
    connect(ui.tokutenyo, &QPushButton::clicked, this, [this] { asks.viewlist(); });
    connect(ui.helpyo, &QPushButton::clicked, this, [this] { asks.showhelp(); });
    connect(ui.Command5, &QPushButton::clicked, this, [this] { asks.quit(); });
}

void Form1::startgame()
{
    started = true;
    engine.startgame();
}

void Form1::menus()
{
    auto item = [](QMenu *menu, const char *name, const char16_t *caption) {
        QAction *a = menu->addAction(QString::fromUtf16(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu *m1 = bar->addMenu(QStringLiteral(u"ゲーム"));
    m1->setObjectName(QStringLiteral("m1"));
    ui.m1a = item(m1, "m1a", u"スタート");
    m1->addSeparator()->setObjectName(QStringLiteral("s1"));
    ui.m1c = item(m1, "m1c", u"一覧");
    m1->addSeparator()->setObjectName(QStringLiteral("s2"));
    ui.m1d = item(m1, "m1d", u"終了");

    QMenu *m4 = bar->addMenu(QStringLiteral(u"ｘの値"));
    m4->setObjectName(QStringLiteral("m4"));
    for (int i = 0; i < rangecount; ++i) {
        // Plain check marks, not an exclusive group: the game sets all four.
        ui.en[i] = item(m4, "", rangecaptions[i]);
        ui.en[i]->setObjectName(QStringLiteral("en(%1)").arg(i));
        ui.en[i]->setCheckable(true);
        connect(ui.en[i], &QAction::triggered, this, [this, i] { engine.selectrange(i); });
    }

    QMenu *m5 = bar->addMenu(QStringLiteral(u"ヘルプ"));
    m5->setObjectName(QStringLiteral("m5"));
    ui.m5c = item(m5, "m5c", u"説明");

    // Made after the menus, which are children of this window too, so that
    // it is destroyed after them.
    auto *ticks = new menustyle;
    ticks->setParent(this);
    for (QMenu *m : {m1, m4, m5})
        m->setStyle(ticks);

    connect(ui.m1a, &QAction::triggered, this, &Form1::startgame);
    connect(ui.m1c, &QAction::triggered, this, [this] { asks.viewlist(); });
    connect(ui.m1d, &QAction::triggered, this, [this] { asks.quit(); });
    connect(ui.m5c, &QAction::triggered, this, [this] { asks.showhelp(); });

    // F10 opens the first menu, as on every desktop; Qt leaves it to Alt.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this, m1] {
        // A tap of Alt first puts the menu bar in its keyboard mode, in which
        // the arrows move from menu to menu; then the first menu opens.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &press);
        QCoreApplication::sendEvent(this, &release);
        bar->setActiveAction(m1->menuAction());
    });
}

// Pixels a table value leaves free at each side of its cell: each cell
// covers the last column of the one before it, and neighbouring values
// must not run together ("-73-111").
constexpr int cellmargin = 2;

void Form1::settokuten(const QString &t) { points->set(t); }
void Form1::counted(i16 left)
{
    ui.tokuten->setAccessibleName(u"てんすう %1"_s.arg(left));
    if (const QString moment = said.counted(left); !moment.isEmpty())
        voice->sayifquiet(moment);
}
QString Form1::tokuten() const { return points->text(); }
void Form1::settokutenyo(const QString &t)
{
    ui.tokutenyo->setText(t);
}
void Form1::scored(i16 score)
{
    ui.tokutenyo->setAccessibleName(reader::scorename(score));
}
QString Form1::tokutenyo() const { return ui.tokutenyo->text(); }
void Form1::setsikiyo(int i, const QString &t)
{
    ui.sikiyo.at(i)->setText(t);
    ui.sikiyo.at(i)->setAccessibleName(reader::markname(i, t));
    // A mark that comes without an answer is a question whose time ran out.
    const bool byanswer = std::exchange(answered, false);
    if (t.isEmpty())
        return;
    // A missed question's "×" goes to the screen at once, before the next
    // question is drawn: it is what the pupil waits for at the time-out.
    if (!byanswer)
        ui.sikiyo.at(i)->repaint();
    // Said with the next question's announcement, which comes in the same
    // turn: one message, which a key pressed while it is read cuts whole.
    voice->say(reader::resultsaid(t, byanswer));
}
void Form1::setmondai(int i, const QString &t)
{
    QLabel *cell = ui.mondai.at(i);
    const QFont f = fittedcentred(gothic(l::mondai[i].points, l::mondai[i].bold), t, cell->contentsRect().width(),
                                  cellmargin);
    if (f != cell->font())
        cell->setFont(f);
    cell->setText(t);
}
void Form1::enablekotae(int i, bool on) { ui.kotae.at(i)->setEnabled(on); }
void Form1::showkotae(int i, bool on)
{
    ui.kotae.at(i)->setVisible(on);
    reader::nameanswers(client);
}
void Form1::setrangecheck(int i, bool on) { ui.en.at(i)->setChecked(on); }
void Form1::setrangebutton(const QString &t)
{
    ui.Command3->setText(t);
    ui.Command3->setAccessibleName(reader::rangesaid(shared.xrange));
    // A reader is told of the button's new name with an object where a text
    // belongs, which it cannot speak; the change is announced instead.
    if (loaded)
        voice->say(reader::rangesaid(shared.xrange));
}

void Form1::beep()
{
    ringer->ring();
}

void Form1::setmonbang(const QString &t)
{
    ui.monbang->setText(t);
    ui.monbang->adjustSize(); // sized to its text
}

// A question opens: its number and its table go out at the end of this
// turn, after the last one's result. The focus stays where it is: keys 1, 2
// and 3 answer wherever it is, and a move would have a reader read the
// panel and the button behind the table each question.
void Form1::asked(i16 qnum, i16 xrange, const std::array<i16, 5> &x, const std::array<std::optional<double>, 5> &y)
{
    voice->say(said.opened(qnum, xrange, x, y));
    ui.monbang->setAccessibleName(reader::questionsaid(qnum));
    if (auto *t = findChild<mondaitable *>())
        t->setvalues(x, y);
}

void Form1::keyPressEvent(QKeyEvent *e)
{
    if (e->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    const int key = e->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_3) {
        if (e->isAutoRepeat())
            return; // a held key answers once
        int n = key - Qt::Key_1;
        for (QPushButton *k : ui.kotae) {
            if (k->isHidden())
                continue;
            if (n-- == 0) {
                if (k->isEnabled())
                    k->click(); // the focus stays: a reader would announce its move first
                return;
            }
        }
        return;
    }
    if (key == Qt::Key_R) {
        // What holds now: the open question and its points, else the last
        // announcement.
        const QString now = said.now();
        voice->say(now.isEmpty() ? voice->text() : now);
    } else if (key == Qt::Key_T) {
        voice->say(said.table());
    } else if (key == Qt::Key_P) {
        voice->say(said.points());
    } else {
        QWidget::keyPressEvent(e);
    }
}

void Form1::setinterval(int ms)
{
    waker->stop();
    if (ms == 0)
        ui.Timer1->stop();
    else
        ui.Timer1->start(ms); // counts from now, also when it was running
}

void Form1::showranking()
{
    said.ended();
    asks.showranking();
}

void Form1::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The marks' glyphs are drawn for the first time at the first question's
    // end, where rasterizing them cost a millisecond of the time-out's
    // repaint; drawn once off the screen a while after the window has come,
    // they are in the font's cache by then.
    if (!warmed) {
        warmed = true;
        QTimer::singleShot(1000, this, [this] {
            QImage scratch(ui.sikiyo[0]->size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
            scratch.setDevicePixelRatio(devicePixelRatioF());
            QPainter p(&scratch);
            p.setFont(ui.sikiyo[0]->font());
            p.drawText(scratch.rect(), QStringLiteral(u"○×"));
        });
    }
}

void Form1::closeEvent(QCloseEvent *e)
{
    e->accept();
    asks.quit();
}
