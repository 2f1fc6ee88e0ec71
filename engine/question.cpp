/*
 * Draws a random relationship between x and y and writes its table. drawquestion() leaves the
 * kind, the coefficients and, on the random range, the x row in the members, and yof() works from
 * these, so its answers hold until the next draw. The random source is used in a fixed order, so
 * moving a draw changes the question that a given sequence produces.
 */
#include "question.h"

#include "numtext.h"

#include <cmath>

namespace {

// int(r * n): from 0 to n - 1 for 0 <= r < 1. The product is taken in double
// precision, where it is exact, so it cannot round up to n.
i16 pick(randomsource &rnd, int n)
{
    return static_cast<i16>(std::floor(static_cast<double>(rnd.draw()) * n));
}

// A coefficient from -4 to 4 without 0 (or -3..3 for span 7): a zero is
// drawn again.
i16 nonzero(randomsource &rnd, int span)
{
    i16 v = 0;
    // For span 9, pick() gives 0 to 8, less 4. A zero costs a further draw, so the number of draws
    // varies; a source that repeated 0.5 for ever would never leave this loop.
    do
        v = int16::sub(pick(rnd, span), static_cast<i16>(span / 2));
    while (v == 0);
    return v;
}

} // namespace

question::question()
{
    xtable[0] = {-2, -1, 0, 1, 2};
    xtable[1] = {1, 2, 3, 4, 5};
    xtable[2] = {-5, -4, -3, -2, -1};
}

std::array<QString, 10> question::drawquestion(i16 xrange, randomsource &rnd)
{
    // Of nine equal cases, 0 to 3 are proportional and 4 to 7 inverse; the last is split by a
    // second draw among the other three kinds, 1 in 27 each.
    const i16 k = pick(rnd, 9);
    if (k <= 3)
        kind = proportional;
    else if (k <= 7)
        kind = inverse;
    else
        kind = static_cast<i16>(pick(rnd, 3) + 2);

    switch (kind) {
    case proportional:
        a = nonzero(rnd, 9);
        break;
    case inverse:
        // Gives 6, 12 or 18, and the next draw decides the sign. Multiples of 6 keep the quotients
        // short for the x values in use: 6 / 4 = 1.5, 18 / 5 = 3.6.
        a = int16::mul(int16::add(pick(rnd, 3), 1), 6); // int(r * 3 + 1) * 6
        if (rnd.draw() < 0.5f)
            a = int16::sub(0, a);
        break;
    case linear:
        a = nonzero(rnd, 9);
        b = nonzero(rnd, 9);
        break;
    case square:
        a = nonzero(rnd, 7);
        break;
    case quadratic:
        a = nonzero(rnd, 9);
        b = nonzero(rnd, 9);
        c = int16::sub(pick(rnd, 9), 4);
        break;
    }

    if (xrange == randomrange) {
        auto &row = xtable[randomrange];
        if (kind == inverse) {
            row = {-4, -1, 3, 5, 6}; // never 0, so every quotient exists
        } else {
            // Starts from -7 to 1 and rises by 1 to 3 each time, so no x repeats and none exceeds
            // 1 + 4 * 3 = 13.
            row[0] = int16::sub(pick(rnd, 9), 7);
            for (int i = 1; i < 5; ++i)
                row[i] = int16::add(row[i - 1], int16::add(pick(rnd, 3), 1));
        }
    }

    std::array<QString, 10> cells;
    for (int i = 0; i < 5; ++i) {
        const i16 x = xtable[xrange][i];
        cells[i] = numtext(x);
        const std::optional<double> y = yof(x);
        cells[i + 5] = y ? numtext(*y) : QStringLiteral(" ×");
    }
    return cells;
}

std::optional<double> question::yof(i16 x) const
{
    switch (kind) {
    case proportional:
        return int16::mul(x, a);
    case inverse:
        if (x == 0)
            return std::nullopt;
        // The cast comes before the division; in integers 6 / 5 would be 1 instead of 1.2.
        return static_cast<double>(a) / x;
    case linear:
        return int16::add(int16::mul(x, a), b);
    case square:
        return int16::mul(int16::mul(x, a), x);
    case quadratic:
        // The largest drawn case, x = 13 with a, b and c all 4, is 676 + 52 + 4 = 732, well inside
        // 16 bits.
        return int16::add(int16::add(int16::mul(int16::mul(x, a), x), int16::mul(x, b)), c);
    }
    return std::nullopt;
}
