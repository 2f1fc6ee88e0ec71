/*
 * Counts nested notices and queues the closing call when the outermost returns.
 */
#include "heldnotices.h"

#include <QMetaObject>

heldnotices::heldnotices(notices &box, QObject *context) : box(box), context(context)
{
}

notice::answer heldnotices::show(const notice &n)
{
    if (ending)
        return notice::cancelbutton;
    ++depth;
    const notice::answer a = box.show(n);
    --depth;
    // Tested again on delivery, as another notice may have opened meanwhile.
    if (depth == 0 && closed)
        QMetaObject::invokeMethod(context, [this] { if (depth == 0 && closed) closed(); }, Qt::QueuedConnection);
    return a;
}
