#pragma once

#include "int16.h"

#include <QString>
#include <array>
#include <optional>

// What the game needs of its main window. The Qt window implements it; the
// tests drive the game against a recording fake.
class gamewindow {
public:
    virtual ~gamewindow() = default;

    virtual void settokuten(const QString &t) = 0;   // points label
    virtual QString tokuten() const = 0;
    virtual void settokutenyo(const QString &t) = 0; // score button: the running score
    virtual QString tokutenyo() const = 0;
    virtual void setsikiyo(int i, const QString &t) = 0; // result mark of question i + 1
    virtual void setmonbang(const QString &t) = 0;       // question label
    virtual void setmondai(int i, const QString &t) = 0; // table cell, 0..4 x row, 5..9 y row
    virtual void enablekotae(int i, bool on) = 0;        // answer button
    virtual void showkotae(int i, bool on) = 0;
    virtual void setinterval(int ms) = 0;                // Timer1; 0 stops it
    virtual void setrangecheck(int i, bool on) = 0;      // check mark of menu item en(i)
    virtual void setrangebutton(const QString &t) = 0;   // text of Command3
    virtual void beep() = 0;
    // The values behind the texts, for what a screen reader says: a question
    // has opened (its number, the range it was drawn in and its table; a y
    // that does not exist is empty), and the points as they now stand.
    virtual void asked(i16 qnum, i16 xrange, const std::array<i16, 5> &x, const std::array<std::optional<double>, 5> &y) = 0;
    virtual void counted(i16 points) = 0;
    virtual void scored(i16 score) = 0; // the running score, as the score button shows it
    // Shows the ranking window as a modal window; returns once it has closed.
    virtual void showranking() = 0;
};
