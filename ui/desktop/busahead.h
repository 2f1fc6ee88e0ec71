#pragma once

#include <thread>

// Qt's screen-reader bridge connects to the session bus the first time a
// control changes, in the middle of building the main window, and waits
// there until the bus has answered. Made on a thread of its own as soon as
// the application object exists, the connection is ready (or known to be
// missing) by then. Call after QApplication is made; join before its event
// loop runs.
std::jthread connectbusahead();

// Where no session bus is named (DBUS_SESSION_BUS_ADDRESS) and none lies in
// the runtime folder, as in a bare root shell or after su, libdbus would
// launch one: it forks the running game to exec dbus-launch, and that child
// can hang for good on a lock another of the game's threads held at the fork
// (it did, under the address sanitizer). So the user's standard bus is named
// in its place; connecting fails at once where there is none. A desktop
// session, where a screen reader runs, names its bus or keeps it in the
// runtime folder. Call before any thread starts: it changes the environment.
void namesessionbus();
