/*
 * Remembers the last opened question and turns it into speech. opened() has to come before
 * counted() can announce anything, because counted() is silent while no question is open.
 */
#include "asking.h"

#include "question.h"
#include "spoken.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString asking::opened(int n, int r, const std::array<i16, 5> &xs, const std::array<std::optional<double>, 5> &ys)
{
    // Compared before the members are overwritten below; on the first question drawn is still
    // false.
    const bool samex = drawn && r == range && r != randomrange && xs == x;
    isopen = drawn = true;
    qnum = n;
    range = r;
    x = xs;
    y = ys;
    return reader::questionsaid(n) + u' ' + reader::tableannounced(x, y, !samex);
}

QString asking::counted(int points)
{
    // left is updated even when nothing is said: 6 to 5 speaks, a second 5 is silent.
    const int was = std::exchange(left, points);
    if (!isopen || was < 0 || points >= was)
        return {};
    return std::find(std::begin(moments), std::end(moments), points) != std::end(moments) ? reader::pointssaid(points)
                                                                                           : QString();
}

QString asking::table() const
{
    return drawn ? reader::tablesaid(x, y) : u"ひょう なし"_s;
}

QString asking::points() const
{
    return isopen && left >= 0 ? reader::pointssaid(left) : u"てんすう なし"_s;
}

QString asking::now() const
{
    if (!isopen)
        return {};
    return reader::joined({reader::questionsaid(qnum), reader::tablesaid(x, y), reader::pointssaid(left)});
}
