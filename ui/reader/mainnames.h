#pragma once

class QWidget;

// The names a screen reader says for the main window's controls and menus
// where they show kanji or full-width letters, in the words of spoken.h; the
// controls are found by their layout names, the menus' items by their
// object names.
namespace reader {

// Once, when start-up has set the controls: w the window, client the area
// under its menu bar.
void namemain(QWidget *w, QWidget *client);
// The answers by their key and meaning: keys 1, 2 and 3 stand for the
// visible answers in their order. Again each time one is shown or hidden.
void nameanswers(QWidget *client);

} // namespace reader
