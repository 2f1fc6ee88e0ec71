#include "classroom.h"

#include "failtext.h"
#include "rankentry.h"
#include "rankfile.h"
#include "rankstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString listname = QStringLiteral("tovak.rnk");
const QString entriesname = QStringLiteral("tovak.rnk.d");
constexpr mode_t foldermode = S_ISGID | S_ISVTX | 0775;
constexpr mode_t listmode = 0664;
constexpr mode_t basemode = 0444;
// Below this much room for an ordinary account, or this many free inodes, a
// pupil's save cannot be sure to find space for its entry.
constexpr qint64 leastroom = 64 * 1024;
constexpr qint64 leastinodes = 16;

QByteArray native(const QString &p)
{
    return QFile::encodeName(p);
}

QString account(uid_t u)
{
    // An account that has been deleted has no entry, so its number is shown instead.
    const passwd *pw = getpwuid(u);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(u);
}

QString groupof(gid_t g)
{
    const group *gr = getgrgid(g);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(g);
}

QString kind(mode_t m)
{
    if (S_ISLNK(m))
        return QStringLiteral(u"リンク");
    if (S_ISDIR(m))
        return QStringLiteral(u"フォルダー");
    if (S_ISFIFO(m))
        return QStringLiteral(u"FIFO（名前付きパイプ）");
    if (S_ISSOCK(m))
        return QStringLiteral(u"ソケット");
    if (S_ISCHR(m) || S_ISBLK(m))
        return QStringLiteral(u"デバイス");
    return QStringLiteral(u"ファイル");
}

QString looks(const struct stat &st)
{
    // Only the twelve permission bits are printed, in octal, without the file type: a finished
    // folder reads "root:GROUP 3775".
    return QStringLiteral("%1:%2 %3").arg(account(st.st_uid), groupof(st.st_gid)).arg(st.st_mode & 07777, 0, 8);
}

// "lead：reason（step path: strerror）" for a step that failed with error.
QString cannot(const QString &lead, const char *step, const QString &path, int error)
{
    return failtext::line(lead, failtext::failed(QLatin1String(step), path, error));
}

QString cannotexamine(const QString &path, int error)
{
    return cannot(QStringLiteral(u"%1 を調べられません").arg(path), "examining", path, error);
}

QString cannotopen(const QString &path, int error)
{
    return cannot(QStringLiteral(u"%1 を開けません").arg(path), "opening", path, error);
}

// A name groupadd takes on every Debian and that cannot lead anywhere as a
// path: letters, digits, '_', '-' and '.', a '$' at the end, at most 32
// bytes; not beginning with '-' or '.', not all digits, no "..". Empty when so.
QString badgroup(const QString &name)
{
    bool digits = !name.isEmpty();
    bool chars = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                           || c == u'_' || c == u'-' || c == u'.' || (c == u'$' && i + 1 == name.size());
        chars = chars && plain;
        digits = digits && c >= u'0' && c <= u'9';
    }
    if (!name.isEmpty() && name.size() <= 32 && chars && !digits && !name.startsWith(u'-') && !name.startsWith(u'.')
        && !name.contains(QLatin1String("..")))
        return {};
    return QStringLiteral(u"グループの名前「%1」は使えません。英字・数字・「_」「-」「.」で 32 文字までにしてください"
                          u"（「-」「.」で始めない、数字だけにしない、「/」「..」を入れない）。")
        .arg(rankfile::visible(name));
}

// A name beside the list that must hold its own kind of file, or nothing.
struct spot {
    QString name;
    bool folder; // a directory, else a regular file with one link
};

// Empty when what stands at name in dir (or nothing) can be made right.
QString unfit(int dir, const spot &s, const QString &path)
{
    struct stat st;
    if (fstatat(dir, native(s.name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? QString() : cannotexamine(path, errno);
    if (s.folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode) && st.st_nlink == 1)
        return {};
    const QString what = S_ISREG(st.st_mode) ? QStringLiteral(u"別の名前からもつながったファイル（ハードリンク）")
                                              : kind(st.st_mode);
    return QStringLiteral(u"%1 は%2です（持ち主：%3）。消すか別の名前にしてから、もう一度実行してください。")
        .arg(path, what, account(st.st_uid));
}

// Gives the open file or folder fd its owner root, group gid and mode; a
// line for the teacher saying what it was.
QString fix(int fd, gid_t gid, mode_t mode, const QString &path, bool made, QString &error)
{
    struct stat before;
    if (fstat(fd, &before) != 0 || fchown(fd, 0, gid) != 0 || fchmod(fd, mode) != 0) {
        error = cannot(QStringLiteral(u"%1 の持ち主と許可を変えられません").arg(path), "changing the owner and mode of",
                       path, errno);
        return {};
    }
    struct stat after;
    fstat(fd, &after);
    if (made)
        return QStringLiteral(u"作りました　　%1（%2）").arg(path, looks(after));
    if (before.st_uid == after.st_uid && before.st_gid == after.st_gid && before.st_mode == after.st_mode)
        return QStringLiteral(u"そのままです　%1（%2）").arg(path, looks(after));
    return QStringLiteral(u"直しました　　%1（%2 → %3）").arg(path, looks(before), looks(after));
}

// Opens name in dir without following a link, as the kind it must be.
int openin(int dir, const QString &name, bool folder)
{
    // O_NONBLOCK matters if a FIFO stands at the name: a plain read-only open would wait until
    // someone opened it for writing. For a regular file it changes nothing.
    return openat(dir, native(name).constData(),
                  (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK) | O_NOFOLLOW | O_CLOEXEC);
}

// Every folder on the way to path, from the root down, must be one that only
// root can change: owned by root and writable by no one else, or sticky (as
// /tmp), where no one else can rename what root keeps in it. Empty when so;
// passable false when one of them lets others not through (no o+x).
QString unsafeway(const QString &path, bool &passable)
{
    passable = true;
    QString at;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = -1; i < parts.size(); ++i) {
        if (i >= 0)
            at += u'/' + parts[i];
        const QString shown = at.isEmpty() ? QStringLiteral("/") : at;
        struct stat st;
        if (lstat(native(shown).constData(), &st) != 0)
            return cannotexamine(shown, errno);
        if (!S_ISDIR(st.st_mode))
            return QStringLiteral(u"%1 はフォルダーではありません").arg(shown);
        if (st.st_uid != 0)
            return QStringLiteral(u"途中のフォルダー %1 の持ち主が root ではありません（持ち主：%2）。"
                                  u"その人がフォルダーを入れかえられます。")
                .arg(shown, account(st.st_uid));
        if (!(st.st_mode & S_IXOTH))
            passable = false;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return QStringLiteral(u"途中のフォルダー %1 には root 以外も書き込めます（%2）。"
                                  u"フォルダーを入れかえられてしまいます。")
                .arg(shown, looks(st));
    }
    return {};
}

// What stands at the list, as a game reads it: empty when it is a whole
// list (900 bytes of records a game could have written). Otherwise what is
// wrong with it; foreign when it holds what no game writes (more than 900
// bytes, a score outside 0 to 50, a control byte in a name), else it is cut.
QString listtrouble(const QByteArray &head, qint64 size, bool &foreign)
{
    constexpr qint64 whole = rankfile::savedslots * rankfile::recordsize;
    foreign = false;
    if (size > whole) {
        foreign = true;
        return QStringLiteral(u"%1 バイトあり、成績一覧（900 バイト）ではありません").arg(size);
    }
    const rankfile::records table = rankfile::parse(head);
    const qsizetype held = std::min<qsizetype>(head.size() / rankfile::recordsize, rankfile::resetslots);
    for (int s = 0; s < held; ++s) {
        const rankfile::record &r = table[s];
        if (r.score < 0 || r.score > 50) {
            foreign = true;
            return QStringLiteral(u"%1 番目の記録の得点が %2 で、ゲームが書くもの（0～50）ではありません")
                .arg(s + 1)
                .arg(r.score);
        }
        for (const char b : r.name)
            if ((b > 0 && b < 0x20) || b == 0x7f) {
                foreign = true;
                return QStringLiteral(u"%1 番目の記録の名前に制御文字があり、ゲームが書くものではありません").arg(s + 1);
            }
    }
    if (size < whole)
        return QStringLiteral(u"%1 バイトしかなく、900 バイトより短くなっています（足りない記録は空として読みます）")
            .arg(size);
    return {};
}

// The list's head and size through its descriptor; false when it cannot be
// read.
bool readlist(int fd, QByteArray &head, qint64 &size)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    size = st.st_size;
    head.resize(rankfile::savedslots * rankfile::recordsize);
    const ssize_t n = pread(fd, head.data(), size_t(head.size()), 0);
    if (n < 0)
        return false;
    head.truncate(n);
    return true;
}

// Room for a pupil's save on the file system of fd: empty when there is.
QString noroom(int fd, const QString &path)
{
    struct statvfs vfs;
    if (fstatvfs(fd, &vfs) != 0)
        return {};
    const qint64 room = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    const bool inodes = vfs.f_files > 0 && qint64(vfs.f_favail) < leastinodes;
    if (room >= leastroom && !inodes)
        return {};
    return QStringLiteral(u"%1 のディスクがいっぱいです（空き %2 KB%3）。生徒の成績を保存できません。"
                          u"空きを作ってください。")
        .arg(path)
        .arg(room / 1024)
        .arg(inodes ? QStringLiteral(u"、ファイルをあと %1 個しか作れません").arg(vfs.f_favail) : QString());
}

// The names the store reads in its folder of entries (rankstore.cpp keeps
// the same rules): the base under "base" or "base.1" to "base.7", entries
// ending ".e" (a commit), ".r" (a reset) or ".s" (a restore), temporary
// files "tmp."; in a class folder, every account's entries in a folder of its
// own, "accounts/<uid>", inside "accounts", which root keeps.
bool basename(const QString &n)
{
    if (n == QLatin1String(rankstore::basename))
        return true;
    for (int i = 1; i < 8; ++i)
        if (n == QLatin1String(rankstore::basename) + u'.' + QString::number(i))
            return true;
    return false;
}

const QString temporary = QStringLiteral("tmp.");
const QString accountsname = QStringLiteral("accounts");

// Whether what stands at "accounts" is the folder the store reads (only root
// or the entries' owner can change it); one a pupil made there before the
// store kept it is never read, and is litter.
bool keptbyroot(const struct stat &st, const struct stat &entries)
{
    return S_ISDIR(st.st_mode) && !(st.st_mode & (S_IWGRP | S_IWOTH)) && (st.st_uid == 0 || st.st_uid == entries.st_uid);
}

bool entryname(const QString &n)
{
    return !n.startsWith(temporary) && n.size() < 120
           && (n.endsWith(QLatin1String(".e")) || n.endsWith(QLatin1String(".r")) || n.endsWith(QLatin1String(".s")));
}

// Whether an entry's kind is the one its name's ending promises.
bool kindfits(const rankentry::entry &e, const QString &n)
{
    switch (e.what) {
    case rankentry::commitkind:
        return n.endsWith(QLatin1String(".e"));
    case rankentry::resetkind:
        return n.endsWith(QLatin1String(".r"));
    case rankentry::restorekind:
        return n.endsWith(QLatin1String(".s"));
    default:
        return false;
    }
}

struct junk {
    QString name;   // in dir
    uid_t owner = 0;
    bool folder = false;
    int dir = -1;   // the folder it stands in, one of the scanned ones
};

// A folder of entries the set-up looks through, open: the folder of entries
// itself, "accounts" and each account's folder in it.
struct scanned {
    int fd = -1;
    QString prefix; // its path inside the folder of entries, "" or "accounts/1001/"
};

// The files in the folder of entries that can never count, as the store
// reads them: a name it never takes; at an entry's name, anything but a whole
// entry of that name's kind; a temporary file a game left more than a day
// ago; and entries their owner's own next save would remove
// (rankentry::removable, reckoned as that account's game reckons it). A
// game may be writing a younger temporary file; the bases, "accounts" as
// the store keeps it and the account folders in it are never touched.
// folder: the list's folder, whose owner's resets count.
std::vector<junk> litter(const std::vector<scanned> &folders, const struct stat &entriesst, const struct stat &folder)
{
    std::vector<junk> found;
    std::vector<rankentry::entry> entries;
    std::map<QString, int> where; // a scanned folder's prefix, to its descriptor
    const time_t daybefore = time(nullptr) - rankentry::settled;
    for (const scanned &f : folders) {
        const int walk = dup(f.fd);
        DIR *d = walk >= 0 ? fdopendir(walk) : nullptr;
        if (!d) {
            if (walk >= 0)
                close(walk);
            continue;
        }
        rewinddir(d);
        while (const dirent *de = readdir(d)) {
            const QByteArray raw(de->d_name);
            if (raw == "." || raw == "..")
                continue;
            const QString n = QFile::decodeName(raw);
            struct stat st;
            if (fstatat(f.fd, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (f.prefix.isEmpty() && (basename(n) || (n == accountsname && keptbyroot(st, entriesst))))
                continue;
            if (f.prefix == accountsname + u'/' && S_ISDIR(st.st_mode))
                continue; // an account's folder, looked through on its own
            const junk j{n, st.st_uid, S_ISDIR(st.st_mode), f.fd};
            if (n.startsWith(temporary)) {
                if (st.st_mtime < daybefore)
                    found.push_back(j);
                continue;
            }
            std::optional<rankentry::entry> e;
            if (entryname(n) && S_ISREG(st.st_mode) && st.st_size <= rankentry::maxsize) {
                const int fd = openat(f.fd, raw.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    QByteArray bytes(rankentry::maxsize + 1, '\0');
                    const ssize_t got = pread(fd, bytes.data(), size_t(bytes.size()), 0);
                    close(fd);
                    if (got >= 0) {
                        bytes.truncate(got);
                        e = rankentry::decode(bytes, n);
                    }
                }
            }
            if (!e || !kindfits(*e, n)) {
                found.push_back(j);
                continue;
            }
            // Its own name, as the store reckons it: a commit names the reset
            // it read so, whatever folder either stands in.
            e->folder = f.prefix;
            e->owner = st.st_uid;
            e->made = st.st_mtime;
            e->changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
            where[f.prefix] = f.fd;
            entries.push_back(std::move(*e));
        }
        closedir(d);
    }

    const bool othersmaywrite = folder.st_mode & (S_IWGRP | S_IWOTH);
    const rankentry::resetrule resets = [&folder, othersmaywrite](const rankentry::entry &e) {
        return e.owner == 0 || e.owner == folder.st_uid || !othersmaywrite;
    };
    // Each account's files as its own game reckons them: its own entries,
    // with its own, root's and the folder owner's as the ones that stand
    // above them for good, and the resets that count. Nobody else's entry
    // can change what the reckoning removes.
    std::map<uid_t, std::vector<rankentry::entry>> whose;
    std::vector<rankentry::entry> shared;
    for (const rankentry::entry &e : entries) {
        if (e.owner == 0 || e.owner == entriesst.st_uid || (rankentry::isreset(e) && resets(e)))
            shared.push_back(e);
        else
            whose[e.owner].push_back(e);
    }
    // A commit stands below commits of its own range only, so each range is
    // reckoned apart, with every reset (which blanks all ranges) in each:
    // the same files go, for a quarter of the work.
    for (auto &[owner, own] : whose) {
        // Where each of the account's own entries stands: only those go, from
        // their own folder, never a file of the same name elsewhere.
        QHash<QString, QString> mine;
        QSet<QString> gone;
        for (const rankentry::entry &e : own)
            mine.insert(e.file, e.folder);
        for (int range = 0; range < 4; ++range) {
            std::vector<rankentry::entry> seen;
            for (const auto *from : {&shared, &own})
                for (const rankentry::entry &e : *from)
                    if (e.what != rankentry::commitkind || e.range == range)
                        seen.push_back(e);
            for (rankentry::entry &e : seen)
                e.trusted = e.owner == owner || e.owner == 0 || e.owner == entriesst.st_uid;
            for (const QString &n : rankentry::removable(seen, resets, time(nullptr)))
                if (mine.contains(n) && !gone.contains(n)) {
                    gone.insert(n);
                    found.push_back({n, owner, false, where[mine.value(n)]});
                }
        }
    }
    return found;
}

// How many names the open folder fd holds.
int filesin(int fd)
{
    const int walk = dup(fd);
    DIR *d = walk >= 0 ? fdopendir(walk) : nullptr;
    if (!d) {
        if (walk >= 0)
            close(walk);
        return 0;
    }
    rewinddir(d);
    int n = 0;
    while (const dirent *de = readdir(d))
        if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0)
            ++n;
    closedir(d);
    return n;
}

// Removes name in dir, a folder with everything in it; how many files went.
int removeall(int dir, const QByteArray &name, bool folder, int depth = 0)
{
    if (!folder)
        return unlinkat(dir, name.constData(), 0) == 0 ? 1 : 0;
    if (depth > 64)
        return 0;
    const int fd = openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR *d = fdopendir(fd);
    if (!d) {
        close(fd);
        return 0;
    }
    int gone = 0;
    std::vector<std::pair<QByteArray, bool>> inside;
    while (const dirent *de = readdir(d)) {
        const QByteArray n(de->d_name);
        struct stat st;
        if (n != "." && n != ".." && fstatat(fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            inside.emplace_back(n, S_ISDIR(st.st_mode));
    }
    for (const auto &[n, isfolder] : inside)
        gone += removeall(fd, n, isfolder, depth + 1);
    closedir(d);
    return gone + (unlinkat(dir, name.constData(), AT_REMOVEDIR) == 0 ? 1 : 0);
}

// One run of the set-up: what it found and made so far.
struct job {
    QString given, folder, groupname;
    bool setting = true;
    QString list, entries, base;
    QString deepest;      // the deepest folder on the way that exists, as given
    QString real;         // the same, after links
    bool passable = true; // everyone may pass every folder on the way
    bool folderthere = false, listthere = false, entriesthere = false, basethere = false;
    QString listwrong;    // what was wrong with the list before
    gid_t gid = 0;
    QStringList members;
    int dir = -1;
    classroom::outcome out;

    job() = default;
    job(const job &) = delete;
    job &operator=(const job &) = delete;
    ~job()
    {
        if (dir >= 0)
            close(dir);
    }
    void problem(const QString &line)
    {
        out.lines << QStringLiteral(u"問題：") + line;
        ++out.problems;
    }
};

// Each step gives the refusal that stops the set-up, or nothing.

QString checkwords(job &j)
{
    if (geteuid() != 0)
        return QStringLiteral(u"root で実行してください（su - で root になってから）。");
    // A relative folder would be taken from wherever the shell stands.
    if (!QDir::isAbsolutePath(j.given))
        return QStringLiteral(u"%1 はクラスのフォルダーにできません。/ で始まるフォルダー（例：/srv/tovak）を指定してください。")
            .arg(j.given);
    j.folder = QDir::cleanPath(j.given);
    if (j.folder == QLatin1String("/"))
        return QStringLiteral(u"%1 はクラスのフォルダーにできません。").arg(j.given);
    j.list = QDir(j.folder).filePath(listname);
    j.entries = QDir(j.folder).filePath(entriesname);
    j.base = QDir(j.entries).filePath(QLatin1String(rankstore::basename));
    return badgroup(j.groupname);
}

// The way there: links on it must be root's; the folders, once the links
// are followed, root's alone.
QString checkway(job &j)
{
    QString at;
    const QStringList parts = j.folder.split(u'/', Qt::SkipEmptyParts);
    j.deepest = QStringLiteral("/");
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += u'/' + parts[i];
        struct stat st;
        if (lstat(native(at).constData(), &st) != 0) {
            if (errno == ENOENT)
                break;
            return cannotexamine(at, errno);
        }
        if (S_ISLNK(st.st_mode) && st.st_uid != 0)
            return QStringLiteral(u"途中の %1 は root のものではないリンクです（持ち主：%2）。")
                .arg(at, account(st.st_uid));
        j.deepest = at;
    }
    j.real = QFileInfo(j.deepest).canonicalFilePath();
    if (j.real.isEmpty())
        return QStringLiteral(u"%1 をたどれません。").arg(j.deepest);
    return unsafeway(j.real, j.passable);
}

// The folder itself and the names the game uses in it.
QString checkspots(job &j)
{
    struct stat st;
    j.folderthere = lstat(native(j.folder).constData(), &st) == 0;
    if (!j.folderthere && errno != ENOENT)
        return cannotexamine(j.folder, errno);
    if (j.folderthere && S_ISLNK(st.st_mode))
        return QStringLiteral(u"%1 はリンクです（持ち主：%2）。リンクではない本当のフォルダーを指定してください。")
            .arg(j.folder, account(st.st_uid));
    if (j.folderthere && !S_ISDIR(st.st_mode))
        return QStringLiteral(u"%1 は%2で、フォルダーではありません。").arg(j.folder, kind(st.st_mode));
    if (!j.folderthere)
        return {};
    const int dir = open(native(j.folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return cannotopen(j.folder, errno);
    QString bad = unfit(dir, {listname, false}, j.list);
    if (bad.isEmpty())
        bad = unfit(dir, {entriesname, true}, j.entries);
    struct stat probe;
    j.listthere = fstatat(dir, native(listname).constData(), &probe, AT_SYMLINK_NOFOLLOW) == 0;
    j.entriesthere = fstatat(dir, native(entriesname).constData(), &probe, AT_SYMLINK_NOFOLLOW) == 0;
    if (bad.isEmpty() && j.entriesthere) {
        const int sub = openin(dir, entriesname, true);
        if (sub >= 0) {
            bad = unfit(sub, {QLatin1String(rankstore::basename), false}, j.base);
            j.basethere = fstatat(sub, rankstore::basename, &probe, AT_SYMLINK_NOFOLLOW) == 0;
            close(sub);
        }
    }
    close(dir);
    return bad;
}

// What the list holds: a list no game wrote is not made the class's list.
QString checklist(job &j)
{
    if (!j.listthere)
        return {};
    const int dir = open(native(j.folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return cannotopen(j.folder, errno);
    const int fd = openin(dir, listname, false);
    QByteArray head;
    qint64 size = 0;
    QString bad;
    if (fd < 0 || !readlist(fd, head, size)) {
        bad = cannot(QStringLiteral(u"%1 を読めません").arg(j.list), "reading", j.list, errno);
    } else {
        bool foreign = false;
        j.listwrong = listtrouble(head, size, foreign);
        // Before the first save the class's list starts from this file.
        if (foreign && !j.basethere)
            bad = QStringLiteral(u"%1 は%2。クラスの成績一覧がこの中身から始まってしまいます。中身を確かめ、"
                                 u"別の名前にしてから、もう一度実行してください。")
                      .arg(j.list, j.listwrong);
    }
    if (fd >= 0)
        close(fd);
    close(dir);
    return bad;
}

// A full disk where something must still be made stops before anything is
// changed; where all is there already it is told at the end. The folder
// itself where it stands: it may be a mount of its own.
QString checkroom(job &j)
{
    const QString where = j.folderthere ? j.folder : j.real;
    const int fd = open(native(where).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    const QString full = noroom(fd, where);
    close(fd);
    if (!full.isEmpty() && !(j.listthere && j.entriesthere && j.basethere))
        return full + QStringLiteral(u"空きを作ってから、もう一度実行してください。");
    return {};
}

// The group, made when missing.
QString makegroup(job &j)
{
    const QByteArray gname = j.groupname.toLocal8Bit();
    const group *gr = getgrnam(gname.constData());
    if (!gr) {
        QProcess add;
        add.setProcessChannelMode(QProcess::MergedChannels);
        QString tool = QStandardPaths::findExecutable(QStringLiteral("groupadd"));
        if (tool.isEmpty())
            tool = QStandardPaths::findExecutable(QStringLiteral("groupadd"), {QStringLiteral("/usr/sbin"),
                                                                               QStringLiteral("/sbin")});
        if (tool.isEmpty())
            return QStringLiteral(u"グループ %1 がなく、作るための groupadd も見つかりません。").arg(j.groupname);
        add.start(tool, {j.groupname});
        if (!add.waitForFinished(30000) || add.exitStatus() != QProcess::NormalExit || add.exitCode() != 0)
            return QStringLiteral(u"グループ %1 を作れません（%2）")
                .arg(j.groupname, rankfile::visible(QString::fromLocal8Bit(add.readAll()).trimmed()));
        gr = getgrnam(gname.constData());
        if (!gr)
            return QStringLiteral(u"グループ %1 を作ったはずですが、見つかりません。").arg(j.groupname);
        j.out.lines << QStringLiteral(u"作りました　　グループ %1").arg(j.groupname);
    } else {
        j.out.lines << QStringLiteral(u"そのままです　グループ %1").arg(j.groupname);
    }
    j.gid = gr->gr_gid;
    for (char **m = gr->gr_mem; m && *m; ++m)
        j.members << QString::fromLocal8Bit(*m);
    return {};
}

// The folders on the way that are missing: root's, open to read.
QString makeway(job &j)
{
    const QString parent = QFileInfo(j.folder).path();
    if (QFileInfo::exists(parent))
        return {};
    if (!QDir().mkpath(parent))
        return cannot(QStringLiteral(u"%1 を作れません").arg(parent), "making", parent, errno);
    QString at;
    const QStringList parts = j.folder.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += u'/' + parts[i];
        if (at.size() > j.deepest.size())
            chmod(native(at).constData(), 0755);
    }
    return {};
}

// The folder, made closed first and opened to the group only once it is
// root's.
QString makefolder(job &j)
{
    if (!j.folderthere && mkdir(native(j.folder).constData(), 0700) != 0)
        return cannot(QStringLiteral(u"%1 を作れません").arg(j.folder), "making", j.folder, errno);
    j.dir = open(native(j.folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (j.dir < 0)
        return cannotopen(j.folder, errno);
    QString error;
    const QString line = fix(j.dir, j.gid, foldermode, j.folder, !j.folderthere, error);
    if (!line.isEmpty())
        j.out.lines << line;
    return error;
}

// The store makes what is missing (the list at 900 bytes, the folder of
// entries, the base from the list as it stands, the list again from the
// entries); then everything is given to root and the group.
QString makefiles(job &j)
{
    // An "accounts" that a pupil made in the folder of entries before the
    // store's stood there: the store would refuse to make its own, so it
    // goes first, with what is in it.
    if (const int sub = openin(j.dir, entriesname, true); sub >= 0) {
        struct stat entriesst, st;
        if (fstat(sub, &entriesst) == 0 && fstatat(sub, native(accountsname).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && !keptbyroot(st, entriesst)) {
            const int gone = removeall(sub, native(accountsname), S_ISDIR(st.st_mode));
            j.out.lines << QStringLiteral(u"消しました　　%1 の中の %2 のファイル %3 個（%4。ゲームの作ったものではありません）")
                               .arg(j.entries, account(st.st_uid))
                               .arg(gone)
                               .arg(accountsname);
        }
        close(sub);
    }
    rankstore::failure why;
    if (!rankstore::prepare(rankstore::listfile(j.list, false), &why))
        return failtext::line(QStringLiteral(u"成績一覧を用意できません"), why, j.list);
    QString error;
    const auto done = [&](const QString &line) {
        if (!line.isEmpty())
            j.out.lines << line;
        return error.isEmpty();
    };
    // Open to write: a list longer than any list is cut to its 900 bytes.
    const int listfd = openat(j.dir, native(listname).constData(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (listfd < 0)
        return cannotopen(j.list, errno);
    struct stat lst;
    fstat(listfd, &lst);
    if (!S_ISREG(lst.st_mode) || lst.st_nlink != 1) {
        close(listfd);
        return unfit(j.dir, {listname, false}, j.list);
    }
    const bool listok = done(fix(listfd, j.gid, listmode, j.list, !j.listthere, error));
    if (listok && j.listthere && !j.listwrong.isEmpty()) {
        // The list was written again from the entries; what an earlier list
        // held beyond the records is no list's.
        if (lst.st_size > rankfile::savedslots * rankfile::recordsize)
            ftruncate(listfd, rankfile::savedslots * rankfile::recordsize);
        QByteArray head;
        qint64 size = 0;
        bool foreign = false;
        const QString still = readlist(listfd, head, size) ? listtrouble(head, size, foreign) : j.listwrong;
        if (still.isEmpty())
            j.out.lines << QStringLiteral(u"直しました　　%1（%2。記録から 900 バイトに書き直しました）").arg(j.list, j.listwrong);
        else
            j.problem(QStringLiteral(u"%1 は%2。").arg(j.list, still));
    }
    close(listfd);
    if (!listok)
        return error;
    const int sub = openin(j.dir, entriesname, true);
    if (sub < 0)
        return cannotopen(j.entries, errno);
    bool subok = done(fix(sub, j.gid, foldermode, j.entries, !j.entriesthere, error));
    if (subok) {
        const int basefd = openin(sub, QLatin1String(rankstore::basename), false);
        if (basefd < 0) {
            error = cannotopen(j.base, errno);
            subok = false;
        } else {
            subok = done(fix(basefd, j.gid, basemode, j.base, !j.basethere, error));
            close(basefd);
        }
    }
    close(sub);
    return subok ? QString() : error;
}

// Files in the folder of entries that can never count, removed; how many
// of whose.
QString clearlitter(job &j)
{
    const int sub = openin(j.dir, entriesname, true);
    if (sub < 0)
        return cannotopen(j.entries, errno);
    struct stat entriesst, folderst;
    fstat(sub, &entriesst);
    fstat(j.dir, &folderst);
    // The folder of entries, and where the store keeps each account's
    // entries: "accounts", root's, and the account folders in it.
    std::vector<scanned> folders{{sub, QString()}};
    int accounts = openat(sub, native(accountsname).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat accountsst;
    if (accounts >= 0 && (fstat(accounts, &accountsst) != 0 || !keptbyroot(accountsst, entriesst))) {
        close(accounts);
        accounts = -1;
    }
    if (accounts >= 0) {
        folders.push_back({accounts, accountsname + u'/'});
        const int walk = dup(accounts);
        if (DIR *d = walk >= 0 ? fdopendir(walk) : nullptr) {
            while (const dirent *de = readdir(d)) {
                const QByteArray raw(de->d_name);
                if (raw == "." || raw == "..")
                    continue;
                const int fd = openat(accounts, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0)
                    folders.push_back({fd, accountsname + u'/' + QFile::decodeName(raw) + u'/'});
            }
            closedir(d);
        } else if (walk >= 0) {
            close(walk);
        }
    }
    std::map<uid_t, std::pair<int, int>> whose; // removed, left
    for (const junk &l : litter(folders, entriesst, folderst)) {
        const int gone = removeall(l.dir, QFile::encodeName(l.name), l.folder);
        auto &[removed, left] = whose[l.owner];
        removed += gone;
        if (gone == 0)
            ++left;
    }
    // An account's folder holding more than the store reads, once what never
    // counts is gone: its owner cannot save, and what lies past the bound
    // is not read.
    std::vector<std::pair<QString, std::pair<uid_t, int>>> flooded;
    for (const scanned &f : folders) {
        struct stat st;
        if (f.prefix.count(u'/') == 2 && fstat(f.fd, &st) == 0) {
            const int held = filesin(f.fd);
            if (held > rankstore::readperaccount)
                flooded.push_back({j.entries + u'/' + f.prefix.chopped(1), {st.st_uid, held}});
        }
        close(f.fd);
    }
    if (whose.empty())
        j.out.lines << QStringLiteral(u"そのままです　%1（数に入らないファイルはありません）").arg(j.entries);
    for (const auto &[owner, counts] : whose) {
        if (counts.first > 0)
            j.out.lines << QStringLiteral(u"消しました　　%1 の中の %2 のファイル %3 個（成績に数えられることのないもの）")
                               .arg(j.entries, account(owner))
                               .arg(counts.first);
        if (counts.second > 0)
            j.problem(QStringLiteral(u"%1 の中の %2 のファイル %3 個は、成績に数えられないのに消せませんでした。")
                          .arg(j.entries, account(owner))
                          .arg(counts.second));
    }
    for (const auto &[path, held] : flooded)
        j.problem(QStringLiteral(u"%1 には %2 のファイルが %3 個あり、ゲームが読む %4 個をこえています。%2 は成績を保存できず、"
                                 u"読まれないファイルは成績に数えられません。ふつうに遊んでいてこうなることはないので、"
                                 u"その人がゲームを使わずに作ったものです。1 日たってからもう一度実行すると、"
                                 u"数に入らなくなったものを消します。")
                      .arg(path, account(held.first))
                      .arg(held.second)
                      .arg(rankstore::readperaccount));
    return {};
}

// Beside the list, what no game uses: a game's temporary list or folder of
// entries left more than a day ago goes; the files of other accounts are
// told, whose and how many (a pupil may flood any folder the group can
// write), and left, since the folder may hold more than the game's.
QString clearstrays(job &j)
{
    const int walk = dup(j.dir);
    DIR *d = walk >= 0 ? fdopendir(walk) : nullptr;
    if (!d) {
        if (walk >= 0)
            close(walk);
        return {};
    }
    rewinddir(d);
    const time_t daybefore = time(nullptr) - 86400;
    std::map<uid_t, int> others;
    int gone = 0;
    while (const dirent *de = readdir(d)) {
        const QByteArray raw(de->d_name);
        const QString n = QFile::decodeName(raw);
        if (raw == "." || raw == ".." || n == listname || n == entriesname || n == QLatin1String("tovak.rnk.lock")
            || n == QLatin1String("tovak.rnk.new"))
            continue;
        struct stat st;
        if (fstatat(j.dir, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool gamestemporary = (n.startsWith(u'.' + listname + u'.') || n.startsWith(entriesname + u'.'))
                                    && n.endsWith(QLatin1String(".tmp"));
        if (gamestemporary && st.st_mtime < daybefore) {
            gone += removeall(j.dir, raw, S_ISDIR(st.st_mode));
            continue;
        }
        if (!gamestemporary && st.st_uid != 0)
            ++others[st.st_uid];
    }
    closedir(d);
    if (gone > 0)
        j.out.lines << QStringLiteral(u"消しました　　%1 の中のゲームの古い一時ファイル %2 個").arg(j.folder).arg(gone);
    for (const auto &[owner, count] : others)
        j.out.lines << QStringLiteral(u"残しました　　%1 の中の %2 のファイル %3 個（ゲームは使いません）")
                           .arg(j.folder, account(owner))
                           .arg(count);
    return {};
}

// Earlier versions' lock and copy: this version never opens them, and a
// pupil's file there would only stop an earlier version's saves.
QString clearold(job &j)
{
    for (const char *old : {"tovak.rnk.lock", "tovak.rnk.new"}) {
        struct stat ost;
        if (fstatat(j.dir, old, &ost, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString path = QDir(j.folder).filePath(QLatin1String(old));
        if (S_ISDIR(ost.st_mode))
            j.out.lines << QStringLiteral(u"残しました　%1（フォルダー、持ち主：%2。ゲームは使いません）")
                               .arg(path, account(ost.st_uid));
        else if (unlinkat(j.dir, old, 0) == 0)
            j.out.lines << QStringLiteral(u"消しました　　%1（前の版のファイル、持ち主：%2）").arg(path, account(ost.st_uid));
    }
    return {};
}

// The system-wide setting, other keys of the file kept.
QString settingstep(job &j)
{
    if (!j.setting) {
        j.out.lines << QStringLiteral(u"システムの設定は書きませんでした（--no-setting）。生徒は tovak --rankings %1 で"
                                      u"起動します。")
                           .arg(j.folder);
        return {};
    }
    return classroom::writesetting(j.folder, j.out.lines);
}

// What the teacher must still know: a disk without room, a folder on the way
// that pupils cannot pass, who is in the group and how to add a pupil.
QString summary(job &j)
{
    if (const QString full = noroom(j.dir, j.folder); !full.isEmpty())
        j.problem(full);
    j.out.lines << QString();
    if (j.out.problems > 0)
        j.out.lines << QStringLiteral(u"クラスのフォルダー %1 はできていますが、問題が %2 件あります（「問題：」の行）。")
                           .arg(j.folder)
                           .arg(j.out.problems);
    else
        j.out.lines << QStringLiteral(u"クラスのフォルダー %1 ができています。").arg(j.folder);
    if (!j.passable)
        j.out.lines << QStringLiteral(u"注意：%1 までのフォルダーに、ほかの人が通れないものがあります（x の許可がない）。"
                                      u"生徒が使えるように、chmod o+x で開けてください。")
                           .arg(j.real);
    j.out.lines << (j.members.isEmpty()
                        ? QStringLiteral(u"グループ %1 には、まだだれも入っていません。").arg(j.groupname)
                        : QStringLiteral(u"グループ %1 にいる人：%2").arg(j.groupname, j.members.join(u' ')))
                << QStringLiteral(u"生徒をグループに入れるには、root で（ログイン名ごとに）：")
                << QStringLiteral(u"    usermod -a -G %1 ログイン名").arg(j.groupname)
                << QStringLiteral(u"入れたあと、root で tovak --setup-class %1 %2 をもう一度実行してください。"
                                  u"その生徒の保存用のフォルダーができます。生徒はいったんログアウトしてもう一度ログインすると、"
                                  u"成績を保存できるようになります。")
                       .arg(j.folder, j.groupname);
    return {};
}

} // namespace

namespace classroom {

QString writesetting(const QString &folder, QStringList &lines)
{
    const QString file = settingsfile();
    const QString confdir = QFileInfo(file).path();
    if (!QDir().mkpath(confdir))
        return cannot(QStringLiteral(u"%1 を作れません").arg(confdir), "making", confdir, errno);
    chmod(native(confdir).constData(), 0755);
    QSettings conf(file, QSettings::IniFormat);
    const bool same = conf.value(QStringLiteral("rankings")).toString() == folder;
    conf.setValue(QStringLiteral("rankings"), folder);
    conf.sync();
    if (conf.status() != QSettings::NoError)
        return QStringLiteral(u"システムの設定 %1 を書けません。").arg(file);
    if (chown(native(file).constData(), 0, 0) != 0 || chmod(native(file).constData(), 0644) != 0)
        return cannot(QStringLiteral(u"システムの設定 %1 の持ち主と許可を変えられません").arg(file),
                      "changing the owner and mode of", file, errno);
    lines << (same ? QStringLiteral(u"そのままです　システムの設定 %1（rankings=%2）")
                   : QStringLiteral(u"書きました　　システムの設定 %1（rankings=%2）"))
                 .arg(file, folder);
    return {};
}

QString settingsfile()
{
    // Only the first entry counts. An unset variable, or one that begins with a colon, gives an
    // empty text and so the default.
    QString first = qEnvironmentVariable("XDG_CONFIG_DIRS").section(u':', 0, 0);
    if (first.isEmpty())
        first = QStringLiteral("/etc/xdg");
    return QDir(first).filePath(QStringLiteral("tovak.org/somiruta.conf"));
}

outcome setup(const QString &given, const QString &groupname, bool setting)
{
    job j;
    j.given = given;
    j.groupname = groupname;
    j.setting = setting;
    // The checks first: until makegroup nothing is changed.
    for (QString (*step)(job &) : {checkwords, checkway, checkspots, checklist, checkroom, makegroup, makeway, makefolder,
                                    makefiles, clearlitter, clearstrays, clearold, settingstep, summary}) {
        if (const QString refusal = step(j); !refusal.isEmpty()) {
            j.out.ok = false;
            j.out.refusal = QStringLiteral(u"クラスのフォルダーを用意できません：") + refusal;
            return j.out;
        }
    }
    j.out.ok = true;
    return j.out;
}

} // namespace classroom
