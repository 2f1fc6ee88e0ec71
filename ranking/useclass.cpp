/*
 * Makes an existing class folder the one every account on this computer uses, by writing its path
 * under "rankings" in the system settings. Control runs through a chain of checks, from the
 * caller's rights and the path to the folder, its parts and a trial read of the list, and the
 * first that fails returns a refusal. Owners and modes are judged only for a folder on a local
 * disk. The settings come last, so a failed check leaves them as they were.
 */
#include "useclass.h"

#include "classroom.h"
#include "notice.h"
#include "rankstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace useclass {

namespace {

const QString listname = QStringLiteral("tovak.rnk");

// Falls back to the digits where this computer knows no such account. The name is copied at once,
// since the next getpwuid() may overwrite its result.
QString account(uid_t u)
{
    const passwd *pw = getpwuid(u);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(u);
}

QString groupof(gid_t g)
{
    const group *gr = getgrgid(g);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(g);
}

QString looks(const struct stat &st)
{
    // The mask drops the file type bits and base 8 prints the rest: a folder with st_mode 041770
    // shows as 1770.
    return QStringLiteral("%1:%2 %3").arg(account(st.st_uid), groupof(st.st_gid)).arg(st.st_mode & 07777, 0, 8);
}

// A mount whose owners and modes are the client's picture of the server's.
bool onaserver(int fd)
{
    struct statfs fs;
    // A failed query counts as a local disk, so the stricter owner and mode checks apply.
    if (fstatfs(fd, &fs) != 0)
        return false;
    // Unsigned, because 0xFF534D42 would be negative where f_type is a signed 32-bit word and
    // would miss its case.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546: // FUSE: smbnetfs, sshfs
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case SMB_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

QString setupagain(const QString &folder)
{
    return QStringLiteral(u"クラスのフォルダーを置くコンピューター（ファイルサーバー）で、root で "
                          u"tovak --setup-class %1 グループ を実行してから、もう一度ためしてください。")
        .arg(folder);
}

} // namespace

outcome use(const QString &given)
{
    outcome out;
    // Lines already gathered in out go back with the refusal.
    const auto refuse = [&](const QString &reason) {
        out.ok = false;
        out.refusal = QStringLiteral(u"クラスのフォルダーを使う設定を書けません：") + reason;
        return out;
    };
    if (geteuid() != 0)
        return refuse(QStringLiteral(u"root で実行してください（su - で root になってから）。"));
    // Drops a trailing slash as well: with "/srv/class/" lstat() would follow a link of that name,
    // and the link check below would not see it.
    const QString folder = QDir::cleanPath(given);
    if (!QDir::isAbsolutePath(folder) || folder == QLatin1String("/"))
        return refuse(QStringLiteral(u"%1 はクラスのフォルダーにできません。").arg(given));

    struct stat st;
    if (lstat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (errno == ENOENT)
            return refuse(QStringLiteral(u"%1 がありません。ファイルサーバーの共有がマウントされているか、"
                                         u"フォルダーの名前が合っているか確かめてください。")
                              .arg(folder));
        return refuse(QStringLiteral(u"%1 を調べられません（%2）。").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (S_ISLNK(st.st_mode))
        return refuse(QStringLiteral(u"%1 はリンクです。リンクではない本当のフォルダーを指定してください。").arg(folder));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral(u"%1 はフォルダーではありません。").arg(folder));
    // O_NOFOLLOW fails the open if a link has taken the folder's place since lstat(). The later
    // lookups start from this descriptor, so they stay in one folder even if the path is renamed.
    const int dir = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return refuse(QStringLiteral(u"%1 を開けません（%2）。").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    const bool server = onaserver(dir);
    struct stat folderst;
    fstat(dir, &folderst);

    // What --setup-class makes, each of its kind, reached from the folder
    // itself so that no link on the way is followed.
    const struct {
        QString name;
        bool folder;
    } parts[] = {{listname, false},
                 {listname + QStringLiteral(".d"), true},
                 {listname + QStringLiteral(".d/") + QLatin1String(rankstore::basename), false}};
    // Runs parallel to parts: found[i] describes parts[i], which the owner check below relies on.
    QList<struct stat> found;
    QString bad;
    for (const auto &part : parts) {
        const QString path = QDir(folder).filePath(part.name);
        struct stat pst;
        // The flag covers only the last name of a path, so the folder of entries has to pass as a
        // real folder before base is looked up inside it.
        if (fstatat(dir, QFile::encodeName(part.name).constData(), &pst, AT_SYMLINK_NOFOLLOW) != 0) {
            bad = errno == ENOENT
                      ? QStringLiteral(u"%1 がありません。このフォルダーは、まだクラスのフォルダーになっていません。").arg(path)
                            + setupagain(folder)
                      : QStringLiteral(u"%1 を調べられません（%2）。").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        if (S_ISLNK(pst.st_mode) || (part.folder ? !S_ISDIR(pst.st_mode) : !S_ISREG(pst.st_mode))) {
            bad = QStringLiteral(u"%1 が%2ではありません（%3）。").arg(path, part.folder ? QStringLiteral(u"フォルダー") : QStringLiteral(u"ふつうのファイル"),
                                                                     S_ISLNK(pst.st_mode) ? QStringLiteral(u"リンク") : looks(pst))
                  + setupagain(folder);
            break;
        }
        found << pst;
    }
    // The loop breaks instead of returning, so the descriptor is closed here on either way out.
    close(dir);
    if (!bad.isEmpty())
        return refuse(bad);

    if (!server) {
        // On this computer's own disk: as --setup-class left it, so that no
        // pupil can divert or rewrite the list.
        QString wrong;
        // root:class 1770 or 1775 passes. 0770 does not: without the sticky bit any group member
        // could rename or delete root's list.
        if (folderst.st_uid != 0 || folderst.st_gid == 0 || !(folderst.st_mode & S_ISVTX)
            || !(folderst.st_mode & S_IWGRP) || (folderst.st_mode & S_IWOTH))
            wrong = QStringLiteral(u"%1（%2）").arg(folder, looks(folderst));
        for (qsizetype i = 0; wrong.isEmpty() && i < found.size(); ++i)
            if (found[i].st_uid != 0 || found[i].st_gid != folderst.st_gid)
                wrong = QStringLiteral(u"%1（%2）").arg(QDir(folder).filePath(parts[i].name), looks(found[i]));
        if (!wrong.isEmpty())
            return refuse(QStringLiteral(u"持ち主・グループ・許可が、--setup-class のしたとおりではありません：%1。")
                              .arg(wrong)
                          + setupagain(folder));
    }

    const QString list = QDir(folder).filePath(listname);
    rankfile::records table;
    rankstore::failure why;
    // With named set to true a missing list is a failure, not blank records. The table itself is
    // not used; only whether the read succeeds counts.
    if (!rankstore::read(rankstore::listfile(list, true), table, &why))
        return refuse(QStringLiteral(u"成績一覧 %1 を読めません（%2）。").arg(list, notes::reason(why.error)));
    out.lines << QStringLiteral(u"見つけました　成績一覧 %1").arg(list);
    if (server)
        out.lines << QStringLiteral(u"ファイルサーバーの上のフォルダーです。持ち主と許可は、サーバーの %1 で確かめます"
                                    u"（--setup-class がしたとおりにします）。")
                         .arg(listname);

    const QString file = classroom::settingsfile();
    const QString confdir = QFileInfo(file).path();
    if (!QDir().mkpath(confdir))
        return refuse(QStringLiteral(u"%1 を作れません。").arg(confdir));
    // mkpath() obeys root's umask: under 0077 the folder would be 0700 and no other account could
    // reach the settings.
    chmod(QFile::encodeName(confdir).constData(), 0755);
    QSettings conf(file, QSettings::IniFormat);
    // Has to be read before setValue(), after which the two would always be equal.
    const bool same = conf.value(QStringLiteral("rankings")).toString() == folder;
    conf.setValue(QStringLiteral("rankings"), folder);
    // Writes the file now, so that status() reports the result and the owner and mode below are
    // set on the file as written.
    conf.sync();
    if (conf.status() != QSettings::NoError || chown(QFile::encodeName(file).constData(), 0, 0) != 0
        || chmod(QFile::encodeName(file).constData(), 0644) != 0)
        return refuse(QStringLiteral(u"システムの設定 %1 を書けません。").arg(file));
    out.lines << (same ? QStringLiteral(u"そのままです　システムの設定 %1（rankings=%2）")
                       : QStringLiteral(u"書きました　　システムの設定 %1（rankings=%2）"))
                     .arg(file, folder)
              << QStringLiteral(u"このコンピューターのすべての利用者が、クラスのフォルダー %1 の成績一覧を使います。").arg(folder);
    out.ok = true;
    return out;
}

} // namespace useclass
