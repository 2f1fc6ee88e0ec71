#pragma once

// A notice is a modal message box described as a value, so that the window
// shows it and a test reads exactly what the player would have seen. A line
// break inside a text is a single carriage return.

#include <QString>

struct notice {
    enum icon { exclamation, question };
    enum buttons { ok, okcancel };
    enum answer { okbutton, cancelbutton };

    QString text;
    QString title;
    icon kind = exclamation;
    buttons choice = ok;
    answer defaultbutton = okbutton;

    bool operator==(const notice &) const = default;
};

// Whatever shows notices: message boxes in the program, a script in tests.
class notices {
public:
    virtual ~notices() = default;
    virtual notice::answer show(const notice &n) = 0;
};

// Every notice the program can show.
namespace notes {
notice start();
notice restart();
notice rangechange(const QString &rangename);
notice resetquestion();
// A save or reset that failed: after the text, the folder of the list and
// the reason in a teacher's words (reason()).
notice cannotsave(const QString &folder, const QString &reason);
notice cannotreset(const QString &folder, const QString &reason);
// The score fitted the list when the window opened, but other games stored
// theirs meanwhile and the list as saved has no place for it any more.
notice pushedout();

// Why the list could not be written, from errno, in a teacher's words.
QString reason(int error);
// The same for a file or folder that could not be read.
QString readreason(int error);

// The class list could not be read: the folder and the reason.
notice cannotread(const QString &folder, const QString &reason);
// When the ranking window opens, before a name is typed: this place cannot
// store the score.
notice cannotsavehere(const QString &folder, const QString &reason);
// The same, where the account is not in the class folder's group: the
// remedy. listed: the group already names the account, which only a new
// login brings into the running session.
notice notingroup(const QString &folder, const QString &group, bool listed);
// A pupil's 初期化 in a class folder: only the folder's owner or root may.
notice resetrefused(const QString &folder);
// The file server did not answer within the deadline: while the list was
// read; while a save ran (it may still be stored); while a reset ran.
notice noanswer(const QString &folder);
notice noanswersave(const QString &folder);
notice noanswerreset(const QString &folder);
// The commit point failed where the server may still carry it out.
notice unsuresave(const QString &folder);
// A reason naming the file that stands in the way and its owner.
QString blockedby(const QString &reason, const QString &file, const QString &owner);
// The reason for a named folder that lacks its list.
QString nolist();
// The reason for a pupil whose saves' folder in a class folder the
// teacher's set-up has not made yet, and the remedy.
QString noownfolder(const QString &folder);
// The reason for a pupil whose own files fill the folder of his saves past
// the bound of files a game reads there, and the remedy.
QString ownfolderfull(const QString &folder, int bound);
} // namespace notes
