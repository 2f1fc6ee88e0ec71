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

// What the game announces, in kana and digits: the Japanese voice a desktop
// may have (espeak-ng, the only one Debian ships) reads a kanji as the words
// "Chinese letter" and a full-width letter by its code, but kana and digits
// as they are read aloud in class. The words are kept short, without
// punctuation (read out as "マル", "コンマ" at a screen reader's usual level).

// A table value as it is read aloud: "マイナス2", "1てん5", "なし" for the
// blank "×" (no y for that x); empty for an empty cell.
QString said(const QString &shown);
// The table in reading order: each row's letter, then its values.
QString tablesaid(const QStringList &xrow, const QStringList &yrow); // "エックス マイナス2 … ワイ 4 …"
QString questionsaid(int n);              // "だい1もん"
QString pointssaid(const QString &shown); // "のこり 9てん"; "てんすう なし" when no number shows
QString rangesaid(const QString &shown);  // "ｘの値：－２～２": "エックスの はんい マイナス2から2"
QString resultsaid(const QString &mark, bool answered); // "せいかい", "ふせいかい", "じかんぎれ"

} // namespace reader
