#pragma once

// The three number texts used on every screen.

#include "int16.h"

#include <QString>

// A number with its sign position: " 7", "-12", " 1.5", " 0". Reals are
// written in their shortest decimal form, with no point when whole.
QString numtext(double v);

// A 16-bit integer as bare digits, "-" only when negative: "35", "-3".
QString plainnum(i16 v);

// The number at the start of a text: leading spaces skipped, then an optional
// sign, digits and an optional fraction; anything else ends it. No number is 0.
double readnum(const QString &t);

// readnum taken into a 16-bit integer (rounded, halves to even).
i16 readnum16(const QString &t);
