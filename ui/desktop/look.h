#pragma once

// The windows' two looks: the design's colours, and a high-contrast look
// for pupils with low vision that keeps every place, size and text but draws
// each text in black or white, whichever stands out more from its ground
// (at least 4.58:1 on any colour), and disabled controls in a grey that
// still reads (6.5:1 on a button's face). Chosen before the windows are built.

#include "settings.h"

#include <QColor>

namespace look {

// Sets the look of the windows built from now on, and the application's
// palette for disabled controls; false puts the design's look back.
void sethighcontrast(bool on);
bool highcontrast();

// The colour a text designed in fore is drawn in on back.
QColor text(QColor back, QColor fore);

// The contrast of two colours as WCAG defines it, 1 to 21.
double contrast(QColor a, QColor b);

// Whether the desktop asks for high contrast: GNOME's
// org.gnome.desktop.a11y.interface high-contrast. Read only in a desktop
// session (XDG_CURRENT_DESKTOP set), where the desktop can have asked.
bool desktopasks();

// Whether the windows take the high-contrast look: the setting's choice, or
// without one the desktop's.
bool chosen(settings::contrast setting);

// Larger windows, as QT_SCALE_FACTOR draws them, on top of a factor the user
// set there: every size, font and image scaled together, so that nothing is
// clipped. Before the application object is made.
void scalewindows(double scale);

} // namespace look
