#pragma once

#include <QProxyStyle>

// Menus with a check mark beside the checked item and nothing beside the
// others. Fusion and some other styles draw a check box beside every
// checkable item instead, ticked or empty.
class menustyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                       const QWidget *w = nullptr) const override;
};
