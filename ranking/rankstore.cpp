#include "rankstore.h"

#include "rankentry.h"
#include "rankio.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <initializer_list>

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <set>
#include <unistd.h>
#include <utility>
#include <vector>

namespace rankstore {

listfile::listfile(QString path, bool named) : path(std::move(path)), named(named)
{
}

QString entryfolder(const QString &list)
{
    return list + QStringLiteral(".d");
}

namespace {

using rankentry::entry;

QByteArray native(const QString &p)
{
    return QFile::encodeName(p);
}

QString folderof(const QString &t)
{
    return QFileInfo(t).absolutePath();
}

QString ownername(uid_t uid)
{
    passwd pw{};
    passwd *found = nullptr;
    char buf[1024];
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Notes a failure (the first one counts) and gives false, so that a failing
// step reads `return fail(why, ...)`.
bool fail(failure *why, const QString &folder, const QString &step, const QString &path, int err)
{
    if (why && why->step.isEmpty()) {
        why->step = step;
        why->path = path;
        why->folder = folder;
        why->error = err;
    }
    return false;
}

// The same, naming what stands at path and its owner.
bool blocked(failure *why, const QString &folder, const QString &step, const QString &path, int err,
             const struct stat &st)
{
    if (why && why->step.isEmpty()) {
        fail(why, folder, step, path, err);
        why->blocker = path;
        why->owner = ownername(st.st_uid);
    }
    return false;
}

bool othersmaywrite(const struct stat &folder)
{
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The kernel's rule for following a link in a shared folder, applied to
// every folder that others may write, not only to sticky ones open to
// everyone: in a group folder too a classmate can put a link where the list
// was and turn this pupil's save against his own files. Such a link is
// followed only when it is this account's or the folder owner's. A second
// hard link of the list is written under the same rule.
bool mayfollow(const QString &link, uid_t owner)
{
    struct stat folder;
    if (rankio::statpath(native(folderof(link)), folder, true) != 0)
        return false;
    return !othersmaywrite(folder) || owner == ::geteuid() || owner == folder.st_uid;
}

bool resolve(const QString &path, QString &t, failure *why)
{
    t = QFileInfo(path).absoluteFilePath();
    // Enough for any real chain; a loop ends on a link, which is no file.
    for (int hop = 0; hop < 32; ++hop) {
        struct stat st;
        if (rankio::statpath(native(t), st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (!mayfollow(t, st.st_uid))
            return blocked(why, folderof(t), QStringLiteral("following the link"), t, refusedlink, st);
        t = QFileInfo(t).symLinkTarget();
    }
    return true;
}

// 0, or the errno of the check that this process may use p so.
int accesserror(const QString &p, int mode)
{
    return ::faccessat(AT_FDCWD, native(p).constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

// The waits between tries of a call that a network client refused for a
// moment, in milliseconds: about three seconds in all.
constexpr int waits[] = {50, 100, 200, 300, 400, 500, 600, 700};
// The first few of them, about a third of a second: for a file whose loss
// leaves out only another pupil's entries, so that one who keeps his files
// busy costs a classmate's read little.
constexpr int briefwaits = 3;

// A network client may not see for a moment what another computer has just
// made (smbnetfs keeps a miss for seconds, and says EIO or ENOENT meanwhile),
// nor open a file another computer holds (EBUSY): op is tried again, for at
// most about three seconds in all, while it fails with transient.
int patient(const std::function<int()> &op, std::initializer_list<int> transient = {EIO, EBUSY, ESTALE, EAGAIN})
{
    int e = op();
    for (int wait : waits) {
        if (e == 0 || std::find(transient.begin(), transient.end(), e) == transient.end())
            return e;
        ::usleep(useconds_t(wait) * 1000);
        e = op();
    }
    return e;
}

// Whether a read of path that failed with e may succeed when tried again:
// what network clients answer for a moment (sshfs EIO, smbnetfs EBUSY while
// another computer holds the file), and a refusal where this process may
// read all the same (smbnetfs's EACCES while another computer changes the
// folder). A file its owner made unreadable is refused for good.
bool momentary(int e, const QString &path, int mode)
{
    if (e == EIO || e == EBUSY || e == ESTALE || e == EAGAIN || e == EINTR)
        return true;
    return (e == EACCES || e == EPERM) && accesserror(path, mode) == 0;
}

// op tried again after each of the first tries waits while it fails with a
// momentary answer (momentary(), path and mode).
int steady(const std::function<int()> &op, const QString &path, int mode, int tries)
{
    int e = op();
    for (int k = 0; k < tries && e != 0 && momentary(e, path, mode); ++k) {
        ::usleep(useconds_t(waits[k]) * 1000);
        e = op();
    }
    return e;
}

// Failures of this process rather than of the file read: no file is left
// out of the list for them.
bool ofthisprocess(int e)
{
    return e == EMFILE || e == ENFILE || e == ENOMEM;
}

// What a network client can answer for a moment when a new file is made
// while another computer changes the folder (smbnetfs: EACCES), although
// the folder was just found writable. The file's name is the game's alone,
// so making it again is safe.
bool refusedforamoment(int e)
{
    return e == EACCES || e == EPERM || e == ENOENT || e == EIO || e == ESTALE || e == EAGAIN;
}

// A name no other game can take: the time (so that names sort as the
// commits were made, as far as clocks tell), the process, 64 random bits and
// the computer.
QString uniquename()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 us = qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    QString h;
    for (const char *c = host; *c && h.size() < 40; ++c)
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-')
            h += QLatin1Char(*c);
    return QStringLiteral("%1.%2.%3.%4.%5")
        .arg(us / 1000000, 11, 10, QLatin1Char('0'))
        .arg(us % 1000000, 6, 10, QLatin1Char('0'))
        .arg(::getpid())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(h);
}

const QString temporary = QStringLiteral("tmp.");

QString randomhex()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// A temporary name: nothing in it tells what the file will be called.
QString temporaryname()
{
    return temporary + randomhex();
}

// Where a list's files are, checked.
struct site {
    QString list, folder, entries;
    struct stat folderst {};
    struct stat entriesst {};
    bool named = false;
    bool haslist = false;
    bool hasentries = false;
    // A class folder as the teacher's set-up leaves it: every account's
    // entries in a folder of its own inside "accounts", which root keeps.
    bool byaccount = false;
    QString own; // where this process's entries go
};

const QString accountsname = QStringLiteral("accounts");

QString accountfolder(const site &s, uid_t uid)
{
    return s.entries + QLatin1Char('/') + accountsname + QLatin1Char('/') + QString::number(uid);
}

// Whether the folder holding the account folders is one only root (or the
// entries' owner) can change; one a pupil made in its place is not.
bool keptbyroot(const struct stat &st, const struct stat &entries)
{
    return S_ISDIR(st.st_mode) && !(st.st_mode & (S_IWGRP | S_IWOTH)) && (st.st_uid == 0 || st.st_uid == entries.st_uid);
}

bool locate(const listfile &l, site &s, failure *why)
{
    s.named = l.named;
    if (!resolve(l.path, s.list, why))
        return false;
    s.folder = folderof(s.list);
    s.entries = entryfolder(s.list);
    // A network client may answer EIO for a moment (smbnetfs under load).
    if (const int e = patient([&] { return rankio::statpath(native(s.folder), s.folderst, true); }))
        return fail(why, s.folder, QStringLiteral("finding the folder"), s.folder, e);
    if (!S_ISDIR(s.folderst.st_mode))
        return fail(why, s.folder, QStringLiteral("finding the folder"), s.folder, ENOTDIR);
    return true;
}

// The list and the folder of entries as they stand; forwrite also checks
// that a commit could be stored.
bool check(site &s, bool forwrite, failure *why)
{
    struct stat st;
    // A network client may answer EIO for a moment while another computer
    // makes the list.
    const int e = patient([&] { return rankio::statpath(native(s.list), st); });
    s.haslist = e == 0;
    if (e == ENOENT) {
        // A named folder without its list is not the class's folder (a
        // mount point whose server went away, say).
        if (s.named)
            return fail(why, s.folder, QStringLiteral("finding the list"), s.list, ENOENT);
    } else if (e != 0) {
        return fail(why, s.folder, QStringLiteral("finding the list"), s.list, e);
    } else if (!S_ISREG(st.st_mode)) {
        return blocked(why, s.folder, QStringLiteral("finding the list"), s.list, EISDIR, st);
    } else if (forwrite && st.st_nlink > 1 && !mayfollow(s.list, st.st_uid)) {
        return blocked(why, s.folder, QStringLiteral("writing the list"), s.list, refusedlink, st);
    } else if (const int a = accesserror(s.list, forwrite ? R_OK | W_OK : R_OK)) {
        return blocked(why, s.folder, forwrite ? QStringLiteral("writing the list") : QStringLiteral("reading the list"),
                       s.list, a, st);
    }

    const int d = patient([&] { return rankio::statpath(native(s.entries), s.entriesst); });
    s.hasentries = d == 0;
    if (d == ENOENT) {
        if (const int a = forwrite ? accesserror(s.folder, W_OK | X_OK) : 0)
            return fail(why, s.folder, QStringLiteral("writing into the folder"), s.folder, a);
        return true;
    }
    if (d != 0)
        return fail(why, s.folder, QStringLiteral("finding the entries"), s.entries, d);
    // A link there could lead the class's entries into a folder its maker
    // may empty: never followed.
    if (S_ISLNK(s.entriesst.st_mode))
        return blocked(why, s.folder, QStringLiteral("following the link"), s.entries, refusedlink, s.entriesst);
    if (!S_ISDIR(s.entriesst.st_mode))
        return blocked(why, s.folder, QStringLiteral("finding the entries"), s.entries, ENOTDIR, s.entriesst);
    if (const int a = accesserror(s.entries, forwrite ? W_OK | X_OK : R_OK | X_OK))
        return blocked(why, s.folder,
                       forwrite ? QStringLiteral("writing the entries") : QStringLiteral("reading the entries"),
                       s.entries, a, s.entriesst);
    s.own = s.entries;
    struct stat a;
    const QString accounts = s.entries + QLatin1Char('/') + accountsname;
    s.byaccount = rankio::statpath(native(accounts), a) == 0 && keptbyroot(a, s.entriesst);
    if (!s.byaccount)
        return true;
    const uid_t me = ::geteuid();
    if (me == 0 || me == a.st_uid) {
        s.own = accounts;
        return true;
    }
    s.own = accountfolder(s, me);
    if (!forwrite)
        return true;
    // Made for each pupil by the teacher's set-up; nobody else can.
    struct stat mine;
    const int m = rankio::statpath(native(s.own), mine);
    if (m != 0 || !S_ISDIR(mine.st_mode) || mine.st_uid != me)
        return blocked(why, s.folder, QStringLiteral("finding this account's folder"), s.own, m ? m : EACCES, a);
    if (const int w = accesserror(s.own, W_OK | X_OK))
        return blocked(why, s.folder, QStringLiteral("writing this account's folder"), s.own, w, mine);
    return true;
}

QString in(const site &s, const QString &name)
{
    return s.entries + QLatin1Char('/') + name;
}

// Whether the file at f is this game's own, byte for byte and owner's (as
// this process's files show here): 0; EEXIST when something else stands
// there (its owner in blocker), ENOENT when nothing does. Given its mode
// once it is found to be so.
int isours(const QByteArray &f, const QByteArray &bytes, mode_t mode, uid_t owner, uid_t &blocker)
{
    int fd = -1;
    struct stat st;
    const int o = rankio::openexisting(f, O_RDONLY, fd, st);
    if (o == ENOENT)
        return ENOENT;
    if (o != 0) {
        struct stat l;
        if (rankio::statpath(f, l) != 0)
            return o;
        blocker = l.st_uid;
        return EEXIST;
    }
    QByteArray there;
    const int r = rankio::readall(fd, bytes.size() + 1, there);
    const bool mine = r == 0 && st.st_uid == owner && there == bytes;
    if (mine)
        ::fchmod(fd, mode);
    rankio::closefile(fd);
    if (r != 0 && !mine)
        return r;
    blocker = st.st_uid;
    return mine ? 0 : EEXIST;
}

// Writes bytes as a new file named final inside folder, under a temporary
// name first that only this account can read (its bytes name the final
// name), published without replacing anything. Where the publishing call
// says it failed, stored only when what then stands at final is this file
// byte for byte, never because something stands there. 0, or the errno of
// the step that failed: EEXIST with blocker the owner of what stands at
// final; unsure tells that the commit point failed where it may still take
// effect.
int putnew(const QString &folder, const QString &tmp, const QString &final, const QByteArray &bytes, mode_t mode,
           bool &unsure, uid_t &blocker)
{
    unsure = false;
    const QByteArray t = native(folder + QLatin1Char('/') + tmp);
    const QByteArray f = native(folder + QLatin1Char('/') + final);
    int fd = -1;
    if (const int e = rankio::createnew(t, 0600, fd))
        return e;
    // The owner this process's files show here (a network client may map
    // accounts): what stands at final must show the same.
    struct stat made {};
    const uid_t owner = ::fstat(fd, &made) == 0 ? made.st_uid : ::geteuid();
    int e = rankio::writeall(fd, bytes);
    if (!e)
        e = rankio::syncfile(fd);
    // Closed before it is published: an SMB server will not rename a file
    // that is open.
    rankio::closefile(fd);
    if (e) {
        rankio::removefile(t);
        return e;
    }
    e = rankio::publish(t, f, false);
    if (e == 0) {
        // Published without replacing anything: the name is this file's.
        // Readable by all from now on (where a network client shows it
        // already; its modes are its own anyway).
        ::chmod(f.constData(), mode);
        rankio::syncfolder(native(folder));
        return 0;
    }
    // Refused, or its answer lost on the way: stored only if what stands
    // at final now is this file.
    const int mine = patient([&] { return isours(f, bytes, mode, owner, blocker); });
    if (mine == 0) {
        // A link left the temporary name behind where its unlink failed.
        rankio::removefile(t);
        rankio::syncfolder(native(folder));
        return 0;
    }
    if (mine == EEXIST) {
        rankio::removefile(t);
        return EEXIST;
    }
    // Once the temporary name is gone no rename of it can land later; if it
    // is gone and the file is not there, nobody can say.
    const int r = rankio::removefile(t);
    unsure = r != 0;
    return e;
}

mode_t listmode(const site &s)
{
    return 0644 | (s.folderst.st_mode & 0022);
}

// Makes the list at 900 bytes where nothing stands.
bool makelist(site &s, const QByteArray &bytes, failure *why)
{
    bool unsure = false;
    const QString name = QFileInfo(s.list).fileName();
    uid_t blocker = 0;
    const int e = putnew(s.folder, QStringLiteral(".") + name + QLatin1Char('.') + randomhex() + QStringLiteral(".tmp"),
                         name, bytes, listmode(s), unsure, blocker);
    if (e && e != EEXIST)
        return fail(why, s.folder, QStringLiteral("making the list"), s.list, e);
    s.haslist = true;
    return true;
}

bool makeentries(site &s, failure *why)
{
    const QString tmp = s.entries + QLatin1Char('.') + uniquename() + QStringLiteral(".tmp");
    if (const int e = rankio::makefolder(native(tmp), s.folderst.st_mode & 07777))
        return fail(why, s.folder, QStringLiteral("making the entries"), s.entries, e);
    // Never over another game's folder, even an empty one: a game that has
    // just looked it up would make its files in a folder gone.
    int e = rankio::publishfolder(native(tmp), native(s.entries));
    if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP) {
        // No such rename here: made in place, in its mode at once after.
        ::rmdir(native(tmp).constData());
        e = rankio::makefolder(native(s.entries), s.folderst.st_mode & 07777);
    }
    if (e != 0) {
        ::rmdir(native(tmp).constData());
        // Made by another game a moment ago, which this computer may not see
        // at once.
        struct stat st;
        if (patient([&] { return rankio::statpath(native(s.entries), st); }, {EIO, EBUSY, ESTALE, EAGAIN, ENOENT}) != 0)
            return fail(why, s.folder, QStringLiteral("making the entries"), s.entries, e);
    }
    rankio::syncfolder(native(s.folder));
    s.hasentries = patient([&] { return rankio::statpath(native(s.entries), s.entriesst, true); },
                           {EIO, EBUSY, ESTALE, EAGAIN, ENOENT}) == 0;
    return true;
}

// The head of the list file as it stands into bytes (empty when there is
// none): 0, or the errno of a read that kept failing.
int headof(const site &s, QByteArray &bytes)
{
    bytes.clear();
    const int e = steady(
        [&] {
            int fd = -1;
            struct stat st;
            int o = rankio::openexisting(native(s.list), O_RDONLY, fd, st);
            if (o == 0) {
                o = rankio::readall(fd, rankfile::savedslots * rankfile::recordsize, bytes);
                rankio::closefile(fd);
            }
            return o;
        },
        s.list, R_OK, int(std::size(waits)));
    return e == ENOENT ? 0 : e;
}

QByteArray listhead(const site &s)
{
    QByteArray bytes;
    headof(s, bytes);
    return bytes;
}

struct scanned {
    std::vector<entry> entries; // commits and resets
    std::optional<entry> base;  // the base that counts
    int freebase = -1;          // the first base name nothing stands at
    QSet<QString> names;        // every name of a store file seen
    QStringList all;            // every name in the folder this process writes in
    QList<uid_t> flooded;       // accounts whose folders hold more than is read
    QSet<QString> leftout;      // another pupil's files and folders that could not be read
};

// The base is made once under "base"; should a game die while making it, or
// something else stand there, the next name "base.1" and so on take its
// place, so that no file anyone left there can stop the list.
constexpr int basenames = 8;

QString basename(int i)
{
    return i == 0 ? QString::fromLatin1(rankstore::basename) : QString::fromLatin1(rankstore::basename) + QLatin1Char('.') + QString::number(i);
}

int baseindex(const QString &n)
{
    for (int i = 0; i < basenames; ++i)
        if (n == basename(i))
            return i;
    return -1;
}

bool storename(const QString &n)
{
    return !n.startsWith(temporary) && n.size() < 120
           && (n.endsWith(QLatin1String(".e")) || n.endsWith(QLatin1String(".r")) || n.endsWith(QLatin1String(".s")));
}

// Up to limit names in a folder (all when limit is 0), in the order the
// folder gives them; flooded tells when there were more.
int listsome(const QString &path, int limit, QStringList &names, bool &flooded)
{
    names.clear();
    flooded = false;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    errno = 0;
    while (const dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (limit > 0 && names.size() == limit) {
            flooded = true;
            break;
        }
        names << QFile::decodeName(e->d_name);
        errno = 0;
    }
    const int e = flooded ? 0 : errno;
    ::closedir(d);
    return e;
}

// Names the file or folder at path, which could not be read, and its owner
// in why; false.
bool unreadable(failure *why, const site &s, const QString &step, const QString &path, int err)
{
    if (!why || !why->step.isEmpty())
        return false;
    fail(why, s.folder, step, path, err);
    struct stat st;
    why->blocker = path;
    why->owner = rankio::statpath(native(path), st) == 0 ? ownername(st.st_uid) : QString();
    return false;
}

// Reads the folders of entries. A file of the store is never rewritten, so
// one read before under the same name is taken from before instead of read
// again.
//
// A file or folder that cannot be read is tried again while the answer may
// be a network client's for a moment. One that still cannot be read fails
// the read, where its loss would change what this account is told: its own,
// root's or the list folder's owner's, the base, anything in a folder nobody
// else may write. Another pupil's is left out of the list with a line to standard
// error, so that no pupil can stop his classmates' reads by making his own
// files unreadable; it was tried only briefly, and not again in a rescan.
bool scan(const site &s, scanned &out, failure *why)
{
    std::vector<entry> before;
    before.swap(out.entries);
    std::optional<entry> basebefore = out.base;
    const QSet<QString> leftbefore = out.leftout;
    out = scanned();
    if (!s.hasentries)
        return true;
    QHash<QString, const entry *> known;
    for (const entry &e : before)
        known.insert(e.folder + QLatin1Char('/') + e.file, &e);
    const uid_t me = ::geteuid();
    std::array<bool, basenames> taken{};
    int bestbase = basenames;
    // Whose files must be read for what this account is told: its own,
    // root's, the folder owner's (who may reset), or all in a folder nobody
    // else may write. Not the entries' owner as such: in a group folder that
    // is whichever pupil saved first, and a save of his killed before it was
    // made readable would stop everyone's reads.
    auto keeps = [&](uid_t u) { return u == me || u == 0 || u == s.folderst.st_uid || !othersmaywrite(s.folderst); };

    // The entry or base read from bytes of the file at folder/n (st its fstat).
    auto keep = [&](const QString &folder, const QString &n, int b, const struct stat &st, const QByteArray &bytes) {
        std::optional<entry> got = rankentry::decode(bytes, n);
        if (!got)
            return;
        got->folder = folder;
        got->owner = st.st_uid;
        got->made = st.st_mtime;
        got->changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        got->trusted = st.st_uid == me || st.st_uid == 0 || st.st_uid == s.entriesst.st_uid;
        if (b >= 0) {
            if (got->what == rankentry::basekind && b < bestbase) {
                bestbase = b;
                out.base = got;
            }
            return;
        }
        if (got->what == rankentry::basekind || (got->what == rankentry::commitkind) != n.endsWith(QLatin1String(".e")))
            return;
        if (rankentry::isreset(*got) && !n.endsWith(got->what == rankentry::resetkind ? QLatin1String(".r") : QLatin1String(".s")))
            return;
        out.names.insert(n);
        out.entries.push_back(std::move(*got));
    };

    // Reads folder/n: 0 once it is taken, or passed over for what it is (a
    // file removed meanwhile, a FIFO, a folder, a link, a file too big or of
    // an account whose files do not count there); the errno otherwise.
    auto tryone = [&](const QString &folder, const QString &n, qint64 owner, int b) {
        int fd = -1;
        struct stat st;
        const int o = rankio::openexisting(native(folder + QLatin1Char('/') + n), O_RDONLY, fd, st);
        if (o == ENOENT) {
            if (b >= 0)
                taken[b] = false;
            return 0;
        }
        if (o == rankio::notregular || o == ELOOP)
            return 0;
        if (o != 0)
            return o;
        // Being removed (no name left): its change time is its removal's,
        // which would lift its counter above what came after it.
        if (st.st_nlink == 0) {
            rankio::closefile(fd);
            return 0;
        }
        QByteArray bytes;
        const bool fits = st.st_size <= rankentry::maxsize && (owner < 0 || st.st_uid == uid_t(owner));
        const int r = fits ? rankio::readall(fd, rankentry::maxsize + 1, bytes) : 0;
        rankio::closefile(fd);
        if (fits && r == 0)
            keep(folder, n, b, st, bytes);
        return fits ? r : 0;
    };

    // A file the first try could not read.
    struct miss {
        QString path, folder, name;
        qint64 owner;
        int base;
        bool must; // its loss changes what this account is told
        int error;
    };
    std::vector<miss> missed;

    // The entry, base or nothing at folder/n; owner, when not -1, the only
    // account whose file counts there.
    auto take = [&](const QString &folder, const QString &n, qint64 owner) {
        const int b = folder == s.entries ? baseindex(n) : -1;
        if (b >= 0)
            taken[b] = true;
        if (b < 0 && !storename(n))
            return;
        if (const auto k = known.constFind(folder + QLatin1Char('/') + n); k != known.constEnd()) {
            out.names.insert(n);
            out.entries.push_back(**k);
            return;
        }
        if (b >= 0 && basebefore && basebefore->file == n && b < bestbase) {
            bestbase = b;
            out.base = basebefore;
            return;
        }
        const int e = tryone(folder, n, owner, b);
        if (e == 0)
            return;
        const QString path = folder + QLatin1Char('/') + n;
        // In an account's folder only its owner's files count; in root's
        // "accounts" only root or the entries' owner can put one. Elsewhere
        // the file's owner tells; one whose owner cannot be seen counts.
        bool must = b >= 0 || (owner >= 0 ? uid_t(owner) == me : s.byaccount);
        struct stat l;
        if (!must && owner < 0)
            must = rankio::statpath(native(path), l) != 0 || keeps(l.st_uid);
        missed.push_back({path, folder, n, owner, b, must, e});
    };

    // Another pupil's file or folder that cannot be read: left out, and said
    // once an operation.
    auto leave = [&](const QString &path, int err) {
        out.leftout.insert(path);
        if (leftbefore.contains(path))
            return;
        struct stat st;
        const QString owner = rankio::statpath(native(path), st) == 0 ? ownername(st.st_uid) : QStringLiteral("?");
        std::fprintf(stderr, "tovak: %s (owner: %s) cannot be read (%s); it is left out of the list\n", qPrintable(path),
                     qPrintable(owner), std::strerror(err));
    };

    if (!s.byaccount) {
        QStringList names;
        if (const int e = patient([&] { return rankio::listfolder(native(s.entries), names); }, {EIO, EBUSY, ESTALE, EAGAIN, ENOENT}))
            return fail(why, s.folder, QStringLiteral("reading the entries"), s.entries, e);
        out.all = names;
        for (const QString &n : std::as_const(names))
            take(s.entries, n, -1);
    } else {
        // The top folder, which pupils may fill with anything, is never
        // listed: the base is looked for by its names.
        for (int i = 0; i < basenames; ++i) {
            taken[i] = true;
            take(s.entries, basename(i), -1);
        }
        const QString accounts = s.entries + QLatin1Char('/') + accountsname;
        QStringList names;
        bool flooded = false;
        if (const int e = patient([&] { return listsome(accounts, 0, names, flooded); }, {EIO, EBUSY, ESTALE, EAGAIN, ENOENT}))
            return fail(why, s.folder, QStringLiteral("reading the entries"), accounts, e);
        for (const QString &n : std::as_const(names)) {
            bool digits = false;
            const uint uid = n.toUInt(&digits);
            if (!digits) {
                take(accounts, n, -1);
                continue;
            }
            const QString folder = accounts + QLatin1Char('/') + n;
            const bool mine = uid == me;
            const int tries = mine ? int(std::size(waits)) : leftbefore.contains(folder) ? 0 : briefwaits;
            struct stat st;
            int e = steady([&] { return rankio::statpath(native(folder), st); }, folder, X_OK, tries);
            if (e == ENOENT || (e == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != uid)))
                continue;
            QStringList theirs;
            bool full = false;
            if (e == 0)
                e = steady([&] { return listsome(folder, readperaccount, theirs, full); }, folder, R_OK | X_OK, tries);
            if (e != 0) {
                if (mine || ofthisprocess(e))
                    return unreadable(why, s, QStringLiteral("reading this account's entries"), folder, e);
                leave(folder, e);
                continue;
            }
            if (full)
                out.flooded << uid;
            if (folder == s.own)
                out.all = theirs;
            for (const QString &m : std::as_const(theirs))
                take(folder, m, uid);
        }
        if (s.own == accounts)
            out.all = names;
    }

    // The files the first try missed, tried again together: what must be
    // read through all the waits, another pupil's through the first few
    // (and not at all when a read before left it out already), a base name
    // after the base that counts not at all.
    auto waiting = [&](const miss &m, int k) {
        return m.error != 0 && (m.base < 0 || m.base < bestbase) && momentary(m.error, m.path, R_OK)
               && (m.must || (k < briefwaits && !leftbefore.contains(m.path)));
    };
    for (int k = 0; k < int(std::size(waits)); ++k) {
        if (std::none_of(missed.begin(), missed.end(), [&](const miss &m) { return waiting(m, k); }))
            break;
        ::usleep(useconds_t(waits[k]) * 1000);
        for (miss &m : missed)
            if (waiting(m, k))
                m.error = tryone(m.folder, m.name, m.owner, m.base);
    }
    for (const miss &m : missed) {
        if (m.error == 0 || (m.base >= 0 && m.base > bestbase))
            continue;
        if (m.base >= 0)
            return unreadable(why, s, QStringLiteral("reading the base"), m.path, m.error);
        if (m.must || ofthisprocess(m.error))
            return unreadable(why, s, QStringLiteral("reading an entry"), m.path, m.error);
        leave(m.path, m.error);
    }

    for (int i = 0; i < basenames && out.freebase < 0; ++i)
        if (!taken[i])
            out.freebase = i;
    for (uid_t u : std::as_const(out.flooded))
        std::fprintf(stderr, "tovak: %s holds more than %d files of %s; only the first %d are read\n",
                     qPrintable(accountfolder(s, u)), readperaccount, qPrintable(ownername(u)), readperaccount);
    return true;
}

rankentry::resetrule resetrule(const site &s)
{
    const struct stat folder = s.folderst;
    return [folder](const entry &e) { return e.owner == 0 || e.owner == folder.st_uid || !othersmaywrite(folder); };
}

// The list the commits are replayed onto: the base; before the first
// commit, the list file as it stands. Commits without a base (someone
// removed it) go onto blank lists: the list file holds them already, and
// taking it again would count them twice.
rankfile::records found(const site &s, const scanned &got)
{
    if (got.base)
        return rankentry::sane(got.base->base);
    if (!got.entries.empty()) {
        rankfile::records blanks;
        blanks.fill(rankfile::blank());
        return blanks;
    }
    return rankentry::sane(rankfile::parse(listhead(s)));
}

rankfile::records merged(const site &s, const scanned &got, std::array<int, rankfile::readslots> *from = nullptr)
{
    return rankentry::merge(found(s, got), got.entries, resetrule(s), from);
}

// The base: the list as it stands before the first commit, made once. Two
// games that make it at once both read the same list, which nothing of
// theirs has written yet; once a commit stands no base is made any more.
bool makebase(site &s, scanned &got, failure *why)
{
    // Refused for a moment: looked at again (another game may have made the
    // base meanwhile), then made again, up to about 1.5 s.
    const int waits[] = {50, 100, 200, 300, 400, 500};
    int refused = 0;
    for (int tries = 0; tries < 3 && !got.base;) {
        if (!got.entries.empty()) {
            std::fprintf(stderr, "tovak: %s is gone; the commits are kept on blank lists\n",
                         qPrintable(in(s, basename(0))));
            return true;
        }
        if (got.freebase < 0)
            return fail(why, s.folder, QStringLiteral("making the base"), in(s, basename(0)), EEXIST);
        entry b;
        b.what = rankentry::basekind;
        b.file = basename(got.freebase);
        // The base keeps the earlier list for good: never made from a read
        // that failed.
        QByteArray head;
        if (const int h = headof(s, head))
            return unreadable(why, s, QStringLiteral("reading the list"), s.list, h);
        b.base = rankfile::parse(head);
        bool unsure = false;
        uid_t blocker = 0;
        const int e = putnew(s.entries, temporaryname(), b.file, rankentry::encode(b), 0444, unsure, blocker);
        if (e && e != EEXIST) {
            if (unsure || !refusedforamoment(e) || refused == int(std::size(waits)))
                return fail(why, s.folder, QStringLiteral("making the base"), in(s, b.file), e);
            ::usleep(useconds_t(waits[refused++]) * 1000);
        } else {
            ++tries;
        }
        if (!scan(s, got, why))
            return false;
    }
    if (!got.base)
        return fail(why, s.folder, QStringLiteral("making the base"), in(s, basename(0)), EIO);
    return true;
}

// Whether this process can put a new file in the list's place that keeps
// its owner, group and mode: its owner's (or root's) own, in a folder where
// a rename may replace it. Anyone else writes it in place.
bool mayreplace(const site &s, const struct stat &st)
{
    const uid_t me = ::geteuid();
    return (me == 0 || st.st_uid == me) && accesserror(s.folder, W_OK | X_OK) == 0;
}

// The largest list put in place by a new file: an earlier version's few
// bytes past record 75 are carried over; anything bigger (a sparse file a
// pupil made huge) is written in place.
constexpr qsizetype replaceable = 4096;

// The list as a new file (made in the folder of entries, where the litter
// of a killed save is cleared) renamed over the old one, so that a reader
// who has it open (an earlier version reads it record by record) keeps one
// whole list: 0, or the errno of the step that failed, the old list
// untouched. Whatever stands past bytes in the old list stays.
int replacelist(const site &s, const QByteArray &bytes, const QByteArray &old, const struct stat &st)
{
    if (!s.hasentries || st.st_size > replaceable)
        return EFBIG;
    const QByteArray t = native(s.own + QLatin1Char('/') + temporaryname());
    int fd = -1;
    if (const int e = rankio::createnew(t, st.st_mode & 07777, fd))
        return e;
    int e = ::fchown(fd, st.st_uid, st.st_gid) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
    if (!e)
        e = rankio::writeall(fd, bytes + old.mid(bytes.size()));
    if (!e)
        e = rankio::syncfile(fd);
    rankio::closefile(fd);
    if (!e)
        e = rankio::publish(t, native(s.list), true);
    if (e) {
        rankio::removefile(t);
        return e;
    }
    rankio::syncfolder(native(s.folder));
    return 0;
}

// Writes the list file when it differs from bytes: replaced where that keeps
// it as it was, else in place; makes it where missing (not in a named
// folder).
bool writelist(site &s, const QByteArray &bytes, failure *why)
{
    int fd = -1;
    struct stat st;
    const int e = rankio::openexisting(native(s.list), O_RDWR, fd, st);
    if (e == ENOENT && !s.named)
        return makelist(s, bytes, why);
    if (e)
        return fail(why, s.folder, QStringLiteral("opening the list"), s.list, e);
    if (st.st_nlink > 1 && !mayfollow(s.list, st.st_uid)) {
        rankio::closefile(fd);
        return blocked(why, s.folder, QStringLiteral("writing the list"), s.list, refusedlink, st);
    }
    QByteArray now;
    int w = rankio::readall(fd, replaceable + 1, now);
    if (!w && now.left(bytes.size()) != bytes) {
        // A second hard link would keep the old list: written in place.
        if (st.st_nlink > 1 || !mayreplace(s, st) || replacelist(s, bytes, now, st) != 0) {
            w = rankio::writeall(fd, bytes);
            if (!w)
                w = rankio::syncfile(fd);
        }
    }
    rankio::closefile(fd);
    return w == 0 || fail(why, s.folder, QStringLiteral("writing the list"), s.list, w);
}

// Whether the list file holds a place that no file of the store ever made
// (a teacher's copy put over it by hand, or a pupil's edit): it is never
// taken in, since in a class folder any pupil may write it in place, and is
// told so (a list is put back with restore()). why names the list and its
// file's owner.
bool handmade(const site &s, const scanned &got, failure *why)
{
    // A place may come from a file left out of this read.
    if (!got.leftout.isEmpty())
        return false;
    const rankfile::records there = rankfile::parse(listhead(s));
    QSet<QByteArray> made{rankfile::blank().name + QByteArray(2, '\0'), rankfile::spaced().name + QByteArray(2, '\0')};
    auto key = [](const rankfile::record &r) { return r.name + QByteArray(reinterpret_cast<const char *>(&r.score), 2); };
    for (const rankfile::record &r : found(s, got))
        made.insert(key(r));
    for (const entry &e : got.entries) {
        if (e.what == rankentry::commitkind)
            made.insert(key({e.name, e.score}));
        else if (e.what == rankentry::restorekind)
            for (const rankfile::record &r : rankentry::sane(e.base))
                made.insert(key(r));
    }
    for (int slot = 0; slot < rankfile::resetslots; ++slot)
        if (!made.contains(key(there[slot]))) {
            struct stat st {};
            rankio::statpath(native(s.list), st, true);
            std::fprintf(stderr,
                         "tovak: %s holds places no game saved here (a copy put over it by hand?); it is written "
                         "again from the entries, and a list is put back with the teacher's restore\n",
                         qPrintable(s.list));
            blocked(why, s.folder, QStringLiteral("finding the list changed by hand"), s.list, EEXIST, st);
            return true;
        }
    return false;
}

// The list file from the entries; again while new entries turn up, so that
// of games writing it at once (a save's or a view's) the last one writes all
// it saw.
bool follow(site &s, scanned &got, failure *why)
{
    for (int round = 0; round < 3; ++round) {
        if (!writelist(s, rankfile::compose(merged(s, got)), why))
            return false;
        const QSet<QString> before = got.names;
        if (!scan(s, got, nullptr) || got.names == before)
            break;
    }
    return true;
}

void refresh(site &s, scanned &got)
{
    if (s.haslist)
        handmade(s, got, nullptr);
    failure why;
    if (!follow(s, got, &why))
        std::fprintf(stderr, "tovak: rewriting %s failed: %s\n", qPrintable(s.list), std::strerror(why.error));
}

// Removes what can never change a list again (rankentry::removable), and
// this account's temporary files that a game killed a day ago left.
void prune(const site &s, scanned &got)
{
    const uid_t me = ::geteuid();
    const bool mayremoveall =
        me == 0 || (!s.byaccount && (me == s.entriesst.st_uid || !(s.entriesst.st_mode & S_ISVTX)));
    QHash<QString, QString> mine; // name: its path
    for (const entry &e : got.entries)
        if (e.owner == me || mayremoveall)
            mine.insert(e.file, e.folder + QLatin1Char('/') + e.file);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::set<QString> gone;
    // What may go is reckoned only on every file there is: one left out
    // unread can change the order of the rest.
    if (got.leftout.isEmpty())
        for (const QString &n : rankentry::removable(got.entries, resetrule(s), now))
            if (mine.contains(n) && rankio::removefile(native(mine.value(n))) == 0)
                gone.insert(n);
    std::erase_if(got.entries, [&](const entry &e) { return gone.count(e.file) > 0; });
    for (const QString &n : gone)
        got.names.remove(n);

    for (const QString &n : std::as_const(got.all)) {
        if (!n.startsWith(temporary))
            continue;
        const QByteArray p = native(s.own + QLatin1Char('/') + n);
        struct stat st;
        if (rankio::statpath(p, st) == 0 && (st.st_uid == me || mayremoveall) && S_ISREG(st.st_mode)
            && now - st.st_mtime >= rankentry::settled)
            rankio::removefile(p);
    }
}

// The end of an entry's name.
QString suffix(rankentry::kind k)
{
    return k == rankentry::commitkind ? QStringLiteral(".e")
           : k == rankentry::resetkind ? QStringLiteral(".r")
                                       : QStringLiteral(".s");
}

// Adds one entry, whole and on disk, under a name of its own that nothing
// else took: where another account's file stands at the name, a fresh name
// is tried.
outcome add(site &s, scanned &got, entry e, failure *why)
{
    const rankentry::position at = rankentry::next(got.entries, resetrule(s));
    e.counter = rankentry::isreset(e) ? at.reset : at.counter;
    e.after = at.after;
    bool unsure = false;
    int err = 0;
    uid_t blocker = 0;
    constexpr int names = 5;
    for (int name = 0; name < names; ++name) {
        e.file = uniquename() + suffix(e.what);
        for (int wait : {0, 50, 100, 200, 300, 400, 500}) {
            ::usleep(useconds_t(wait) * 1000);
            err = putnew(s.own, temporaryname(), e.file, rankentry::encode(e), 0444, unsure, blocker);
            if (!err || unsure || err == EEXIST || !refusedforamoment(err))
                break;
        }
        if (err != EEXIST)
            break;
    }
    if (err == EEXIST) {
        fail(why, s.folder, QStringLiteral("adding the entry"), s.own + QLatin1Char('/') + e.file, err);
        if (why) {
            why->blocker = s.own + QLatin1Char('/') + e.file;
            why->owner = ownername(blocker);
        }
        return outcome::failed;
    }
    if (err) {
        fail(why, s.folder, QStringLiteral("adding the entry"), s.own + QLatin1Char('/') + e.file, err);
        return unsure ? outcome::unsure : outcome::failed;
    }
    e.owner = ::geteuid();
    e.folder = s.own;
    e.trusted = true;
    e.made = QDateTime::currentSecsSinceEpoch();
    if (struct stat st; rankio::statpath(native(s.own + QLatin1Char('/') + e.file), st) == 0) {
        e.made = st.st_mtime;
        e.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
    got.names.insert(e.file);
    got.entries.push_back(e);
    prune(s, got);
    refresh(s, got);
    return outcome::stored;
}

// Everything a change needs: the place checked for writing, the entries'
// folder and base made, the entries read.
bool ready(const listfile &l, site &s, scanned &got, failure *why)
{
    if (!locate(l, s, why) || !check(s, true, why))
        return false;
    if (!s.haslist && !makelist(s, rankfile::compose(rankfile::parse({})), why))
        return false;
    if (!s.hasentries && (!makeentries(s, why) || !check(s, true, why)))
        return false;
    if (!scan(s, got, why) || !makebase(s, got, why))
        return false;
    // A save that readers might not find among the first files of its
    // folder is no save: the pupil is told his own files are in the way,
    // once what of them can never count again is gone.
    const uid_t me = ::geteuid();
    const bool own = s.byaccount && s.own != s.entries + QLatin1Char('/') + accountsname;
    if (own && got.flooded.contains(me)) {
        prune(s, got);
        if (!scan(s, got, why))
            return false;
    }
    if (own && got.flooded.contains(me)) {
        fail(why, s.folder, QStringLiteral("reading this account's entries"), s.own, EMLINK);
        if (why) {
            why->blocker = s.own;
            why->owner = ownername(me);
        }
        return false;
    }
    return true;
}

} // namespace

bool read(const listfile &l, rankfile::records &out, failure *why)
{
    out.fill(rankfile::blank());
    site s;
    scanned got;
    if (!locate(l, s, why) || !check(s, false, why) || !scan(s, got, why))
        return false;
    // Before the first save the list file is the list.
    if (QByteArray head; !got.base && got.entries.empty())
        if (const int h = headof(s, head))
            return unreadable(why, s, QStringLiteral("reading the list"), s.list, h);
    out = merged(s, got);
    return true;
}

outcome commit(const listfile &l, int range, i16 score, const QByteArray &name, failure *why)
{
    const QByteArray field = name.left(rankfile::namesize).leftJustified(rankfile::namesize, ' ');
    // What no game can make would not count: never written.
    if (range < 0 || range > 3 || score < 0 || score > rankentry::topscore || !rankentry::printable(field)) {
        fail(why, folderof(QFileInfo(l.path).absoluteFilePath()), QStringLiteral("checking the entry"), l.path, EINVAL);
        return outcome::failed;
    }
    site s;
    scanned got;
    if (!ready(l, s, got, why))
        return outcome::failed;
    rankfile::records now = merged(s, got);
    if (rankfile::place(now, range, score, field) < 0)
        return outcome::pushedout;
    entry e;
    e.what = rankentry::commitkind;
    e.range = range;
    e.score = score;
    e.name = field;
    return add(s, got, e, why);
}

namespace {

// A reset or a restore: only by who may reset.
outcome blankout(const listfile &l, entry e, failure *why, const std::function<bool(const site &, const scanned &)> &first)
{
    // A place that cannot take it fails as such, whoever asks.
    if (site at; !locate(l, at, why) || !check(at, true, why))
        return outcome::failed;
    failure may;
    if (!mayreset(l, &may)) {
        if (why && why->step.isEmpty())
            *why = may;
        return may.error == EPERM && may.path == may.folder ? outcome::refused : outcome::failed;
    }
    site s;
    scanned got;
    if (!ready(l, s, got, why) || !first(s, got))
        return outcome::failed;
    return add(s, got, std::move(e), why);
}

// Writes bytes as the file at path, whole: a new file renamed over whatever
// stood there.
bool writecopy(const QString &path, const QByteArray &bytes, const QString &folder, failure *why)
{
    const QString at = QFileInfo(path).absoluteFilePath();
    const QByteArray t = native(folderof(at) + QStringLiteral("/.") + QFileInfo(at).fileName() + QLatin1Char('.')
                                + randomhex() + QStringLiteral(".tmp"));
    int fd = -1;
    int e = rankio::createnew(t, 0644, fd);
    if (e)
        return fail(why, folder, QStringLiteral("writing the backup"), at, e);
    e = rankio::writeall(fd, bytes);
    if (!e)
        e = rankio::syncfile(fd);
    rankio::closefile(fd);
    if (!e)
        e = rankio::publish(t, native(at), true);
    if (e) {
        rankio::removefile(t);
        return fail(why, folder, QStringLiteral("writing the backup"), at, e);
    }
    rankio::syncfolder(native(folderof(at)));
    return true;
}

// The parts of an entry's name: "<seconds>.<microseconds>.<pid>.<random>.<host>.<kind>".
QDateTime nametime(const QString &file)
{
    const QStringList p = file.split(u'.');
    bool s = false, u = false;
    const qint64 secs = p.value(0).toLongLong(&s);
    const qint64 us = p.value(1).toLongLong(&u);
    if (p.size() < 6 || !s || !u)
        return {};
    return QDateTime::fromMSecsSinceEpoch(secs * 1000 + us / 1000, Qt::UTC);
}

QString namehost(const QString &file)
{
    const QStringList p = file.split(u'.');
    return p.size() >= 6 ? p[p.size() - 2] : QString();
}

} // namespace

outcome reset(const listfile &l, failure *why)
{
    entry e;
    e.what = rankentry::resetkind;
    return blankout(l, e, why, [](const site &, const scanned &) { return true; });
}

outcome restore(const listfile &l, const QByteArray &bytes, const QString &backup, failure *why)
{
    entry e;
    e.what = rankentry::restorekind;
    e.base = rankentry::sane(rankfile::parse(bytes));
    return blankout(l, e, why, [&](const site &s, const scanned &got) {
        return backup.isEmpty() || writecopy(backup, rankfile::compose(merged(s, got)), s.folder, why);
    });
}

bool details(const listfile &l, rankfile::records &out, QList<origin> &from, failure *why)
{
    out.fill(rankfile::blank());
    from.clear();
    site s;
    scanned got;
    if (!locate(l, s, why) || !check(s, false, why) || !scan(s, got, why))
        return false;
    std::array<int, rankfile::readslots> source;
    out = merged(s, got, &source);
    for (int slot = 0; slot < rankfile::resetslots; ++slot) {
        origin o;
        if (source[slot] >= 0) {
            const entry &e = got.entries[std::size_t(source[slot])];
            o.account = ownername(e.owner);
            o.host = namehost(e.file);
            o.time = nametime(e.file);
            // A game names its file by the time it saves it: a name far from
            // when the file was written was chosen by hand.
            const bool timely = o.time.isValid() && qAbs(o.time.toSecsSinceEpoch() - e.made) <= rankentry::settled;
            o.from = timely && !o.host.isEmpty() ? origin::game : origin::foreign;
        }
        from << o;
    }
    return true;
}

bool writable(const listfile &l, failure *why)
{
    site s;
    return locate(l, s, why) && check(s, true, why);
}

bool mayreset(const listfile &l, failure *why)
{
    site s;
    if (!locate(l, s, why))
        return false;
    const uid_t me = ::geteuid();
    if (!othersmaywrite(s.folderst) || me == 0 || me == s.folderst.st_uid)
        return true;
    return blocked(why, s.folder, QStringLiteral("resetting the list"), s.folder, EPERM, s.folderst);
}

bool create(const listfile &l, failure *why)
{
    site s;
    if (!locate(l, s, why) || !check(s, true, why))
        return false;
    return s.haslist || makelist(s, rankfile::compose(rankfile::parse({})), why);
}

bool refresh(const listfile &l, failure *why)
{
    site s;
    scanned got;
    if (!locate(l, s, why) || !check(s, false, why) || !s.hasentries || !scan(s, got, why))
        return false;
    const QByteArray bytes = rankfile::compose(merged(s, got));
    const qsizetype used = rankfile::readslots * rankfile::recordsize;
    if (listhead(s).left(used) == bytes.left(used))
        return true;
    failure byhand;
    const bool copied = s.haslist && handmade(s, got, &byhand);
    failure w;
    if (!check(s, true, &w))
        return fail(why, w.folder, w.step, w.path, w.error);
    if (!follow(s, got, why))
        return false;
    if (copied && why && why->step.isEmpty())
        *why = byhand;
    return !copied;
}

namespace {

// The accounts of group gid: its listed members and those whose own group
// it is (from /etc/passwd, read with a stream of this call's own).
std::set<uid_t> membersof(gid_t gid)
{
    std::set<uid_t> out;
    group gr{};
    group *found = nullptr;
    std::vector<char> buf(1 << 16);
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found)
        for (char **m = found->gr_mem; m && *m; ++m) {
            passwd pw{};
            passwd *p = nullptr;
            char pbuf[1024];
            if (::getpwnam_r(*m, &pw, pbuf, sizeof pbuf, &p) == 0 && p)
                out.insert(p->pw_uid);
        }
    if (FILE *f = std::fopen("/etc/passwd", "re")) {
        passwd pw{};
        passwd *p = nullptr;
        char pbuf[1024];
        while (::fgetpwent_r(f, &pw, pbuf, sizeof pbuf, &p) == 0 && p)
            if (p->pw_gid == gid && p->pw_uid != 0)
                out.insert(p->pw_uid);
        std::fclose(f);
    }
    return out;
}

// A folder of root's making for the store, given owner and group: made
// where missing; what stands there must be such a folder already.
bool keepfolder(const site &s, const QString &path, uid_t owner, failure *why)
{
    struct stat st;
    int e = rankio::statpath(native(path), st);
    if (e == ENOENT) {
        e = rankio::makefolder(native(path), 0755);
        if (!e && ::lchown(native(path).constData(), owner, s.folderst.st_gid) != 0)
            e = errno;
        if (e)
            return fail(why, s.folder, QStringLiteral("making an account's folder"), path, e);
        return rankio::statpath(native(path), st) == 0 || fail(why, s.folder, QStringLiteral("making an account's folder"), path, EIO);
    }
    if (e)
        return fail(why, s.folder, QStringLiteral("finding an account's folder"), path, e);
    if (!S_ISDIR(st.st_mode) || st.st_uid != owner || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return blocked(why, s.folder, QStringLiteral("finding an account's folder"), path, S_ISDIR(st.st_mode) ? EPERM : ENOTDIR, st);
    return true;
}

// As root: the folder "accounts" and one folder in it for each account of
// uids, and every entry of the earlier layout moved into its owner's.
bool admit(site &s, std::set<uid_t> uids, failure *why)
{
    if (::geteuid() != 0)
        return fail(why, s.folder, QStringLiteral("making an account's folder"), s.entries, EPERM);
    const QString accounts = s.entries + QLatin1Char('/') + accountsname;
    if (!keepfolder(s, accounts, 0, why))
        return false;
    QStringList top;
    if (const int e = rankio::listfolder(native(s.entries), top))
        return fail(why, s.folder, QStringLiteral("reading the entries"), s.entries, e);
    QList<std::pair<QString, uid_t>> moves;
    for (const QString &n : std::as_const(top)) {
        struct stat st;
        if (!storename(n) || rankio::statpath(native(in(s, n)), st) != 0 || !S_ISREG(st.st_mode))
            continue;
        moves << std::pair{n, st.st_uid};
        if (st.st_uid != 0 && st.st_uid != s.entriesst.st_uid)
            uids.insert(st.st_uid);
    }
    for (uid_t u : uids)
        if (u != 0 && u != s.entriesst.st_uid && !keepfolder(s, accountfolder(s, u), u, why))
            return false;
    for (const auto &[n, u] : std::as_const(moves)) {
        const QString to = (u == 0 || u == s.entriesst.st_uid ? accounts : accountfolder(s, u)) + QLatin1Char('/') + n;
        if (const int e = rankio::publish(native(in(s, n)), native(to), false); e && e != EEXIST)
            return fail(why, s.folder, QStringLiteral("moving an entry into its account's folder"), in(s, n), e);
    }
    rankio::syncfolder(native(s.entries));
    rankio::syncfolder(native(accounts));
    return true;
}

// admit(), then the place read again as it now stands.
bool admitted(site &s, const std::set<uid_t> &uids, scanned &got, failure *why)
{
    if (!admit(s, uids, why))
        return false;
    got = scanned();
    return check(s, true, why) && scan(s, got, why);
}

} // namespace

bool prepare(const listfile &l, failure *why)
{
    site s;
    scanned got;
    if (!ready(l, s, got, why))
        return false;
    // The teacher's set-up of a class folder: every pupil of its group gets
    // a folder of his own, so that no pupil's files can cost a classmate.
    if (::geteuid() == 0 && s.folderst.st_gid != 0 && (s.folderst.st_mode & S_IWGRP)) {
        std::set<uid_t> uids = membersof(s.folderst.st_gid);
        if ((!uids.empty() || s.byaccount) && !admitted(s, uids, got, why))
            return false;
    }
    refresh(s, got);
    return true;
}

bool admit(const listfile &l, uid_t uid, failure *why)
{
    site s;
    scanned got;
    if (!ready(l, s, got, why) || !admitted(s, {uid}, got, why))
        return false;
    refresh(s, got);
    return true;
}

QByteArray load(const QString &path)
{
    rankfile::records table;
    read(listfile(path), table);
    return rankfile::compose(table);
}

bool seed(const QString &path, const QByteArray &bytes)
{
    site s;
    if (!locate(listfile(path), s, nullptr) || present(s.list))
        return false;
    return makelist(s, rankfile::compose(rankfile::parse(bytes)), nullptr);
}

QString target(const QString &path)
{
    QString t;
    return resolve(path, t, nullptr) ? t : QString();
}

bool readable(const QString &path)
{
    const QString t = target(path);
    struct stat st;
    return !t.isEmpty() && rankio::statpath(native(t), st) == 0 && S_ISREG(st.st_mode) && accesserror(t, R_OK) == 0;
}

bool present(const QString &path)
{
    struct stat st;
    return rankio::statpath(native(path), st) == 0;
}

} // namespace rankstore
