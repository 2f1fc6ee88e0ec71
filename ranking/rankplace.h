#pragma once

// Where the ranking file lies.
//
// Without a named folder it is "tovak.rnk" beside the program when that can
// be written; otherwise in the per-user data location, which starts as a copy
// of the list beside the program when there is one to read. A teacher can
// name the folder instead, for a whole class to share one list with an
// installed copy, on the command line (--rankings FOLDER, read in
// ui/cli/commandline.*) or in the system-wide setting; a named folder is used as
// it is, even when it cannot be written.

#include <QCoreApplication>
#include <QString>

struct rankplace {
    // From a bare text: a program directory and no named folder.
    rankplace(QString programdir = QCoreApplication::applicationDirPath(), QString folder = {});

    QString programdir; // the directory that holds the program
    QString folder;     // a folder named by the teacher, absolute; empty when none
};

// Where the file lies before anything is checked: in the named folder, else
// beside the program. Makes no file call, so a window's thread may ask it
// even where the folder is on a file server that does not answer.
QString firstpath(const rankplace &place);

// Full path of the ranking file, checked afresh at each call. Without a named
// folder: beside the program when it can be written there; otherwise in the
// per-user data location (created when missing, and given a copy of a
// readable list beside the program when it holds none yet); when neither can
// be written, the first of the two that holds a readable file, so the lists
// can at least be shown (saves then fail and say so).
QString rankingpath(const rankplace &place);

// Whether the list the game keeps for place is this account's own (extra
// time of the pupil's own choosing counts only there), decided on what is
// really used, never on the names given: rankingpath(), its links followed
// as the store follows them, must lie in a folder of this account's own
// (settings::ownfolder, the folder as found after every link), and the list,
// where it stands already, must be a file of this account's that no one
// else may write and that has no second name elsewhere. A link in a private
// folder to a class's list so makes it the class's list.
bool ownlist(const rankplace &place);
