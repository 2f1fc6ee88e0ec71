#include "ranking.h"

#include "numtext.h"

#include <utility>

static_assert(rankslots == rankfile::savedslots);

namespace {
const QString here = QStringLiteral(u"ここです！"); // the new row until a name is typed
}

ranking::ranking(rankwindow &window, notices &box, Module1 &shared, QString file)
    : window(window), box(box), shared(shared), file(std::move(file))
{
}

void ranking::loadranking()
{
    const auto records = rankfile::read(file);
    for (int s = 0; s < rankfile::readslots; ++s) {
        rankscores[s] = records[s].score;
        ranknames[s] = records[s].name;
    }
}

void ranking::placescore()
{
    const i16 score = shared.lastscore;
    window.setjikan9(numtext(score));
    if (score == 0 || shared.entered == 1) {
        window.showprompt(false);
        return;
    }

    // Best three of this run; runs whether or not the score reaches the five.
    auto &three = shared.yourbest.at(shared.xrange);
    for (int p = 0; p < 3; ++p) {
        if (score >= three[p]) {
            for (int q = 1; q >= p; --q)
                three[q + 1] = three[q];
            three[p] = score;
            break;
        }
    }

    const i16 first = int16::mul(5, shared.xrange);
    const i16 last = int16::add(first, 4);
    for (rankpos = first;; rankpos = int16::add(rankpos, 1)) {
        if (rankpos > last) {
            shared.entered = 1;
            window.showprompt(false);
            return;
        }
        if (rankscores.at(rankpos) <= score)
            break;
    }
    for (int q = last - 1; q >= rankpos; --q) {
        rankscores[q + 1] = rankscores[q];
        ranknames[q + 1] = ranknames[q];
    }
    rankscores[rankpos] = score;
    ranknames[rankpos] = rankfile::encodename(here);
    waiting = true;
    window.showprompt(true);
}

void ranking::commitname()
{
    if (waiting) {
        waiting = false;
        ranknames[rankpos] = rankfile::encodename(window.text1());
        if (!rankfile::save(file, rankscores, ranknames))
            box.show(notes::cannotsave());
    }
    window.unload();
}

void ranking::resetranking()
{
    if (box.show(notes::resetquestion()) == notice::okbutton && !rankfile::reset(file))
        box.show(notes::cannotreset());
    // The tables stay as they are: the next load reads the file afresh.
    waiting = false;
    window.unload();
}

bool ranking::pending() const
{
    return waiting;
}

QString ranking::shownname(int slot) const
{
    if (slot < 0 || slot >= rankslots)
        return {};
    return rankfile::decodename(ranknames[slot]);
}
