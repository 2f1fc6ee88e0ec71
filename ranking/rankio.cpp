/*
 * Turns POSIX file calls into functions that hand back the error as a value, copied from errno
 * before any clean-up call runs. A descriptor that fails a step after its open is closed and set
 * to -1, so a caller closes only what came with a 0. Reads and writes carry their own offsets, and
 * nothing is remembered between calls.
 */
#include "rankio.h"

#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace rankio {

int openexisting(const QByteArray &path, int flags, int &fd, struct stat &st)
{
    fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Asks the open descriptor and not the path, so the answer holds for the very file the caller
    // will read or write, even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        closefile(fd);
        fd = -1;
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        closefile(fd);
        fd = -1;
        return notregular;
    }
    return 0;
}

int createnew(const QByteArray &path, mode_t mode, int &fd)
{
    // Others get no access until fchmod sets the full mode. With mode 0444 the file starts as
    // 0400; this descriptor can still write, since permissions are checked at open and not at each
    // write.
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0600);
    if (fd < 0)
        return errno;
    if (::fchmod(fd, mode) != 0) {
        const int e = errno;
        closefile(fd);
        fd = -1;
        ::unlink(path.constData());
        errno = e;
        return e;
    }
    return 0;
}

int readall(int fd, qsizetype limit, QByteArray &out)
{
    // The buffer is sized for the most that may come and cut to what came: with limit 900 and a
    // file of 300 bytes, the first pread gives 300, the next 0, and out ends at 300 bytes.
    out.resize(limit);
    qsizetype got = 0;
    while (got < limit) {
        const ssize_t n = ::pread(fd, out.data() + got, size_t(limit - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            out.truncate(got);
            return e;
        }
        if (n == 0)
            break;
        got += n;
    }
    out.truncate(got);
    return 0;
}

int writeall(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short write goes on from where it stopped. Nothing is truncated, so a longer file
        // keeps its bytes past bytes.size().
        const ssize_t n = ::pwrite(fd, p + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        done += n;
    }
    return 0;
}

int syncfile(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

void closefile(int fd)
{
    const int e = errno;
    ::close(fd);
    errno = e;
}

int statpath(const QByteArray &path, struct stat &st, bool follow)
{
    const int r = follow ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    return r == 0 ? 0 : errno;
}

int publish(const QByteArray &from, const QByteArray &to, bool replace)
{
    if (replace)
        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    // link refuses an existing name in one step, so two callers cannot both succeed here. From
    // then on the file stands under to, and a failed unlink only leaves a spare name, so the
    // result is still 0.
    if (::link(from.constData(), to.constData()) == 0) {
        const int e = errno;
        ::unlink(from.constData());
        errno = e;
        return 0;
    }
    const int e = errno;
    // A network client words "there is one already" in its own way (sshfs:
    // EPERM); whatever it said, a name that stands now was made by another.
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    // The name was taken at the link and has gone since; it still counts as taken.
    if (e == EEXIST)
        return EEXIST;
    // No links on this file system: a rename where nothing stands. Two games
    // that both find the name free put equal content there, since both read
    // the same source before anything of theirs was written.
    if (e == EPERM || e == EOPNOTSUPP || e == ENOSYS || e == EXDEV || e == EMLINK || e == EINVAL)
        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    return e;
}

int removefile(const QByteArray &path)
{
    return ::unlink(path.constData()) == 0 ? 0 : errno;
}

int makefolder(const QByteArray &path, mode_t mode)
{
    if (::mkdir(path.constData(), 0700) != 0)
        return errno;
    if (::chmod(path.constData(), mode) != 0) {
        const int e = errno;
        ::rmdir(path.constData());
        errno = e;
        return e;
    }
    return 0;
}

int publishfolder(const QByteArray &from, const QByteArray &to)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int syncfolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Some file systems (and network clients) refuse fsync on a directory;
    // the rename before it stands all the same.
    const int e = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? 0 : errno;
    closefile(fd);
    return e;
}

int listfolder(const QByteArray &path, QStringList &names)
{
    names.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // On success d owns fd and closedir closes it; only a failure leaves fd to be closed here.
    DIR *d = ::fdopendir(fd);
    if (!d) {
        const int e = errno;
        closefile(fd);
        return e;
    }
    // readdir gives null both at the end and on an error, so errno is cleared before each call to
    // tell them apart. After an error names keeps what was read so far.
    errno = 0;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            names.append(QString::fromUtf8(n));
        errno = 0;
    }
    const int e = errno;
    ::closedir(d);
    return e;
}

} // namespace rankio
