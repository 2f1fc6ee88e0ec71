#pragma once

#include <random>

// The one source of random draws. Each draw is a single-precision r with
// 0 <= r < 1; the game's algorithms take int(r * n) from it.
class randomsource {
public:
    virtual ~randomsource() = default;
    virtual void randomize() = 0; // seed from the clock, once at start-up
    virtual float draw() = 0;
};

class clockrandom final : public randomsource {
public:
    void randomize() override;
    float draw() override;

private:
    std::mt19937 gen;
};
