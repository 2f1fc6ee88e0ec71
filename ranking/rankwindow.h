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
};
