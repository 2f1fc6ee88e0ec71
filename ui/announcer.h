#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QAccessibleInterface;

// Speaks a short message without moving the focus: a notification object
// that shows itself anew with each message, which screen readers read out.
// Messages given in one turn of the event loop ("正解", then "第2問") are
// read as one, so that the second does not cut off the first.
class announcer final : public QObject {
    Q_OBJECT
public:
    explicit announcer(QObject *parent);
    void say(const QString &message);
    QString text() const { return last; } // what was announced last

    // What a screen reader finds for o when o is an announcer, else nullptr.
    static QAccessibleInterface *accessible(QObject *o);

private:
    void flush();
    QStringList waiting;
    QString last;
};
