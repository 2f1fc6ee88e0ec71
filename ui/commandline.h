#pragma once

// The game's command line, read before any window or display is touched:
//
//   tovak [--rankings FOLDER] [--timefactor F]    the game
//   tovak --print-rankings [--details] [--rankings FOLDER]
//                                                 the four best-five lists as text; with
//                                                 --details who saved each place, where, when
//   tovak --new-term [--yes] [--rankings FOLDER]  the lists cleared, a backup written first
//   tovak --backup FILE [--rankings FOLDER]       the lists to FILE in the 900-byte format
//   tovak --restore FILE [--yes] [--rankings FOLDER]
//                                                 FILE made the lists, the old ones backed up
//   tovak --setup-class FOLDER GROUP [--no-setting]
//                                                 a class folder made or repaired (root)
//   tovak --use-class FOLDER                      this computer pointed at a class folder (root)
//   tovak --help | --version
//
// The help's text is written once, here; the manual page (tovak.1) is made
// from it at build time (manpage()).
//
// Qt's own options (-platform NAME, -display NAME, -style NAME, -reverse, ...,
// with one dash or two) are passed over here and left for the application
// object, which takes them out of argv itself.

#include "rankfile.h"
#include "rankstore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct commandline {
    enum job { play, say, printrankings, setupclass, newterm, backup, restore, useclass };
    job what = play;
    // say: the text to print, to standard output when code is 0 (help,
    // version), else to standard error (a mistake); the program then ends
    // with code.
    int code = 0;
    QString message;
    QString folder;      // --rankings, else the system-wide setting, else empty; absolute
    QString classfolder; // --setup-class FOLDER, --use-class FOLDER, absolute
    QString file;        // --backup FILE, --restore FILE, absolute
    bool details = false; // --print-rankings --details
    bool yes = false;     // --yes: no question asked
    QString group;       // --setup-class GROUP
    bool setting = true; // false with --no-setting
    // --timefactor: extra time asked for by whoever starts the game, one of
    // settings::timefactors; it counts only for a list of the user's own.
    std::optional<double> timefactor;
};

// arguments as main() has them, the program first; no application object is
// needed. The system-wide setting is read with the application's organisation
// and name, so those must be set first.
commandline readcommandline(const QStringList &arguments);

// The manual page tovak(1) in man(7) markup, from the same words as the help.
QString manpage(const QString &version);

// Columns that text takes in a monospace terminal: two for a wide or
// full-width character, one for the others.
int columns(const QString &text);

// The four ranges' best five as a table for a terminal or a printer: the
// list's file, then per range a heading and rank, name and score, and the
// slot's note after it where one is given. names, scores and notes: slots
// 0..19, the names as the list shows them.
QString rankingtable(const QString &path, const QStringList &names, const QList<int> &scores,
                     const QStringList &notes = {});

// rankingtable() of a list's records, the names as the list shows them with
// their trailing blanks cut.
QString listtext(const QString &path, const rankfile::records &table, const QStringList &notes = {});

// --print-rankings: the table of the list the game would use (rankingpath()
// of programdir and folder) to standard output, 0; when it cannot be read,
// the folder and the reason to standard error, 1, and so when the file
// server gives no answer within deadlinems. Needs a core application object,
// no display.
int printrankings(const QString &programdir, const QString &folder, int deadlinems);

// What a command's file work hands back: the exit code and what goes to
// standard output and to standard error.
struct printout {
    int code = 0;
    QByteArray out, err;
};

// Runs work in a child process and hands back what it returned, so that a
// file server that stops answering (a file call that not even a kill ends)
// cannot keep the command from ending: past deadlinems, a line naming where
// to standard error, and nothing.
std::optional<printout> inchild(const QString &where, int deadlinems, const std::function<printout()> &work);

// A store call that failed, for the terminal: what, then the folder and the
// reason in the teacher's words; then the step, the path and strerror() for
// whoever looks further. Code 1.
printout storefailure(const QString &what, const rankstore::listfile &list, const rankstore::failure &why);

// p.out to standard output, p.err to standard error; p.code, or 1 for
// nothing.
int print(const std::optional<printout> &p);

// --setup-class: classroom::setup(), what it did to standard output, 0; a
// refusal to standard error, 1.
int setupclass(const commandline &line);

// --use-class: useclass::use(), what it found and did to standard output, 0;
// a refusal to standard error, 1.
int pointatclass(const commandline &line);
