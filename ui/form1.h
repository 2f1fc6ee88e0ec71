#pragma once

#include "asking.h"
#include "game.h"
#include "bell.h"
#include "laterbell.h"
#include "gamewindow.h"
#include "module1.h"
#include "notice.h"
#include "pointslabel.h"
#include "randomsource.h"

#include <QWidget>
#include <array>
#include <optional>

class QAction;
class QMenuBar;
class QLabel;
class QPushButton;
class QTimer;
class announcer;

// What the main window's buttons, menu items and frame, and the game's end,
// ask of the windows around it (gamerun).
class mainasks {
public:
    virtual ~mainasks() = default;
    // A game has ended: the ranking window as a modal window, placing the
    // score; returns once it has closed.
    virtual void showranking() = 0;
    virtual void viewlist() = 0; // the score button and "一覧": the list, placing nothing
    virtual void showhelp() = 0;
    virtual void quit() = 0;     // "終了" and the frame: the program ends at once, saving nothing
};

// The main window: the table, the answer buttons, the points and the score,
// the menus. Its events go to the game controller, and what it shows the
// game's window interface sets; what a screen reader says of it goes through
// ui/reader. The other windows are asked for through asks.
class Form1 final : public QWidget, public gamewindow {
    Q_OBJECT
public:
    // box: the notices of the game, as the windows around hold them.
    Form1(Module1 &shared, notices &box, randomsource &rnd, mainasks &asks);

    // gamewindow
    void settokuten(const QString &t) override;
    QString tokuten() const override;
    void settokutenyo(const QString &t) override;
    QString tokutenyo() const override;
    void setsikiyo(int i, const QString &t) override;
    void setmonbang(const QString &t) override;
    void setmondai(int i, const QString &t) override;
    void enablekotae(int i, bool on) override;
    void showkotae(int i, bool on) override;
    void setinterval(int ms) override;
    void setrangecheck(int i, bool on) override;
    void setrangebutton(const QString &t) override;
    void beep() override;
    void asked(i16 qnum, i16 xrange, const std::array<i16, 5> &x, const std::array<std::optional<double>, 5> &y) override;
    void counted(i16 points) override;
    void scored(i16 score) override;
    // The game has ended: no question is open from now, and the windows
    // around show the ranking window.
    void showranking() override;

    // The bell the game rings; the desktop's unless a test sets another.
    void setbell(bell &b) { ringer->setbell(b); }
    // Whether a game has been started in this run.
    bool played() const { return started; }

    // The client area under the menu bar, where the design's controls stand.
    QWidget *centralWidget() const { return client; }
    QMenuBar *menuBar() const { return bar; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // The keys a pupil answers and asks with, wherever the focus is in the
    // window: 1, 2, 3 the visible answers; R the last announcement again,
    // T the table, P the points left.
    void keyPressEvent(QKeyEvent *e) override;

private:
    void build();
    void menus();
    void startgame();

    Module1 &shared;
    mainasks &asks;
    QMenuBar *bar = nullptr;
    QWidget *client = nullptr;
    game engine;
    bool answered = false;   // an answer button was clicked: its mark comes next
    bool loaded = false;     // start-up has set the controls: changes are announced from now
    bool started = false;    // a game has been started
    QTimer *waker = nullptr; // wakes the event loop just before a question's time-out
    static constexpr int wakeahead = 20; // ms
    bool warmed = false;     // the marks' glyphs have been drawn once
    announcer *voice = nullptr; // what a screen reader reads out without the focus moving
    asking said;                // what it says of the open question
    std::optional<pointslabel> points;
    desktopbell desktop;
    laterbell *ringer = nullptr; // rings after the repaint

    struct {
        std::array<QLabel *, 10> mondai;
        QLabel *Label1, *Label2, *Label3, *Label4, *monbang, *tokuten;
        std::array<QLabel *, 5> bango, sikiyo;
        QWidget *Frame1;
        std::array<QPushButton *, 5> kotae;
        QPushButton *tokutenyo, *Command1, *Command3, *helpyo, *Command5;
        QTimer *Timer1;
        QAction *m1a, *m1c, *m1d, *m5c;
        std::array<QAction *, 4> en;
    } ui;
};
