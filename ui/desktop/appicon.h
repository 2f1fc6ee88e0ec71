#pragma once

#include <QIcon>

// The program's icon, as every one of its windows shows it: the 48 px PNG's
// pixels, compiled into the program.
QIcon appicon();
