#pragma once

// Where the ranking file lies.
//
// Without a named folder it is "tovak.rnk" beside the program when that can
// be written; otherwise in the per-user data location, which starts as a copy
// of the list beside the program when there is one to read. A teacher can
// name the folder instead, for a whole class to share one list with an
// installed copy: the command line (--rankings FOLDER) or, for every account
// of the computer, the system-wide setting "rankings" (QSettings, system
// scope: "rankings=FOLDER" under [General] in /etc/xdg/tovak.org/somiruta.conf,
// or in tovak.org/somiruta.conf of the folders XDG_CONFIG_DIRS names, the
// first that has it). A named folder is used as it is, even when it cannot be
// written.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

struct rankplace {
    // From a bare text: a program directory and no named folder.
    rankplace(QString programdir = QCoreApplication::applicationDirPath(), QString folder = {});

    QString programdir; // the directory that holds the program
    QString folder;     // a folder named by the teacher, absolute; empty when none
};

// What the command line asks for. Unless go is true the program prints
// message (help to standard output, a mistake to standard error) and ends
// with code.
struct commandline {
    bool go = true;
    int code = 0;
    QString message;
    QString folder; // --rankings, else the system-wide setting, else empty
};

// arguments as QCoreApplication::arguments() gives them, the program first;
// no application object is needed. --version prints the program's file name
// and the application's version. The setting is read with the application's
// organisation and name, so those must be set first.
commandline readcommandline(const QStringList &arguments);

// Full path of the ranking file, checked afresh at each call. Without a named
// folder: beside the program when it can be written there; otherwise in the
// per-user data location (created when missing, and given a copy of a
// readable list beside the program when it holds none yet); when neither can
// be written, the first of the two that holds a readable file, so the lists
// can at least be shown (saves then fail and say so).
QString rankingpath(const rankplace &place);
