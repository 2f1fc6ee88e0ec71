#pragma once

// The game controller of the main window.
//
// A game, in the order of calls:
//   load()        once at start-up: timer stopped, x tables, answer buttons
//                 disabled (2 and 3 hidden for good), range 0 checked.
//   startgame()   marks cleared, answers enabled, score " 0", then
//   newquestion() points "10", timer at 2000 ms, question label 第 n 問,
//                 a new table drawn for the current range.
//   tick()        every 2 s: points one lower; the eleventh tick (22 s)
//                 marks the question "×", beeps and stops the timer, then
//                 opens the next question or, after the fifth, ends the game.
// Extra time (Module1::timefactor) stretches the whole countdown: a tick every
// 2 s × factor, the time-out at 22 s × factor; the points still fall from 10
// to 0, so scores stay on the same scale.
//   judge(i)      answer button i: "○" and the shown points added to the
//                 score when right, "×" when wrong; timer stopped, beep; the
//                 next question, or after the fifth the end of the game.
//   endgame()     lastscore = the score; the ranking window shown modally.
//                 A game ended by an answer then shows the restart notice; a
//                 game ended by time-out does not.
// startgame() is accepted at any moment, also in the middle of a question.
//
// Range selection: selectrange(i) from the x-values menu (silent when the
// checked range is chosen again), nextrange() from the range button (always
// steps and announces, and freezes the countdown of an open question).

#include "gamewindow.h"
#include "module1.h"
#include "notice.h"
#include "question.h"
#include "randomsource.h"

#include <QString>
#include <QStringList>
#include <array>

class game {
public:
    game(gamewindow &window, notices &box, randomsource &rnd, Module1 &shared);

    void load();
    void startgame();
    void newquestion();
    void tick();
    void judge(int i);
    void endgame();
    void selectrange(int i);
    void nextrange();
    int tickinterval() const; // ms between two ticks, with the extra time in force

    i16 qnum = 0;
    i16 points = 0;
    question q;
    std::array<QString, rangecount> rangenames;

    static constexpr int tickms = 2000;
    static constexpr int questions = 5;

private:
    void drawquestion();
    void setanswers(bool on);
    QString rangebuttontext() const;

    gamewindow &window;
    notices &box;
    randomsource &rnd;
    Module1 &shared;
};
