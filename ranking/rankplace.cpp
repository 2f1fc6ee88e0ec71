/*
 * Settles which ranking file the game uses and whether it is this account's alone. rankingpath()
 * tries the candidates through rankstore and may make the data folder and a first list on the way.
 * ownlist() judges the path that comes out of it.
 */
#include "rankplace.h"

#include "rankstore.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString filename = QStringLiteral("tovak.rnk");
} // namespace

rankplace::rankplace(QString programdir, QString folder) : programdir(std::move(programdir)), folder(std::move(folder))
{
}

QString firstpath(const rankplace &place)
{
    return QDir(place.folder.isEmpty() ? place.programdir : place.folder).filePath(filename);
}

QString rankingpath(const rankplace &place)
{
    if (!place.folder.isEmpty())
        return firstpath(place);

    const QString beside = firstpath(place);
    if (rankstore::writable(beside))
        return beside;

    QString peruser;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The store's check fails where the folder is missing, so it is made first; peruser stays
    // empty if that fails.
    if (!data.isEmpty() && QDir().mkpath(data)) {
        peruser = QDir(data).filePath(filename);
        if (rankstore::writable(peruser)) {
            // The list an earlier copy kept beside the program stays in view.
            if (!rankstore::present(peruser) && rankstore::readable(beside))
                rankstore::seed(peruser, rankstore::load(beside));
            return peruser;
        }
    }

    // With neither list readable, the path beside the program is the answer.
    if (!rankstore::readable(beside) && !peruser.isEmpty() && rankstore::readable(peruser))
        return peruser;
    return beside;
}

bool ownlist(const rankplace &place)
{
    const QString real = rankstore::target(rankingpath(place));
    if (real.isEmpty())
        return false; // a link the store does not follow: no list of anyone's
    // target() follows links at the file's own name; canonicalFilePath() also resolves those among
    // its parent folders.
    const QString folder = QFileInfo(QFileInfo(real).absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || !settings::ownfolder(folder))
        return false;
    struct stat st;
    if (::lstat(QFile::encodeName(real).constData(), &st) != 0)
        return errno == ENOENT; // made in this folder at the first view
    // Mode 0644 passes; 0664 fails on the group's write bit.
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH))
           && st.st_nlink == 1;
}
