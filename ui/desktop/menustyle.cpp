#include "menustyle.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

void menustyle::drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (pe != PE_IndicatorCheckBox || !qobject_cast<const QMenu *>(w)) {
        QProxyStyle::drawPrimitive(pe, opt, p, w);
        return;
    }
    if (!(opt->state & State_On))
        return;
    // A tick in the box's square: down to the lower third, then up to the
    // top right, in the item's text colour.
    const QRectF r = QRectF(opt->rect).adjusted(2, 2, -2, -2);
    QPainterPath tick;
    tick.moveTo(r.left(), r.top() + r.height() * 0.55);
    tick.lineTo(r.left() + r.width() * 0.38, r.bottom() - r.height() * 0.1);
    tick.lineTo(r.right(), r.top() + r.height() * 0.1);
    const bool selected = opt->state & State_Selected;
    const QColor ink = opt->palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(ink, qMax(1.5, r.height() / 6.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPath(tick);
    p->restore();
}
