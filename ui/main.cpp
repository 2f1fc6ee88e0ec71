#include "appicon.h"
#include "appstyle.h"
#include "busahead.h"
#include "fonts.h"
#include "gamerun.h"
#include "look.h"
#include "messagebox.h"
#include "nodisplay.h"
#include "module1.h"
#include "qtjapanese.h"
#include "quiet.h"
#include "randomsource.h"
#include "commandline.h"
#include "filethread.h"
#include "ranking.h"
#include "rankplace.h"
#include "settings.h"
#include "teacher.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmapCache>
#include <QScreen>
#include <clocale>
#include <cstdio>
#include <langinfo.h>

// The window titles reach the window manager as WM_NAME too, converted by
// Xlib from the character set of LC_CTYPE; Qt hands it UTF-8 whatever that
// is. Under C, or a locale that is not installed, Xlib would take the
// UTF-8 bytes for Latin-1 and store them as such. A UTF-8 LC_CTYPE makes
// the title proper compound text. Nothing else the program shows depends on
// LC_CTYPE: Qt reads the language from the environment.
static void utf8ctype()
{
    const QByteArray set = nl_langinfo(CODESET);
    if (set.compare("UTF-8", Qt::CaseInsensitive) == 0 || set.compare("utf8", Qt::CaseInsensitive) == 0)
        return;
    QByteArray name = std::setlocale(LC_CTYPE, nullptr);
    name = name.left(name.indexOf('.')).left(name.indexOf('@'));
    if (name != "C" && name != "POSIX" && std::setlocale(LC_CTYPE, (name + ".UTF-8").constData()))
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
}

// Help and version to standard output, a mistake to standard error.
static int say(const commandline &line)
{
    std::fputs(line.message.toLocal8Bit().constData(), line.code == 0 ? stdout : stderr);
    return line.code;
}

static int play(int argc, char *argv[], const commandline &line);

int main(int argc, char *argv[])
{
    // Through shared memory, every repaint waits for an extra round trip to
    // the X server: three wake-ups a tick of the countdown instead of one.
    // The windows are small; sending their pixels over the socket costs less.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QCoreApplication::setApplicationName(QStringLiteral("somiruta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVAK_VERSION));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tovak.org"));
    // What the command line asks for is read before the application connects
    // to the display, so that the teacher's commands, --help and --version
    // need none; they run on a core application alone.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const commandline line = readcommandline(arguments);
    switch (line.what) {
    case commandline::say:
        return say(line);
    case commandline::printrankings: {
        QCoreApplication core(argc, argv);
        if (line.details)
            return teacher::details(line, QCoreApplication::applicationDirPath(), ranking::deadlinems);
        return printrankings(QCoreApplication::applicationDirPath(), line.folder, ranking::deadlinems);
    }
    case commandline::setupclass: {
        QCoreApplication core(argc, argv);
        return setupclass(line);
    }
    case commandline::useclass: {
        QCoreApplication core(argc, argv);
        return pointatclass(line);
    }
    case commandline::newterm: {
        QCoreApplication core(argc, argv);
        return teacher::newterm(line, QCoreApplication::applicationDirPath(), ranking::deadlinems);
    }
    case commandline::backup: {
        QCoreApplication core(argc, argv);
        return teacher::backup(line, QCoreApplication::applicationDirPath(), ranking::deadlinems);
    }
    case commandline::restore: {
        QCoreApplication core(argc, argv);
        return teacher::restore(line, QCoreApplication::applicationDirPath(), ranking::deadlinems);
    }
    case commandline::play:
        break;
    }
    return filethread::leave(play(argc, argv, line));
}

// The game, until its windows and its display connection are gone.
static int play(int argc, char *argv[], const commandline &line)
{
    namesessionbus();
    const settings::sources from = settings::sources::standard();
    look::scalewindows(settings::scale(from));

    std::jthread fontconfig = readfontconfig();
    quietqt();
    guardplatform();
    // The menu bar stands in the window, as the window is drawn, also on a
    // desktop that would take it into a menu of its own; and the start does
    // not wait for the session bus to say whether there is such a menu.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication app(argc, argv);
    platformready();
    // Kept, the faces the style draws for the main window's ten buttons, one
    // image of each button's size, would stay in memory for the whole run,
    // about 250 kB, to save some tens of microseconds where one is drawn again.
    QPixmapCache::setCacheLimit(0);
    std::jthread bus = connectbusahead();
    fontconfig.join();
    utf8ctype(); // after QApplication, which sets the locale from the environment
    QApplication::setStyle(new appstyle);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tovak.somiruta"));
    // Every window's icon, when the build compiled it in.
    QGuiApplication::setWindowIcon(appicon());
    // Menus and message boxes in the windows' Gothic too: one Japanese face
    // to load, where the default font would draw Japanese in a second one.
    QFont font = QApplication::font();
    font.setFamilies(gothicfamilies());
    QApplication::setFont(font);
    // The high-contrast look, where the user or the desktop asks for it.
    look::sethighcontrast(look::chosen(settings::contrastsetting(from)));
    // The program ends only by its Quit button, menu item or main window's
    // frame, never because its last window happened to close.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // The message boxes' standard buttons read as on a Japanese desktop.
    qtjapanese qtbase;
    if (QFileInfo::exists(qtjapanese::standardfile()))
        QCoreApplication::installTranslator(&qtbase);

    Module1 shared;
    const bool own = ownlist(rankplace(QCoreApplication::applicationDirPath(), line.folder));
    const settings::extratime extra = settings::timefactor(from, own, line.timefactor);
    if (line.timefactor && !own)
        std::fprintf(stderr, "tovak: --timefactor counts only for a list of this account's own; left out\n");
    for (const QString &refused : extra.refused)
        std::fprintf(stderr, "tovak: %s: %s\n", qPrintable(refused),
                     "not one of 1, 1.3, 1.5, 2, 3; left out");
    shared.timefactor = extra.factor;
    clockrandom rnd;
    messagebox box;
    gamerun run(shared, box, rnd, rankplace(QCoreApplication::applicationDirPath(), line.folder));
    run.show();
    bus.join();
    return app.exec();
}
