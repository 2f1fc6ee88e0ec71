#include "randomsource.h"

#include <chrono>

void clockrandom::randomize()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count()
                   ^ std::chrono::system_clock::now().time_since_epoch().count();
    gen.seed(static_cast<std::mt19937::result_type>(now ^ (now >> 32)));
}

float clockrandom::draw()
{
    // 24 random bits scaled by 2^-24: every value is exact in a float and the
    // largest is 1 - 2^-24, so r never reaches 1 (std::generate_canonical can).
    return static_cast<float>(gen() >> 8) * (1.0f / 16777216.0f);
}
