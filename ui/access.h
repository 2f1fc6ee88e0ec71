#pragma once

// What a screen reader finds in the windows. The controls keep their looks;
// only what they say through Qt's accessibility changes: the main window's
// cells form one table of two rows (ｘ, ｙ) and five columns, each label
// says what it holds ("点数 9", "2問目 × 不正解"), the ranking window reads
// row by row ("1位 たろう 45点"), and the game's moments are announced.

#include <QObject>
#include <QString>
#include <QStringList>

namespace reader {

// Installs the interfaces for the game's windows; once per process is enough,
// more calls do nothing.
void install();

// Tells a reader that o's name has changed where Qt does not (a name made
// from another control's text).
void changed(QObject *o);

// A shown number as it is read out: without the sign's space, with a true
// minus sign (a reader may skip a hyphen as punctuation). Other texts
// ("×", "") are kept as they are.
QString spoken(const QString &shown);

QString cellname(const QString &header, const QString &shown); // "ｘ −2", "ｙ ×"
QString pointsname(const QString &shown);                      // "点数 9"
QString scorename(const QString &shown);                       // "得点 23"
QString markname(int i, const QString &shown);                 // "1問目 ○ 正解", "3問目 まだ"
QString rankname(const QString &rank, const QString &name, const QString &score); // "1位 たろう 45点"

} // namespace reader

// The table of the main window, which has no widget of its own: its cells
// and headers are labels of the window.
class mondaitable final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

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

private:
    void flush();
    QStringList waiting;
    QString last;
};
