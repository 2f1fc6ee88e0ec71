#pragma once

#include <QProxyStyle>

// The application's style: the platform's own, except that the menu bar's
// extension arrow (shown only when the bar is too narrow for its menus,
// which the main window never is) is made the first time it is drawn. Every
// QMenuBar asks for it when it is built, and making it reads two image files
// through a reader that loads every image format plugin to learn their
// format: two milliseconds before the main window can open.
//
// A command button with the focus shows it as a dotted rectangle inside its
// edges, from the moment it has it (the window's first focus too, not only
// once a key has moved it), and is otherwise drawn as the platform draws it.
class appstyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    // A button in colours of its own (a style sheet draws it) asks for its
    // focus here.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

// The focus's dotted rectangle inside a button's edges, in the colour of its text.
void focusring(QPainter *painter, const QRect &button, const QColor &ink);
