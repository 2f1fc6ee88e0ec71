/*
 * Finds the extra time, contrast and scale in INI files and decides whose word counts. A sources
 * value names the files and the account; the three lookups read through value() and move on to the
 * next file when it has no usable answer. Extra time takes system files only after teachers() has
 * passed them, while contrast and scale ask the user's file first and then the system files
 * unfiltered.
 */
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include <pwd.h>
#include <unistd.h>

namespace settings {

namespace {

const QString filename = QStringLiteral("tovak.org/somiruta.conf");

QString value(const QString &file, const QString &key)
{
    // An empty text stands for no file, no key and a blank value alike; callers treat them all as
    // "not set here".
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    return QSettings(file, QSettings::IniFormat).value(key).toString().trimmed();
}

// A file that only the teacher's account can have written.
bool teachers(const QString &file, uid_t teacher)
{
    // QFileInfo follows a symbolic link, so the owner and permissions are those of the file it
    // leads to.
    const QFileInfo f(file);
    return f.isFile() && f.ownerId() == teacher
        && !(f.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// The first step found under key in files; refused values are noted and passed over.
std::optional<double> firstfactor(const QStringList &files, const QString &key, QStringList &refused)
{
    // With timefactor=1.7 in the first file and 1.5 in the second, the first is added to refused
    // and 1.5 is returned.
    for (const QString &file : files) {
        const QString text = value(file, key);
        if (text.isEmpty())
            continue;
        if (const auto f = parsefactor(text))
            return f;
        refused << file + QStringLiteral(": ") + key + u'=' + text;
    }
    return std::nullopt;
}

} // namespace

sources sources::standard()
{
    sources s;
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts))
        s.systemfiles << QDir(dir).filePath(filename);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!home.isEmpty())
        s.userfile = QDir(home).filePath(filename);
    // Set only here, so sources filled in by hand use their own user and do not ask the system for
    // a name.
    s.fromsystem = true;
    return s;
}

QString sources::account() const
{
    if (!fromsystem)
        return user;
    // From the system, not from $USER, which the pupil sets.
    const passwd *pw = getpwuid(geteuid());
    // An account without a password entry gives an empty name, and timefactor() then skips the key
    // for one account.
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

std::optional<double> parsefactor(const QString &text)
{
    bool ok = false;
    const double f = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    for (double step : timefactors)
        if (std::abs(f - step) < 1e-9)
            return step;
    return std::nullopt;
}

QString factortext(double factor)
{
    return QString::number(factor, 'g', 3);
}

extratime timefactor(const sources &from, bool ownlist, std::optional<double> option)
{
    extratime t;
    // The option wins without any file being read. For a class's list it is ignored.
    if (ownlist && option) {
        t.factor = *option;
        return t;
    }
    QStringList granted;
    for (const QString &file : from.systemfiles)
        if (teachers(file, from.teacher))
            granted << file;
    // The key for one account is sought in all granted files before the general key is. If the
    // first file has timefactor=1.5 and the second hanako=2 under [timefactor], hanako gets 2.
    std::optional<double> f;
    if (ownlist)
        f = firstfactor({from.userfile}, QStringLiteral("timefactor"), t.refused);
    // A login name with a slash would name another key; none has one.
    if (!f && !granted.isEmpty()) {
        const QString name = from.account();
        if (!name.isEmpty() && !name.contains(u'/'))
            f = firstfactor(granted, QStringLiteral("timefactor/") + name, t.refused);
    }
    if (!f)
        f = firstfactor(granted, QStringLiteral("timefactor"), t.refused);
    t.factor = f.value_or(1);
    return t;
}

bool ownfolder(const QString &folder)
{
    const QFileInfo f(folder);
    return f.isDir() && f.ownerId() == geteuid()
        && !(f.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

contrast contrastsetting(const sources &from)
{
    for (const QString &file : QStringList{from.userfile} + from.systemfiles) {
        // Any other word, "desktop" included, passes the question to the next file.
        const QString text = value(file, QStringLiteral("contrast")).toLower();
        if (text == u"high")
            return contrast::high;
        if (text == u"normal")
            return contrast::normal;
    }
    return contrast::desktop;
}

double scale(const sources &from)
{
    for (const QString &file : QStringList{from.userfile} + from.systemfiles) {
        const QString text = value(file, QStringLiteral("scale"));
        if (text.isEmpty())
            continue;
        bool ok = false;
        const double s = text.toDouble(&ok);
        // A finite number ends the search even when out of range: 3 gives 2, 0.5 gives 1. NaN has
        // to be stopped before clamp(), which would return it unchanged.
        if (ok && std::isfinite(s))
            return std::clamp(s, 1.0, 2.0);
    }
    return 1;
}

} // namespace settings
