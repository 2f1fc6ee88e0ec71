#include "quiet.h"

#include <QtGlobal>
#include <QString>

namespace {

QtMessageHandler before = nullptr;

// Qt looks for a Wayland compositor's socket in the runtime folder while it
// chooses its platform, and says so each start where XDG_RUNTIME_DIR is
// unset, as in a root shell or after su. The program keeps nothing there,
// and no session's socket can lie in the stand-in folder Qt then picks, so
// that one message is left out; Qt's other warnings about the folder (one
// that is missing or another account's) still come through.
void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    before(type, context, message);
}

} // namespace

void quietqt()
{
    before = qInstallMessageHandler(filter);
}
