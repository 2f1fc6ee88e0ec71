/*
 * Prepares or repairs a class's shared ranking folder as root. setup() first only looks, at the
 * account, the names, the way to the folder and what stands in it, so that these refusals come
 * before the first change. It then makes the group and the folders, lets rankstore::prepare create
 * the missing files, and passes what the store uses through fix(), the outer folder first. The
 * descriptor dir stays open through that work, so the names inside are looked up in the same
 * folder throughout. The system setting is written last, once the folder is ready.
 */
#include "classroom.h"

#include "rankstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString listname = QStringLiteral("tovak.rnk");
const QString entriesname = QStringLiteral("tovak.rnk.d");
// The setgid bit makes files created inside take the folder's group rather than their creator's
// own.
constexpr mode_t foldermode = S_ISGID | S_ISVTX | 0775;
constexpr mode_t listmode = 0664;
constexpr mode_t basemode = 0444;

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

QString why(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    // A link is examined itself, not its target, so it fails the test below even when it points to
    // a proper file. A missing name is fit, since the store can create it.
    if (fstatat(dir, native(s.name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? QString() : QStringLiteral(u"%1 を調べられません（%2）").arg(path, why(errno));
    // The conditional binds last: a folder needs only to be a directory, while a file must be
    // regular and have a single link. A second hard link would let the change of owner and mode
    // reach a file known by another name elsewhere.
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
    // The owner changes before the mode: a former owner could otherwise set the mode back in
    // between, and changing the owner can clear the setgid bit. The calls stop at the first
    // failure, whose errno why() then reads.
    if (fstat(fd, &before) != 0 || fchown(fd, 0, gid) != 0 || fchmod(fd, mode) != 0) {
        error = QStringLiteral(u"%1 の持ち主と許可を変えられません（%2）").arg(path, why(errno));
        return {};
    }
    // Read again rather than assumed, so the line shows what the file system really holds.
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
// /tmp), where no one else can rename what root keeps in it. Empty when so.
QString unsafeway(const QString &path, bool &passable)
{
    passable = true;
    QString at;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // Starting at -1 checks the root folder itself first. For /srv/school the loop looks at "/",
    // "/srv" and "/srv/school".
    for (qsizetype i = -1; i < parts.size(); ++i) {
        if (i >= 0)
            at += u'/' + parts[i];
        const QString shown = at.isEmpty() ? QStringLiteral("/") : at;
        struct stat st;
        if (lstat(native(shown).constData(), &st) != 0)
            return QStringLiteral(u"%1 を調べられません（%2）").arg(shown, why(errno));
        if (!S_ISDIR(st.st_mode))
            return QStringLiteral(u"%1 はフォルダーではありません").arg(shown);
        if (st.st_uid != 0)
            return QStringLiteral(u"途中のフォルダー %1 の持ち主が root ではありません（持ち主：%2）。"
                                  u"その人がフォルダーを入れかえられます。")
                .arg(shown, account(st.st_uid));
        // A folder that others cannot pass through is no reason to refuse; setup() turns this into
        // a note at the end.
        if (!(st.st_mode & S_IXOTH))
            passable = false;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return QStringLiteral(u"途中のフォルダー %1 には root 以外も書き込めます（%2）。"
                                  u"フォルダーを入れかえられてしまいます。")
                .arg(shown, looks(st));
    }
    return {};
}

} // namespace

namespace classroom {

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
    outcome out;
    // Each refusal returns a copy of out, so lines gathered before it are still handed to the
    // caller with the reason.
    const auto refuse = [&](const QString &reason) {
        out.ok = false;
        out.refusal = QStringLiteral(u"クラスのフォルダーを用意できません：") + reason;
        return out;
    };
    if (geteuid() != 0)
        return refuse(QStringLiteral(u"root で実行してください（su - で root になってから）。"));
    // Cleaned first, so that "..", doubled slashes and a trailing slash are gone before the path
    // is compared with "/" and split into parts.
    const QString folder = QDir::cleanPath(given);
    if (!QDir::isAbsolutePath(folder) || folder == QLatin1String("/"))
        return refuse(QStringLiteral(u"%1 はクラスのフォルダーにできません。").arg(given));
    // A name that begins with a hyphen would be read by groupadd as an option.
    if (groupname.isEmpty() || groupname.startsWith(u'-'))
        return refuse(QStringLiteral(u"グループの名前「%1」は使えません。").arg(groupname));

    // The way there: links on it must be root's; the folders, once the links
    // are followed, root's alone.
    QString at;
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    QString deepest = QStringLiteral("/"); // the last folder on the way that exists
    // The last part is left out, because the folder itself has stricter rules below. For
    // /srv/school/class this looks at /srv and /srv/school.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += u'/' + parts[i];
        struct stat st;
        // The first missing folder ends the walk: nothing can exist below it, and deepest keeps
        // the last one found.
        if (lstat(native(at).constData(), &st) != 0) {
            if (errno == ENOENT)
                break;
            return refuse(QStringLiteral(u"%1 を調べられません（%2）").arg(at, why(errno)));
        }
        if (S_ISLNK(st.st_mode) && st.st_uid != 0)
            return refuse(QStringLiteral(u"途中の %1 は root のものではないリンクです（持ち主：%2）。")
                              .arg(at, account(st.st_uid)));
        deepest = at;
    }
    // The loop above judged the links as written; this follows them, so that unsafeway() can judge
    // the folders they really lead to.
    const QString real = QFileInfo(deepest).canonicalFilePath();
    if (real.isEmpty())
        return refuse(QStringLiteral(u"%1 をたどれません。").arg(deepest));
    bool passable = true;
    if (const QString bad = unsafeway(real, passable); !bad.isEmpty())
        return refuse(bad);

    // The folder itself and the names the game uses in it.
    struct stat st;
    // errno means something only after a failed lstat, so the next test reads it before any other
    // call can change it.
    bool folderthere = lstat(native(folder).constData(), &st) == 0;
    if (!folderthere && errno != ENOENT)
        return refuse(QStringLiteral(u"%1 を調べられません（%2）").arg(folder, why(errno)));
    if (folderthere && S_ISLNK(st.st_mode))
        return refuse(QStringLiteral(u"%1 はリンクです（持ち主：%2）。リンクではない本当のフォルダーを指定してください。")
                          .arg(folder, account(st.st_uid)));
    if (folderthere && !S_ISDIR(st.st_mode))
        return refuse(QStringLiteral(u"%1 は%2で、フォルダーではありません。").arg(folder, kind(st.st_mode)));
    const QString list = QDir(folder).filePath(listname);
    const QString entries = QDir(folder).filePath(entriesname);
    const QString base = QDir(entries).filePath(QLatin1String(rankstore::basename));
    if (folderthere) {
        const int dir = open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0)
            return refuse(QStringLiteral(u"%1 を開けません（%2）").arg(folder, why(errno)));
        QString bad = unfit(dir, {listname, false}, list);
        if (bad.isEmpty())
            bad = unfit(dir, {entriesname, true}, entries);
        if (bad.isEmpty()) {
            const int sub = openin(dir, entriesname, true);
            // When the entries folder does not exist yet there is no base in it to check, and a
            // failed open is passed over here.
            if (sub >= 0) {
                bad = unfit(sub, {QLatin1String(rankstore::basename), false}, base);
                close(sub);
            }
        }
        close(dir);
        if (!bad.isEmpty())
            return refuse(bad);
    }

    // The group, made when missing.
    const QByteArray gname = groupname.toLocal8Bit();
    const group *gr = getgrnam(gname.constData());
    if (!gr) {
        QProcess add;
        add.setProcessChannelMode(QProcess::MergedChannels);
        QString tool = QStandardPaths::findExecutable(QStringLiteral("groupadd"));
        // The search path of the session may lack the system folders where groupadd usually lies.
        if (tool.isEmpty())
            tool = QStandardPaths::findExecutable(QStringLiteral("groupadd"), {QStringLiteral("/usr/sbin"),
                                                                               QStringLiteral("/sbin")});
        if (tool.isEmpty())
            return refuse(QStringLiteral(u"グループ %1 がなく、作るための groupadd も見つかりません。").arg(groupname));
        add.start(tool, {groupname});
        // waitForFinished() also returns false when the program could not be started or takes
        // longer than 30 seconds. The exit status is checked before the code, since the code means
        // nothing after a crash.
        if (!add.waitForFinished(30000) || add.exitStatus() != QProcess::NormalExit || add.exitCode() != 0)
            return refuse(QStringLiteral(u"グループ %1 を作れません：%2")
                              .arg(groupname, QString::fromLocal8Bit(add.readAll()).trimmed()));
        gr = getgrnam(gname.constData());
        if (!gr)
            return refuse(QStringLiteral(u"グループ %1 を作ったはずですが、見つかりません。").arg(groupname));
        out.lines << QStringLiteral(u"作りました　　グループ %1").arg(groupname);
    } else {
        out.lines << QStringLiteral(u"そのままです　グループ %1").arg(groupname);
    }
    // The number and the members are copied out now, because gr points into storage that later
    // group lookups, such as groupof() in the report lines, may overwrite.
    const gid_t gid = gr->gr_gid;
    QStringList members;
    // The group's entry lists only accounts added to it; one that has it as its primary group need
    // not appear.
    for (char **m = gr->gr_mem; m && *m; ++m)
        members << QString::fromLocal8Bit(*m);

    // The folders on the way that are missing: root's, open to read.
    if (!QFileInfo::exists(QFileInfo(folder).path())) {
        if (!QDir().mkpath(QFileInfo(folder).path()))
            return refuse(QStringLiteral(u"%1 を作れません。").arg(QFileInfo(folder).path()));
        // mkpath() leaves the modes to the umask, so they are set here, but only on the folders
        // just made. With deepest at /srv and the folder /srv/school/class, "/srv" is not longer
        // than deepest and keeps its mode, while "/srv/school" gets 0755.
        at.clear();
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            at += u'/' + parts[i];
            if (at.size() > deepest.size())
                chmod(native(at).constData(), 0755);
        }
    }

    QString error;
    // fix() reports failure through error and returns an empty line; this keeps the line, if there
    // is one, and tells the caller whether to go on.
    const auto done = [&](const QString &line) {
        if (!line.isEmpty())
            out.lines << line;
        return error.isEmpty();
    };
    // Made closed first, opened to the group only once it is root's.
    if (!folderthere && mkdir(native(folder).constData(), 0700) != 0)
        return refuse(QStringLiteral(u"%1 を作れません（%2）").arg(folder, why(errno)));
    // O_NOFOLLOW makes this fail if a link has taken the folder's place since the checks.
    const int dir = open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return refuse(QStringLiteral(u"%1 を開けません（%2）").arg(folder, why(errno)));
    const auto failed = [&] {
        close(dir);
        return refuse(error);
    };
    // The folder comes before its contents: once it is root's and sticky, pupils can no longer
    // rename or remove what root owns in it.
    if (!done(fix(dir, gid, foldermode, folder, !folderthere, error)))
        return failed();

    // The store makes what is missing (the list at 900 bytes, the folder of
    // entries, the base from the list as it stands); then everything is
    // given to root and the group.
    struct stat probe;
    // Noted before prepare() runs, since afterwards all three exist and the report could not tell
    // a new file from a repaired one.
    const bool listthere = fstatat(dir, native(listname).constData(), &probe, AT_SYMLINK_NOFOLLOW) == 0;
    const bool entriesthere = fstatat(dir, native(entriesname).constData(), &probe, AT_SYMLINK_NOFOLLOW) == 0;
    const bool basethere =
        entriesthere && fstatat(dir, native(entriesname + u'/' + QLatin1String(rankstore::basename)).constData(),
                                &probe, AT_SYMLINK_NOFOLLOW) == 0;
    rankstore::failure whyprepare;
    if (!rankstore::prepare(rankstore::listfile(list, false), &whyprepare)) {
        error = QStringLiteral(u"成績一覧を用意できません：%1 %2（%3）")
                    .arg(whyprepare.step, whyprepare.path.isEmpty() ? list : whyprepare.path, why(whyprepare.error));
        return failed();
    }
    const int listfd = openin(dir, listname, false);
    if (listfd < 0) {
        error = QStringLiteral(u"%1 を開けません（%2）").arg(list, why(errno));
        return failed();
    }
    struct stat lst;
    fstat(listfd, &lst);
    // Tested again on the open file, because the name may have been given another file or a second
    // link since the first check.
    if (!S_ISREG(lst.st_mode) || lst.st_nlink != 1) {
        close(listfd);
        error = unfit(dir, {listname, false}, list);
        return failed();
    }
    const bool listok = done(fix(listfd, gid, listmode, list, !listthere, error));
    close(listfd);
    if (!listok)
        return failed();
    const int sub = openin(dir, entriesname, true);
    if (sub < 0) {
        error = QStringLiteral(u"%1 を開けません（%2）").arg(entries, why(errno));
        return failed();
    }
    bool subok = done(fix(sub, gid, foldermode, entries, !entriesthere, error));
    if (subok) {
        // Opened from sub, the entries folder that fix() has just handled, not by its full path.
        const int basefd = openin(sub, QLatin1String(rankstore::basename), false);
        if (basefd < 0) {
            error = QStringLiteral(u"%1 を開けません（%2）").arg(base, why(errno));
            subok = false;
        } else {
            // Without a write bit even for the group, so pupils can read the base but not change
            // it.
            subok = done(fix(basefd, gid, basemode, base, !basethere, error));
            close(basefd);
        }
    }
    close(sub);
    if (!subok)
        return failed();

    // Earlier versions' lock and copy: this version never opens them, and a
    // pupil's file there would only stop an earlier version's saves.
    for (const char *old : {"tovak.rnk.lock", "tovak.rnk.new"}) {
        struct stat ost;
        if (fstatat(dir, old, &ost, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString path = QDir(folder).filePath(QLatin1String(old));
        if (S_ISDIR(ost.st_mode))
            out.lines << QStringLiteral(u"残しました　%1（フォルダー、持ち主：%2。ゲームは使いません）")
                             .arg(path, account(ost.st_uid));
        else if (unlinkat(dir, old, 0) == 0)
            out.lines << QStringLiteral(u"消しました　　%1（前の版のファイル、持ち主：%2）").arg(path, account(ost.st_uid));
    }
    close(dir);

    // The system-wide setting, other keys of the file kept.
    if (setting) {
        const QString file = settingsfile();
        const QString confdir = QFileInfo(file).path();
        if (!QDir().mkpath(confdir))
            return refuse(QStringLiteral(u"%1 を作れません。").arg(confdir));
        chmod(native(confdir).constData(), 0755);
        QSettings conf(file, QSettings::IniFormat);
        // Compared before setValue() replaces the old value; afterwards the two would be equal
        // every time.
        const bool same = conf.value(QStringLiteral("rankings")).toString() == folder;
        conf.setValue(QStringLiteral("rankings"), folder);
        // Written out now, so that status() tells of a failed write and the file exists for the
        // change of owner and mode.
        conf.sync();
        if (conf.status() != QSettings::NoError || chown(native(file).constData(), 0, 0) != 0
            || chmod(native(file).constData(), 0644) != 0)
            return refuse(QStringLiteral(u"システムの設定 %1 を書けません。").arg(file));
        out.lines << (same ? QStringLiteral(u"そのままです　システムの設定 %1（rankings=%2）")
                           : QStringLiteral(u"書きました　　システムの設定 %1（rankings=%2）"))
                             .arg(file, folder);
    } else {
        out.lines << QStringLiteral(u"システムの設定は書きませんでした（--no-setting）。生徒は tovak --rankings %1 で"
                                    u"起動します。")
                         .arg(folder);
    }

    out.lines << QString() << QStringLiteral(u"クラスのフォルダー %1 ができています。").arg(folder);
    if (!passable)
        out.lines << QStringLiteral(u"注意：%1 までのフォルダーに、ほかの人が通れないものがあります（x の許可がない）。"
                                    u"生徒が使えるように、chmod o+x で開けてください。")
                         .arg(real);
    // Nobody is added to the group here. The teacher gets the command to do it, and a pupil's new
    // membership takes effect only at the next login.
    out.lines
              << (members.isEmpty() ? QStringLiteral(u"グループ %1 には、まだだれも入っていません。").arg(groupname)
                                    : QStringLiteral(u"グループ %1 にいる人：%2").arg(groupname, members.join(u' ')))
              << QStringLiteral(u"生徒をグループに入れるには、root で（ログイン名ごとに）：")
              << QStringLiteral(u"    usermod -a -G %1 ログイン名").arg(groupname)
              << QStringLiteral(u"入れた生徒は、いったんログアウトしてもう一度ログインすると、成績を保存できるようになります。");
    out.ok = true;
    return out;
}

} // namespace classroom
