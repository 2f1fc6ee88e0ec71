#pragma once

// The ranking file on disk, shared by every account and every copy of the
// program that can reach it (a computer room with one folder).
//
// Every change runs under the file's lock (ranklock.h) and reads the file
// afresh, so no two games overwrite each other's entries. Only the head of
// the file is ever read or written (headsize bytes: all the game keeps);
// whatever a file holds past it stays where it is, unread and uncopied.
// A change is written in place, so the list keeps its owner, group and mode
// whoever saves, and no temporary file is ever made. The new head goes first
// to a copy beside the file ("tovak.rnk.new", a trailer of length and
// SHA-256 proving it whole), flushed to disk; then into the file, flushed;
// then the copy is removed, or emptied where a sticky folder keeps it. A
// reader that finds a complete copy takes it instead of the file, and the
// next change first puts it into the file, so a write cut off half-way is
// never read as the rankings.
//
// A file another account made is always opened without O_CREAT; a file is
// made only with O_CREAT|O_EXCL where nothing is. A symbolic link named like
// the file is followed by the kernel's rule for shared folders
// (protected_symlinks), whatever that setting is, in every folder that others
// may write: the link is this account's, or its folder's owner's, or its
// folder is writable by its owner alone. Otherwise nothing behind it is read
// or written.
// Anything that is not a regular file is never opened.

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <functional>

namespace rankstore {

enum class outcome {
    stored,    // the change is on disk
    unchanged, // the change asked for nothing to be written
    busy,      // the lock was not had in time; nothing written
    nolocks,   // the folder cannot lock files; nothing written
    failed,    // the place cannot take the change; the file is as it was
};

// How long a change waits for the lock.
constexpr int lockwaitms = 5000;

// The most of the file that is ever read or written: records 1..75.
constexpr qsizetype headsize = 900;

// errno for a link that is not followed.
constexpr int refusedlink = ELOOP;

// What went wrong where, for the notice and for standard error.
struct failure {
    QString step;  // what was being done, in a few English words
    QString path;  // the file or folder it was done to
    QString folder; // the folder of the list
    int error = 0; // errno; refusedlink for a link not followed, EISDIR for
                   // something that is not a regular file
};

// The first headsize bytes a reader should take: a complete copy left by an
// interrupted write, else the file's own; empty when there is no regular
// file that may be read.
QByteArray load(const QString &path);

// Under the lock: puts back an interrupted write, reads the head of the file
// (exists tells whether there is a file) and lets edit change it. When edit
// returns true its bytes are written from the file's start and every byte
// after them stays; when false nothing is written. On failure, why (when
// given) says what and where.
outcome change(const QString &path, const std::function<bool(QByteArray &head)> &edit, failure *why = nullptr);

// Under the lock: when nothing exists at path, stores bytes there.
outcome seed(const QString &path, const QByteArray &bytes);

// Whether a change to path can be stored: a link is one that is followed,
// the folder of the file can be written, and the file, when there is one,
// is a regular file this process may read and write. why as for change.
bool writable(const QString &path, failure *why = nullptr);

// Whether path (after links that are followed) is a regular file this
// process may read.
bool readable(const QString &path);

// Whether anything at all, even a dangling link, stands at path.
bool present(const QString &path);

// Creates an empty file at path when nothing is there and the place is
// writable. The file gets makeshared()'s mode.
void create(const QString &path);

// path with its symbolic links followed: where the bytes really go. Empty
// when a link on the way is one that is not followed.
QString target(const QString &path);

} // namespace rankstore
