#pragma once

// Every failure of the ranking's file work is a rankstore::failure record
// (the step, the path, the folder, errno, what stands in the way and whose
// it is); this turns one into words, for all who tell it: the pupil's
// notices, the command line and the teacher's set-up. The sentences are
// Japanese (notes::reason() for errno); the system's own English words
// follow in brackets only, for whoever looks after the computers.

#include "rankstore.h"

#include <QString>

namespace failtext {

// A record of a step that failed with errno on path.
rankstore::failure failed(const QString &step, const QString &path, int error, const QString &folder = {});

// The reason in a teacher's words: a named folder without its list told as
// such, otherwise notes::reason() of errno (readreason() for a step that
// reads), then the file that stands in the way and its owner.
QString reason(const rankstore::failure &why, const QString &list = {});

// The folder the failure concerns: the record's, else the list's.
QString folder(const rankstore::failure &why, const QString &list = {});

// "step path: strerror", in English.
QString detail(const rankstore::failure &why, const QString &list = {});

// A line of the set-up or the command line: "lead：reason（detail）".
QString line(const QString &lead, const rankstore::failure &why, const QString &list = {});

// One line to standard error: "tovak: what failed: detail (owner: ...)".
void log(const char *what, const rankstore::failure &why, const QString &list = {});

} // namespace failtext
