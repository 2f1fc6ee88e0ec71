#pragma once

// The ranking file "tovak.rnk": fixed records of 12 bytes, no header.
//
//   offset 0, 10 bytes  name, code page 932, left-aligned, space-filled
//   offset 10, 2 bytes  score, 16-bit signed, little-endian
//
// Record n holds slot n - 1, slot = range * 5 + place. Records 1..20 are the
// four best-five lists, record 21 is carried along unread by anyone, records
// 22..75 are written blank. Nothing here keeps the file open: a read takes
// what is there, and every write replaces the whole file through QSaveFile, so
// a crash, a kill or a full disk leaves the previous file as it was.

#include "int16.h"

#include <QByteArray>
#include <QString>
#include <array>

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

// Slots 0..20. A record that the file does not hold completely, or any record
// of a file that cannot be read, is blank().
std::array<record, readslots> read(const QString &path);

// Replaces the file by records 1..75: slots 0..20 from the tables (each name
// cut or space-filled to 10 bytes), records 22..75 ten spaces and 0 whatever
// the tables hold there, then whatever the old file held past record 75.
// False when the new file could not be stored; the old one is then unchanged.
bool save(const QString &path, const std::array<i16, savedslots> &scores,
          const std::array<QByteArray, savedslots> &names);

// Replaces records 1..20 by ten spaces and 0 and keeps every byte from record
// 21 on. False when that could not be stored; the old file is then unchanged.
bool reset(const QString &path);

// A name in its 10-byte field: code page 932, cut after the last whole
// character that fits, then space-filled. A character the code page lacks is
// stored as "?".
QByteArray encodename(const QString &name);

// A name field as the list shows it: the bytes before the first zero byte,
// decoded; a double-byte character cut off at the end of the field is dropped.
QString decodename(const QByteArray &field);

} // namespace rankfile

// Full path of the ranking file for a program in programdir: "tovak.rnk" there
// when it can be written there; otherwise in the per-user data location,
// created when missing. When neither can be written, the first of the two that
// holds a readable file, so the lists can at least be shown (saves will then
// fail and say so). Checked afresh at each call; leaves nothing behind.
QString rankingpath(const QString &programdir);
