#pragma once

// One file of the store (rankstore.h) and how the lists follow from all of
// them. Nothing here touches a disk.
//
// Bytes of a file, little-endian:
//   0   8  "TOVAKENT"
//   8   1  kind: 'B' the list as found, 'E' a commit, 'R' a reset,
//           'S' a restore (a reset that puts a whole list in place)
//   9   3  zero
//   12  8  counter
//   20  2  n, then n bytes: the file's own name
//   ..     for 'E': range (1 byte), score (2), name field (10)
//          for 'B': records 1..21 (252 bytes)
//   ..     for 'E', 'R', 'S': m (2), then m bytes: the name of the last
//          counting reset or restore this game read (none: m = 0)
//   ..     for 'S': records 1..21 (252 bytes)
//   ..  4  length of everything before this field
//   ..  32 SHA-256 of everything before this field
// A file cut short, or changed, or read under a name other than its own (a
// hard link, a copy) is no file of the store and counts for nothing; nor is a
// commit no game could have made (a score outside 0..50, a range outside
// 0..3, a control byte in its name). Files of the earlier layout, without the
// reset they read ('E' and 'R' ending after the name field or the file's
// name), still count: everything they hold comes before the first reset of
// this layout.
//
// The lists are the result of replaying onto the list as found ('B'):
// the commits that read no counting reset, then the counting resets in turn,
// each followed by the commits that read it as their last. A reset blanks the
// four lists (a restore puts its list there): so a commit counts only after
// the last reset it read, and every reset blanks whatever did not read it,
// whatever counter or name a file claims. Resets go in order of their own
// counters, one above every counting reset they read, the earlier layout's
// first.
//
// Between two resets, commits go in order of (counter, name): a commit's
// counter is one above every counter it read, so whatever it saw comes before
// it, whatever the computers' clocks say; commits that did not see each other
// have equal counters and are ordered by their names, which begin with the
// time. A counter is taken only as far as an honest game could have reached
// it: no further than one above what stood before its file came to be (by
// the change times that only the file system sets). So a pupil who writes
// the top counter lifts his entry at most just above the ones before it, and
// the games that follow still go above it.

#include "int16.h"
#include "rankfile.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace rankentry {

enum kind : char { basekind = 'B', commitkind = 'E', resetkind = 'R', restorekind = 'S' };

struct entry {
    kind what = commitkind;
    quint64 counter = 0;
    QString file;        // its own name, as it stands in the folder
    QString folder;      // the folder it stands in
    int range = 0;       // 'E'
    i16 score = 0;       // 'E'
    QByteArray name;     // 'E': the 10-byte field
    rankfile::records base{}; // 'B', 'S'
    QString after;       // 'E', 'R', 'S': the last counting reset it read
    bool earlier = false; // written in the earlier layout, without after
    uid_t owner = 0;     // from the folder, not the bytes: who made the file
    bool trusted = false; // owned by an account whose files no classmate can
                          // remove or forge: this account, root, the folder's owner
    qint64 made = 0;     // its last change, seconds since 1970, from the folder
    qint64 changed = 0;  // its inode's last change (ctime), nanoseconds: when
                         // it came to be, by the file system's clock alone
};

// The largest file of the store.
constexpr qsizetype maxsize = 4096;

// The highest score a game can make.
constexpr int topscore = 50;

// How long an entry must have stood before another one may go because of
// it: longer than any client that caches writes keeps a file unsent.
constexpr qint64 settled = 86400;
// The same where both are of one account, whose client, should it lose the
// one, loses that account's own entries alone: longer than any read takes
// (with clocks a few minutes apart), so that a reader who listed the folder
// before it came never misses the entry it replaces.
constexpr qint64 ownsettled = 300;

QByteArray encode(const entry &e);
// The entry the bytes hold, when whole, named file and one a game could make.
std::optional<entry> decode(const QByteArray &bytes, const QString &file);

// Whether a name field holds only what a typed name can: no control byte.
bool printable(const QByteArray &field);

// Records as a game could have left them: a score outside 0..50 makes its
// record blank, a control byte in a name (other than the zero bytes of a
// slot never written) reads as "?". For a list found on disk.
rankfile::records sane(rankfile::records r);

bool isreset(const entry &e);

// Whether a reset counts: its owner may reset in this folder.
using resetrule = std::function<bool(const entry &)>;

// Where a new commit or reset goes: after the last counting reset read;
// a commit with one above the counters (as far as they are taken) of the
// commits since, a reset with one above the counting resets'.
struct position {
    QString after;
    quint64 counter = 1;
    quint64 reset = 1;
};
position next(const std::vector<entry> &read, const resetrule &resetok);

// Slots 0..20: the list as found with every commit and counting reset
// replayed onto it. found is blank() records where nothing was found. from,
// when given, gets for each slot the index in entries of the commit that
// put it there, or -1 (the list as found, a reset's blank, a restore).
rankfile::records merge(const rankfile::records &found, const std::vector<entry> &entries, const resetrule &resetok,
                        std::array<int, rankfile::readslots> *from = nullptr);

// The files whose removal cannot change any list, now or after any commit or
// reset to come, however late it lands, and that every client has long sent:
// whatever a counting reset that has stood settled seconds blanked (older
// resets too), and a commit that five trusted commits of its range, later in
// replay and with at least its score, stand above, each for settled seconds,
// or for ownsettled where it is of the commit's own account (a client that
// loses it then loses that account's entries alone, and a quick pupil's
// games never fill his folder).
// Only trusted files serve as the five, since no classmate can take those
// away afterwards. now: seconds since 1970.
std::vector<QString> removable(const std::vector<entry> &entries, const resetrule &resetok, qint64 now);

} // namespace rankentry
