/*
 * Opens the session bus connection on a second thread, after namesessionbus() has settled which
 * address it will use.
 */
#include "busahead.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

std::jthread connectbusahead()
{
    return std::jthread([] { QDBusConnection::sessionBus(); });
}

void namesessionbus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime + "/bus")))
        return; // libdbus finds it there itself
    // Without a runtime folder, user 1000 gets unix:path=/run/user/1000/bus.
    if (runtime.isEmpty())
        runtime = "/run/user/" + QByteArray::number(getuid());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
}
