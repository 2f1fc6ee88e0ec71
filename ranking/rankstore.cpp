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

#include <fcntl.h>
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

// A network client may not see for a moment what another computer has just
// made (smbnetfs keeps a miss for seconds, and says EIO or ENOENT meanwhile):
// op is tried again, for at most about three seconds in all, while it fails
// with transient.
int patient(const std::function<int()> &op, std::initializer_list<int> transient = {EIO, ESTALE, EAGAIN})
{
    int e = op();
    for (int wait : {50, 100, 200, 300, 400, 500, 600, 700}) {
        if (e == 0 || std::find(transient.begin(), transient.end(), e) == transient.end())
            return e;
        ::usleep(useconds_t(wait) * 1000);
        e = op();
    }
    return e;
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

// Where a list's files are, checked.
struct site {
    QString list, folder, entries;
    struct stat folderst {};
    struct stat entriesst {};
    bool named = false;
    bool haslist = false;
    bool hasentries = false;
};

bool locate(const listfile &l, site &s, failure *why)
{
    s.named = l.named;
    if (!resolve(l.path, s.list, why))
        return false;
    s.folder = folderof(s.list);
    s.entries = entryfolder(s.list);
    if (const int e = rankio::statpath(native(s.folder), s.folderst, true))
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
    const int e = rankio::statpath(native(s.list), st);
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
    return true;
}

QString in(const site &s, const QString &name)
{
    return s.entries + QLatin1Char('/') + name;
}

// Writes bytes as a new file named final inside folder, under a temporary
// name first. 0, or the errno of the step that failed; unsure tells that
// the commit point failed where it may still take effect.
int putnew(const QString &folder, const QString &tmp, const QString &final, const QByteArray &bytes, mode_t mode,
           bool replace, bool &unsure)
{
    unsure = false;
    const QByteArray t = native(folder + QLatin1Char('/') + tmp);
    const QByteArray f = native(folder + QLatin1Char('/') + final);
    int fd = -1;
    if (const int e = rankio::createnew(t, mode, fd))
        return e;
    int e = rankio::writeall(fd, bytes);
    if (!e)
        e = rankio::syncfile(fd);
    rankio::closefile(fd);
    if (e) {
        rankio::removefile(t);
        return e;
    }
    e = rankio::publish(t, f, replace);
    if (e == EEXIST && !replace) {
        rankio::removefile(t);
        return e;
    }
    if (e) {
        // Did the rename happen after all (its answer lost on the way)?
        struct stat st;
        if (rankio::statpath(f, st) == 0)
            return 0;
        // Once the temporary name is gone no rename of it can land later;
        // if it is gone and the file is not there, nobody can say.
        const int r = rankio::removefile(t);
        unsure = r != 0;
        return e;
    }
    rankio::syncfolder(native(folder));
    return 0;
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
    const int e = putnew(s.folder, QStringLiteral(".") + name + QLatin1Char('.') + uniquename() + QStringLiteral(".tmp"),
                         name, bytes, listmode(s), false, unsure);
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
        if (patient([&] { return rankio::statpath(native(s.entries), st); }, {EIO, ESTALE, EAGAIN, ENOENT}) != 0)
            return fail(why, s.folder, QStringLiteral("making the entries"), s.entries, e);
    }
    rankio::syncfolder(native(s.folder));
    s.hasentries = patient([&] { return rankio::statpath(native(s.entries), s.entriesst, true); },
                           {EIO, ESTALE, EAGAIN, ENOENT}) == 0;
    return true;
}

// The head of the list file as it stands; empty when there is none.
QByteArray listhead(const site &s)
{
    int fd = -1;
    struct stat st;
    QByteArray bytes;
    if (rankio::openexisting(native(s.list), O_RDONLY, fd, st) == 0) {
        rankio::readall(fd, rankfile::savedslots * rankfile::recordsize, bytes);
        rankio::closefile(fd);
    }
    return bytes;
}

struct scanned {
    std::vector<entry> entries; // commits and resets
    std::optional<entry> base;  // the base that counts
    int freebase = -1;          // the first base name nothing stands at
    QSet<QString> names;        // every name of a store file seen
    QStringList all;            // every name in the folder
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
           && (n.endsWith(QLatin1String(".e")) || n.endsWith(QLatin1String(".r")));
}

// Reads the folder of entries. A file of the store is never rewritten, so
// one read before under the same name is taken from before instead of read
// again.
bool scan(const site &s, scanned &out, failure *why)
{
    std::vector<entry> before;
    before.swap(out.entries);
    std::optional<entry> basebefore = out.base;
    out = scanned();
    if (!s.hasentries)
        return true;
    QStringList names;
    if (const int e = patient([&] { return rankio::listfolder(native(s.entries), names); }, {EIO, ESTALE, EAGAIN, ENOENT}))
        return fail(why, s.folder, QStringLiteral("reading the entries"), s.entries, e);
    out.all = names;
    QHash<QString, const entry *> known;
    for (const entry &e : before)
        known.insert(e.file, &e);
    const uid_t me = ::geteuid();
    std::array<bool, basenames> taken{};
    int bestbase = basenames;
    for (const QString &n : std::as_const(names)) {
        const int b = baseindex(n);
        if (b >= 0)
            taken[b] = true;
        if (b < 0 && !storename(n))
            continue;
        if (const auto k = known.constFind(n); k != known.constEnd()) {
            out.names.insert(n);
            out.entries.push_back(**k);
            continue;
        }
        if (b >= 0 && basebefore && basebefore->file == n && b < bestbase) {
            bestbase = b;
            out.base = basebefore;
            continue;
        }
        int fd = -1;
        struct stat st;
        // A file removed meanwhile, another account's unreadable file, a
        // FIFO, a link: none of them is an entry.
        if (rankio::openexisting(native(in(s, n)), O_RDONLY, fd, st) != 0)
            continue;
        QByteArray bytes;
        const int e = st.st_size <= rankentry::maxsize ? rankio::readall(fd, rankentry::maxsize + 1, bytes) : EFBIG;
        rankio::closefile(fd);
        std::optional<entry> got = e ? std::nullopt : rankentry::decode(bytes, n);
        if (!got)
            continue;
        got->owner = st.st_uid;
        got->trusted = st.st_uid == me || st.st_uid == 0 || st.st_uid == s.entriesst.st_uid;
        if (b >= 0) {
            if (got->what == rankentry::basekind && b < bestbase) {
                bestbase = b;
                out.base = got;
            }
            continue;
        }
        if (got->what == rankentry::basekind || (got->what == rankentry::commitkind) != n.endsWith(QLatin1String(".e")))
            continue;
        out.names.insert(n);
        out.entries.push_back(std::move(*got));
    }
    for (int i = 0; i < basenames && out.freebase < 0; ++i)
        if (!taken[i])
            out.freebase = i;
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
        return got.base->base;
    if (!got.entries.empty()) {
        rankfile::records blanks;
        blanks.fill(rankfile::blank());
        return blanks;
    }
    return rankfile::parse(listhead(s));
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
        b.base = rankfile::parse(listhead(s));
        bool unsure = false;
        const int e = putnew(s.entries, temporary + uniquename() + QStringLiteral(".b"), b.file, rankentry::encode(b),
                             0444, false, unsure);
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

// Writes the list file in place when it differs from bytes; makes it where
// missing (not in a named folder).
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
    int w = rankio::readall(fd, bytes.size(), now);
    if (!w && now != bytes) {
        w = rankio::writeall(fd, bytes);
        if (!w)
            w = rankio::syncfile(fd);
    }
    rankio::closefile(fd);
    return w == 0 || fail(why, s.folder, QStringLiteral("writing the list"), s.list, w);
}

// The list file from the entries; again while new entries turn up, so that
// of games writing it at once the last one writes all it saw.
void refresh(site &s, scanned &got)
{
    for (int round = 0; round < 3; ++round) {
        const QByteArray bytes = rankfile::compose(rankentry::merge(found(s, got), got.entries, resetrule(s)));
        failure why;
        if (!writelist(s, bytes, &why)) {
            std::fprintf(stderr, "tovak: rewriting %s failed: %s\n", qPrintable(s.list), std::strerror(why.error));
            return;
        }
        const QSet<QString> before = got.names;
        if (!scan(s, got, nullptr) || got.names == before)
            return;
    }
}

// Removes what can never change a list again (rankentry::removable), and
// this account's temporary files that a game killed a day ago left.
void prune(const site &s, scanned &got)
{
    const uid_t me = ::geteuid();
    const bool mayremoveall = me == 0 || me == s.entriesst.st_uid || !(s.entriesst.st_mode & S_ISVTX);
    std::set<QString> mine;
    for (const entry &e : got.entries)
        if (e.owner == me || mayremoveall)
            mine.insert(e.file);
    std::set<QString> gone;
    for (const QString &n : rankentry::removable(got.entries, resetrule(s)))
        if (mine.count(n) && rankio::removefile(native(in(s, n))) == 0)
            gone.insert(n);
    std::erase_if(got.entries, [&](const entry &e) { return gone.count(e.file) > 0; });
    for (const QString &n : gone)
        got.names.remove(n);

    const QStringList &names = got.all;
    const qint64 daybefore = QDateTime::currentSecsSinceEpoch() - 86400;
    for (const QString &n : std::as_const(names)) {
        if (!n.startsWith(temporary) || n.mid(temporary.size(), 11).toLongLong() > daybefore)
            continue;
        struct stat st;
        if (rankio::statpath(native(in(s, n)), st) == 0 && st.st_uid == me && S_ISREG(st.st_mode))
            rankio::removefile(native(in(s, n)));
    }
}

// Adds one entry: under a temporary name, whole and on disk, then renamed to
// its own name, the commit point.
outcome add(site &s, scanned &got, entry e, failure *why)
{
    e.counter = rankentry::nextcounter(got.entries);
    const QString u = uniquename();
    e.file = u + (e.what == rankentry::commitkind ? QStringLiteral(".e") : QStringLiteral(".r"));
    bool unsure = false;
    int err = 0;
    for (int wait : {0, 50, 100, 200, 300, 400, 500}) {
        ::usleep(useconds_t(wait) * 1000);
        err = putnew(s.entries, temporary + e.file, e.file, rankentry::encode(e), 0444, true, unsure);
        if (!err || unsure || !refusedforamoment(err))
            break;
    }
    if (err) {
        fail(why, s.folder, QStringLiteral("adding the entry"), in(s, e.file), err);
        return unsure ? outcome::unsure : outcome::failed;
    }
    e.owner = ::geteuid();
    e.trusted = true;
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
    return scan(s, got, why) && makebase(s, got, why);
}

} // namespace

bool read(const listfile &l, rankfile::records &out, failure *why)
{
    out.fill(rankfile::blank());
    site s;
    scanned got;
    if (!locate(l, s, why) || !check(s, false, why) || !scan(s, got, why))
        return false;
    out = rankentry::merge(found(s, got), got.entries, resetrule(s));
    return true;
}

outcome commit(const listfile &l, int range, i16 score, const QByteArray &name, failure *why)
{
    site s;
    scanned got;
    if (!ready(l, s, got, why))
        return outcome::failed;
    rankfile::records now = rankentry::merge(found(s, got), got.entries, resetrule(s));
    const QByteArray field = name.left(rankfile::namesize).leftJustified(rankfile::namesize, ' ');
    if (rankfile::place(now, range, score, field) < 0)
        return outcome::pushedout;
    entry e;
    e.what = rankentry::commitkind;
    e.range = range;
    e.score = score;
    e.name = field;
    return add(s, got, e, why);
}

outcome reset(const listfile &l, failure *why)
{
    // A place that cannot take it fails as such, whoever asks.
    if (site first; !locate(l, first, why) || !check(first, true, why))
        return outcome::failed;
    failure may;
    if (!mayreset(l, &may)) {
        if (why && why->step.isEmpty())
            *why = may;
        return may.error == EPERM && may.path == may.folder ? outcome::refused : outcome::failed;
    }
    site s;
    scanned got;
    if (!ready(l, s, got, why))
        return outcome::failed;
    entry e;
    e.what = rankentry::resetkind;
    return add(s, got, e, why);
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
    const QByteArray bytes = rankfile::compose(rankentry::merge(found(s, got), got.entries, resetrule(s)));
    const qsizetype used = rankfile::readslots * rankfile::recordsize;
    if (listhead(s).left(used) == bytes.left(used))
        return true;
    failure w;
    if (!check(s, true, &w))
        return fail(why, w.folder, w.step, w.path, w.error);
    return writelist(s, bytes, why);
}

bool prepare(const listfile &l, failure *why)
{
    site s;
    scanned got;
    if (!ready(l, s, got, why))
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
