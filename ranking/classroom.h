#pragma once

// A class folder, made or repaired by the teacher as root in one command
// (tovak --setup-class FOLDER GROUP): every pupil of GROUP can add to the
// class list, none can stop, divert or rewrite it, nor a classmate's entry.
//
// What it leaves:
//   FOLDER                      root:GROUP 3775  sticky: a pupil can remove only their own files
//   FOLDER/tovak.rnk            root:GROUP 0664  the list earlier versions and teachers read
//   FOLDER/tovak.rnk.d          root:GROUP 3775  one file per save, each its pupil's own
//   FOLDER/tovak.rnk.d/base     root:GROUP 0444  the list as it was before the first save
//   FOLDER/tovak.rnk.d/accounts root:GROUP 0755  with a folder <uid> for each pupil of GROUP, his
//                                                own, where his saves go (rankstore::admit); a
//                                                pupil put in GROUP later gets his at the next run
// made beforehand, so that no pupil owns any of them; files a pupil made there
// before (the list, earlier versions' lock and copy) become root's or go.
// The group is made when missing; unless told not to, the system-wide setting
// "rankings" names FOLDER for every account of the computer.
//
// It refuses, changing nothing, what it cannot make safe: not run as root;
// FOLDER not absolute, a link or not a folder; GROUP not a plain name that
// groupadd takes (no '/', no ".."); a folder on the way to it that someone
// other than root owns or that its group or others may write without the
// sticky bit (they could put another folder in its place); a link on the way
// that is not root's; one of the store's names held by something else than
// its kind of file (a FIFO, a link, a directory, a list with a second hard
// link); before the first save, a list that no game wrote (the class's list
// would start from it); a full disk where something must still be made.
//
// It tells, one line each: what it made, changed or left; a list cut short
// or written over (then written again from the entries); per account, the
// files among the entries that can never count, which it removes (a pupil's
// flood goes so), and the other files beside the list, which it leaves; a
// game's temporary files left a day ago, which it removes; a full disk or
// an account's folder still holding more files than the store reads there
// (rankstore::readperaccount; problems: the teacher must act, and the
// command ends with 1). Run again on
// a sound folder, it changes nothing and says so. Failures are worded by
// failtext.h, in Japanese.
//
// Everything inside FOLDER is reached through the folder's open descriptor and
// changed through the file's own, never by name again, so a file swapped in
// meanwhile is not the one changed.

#include <QString>
#include <QStringList>

namespace classroom {

struct outcome {
    bool ok = false;
    QStringList lines;  // what was done or found, in a teacher's words
    QString refusal;    // why nothing could be done, when not ok
    int problems = 0;   // lines beginning "問題：": what the teacher must still put right
};

// folder: as typed (a relative one is refused). The setting goes to
// settingsfile().
outcome setup(const QString &folder, const QString &group, bool setting);

// The system-wide settings file the game reads first:
// tovak.org/somiruta.conf in the first folder of XDG_CONFIG_DIRS, else in
// /etc/xdg.
QString settingsfile();

// As root: "rankings=folder" in settingsfile(), its other keys kept, the
// file root's and 0644; what was done appended to lines. The reason it
// could not be written, or nothing.
QString writesetting(const QString &folder, QStringList &lines);

} // namespace classroom
