#include "centring.h"

#include "frameextents.h"

#include <QLayout>
#include <QRect>
#include <QScreen>
#include <QWidget>

void centreonscreen(QWidget *w)
{
    // The layout gives the window its real size only when it is activated,
    // which showing would do too late: centred before, the window is centred
    // with a default size. The window manager's frame, which the window is
    // placed inside, is asked of it before the window is shown.
    if (w->layout())
        w->layout()->activate();
    const QMargins frame = frameextents(w);
    const QSize outer = w->size().grownBy(frame);
    const QRect screen = w->screen()->availableGeometry();
    const QPoint corner = screen.topLeft() + QPoint((screen.width() - outer.width()) / 2,
                                                    (screen.height() - outer.height()) / 2);
    w->setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), w->size()));
}

// The client areas' centres meet; setGeometry() places the client area,
// where move() would place the frame, whose size is not known before the
// window is first shown.
void centreon(QWidget *w, const QWidget *over)
{
    w->setGeometry(QRect(over->geometry().center() - QPoint(w->width() / 2, w->height() / 2), w->size()));
}

