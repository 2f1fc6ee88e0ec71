#pragma once

// A start without a usable display (a root shell after su -, SSH without X
// forwarding, a DISPLAY whose server is gone) ends with a Japanese line of
// the program's own and nodisplaycode, never with Qt's abort.
//
// Call guardplatform() right before the application object that connects to
// the display is made, and platformready() right after: in between, Qt's
// fatal message about its platform ends the program so; its other messages
// of that moment are held and passed on once the platform stands.

#include <QString>

constexpr int nodisplaycode = 3;

void guardplatform();
void platformready();

// What the terminal is told: that the game needs the desktop session, and
// which of the teacher's commands work without one. For the environment as
// it is now.
QString nodisplaytext();
