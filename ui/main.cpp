#include "fonts.h"
#include "form1.h"
#include "messagebox.h"
#include "module1.h"
#include "randomsource.h"
#include "rankplace.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Through shared memory, every repaint waits for an extra round trip to
    // the X server: three wake-ups a tick of the countdown instead of one.
    // The windows are small; sending their pixels over the socket costs less.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    std::jthread fontconfig = readfontconfig();
    QApplication app(argc, argv);
    fontconfig.join();
    QCoreApplication::setApplicationName(QStringLiteral("somiruta"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tovak.org"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tovak.somiruta"));
    // --rankings FOLDER, or the system-wide setting: where a class keeps its list.
    const commandline line = readcommandline(QCoreApplication::arguments());
    if (!line.go) {
        std::fputs(line.message.toLocal8Bit().constData(), line.code == 0 ? stdout : stderr);
        return line.code;
    }
    // Every window's icon, when the build compiled it in.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.tovak.somiruta.png")));
    // Menus and message boxes in the windows' Gothic too: one Japanese face
    // to load, where the default font would draw Japanese in a second one.
    QFont font = QApplication::font();
    font.setFamilies(gothicfamilies());
    QApplication::setFont(font);
    // The program ends only by its Quit button, menu item or main window's
    // frame, never because its last window happened to close.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // The message boxes' standard buttons read as on a Japanese desktop.
    QTranslator qtbase;
    if (qtbase.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtbase);

    Module1 shared;
    clockrandom rnd;
    messagebox box;
    Form1 form1(shared, box, rnd, rankplace(QCoreApplication::applicationDirPath(), line.folder));
    form1.centreonscreen();
    form1.show();
    return app.exec();
}
