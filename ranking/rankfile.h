#pragma once

// The ranking file "tovak.rnk": fixed records of 12 bytes, no header.
//
//   offset 0, 10 bytes  name, code page 932, left-aligned, space-filled
//   offset 10, 2 bytes  score, 16-bit signed, little-endian
//
// Record n holds slot n - 1, slot = range * 5 + place. Records 1..20 are the
// four best-five lists, record 21 is carried along unread by anyone, records
// 22..75 are written blank. Nothing here keeps the file open: a read takes
// what is there, and every change reads the file afresh under its lock and
// writes it so that a crash, a kill or a full disk never leaves a torn list
// (rankstore.h), and games ending together each keep their entry.

#include "int16.h"
#include "rankstore.h"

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

// Slots 0..20. A record that the file does not hold completely, or any record
// of a file that cannot be read, is blank().
records read(const QString &path);

// Under the file's lock: reads slots 0..20 as the file holds them now and
// lets edit change them. When edit returns true records 1..75 are written:
// slots 0..20 (each name cut or space-filled to 10 bytes), records 22..75 ten
// spaces and 0; whatever the file holds past record 75 stays. Unless stored,
// the file is as it was; why (when given) says what failed where.
rankstore::outcome update(const QString &path, const std::function<bool(records &)> &edit,
                          rankstore::failure *why = nullptr);

// Under the file's lock: records 1..20 become ten spaces and 0, every byte
// from record 21 on stays.
rankstore::outcome reset(const QString &path, rankstore::failure *why = nullptr);

// A name in its 10-byte field: code page 932, cut after the last whole
// character that fits, then space-filled. The few characters that a Japanese
// input method on Linux types under other code points than Windows does
// (〜 U+301C for ～ U+FF5E, − U+2212 for － U+FF0D, ...) are stored as the
// code page's own; a character the code page lacks is stored as "?".
QByteArray encodename(const QString &name);

// A name field as the list shows it: the bytes before the first zero byte,
// decoded; a double-byte character cut off at the end of the field is dropped.
QString decodename(const QByteArray &field);

} // namespace rankfile
