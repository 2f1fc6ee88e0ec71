#include "failtext.h"

#include "notice.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace failtext {

rankstore::failure failed(const QString &step, const QString &path, int error, const QString &folder)
{
    rankstore::failure f;
    f.step = step;
    f.path = path;
    f.folder = folder;
    f.error = error;
    return f;
}

QString reason(const rankstore::failure &why, const QString &)
{
    // The store's only miss of this step: a named folder without its list.
    if (why.error == ENOENT && why.step == QLatin1String("finding the list"))
        return notes::nolist();
    // In a class folder each pupil's saves go to a folder the teacher's
    // set-up makes for every member of the group it finds; one added later
    // has none until the set-up runs again.
    if (why.error == ENOENT && why.step == QLatin1String("finding this account's folder"))
        return notes::noownfolder(why.blocker);
    // His own files fill the folder of his saves past what readers read.
    if (why.error == EMLINK && why.step == QLatin1String("reading this account's entries"))
        return notes::ownfolderfull(why.blocker, rankstore::readperaccount);
    const QString r = why.step.startsWith(QLatin1String("reading")) ? notes::readreason(why.error) : notes::reason(why.error);
    return why.blocker.isEmpty() ? r : notes::blockedby(r, why.blocker, why.owner);
}

QString folder(const rankstore::failure &why, const QString &list)
{
    return why.folder.isEmpty() ? QFileInfo(list).absolutePath() : why.folder;
}

QString detail(const rankstore::failure &why, const QString &list)
{
    const QString path = why.path.isEmpty() ? list : why.path;
    return QStringLiteral("%1 %2: %3").arg(why.step, path, QString::fromLocal8Bit(std::strerror(why.error)));
}

QString line(const QString &lead, const rankstore::failure &why, const QString &list)
{
    return lead + QStringLiteral(u"：") + reason(why, list) + QStringLiteral(u"（") + detail(why, list)
           + QStringLiteral(u"）");
}

void log(const char *what, const rankstore::failure &why, const QString &list)
{
    const QString owner = why.blocker.isEmpty() ? QString() : QStringLiteral(" (owner: %1)").arg(why.owner);
    std::fprintf(stderr, "tovak: %s failed: %s%s\n", what, qPrintable(detail(why, list)), qPrintable(owner));
}

} // namespace failtext
