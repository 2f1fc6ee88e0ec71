// The second floor of the start-up benchmark: what any Qt Widgets program
// that writes Japanese pays to put a window on screen. Built as the first
// floor (floor.cpp), a window of the game's client size, with one label in
// the game's Gothic face at the main window's size: the font database,
// one font engine and the first glyphs.
#include "fonts.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(580, 401); // 8700 x 6015 twips
    QLabel label(QStringLiteral(u"ｘとｙの関係は？"), &window);
    label.setFont(gothic(13.5));
    label.move(192, 144); // the frame's caption: (2880, 2160) twips
    window.show();
    return app.exec();
}
