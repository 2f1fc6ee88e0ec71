#pragma once

// The class list on disk, shared by every account and every computer that
// can reach its folder, whether or not their locks exclude each other.
//
// The rule: every commit adds a file of its own, and no file is ever
// rewritten. Beside the list "tovak.rnk" stands the folder "tovak.rnk.d";
// a commit (or a reset) writes its entry there under a temporary name
// ("tmp." and 64 random bits: nothing of the final name, and readable by
// this account alone, since the entry's bytes hold it) that no reader takes,
// whole, with its length and SHA-256 (rankentry.h), flushed to disk, and
// then publishes it under its own unique name without replacing anything
// ("<seconds>.<microseconds>.<pid>.<random>.<host>.e", ".r" for a reset,
// ".s" for a restore): the commit point. It counts as stored only when what
// then stands at that name is this account's file, byte for byte; where
// another account's file stands there, a fresh name is taken, and only when
// that keeps failing is the save refused, naming the folder and the account
// in the way. Readers list the folder and replay every whole entry onto the
// list as it was found before the first commit ("base", made once from the
// earlier tovak.rnk, so no name is ever counted twice). So no two writers
// ever touch the same file: no lock is needed, nothing another computer does
// can overwrite an entry, and a write that lands late (a stalled server) adds
// at most its own entry, in its place, never an older list over a newer one.
// Only what a game could have made counts (rankentry.h), and a list found on
// disk is read as a game could have left it.
//
// An entry may be removed only when five later commits of its range, each
// with at least its score, stand as files that only this account, root or
// the folder's owner may remove (or a reset that counts has blanked it), and
// what lets it go has stood a day (rankentry::settled): by then every client
// that caches writes has sent its files, so one that loses its cache loses
// at most its own unsent entries. The best five are never removed, and the
// folder stays small after a term (docs/performance.md). Temporary files a
// killed game left go after a day too.
//
// Names made at the same moment by two games (the list, the folder of
// entries, the base) are published so that one cannot replace the other:
// link() or renameat2(RENAME_NOREPLACE), and a failure is taken for the race
// it is whenever the name stands afterwards, whatever the client called it
// (sshfs says EPERM). What a network client does not yet see of another
// computer's work (a miss it keeps for seconds) is asked again for a few
// seconds.
//
// tovak.rnk itself stays the 900-byte list, for earlier versions and for
// teachers: every commit and every load that can write brings it up to date
// from the merged entries. Where this account owns it (or is root) it is put
// in place whole, a new file with the old one's owner, group, mode and any
// bytes past record 75, renamed over it, so that a reader never sees a mix
// of two lists; anyone else (a pupil, where root's list stands in a sticky
// class folder) can only write it in place. It is made at 900 bytes, never
// empty. It is never read back once the base exists. Earlier versions'
// tovak.rnk.lock and tovak.rnk.new are never opened.
//
// Where the teacher named the folder (--rankings, the system setting), the
// list must already be there: an empty mount point whose file server went
// away is never written. Elsewhere a missing list is made.
//
// A symbolic link named like the list is followed by the kernel's rule for
// shared folders (protected_symlinks), whatever that setting is, in every
// folder that others may write: the link is this account's or its folder's
// owner's, or its folder is writable by its owner alone. A list with more
// than one hard link is written under the same rule. Only regular files are
// opened, and only whole entries under their own names count: FIFOs,
// directories, links, another account's files and forged copies at any name
// are passed over, or, where they stand at the list's or the folder's name,
// named with their owner in the failure. A file or folder of entries that
// cannot be read is tried again while the answer may be a network client's
// for a moment; then it fails the read where it is this account's, root's,
// the folder owner's or the base, and is left out, named with its owner on
// standard error, where it is another pupil's: no pupil can stop his
// classmates' reads by making his own files unreadable or busy.
//
// A reset counts only when made by root or the owner of the list's folder
// (mayreset); in a folder that nobody else may write, that is the one user.
// It blanks everything that did not read it, whatever counter a file claims.
//
// Every call here is a plain blocking call that touches no shared state of
// the process, safe on any thread, and none runs an event loop.

#include "int16.h"
#include "rankfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cerrno>
#include <sys/types.h>

namespace rankstore {

// The list and whether a teacher named its folder.
struct listfile {
    listfile(QString path = {}, bool named = false);
    QString path;
    bool named = false;
};

enum class outcome {
    stored,    // on disk
    unchanged, // nothing to write (a reset of blank lists writes all the same)
    pushedout, // a commit whose score the lists as they are now have no place for; nothing written
    refused,   // a reset by an account that may not reset here; nothing written
    failed,    // nothing written; why says what and where
    unsure,    // the commit point itself failed: the server may still apply it
};

// errno for a link that is not followed.
constexpr int refusedlink = ELOOP;

// What went wrong where, for the notice and for standard error.
struct failure {
    QString step;    // what was being done, in a few English words
    QString path;    // the file or folder it was done to
    QString folder;  // the folder of the list
    int error = 0;   // errno; refusedlink for a link not followed, EISDIR
                     // for something that is not a regular file (or not a
                     // folder where the entries go), ENOENT with path the
                     // list for a named folder without its list
    QString blocker; // the file that stands in the way, when one does
    QString owner;   // its owner's account name (else the number)
};

// The most names read in one account's folder in a class folder (admit()):
// more than a pupil's games leave there in a day (entries go once what lets
// them go has stood a day), so only a flood reaches it, and the flood then
// costs every reader no more than this many files, about what the entries
// of a class of thirty do.
constexpr int readperaccount = 128;

// The names beside the list.
QString entryfolder(const QString &list); // list + ".d"
constexpr char basename[] = "base";

// Slots 0..20 as the store holds them. A list not yet made reads as blank
// records and is no failure; false (why says) when the list or its entries
// cannot be read.
bool read(const listfile &list, rankfile::records &out, failure *why = nullptr);

// A commit: score and name (a 10-byte field) placed in range of the lists as
// they are now. stored, pushedout, failed or unsure.
outcome commit(const listfile &list, int range, i16 score, const QByteArray &name, failure *why = nullptr);

// Blanks the four lists (records 1..20); record 21 stays. stored, refused,
// failed or unsure.
outcome reset(const listfile &list, failure *why = nullptr);

// Whether a commit can be stored: the list (made where missing, except in a
// named folder) and its folder of entries can be written, following links
// by the rule above.
bool writable(const listfile &list, failure *why = nullptr);

// Whether this account may reset: in a folder that its group or everyone may
// write, only the folder's owner or root may. why gets EPERM, the folder and
// its owner otherwise.
bool mayreset(const listfile &list, failure *why = nullptr);

// Where a place of the lists came from, for the teacher.
struct origin {
    enum kind { game, base, foreign };
    kind from = base;   // game: an entry that, as far as the store can tell, a game wrote;
                        // base: from the list as it was before the first save (or as restored);
                        // foreign: counted, but its file shows it was not made by a game
                        // (for example its name's time or host does not match the file, or it
                        // stands where its owner's games do not write); the store decides
    QString account;    // the entry file's owner (account name, else the uid as digits); empty for base
    QString host;       // the computer the game ran on; empty for base
    QDateTime time;     // when the game was saved, UTC; invalid for base
};
// Slots 0..20 as read() gives them and, for slots 0..19, where each came from.
bool details(const listfile &list, rankfile::records &out, QList<origin> &from, failure *why = nullptr);

// Makes bytes (a list in the 900-byte format; shorter lists read as an
// earlier version reads them)
// the class list, whole or not at all, with what was there before written to backup first
// (a 900-byte file; backup empty: no backup). Only for who may reset (mayreset): refused otherwise.
// stored, refused, failed or unsure.
outcome restore(const listfile &list, const QByteArray &bytes, const QString &backup, failure *why = nullptr);

// Makes the list at 900 bytes of blank records where nothing stands, except
// in a named folder; so that a teacher who looks for the file finds it once
// the list has been seen. Nothing else is made.
bool create(const listfile &list, failure *why = nullptr);

// When the list file's records 1..21 differ from what the entries hold (a
// save on another computer whose rewrite did not see a commit of the same
// moment, a stale write that landed late), writes it from the entries;
// nothing otherwise. For a load that may write. A list file holding places
// that no file of the store made (a copy put over it by hand, a pupil's
// edit) is never taken in, since in a class folder every pupil may write it:
// it is written from the entries all the same, and the answer is false with
// why's step "finding the list changed by hand", EEXIST, the list and its
// file's owner, so that the teacher is told to use restore().
bool refresh(const listfile &list, failure *why = nullptr);

// Makes what is missing: the list at 900 bytes (not in a named folder), the
// folder of entries with the list folder's mode, and the base from the list
// as it stands. For the first view of a place, and for the teacher's set-up,
// which then gives them owner and group.
bool prepare(const listfile &list, failure *why = nullptr);

// For the teacher's set-up, as root: gives account uid a folder of its own
// for its entries, "accounts/<uid>" in the folder of entries (owner uid, the
// class folder's group, 0755), inside "accounts" (root's, 0755), and moves
// the entries of the folder of entries into their owners' folders. Once
// "accounts" stands, every reader reads only there (up to a bound of files
// in each account's folder) and never lists the folder of entries, so that
// no pupil's files, anywhere he may write, cost a classmate anything; a
// pupil without a folder there cannot save until the set-up is run again.
// prepare() run as root does this for every member of a class folder's
// group.
bool admit(const listfile &list, uid_t uid, failure *why = nullptr);

// The list's bytes as an earlier version reads them: compose() of read().
QByteArray load(const QString &path);

// When nothing stands at path: makes the list there from bytes (the first
// 900), for a copy of another place's list.
bool seed(const QString &path, const QByteArray &bytes);

// Whether path (after links that are followed) is a regular file this
// process may read.
bool readable(const QString &path);

// Whether anything at all, even a dangling link, stands at path.
bool present(const QString &path);

// path with its symbolic links followed: where the bytes really go. Empty
// when a link on the way is one that is not followed.
QString target(const QString &path);

} // namespace rankstore
