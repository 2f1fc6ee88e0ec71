#include "ranking.h"

#include "failtext.h"
#include "numtext.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

static_assert(rankslots == rankfile::savedslots);

namespace {

const QString here = QStringLiteral(u"ここです！"); // the new row until a name is typed

// A failed store call: one line to standard error for whoever looks after
// the computers, and the folder and reason for the notice.
struct told {
    QString folder, reason;
};

told report(const char *what, const rankstore::listfile &list, const rankstore::failure &why)
{
    failtext::log(what, why, list.path);
    return {failtext::folder(why, list.path), failtext::reason(why, list.path)};
}

// Whether this account cannot write folder for want of its group: a folder
// its group may write, whose group the process is not in. group: its name;
// listed: the group file names the account already, so that only a new
// login is missing.
bool notingroup(const QString &folder, QString &group, bool &listed)
{
    struct stat st;
    const uid_t me = ::geteuid();
    if (me == 0 || ::stat(QFile::encodeName(folder).constData(), &st) != 0 || !(st.st_mode & S_IWGRP)
        || st.st_uid == me || ::getegid() == st.st_gid)
        return false;
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> mine(size_t(std::max(n, 0)));
    if (n < 0 || ::getgroups(n, mine.data()) != n || std::find(mine.begin(), mine.end(), st.st_gid) != mine.end())
        return false;
    const struct group *gr = ::getgrgid(st.st_gid);
    group = gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid);
    listed = false;
    const struct passwd *pw = ::getpwuid(me);
    for (char **m = gr ? gr->gr_mem : nullptr; pw && m && *m; ++m)
        listed = listed || std::strcmp(*m, pw->pw_name) == 0;
    return true;
}

// What the load's file work hands back to the window's thread.
struct loadresult {
    rankstore::listfile list;
    rankfile::records table{};
    bool read = false;
    rankstore::failure readwhy;
    bool writable = false;
    rankstore::failure writewhy;
    QString group; // not writable for want of this group
    bool listed = false;
    bool mayreset = true;
    QString resetfolder; // where a refused reset would have gone, after every link
};

struct changeresult {
    rankstore::outcome done = rankstore::outcome::failed;
    rankstore::failure why;
};

} // namespace

ranking::ranking(rankwindow &window, notices &box, Module1 &shared, filework &work, rankstore::listfile list,
                 std::function<rankstore::listfile()> find)
    : window(window), box(box), shared(shared), work(work), list(std::move(list)), find(std::move(find))
{
}

ranking::~ranking()
{
    *alive = false;
}

QString ranking::folder() const
{
    return QFileInfo(list.path).absolutePath();
}

void ranking::loadranking()
{
    if (working)
        return;
    working = true;
    auto result = std::make_shared<loadresult>();
    result->list = list;
    const std::function<rankstore::listfile()> where = find;
    // The score and range as the window was asked for: a game may end
    // while the list is still being read.
    const i16 score = shared.lastscore, range = shared.xrange;
    work.run(
        [result, where] {
            if (where)
                result->list = where();
            const rankstore::listfile &l = result->list;
            // A teacher who looks for the file finds it once the list has
            // been seen; a place that cannot be written is read as it is.
            rankstore::create(l);
            result->read = rankstore::read(l, result->table, &result->readwhy);
            result->writable = rankstore::writable(l, &result->writewhy);
            if (!result->writable && (result->writewhy.error == EACCES || result->writewhy.error == EPERM))
                notingroup(QFileInfo(l.path).absolutePath(), result->group, result->listed);
            // Another computer's last save may not have seen a commit of
            // the same moment: the list file catches up at the next view.
            if (result->read && result->writable)
                rankstore::refresh(l);
            // Only a refusal is a refusal: a folder that cannot be found
            // is told as such by the reset itself.
            rankstore::failure refused;
            result->mayreset = rankstore::mayreset(l, &refused) || refused.error != EPERM;
            if (!result->mayreset) {
                const QString real = QFileInfo(refused.folder).canonicalFilePath();
                result->resetfolder = real.isEmpty() ? refused.folder : real;
            }
        },
        deadlinems,
        [this, result, score, range, token = alive](bool intime) {
            if (!*token)
                return;
            working = false;
            if (!intime) {
                box.show(notes::noanswer(folder()));
                window.unload();
                return;
            }
            list = result->list;
            take(result->table);
            maysave = result->writable && result->read;
            reseter = result->mayreset;
            resetfolder = result->resetfolder;
            place(score, range);
            const bool asked = waiting;
            if (asked && !maysave) {
                // No name can be stored: the rows show the list as it is.
                waiting = false;
                take(result->table);
                window.showprompt(false);
            }
            window.loaded();
            if (!result->read) {
                // A score that cannot be saved says so; a view says what
                // could not be read.
                const told t = report("reading the rankings", list, result->readwhy);
                box.show(asked ? notes::cannotsavehere(t.folder, t.reason) : notes::cannotread(t.folder, t.reason));
            } else if (asked && !maysave) {
                const told t = report("checking the rankings", list, result->writewhy);
                box.show(result->group.isEmpty() ? notes::cannotsavehere(t.folder, t.reason)
                                                 : notes::notingroup(t.folder, result->group, result->listed));
            }
        });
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
    place(shared.lastscore, shared.xrange);
}

void ranking::place(i16 score, i16 range)
{
    window.setjikan9(numtext(score));
    if (score == 0 || shared.entered == 1) {
        window.showprompt(false);
        return;
    }

    // Best three of this run; runs whether or not the score reaches the five.
    auto &three = shared.yourbest.at(range);
    for (int p = 0; p < 3; ++p) {
        if (score >= three[p]) {
            for (int q = 1; q >= p; --q)
                three[q + 1] = three[q];
            three[p] = score;
            break;
        }
    }

    rankfile::records table;
    for (int s = 0; s < rankfile::readslots; ++s)
        table[s] = {ranknames[s], rankscores[s]};
    const int pos = rankfile::place(table, range, score, rankfile::encodename(here));
    if (pos < 0) {
        rankpos = int16::add(int16::mul(5, range), 5);
        shared.entered = 1;
        window.showprompt(false);
        return;
    }
    take(table);
    rankpos = i16(pos);
    waiting = true;
    window.showprompt(true);
}

void ranking::commitname()
{
    if (working)
        return;
    if (!waiting) {
        window.unload();
        return;
    }
    waiting = false;
    const QByteArray name = rankfile::encodename(window.text1());
    ranknames[rankpos] = name;
    // Placed again in the lists as they are then: other games may have
    // stored theirs since this window loaded.
    const int r = rankpos / 5;
    const i16 score = rankscores[rankpos];
    const rankstore::listfile l = list;
    change([l, r, score, name](rankstore::failure *why) { return rankstore::commit(l, r, score, name, why); },
           [this, name](bool intime, rankstore::outcome done, const rankstore::failure &why) {
               using rankstore::outcome;
               if (intime && done == outcome::stored)
                   saved = rankfile::showname(name);
               if (!intime) {
                   box.show(notes::noanswersave(folder()));
               } else if (done == outcome::failed) {
                   const told t = report("saving the rankings", list, why);
                   box.show(notes::cannotsave(t.folder, t.reason));
               } else if (done == outcome::unsure) {
                   report("saving the rankings", list, why);
                   box.show(notes::unsuresave(folder()));
               } else if (done == outcome::pushedout) {
                   box.show(notes::pushedout());
               }
           });
}

void ranking::resetranking()
{
    if (working)
        return;
    // In a class folder the list is the teacher's to erase.
    if (!reseter) {
        waiting = false;
        box.show(notes::resetrefused(resetfolder.isEmpty() ? folder() : resetfolder));
        window.unload();
        return;
    }
    if (box.show(notes::resetquestion()) != notice::okbutton) {
        waiting = false;
        window.unload();
        return;
    }
    // The tables stay as they are: the next load reads the list afresh.
    waiting = false;
    const rankstore::listfile l = list;
    change([l](rankstore::failure *why) { return rankstore::reset(l, why); },
           [this](bool intime, rankstore::outcome done, const rankstore::failure &why) {
               using rankstore::outcome;
               if (!intime) {
                   box.show(notes::noanswerreset(folder()));
               } else if (done == outcome::refused) {
                   box.show(notes::resetrefused(why.folder.isEmpty() ? folder() : why.folder));
               } else if (done == outcome::failed || done == outcome::unsure) {
                   const told t = report("erasing the rankings", list, why);
                   box.show(notes::cannotreset(t.folder, t.reason));
               }
           });
}

void ranking::change(std::function<rankstore::outcome(rankstore::failure *)> job,
                     std::function<void(bool, rankstore::outcome, const rankstore::failure &)> after)
{
    working = true;
    window.busy(true);
    auto result = std::make_shared<changeresult>();
    work.run([result, job = std::move(job)] { result->done = job(&result->why); }, deadlinems,
             [this, result, after = std::move(after), token = alive](bool intime) {
                 if (!*token)
                     return;
                 working = false;
                 window.busy(false);
                 after(intime, result->done, result->why);
                 window.unload();
             });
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
    return rankfile::showname(ranknames[slot]);
}
