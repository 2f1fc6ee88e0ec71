#include "ranklock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool unsupported(int e)
{
    return e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS || e == EINVAL;
}

} // namespace

int makeshared(const QString &file, int flags)
{
    const QByteArray name = QFile::encodeName(file);
    struct stat folder;
    const mode_t shared =
        ::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &folder) == 0 ? folder.st_mode & 0666 : 0;
    // The umask is the process's own, and the game makes its files on one
    // thread: cleared for the one call, so the mode given is the mode made.
    const mode_t mask = ::umask(0);
    const int fd = ::open(name.constData(), O_CREAT | O_EXCL | flags, ((0666 & ~mask) | shared) & 0666);
    const int saved = errno;
    ::umask(mask);
    errno = saved;
    return fd;
}

ranklock::ranklock(QString path) : file(std::move(path))
{
}

ranklock::~ranklock()
{
    if (fd >= 0)
        ::close(fd); // lets go of the lock
}

// The lock file, opened without O_CREAT where it exists. Read and write when
// this account may (an exclusive lock over NFS needs it), else read only,
// which is enough for flock() on a local disk. Only a regular file is taken:
// O_NOFOLLOW refuses a link and O_NONBLOCK keeps a FIFO from waiting.
int ranklock::open(bool shared)
{
    const QByteArray name = QFile::encodeName(file);
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int tries = 0; tries < 8; ++tries) {
        int f = ::open(name.constData(), (shared ? O_RDONLY : O_RDWR) | flags);
        if (f < 0 && errno == EACCES && !shared)
            f = ::open(name.constData(), O_RDONLY | flags);
        if (f >= 0) {
            struct stat st;
            if (::fstat(f, &st) == 0 && S_ISREG(st.st_mode))
                return f;
            ::close(f);
            errno = EISDIR;
            return -1;
        }
        if (errno != ENOENT || shared)
            return -1;
        f = makeshared(file, O_RDWR | flags);
        if (f >= 0)
            return f;
        // Another game made it in the meantime: open that one.
        if (errno != EEXIST)
            return -1;
    }
    errno = EAGAIN;
    return -1;
}

ranklock::state ranklock::take(int waitms, bool shared)
{
    const QDeadlineTimer deadline(waitms);
    for (;;) {
        if (fd < 0 && (fd = open(shared)) < 0) {
            err = errno;
            return failed;
        }
        if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
            // Held, unless someone removed or replaced the file meanwhile
            // (an earlier version of the game removed its lock): a lock on a
            // file nobody else can open any more would guard nothing.
            struct stat mine, there;
            if (::fstat(fd, &mine) == 0 && ::lstat(QFile::encodeName(file).constData(), &there) == 0
                && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
                return held;
            ::close(fd);
            fd = -1;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            err = errno;
            return unsupported(err) ? nolocks : failed;
        }
        if (deadline.hasExpired())
            return busy;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Short random sleeps: with a whole class committing at once, each
        // commit is quick and none waits behind the same one every time.
        QThread::msleep(QRandomGenerator::global()->bounded(2, 12));
    }
}
