#pragma once

// Controls made from their layout entries.

#include "layout.h"

#include <QLabel>
#include <QLine>
#include <QPen>
#include <QPushButton>
#include <QWidget>

class QKeyEvent;
class QLineEdit;

QString text(const layout::control &c);
QRect place(const layout::control &c); // in pixels, inside the control's container

// Geometry, object name, font, colours and alignment of an entry.
void dress(QWidget *w, const layout::control &c);

QLabel *makelabel(QWidget *parent, const layout::control &c);

// A label whose text wraps within its width, one line every em. The Gothic
// face the windows were laid out in sets its lines one em apart; its
// stand-ins set them wider, and the last line of a full label would fall
// out of it.
class wraplabel final : public QLabel {
public:
    using QLabel::QLabel;
    int textheight() const; // pixels the lines of the wrapped text take, one em each

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void layout(class QTextLayout &t) const;
};
wraplabel *makewraplabel(QWidget *parent, const layout::control &c);
// A command button that Enter (the main keys' or the keypad's) presses when
// it has the focus, in every window, as Space does. Qt gives Enter to
// buttons only inside dialogs.
class pushbutton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
QPushButton *makebutton(QWidget *parent, const layout::control &c);
QLineEdit *makeedit(QWidget *parent, const layout::control &c);

// A top-level window's caption, object name, fixed client size and background.
void dresswindow(QWidget *client, const layout::window &w);

// A straight line over the controls it crosses, in the width of its pen with
// round ends, as a thick line is drawn on a form. It takes no mouse clicks.
class lineshape final : public QWidget {
public:
    lineshape(QWidget *parent, const layout::line &l);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLine along; // in this widget's coordinates
    QPen pen;
};
