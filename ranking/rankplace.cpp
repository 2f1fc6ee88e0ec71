/*
 * Picks the path of the list by trying candidates in order of preference: first one that can be
 * written, then one that can at least be read. The checks are left to rankstore, and no choice is
 * remembered.
 */
#include "rankplace.h"

#include "rankstore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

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

    // Stays empty when there is no data location or it cannot be made, which rules it out below.
    QString peruser;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty() && QDir().mkpath(data)) {
        peruser = QDir(data).filePath(filename);
        if (rankstore::writable(peruser)) {
            // The list an earlier copy kept beside the program stays in view.
            if (!rankstore::present(peruser) && rankstore::readable(beside))
                rankstore::seed(peruser, rankstore::load(beside));
            return peruser;
        }
    }

    // Neither place can be written here. The path beside the program is also the answer when
    // neither can be read.
    if (!rankstore::readable(beside) && !peruser.isEmpty() && rankstore::readable(peruser))
        return peruser;
    return beside;
}
