#pragma once

// Test doubles and file fixtures for the ranking tests: a ranking window that
// records what it was told, notices answered from a script, and ranking files
// assembled record by record from bytes a reader can check by eye.

#include "filework.h"
#include "notice.h"
#include "rankwindow.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// When given a log, the window and the notices write their calls into it,
// so that a test sees a notice come before or after the unload.
class fakerankwindow final : public rankwindow {
public:
    void setjikan9(const QString &t) override { jikan9 = t; }
    void showprompt(bool on) override { prompts.append(on); }
    QString text1() const override { return typed; }
    void unload() override
    {
        ++unloads;
        if (log)
            log->append(QStringLiteral("unload"));
    }

    QString jikan9;
    QList<bool> prompts; // every showprompt call in order
    void loaded() override
    {
        ++loads;
        if (log)
            log->append(QStringLiteral("loaded"));
    }
    void busy(bool on) override
    {
        busies.append(on);
        if (log)
            log->append(on ? QStringLiteral("busy") : QStringLiteral("idle"));
    }
    QString typed;       // what the player has typed into Text1
    int unloads = 0;
    int loads = 0;
    QList<bool> busies; // every busy call in order
    QStringList *log = nullptr;
};

// File work run at once on the caller's thread, in time; or, with late set,
// run all the same and then reported as past its deadline, as a job on a
// file server that answered only after the window gave up on it. With held
// set, jobs wait in jobs until a test runs them with finish().
class syncwork final : public filework {
public:
    void run(std::function<void()> job, int deadlinems, std::function<void(bool)> done) override
    {
        deadlines.append(deadlinems);
        if (held) {
            jobs.append({std::move(job), std::move(done)});
            return;
        }
        job();
        done(!late);
    }
    // Runs the held jobs, their ends reported as intime says.
    void finish(bool intime = true)
    {
        while (!jobs.isEmpty()) {
            auto j = jobs.takeFirst();
            j.first();
            j.second(intime);
        }
    }
    bool late = false;
    bool held = false;
    QList<int> deadlines;
    QList<std::pair<std::function<void()>, std::function<void(bool)>>> jobs;
};

// Records every notice. A question (OK and Cancel) takes the next scripted
// answer and throws when none is left, so a test has to say what the player
// answers; a notice with only OK is answered OK.
class scriptednotices final : public notices {
public:
    notice::answer show(const notice &n) override
    {
        seen.append(n);
        if (log)
            log->append(QStringLiteral("notice ") + n.title);
        if (n.choice == notice::ok)
            return notice::okbutton;
        if (answers.isEmpty())
            throw std::logic_error("scriptednotices: a question nobody scripted an answer for");
        return answers.takeFirst();
    }

    QList<notice> seen;
    QList<notice::answer> answers;
    QStringList *log = nullptr;
};

// While it lives, a write that would make any file of this process longer
// than the given size fails as on a full disk (EFBIG; SIGXFSZ is ignored
// meanwhile). Unlike permissions, this stops root too.
class filesizelimit {
public:
    explicit filesizelimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &before) != 0)
            return;
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = before;
        lower.rlim_cur = bytes;
        on = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~filesizelimit()
    {
        if (on)
            setrlimit(RLIMIT_FSIZE, &before);
        if (handler != SIG_ERR)
            std::signal(SIGXFSZ, handler);
    }
    filesizelimit(const filesizelimit &) = delete;
    filesizelimit &operator=(const filesizelimit &) = delete;

    bool on = false;

private:
    rlimit before{};
    void (*handler)(int) = SIG_ERR;
};

namespace fixture {

// A 10-byte name field from its bytes, e.g. field("\x82\xbd\x82\xeb\x82\xa4    ").
inline QByteArray field(const char (&bytes)[11])
{
    return QByteArray(bytes, 10);
}

inline QByteArray zeros()
{
    return QByteArray(10, '\0');
}

inline QByteArray spaces()
{
    return QByteArray(10, ' ');
}

// One 12-byte record: the name field as given, the score little-endian.
inline QByteArray record(const QByteArray &name, qint16 score)
{
    if (name.size() != 10)
        throw std::invalid_argument("fixture::record: a name field is 10 bytes");
    char le[2];
    qToLittleEndian<qint16>(score, le);
    return name + QByteArray(le, 2);
}

// Record n (from 1) of a file's bytes.
inline QByteArray recordof(const QByteArray &file, int n)
{
    return file.mid((n - 1) * 12, 12);
}

inline void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("fixture::write failed");
}

// The file's bytes; a null array when there is no readable file.
inline QByteArray contents(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A file as an earlier version leaves it after some games: range 0 full
// with names in code page 932, range 1 with three of five, range 2 full,
// range 3 with one name and the never-named fields still zero bytes, a
// record 21 nobody shows, and records 22..75.
inline QByteArray earlierfile(const QByteArray &records22to75)
{
    QByteArray f;
    f += record(field("\x82\xe2\x82\xdc\x82\xbe    "), 48); // やまだ
    f += record(field("\xc0\xdb\xb3       "), 41);          // ﾀﾛｳ, half-width
    f += record(field("\x97\xe9\x96\xd8\x89\xd4\x8e\x71  "), 35); // 鈴木花子
    f += record(field("\x87\x40\x94\xd4      "), 30);     // ①番
    f += record(spaces(), 22);                            // committed empty
    f += record(field("Ken       "), 44);
    f += record(field("\x82\xbd\x82\xeb\x82\xa4    "), 39); // たろう
    f += record(field("ABCDEFGHI\x82"), 20); // cut on a lead byte by some old writer
    f += record(zeros(), 0);
    f += record(zeros(), 0);
    f += record(field("\x8d\xb2\x93\xa1      "), 50); // 佐藤
    f += record(field("\x8d\x82\x8b\xb4      "), 40); // 高橋
    f += record(field("\x93\x63\x92\x86      "), 30); // 田中
    f += record(field("Mi\0\0\0\0\0\0\0\0"), 20);
    f += record(field("\x8e\x52\x96\x7b      "), 10); // 山本
    f += record(field("Rei       "), 15);
    f += record(zeros(), 0);
    f += record(zeros(), 0);
    f += record(zeros(), 0);
    f += record(zeros(), 0);
    f += record(field("record 21 "), 1234);
    f += records22to75;
    return f;
}

// Records 22..75 as every save writes them.
inline QByteArray blanktail()
{
    QByteArray t;
    for (int n = 22; n <= 75; ++n)
        t += record(spaces(), 0);
    return t;
}

// Records 22..75 holding something other than blanks, so that a save which
// merely kept them would show.
inline QByteArray strangetail()
{
    QByteArray t;
    for (int n = 22; n <= 75; ++n)
        t += record(field("leftover  "), qint16(n));
    return t;
}

// Another game of an earlier version, forked, that holds the flock() of the
// lock file those versions kept beside the list ("tovak.rnk.lock") for ms
// milliseconds, or until it is killed when ms is negative. Its process id
// once it holds the lock; -1 when it could not take it.
inline pid_t holdlock(const QString &lockfile, int ms)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(QFile::encodeName(lockfile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const char said = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'x';
        (void)!::write(ready[1], &said, 1);
        if (ms < 0)
            ::pause();
        else
            ::usleep(useconds_t(ms) * 1000);
        ::_exit(0);
    }
    ::close(ready[1]);
    char said = 0;
    const bool held = holder > 0 && ::read(ready[0], &said, 1) == 1 && said == 'h';
    ::close(ready[0]);
    if (!held && holder > 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    return held ? holder : -1;
}

// n blank records as a save writes them (ten spaces and 0), and as a new
// file reads them (ten zero bytes and 0).
inline QByteArray spacerecords(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += record(spaces(), 0);
    return b;
}

inline QByteArray zerorecords(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += record(zeros(), 0);
    return b;
}

// Runs job in a child process as the account uid:gid (umask 022, in the
// class's group 61000; the caller must be root) and hands back what it
// returned; "no child" when the child could not become it or died.
// A class folder as the teacher's set-up leaves it, in top (made passable
// to everyone): root:group 3775, its list root:group 0664 holding bytes.
// The list's path, or empty when a step failed.
inline QString makeclassfolder(const QString &top, gid_t group, const QByteArray &bytes)
{
    const QString folder = top + QStringLiteral("/class"), list = folder + QStringLiteral("/tovak.rnk");
    QFile f(list);
    const bool made = ::chmod(QFile::encodeName(top).constData(), 0755) == 0 && QDir().mkdir(folder)
                      && ::chown(QFile::encodeName(folder).constData(), 0, group) == 0
                      && ::chmod(QFile::encodeName(folder).constData(), 03775) == 0 && f.open(QIODevice::WriteOnly)
                      && f.write(bytes) == bytes.size() && f.flush()
                      && ::fchown(f.handle(), 0, group) == 0 && ::fchmod(f.handle(), 0664) == 0;
    return made ? list : QString();
}

inline QByteArray asaccount(uid_t uid, gid_t gid, const std::function<QByteArray()> &job)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const gid_t groups[] = {61000};
        if (::setgroups(1, groups) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(3);
        ::umask(022);
        const QByteArray said = job();
        (void)!::write(out[1], said.constData(), size_t(said.size()));
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray said;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : QByteArray("no child");
}

} // namespace fixture
