#pragma once

// The ranking tables of the ranking window: the best five of every range,
// read from the class list at each load, and the best three of this run in
// Module1::yourbest.
//
// Order of calls while the window is loaded:
//   loadranking()  starts the read (and the check that a save could be
//                  stored) as file work; when it is done: placescore() with
//                  lastscore and xrange as they were at the call, then
//                  window.loaded(), then any notice about the list
//   placescore()   puts lastscore in both lists of the current range and
//                  shows or hides the name prompt
//   then exactly one of
//   commitname()   stores the typed name (when one is pending) as file
//                  work, then gives its notice and unloads the window
//   resetranking() asks; on OK blanks the four stored lists as file work;
//                  unloads the window on either answer
// All file work runs through filework, off the window's thread, with a
// deadline of deadlinems; the tables change only on the window's thread,
// before a job starts and after it is done, never inside a wait. Each job
// owns copies of what it needs, so one that outlives the window (a file
// server that stopped answering) touches nothing of it.
//
// Notices: a read that failed, notes::cannotread (folder, reason), or
// notes::cannotsavehere when a score waited for its name; a place where the
// score could not be saved, notes::cannotsavehere before a name is typed
// (no name is asked for then, and the rows show the list as stored), or
// notes::notingroup where the account is not in the class folder's group
// (the remedy: the teacher adds it, then a new login); a commit or reset that failed,
// notes::cannotsave or notes::cannotreset (folder, reason, and a line to
// standard error); a commit whose score the list no longer has a place for,
// notes::pushedout; a reset in a class folder by a pupil, notes::resetrefused
// (the folder the list really lies in, after every link);
// file work past its deadline, notes::noanswer (the load: the window unloads
// without rows, nothing is placed) or notes::noanswersave / noanswerreset
// (the outcome is not known: the server may still store it). A missing list
// in the program's own or the user's folder is no failure: it is made.

#include "filework.h"
#include "int16.h"
#include "module1.h"
#include "notice.h"
#include "rankfile.h"
#include "rankstore.h"
#include "rankwindow.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

constexpr int rankslots = 75; // slot = range * 5 + place

class ranking {
public:
    // How long file work may take before the pupil is told the file server
    // does not answer.
    static constexpr int deadlinems = 5000;

    // list: the ranking file, rankingpath(), and whether the teacher named
    // its folder. find, when given, says where the file really lies (a
    // search that touches the disk) and runs in the load's file work; list
    // is then where it is looked for first, for the notices until then.
    ranking(rankwindow &window, notices &box, Module1 &shared, filework &work, rankstore::listfile list,
            std::function<rankstore::listfile()> find = {});
    ~ranking();
    ranking(const ranking &) = delete;
    ranking &operator=(const ranking &) = delete;

    void loadranking();
    void placescore();
    void commitname();
    void resetranking();

    // True from a placed score until the window closes.
    bool pending() const;
    // True while a load, commit or reset runs its file work.
    bool saving() const;
    // From the load's file work: whether this account may reset here (in a
    // class folder, only the folder's owner or root); true until then.
    bool mayreset() const { return reseter; }
    // The name of a slot as the list shows it: up to its first zero character,
    // control characters replaced visibly (rankfile::showname).
    QString shownname(int slot) const;
    // The name the commit stored, as the list shows it (its field, cut to
    // the field's width and space-filled, through rankfile::showname); none
    // until a commit has stored its name.
    const std::optional<QString> &savedname() const { return saved; }

    std::array<i16, rankslots> rankscores{};
    // Name fields as stored: 10 bytes of code page 932 each, so that names
    // written by any earlier version go back to the file byte for byte.
    std::array<QByteArray, rankslots> ranknames;
    i16 rankpos = 0;

private:
    void take(const rankfile::records &stored); // slots 0..20 into the tables
    void place(i16 score, i16 range);
    QString folder() const;
    // A commit or a reset as file work, the window busy meanwhile: after
    // says how it went (in time, its outcome, why it failed), then the
    // window unloads. Nothing happens after the ranking has gone.
    void change(std::function<rankstore::outcome(rankstore::failure *)> job,
                std::function<void(bool, rankstore::outcome, const rankstore::failure &)> after);

    rankwindow &window;
    notices &box;
    Module1 &shared;
    filework &work;
    rankstore::listfile list;
    std::function<rankstore::listfile()> find;
    // Set false when the ranking goes, so that a job's end after it does
    // nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool waiting = false;  // a placed score waits for its name
    bool working = false;  // file work runs
    bool maysave = true;   // from the load: a commit could be stored
    bool reseter = true;   // from the load: this account may reset here
    QString resetfolder;   // from the load: the class's folder that refuses a reset
    std::optional<QString> saved; // the name the commit stored
};
