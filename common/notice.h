#pragma once

// A notice is a modal message box described as a value, so that the window
// shows it and a test reads exactly what the player would have seen. A line
// break inside a text is a single carriage return.

#include <QString>

struct notice {
    enum icon { exclamation, question };
    enum buttons { ok, okcancel };
    enum answer { okbutton, cancelbutton };

    QString text;
    QString title;
    icon kind = exclamation;
    buttons choice = ok;
    answer defaultbutton = okbutton;

    bool operator==(const notice &) const = default;
};

// Whatever shows notices: message boxes in the program, a script in tests.
class notices {
public:
    virtual ~notices() = default;
    virtual notice::answer show(const notice &n) = 0;
};

// Every notice the program can show.
namespace notes {
notice start();
notice restart();
notice rangechange(const QString &rangename);
notice resetquestion();
notice cannotsave();
notice cannotreset();
// Another game held the shared list for too long; nothing was written.
notice busysave();
notice busyreset();
} // namespace notes
