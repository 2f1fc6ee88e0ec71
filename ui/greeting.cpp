#include "greeting.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <utility>

greeting::greeting(QWidget *main, QWidget *painted, std::function<where(const QWindow *)> whose,
                   std::function<void()> greet, std::function<bool()> waiting)
    : QObject(main), main(main), painted(painted), whose(std::move(whose)), greet(std::move(greet)),
      waiting(std::move(waiting))
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &greeting::focuswindow);
    main->installEventFilter(this);
}

void greeting::focuswindow(QWindow *w)
{
    const where now = whose(w);
    if (now == where::elsewhere)
        return;
    const where before = std::exchange(lastactive, now);
    if (now == where::main && (before == where::help || before == where::ranking) && !waiting())
        greet();
}

void greeting::firstshown()
{
    if (std::exchange(shownonce, true))
        return;
    main->removeEventFilter(this);
    lastactive = where::main;
    // The notice waits for the window's first paint, as its first activation
    // would: built before, the message box would hold back the window's
    // pixels until it is open itself.
    painted->installEventFilter(this);
}

bool greeting::eventFilter(QObject *watched, QEvent *e)
{
    if (!shownonce) {
        if (watched == main && e->type() == QEvent::Show)
            firstshown();
    } else if (e->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        QMetaObject::invokeMethod(this, [this] { greet(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, e);
}
