#pragma once

// A pupil computer pointed at a class folder, by root in one command
// (tovak --use-class FOLDER): the system-wide setting "rankings" names
// FOLDER for every account of the computer, once FOLDER is found to hold a
// class list as tovak --setup-class leaves it: the list, its folder of
// entries and the base in it, each of its kind and none a link; on this
// computer's own disk also root's, of the folder's group, the folder
// writable by that group with the sticky bit. On a file server's mount the
// owners and modes shown are the client's mapping, not the server's, so
// there only the kinds count. Nothing is written when anything is wrong, and
// the teacher is told what and how to mend it.

#include <QString>
#include <QStringList>

namespace useclass {

struct outcome {
    bool ok = false;
    QStringList lines; // what was found and done, in a teacher's words
    QString refusal;   // why nothing was written, when not ok
};

// folder: absolute. The setting goes to classroom::settingsfile(), its other
// keys kept.
outcome use(const QString &folder);

} // namespace useclass
