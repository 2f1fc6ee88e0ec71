#pragma once

// What a screen reader finds in the windows. The controls keep their looks;
// only what they say through Qt's accessibility changes: the main window's
// cells form one table of two rows (ｘ, ｙ) and five columns (readertable),
// each label says what it holds ("点数 9", "2問目 × 不正解", in the words of
// spoken.h), the ranking window reads row by row ("1位 たろう 45点"), and
// the game's moments are announced (announcer). The controls are found by
// the names of their layout entries.

#include "spoken.h"

#include <QString>

class QAction;
class QObject;

namespace reader {

// Installs the interfaces for the game's windows; once per process is enough,
// more calls do nothing.
void install();

// Tells a reader that o's name has changed where Qt does not (a name made
// from another control's text).
void changed(QObject *o);

// The name a reader says for a menu item, where its caption holds kanji or
// full-width letters; its shown caption stays.
void setname(QAction *a, const QString &name);

// What a reader says of a notice as it opens: its text in words the voice
// can say, between what was told to come before and after it
// (withnextnotice()), which go with the next notice only.
void withnextnotice(const QString &before, const QString &after = QString());
QString noticewords(const notice &n);

} // namespace reader
