// The game's command line: what each option asks for, the help as a
// terminal shows it, and the real program run without any display for its
// help, its version, its mistakes and the teacher's two commands: the
// set-up of a class folder (as root) that the game and a pupil then use, and
// the printed list.

#include "commandline.h"
#include "teacher.h"
#include "stoppedserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cwchar>
#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString tovak = QStringLiteral(TOVAK);
const QString rankwriter = QStringLiteral(RANKWRITER);

// XDG_CONFIG_DIRS of this process: a folder with no setting in it.
QTemporaryDir *noconfig = nullptr;

struct ran {
    int code = -1;
    QString out, err;
};

// The real program in an environment without any display, as in a root
// shell over SSH.
ran run(const QStringList &args, const QMap<QString, QString> &extra = {}, const QString &workdir = {},
        const QStringList &prefix = {}, const QByteArray &input = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QLatin1String(v));
    env.insert(u"XDG_CONFIG_DIRS"_s, noconfig->path());
    for (auto i = extra.begin(); i != extra.end(); ++i)
        env.insert(i.key(), i.value());
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workdir.isEmpty())
        p.setWorkingDirectory(workdir);
    if (prefix.isEmpty())
        p.start(tovak, args);
    else
        p.start(prefix.first(), prefix.mid(1) + QStringList{tovak} + args);
    if (p.waitForStarted()) {
        p.write(input);
        p.closeWriteChannel(); // a terminal's end of input: no answer
    }
    ran r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the fixture");
}

QByteArray record(const QByteArray &name10, qint16 score)
{
    return name10 + char(score & 0xff) + char((score >> 8) & 0xff);
}

// Columns in a terminal, by the C library's own table.
int terminalcolumns(const QString &t)
{
    int n = 0;
    for (const char32_t c : t.toUcs4())
        n += std::max(0, ::wcwidth(wchar_t(c)));
    return n;
}

QString describe(const commandline &l)
{
    static const char *jobs[] = {"play",    "say",    "printrankings", "setupclass",
                                 "newterm", "backup", "restore",       "useclass"};
    return u"%1 %2 [%3] [%4] [%5] %6"_s.arg(QLatin1String(jobs[l.what])).arg(l.code).arg(l.folder, l.classfolder,
                                                                                    l.group)
               .arg(l.setting ? u"setting"_s : u"nosetting"_s)
           + (l.file.isEmpty() ? QString() : u" file="_s + l.file) + (l.yes ? u" yes"_s : QString())
           + (l.details ? u" details"_s : QString());
}

// Who runs a teacher's command: the accounts are numbers of no one on this
// machine, run through setpriv.
constexpr uid_t pupiluid = 4242, owneruid = 4243;

// A class folder made by the real set-up, as root, with one pupil's game
// saved in it by the game's own ranking window; the group goes with it.
struct classfolder {
    QTemporaryDir top;
    QString folder, list, groupname;
    gid_t gid = 0;
    QString failure; // why it could not be made

    explicit classfolder(const QString &name = u"class"_s)
    {
        folder = top.filePath(name);
        list = folder + u"/tovak.rnk"_s;
        groupname = u"tvkterm%1"_s.arg(getpid());
        ::chmod(QFile::encodeName(top.path()).constData(), 0755);
        const ran made = run({u"--setup-class"_s, folder, groupname, u"--no-setting"_s});
        if (made.code != 0) {
            failure = made.err;
            return;
        }
        const struct group *gr = getgrnam(QFile::encodeName(groupname).constData());
        gid = gr ? gr->gr_gid : 0;
        if (!save(0, 33, u"Mio"_s) || !save(2, 41, u"Ren"_s))
            failure = u"a pupil's save failed"_s;
    }
    ~classfolder() { QProcess::execute(u"groupdel"_s, {groupname}); }

    // The command line that runs a program as who: root, the folder's
    // owner (a teacher of the group, given the folder) or a pupil of the
    // group.
    QStringList as(const QString &who) const
    {
        if (who == u"owner"_s) {
            ::chown(QFile::encodeName(folder).constData(), owneruid, gid);
            ::chmod(QFile::encodeName(folder).constData(), 03775);
            return {u"setpriv"_s, u"--reuid=%1"_s.arg(owneruid), u"--regid=%1"_s.arg(owneruid),
                    u"--groups=%1"_s.arg(gid)};
        }
        if (who == u"pupil"_s)
            return {u"setpriv"_s, u"--reuid=%1"_s.arg(pupiluid), u"--regid=%1"_s.arg(pupiluid),
                    u"--groups=%1"_s.arg(gid)};
        return {};
    }
    uid_t uid(const QString &who) const { return who == u"owner"_s ? owneruid : who == u"pupil"_s ? pupiluid : 0; }

    // A game's save as a pupil of the group.
    bool save(int range, int score, const QString &name) const
    {
        QProcess p;
        QStringList args = as(u"pupil"_s);
        args << rankwriter << u"--named"_s << u"commit"_s << list << QString::number(range) << QString::number(score)
             << name;
        p.start(args.takeFirst(), args);
        if (!p.waitForStarted())
            return false;
        p.write("\n");
        p.closeWriteChannel();
        return p.waitForFinished(20000) && QString::fromUtf8(p.readAllStandardOutput()).contains(u"done"_s);
    }

    // Slots 0..20 as the game reads them, one a line.
    QString held() const { return readslots(list); }
    static QString readslots(const QString &file)
    {
        QProcess p;
        p.start(rankwriter, {u"read"_s, file});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QStringList backups() const
    {
        return QDir(folder).entryList({u"tovak.rnk.backup-*"_s}, QDir::Files | QDir::Hidden);
    }
    // A folder for the command's own files that who may write.
    QString outfolder(const QString &who) const
    {
        const QString out = top.filePath(u"out-"_s + who);
        QDir().mkpath(out);
        ::chown(QFile::encodeName(out).constData(), uid(who), uid(who));
        return out;
    }
};

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class testcommandline : public QObject {
    Q_OBJECT

private slots:
    void eachOptionAsksForItsJob_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("read"); // '@' for the working folder
        QTest::newRow("nothing: the game, no folder named") << QStringList() << "play 0 [] [] [] setting";
        QTest::newRow("a folder") << QStringList{"--rankings", "/srv/x"} << "play 0 [/srv/x] [] [] setting";
        QTest::newRow("a folder after an equals sign, cleaned")
            << QStringList{"--rankings=/srv/other/"} << "play 0 [/srv/other] [] [] setting";
        QTest::newRow("a relative folder, from the working folder")
            << QStringList{"--rankings", "lists/../class"} << "play 0 [@/class] [] [] setting";
        QTest::newRow("Qt's own options are passed over")
            << QStringList{"-platform", "offscreen", "--style=fusion", "-reverse", "--rankings", "/srv/x"}
            << "play 0 [/srv/x] [] [] setting";
        QTest::newRow("the printed list") << QStringList{"--print-rankings"} << "printrankings 0 [] [] [] setting";
        QTest::newRow("the printed list of a folder")
            << QStringList{"--print-rankings", "--rankings", "/srv/x"} << "printrankings 0 [/srv/x] [] [] setting";
        QTest::newRow("the set-up") << QStringList{"--setup-class", "/srv/tovak", "students"}
                                    << "setupclass 0 [] [/srv/tovak] [students] setting";
        QTest::newRow("the set-up without the setting")
            << QStringList{"--no-setting", "--setup-class", "room/", "1-2"}
            << "setupclass 0 [] [room/] [1-2] nosetting"; // refused by the set-up: not absolute
        QTest::newRow("a new term") << QStringList{"--new-term", "--rankings", "/srv/x"}
                                    << "newterm 0 [/srv/x] [] [] setting";
        QTest::newRow("a new term without the question")
            << QStringList{"--yes", "--new-term"} << "newterm 0 [] [] [] setting yes";
        QTest::newRow("a backup, to a file of the working folder")
            << QStringList{"--backup", "term1.rnk", "--rankings", "/srv/x"}
            << "backup 0 [/srv/x] [] [] setting file=@/term1.rnk";
        QTest::newRow("a restore without the question")
            << QStringList{"--restore=/root/b.rnk", "--yes", "--rankings", "/srv/x"}
            << "restore 0 [/srv/x] [] [] setting file=/root/b.rnk yes";
        QTest::newRow("who saved what") << QStringList{"--print-rankings", "--details"}
                                        << "printrankings 0 [] [] [] setting details";
        QTest::newRow("--details alone") << QStringList{"--details"} << "say 2 [] [] [] setting";
        QTest::newRow("a restore and a new term at once")
            << QStringList{"--restore", "b.rnk", "--new-term"} << "say 2 [] [] [] setting";
        QTest::newRow("this computer pointed at a class folder")
            << QStringList{"--use-class", "/srv/tovak/"} << "useclass 0 [] [/srv/tovak] [] setting";
        QTest::newRow("a backup without its file") << QStringList{"--backup"} << "say 2 [] [] [] setting";
        QTest::newRow("use-class without its folder") << QStringList{"--use-class"} << "say 2 [] [] [] setting";
        QTest::newRow("use-class with a folder named for the list")
            << QStringList{"--use-class", "/srv/tovak", "--rankings", "/srv/x"} << "say 2 [] [] [] setting";
        QTest::newRow("two jobs at once") << QStringList{"--new-term", "--backup", "b.rnk"} << "say 2 [] [] [] setting";
        QTest::newRow("--yes with no question to answer")
            << QStringList{"--yes", "--print-rankings"} << "say 2 [] [] [] setting";
        QTest::newRow("an unknown option") << QStringList{"--colour"} << "say 2 [] [] [] setting";
        QTest::newRow("a folder missing") << QStringList{"--rankings"} << "say 2 [] [] [] setting";
        QTest::newRow("a value where none goes") << QStringList{"--print-rankings=yes"} << "say 2 [] [] [] setting";
        QTest::newRow("the set-up without its group")
            << QStringList{"--setup-class", "/srv/tovak"} << "say 2 [] [] [] setting";
        QTest::newRow("the set-up with another job")
            << QStringList{"--setup-class", "/srv/tovak", "students", "--print-rankings"} << "say 2 [] [] [] setting";
        QTest::newRow("--no-setting alone") << QStringList{"--no-setting"} << "say 2 [] [] [] setting";
        QTest::newRow("a stray word") << QStringList{"class"} << "say 2 [] [] [] setting";
        QTest::newRow("help") << QStringList{"--help"} << "say 0 [] [] [] setting";
        QTest::newRow("help, short") << QStringList{"-h"} << "say 0 [] [] [] setting";
        QTest::newRow("help with Qt's options") << QStringList{"--help-all"} << "say 0 [] [] [] setting";
        QTest::newRow("the version") << QStringList{"-v"} << "say 0 [] [] [] setting";
    }
    void eachOptionAsksForItsJob()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, read);
        const commandline l = readcommandline(QStringList{u"/usr/bin/tovak"_s} + args);
        QCOMPARE(describe(l), QString(read).replace(u'@', QDir::currentPath()));
        if (l.what == commandline::say && l.code != 0)
            QVERIFY2(l.message.startsWith(u"tovak: "_s) && l.message.contains(u"--help"_s), qPrintable(l.message));
    }

    // The class folder this computer was pointed at is the list's, however
    // the game is started, unless a folder is named.
    void theComputersClassFolderIsTheListsUnlessOneIsNamed_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("folder");
        QTest::newRow("nothing, as a pupil starts it") << QStringList() << "/srv/klasse";
        QTest::newRow("only Qt's own options") << QStringList{"-platform", "xcb"} << "/srv/klasse";
        QTest::newRow("extra time") << QStringList{"--timefactor", "2"} << "/srv/klasse";
        QTest::newRow("the printed list") << QStringList{"--print-rankings"} << "/srv/klasse";
        QTest::newRow("a folder named") << QStringList{"--rankings", "/srv/x"} << "/srv/x";
    }
    void theComputersClassFolderIsTheListsUnlessOneIsNamed()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, folder);
        QTemporaryDir xdg;
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, xdg.path());
        const auto back = qScopeGuard(
            [] { QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, noconfig->path()); });
        QVERIFY(QDir(xdg.path()).mkpath(u"tovak.org"_s));
        QFile conf(xdg.filePath(u"tovak.org/somiruta.conf"_s));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\nrankings=/srv/klasse/\n");
        conf.close();
        QCOMPARE(readcommandline(QStringList{u"/usr/bin/tovak"_s} + args).folder, folder);
    }

    // Extra time asked for on the command line takes only a teacher's steps;
    // whether it counts is the settings' rule (a list of the user's own).
    void extraTimeOnTheCommandLineIsOneOfTheTeachersSteps_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<double>("factor"); // 0: none asked for
        QTest::addColumn<int>("code");
        QTest::newRow("none") << QStringList() << 0.0 << 0;
        QTest::newRow("one and a half") << QStringList{"--timefactor", "1.5"} << 1.5 << 0;
        QTest::newRow("double, after an equals sign") << QStringList{"--timefactor=2"} << 2.0 << 0;
        QTest::newRow("with a folder") << QStringList{"--rankings", "/srv/x", "--timefactor", "3"} << 3.0 << 0;
        QTest::newRow("a step no teacher uses") << QStringList{"--timefactor", "1.4"} << 0.0 << 2;
        QTest::newRow("more than three") << QStringList{"--timefactor", "10"} << 0.0 << 2;
        QTest::newRow("not a number") << QStringList{"--timefactor", "double"} << 0.0 << 2;
        QTest::newRow("no value") << QStringList{"--timefactor"} << 0.0 << 2;
        QTest::newRow("with the set-up") << QStringList{"--setup-class", "/srv/tovak", "students", "--timefactor", "2"}
                                         << 0.0 << 2;
    }
    void extraTimeOnTheCommandLineIsOneOfTheTeachersSteps()
    {
        QFETCH(QStringList, args);
        QFETCH(double, factor);
        QFETCH(int, code);
        const commandline l = readcommandline(QStringList{u"/usr/bin/tovak"_s} + args);
        QCOMPARE(l.code, code);
        if (code) {
            QCOMPARE(l.what, commandline::say);
            QVERIFY2(l.message.contains(u"--timefactor"_s) || l.message.contains(u"--setup-class"_s), qPrintable(l.message));
            return;
        }
        QCOMPARE(l.what, commandline::play);
        QCOMPARE(l.timefactor.value_or(0.0), factor);
    }

    // The help is the game's own, in Japanese: every option's words in one
    // column and its meaning in the next, aligned in a terminal where a wide
    // character takes two columns; every option it shows is one the game
    // takes.
    void theHelpAlignsItsOptionsInATerminal()
    {
        const commandline l = readcommandline({u"tovak"_s, u"--help"_s});
        QVERIFY(l.message.startsWith(u"使い方: tovak [オプション]\n"_s));
        QVERIFY(!l.message.contains(u"Usage"_s) && !l.message.contains(u"Options"_s));
        QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8"));
        QSet<int> columns;
        QStringList words;
        for (const QString &line : l.message.split(u'\n')) {
            if (!line.startsWith(u"  -"_s))
                continue;
            const qsizetype gap = line.indexOf(u"  "_s, 2);
            QVERIFY2(gap > 0, qPrintable(line));
            qsizetype what = gap;
            while (line[what] == u' ')
                ++what;
            columns << terminalcolumns(line.left(what));
            words << line.mid(2, gap - 2);
        }
        QCOMPARE(columns.size(), 1);
        QCOMPARE(words, (QStringList{u"--rankings フォルダー"_s, u"--print-rankings"_s, u"--details"_s, u"--new-term"_s,
                                     u"--backup ファイル"_s, u"--restore ファイル"_s, u"--yes"_s,
                                     u"--setup-class フォルダー グループ"_s,
                                     u"--no-setting"_s, u"--use-class フォルダー"_s, u"--timefactor 倍率"_s,
                                     u"-h, --help"_s, u"-v, --version"_s}));
        QVERIFY(l.message.contains(u"-platform"_s)); // and Qt's options are named as taken
    }

    // The manual page, as man shows it in a terminal of 80 columns: every
    // option of the help with its words, the help's notes under them, no
    // warning from groff (a line it could not break, a stray request).
    void theManualPageShowsWhatTheHelpSays()
    {
        if (QStandardPaths::findExecutable(u"man"_s).isEmpty())
            QSKIP("needs man (Debian package man-db)");
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LANG"_s, u"C.UTF-8"_s);
        env.insert(u"MANWIDTH"_s, u"80"_s);
        env.insert(u"MAN_KEEP_FORMATTING"_s, QString());
        man.setProcessEnvironment(env);
        man.start(u"man"_s, {u"--warnings"_s, u"-l"_s, QStringLiteral(MANPAGE)});
        QVERIFY(man.waitForFinished(20000));
        QCOMPARE(man.exitCode(), 0);
        const QString err = QString::fromUtf8(man.readAllStandardError());
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QString page = QString::fromUtf8(man.readAllStandardOutput());
        page.remove(QRegularExpression(u".\b"_s)); // bold and underline as overstrikes
        const auto flat = [](QString t) { return t.remove(QRegularExpression(u"\\s+"_s)); };
        const QString all = flat(page);
        const commandline help = readcommandline({u"tovak"_s, u"--help"_s});
        int options = 0;
        for (const QString &line : help.message.split(u'\n')) {
            if (line.startsWith(u"使い方"_s) || line.endsWith(u':') || line.contains(u"-platform"_s))
                continue; // the man page has its own synopsis and headings; Qt's options are not ours
            if (line.startsWith(u"  -"_s)) {
                ++options;
                const qsizetype gap = line.indexOf(u"  "_s, 2);
                const QString words = line.mid(2, gap - 2).trimmed();
                QVERIFY2(page.contains(u"\n       "_s + words + u'\n') || page.contains(u"\n       "_s + words + u"  "_s),
                         qPrintable(words));
            }
            QVERIFY2(all.contains(flat(line)), qPrintable(line));
        }
        QVERIFY(options >= 10);
        QVERIFY2(page.startsWith(u"TOVAK(1)"_s), qPrintable(page.left(80)));
    }

    void wideCharactersTakeTwoColumns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("ASCII") << u"--rankings"_s << 10;
        QTest::newRow("kana and the long vowel mark") << u"フォルダー"_s << 10;
        QTest::newRow("full-width digits and signs") << u"－２～２"_s << 8;
        QTest::newRow("kanji") << u"成績一覧"_s << 8;
        QTest::newRow("half-width kana") << u"ｶﾅ"_s << 2;
        QTest::newRow("an accented Latin letter") << u"é"_s << 1;
        QTest::newRow("mixed") << u"x の値"_s << 6;
    }
    void wideCharactersTakeTwoColumns()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(columns(text), width);
        QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8"));
        QCOMPARE(terminalcolumns(text), width); // as the terminal's library counts them
    }

    // No display at all: the help, the version and mistakes are printed
    // and the program ends, Qt's options being passed over.
    void theProgramPrintsAndEndsWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out"); // the start of standard output
        QTest::addColumn<QString>("err"); // a part of standard error; empty: nothing there
        QTest::newRow("help") << QStringList{"--help"} << 0 << u"使い方: tovak [オプション]\n"_s << QString();
        QTest::newRow("help with a display named") << QStringList{"-display", ":99", "--help"} << 0
                                                   << u"使い方: tovak"_s << QString();
        QTest::newRow("the version") << QStringList{"--version"} << 0 << u"tovak " TOVAK_VERSION "\n"_s << QString();
        QTest::newRow("an unknown option") << QStringList{"--colour"} << 2 << QString() << u"colour"_s;
    }
    void theProgramPrintsAndEndsWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const ran r = run(args);
        QCOMPARE(r.code, code);
        QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), qPrintable(r.out));
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
    }

    // The game itself started where no display can be used: after su - on a
    // desktop, over SSH without forwarding, with a display whose server is
    // gone. A Japanese line that it needs the desktop session and names the
    // commands that need none, and a status of its own, never Qt's abort.
    void theGameWithoutAUsableDisplaySaysSoInJapaneseAndEndsWithItsOwnStatus_data()
    {
        QTest::addColumn<QStringList>("env"); // NAME=value, on top of no display at all
        QTest::addColumn<QString>("which");
        QTest::newRow("no display at all, as after su -") << QStringList() << u"DISPLAY も WAYLAND_DISPLAY もありません"_s;
        QTest::newRow("a display nobody serves") << QStringList{u"DISPLAY=:99"_s} << u"DISPLAY=:99 を開けません"_s;
        QTest::newRow("a Wayland socket that is not there")
            << QStringList{u"WAYLAND_DISPLAY=tovak-none"_s, u"XDG_SESSION_TYPE=wayland"_s}
            << u"WAYLAND_DISPLAY=tovak-none を開けません"_s;
    }
    void theGameWithoutAUsableDisplaySaysSoInJapaneseAndEndsWithItsOwnStatus()
    {
        QFETCH(QStringList, env);
        QFETCH(QString, which);
        QMap<QString, QString> extra;
        for (const QString &e : env)
            extra.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
        const ran r = run({}, extra);
        QCOMPARE(r.code, 3); // -1 for a signal: Qt's abort is 134 from a shell
        QVERIFY(r.out.isEmpty());
        const QString first = r.err.section(u'\n', 0, 0);
        QVERIFY2(first.startsWith(u"tovak: このゲームは、デスクトップにログインした画面で動きます。"_s), qPrintable(r.err));
        QVERIFY2(first.contains(which), qPrintable(r.err));
        for (const QString &command : {u"--print-rankings"_s, u"--new-term"_s, u"--backup"_s, u"--restore"_s,
                                       u"--setup-class"_s, u"--use-class"_s})
            QVERIFY2(r.err.contains(command), qPrintable(command));
        QVERIFY2(!r.err.contains(u"Reinstalling"_s) && !r.err.contains(u"Aborted"_s), qPrintable(r.err));
    }

    // The printed list: the file's place, then each range's best five with
    // the names as the list shows them, from the folder named on the command
    // line, else by the system-wide setting.
    void thePrintedListShowsTheFourRangesBestFive()
    {
        QTemporaryDir dir, other, xdg;
        QByteArray list = record("\x82\xe2\x82\xdc\x82\xbe    ", 48) + record("Ken       ", 44);
        for (int s = 2; s < 5; ++s)
            list += record(QByteArray(10, '\0'), 0);
        list += record("\x97\xe9\x96\xd8\x89\xd4\x8e\x71  ", 35); // range 1, rank 1: 鈴木花子
        for (int s = 6; s < 21; ++s)
            list += record(QByteArray(10, '\0'), 0);
        write(dir.filePath(u"tovak.rnk"_s), list);
        write(other.filePath(u"tovak.rnk"_s), record("Other     ", 9));
        QVERIFY(QDir(xdg.path()).mkdir(u"tovak.org"_s));
        write(xdg.filePath(u"tovak.org/somiruta.conf"_s), "[General]\nrankings=" + dir.path().toUtf8() + "\n");

        const ran r = run({u"--print-rankings"_s}, {{u"XDG_CONFIG_DIRS"_s, xdg.path()}});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        const QStringList lines = r.out.split(u'\n');
        QCOMPARE(lines.mid(0, 9), (QStringList{u"成績一覧　%1/tovak.rnk"_s.arg(dir.path()), QString(),
                                               u"ｘの値　－２～２"_s, u"  1  やまだ"_s + QString(7, u' ') + u"48"_s,
                                               u"  2  Ken"_s + QString(10, u' ') + u"44"_s, u"  3"_s + QString(16, u' ') + u"0"_s,
                                               u"  4"_s + QString(16, u' ') + u"0"_s, u"  5"_s + QString(16, u' ') + u"0"_s, QString()}));
        QCOMPARE(lines.mid(9, 2), (QStringList{u"ｘの値　１～５"_s, u"  1  鈴木花子"_s + QString(5, u' ') + u"35"_s}));
        QCOMPARE(lines.filter(u"ｘの値"_s).size(), 4);
        QCOMPARE(lines.size(), 1 + 4 * 7 + 1);

        const ran named = run({u"--print-rankings"_s, u"--rankings"_s, other.path()},
                              {{u"XDG_CONFIG_DIRS"_s, xdg.path()}});
        QCOMPARE(named.code, 0);
        QVERIFY2(named.out.contains(u"  1  Other"_s + QString(9, u' ') + u"9"_s), qPrintable(named.out));
    }

    // Names with control bytes (an earlier version's list, or one a pupil
    // wrote): the terminal gets no control character (the store reads each
    // as '?', as a game could have left it), a line break in a name splits
    // nothing, and the columns still line up.
    void aNameWithControlBytesNeitherSteersTheTerminalNorSplitsTheTable()
    {
        QTemporaryDir dir;
        const QByteArray fields[] = {"\x1b]0;pwn\x07  ", "Ken\nTaro\r ", "\x1b[2J\x1b[H   ", "Mio\x7f\b\b\b   "};
        const QString shown[] = {u"?]0;pwn?"_s, u"Ken?Taro?"_s, u"?[2J?[H"_s, u"Mio????"_s};
        QByteArray list;
        for (const QByteArray &f : fields)
            list += record(f, 40);
        for (int s = 4; s < 21; ++s)
            list += record(QByteArray(10, '\0'), 0);
        write(dir.filePath(u"tovak.rnk"_s), list);

        const ran r = run({u"--print-rankings"_s, u"--rankings"_s, dir.path()});
        QCOMPARE(r.code, 0);
        for (const QChar c : r.out)
            QVERIFY2(c == u'\n' || (c.category() != QChar::Other_Control && c != QChar(0x2028)),
                     qPrintable(u"U+%1 reached the terminal"_s.arg(c.unicode(), 4, 16, QChar(u'0'))));
        const QStringList lines = r.out.split(u'\n');
        QCOMPARE(lines.size(), 1 + 4 * 7 + 1);
        for (int p = 0; p < 4; ++p)
            QCOMPARE(lines[3 + p], u"  %1  "_s.arg(p + 1) + shown[p] + QString(10 - shown[p].size(), u' ') + u"   40"_s);
    }

    // A named folder without its list (a share that is not mounted): the
    // folder and the reason, nothing printed as if the list were empty, and
    // nothing made there.
    void thePrintedListOfAFolderWithoutItsListSaysSo()
    {
        QTemporaryDir dir;
        const ran r = run({u"--print-rankings"_s, u"--rankings"_s, dir.path()});
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(dir.path()), qPrintable(r.err));
        QVERIFY2(r.err.contains(u"理由："_s), qPrintable(r.err));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // The list on a file server that has stopped answering (an sshfs mount
    // whose sftp server is stopped: every file call on it waits, unkillable):
    // each teacher's command says so at the deadline and ends, leaving nothing that
    // holds its terminal or its pipe.
    void theTeachersCommandsOnAServerThatDoesNotAnswerEndAtTheDeadline()
    {
        if (const QString lacking = stoppedserver::needs(); !lacking.isEmpty())
            QSKIP(qPrintable(u"needs "_s + lacking));
        stoppedserver sshfs;
        QVERIFY(sshfs.up);
        QVERIFY(QDir().mkpath(sshfs.served() + u"/class"_s));
        write(sshfs.served() + u"/class/tovak.rnk"_s, record("Aki       ", 42));
        const QString folder = sshfs.mounted() + u"/class"_s;
        const ran before = run({u"--print-rankings"_s, u"--rankings"_s, folder});
        QCOMPARE(before.code, 0);
        QVERIFY2(before.out.contains(u"  1  Aki"_s), qPrintable(before.out));

        QVERIFY(sshfs.stop());
        // The teacher's commands end so too: the list printed, and a new
        // term that cannot even learn who may change the list.
        for (const QStringList &args : {QStringList{u"--print-rankings"_s}, QStringList{u"--new-term"_s, u"--yes"_s}}) {
            QElapsedTimer took;
            took.start();
            const ran stuck = run(args + QStringList{u"--rankings"_s, folder});
            const qint64 ms = took.elapsed();
            QCOMPARE(stuck.code, 1);
            QVERIFY(stuck.out.isEmpty());
            QVERIFY2(stuck.err.contains(u"応答しません"_s) && stuck.err.contains(folder), qPrintable(stuck.err));
            QVERIFY2(ms >= 4500 && ms < 9000, qPrintable(QString::number(ms))); // the 5 s deadline
        }
    }

    // The teacher's whole way, as root without a display: the set-up, the
    // game's printed list from the setting it wrote, a pupil of the group
    // saving into it, the list printed again with the pupil's name; and the
    // A pupil asks for extra time with a private folder that holds a link
    // to the class list: the game plays the class list, so the extra time
    // is left out, and says so; with a list of the pupil's own there, it
    // counts and nothing is said. Run as the pupil (uid 4242, in the class's
    // group 61000), the game on the offscreen platform, ended once its window
    // is up.
    void extraTimeThroughALinkToTheClassListIsLeftOut_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to the class list") << true;
        QTest::newRow("a list of the pupil's own") << false;
    }
    void extraTimeThroughALinkToTheClassListIsLeftOut()
    {
        QFETCH(bool, link);
        if (geteuid() != 0)
            QSKIP("needs root, to play as a pupil's account");
        QTemporaryDir top;
        const auto native = [](const QString &p) { return QFile::encodeName(p); };
        QVERIFY(::chmod(native(top.path()).constData(), 0755) == 0);
        const QString home = top.filePath(u"home"_s), priv = top.filePath(u"home/priv"_s),
                      classfolder = top.filePath(u"class"_s);
        QVERIFY(QDir().mkpath(priv) && QDir().mkpath(classfolder));
        QVERIFY(::chown(native(home).constData(), 4242, 4242) == 0 && ::chown(native(priv).constData(), 4242, 4242) == 0);
        QVERIFY(::chmod(native(priv).constData(), 0700) == 0);
        QVERIFY(::chown(native(classfolder).constData(), 0, 61000) == 0 && ::chmod(native(classfolder).constData(), 03775) == 0);
        write(classfolder + u"/tovak.rnk"_s, QByteArray(900, '\0'));
        QVERIFY(::chown(native(classfolder + u"/tovak.rnk"_s).constData(), 0, 61000) == 0);
        QVERIFY(::chmod(native(classfolder + u"/tovak.rnk"_s).constData(), 0664) == 0);
        if (link) {
            QVERIFY(QFile::link(classfolder + u"/tovak.rnk"_s, priv + u"/tovak.rnk"_s));
            QVERIFY(::lchown(native(priv + u"/tovak.rnk"_s).constData(), 4242, 4242) == 0);
        }

        QProcess game;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"XDG_CONFIG_DIRS"_s, noconfig->path());
        env.remove(u"XDG_DATA_HOME"_s);
        env.remove(u"XDG_CONFIG_HOME"_s);
        game.setProcessEnvironment(env);
        game.start(u"setpriv"_s, {u"--reuid=4242"_s, u"--regid=4242"_s, u"--groups=61000"_s, tovak, u"--rankings"_s,
                                  priv, u"--timefactor"_s, u"3"_s});
        QVERIFY(game.waitForStarted());
        const auto end = qScopeGuard([&] {
            game.kill();
            game.waitForFinished();
        });
        // The offscreen platform says this when the main window is shown,
        // after the extra time was decided.
        QString said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains(u"propagateSizeHints"_s) && clock.elapsed() < 30000) {
            game.waitForReadyRead(1000);
            said += QString::fromUtf8(game.readAllStandardError());
        }
        QVERIFY2(said.contains(u"propagateSizeHints"_s), qPrintable(said));
        QCOMPARE(said.contains(u"--timefactor counts only for a list of this account's own"_s), link);
    }


    // set-up refused to anyone but root.
    void aClassFolderSetUpFromTheTerminalIsTheOneTheGameUses()
    {
        QTemporaryDir top, xdg;
        const QString folder = top.filePath(u"class"_s);
        const QString refusedfolder = top.filePath(u"refused"_s);
        const QStringList pupil{u"setpriv"_s, u"--reuid=4242"_s, u"--regid=4242"_s, u"--clear-groups"_s};
        if (geteuid() != 0) {
            const ran r = run({u"--setup-class"_s, refusedfolder, u"students"_s});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(u"root"_s), qPrintable(r.err));
            QVERIFY(!QFileInfo::exists(refusedfolder));
            QSKIP("the set-up itself needs root; only its refusal was tried");
        }
        QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
        const ran refused = run({u"--setup-class"_s, refusedfolder, u"students"_s}, {}, {}, pupil);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(u"root"_s), qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(refusedfolder));

        const QString groupname = u"tvkline%1"_s.arg(getpid());
        const QMap<QString, QString> env{{u"XDG_CONFIG_DIRS"_s, xdg.path()}};
        const ran made = run({u"--setup-class"_s, folder, groupname}, env);
        const auto dropgroup = qScopeGuard([&] { QProcess::execute(u"groupdel"_s, {groupname}); });
        QCOMPARE(made.code, 0);
        QVERIFY2(made.out.contains(u"usermod -a -G %1 "_s.arg(groupname)), qPrintable(made.out));
        const struct group *gr = getgrnam(QFile::encodeName(groupname).constData());
        QVERIFY(gr);
        const gid_t gid = gr->gr_gid;

        ran printed = run({u"--print-rankings"_s}, env);
        QCOMPARE(printed.code, 0);
        QVERIFY2(printed.out.startsWith(u"成績一覧　%1/tovak.rnk\n"_s.arg(folder)), qPrintable(printed.out));

        QProcess save;
        QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
        penv.insert(u"XDG_CONFIG_DIRS"_s, xdg.path());
        save.setProcessEnvironment(penv);
        save.start(u"setpriv"_s, {u"--reuid=4242"_s, u"--regid=4242"_s, u"--groups=%1"_s.arg(gid), rankwriter,
                                  u"--named"_s, u"commit"_s, folder + u"/tovak.rnk"_s, u"0"_s, u"33"_s, u"Mio"_s});
        QVERIFY(save.waitForStarted());
        save.write("\n");
        save.closeWriteChannel();
        QVERIFY(save.waitForFinished(20000));
        const QString said = QString::fromUtf8(save.readAllStandardOutput());
        QVERIFY2(said.contains(u"done"_s) && !said.contains(u"notice"_s), qPrintable(said + save.readAllStandardError()));

        printed = run({u"--print-rankings"_s}, env);
        QVERIFY2(printed.out.contains(u"  1  Mio"_s + QString(10, u' ') + u"33"_s), qPrintable(printed.out));
    }

    // The teacher's commands on a class folder made by the set-up, run by
    // root and by the folder's owner.
    void theTeachersCommands_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("root") << u"root"_s;
        QTest::newRow("the folder's owner") << u"owner"_s;
    }

    // A pupil of the group is told, for each of them, that it is the
    // teacher's, and nothing is read out, written or changed.
    void everyTeachersCommandIsRefusedToAPupilAndChangesNothing_data()
    {
        QTest::addColumn<QStringList>("args"); // FILE for a file of the pupil's own folder
        QTest::newRow("a new term") << QStringList{u"--new-term"_s, u"--yes"_s};
        QTest::newRow("a backup") << QStringList{u"--backup"_s, u"FILE"_s};
        QTest::newRow("a restore") << QStringList{u"--restore"_s, u"FILE"_s, u"--yes"_s};
        QTest::newRow("who saved what") << QStringList{u"--print-rankings"_s, u"--details"_s};
    }
    void everyTeachersCommandIsRefusedToAPupilAndChangesNothing()
    {
        QFETCH(QStringList, args);
        if (geteuid() != 0)
            QSKIP("needs root, to set up a class folder and run the command as a pupil");
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        const QString file = c.outfolder(u"pupil"_s) + u"/mine.rnk"_s;
        const bool restoring = args.contains(u"--restore"_s);
        if (restoring)
            write(file, record("Pupil     ", 50));
        args.replaceInStrings(u"FILE"_s, file);
        const QString before = c.held();
        const QByteArray list = contents(c.list);
        const ran r = run(args + QStringList{u"--rankings"_s, c.folder}, {}, {}, c.as(u"pupil"_s));
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty()); // not even the question
        QVERIFY2(r.err.contains(u"このコマンドは先生のもので、root か成績一覧のフォルダーの持ち主（root）だけが使えます。"
                                u"このアカウント（%1）では使えません。"_s.arg(pupiluid))
                     && r.err.contains(u"フォルダー：%1\n"_s.arg(c.folder)),
                 qPrintable(r.err));
        QCOMPARE(c.held(), before);
        QCOMPARE(contents(c.list), list);
        QVERIFY(c.backups().isEmpty());
        QCOMPARE(QFileInfo::exists(file), restoring);
    }

    // A new term: a backup beside the list first, which reads back as the
    // list did, then the four lists blank.
    void aNewTermKeepsABackupThenClearsTheLists_data() { theTeachersCommands_data(); }
    void aNewTermKeepsABackupThenClearsTheLists()
    {
        QFETCH(QString, who);
        if (geteuid() != 0)
            QSKIP("needs root, to set up a class folder and run the command as its owner");
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        const QString before = c.held();
        QVERIFY2(before.contains(u"Mio"_s) && before.contains(u"Ren"_s), qPrintable(before));
        const ran r = run({u"--new-term"_s, u"--yes"_s, u"--rankings"_s, c.folder}, {}, {}, c.as(who));
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QCOMPARE(c.backups().size(), 1);
        const QString backup = c.folder + u'/' + c.backups().first();
        QVERIFY2(r.out.contains(u"控えを書きました：%1\n"_s.arg(backup)), qPrintable(r.out + r.err));
        QCOMPARE(contents(backup).size(), 900);
        QCOMPARE(classfolder::readslots(backup), before);
        const QString after = c.held();
        for (const QString &line : after.split(u'\n', Qt::SkipEmptyParts).mid(0, 20))
            QVERIFY2(line.section(u' ', 1, 1) == u"0"_s, qPrintable(after));
        QVERIFY(!after.contains(u"Mio"_s) && !after.contains(u"Ren"_s));
    }

    // Without --yes the question is asked, and only y goes on: no answer
    // (the end of input, as from a script) is no.
    void aNewTermGoesOnOnlyWhenTheTeacherAnswersYes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("y") << QByteArray("y\n") << true;
        QTest::newRow("yes, in capitals") << QByteArray("YES\n") << true;
        QTest::newRow("n") << QByteArray("n\n") << false;
        QTest::newRow("Enter alone") << QByteArray("\n") << false;
        QTest::newRow("no answer at all") << QByteArray() << false;
    }
    void aNewTermGoesOnOnlyWhenTheTeacherAnswersYes()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, cleared);
        if (geteuid() != 0)
            QSKIP("needs root, to set up a class folder");
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        const QString before = c.held();
        const ran r = run({u"--new-term"_s, u"--rankings"_s, c.folder}, {}, {}, {}, answer);
        QVERIFY2(r.out.startsWith(u"新しい学期にします：成績一覧 %1 の"_s.arg(c.list)), qPrintable(r.out));
        QCOMPARE(r.code, cleared ? 0 : 1);
        QCOMPARE(c.held() == before, !cleared);
        QCOMPARE(c.backups().size(), cleared ? 1 : 0);
        if (!cleared)
            QVERIFY2(r.err.contains(u"やめました。成績一覧は元のままです。"_s), qPrintable(r.err));
    }

    // A backup: the list in the 900-byte format, which the game reads back
    // as the list itself; never over a file that is there.
    void aBackupReadsBackAsTheListAndOverwritesNothing_data() { theTeachersCommands_data(); }
    void aBackupReadsBackAsTheListAndOverwritesNothing()
    {
        QFETCH(QString, who);
        if (geteuid() != 0)
            QSKIP("needs root, to set up a class folder and run the command as its owner");
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        const QString file = c.outfolder(who) + u"/1学期.rnk"_s;
        const ran r = run({u"--backup"_s, file, u"--rankings"_s, c.folder}, {}, {}, c.as(who));
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(file), qPrintable(r.out));
        const QByteArray bytes = contents(file);
        QCOMPARE(bytes.size(), 900);
        QCOMPARE(bytes.left(12), record("Mio       ", 33));
        QCOMPARE(classfolder::readslots(file), c.held());
        QVERIFY(c.save(0, 45, u"Sou"_s));
        const ran again = run({u"--backup"_s, file, u"--rankings"_s, c.folder}, {}, {}, c.as(who));
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains(u"%1 はもうあります"_s.arg(file)), qPrintable(again.err));
        QCOMPARE(contents(file), bytes);
    }

    // A restore: the backup's lists become the class list exactly as the
    // game reads them, the list before it kept as a backup; games go on
    // saving over it.
    void aRestoreBringsTheBackedUpListBackExactly_data() { theTeachersCommands_data(); }
    void aRestoreBringsTheBackedUpListBackExactly()
    {
        QFETCH(QString, who);
        if (geteuid() != 0)
            QSKIP("needs root, to set up a class folder and run the command as its owner");
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        const QString file = c.outfolder(u"root"_s) + u"/1学期.rnk"_s;
        QCOMPARE(run({u"--backup"_s, file, u"--rankings"_s, c.folder}).code, 0);
        ::chmod(QFile::encodeName(c.outfolder(u"root"_s)).constData(), 0755);
        const QString backedup = c.held();
        QVERIFY(c.save(0, 45, u"Sou"_s));
        QVERIFY(c.save(3, 12, u"Kai"_s));
        const QString before = c.held();
        QVERIFY(before != backedup);

        const ran r = run({u"--restore"_s, file, u"--yes"_s, u"--rankings"_s, c.folder}, {}, {}, c.as(who));
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QCOMPARE(c.held(), backedup);
        QCOMPARE(contents(c.list), contents(file)); // the 900-byte list as earlier versions read it
        QCOMPARE(c.backups().size(), 1);
        const QString kept = c.folder + u'/' + c.backups().first();
        QVERIFY2(r.out.contains(u"前の成績一覧の控えを書きました：%1\n"_s.arg(kept)), qPrintable(r.out));
        QCOMPARE(classfolder::readslots(kept), before);
        QVERIFY(c.save(1, 30, u"Aoi"_s));
        const QString after = c.held();
        QVERIFY2(after.contains(u"Aoi"_s) && after.contains(u"Mio"_s) && !after.contains(u"Sou"_s), qPrintable(after));
    }

    // What a restore takes: a list of at most 900 bytes in a regular file,
    // read as the game reads a list of that length (an earlier version's,
    // one only ever reset); anything else is refused with the reason and the
    // list is left as it was, with no backup made.
    void aRestoreTakesOnlyAListFile_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // the file's
        QTest::addColumn<QString>("kind");     // "file", "none", "folder", "fifo"
        QTest::addColumn<QString>("said");     // a part of the refusal; empty: restored
        QTest::addColumn<QString>("first");    // then slot 0 as the game reads it
        QByteArray earlier = record("\x82\xe2\x82\xdc\x82\xbe    ", 48); // やまだ, code page 932
        for (int s = 1; s < 75; ++s)
            earlier += record(QByteArray(10, ' '), 0);
        QByteArray reset;
        for (int s = 0; s < 11; ++s)
            reset += record(QByteArray(10, ' '), 0);
        QTest::newRow("an earlier version's list") << earlier << u"file"_s << QString() << u"0 48 やまだ    "_s;
        QTest::newRow("a list only ever reset, 132 bytes") << reset << u"file"_s << QString() << u"0 0           "_s;
        QTest::newRow("one record") << record("Aki       ", 42) << u"file"_s << QString() << u"0 42 Aki       "_s;
        QTest::newRow("empty") << QByteArray() << u"file"_s << u"空のファイルです"_s << QString();
        QTest::newRow("longer than a list") << (earlier + 'x') << u"file"_s << u"900 バイトより大きい"_s << QString();
        QTest::newRow("no such file") << QByteArray() << u"none"_s << u"ファイルがありません"_s << QString();
        QTest::newRow("a folder") << QByteArray() << u"folder"_s << u"ふつうのファイルではありません"_s << QString();
        QTest::newRow("a FIFO") << QByteArray() << u"fifo"_s << u"ふつうのファイルではありません"_s << QString();
    }
    void aRestoreTakesOnlyAListFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QFETCH(QString, first);
        if (geteuid() != 0)
            QSKIP("needs root, to set up a class folder");
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        const QString file = c.outfolder(u"root"_s) + u"/list.rnk"_s;
        if (kind == u"file"_s)
            write(file, bytes);
        if (kind == u"folder"_s)
            QVERIFY(QDir().mkdir(file));
        if (kind == u"fifo"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        const QString before = c.held();
        const ran r = run({u"--restore"_s, file, u"--yes"_s, u"--rankings"_s, c.folder});
        if (!said.isEmpty()) {
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(said) && r.err.contains(file), qPrintable(r.err));
            QCOMPARE(c.held(), before);
            QVERIFY(c.backups().isEmpty());
            return;
        }
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QCOMPARE(c.held().section(u'\n', 0, 0), first);
        QVERIFY(!c.held().contains(u"Mio"_s));
        QCOMPARE(contents(c.list).size(), 900);
    }

    // A list copied over tovak.rnk by hand is not what the game reads (the
    // saves' entries are): the printed list says so, and how to restore it;
    // a list the game wrote says nothing.
    void aListCopiedOverTheFileByHandIsToldNotTaken()
    {
        if (geteuid() != 0)
            QSKIP("needs root, to set up a class folder");
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        const ran clean = run({u"--print-rankings"_s, u"--rankings"_s, c.folder});
        QCOMPARE(clean.code, 0);
        QVERIFY2(clean.err.isEmpty(), qPrintable(clean.err));
        write(c.list, record("Aki       ", 42));
        const ran copied = run({u"--print-rankings"_s, u"--rankings"_s, c.folder});
        QCOMPARE(copied.code, 0);
        QVERIFY2(copied.out.contains(u"  1  Mio"_s) && !copied.out.contains(u"Aki"_s), qPrintable(copied.out));
        QVERIFY2(copied.err.startsWith(u"注意：%1 の中身は、ゲームが使う成績一覧（上の表）と違います。"_s.arg(c.list))
                     && copied.err.contains(u"tovak --restore"_s),
                 qPrintable(copied.err));
    }

    // Without --yes the backup's lists are shown, then the question; only y
    // restores.
    void aRestoreShowsTheBackupAndAsks()
    {
        if (geteuid() != 0)
            QSKIP("needs root, to set up a class folder");
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        const QString file = c.outfolder(u"root"_s) + u"/aki.rnk"_s;
        write(file, record("Aki       ", 42));
        const QString before = c.held();
        const ran no = run({u"--restore"_s, file, u"--rankings"_s, c.folder}, {}, {}, {}, "n\n");
        QCOMPARE(no.code, 1);
        QVERIFY2(no.out.startsWith(u"成績一覧　%1\n"_s.arg(file)) && no.out.contains(u"  1  Aki"_s + QString(10, u' ') + u"42"_s)
                     && no.out.contains(u"この控えを成績一覧 %1 にもどします。"_s.arg(c.list)),
                 qPrintable(no.out));
        QCOMPARE(c.held(), before);
        const ran yes = run({u"--restore"_s, file, u"--rankings"_s, c.folder}, {}, {}, {}, "y\n");
        QCOMPARE(yes.code, 0);
        QVERIFY(c.held().startsWith(u"0 42 Aki"_s));
    }

    // Who saved what: each place a game saved with the account, the
    // computer and the time of its save; a place restored from a backup as
    // being from the list before.
    void theDetailsNameTheAccountComputerAndTimeOfEachPlace_data() { theTeachersCommands_data(); }
    void theDetailsNameTheAccountComputerAndTimeOfEachPlace()
    {
        QFETCH(QString, who);
        if (geteuid() != 0)
            QSKIP("needs root, to set up a class folder and run the command as its owner");
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        const QDateTime saved = QDateTime::currentDateTime();
        const ran r = run({u"--print-rankings"_s, u"--details"_s, u"--rankings"_s, c.folder}, {}, {}, c.as(who));
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        char host[256] = {};
        QCOMPARE(::gethostname(host, sizeof host - 1), 0);
        const QStringList lines = r.out.split(u'\n');
        const QRegularExpression place(u"^  1  (Mio|Ren) +(\\d+)  (\\S+)  (\\S+)  (\\S+ \\S+)$"_s);
        int found = 0;
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = place.match(line);
            if (!m.hasMatch())
                continue;
            ++found;
            QCOMPARE(m.captured(3), QString::number(pupiluid)); // no name for the account on this machine
                // The computer's name as a game puts it into its file's name.
            QCOMPARE(m.captured(4), QString::fromLocal8Bit(host).remove(QRegularExpression(u"[^A-Za-z0-9-]"_s)).left(40));
            const QDateTime at = QDateTime::fromString(m.captured(5), u"yyyy-MM-dd HH:mm:ss"_s);
            QVERIFY2(at.isValid() && qAbs(at.secsTo(saved)) < 120, qPrintable(line));
        }
        QVERIFY2(found == 2, qPrintable(r.out));
        // Empty places say nothing after their score.
        QVERIFY2(lines.contains(u"  2"_s + QString(16, u' ') + u"0"_s), qPrintable(r.out));

        const QString file = c.outfolder(u"root"_s) + u"/aki.rnk"_s;
        write(file, record("Aki       ", 42));
        QCOMPARE(run({u"--restore"_s, file, u"--yes"_s, u"--rankings"_s, c.folder}).code, 0);
        const ran restored = run({u"--print-rankings"_s, u"--details"_s, u"--rankings"_s, c.folder}, {}, {}, c.as(who));
        QVERIFY2(restored.out.contains(u"  1  Aki"_s + QString(10, u' ') + u"42  前からの一覧\n"_s), qPrintable(restored.out));
    }

    // What --details says after a place's score, by where the store found
    // it came from.
    void eachPlaceIsMarkedByWhereItCameFrom_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("note");
        const QDateTime t = QDateTime(QDate(2027, 1, 12), QTime(1, 2, 3), Qt::UTC);
        const QString local = t.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        QTest::newRow("a game") << int(rankstore::origin::game) << u"hanako"_s << u"pc03"_s << t << 44
                                << u"hanako  pc03  "_s + local;
        QTest::newRow("a file no game made") << int(rankstore::origin::foreign) << u"taro"_s << u"pc05"_s << t << 50
                                             << u"ゲームの記録ではありません（taro、pc05、"_s + local + u'）';
        QTest::newRow("a file no game made, with no host or time")
            << int(rankstore::origin::foreign) << u"61002"_s << QString() << QDateTime() << 50
            << u"ゲームの記録ではありません（61002）"_s;
        QTest::newRow("the list as it was before") << int(rankstore::origin::base) << QString() << QString() << QDateTime()
                                                   << 30 << u"前からの一覧"_s;
        QTest::newRow("an empty place") << int(rankstore::origin::base) << QString() << QString() << QDateTime() << 0
                                        << QString();
    }
    void eachPlaceIsMarkedByWhereItCameFrom()
    {
        QFETCH(int, from);
        QFETCH(QString, account);
        QFETCH(QString, host);
        QFETCH(QDateTime, time);
        QFETCH(int, score);
        QFETCH(QString, note);
        rankstore::origin o;
        o.from = rankstore::origin::kind(from);
        o.account = account;
        o.host = host;
        o.time = time;
        rankfile::record place{score ? QByteArray("Name      ") : QByteArray(10, '\0'), qint16(score)};
        QCOMPARE(teacher::originnote(place, o), note);
    }

    // This computer pointed at a class folder: the setting written only for
    // a folder that holds a class list as the set-up leaves it, by root;
    // otherwise what is wrong, and the setting left alone.
    void aComputerIsPointedOnlyAtAFolderTheSetUpMade_data()
    {
        QTest::addColumn<QString>("spoil"); // what is done to the folder first
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("said");  // a part of the refusal; empty: it is used
        QTest::newRow("as set up") << QString() << u"root"_s << QString();
        QTest::newRow("by a pupil") << QString() << u"pupil"_s << u"root で実行してください"_s;
        QTest::newRow("by the folder's owner") << QString() << u"owner"_s << u"root で実行してください"_s;
        QTest::newRow("no such folder") << u"remove"_s << u"root"_s << u"がありません。ファイルサーバーの共有がマウントされているか"_s;
        QTest::newRow("a folder never set up") << u"empty"_s << u"root"_s << u"tovak.rnk がありません"_s;
        QTest::newRow("no folder of entries") << u"noentries"_s << u"root"_s << u"tovak.rnk.d がありません"_s;
        QTest::newRow("no base") << u"nobase"_s << u"root"_s << u"tovak.rnk.d/base がありません"_s;
        QTest::newRow("the list a link") << u"listlink"_s << u"root"_s << u"ふつうのファイルではありません（リンク）"_s;
        QTest::newRow("the folder a link") << u"folderlink"_s << u"root"_s << u"はリンクです"_s;
        QTest::newRow("the folder a pupil's") << u"pupilsfolder"_s << u"root"_s << u"--setup-class のしたとおりではありません"_s;
        QTest::newRow("the list of another group") << u"listgroup"_s << u"root"_s << u"--setup-class のしたとおりではありません"_s;
        QTest::newRow("the folder open to all") << u"openfolder"_s << u"root"_s << u"--setup-class のしたとおりではありません"_s;
    }
    void aComputerIsPointedOnlyAtAFolderTheSetUpMade()
    {
        QFETCH(QString, spoil);
        QFETCH(QString, who);
        QFETCH(QString, said);
        if (geteuid() != 0) {
            const ran r = run({u"--use-class"_s, u"/srv/none"_s});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(u"root で実行してください"_s), qPrintable(r.err));
            QSKIP("the rest needs root, to set up a class folder");
        }
        classfolder c;
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        QTemporaryDir xdg;
        const QByteArray f = QFile::encodeName(c.folder);
        const QString named = spoil == u"folderlink"_s ? c.top.filePath(u"link"_s) : c.folder;
        if (spoil == u"remove"_s)
            QVERIFY(QDir(c.folder).removeRecursively());
        if (spoil == u"empty"_s) {
            QVERIFY(QDir(c.folder).removeRecursively());
            QVERIFY(QDir().mkpath(c.folder));
        }
        if (spoil == u"noentries"_s)
            QVERIFY(QDir(c.folder + u"/tovak.rnk.d"_s).removeRecursively());
        if (spoil == u"nobase"_s)
            QVERIFY(QFile::remove(c.folder + u"/tovak.rnk.d/base"_s));
        if (spoil == u"listlink"_s) {
            QVERIFY(QFile::rename(c.list, c.folder + u"/elsewhere"_s));
            QVERIFY(QFile::link(c.folder + u"/elsewhere"_s, c.list));
        }
        if (spoil == u"folderlink"_s)
            QVERIFY(QFile::link(c.folder, named));
        if (spoil == u"pupilsfolder"_s)
            QCOMPARE(::chown(f.constData(), pupiluid, c.gid), 0);
        if (spoil == u"listgroup"_s)
            QCOMPARE(::chown(QFile::encodeName(c.list).constData(), 0, 0), 0);
        if (spoil == u"openfolder"_s)
            QCOMPARE(::chmod(f.constData(), 03777), 0);
        const QString setting = xdg.filePath(u"tovak.org/somiruta.conf"_s);
        const QMap<QString, QString> env{{u"XDG_CONFIG_DIRS"_s, xdg.path()}};
        const ran r = run({u"--use-class"_s, named}, env, {}, c.as(who));
        if (!said.isEmpty()) {
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.startsWith(u"クラスのフォルダーを使う設定を書けません："_s) && r.err.contains(said),
                     qPrintable(r.err));
            QVERIFY(!QFileInfo::exists(setting));
            return;
        }
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(u"書きました　　システムの設定 %1（rankings=%2）"_s.arg(setting, c.folder)), qPrintable(r.out));
        QCOMPARE(QSettings(setting, QSettings::IniFormat).value(u"rankings"_s).toString(), c.folder);
        QFileInfo written(setting);
        QCOMPARE(written.ownerId(), 0u);
        QCOMPARE(written.permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
        // The game of this computer then reads the class list.
        const ran printed = run({u"--print-rankings"_s}, env);
        QVERIFY2(printed.out.startsWith(u"成績一覧　%1\n"_s.arg(c.list)) && printed.out.contains(u"  1  Mio"_s),
                 qPrintable(printed.out + printed.err));
        const ran again = run({u"--use-class"_s, named}, env);
        QCOMPARE(again.code, 0);
        QVERIFY2(again.out.contains(u"そのままです　システムの設定"_s), qPrintable(again.out));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir empty;
    noconfig = &empty;
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(empty.path()));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"somiruta"_s);
    QCoreApplication::setOrganizationDomain(u"tovak.org"_s);
    testcommandline test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_commandline.moc"
