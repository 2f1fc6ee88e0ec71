#pragma once

#include <QFont>
#include <QStringList>

#include <thread>

// fontconfig reads its configuration, some fifty files, the first time a
// font is asked for, and the main window's first frame asks at once. Read on
// a thread of its own while QApplication connects to the window system, it
// costs the start-up little; join it before the first font is made.
std::jthread readfontconfig();

// The proportional Japanese Gothic face the windows are written in: the
// Windows face when it is installed, else its usual stand-ins, else any
// Gothic face that has Japanese.
QStringList gothicfamilies();

QFont gothic(double points, bool bold = false);

// base, narrowed just enough for text to fit in width pixels. The Windows
// face sets its digits half an em wide; its stand-ins are wider, and "10" in
// the points label or " 732" in a table cell would be cut off.
QFont fitted(const QFont &base, const QString &text, int width);

// base, narrowed just enough for the ink of text, centred in width pixels,
// to keep margin pixels free at both sides; the size stays. A leading space
// (a number's sign position) counts in the centring but has no ink.
QFont fittedcentred(const QFont &base, const QString &text, int width, int margin);
