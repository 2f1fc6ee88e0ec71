#include "rankstore.h"

#include "ranklock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace rankstore {

namespace {

// The trailer of a copy: SHA-256 of the content, its length (64 bits,
// little-endian), then this mark.
const QByteArray mark = QByteArrayLiteral("TOVAKNEW");
constexpr qsizetype hashsize = 32;
constexpr qsizetype trailersize = hashsize + 8 + 8;
// A change holds the lock for milliseconds; a window that opens while one
// hangs (a stalled file server) reads without it after this long.
constexpr int readwaitms = 1000;
// An earlier version's copy held the whole file; a copy longer than this is
// none of ours and never read.
constexpr qsizetype copylimit = 64 * 1024;

QByteArray native(const QString &p)
{
    return QFile::encodeName(p);
}

QString copyof(const QString &t)
{
    return t + QStringLiteral(".new");
}

QString lockof(const QString &t)
{
    return t + QStringLiteral(".lock");
}

QString folderof(const QString &t)
{
    return QFileInfo(t).absolutePath();
}

// Notes a failure (the first one counts) and gives false, so that a failing
// step reads `return fail(why, ...)`. err defaults to errno.
bool fail(failure *why, const QString &step, const QString &path, int err = errno)
{
    if (why && why->step.isEmpty())
        *why = {step, path, folderof(path), err};
    return false;
}

// The same for a step on the folder itself.
bool failfolder(failure *why, const QString &step, const QString &folder, int err = errno)
{
    if (why && why->step.isEmpty())
        *why = {step, folder, folder, err};
    return false;
}

bool statof(const QString &p, struct stat &st)
{
    return ::lstat(native(p).constData(), &st) == 0;
}

bool writeall(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, p + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Opens an existing regular file, never a link, FIFO or device: O_NOFOLLOW
// refuses a link, O_NONBLOCK keeps a FIFO from waiting, and what was opened
// is checked before anything is read or written.
int openregular(const QString &p, int mode)
{
    const int fd = ::open(native(p).constData(), mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

// At most limit bytes from the start of a regular file. False (errno set)
// when there is none or it cannot be read.
bool readhead(const QString &p, qsizetype limit, QByteArray &out)
{
    out.clear();
    const int fd = openregular(p, O_RDONLY);
    if (fd < 0)
        return false;
    out.resize(limit);
    qsizetype got = 0;
    bool ok = true;
    while (got < limit) {
        const ssize_t n = ::pread(fd, out.data() + got, size_t(limit - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    const int saved = errno;
    ::close(fd);
    out.truncate(got);
    errno = saved;
    return ok;
}

std::optional<QByteArray> whole(const QByteArray &copy)
{
    if (copy.size() < trailersize || !copy.endsWith(mark))
        return std::nullopt;
    const qsizetype n = copy.size() - trailersize;
    if (qFromLittleEndian<quint64>(copy.constData() + n + hashsize) != quint64(n))
        return std::nullopt;
    QByteArray content = copy.left(n);
    if (QCryptographicHash::hash(content, QCryptographicHash::Sha256) != copy.mid(n, hashsize))
        return std::nullopt;
    return content;
}

std::optional<QByteArray> wholecopy(const QString &t)
{
    QByteArray bytes;
    if (!readhead(copyof(t), copylimit + 1, bytes) || bytes.size() > copylimit)
        return std::nullopt;
    return whole(bytes);
}

QByteArray withtrailer(const QByteArray &content)
{
    char length[8];
    qToLittleEndian<quint64>(quint64(content.size()), length);
    return content + QCryptographicHash::hash(content, QCryptographicHash::Sha256) + QByteArray(length, 8) + mark;
}

void syncfolder(const QString &t)
{
    const int fd = ::open(native(folderof(t)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A file beside the list for writing: opened without O_CREAT when it is
// there, whoever made it; made with O_CREAT|O_EXCL when it is not, in the
// umask's mode with the folder's write bits added (makeshared). made tells
// which.
int openforwrite(const QString &p, int flags, bool &made)
{
    for (int tries = 0; tries < 8; ++tries) {
        made = false;
        const int fd = openregular(p, O_WRONLY | flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int n = makeshared(p, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (n >= 0) {
            made = true;
            return n;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Writes bytes over the file at t from its start, leaving what follows; makes
// the file when there is none.
bool overwrite(const QString &t, const QByteArray &bytes, failure *why)
{
    bool made = false;
    const int fd = openforwrite(t, 0, made);
    if (fd < 0)
        return fail(why, QStringLiteral("opening the list"), t);
    const bool ok = writeall(fd, bytes) && ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!ok)
        return fail(why, QStringLiteral("writing the list"), t, saved);
    if (made)
        syncfolder(t);
    return true;
}

// Removes the copy, or, where the folder lets only its maker remove it (a
// sticky folder), empties it. True when no content is left in it.
bool dropcopy(const QString &copy)
{
    if (::unlink(native(copy).constData()) == 0 || errno == ENOENT)
        return true;
    const int fd = openregular(copy, O_WRONLY | O_TRUNC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The complete copy of bytes beside t, on disk, in the file's mode and group
// (so that whoever may write the file may write the copy, should this game
// die before the copy goes).
bool putcopy(const QString &t, const QByteArray &bytes, const struct stat *file, failure *why)
{
    const QString copy = copyof(t);
    bool made = false;
    const int fd = openforwrite(copy, O_TRUNC, made);
    if (fd < 0)
        return fail(why, QStringLiteral("opening the copy"), copy);
    if (made && file) {
        // Best effort: the group may fail for an account outside it.
        (void)!::fchown(fd, uid_t(-1), file->st_gid);
        ::fchmod(fd, file->st_mode & 0666); // after fchown, which may clear bits
    }
    const bool ok = writeall(fd, withtrailer(bytes)) && ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        dropcopy(copy);
        return fail(why, QStringLiteral("writing the copy"), copy, saved);
    }
    if (made)
        syncfolder(copy);
    return true;
}

// Once the copy is whole on disk the change is stored: should the write of
// the file itself fail, every read takes the copy and the next change puts
// it into the file.
bool store(const QString &t, const QByteArray &bytes, const struct stat *file, failure *why)
{
    if (!putcopy(t, bytes, file, why))
        return false;
    if (overwrite(t, bytes, nullptr))
        dropcopy(copyof(t));
    return true;
}

// What a killed game may have left, put right under the lock: a complete copy
// goes into the file before anything else happens, and must then go, or a
// later reader could take it over a newer file. An incomplete one is left for
// the next copy to overwrite.
bool settle(const QString &t, failure *why)
{
    const auto content = wholecopy(t);
    if (!content)
        return true;
    if (!overwrite(t, *content, why))
        return false;
    if (!dropcopy(copyof(t)))
        return fail(why, QStringLiteral("removing the copy"), copyof(t));
    return true;
}

// The kernel's rule for following a link in a shared folder, applied to
// every folder that others may write, not only to sticky ones open to
// everyone: in a group folder too a classmate can put a link where the list
// was and turn this pupil's save against his own files. Such a link is
// followed only when it is this account's or the folder owner's.
bool mayfollow(const QString &link, const struct stat &st)
{
    struct stat folder;
    if (::stat(native(folderof(link)).constData(), &folder) != 0)
        return false;
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    return st.st_uid == ::geteuid() || st.st_uid == folder.st_uid;
}

// path with its links followed, each by the rule above.
bool resolve(const QString &path, QString &t, failure *why)
{
    t = QFileInfo(path).absoluteFilePath();
    // Enough for any real chain; a loop ends on a link, which is no file.
    for (int hop = 0; hop < 32; ++hop) {
        struct stat st;
        if (!statof(t, st) || !S_ISLNK(st.st_mode))
            return true;
        if (!mayfollow(t, st))
            return fail(why, QStringLiteral("following the link"), t, refusedlink);
        t = QFileInfo(t).symLinkTarget();
    }
    return true;
}

bool checkplace(const QString &t, failure *why)
{
    const QString folder = folderof(t);
    struct stat st;
    if (::stat(native(folder).constData(), &st) != 0)
        return failfolder(why, QStringLiteral("finding the folder"), folder);
    if (!S_ISDIR(st.st_mode))
        return failfolder(why, QStringLiteral("finding the folder"), folder, ENOTDIR);
    if (::access(native(folder).constData(), W_OK | X_OK) != 0)
        return failfolder(why, QStringLiteral("writing into the folder"), folder);
    if (!statof(t, st))
        return errno == ENOENT || fail(why, QStringLiteral("finding the list"), t);
    if (!S_ISREG(st.st_mode))
        return fail(why, QStringLiteral("finding the list"), t, EISDIR);
    if (::access(native(t).constData(), R_OK | W_OK) != 0)
        return fail(why, QStringLiteral("writing the list"), t);
    return true;
}

outcome locked(const QString &path, const std::function<bool(bool exists, QByteArray &bytes)> &edit, failure *why)
{
    QString t;
    if (!resolve(path, t, why) || !checkplace(t, why))
        return outcome::failed;
    ranklock lock(lockof(t));
    switch (lock.take(lockwaitms)) {
    case ranklock::held:
        break;
    case ranklock::busy:
        return outcome::busy;
    case ranklock::nolocks:
        fail(why, QStringLiteral("locking"), lock.path(), lock.error());
        return outcome::nolocks;
    case ranklock::failed:
        fail(why, QStringLiteral("opening the lock"), lock.path(), lock.error());
        return outcome::failed;
    }
    if (!settle(t, why))
        return outcome::failed;
    struct stat st;
    const bool exists = statof(t, st);
    QByteArray bytes;
    if (!exists && errno != ENOENT) {
        fail(why, QStringLiteral("finding the list"), t);
        return outcome::failed;
    }
    if (exists && !readhead(t, headsize, bytes)) {
        fail(why, QStringLiteral("reading the list"), t);
        return outcome::failed;
    }
    if (!edit(exists, bytes))
        return outcome::unchanged;
    return store(t, bytes, exists ? &st : nullptr, why) ? outcome::stored : outcome::failed;
}

} // namespace

QString target(const QString &path)
{
    QString t;
    return resolve(path, t, nullptr) ? t : QString();
}

QByteArray load(const QString &path)
{
    QString t;
    if (!resolve(path, t, nullptr))
        return {};
    // A shared lock keeps a change from writing while this reads; where it
    // cannot be had the file is read all the same, and the copy covers a read
    // that met a change: a change puts its copy down before it writes the
    // file and removes it only after the file is on disk, so the file is read
    // first, then the copy.
    ranklock lock(lockof(t));
    lock.take(readwaitms, true);
    QByteArray bytes;
    readhead(t, headsize, bytes);
    if (const auto content = wholecopy(t))
        return content->left(headsize);
    return bytes;
}

outcome change(const QString &path, const std::function<bool(QByteArray &)> &edit, failure *why)
{
    return locked(path, [&](bool, QByteArray &bytes) { return edit(bytes); }, why);
}

outcome seed(const QString &path, const QByteArray &bytes)
{
    return locked(
        path,
        [&](bool exists, QByteArray &now) {
            if (exists)
                return false;
            now = bytes;
            return true;
        },
        nullptr);
}

bool writable(const QString &path, failure *why)
{
    QString t;
    return resolve(path, t, why) && checkplace(t, why);
}

bool readable(const QString &path)
{
    const QString t = target(path);
    struct stat st;
    const QByteArray p = native(t);
    return !t.isEmpty() && ::lstat(p.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.constData(), R_OK) == 0;
}

bool present(const QString &path)
{
    struct stat st;
    return statof(path, st);
}

void create(const QString &path)
{
    QString t;
    if (!resolve(path, t, nullptr) || !checkplace(t, nullptr))
        return;
    const int fd = makeshared(t, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

} // namespace rankstore
