/*
 * Keeps the look in two file-wide variables: high, which text() reads at each call, and designs,
 * the palette saved while high contrast is on. sethighcontrast() switches both, while chosen()
 * only answers which look applies, from the setting or the desktop. scalewindows() works apart
 * from them, through the environment.
 */
#include "look.h"

#include "gsettings.h"

#include <QApplication>
#include <QPalette>
#include <cmath>
#include <optional>

namespace look {

namespace {

bool high = false;
std::optional<QPalette> designs; // the application's palette before the high-contrast look

// Relative luminance, from 0 for black to 1 for white: the sRGB channels are made linear before
// they are weighted.
double luminance(QColor c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor text(QColor back, QColor fore)
{
    if (!high)
        return fore;
    const QColor black(Qt::black), white(Qt::white);
    // On the mid grey 128, 128, 128 black gives about 5.3:1 and white about 3.9:1, so black is
    // taken.
    return contrast(back, black) >= contrast(back, white) ? black : white;
}

void sethighcontrast(bool on)
{
    // A second switch-on must stop here, or designs would be overwritten with the high-contrast
    // palette and the original lost.
    if (on == high)
        return;
    high = on;
    if (!on) {
        if (designs)
            QApplication::setPalette(*designs);
        designs.reset();
        return;
    }
    designs = QApplication::palette();
    QPalette p = *designs;
    // The style's disabled texts are a pale grey, 1.6:1 on a button.
    const QColor grey(0x55, 0x55, 0x55);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, grey);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::ButtonText, Qt::black);
        p.setColor(group, QPalette::Text, Qt::black);
        // The style's highlight (a menu's chosen item) takes white at 3.4:1.
        p.setColor(group, QPalette::Highlight, QColor(0x00, 0x00, 0x80));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    QApplication::setPalette(p);
}

bool highcontrast()
{
    return high;
}

bool desktopasks()
{
    if (qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP"))
        return false;
    gsettings desktop;
    return desktop.boolean("org.gnome.desktop.a11y.interface", "high-contrast").value_or(false);
}

bool chosen(settings::contrast setting)
{
    if (setting != settings::contrast::desktop)
        return setting == settings::contrast::high;
    return desktopasks();
}

void scalewindows(double scale)
{
    if (scale == 1)
        return;
    bool ok = false;
    double was = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (!ok || was <= 0)
        was = 1;
    // A factor of 1.5 already set and a scale of 1.25 give 1.875; an unset, unreadable or
    // non-positive factor counts as 1.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(was * scale));
}

} // namespace look
