#pragma once

// The lock every change of the ranking file runs under: flock() on a file of
// its own beside the list ("tovak.rnk.lock"), never on the list itself, which
// a change may have to write while others read it.
//
// The kernel holds the lock for the open file and lets go of it when the game
// closes it or dies, whatever account it ran under; a file server does the
// same for a client that is gone (NFS and SMB carry these locks). So the lock
// file is never removed, truncated or judged by its age, host or process id:
// it is made once, with O_CREAT|O_EXCL and the mode that lets everyone write
// who may write the list, and from then on opened without O_CREAT, which
// Debian's protected_regular would refuse for another account's file in a
// sticky folder.

#include <QString>
#include <sys/types.h>

class ranklock {
public:
    enum state {
        held,    // this process holds the lock until the ranklock goes
        busy,    // another game held it for the whole wait
        nolocks, // the folder's file system or server does not lock files
        failed,  // the lock file cannot be opened or made (error())
    };

    // path: the lock file
    explicit ranklock(QString path);
    ~ranklock();
    ranklock(const ranklock &) = delete;
    ranklock &operator=(const ranklock &) = delete;

    // Tries every few milliseconds for up to waitms. Between tries the event
    // loop runs without user input, so windows repaint and no click reaches
    // the game meanwhile. A shared lock (for a read) never makes the file:
    // where there is none, no change has ever begun, and it fails at once.
    state take(int waitms, bool shared = false);

    // errno of the last nolocks or failed.
    int error() const { return err; }
    QString path() const { return file; }

private:
    int open(bool shared);

    QString file;
    int fd = -1;
    int err = 0;
};

// Makes a new file beside the list (the list, its lock, its copy) with
// O_CREAT|O_EXCL and flags, in its final mode from the start: the umask's
// mode plus every write bit the folder has, so that in a folder a class
// shares the next pupil can write it whatever the umask of the one who
// happened to make it. A mode set afterwards would leave a file only its
// maker may write, should the game be killed in between. In a folder only
// its owner may write this adds nothing. The descriptor, or -1 with errno.
int makeshared(const QString &file, int flags);
