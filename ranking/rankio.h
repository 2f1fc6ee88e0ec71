#pragma once

// The byte-level file calls of the ranking store, apart from its rules
// (rankstore.h). Each returns 0 or the errno of the call that failed, so that
// no later clean-up call (a close, an unlink) can overwrite it; none of them
// ever makes a file appear under a name a reader takes, except rename and
// link, which are the commit points of the callers.
//
// Calling sequence for a file whose bytes must appear whole:
//   createnew(temporary, mode, fd)   O_CREAT|O_EXCL, then fchmod to mode
//   writeall(fd, bytes); syncfile(fd); closefile(fd)
//   publish(temporary, final)        rename, or link and unlink
//   syncfolder(folder)
//
// Only regular files are opened for their bytes: O_NOFOLLOW refuses a
// symbolic link, O_NONBLOCK keeps a FIFO from waiting for a writer, and what
// was opened is checked with fstat before a byte moves (notregular for
// anything else).

#include <QByteArray>
#include <QStringList>
#include <sys/stat.h>
#include <sys/types.h>

namespace rankio {

// errno for "this name holds something that is not a regular file".
constexpr int notregular = EISDIR;

// Opens an existing regular file without O_CREAT (which Debian's
// protected_regular refuses for another account's file in a sticky folder);
// flags: O_RDONLY, O_WRONLY or O_RDWR and extra flags. st receives its fstat.
int openexisting(const QByteArray &path, int flags, int &fd, struct stat &st);

// Makes a new file with O_CREAT|O_EXCL|O_NOFOLLOW and gives it mode with
// fchmod (the umask is the whole process's and not this thread's to change),
// before anyone can see it under a name that counts.
int createnew(const QByteArray &path, mode_t mode, int &fd);

// Reads from offset 0 up to limit bytes (all of a shorter file) into out.
int readall(int fd, qsizetype limit, QByteArray &out);

// Writes bytes from offset 0; a write that makes no progress is ENOSPC.
int writeall(int fd, const QByteArray &bytes);

int syncfile(int fd);

// close(), keeping errno as it was; a failed close after a write is
// reported by the caller's fsync, done before.
void closefile(int fd);

// lstat (follow false) or stat (follow true).
int statpath(const QByteArray &path, struct stat &st, bool follow = false);

// Puts from in place as to. With replace false, to must not exist (link,
// then unlink of from; where the file system has no links, a rename after
// a check that to is absent). EEXIST when to is there.
int publish(const QByteArray &from, const QByteArray &to, bool replace);

int removefile(const QByteArray &path);

// Makes a directory with mode (applied with chmod, so that the sticky and
// setgid bits hold whatever the umask).
int makefolder(const QByteArray &path, mode_t mode);

// Renames the directory from to to, where nothing stands at to (Linux's
// RENAME_NOREPLACE): EEXIST when something does; EINVAL or ENOSYS where the
// file system cannot.
int publishfolder(const QByteArray &from, const QByteArray &to);

// fsync of a directory, so that a new name in it is on disk.
int syncfolder(const QByteArray &path);

// The names in a directory (no "." or ".."), opened with O_NOFOLLOW: a
// symbolic link where the directory should be is ENOTDIR.
int listfolder(const QByteArray &path, QStringList &names);

} // namespace rankio
