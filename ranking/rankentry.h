#pragma once

// One file of the store (rankstore.h) and how the lists follow from all of
// them. Nothing here touches a disk.
//
// Bytes of a file, little-endian:
//   0   8  "TOVAKENT"
//   8   1  kind: 'B' the list as found, 'E' a commit, 'R' a reset
//   9   3  zero
//   12  8  counter
//   20  2  n, then n bytes: the file's own name
//   ..     for 'E': range (1 byte), score (2), name field (10)
//          for 'B': records 1..21 (252 bytes)
//   ..  4  length of everything before this field
//   ..  32 SHA-256 of everything before this field
// A file cut short, or changed, or read under a name other than its own (a
// hard link, a copy) is no file of the store and counts for nothing.
//
// The lists are the result of replaying, in order of (counter, reset before
// commit, name), every commit and every reset that counts onto the list as
// found ('B'): a commit places its score as the ranking window does (above an
// equal older one), a reset blanks the four lists. A commit's counter is one
// above every counter it read, so whatever it saw comes before it, whatever
// the computers' clocks say; commits that did not see each other have equal
// counters and are ordered by their names, which begin with the time.

#include "int16.h"
#include "rankfile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace rankentry {

enum kind : char { basekind = 'B', commitkind = 'E', resetkind = 'R' };

struct entry {
    kind what = commitkind;
    quint64 counter = 0;
    QString file;        // its own name, as it stands in the folder
    int range = 0;       // 'E'
    i16 score = 0;       // 'E'
    QByteArray name;     // 'E': the 10-byte field
    rankfile::records base{}; // 'B'
    uid_t owner = 0;     // from the folder, not the bytes: who made the file
    bool trusted = false; // owned by an account whose files no classmate can
                          // remove or forge: this account, root, the folder's owner
};

// The largest file of the store.
constexpr qsizetype maxsize = 4096;

QByteArray encode(const entry &e);
// The entry the bytes hold, when whole and named file.
std::optional<entry> decode(const QByteArray &bytes, const QString &file);

// Order of replay: true when a comes before b.
bool before(const entry &a, const entry &b);

// The counter a new commit or reset takes: one above all it read.
quint64 nextcounter(const std::vector<entry> &read);

// Whether a reset counts: its owner may reset in this folder.
using resetrule = std::function<bool(const entry &)>;

// Slots 0..20: the list as found with every commit and counting reset
// replayed onto it. found is blank() records where nothing was found.
rankfile::records merge(const rankfile::records &found, std::vector<entry> entries, const resetrule &resetok);

// The files whose removal cannot change any list, now or after any commit or
// reset to come, however late it lands: a commit that five trusted commits
// of its range later in replay, with at least its score, stand above (each
// reset that blanks one of them blanks it too), and a commit or an older
// reset that a reset which counts has blanked. Only trusted files serve as
// the five, since no classmate can take those away afterwards.
std::vector<QString> removable(const std::vector<entry> &entries, const resetrule &resetok);

} // namespace rankentry
