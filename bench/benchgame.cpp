/*
 * Sets the time factor before building the run on the other members.
 */
#include "benchgame.h"

namespace bench {

game::game(double timefactor)
{
    shared.timefactor = timefactor;
    run = std::make_unique<gamerun>(shared, box, rnd, rankplace(dir.path()));
}

} // namespace bench
