#include "rankplace.h"

#include "rankstore.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <utility>

namespace {
const QString filename = QStringLiteral("tovak.rnk");
const QString settingkey = QStringLiteral("rankings");
} // namespace

rankplace::rankplace(QString programdir, QString folder) : programdir(std::move(programdir)), folder(std::move(folder))
{
}

commandline readcommandline(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(u"比例・反比例の学習ゲーム"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption rankings(QStringLiteral("rankings"),
                                      QStringLiteral(u"成績一覧 (tovak.rnk) を置くフォルダ。クラスで一つの一覧を使うときに。"),
                                      QStringLiteral(u"フォルダ"));
    parser.addOption(rankings);

    commandline line;
    if (!parser.parse(arguments)) {
        line.go = false;
        line.code = 2;
        line.message = parser.errorText() + u'\n';
        return line;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        line.go = false;
        // Without an application object the parser cannot know the
        // program's name and writes a placeholder.
        line.message = parser.helpText().replace(QLatin1String("<executable_name>"),
                                                 QFileInfo(arguments.value(0)).fileName());
        return line;
    }
    if (parser.isSet(version)) {
        line.go = false;
        line.message = QFileInfo(arguments.value(0)).fileName() + u' ' + QCoreApplication::applicationVersion() + u'\n';
        return line;
    }
    QString named = parser.value(rankings);
    if (!parser.isSet(rankings))
        named = QSettings(QSettings::SystemScope).value(settingkey).toString();
    if (!named.isEmpty())
        line.folder = QDir::cleanPath(QDir::current().absoluteFilePath(named));
    return line;
}

QString rankingpath(const rankplace &place)
{
    if (!place.folder.isEmpty())
        return QDir(place.folder).filePath(filename);

    const QString beside = QDir(place.programdir).filePath(filename);
    if (rankstore::writable(beside))
        return beside;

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

    if (!rankstore::readable(beside) && !peruser.isEmpty() && rankstore::readable(peruser))
        return peruser;
    return beside;
}
