#pragma once

#include <QString>

// What the ranking tables need of the ranking window.
class rankwindow {
public:
    virtual ~rankwindow() = default;
    virtual void setjikan9(const QString &t) = 0; // this game's score
    virtual void showprompt(bool on) = 0;         // name prompt Label6 and name box Text1
    virtual QString text1() const = 0;            // the name box's text
    virtual void unload() = 0;                    // close and destroy the window
    // The tables are read and the score is placed: build the rows from
    // rankscores and shownname(). Called once per load, before any notice
    // about the load; not called when the read did not end in time.
    virtual void loaded() = 0;
    // A commit or reset runs its file work (on: true) or it is over. While
    // on, "戻る", Enter and "初期化" do nothing (the tables ignore them too);
    // the window keeps painting and may say that it is saving.
    virtual void busy(bool on) = 0;
};
