#pragma once

// The main window on the screen for the window tests: one run of the
// program (shared state, scripted draws, recorded notices, a fresh program
// directory), what a screen reader is sent, and the draws of a few questions.

#include "fakes.h"
#include "findcontrol.h"
#include "rankfakes.h"

#include "access.h"
#include "announcer.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "gamerun.h"
#include "gatedwork.h"
#include "messagebox.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

using namespace fixture;
using namespace Qt::Literals::StringLiterals;

namespace mainwindow {

// Draws of one question on range 0 (x = -2..2), in the generator's order.
const QList<float> timesone{0.0f, 0.6f};                 // y = x
const QList<float> sixover{0.5f, 0.0f, 0.9f};            // y = 6 / x
const QList<float> squareplusx{0.95f, 0.9f, 0.6f, 0.6f, 0.5f}; // y = x * x + x
const QList<float> timesminusfour{0.0f, 0.0f};           // y = -4x
const QList<float> minuseighteenover{0.5f, 0.99f, 0.1f}; // y = -18 / x

const QString start = QStringLiteral(u"スタート");
const QString restart = QStringLiteral(u"再スタート");
const QString rangechange = QStringLiteral(u"ｘの値の変更");

template <typename T>
inline T *toplevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && w->objectName() == name && w->isVisible())
            return t;
    return nullptr;
}

inline int visiblerankings()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<Form3 *>(w) && w->isVisible();
    return n;
}

inline int modalrankings()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<Form3 *>(w) && w->isVisible() && w->isModal();
    return n;
}

// Runs body from inside the ranking window's modal loop once the window is on
// the screen, active and has read the list; closes it afterwards when body left it open, so that a failed
// check cannot leave the test waiting in that loop. A ranking window that does
// not come up modal and active within seconds is closed unseen, which ends
// the loop too: the test then fails on what body did not see.
inline void whenranking(std::function<void(Form3 *)> body, bool closeafter = true)
{
    auto *poll = new QTimer;
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, [poll, since, body, closeafter] {
        Form3 *f = toplevel<Form3>(QStringLiteral("Form3"));
        if (!f || !f->isModal() || !f->isActiveWindow() || !f->islisted()) {
            if (since->elapsed() > 5000) {
                poll->deleteLater();
                if (f)
                    f->close();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        QPointer<Form3> open(f);
        body(f);
        if (closeafter && open && open->isVisible())
            open->close();
    });
    poll->start(2);
}

// Answers the real message boxes as they come up: handle() is called once
// for each box, from the event loop the box runs, and presses one of its
// buttons. Boxes still open after ten seconds are closed, so that a fault
// fails the test instead of hanging it.
struct boxwatch {
    QTimer poll, watchdog;
    QStringList titles; // of the boxes, in the order they came up
    std::function<void(QMessageBox *)> handle;
    QPointer<QMessageBox> last;
    bool overdue = false;

    explicit boxwatch(std::function<void(QMessageBox *)> h) : handle(std::move(h))
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!b || !b->isVisible() || b == last)
                return;
            last = b;
            titles << b->windowTitle();
            // Not from this slot: what handle() sets going may run loops of
            // its own, in which the next box must be seen.
            QTimer::singleShot(0, b, [this, b] { handle(b); });
        });
        poll.start(5);
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            overdue = true;
            poll.stop();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                    b->reject();
        });
        watchdog.start(10000);
    }
    static void press(QMessageBox *b, QMessageBox::StandardButton which)
    {
        QTest::mouseClick(b->button(which), Qt::LeftButton);
    }
};

// Counts the rings of the main window's bell.
class countingbell final : public bell {
public:
    void ring() override { ++rung; }
    int rung = 0;
};

// What a screen reader is sent: the announcer's events, each with the role
// and name its object had when the event went out (a reader reads the name
// then, not afterwards), and the focus's moves, in one order. Qt passes the
// events on only to a reader that runs, which the offscreen platform has
// not; the end-to-end tests hear them through AT-SPI and a real reader.
struct readerevent {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
};

// One run of the program: shared state, a scripted random source, recorded
// notices, and the main window on the screen in a fresh program directory.
struct program {
    QTemporaryDir dir;
    Module1 shared;
    scriptedrandom rnd;
    recordingnotices notes;
    std::unique_ptr<gamerun> run;
    Form1 *form = nullptr;

    QList<readerevent> events; // what a reader received, in order
    qint64 now = 0;            // the announcer's clock, ms: only the test moves it

    // work: the ranking window's file work; the window's own thread unless given.
    explicit program(filework *work = nullptr)
    {
        run = std::make_unique<gamerun>(shared, notes, rnd, dir.path(), work);
        form = &run->window();
        auto *voice = form->findChild<announcer *>();
        voice->setclock([this] { return now; });
        voice->setsender([this](QAccessibleEvent *e) {
            QAccessibleInterface *i = e->accessibleInterface();
            // A notification's message is its line's text.
            const bool notification = i && i->role() == QAccessible::Notification;
            QString name = i ? i->text(QAccessible::Name) : QString();
            if (notification && name.isEmpty() && i->childCount() == 1 && i->child(0)->role() == QAccessible::StaticText)
                name = i->child(0)->text(QAccessible::Name);
            events.append({e->type(), i ? i->role() : QAccessible::NoRole, name});
        });
        QObject::connect(qApp, &QApplication::focusChanged, form, [this](QWidget *, QWidget *now) {
            if (now)
                events.append({QAccessible::Focus, QAccessible::Button, now->accessibleName().isEmpty()
                                                                           ? now->objectName() : now->accessibleName()});
        });
        form->show();
        if (!QTest::qWaitForWindowActive(form))
            throw std::runtime_error("the main window did not become active");
    }
    QString file() const { return dir.filePath(QStringLiteral("tovak.rnk")); }
    // Saves and resets kept beside the list.
    int entries() const
    {
        const QStringList names = QDir(file() + QStringLiteral(".d")).entryList(QDir::Files);
        return int(names.size() - names.contains(QStringLiteral("base")));
    }
    // The four lists and record 21, which a save or reset would change.
    QByteArray lists() const { return contents(file()).left(21 * 12); }

    QLabel *label(const QString &name) const { return child<QLabel>(form, name); }
    QPushButton *button(const QString &name) const { return child<QPushButton>(form, name); }
    QAction *action(const QString &name) const { return child<QAction>(form, name); }
    QTimer *timer() const { return child<QTimer>(form, QStringLiteral("Timer1")); }
    QString text(const QString &name) const { return label(name)->text(); }
    QString score() const { return button(QStringLiteral("tokutenyo"))->text(); }

    void click(const QString &name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    void answer(int i) const { click(QStringLiteral("kotae(%1)").arg(i)); }
    // One tick of the countdown, as Timer1 gives it; only a running timer ticks.
    bool tick() const
    {
        if (!timer()->isActive())
            return false;
        return QMetaObject::invokeMethod(timer(), "timeout");
    }
    QStringList yrow() const
    {
        QStringList r;
        for (int i = 5; i < 10; ++i)
            r << text(QStringLiteral("mondai(%1)").arg(i));
        return r;
    }
    // What a screen reader finds in the window: the client area's children
    // in their order of reading.
    QAccessibleInterface *reader() const { return QAccessible::queryAccessibleInterface(form->centralWidget()); }
    QAccessibleInterface *readerchild(QAccessible::Role role) const
    {
        QAccessibleInterface *r = reader();
        for (int i = 0; i < r->childCount(); ++i)
            if (r->child(i)->role() == role)
                return r->child(i);
        throw std::runtime_error("the reader finds no such child");
    }
    QStringList readernames() const
    {
        QStringList names;
        QAccessibleInterface *r = reader();
        for (int i = 0; i < r->childCount(); ++i)
            names << r->child(i)->text(QAccessible::Name);
        return names;
    }
    // The announcements a reader was sent since the last call: the
    // notification's showings, each with the name it had as it showed.
    QStringList heard()
    {
        QCoreApplication::processEvents();
        QStringList said;
        for (qsizetype i = seen; i < events.size(); ++i)
            if (events[i].type == QAccessible::ObjectShow && events[i].role == QAccessible::Notification)
                said << (events[i].name.endsWith(u'　') ? events[i].name.chopped(1) // its closing ideographic space
                                                        : events[i].name + u" (without its closing space)"_s);
        seen = events.size();
        return said;
    }
    qsizetype seen = 0;
    // Keys as the desktop sends them to the main window.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) const { QTest::keyClick(form->windowHandle(), k, m); }
    QString marks() const
    {
        QString m;
        for (int i = 0; i < 5; ++i) {
            const QString s = text(QStringLiteral("sikiyo(%1)").arg(i));
            m += s.isEmpty() ? QStringLiteral("_") : s;
        }
        return m;
    }
};

} // namespace mainwindow
