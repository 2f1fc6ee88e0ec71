// The second floor of the start-up benchmark: what a Qt Widgets program that
// writes Japanese pays, at least, to put its window on screen. It starts as
// the game does (its X connection without shared memory, fontconfig read
// beside QApplication, the Gothic face as the application font), and shows a
// window of the game's client size, as the first floor (floor.cpp) does, with
// one label in the game's Gothic face at the main window's size: the font
// database, one font engine and its first glyphs.
#include "fonts.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    qputenv("QT_XCB_NO_MITSHM", "1");
    std::jthread fontconfig = readfontconfig();
    QApplication app(argc, argv);
    fontconfig.join();
    QFont font = QApplication::font();
    font.setFamilies(gothicfamilies());
    QApplication::setFont(font);

    QWidget window;
    window.resize(580, 401); // 8700 x 6015 twips
    QLabel label(QStringLiteral(u"ｘとｙの関係は？"), &window);
    label.setFont(gothic(13.5));
    label.move(192, 144); // where the main window's frame has its caption
    window.show();
    return app.exec();
}
