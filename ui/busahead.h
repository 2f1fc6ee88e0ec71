#pragma once

#include <thread>

// Qt's screen-reader bridge connects to the session bus the first time a
// control changes, in the middle of building the main window, and waits
// there until the bus has answered. Made on a thread of its own as soon as
// the application object exists, the connection is ready (or known to be
// missing) by then. Call after QApplication is made; join before its event
// loop runs.
std::jthread connectbusahead();
