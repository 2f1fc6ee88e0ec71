#pragma once

#include "filethread.h"
#include "form1.h"
#include "greeting.h"
#include "heldnotices.h"
#include "module1.h"
#include "notice.h"
#include "randomsource.h"
#include "rankplace.h"

#include <QObject>
#include <QPointer>
#include <memory>

class Form2;
class Form3;
class QWindow;

// One run of the game: the main window, and what goes on around it. It owns
// the notices every window shows (held while open, heldnotices), the ranking
// window's file work, the help window and the ranking window, and the start
// notice's greeting.
//
// The ranking window comes in two ways: as a modal window at a game's end
// (showranking(), which returns once it has closed; while a notice is open
// it comes after the last one has closed), and as an ordinary window for
// viewing (viewlist()). A game that ends while the list is viewed closes
// the viewed window and loads the ranking window anew to place the score.
// After a game's ranking window the start notice comes first, then the
// game's restart notice; a name stored without a notice against it is told
// to a screen reader with that start notice.
class gamerun final : public QObject, public mainasks {
    Q_OBJECT
public:
    // programdir: where the ranking file lies. work: where the ranking
    // window's file work runs, a thread of the run's own unless given.
    gamerun(Module1 &shared, notices &box, randomsource &rnd, rankplace programdir = rankplace(),
            filework *work = nullptr);
    ~gamerun() override;

    Form1 &window() { return *main; }
    // The main window in the middle of its screen, and on it.
    void show();

    // mainasks
    void showranking() override;
    void viewlist() override;
    void showhelp() override;
    void quit() override;

private:
    using where = greeting::where;
    void startnotice();
    where whose(const QWindow *w) const;
    Form3 *loadranking();
    void showdueranking();

    Module1 &shared;
    heldnotices box; // every notice of the program, the ranking window's too
    rankplace programdir;
    std::unique_ptr<filethread> ownwork;
    filework &work;
    std::unique_ptr<Form1> main;
    std::unique_ptr<Form2> form2;
    QPointer<Form3> form3;
    greeting *greeter = nullptr; // the start notice's rules
    bool rankingdue = false;     // a game has ended while a notice was open
    i16 duescore = 0;            // that game's score
    bool inranking = false;      // the modal ranking window is open
};
