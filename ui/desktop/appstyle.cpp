/*
 * Passes drawing and icon requests on to the base style, stepping in for two things. The tool bar
 * extension arrows are handed out as icons whose engine fetches the real picture on first use. The
 * focus ring has two routes: drawControl() adds it to buttons without a style sheet of their own,
 * drawPrimitive() to those with one. Each leaves the other's buttons alone, so a button doesn't
 * get two rings.
 */
#include "appstyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOption>

namespace {

// An icon of the base style's, asked for when it is first drawn or measured.
class deferredicon final : public QIconEngine {
public:
    deferredicon(QPointer<QStyle> style, QStyle::StandardPixmap which) : style(std::move(style)), which(which) {}

    void paint(QPainter *p, const QRect &r, QIcon::Mode mode, QIcon::State state) override
    {
        made().paint(p, r, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return made().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return made().availableSizes(mode, state);
    }
    // Answered without calling made(), which would load the picture just to find out.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("deferredicon"); }
    QIconEngine *clone() const override { return new deferredicon(*this); }

private:
    // The style is asked once at most: done is set even if the style has gone, and the icon then
    // stays empty.
    QIcon &made()
    {
        if (!done && style)
            icon = style->standardIcon(which);
        done = true;
        return icon;
    }

    // Becomes null when the style is destroyed, as an icon may outlive it.
    QPointer<QStyle> style;
    QStyle::StandardPixmap which;
    QIcon icon;
    bool done = false;
};

} // namespace

QIcon appstyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // The engine gets the base style, not this one, which would answer made() with another
    // deferred icon, without end.
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new deferredicon(baseStyle(), icon));
    return QProxyStyle::standardIcon(icon, option, widget);
}

void appstyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    // The button is painted first, so that the ring lies on top of it.
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus))
        return;
    // A style sheet's button draws its own, through drawPrimitive().
    if (const auto *button = qobject_cast<const QPushButton *>(widget); button && !button->styleSheet().isEmpty())
        return;
    focusring(painter, option->rect, option->palette.color(QPalette::ButtonText));
}

void appstyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    const auto *button = qobject_cast<const QPushButton *>(widget);
    if (element != PE_FrameFocusRect || !button || button->styleSheet().isEmpty()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    focusring(painter, button->rect(), option->palette.color(QPalette::ButtonText));
}

void focusring(QPainter *painter, const QRect &button, const QColor &ink)
{
    painter->save();
    QPen pen(ink, 1, Qt::DotLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A 1 px pen draws the right and bottom edges one pixel beyond the rectangle: a button 100
    // wide gets lines at 4 and 95, four pixels clear on both sides.
    painter->drawRect(button.adjusted(4, 4, -5, -5));
    painter->restore();
}
