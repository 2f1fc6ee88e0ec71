#include "rankstore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rankstore {

namespace {

// The trailer of a copy: SHA-256 of the content, its length (64 bits,
// little-endian), then this mark.
const QByteArray mark = QByteArrayLiteral("TOVAKNEW");
constexpr qsizetype hashsize = 32;
constexpr qsizetype trailersize = hashsize + 8 + 8;

QByteArray native(const QString &p)
{
    return QFile::encodeName(p);
}

QString copyof(const QString &t)
{
    return t + QStringLiteral(".new");
}

bool statof(const QString &p, struct stat &st)
{
    return ::lstat(native(p).constData(), &st) == 0;
}

bool writeall(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// A regular file's bytes. The check comes before the open, so that a FIFO or
// a device is never opened, and again after it on what was opened, which
// O_NONBLOCK keeps from waiting should something else have been put there.
bool slurp(const QString &p, QByteArray &out)
{
    out.clear();
    struct stat st;
    if (::stat(native(p).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(native(p).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out = in.readAll();
    return in.error() == QFileDevice::NoError;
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

QByteArray withtrailer(const QByteArray &content)
{
    char length[8];
    qToLittleEndian<quint64>(quint64(content.size()), length);
    return content + QCryptographicHash::hash(content, QCryptographicHash::Sha256) + QByteArray(length, 8) + mark;
}

void syncfolder(const QString &t)
{
    const int fd = ::open(native(QFileInfo(t).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new file (the list, or its lock) may be read and written by everyone its
// folder lets write, whatever the umask of the pupil who happened to make it:
// in a folder a class shares, the next pupil must be able to write the list
// and to take over a lock left by a crashed game. In a folder only its owner
// may write, this adds nothing to the umask's mode.
mode_t newmode(const QString &t, mode_t made)
{
    struct stat folder;
    if (::stat(native(QFileInfo(t).absolutePath()).constData(), &folder) == 0)
        return (made | (folder.st_mode & 0666)) & 0666;
    return made & 0666;
}

bool ingroup(gid_t g)
{
    if (g == ::getegid())
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == g)
            return true;
    return false;
}

// Whether a replacement can be given the old file's owner and group.
bool mayreplace(const struct stat &old)
{
    return ::geteuid() == 0 || (old.st_uid == ::geteuid() && ingroup(old.st_gid));
}

// A new file beside t renamed over it once all of it is on disk, with the old
// file's owner, group and mode (old is null when there is no old file).
// The explicit flush matters: Qt 6.4's commit() ignores a failure to flush
// its buffer (QTBUG-75077) and would rename a cut-off file over the old one.
bool replace(const QString &t, const QByteArray &bytes, const struct stat *old)
{
    QSaveFile out(t);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        out.cancelWriting();
        return false;
    }
    const int fd = out.handle();
    struct stat made;
    bool ok = ::fstat(fd, &made) == 0;
    mode_t mode = old ? old->st_mode & 07777 : newmode(t, made.st_mode);
    if (ok && old && (made.st_uid != old->st_uid || made.st_gid != old->st_gid))
        ok = ::fchown(fd, old->st_uid, old->st_gid) == 0;
    // After fchown, which clears a set-group-ID bit.
    if (ok)
        ok = ::fchmod(fd, mode) == 0;
    if (!ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Writes bytes over the file at t from its start and cuts it to their length.
bool overwrite(const QString &t, const QByteArray &bytes)
{
    const int fd = ::open(native(t).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && writeall(fd, bytes)
                    && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Removes the copy, or, where the folder lets only its maker remove it (a
// sticky folder), empties it. True when no content is left in it.
bool dropcopy(const QString &copy)
{
    if (::unlink(native(copy).constData()) == 0 || errno == ENOENT)
        return true;
    const int fd = ::open(native(copy).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && st.st_size == 0 && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The complete copy of bytes beside t, on disk, in the file's mode and group.
bool putcopy(const QString &t, const QByteArray &bytes, const struct stat &file)
{
    const QString copy = copyof(t);
    struct stat st;
    if (statof(copy, st) && !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(native(copy).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          file.st_mode & 0666);
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) {
        // Best effort: whoever may write the file should be able to empty the
        // copy should this game die before it does.
        (void)!::fchown(fd, uid_t(-1), file.st_gid);
        ::fchmod(fd, file.st_mode & 0666);
    }
    const bool ok = writeall(fd, withtrailer(bytes)) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        dropcopy(copy);
        return false;
    }
    syncfolder(copy);
    return true;
}

// In place, for an account that may write the file but not replace it.
// Once the copy is whole on disk the change is stored: should the write of
// the file itself fail, every read takes the copy and the next change puts
// it into the file.
bool inplace(const QString &t, const QByteArray &bytes, const struct stat &file)
{
    if (!putcopy(t, bytes, file))
        return false;
    if (overwrite(t, bytes))
        dropcopy(copyof(t));
    return true;
}

bool store(const QString &t, const QByteArray &bytes)
{
    struct stat st;
    if (!statof(t, st))
        return errno == ENOENT && replace(t, bytes, nullptr);
    if (!S_ISREG(st.st_mode) || ::access(native(t).constData(), R_OK | W_OK) != 0)
        return false;
    return mayreplace(st) ? replace(t, bytes, &st) : inplace(t, bytes, st);
}

void clearhelpers(const QString &lockfile);

// What a killed game may have left, put right under the lock: a complete copy
// goes into the file before anything else happens (and must then go, or a
// later change could be undone by it); an incomplete one and QSaveFile's
// temporary files ("tovak.rnk.XXXXXX") are removed. Every writer of this
// program holds the lock while such files exist, so any found now is stale.
bool settle(const QString &t)
{
    const QString copy = copyof(t);
    QByteArray bytes;
    if (slurp(copy, bytes)) {
        if (const auto content = whole(bytes)) {
            struct stat st;
            const bool put = statof(t, st) ? S_ISREG(st.st_mode) && overwrite(t, *content)
                                           : errno == ENOENT && replace(t, *content, nullptr);
            if (!put || !dropcopy(copy))
                return false;
        } else {
            dropcopy(copy);
        }
    }

    const QFileInfo file(t);
    const QRegularExpression temporary(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(file.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const auto found = file.dir().entryInfoList({file.fileName() + QStringLiteral(".??????")},
                                                QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : found)
        if (!e.isSymLink() && e.isFile() && temporary.match(e.fileName()).hasMatch())
            QFile::remove(e.filePath());

    clearhelpers(t + QStringLiteral(".lock"));
    return true;
}

// The helper locks QLockFile makes while it takes over a stale lock
// ("tovak.rnk.lock.rmlock", which may have its own ".rmlock" in turn) that
// are there now.
QStringList helpers(const QString &lockfile)
{
    QStringList found;
    for (QString h = lockfile + QStringLiteral(".rmlock"); found.size() < 64 && QFileInfo::exists(h);
         h += QStringLiteral(".rmlock"))
        found << h;
    return found;
}

// QLockFile writes its owner's process id into the lock file in one write
// right after creating it. A game killed in between leaves an empty file,
// which QLockFile can only judge by its age (stalelockms, and 30 s for its
// helper lock ".rmlock"); an empty lock file a second old is certainly such
// a one and goes at once.
void clearhalfmade(const QString &lockfile)
{
    const QFileInfo info(lockfile);
    if (info.isFile() && !info.isSymLink() && info.size() == 0
        && info.lastModified().msecsTo(QDateTime::currentDateTime()) > 1000)
        QFile::remove(lockfile);
}

// Helper locks left by games that died while taking over a stale lock each
// go, taken over and let go, the deepest first: QLockFile would otherwise
// walk the whole chain at every try, and a game killed on the way leaves it
// one longer. A helper some live game holds stays.
void clearhelpers(const QString &lockfile)
{
    const QStringList left = helpers(lockfile);
    for (auto h = left.crbegin(); h != left.crend(); ++h) {
        clearhalfmade(*h);
        QLockFile helper(*h);
        if (helper.tryLock(0))
            helper.unlock();
    }
}

// QLockFile's own wait sleeps 100 ms, then ever longer; with a class
// committing at once, short random sleeps keep every commit quick.
outcome acquire(QLockFile &lock)
{
    lock.setStaleLockTime(stalelockms);
    const QDeadlineTimer deadline(lockwaitms);
    for (;;) {
        if (lock.tryLock(0)) {
            // QLockFile made it with this pupil's umask.
            struct stat made;
            const QByteArray name = native(lock.fileName());
            if (::lstat(name.constData(), &made) == 0 && S_ISREG(made.st_mode)
                && newmode(lock.fileName(), made.st_mode) != (made.st_mode & 0777))
                ::chmod(name.constData(), newmode(lock.fileName(), made.st_mode));
            return outcome::stored;
        }
        if (lock.error() != QLockFile::LockFailedError)
            return outcome::failed;
        if (deadline.hasExpired())
            return outcome::busy;
        clearhalfmade(lock.fileName());
        clearhelpers(lock.fileName());
        QThread::msleep(QRandomGenerator::global()->bounded(2, 12));
    }
}

outcome locked(const QString &path, const std::function<bool(bool exists, QByteArray &bytes)> &edit)
{
    const QString t = target(path);
    if (!writable(t))
        return outcome::failed;
    QLockFile lock(t + QStringLiteral(".lock"));
    if (const outcome got = acquire(lock); got != outcome::stored)
        return got;
    if (!settle(t))
        return outcome::failed;
    QByteArray bytes;
    struct stat st;
    const bool exists = statof(t, st);
    if (exists && !slurp(t, bytes))
        return outcome::failed;
    if (!edit(exists, bytes))
        return outcome::unchanged;
    return store(t, bytes) ? outcome::stored : outcome::failed;
}

} // namespace

QString target(const QString &path)
{
    QString t = QFileInfo(path).absoluteFilePath();
    // Enough for any real chain; a loop ends on a link, which is no file.
    for (int hop = 0; hop < 32; ++hop) {
        const QFileInfo info(t);
        if (!info.isSymLink())
            break;
        t = info.symLinkTarget();
    }
    return t;
}

QByteArray load(const QString &path)
{
    const QString t = target(path);
    // The file first, then the copy: a save in place puts its copy down
    // before it writes the file and removes it only after the file is on
    // disk, so a read of the file that met the write finds the copy there.
    QByteArray bytes, copy;
    slurp(t, bytes);
    if (slurp(copyof(t), copy))
        if (auto content = whole(copy))
            return *content;
    return bytes;
}

outcome change(const QString &path, const std::function<bool(QByteArray &)> &edit)
{
    return locked(path, [&](bool, QByteArray &bytes) { return edit(bytes); });
}

outcome seed(const QString &path, const QByteArray &bytes)
{
    return locked(path, [&](bool exists, QByteArray &now) {
        if (exists)
            return false;
        now = bytes;
        return true;
    });
}

bool writable(const QString &path)
{
    const QString t = target(path);
    const QString folder = QFileInfo(t).absolutePath();
    if (!QFileInfo(folder).isDir() || ::access(native(folder).constData(), W_OK | X_OK) != 0)
        return false;
    struct stat st;
    if (!statof(t, st))
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && ::access(native(t).constData(), R_OK | W_OK) == 0;
}

bool readable(const QString &path)
{
    struct stat st;
    const QByteArray p = native(path);
    return ::stat(p.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.constData(), R_OK) == 0;
}

bool present(const QString &path)
{
    struct stat st;
    return statof(path, st);
}

void create(const QString &path)
{
    const QString t = target(path);
    if (!writable(t))
        return;
    const int fd = ::open(native(t).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat made;
    if (::fstat(fd, &made) == 0)
        ::fchmod(fd, newmode(t, made.st_mode));
    ::close(fd);
}

} // namespace rankstore
