#pragma once

// Keeps Qt from telling the terminal what does not matter to this program:
// call before the application object is made.
void quietqt();
