#pragma once

// Counters, coefficients, x, y and scores are 16-bit signed values. Every
// operation on them is checked: a result outside -32768..32767 throws rather
// than wrapping silently into a wrong table or score.

#include <QtGlobal>
#include <cmath>
#include <limits>
#include <stdexcept>

using i16 = qint16;

namespace int16 {

[[noreturn]] inline void overflow()
{
    throw std::overflow_error("16-bit overflow");
}

inline i16 fit(long long v)
{
    if (v < std::numeric_limits<i16>::min() || v > std::numeric_limits<i16>::max())
        overflow();
    return static_cast<i16>(v);
}

// A real value taken into a 16-bit integer: rounded to the nearest whole
// number, halves to even (the default floating-point rounding mode).
inline i16 fit(double v)
{
    if (!std::isfinite(v))
        overflow();
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<i16>::min() || r > std::numeric_limits<i16>::max())
        overflow();
    return static_cast<i16>(r);
}

inline i16 add(i16 a, i16 b) { return fit(static_cast<long long>(a) + b); }
inline i16 sub(i16 a, i16 b) { return fit(static_cast<long long>(a) - b); }
inline i16 mul(i16 a, i16 b) { return fit(static_cast<long long>(a) * b); }

} // namespace int16
