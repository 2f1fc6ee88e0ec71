#pragma once

// The game as the benchmarks run it: its main window and the run around it,
// its list in a scratch folder, every notice answered OK, questions drawn
// from the clock.

#include "gamerun.h"
#include "module1.h"
#include "notice.h"
#include "randomsource.h"

#include <QTemporaryDir>
#include <memory>

namespace bench {

class silentnotices final : public notices {
public:
    notice::answer show(const notice &) override { return notice::okbutton; }
};

struct game {
    explicit game(double timefactor = 1);
    Form1 &window() { return run->window(); }

    QTemporaryDir dir;
    Module1 shared;
    clockrandom rnd;
    silentnotices box;
    std::unique_ptr<gamerun> run;
};

} // namespace bench
