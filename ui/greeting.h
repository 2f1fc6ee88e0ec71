#pragma once

#include <QObject>
#include <functional>

class QWidget;
class QWindow;

// When the main window greets the player with the start notice: once its
// first paint is on the screen, and each time it becomes the active window
// coming from the help or the ranking window. Notices, menus and other
// programs are not windows of the game: their coming and going changes
// nothing, so that coming back from them shows nothing.
class greeting final : public QObject {
    Q_OBJECT
public:
    enum class where { elsewhere, main, help, ranking }; // where the player's focus is

    // painted: the widget whose first paint puts the main window's pixels on
    // the screen; whose: which of the game's windows a window is; greet: shows the
    // notice; waiting: whether a game's ranking window is due or open, whose
    // end gives the greeting itself.
    greeting(QWidget *main, QWidget *painted, std::function<where(const QWindow *)> whose, std::function<void()> greet,
             std::function<bool()> waiting);

    // The window the player was in last, of the game's own.
    where last() const { return lastactive; }
    // The player is back in the main window and has been greeted already.
    void greeted() { lastactive = where::main; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void focuswindow(QWindow *w);
    void firstshown(); // the main window is shown for the first time

    QWidget *main;
    QWidget *painted;
    std::function<where(const QWindow *)> whose;
    std::function<void()> greet;
    std::function<bool()> waiting;
    where lastactive = where::elsewhere;
    bool shownonce = false;
};
