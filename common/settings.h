#pragma once

// The settings a teacher (and, where it is theirs to choose, a pupil) gives
// the game, in QSettings' INI files "tovak.org/somiruta.conf": the system's
// under every folder of XDG_CONFIG_DIRS (/etc/xdg by default; the first that
// has a key wins), and the user's own under XDG_CONFIG_HOME (~/.config).
//
//   [General]
//   timefactor=1.5      extra time for every account of the computer
//   contrast=high       the high-contrast look (normal: the design's look,
//                       whatever the desktop asks)
//   scale=1.5           the windows drawn larger, 1 to 2
//   [timefactor]
//   hanako=2            extra time for one account, by its login name
//
// Extra time is the teacher's to grant. Only a system file that the teacher's
// account (root) owns and that no one else may write counts for it, so that
// a pupil cannot point XDG_CONFIG_DIRS at a file of their own; the pupil's
// own setting, and the command line, count only for a ranking list that is
// the pupil's own. A value other than the five steps is refused: the next
// place is asked instead, as if the key were not there.
//
// The look is the user's to choose: their own file first, then the system's.

#include <QString>
#include <QStringList>
#include <optional>

#include <sys/types.h>

namespace settings {

// The files, the account and the teacher's account: the environment's by
// default, any others in a test.
struct sources {
    QStringList systemfiles; // the system's files, in the order they are asked
    QString userfile;        // the user's own file
    QString user;            // this account's login name, where set
    uid_t teacher = 0;       // a system file grants extra time only when this account owns it

    static sources standard();
    // The login name: user, or for the standard sources the system's, looked
    // up only when a teacher's file is there to grant this account its time.
    QString account() const;

private:
    bool fromsystem = false;
};

// The steps of extra time a teacher grants: 1, 1.3, 1.5, 2, 3.
inline constexpr double timefactors[] = {1, 1.3, 1.5, 2, 3};
// One of the steps, written as a decimal number ("1.5", "2"); otherwise none.
std::optional<double> parsefactor(const QString &text);
// "1.5" for 1.5, "2" for 2: as the windows show the factor.
QString factortext(double factor);

struct extratime {
    double factor = 1;
    QStringList refused; // "file: key=value" of each value that was not a step
};

// The factor in force. ownlist: the ranking list is this account's own, not a
// class's; option: the command line's, if it gave one.
extratime timefactor(const sources &from, bool ownlist, std::optional<double> option = {});

// Whether a ranking list in this folder is this account's own: the account
// owns the folder and neither its group nor anyone else may write in it.
// Whether the list really used is one is rankplace's ownlist(), which finds
// the folder after every link.
bool ownfolder(const QString &folder);

enum class contrast { desktop, normal, high }; // desktop: as the desktop asks
contrast contrastsetting(const sources &from);
// The windows' scale, 1 to 2; a number outside is taken to the nearer end,
// anything else is 1.
double scale(const sources &from);

} // namespace settings
