#pragma once

// The ranking file "tovak.rnk": fixed records of 12 bytes, no header.
//
//   offset 0, 10 bytes  name, code page 932, left-aligned, space-filled
//   offset 10, 2 bytes  score, 16-bit signed, little-endian
//
// Record n holds slot n - 1, slot = range * 5 + place. Records 1..20 are the
// four best-five lists, record 21 is carried along unread by anyone, records
// 22..75 are written blank. This is the format only: the file on disk is kept
// by rankstore.h, which rewrites it from the class's commits.

#include "int16.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

namespace rankfile {

constexpr int recordsize = 12;
constexpr int namesize = 10;
constexpr int readslots = 21;  // slots 0..20 are read at every load
constexpr int savedslots = 75; // a save writes records 1..75
constexpr int resetslots = 20; // a reset blanks the four lists, records 1..20

struct record {
    QByteArray name; // exactly namesize bytes
    i16 score = 0;
};

// A slot never written: ten zero bytes and 0.
record blank();

using records = std::array<record, readslots>;

// Slots 0..20 of a file's bytes. A record that the bytes do not hold
// completely is blank().
records parse(const QByteArray &bytes);

// The 900 bytes a save writes: slots 0..20 (each name cut or space-filled to
// 10 bytes), then records 22..75 as ten spaces and 0.
QByteArray compose(const records &table);

// A reset's blanks: ten spaces and 0.
record spaced();

// The score placed in the best five of range, as the ranking window places
// it: at the first place whose score is at most score, so above an equal
// older one; the places under it move down and the old fifth drops out. The
// slot taken, or -1 when the score misses the list.
int place(records &table, int range, i16 score, const QByteArray &name);

// A name in its 10-byte field: code page 932, cut after the last whole
// character that fits, then space-filled. The few characters that a Japanese
// input method on Linux types under other code points than Windows does
// (〜 U+301C for ～ U+FF5E, − U+2212 for － U+FF0D, ...) are stored as the
// code page's own; a character the code page lacks is stored as "?".
QByteArray encodename(const QString &name);

// A name field as the list shows it: the bytes before the first zero byte,
// decoded; a double-byte character cut off at the end of the field is dropped.
QString decodename(const QByteArray &field);

// Text as a terminal or a window may show it: every control character (an
// escape, a line break, C1 controls from stray bytes) and every mark that
// reorders a line is replaced by U+FFFD, so that a name can neither steer a
// terminal nor split or turn a line, and the replacement shows where.
QString visible(const QString &text);

// A name field as a terminal or a window shows it: visible(decodename()).
QString showname(const QByteArray &field);

} // namespace rankfile
