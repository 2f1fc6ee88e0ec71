#pragma once

#include <QIcon>

// The program's icon, as every one of its windows shows it: the 48 px PNG
// compiled into the program (a null icon when the build left it out).
QIcon appicon();
