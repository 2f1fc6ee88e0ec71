/*
 * Defers a ring through the event queue: ring() posts one event and sets due, which event() clears
 * before sounding, so later rings post anew.
 */
#include "laterbell.h"

#include <QCoreApplication>
#include <utility>

void laterbell::ring()
{
    if (std::exchange(due, true))
        return;
    QCoreApplication::postEvent(this, new QEvent(ringevent()), Qt::LowEventPriority);
}

QEvent::Type laterbell::ringevent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool laterbell::event(QEvent *e)
{
    if (e->type() != ringevent())
        return QObject::event(e);
    due = false;
    sound->ring();
    return true;
}
