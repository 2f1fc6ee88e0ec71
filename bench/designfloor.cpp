// The third floor of the start-up benchmark: a program that shows what the
// main window's first frame shows and no more. It starts as the game does
// (as labelfloor.cpp), shows a window of the main window's size on its colour
// with one label for each distinct font (size and weight) the first frame
// paints, each carrying the game's own texts in it (so that the same glyphs
// are rasterized), and then the start notice, the same message box with its
// icon, once the window has painted.
//
// The fonts come from the main window's design table: every control that
// shows a text at start, in its own font or, with none, in the window's;
// and the menu bar's captions in the application font.
#include "controls.h"
#include "fonts.h"
#include "layout.h"
#include "messagebox.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>

namespace l = layout::form1;

namespace {

// (points, bold) -> where the first control in that font stands, and the
// texts of all of them, a line each.
using fontkey = std::pair<double, bool>;
struct painted {
    QRect place;
    QString texts;
};

// in: where the control's container stands in the client area.
void add(std::map<fontkey, painted> &fonts, const layout::control &c, QPoint in = {})
{
    if (c.text[0] == 0)
        return; // empty at start: nothing of its font is painted
    const double points = c.points > 0 ? c.points : l::Form1.points;
    const auto [at, made] = fonts.try_emplace(fontkey{points, c.points > 0 && c.bold}, painted{place(c).translated(in), text(c)});
    if (!made)
        at->second.texts += u'\n' + text(c);
}

std::map<fontkey, painted> firstframefonts()
{
    std::map<fontkey, painted> fonts;
    for (const auto &c : l::mondai)
        add(fonts, c);
    for (const layout::control *c : {&l::Label1, &l::Label2, &l::Label3, &l::Label4, &l::monbang})
        add(fonts, *c);
    for (const auto &c : l::bango)
        add(fonts, c);
    for (const auto &c : l::sikiyo)
        add(fonts, c);
    add(fonts, l::tokuten);
    add(fonts, l::tokutenyo);
    add(fonts, l::Frame1);
    for (const auto &c : l::kotae)
        add(fonts, c, place(l::Frame1).topLeft());
    for (const layout::control *c : {&l::Command1, &l::Command3, &l::helpyo, &l::Command5})
        add(fonts, *c);
    return fonts;
}

// Shows the notice once the window has painted, as the game's greeting does.
class firstpaint final : public QObject {
public:
    explicit firstpaint(std::function<void()> then) : then(std::move(then)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, then);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> then;
};

} // namespace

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
    const int width = layout::px(l::Form1.width), client = layout::px(l::Form1.height);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, QColor::fromRgb(QRgb(l::Form1.back)));
    window.setPalette(p);
    window.setAutoFillBackground(true);

    // The menu bar's captions (the main window's menus), in the application
    // font, in a strip as high as the main window's menu bar (18 px in Qt's
    // Fusion style).
    auto *menu = new QLabel(QStringLiteral(u"ゲーム　ｘの値　ヘルプ"), &window);
    menu->adjustSize();
    const int top = 18;
    menu->move(8, (top - menu->height()) / 2);
    for (const auto &[key, p] : firstframefonts()) {
        auto *label = new QLabel(p.texts, &window);
        label->setFont(gothic(key.first, key.second));
        label->adjustSize();
        label->move(p.place.topLeft() + QPoint(0, top));
    }
    window.setFixedSize(width, top + client);

    messagebox box;
    firstpaint notice([&box] { box.show(notes::start()); });
    window.installEventFilter(&notice);
    window.show();
    return app.exec();
}
