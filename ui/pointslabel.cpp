#include "pointslabel.h"

#include "fonts.h"
#include "layout.h"

#include <QImage>
#include <QLabel>
#include <algorithm>

namespace {

// What label shows with the text t, drawn off the screen by a hidden label
// like it: rendering the label itself would have its next repaint take in
// the whole of it.
QImage look(const QLabel *label, const QString &t)
{
    QLabel twin;
    twin.setTextFormat(label->textFormat());
    twin.setFont(label->font());
    twin.setPalette(label->palette());
    twin.setAutoFillBackground(label->autoFillBackground());
    twin.setAlignment(label->alignment());
    twin.setFrameStyle(label->frameStyle());
    twin.setContentsMargins(label->contentsMargins());
    twin.setMargin(label->margin());
    twin.setIndent(label->indent());
    twin.setText(t);
    twin.resize(label->size());
    const qreal ratio = label->devicePixelRatioF();
    QImage image(label->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    twin.render(&image);
    return image;
}

// The smallest rectangle, in the label's coordinates, outside which a and b agree.
QRect changed(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return QRect(QPoint(0, 0), a.deviceIndependentSize().toSize().expandedTo(b.deviceIndependentSize().toSize()));
    int top = a.height(), bottom = -1, left = a.width(), right = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] != pb[x]) {
                top = std::min(top, y);
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (bottom < 0)
        return {};
    const qreal ratio = a.devicePixelRatio();
    return QRectF(QPointF(left, top) / ratio, QPointF(right + 1, bottom + 1) / ratio).toAlignedRect();
}

} // namespace

// A tick changes a digit or two of a 120-point text. Repainting only the
// pixels that changed keeps the tick's image for the X server small: the
// whole label is 114 KB, more than a quarter of a Unix socket's default send
// buffer, and the game then slept a second time every tick until the X
// server had read it.
void pointslabel::set(const QString &t)
{
    const layout::control &c = layout::form1::tokuten;
    const QString was = label->text();
    const QImage before = look(label, was);
    // The label would ask for the whole of itself to be repainted.
    label->setAttribute(Qt::WA_UpdatesDisabled);
    const QFont f = fitted(gothic(c.points, c.bold), t, label->contentsRect().width());
    if (f != label->font())
        label->setFont(f);
    label->setText(t);
    label->setAttribute(Qt::WA_UpdatesDisabled, false);
    label->update(changed(before, look(label, t)));
}

QString pointslabel::text() const
{
    return label->text();
}
