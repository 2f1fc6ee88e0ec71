#pragma once

#include <QFont>
#include <QStringList>

// The proportional Japanese Gothic face the windows are written in: the
// Windows face when it is installed, else its usual stand-ins, else any
// Gothic face that has Japanese.
QStringList gothicfamilies();

QFont gothic(double points, bool bold = false);

// The same Gothic for a number that fills its label: the fixed-pitch face,
// whose digits are half an em wide as the Windows face's are, where the
// proportional stand-in would be wider than the label ("10" in the points).
QFont gothicdigits(double points, bool bold = false);
