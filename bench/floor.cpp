// The floor of the start-up benchmark: the least a Qt Widgets program does to
// put a window on screen. Its window has the size of the game's client area so
// that both fill the same number of pixels.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(580, 401); // 8700 x 6015 twips
    window.show();
    return app.exec();
}
