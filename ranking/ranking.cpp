#include "ranking.h"

#include "numtext.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <cstdio>
#include <cstring>
#include <utility>

static_assert(rankslots == rankfile::savedslots);

namespace {

const QString here = QStringLiteral(u"ここです！"); // the new row until a name is typed

// The best five of range r take score at the first place whose score is at
// most score, so it stands above an equal older one; the places under it move
// down and the old fifth drops out. The slot taken, or -1 when the score
// misses the list. The same rule places the score at the load, in the lists
// as loaded, and again at the commit, in the lists as the file holds them
// then.
int placefive(std::array<i16, rankslots> &scores, std::array<QByteArray, rankslots> &names, i16 r, i16 score,
              const QByteArray &name)
{
    const i16 first = int16::mul(5, r);
    const i16 last = int16::add(first, 4);
    i16 pos = first;
    for (;; pos = int16::add(pos, 1)) {
        if (pos > last)
            return -1;
        if (scores.at(pos) <= score)
            break;
    }
    for (int q = last - 1; q >= pos; --q) {
        scores[q + 1] = scores[q];
        names[q + 1] = names[q];
    }
    scores[pos] = score;
    names[pos] = name;
    return pos;
}

// A failed save or reset: one line to standard error for whoever looks after
// the computers, and the folder and reason for the notice.
struct told {
    QString folder, reason;
};

told report(const char *what, const QString &file, rankstore::outcome done, const rankstore::failure &why)
{
    const QString path = why.path.isEmpty() ? file : why.path;
    std::fprintf(stderr, "tovak: %s failed: %s %s: %s\n", what, qPrintable(why.step), qPrintable(path),
                 std::strerror(why.error));
    // However the file system words it, a share that cannot lock says so.
    const int error = done == rankstore::outcome::nolocks ? ENOLCK : why.error;
    return {why.folder.isEmpty() ? QFileInfo(file).absolutePath() : why.folder, notes::reason(error)};
}

} // namespace

ranking::ranking(rankwindow &window, notices &box, Module1 &shared, QString file)
    : window(window), box(box), shared(shared), file(std::move(file))
{
}

void ranking::loadranking()
{
    // A teacher who looks for the file finds it once the list has been seen.
    rankstore::create(file);
    take(rankfile::read(file));
}

void ranking::take(const rankfile::records &stored)
{
    for (int s = 0; s < rankfile::readslots; ++s) {
        rankscores[s] = stored[s].score;
        ranknames[s] = stored[s].name;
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

    const int pos = placefive(rankscores, ranknames, shared.xrange, score, rankfile::encodename(here));
    if (pos < 0) {
        rankpos = int16::add(int16::mul(5, shared.xrange), 5);
        shared.entered = 1;
        window.showprompt(false);
        return;
    }
    rankpos = i16(pos);
    waiting = true;
    window.showprompt(true);
}

void ranking::commitname()
{
    // A save waiting for the lock lets the event loop run; nothing it
    // delivers may start another.
    if (working)
        return;
    const QScopedValueRollback busy(working, true);
    if (waiting) {
        waiting = false;
        const QByteArray name = rankfile::encodename(window.text1());
        ranknames[rankpos] = name;
        // Placed again in the lists as they are now: other games may have
        // stored theirs since this window loaded.
        const i16 r = i16(rankpos / 5);
        const i16 score = rankscores[rankpos];
        bool pushed = false;
        rankstore::failure why;
        const auto done = rankfile::update(
            file,
            [&](rankfile::records &now) {
                take(now);
                pushed = placefive(rankscores, ranknames, r, score, name) < 0;
                if (pushed)
                    return false;
                for (int s = 0; s < rankfile::readslots; ++s)
                    now[s] = {ranknames[s], rankscores[s]};
                return true;
            },
            &why);
        if (done == rankstore::outcome::busy) {
            box.show(notes::busysave());
        } else if (done == rankstore::outcome::failed || done == rankstore::outcome::nolocks) {
            const told t = report("saving the rankings", file, done, why);
            box.show(notes::cannotsave(t.folder, t.reason));
        } else if (pushed) {
            box.show(notes::pushedout());
        }
    }
    window.unload();
}

void ranking::resetranking()
{
    if (working)
        return;
    if (box.show(notes::resetquestion()) == notice::okbutton) {
        const QScopedValueRollback busy(working, true);
        rankstore::failure why;
        const auto done = rankfile::reset(file, &why);
        if (done == rankstore::outcome::busy) {
            box.show(notes::busyreset());
        } else if (done != rankstore::outcome::stored) {
            const told t = report("erasing the rankings", file, done, why);
            box.show(notes::cannotreset(t.folder, t.reason));
        }
    }
    // The tables stay as they are: the next load reads the file afresh.
    waiting = false;
    window.unload();
}

bool ranking::saving() const
{
    return working;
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
