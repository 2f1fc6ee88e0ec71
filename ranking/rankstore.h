#pragma once

// The ranking file as a whole on disk, shared by every account and every
// copy of the program that can reach it (a computer room with one folder).
//
// Every change runs under a QLockFile beside the file ("tovak.rnk.lock") and
// reads the file afresh, so no two games overwrite each other's entries.
// A change is stored one of two ways:
//  - replaced through QSaveFile (a new file renamed over the old one) when the
//    new file can be given the old one's owner, group and mode: the file is
//    new, or this account owns it, or this is root;
//  - otherwise written in place, for an account that may write the file but
//    not replace it (another pupil's file in a sticky folder, or one whose
//    owner must stay). The complete new content goes first to a copy beside
//    the file ("tovak.rnk.new", the file's mode, a trailer of length and
//    SHA-256 proving it whole), flushed to disk; then the file is written
//    and flushed; then the copy is removed or emptied. A reader that finds a
//    complete copy takes it instead of the file, and the next change puts it
//    back into the file first, so a write cut off half-way is never read as
//    the rankings.
// A symbolic link is followed to the file it names, also when that file does
// not exist yet. Anything that is not a regular file is never opened.

#include <QByteArray>
#include <QString>
#include <functional>

namespace rankstore {

enum class outcome {
    stored,    // the change is on disk
    unchanged, // the change asked for nothing to be written
    busy,      // the lock was not had in time; nothing written
    failed,    // the place cannot take the change; the file is as it was
};

// How long a change waits for the lock, and after how long a lock nobody
// renews counts as left behind (a game on another computer that crashed; on
// this computer a lock whose process is gone is stale at once).
constexpr int lockwaitms = 5000;
constexpr int stalelockms = 15000;

// The bytes a reader should take: a complete copy left by an interrupted
// in-place write, else the file's own; empty when there is no regular file
// that can be read.
QByteArray load(const QString &path);

// Under the lock: puts back an interrupted in-place write, clears temporary
// files left by killed saves, reads the file, and lets edit change its bytes.
// When edit returns false nothing is written.
outcome change(const QString &path, const std::function<bool(QByteArray &bytes)> &edit);

// Under the lock: when nothing exists at path, stores bytes there.
outcome seed(const QString &path, const QByteArray &bytes);

// Whether a change to path can be stored: the folder of the file (after
// links) can be written, and the file, when there is one, is a regular file
// this process may read and write.
bool writable(const QString &path);

// Whether path (after links) is a regular file this process may read.
bool readable(const QString &path);

// Whether anything at all, even a dangling link, stands at path.
bool present(const QString &path);

// Creates an empty file at path when nothing is there and the place is
// writable. The file gets the mode new files get in its folder.
void create(const QString &path);

// path with its symbolic links followed: where the bytes really go.
QString target(const QString &path);

} // namespace rankstore
