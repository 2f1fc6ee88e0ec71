#pragma once

#include "int16.h"

#include <QString>
#include <array>
#include <optional>

// What a screen reader says of the open question, made from its values: the
// announcement as it opens, the table and the points when the pupil asks,
// and the points at the moments they are announced.
//
// Within a fixed range the x row is said only when it is not the last
// question's: the run's first question, a change of range and the random
// range say it; a new game in the range of the one before goes on without
// it, as its questions do (the first table after Enter is the one the pupil
// waits longest for); the table asked for (T) always has it.
class asking final {
public:
    // A question has opened; returns what is announced for it.
    QString opened(int qnum, int range, const std::array<i16, 5> &x, const std::array<std::optional<double>, 5> &y);
    // The points now; returns what is announced for them, empty when they
    // fall to no moment (or a question sets them to 10).
    QString counted(int points);
    void ended() { isopen = false; } // the game is over: no question is open

    QString table() const;  // the whole table, or that there is none yet
    QString points() const; // the points left, or that there are none
    QString now() const;    // the question, its whole table and its points; empty when none is open

    // The points whose coming is announced: half of a question's time gone,
    // and its last point; eight seconds apart, each said in about one.
    static constexpr int moments[] = {5, 1};

private:
    bool isopen = false;
    bool drawn = false; // a table has been drawn this run
    int qnum = 0, range = -1, left = -1;
    std::array<i16, 5> x{};
    std::array<std::optional<double>, 5> y{};
};
