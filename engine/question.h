#pragma once

#include "int16.h"
#include "randomsource.h"

#include <QString>
#include <array>
#include <optional>

// The relationship of a question. The number is also the index of the
// answer button that names it.
enum kinds : i16 { proportional = 0, inverse = 1, linear = 2, square = 3, quadratic = 4 };

constexpr int rangecount = 4;
constexpr int randomrange = 3;

// The ranges' names, as the menu, the range button and the ranking window
// show them.
constexpr const char16_t *rangecaptions[rangecount] = {u"－２～２", u"１～５", u"－５～－１", u"ランダム"};

// Draws questions and writes the ten table texts.
class question {
public:
    question();

    // Draws the kind and its coefficients (and row 3 of xtable on the random
    // range), in the fixed order the draws must come in, and returns the
    // table texts: 0..4 the x row, 5..9 the y row under them.
    std::array<QString, 10> drawquestion(i16 xrange, randomsource &rnd);

    // The y of the drawn relationship at x; none where it does not exist
    // (an inverse at 0).
    std::optional<double> yof(i16 x) const;

    i16 kind = proportional;
    i16 a = 0, b = 0, c = 0; // only those the drawn kind uses are drawn again
    std::array<std::array<i16, 5>, rangecount> xtable{};
};
