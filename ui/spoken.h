#pragma once

// The words a screen reader says for what the windows show: numbers with a
// true minus sign and without the sign's space, each label with what it is.

#include <QString>
#include <QStringList>

namespace reader {

// A shown number as it is read out: without the sign's space, with a true
// minus sign (a reader may skip a hyphen as punctuation). Other texts
// ("×", "") are kept as they are.
QString spoken(const QString &shown);

// The parts that are not empty, a space between each two.
QString joined(const QStringList &parts);

QString cellname(const QString &header, const QString &shown); // "ｘ −2", "ｙ ×"
QString pointsname(const QString &shown);                      // "点数 9"
QString scorename(const QString &shown);                       // "得点 23"
QString markname(int i, const QString &shown);                 // "1問目 ○ 正解", "3問目 まだ"
QString rankname(const QString &rank, const QString &name, const QString &score); // "1位 たろう 45点"

} // namespace reader
