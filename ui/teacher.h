#pragma once

// The teacher's commands on the class list, run from a terminal with no
// display: a new term, a backup, a restore, who saved each place. Each
// works on the list the game would use (rankingpath() of programdir and the
// folder of the command line), and only for who may reset it there
// (rankstore::mayreset: root or the owner of the list's folder); anyone else
// is told why and nothing is read or written.
//
// Every file call runs in a child process (inchild()), so that a file server
// that stops answering ends the command at deadlinems with a line saying
// so. A question (y to go on) is asked between the check and the work, in
// this process, unless --yes. Backups are 900-byte lists, the format
// earlier versions read, made under a new name beside the list
// ("tovak.rnk.backup-<date>-<time>", never over an existing file).
//
// Each returns the exit code: 0 done, 1 refused, declined or failed (the
// reason on standard error).

#include "commandline.h"
#include "rankfile.h"
#include "rankstore.h"

#include <QString>
#include <cstdio>

namespace teacher {

// --new-term: a backup, then rankstore::reset(). answers: where the answer
// to the question is read from.
int newterm(const commandline &line, const QString &programdir, int deadlinems, FILE *answers = stdin);

// --backup FILE: the list in the 900-byte format to a new FILE.
int backup(const commandline &line, const QString &programdir, int deadlinems);

// --restore FILE: FILE (a list of at most 900 bytes) made the list, whole
// or not at all (rankstore::restore()), the list before it backed up first.
int restore(const commandline &line, const QString &programdir, int deadlinems, FILE *answers = stdin);

// --print-rankings --details: each place with the account, the computer and
// the time of the game that saved it, or what else it came from.
int details(const commandline &line, const QString &programdir, int deadlinems);

// What --details shows after a place's score: the account, the computer and
// the local time of a game's save; that a counted file was not made by a
// game, with what it tells of itself; that a place holding a name or score
// came from the list as it was before (or as restored); nothing for an
// empty place.
QString originnote(const rankfile::record &place, const rankstore::origin &from);

// A name beside list for its backup that nothing holds yet, for the time now.
QString backupname(const QString &list);

} // namespace teacher
