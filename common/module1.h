#pragma once

// The game state shared by the main window and the ranking window for the
// whole run of the program. One instance is made at start-up and handed to
// both; nothing here is stored on disk.

#include "int16.h"

#include <array>

struct Module1 {
    i16 xrange = 0;    // current range of x values, 0..3
    i16 lastscore = 0; // score handed to the ranking window; 0 when only viewing
    i16 entered = 0;   // 1 once this game's score is known to miss the best five
    // Best three of this run, [range][place]; only ranges 0..3 are used.
    std::array<std::array<i16, 3>, 16> yourbest{};
    // Extra time in force for the whole run: 1, 1.3, 1.5, 2 or 3 (settings.h).
    double timefactor = 1;
};
