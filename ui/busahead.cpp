/*
 * Makes Qt's shared session bus connection on a thread handed to the caller.
 */
#include "busahead.h"

#include <QDBusConnection>

std::jthread connectbusahead()
{
    return std::jthread([] { QDBusConnection::sessionBus(); });
}
