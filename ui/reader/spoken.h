#pragma once

// The words a screen reader says for the game, in kana and digits: the
// Japanese voice a desktop may have (espeak-ng, the only one Debian ships)
// reads a kanji as the words "Chinese letter", a full-width letter by its
// code and punctuation by its name, but kana and digits as they are read
// aloud in class. The words are kept short and without punctuation. They are
// made from the values the game holds (a question's numbers, the points, the
// range), never from the texts the windows show.

#include "notice.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace reader {

// The parts that are not empty, a space between each two.
QString joined(const QStringList &parts);

// A number as it is read aloud: "マイナス2", "1てん5"; none is "なし" (no y
// for that x).
QString said(std::optional<double> v);
// The table in reading order: each row's letter, then its values; the x row
// only when withx.
QString tablesaid(const std::array<qint16, 5> &x, const std::array<std::optional<double>, 5> &y, bool withx = true);
// The same, shorter as a question opens: an x row of whole numbers one
// apart (every fixed range's) is said by its ends, "エックス マイナス2から 2".
QString tableannounced(const std::array<qint16, 5> &x, const std::array<std::optional<double>, 5> &y, bool withx);
QString questionsaid(int n);   // "だい1もん"
QString pointssaid(int left);  // "のこり 9てん"
QString rangename(int range);  // "マイナス2から2", "ランダム"
QString rangesaid(int range);  // "エックスの はんい マイナス2から2"
QString resultsaid(const QString &mark, bool answered); // "せいかい", "ふせいかい", "じかんぎれ"

// The names the controls are read by.
QString answername(int i, int key); // "1 ひれい"; key 0: a hidden answer, no key
QString markname(int i, const QString &mark); // "1もんめ せいかい", "3もんめ まだ"
QString scorename(int score);                 // "とくてん 23"
QString cellname(int row, std::optional<double> v); // "エックス マイナス2", "ワイ なし"
QString keyssaid();                                 // which key answers what

// The ranking window.
QString rankname(int rank, const QString &name, std::optional<int> score); // "1い たろう 45てん"
QString promptsaid(int rank, int score); // the name prompt, with the score and its place
QString notplacedsaid(int score);        // the score that did not reach the list
QString savedsaid(const QString &name);  // the name stored

// A notice's title and text.
QString noticetitle(const notice &n);
QString noticetext(const notice &n);

// The help window's texts read aloud, one for each, the main window's keys
// last; and all of them.
QStringList helpparts();
QString helpsaid();
// The extra time a teacher granted, as the help window tells it: "じかん
// 2ばい 4びょうごとに 1てん さがり 44びょうで じかんぎれです"; empty at 1.
QString extratimesaid(double factor);

// Whether every character of t is one the voice reads as a word of the
// language: kana, digits, the prolonged sound mark, ASCII and spaces.
bool sayable(const QString &t);

} // namespace reader
