#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAccessibleEvent;
class QAccessibleInterface;

// The line of the window where the game's announcements appear to a screen
// reader; nothing of it is drawn. Readers present a notification inside a
// status line as a message, without first saying what kind of object it is.
class statusline final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// The line of text inside the notification that holds its message: a
// reader speaks it and shows it on a braille display (it takes a
// notification's text from the labels inside it, not from its name).
class announcementline final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// Speaks a short message without moving the focus: a notification object in
// the status line that shows itself anew with each message, which screen
// readers read out. What is said in one turn of the event loop ("せいかい",
// then the next question) goes out as one message, so that the second does
// not wait behind the first, nor cut it off.
//
// A reader speaks its messages one after another and cuts them only when a
// key is pressed. An automatic message given while the last one is still
// being spoken would come late, so sayifquiet() drops it; what a key asks
// for comes at once, since the key has cut what was being said.
class announcer final : public QObject {
    Q_OBJECT
public:
    explicit announcer(QObject *parent); // makes its status line in parent
    void say(const QString &message);
    // A part made when the turn's message goes out, from what the window
    // shows then.
    void saylater(std::function<QString()> part);
    // Says message unless the last announcement is, by a voice's speed,
    // still being spoken.
    void sayifquiet(const QString &message);
    QString text() const { return last; } // what was announced last

    // Milliseconds a voice at its usual speed takes for message.
    static int speakingms(const QString &message);
    // The clock the speaking is timed by, in milliseconds; a steady clock
    // unless a test sets another.
    void setclock(std::function<qint64()> ms) { clock = std::move(ms); }
    // Where the announcer's events go: to the screen reader, through Qt,
    // unless a test records them.
    void setsender(std::function<void(QAccessibleEvent *)> to) { send = std::move(to); }

    // What a screen reader finds for o when o is an announcer, its line or a
    // status line, else nullptr.
    static QAccessibleInterface *accessible(QObject *o);

private:
    void flush();
    QList<std::function<QString()>> waiting;
    QString last;
    std::function<qint64()> clock;
    std::function<void(QAccessibleEvent *)> send;
    qint64 lastat = 0; // when the last announcement went out, by clock
    int lastms = 0;    // its length, spoken
};
