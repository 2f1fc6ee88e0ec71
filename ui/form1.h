#pragma once

#include "asking.h"
#include "game.h"
#include "bell.h"
#include "laterbell.h"
#include "gamewindow.h"
#include "greeting.h"
#include "heldnotices.h"
#include "module1.h"
#include "notice.h"
#include "pointslabel.h"
#include "randomsource.h"
#include "filethread.h"
#include "rankplace.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QTimer;
class QWindow;
class announcer;
class Form2;
class Form3;

// The main window: the table, the answer buttons, the points and the score,
// the menus. Its events go to the game controller; it shows the help window
// and the ranking window, and the start notice each time it becomes active
// coming from one of them.
class Form1 final : public QMainWindow, public gamewindow {
    Q_OBJECT
public:
    // programdir: where the ranking file lies. work: where the ranking
    // window's file work runs, a thread of the window's own unless given.
    Form1(Module1 &shared, notices &box, randomsource &rnd, rankplace programdir = rankplace(),
          filework *work = nullptr);
    ~Form1() override;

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
    // Shows the ranking window as a modal window; returns once it has closed.
    // Asked while a notice is open, it returns at once, and the window comes
    // when the last notice has closed.
    void showranking() override;

    void viewlist(); // the score button and "一覧": the list, placing nothing
    void showhelp();
    void quit();     // "終了": the program ends at once, saving nothing
    // The bell the game rings; the desktop's unless a test sets another.
    void setbell(bell &b) { ringer->setbell(b); }
    // Places the window, its frame counted, in the middle of its screen's free
    // area; called before the window is first shown.
    void centreonscreen();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // The keys a pupil answers and asks with, wherever the focus is in the
    // window: 1, 2, 3 the visible answers; R the last announcement again,
    // T the table, P the points left.
    void keyPressEvent(QKeyEvent *e) override;

private:
    using where = greeting::where;
    void build();
    void menus();
    void startnotice();
    where whose(const QWindow *w) const;
    Form3 *loadranking();
    void showdueranking();

    Module1 &shared;
    heldnotices box; // every notice of the program, the ranking window's too
    rankplace programdir;
    std::unique_ptr<filethread> ownwork;
    filework &work;
    game engine;
    std::unique_ptr<Form2> form2;
    QPointer<Form3> form3;
    greeting *greeter = nullptr; // the start notice's rules
    bool rankingdue = false; // a game has ended while a notice was open
    i16 duescore = 0;        // that game's score
    bool inranking = false;  // the modal ranking window is open
    bool answered = false;   // an answer button was clicked: its mark comes next
    bool loaded = false;     // start-up has set the controls: changes are announced from now
    bool played = false;     // a game has been started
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
