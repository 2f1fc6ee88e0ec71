// A game's ranking window as a process of its own, for the tests and the
// benchmarks that need several at once, under several accounts and on
// several computers. A leading --named takes FILE as the list of a folder
// the teacher named (--rankings): it must already be there.
//
//   rankwriter commit FILE RANGE SCORE NAME
//       loads the window (reads the list, places SCORE in RANGE), writes
//       "loaded" and the slot the score took (-1 when none), and waits for a
//       line on standard input, as a pupil typing the name; then commits
//       NAME, and writes "done" with the milliseconds from the commit to its
//       end. The file work runs on a thread of its own with the window's
//       deadline (ranking::deadlinems), as in the game: a job past it is
//       reported as the game reports it, and left running. Every notice is
//       written when it is shown, "notice TITLE: FIRST LINE OF ITS TEXT"
//       (questions are answered OK).
//   rankwriter loop FILE
//       commits round after round (round n: range n % 4, score n % 51, name
//       "r<n>") until killed.
//   rankwriter hold FILE
//       takes the lock an earlier version keeps beside the list
//       (tovak.rnk.lock), says "held" and crashes.
//   rankwriter keep FILE
//       holds that lock, after saying "held", until a line on standard
//       input.
//   rankwriter slow FILE RANGE SCORE NAME MS
//       says "loaded", waits for a line, then "reading", takes MS
//       milliseconds and commits SCORE and NAME straight to the store:
//       a game slow between its read and its write. Prints the outcome's
//       number (rankstore::outcome) after "done".
//   rankwriter read FILE
//       prints slots 0..20 as the store holds them, one a line: the slot,
//       the score and the name as the list shows it; or "failed" and the
//       reason.
//   rankwriter view FILE
//       the list file made to follow the store, as a view of the list does;
//       "ok" or "failed ..."
//   rankwriter show FILE
//       prints the four lists, one place a line: "RANGE PLACE SCORE NAME"
//       (the name as shown, its trailing blanks cut); or a line "failed
//       ERRNO STEP PATH" and a line "reason REASON", the reason as the pupil
//       is told it (failtext::reason), and ends with 1.
//   rankwriter prepare FILE
//       makes what the store keeps beside FILE (rankstore::prepare), as the
//       teacher's set-up does before it hands the files to root; prints
//       "ok" or "failed ERRNO STEP PATH".
//   rankwriter reset FILE
//       blanks the four lists; prints the outcome's number after "done".
//   rankwriter files FILE
//       prints how many entry files the store keeps beside FILE.
//   rankwriter path PROGRAMDIR
//       prints the path rankingpath() chooses for a program there.

#include "failtext.h"
#include "rankfakes.h"
#include "rankfile.h"
#include "ranking.h"
#include "rankplace.h"
#include "rankstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

// File work on a thread of its own, waited for up to its deadline: what the
// game's window does, without an event loop. A job past its deadline is
// left to run (it owns what it touches).
class threadwork final : public filework {
public:
    void run(std::function<void()> job, int deadlinems, std::function<void(bool)> done) override
    {
        struct state {
            std::mutex m;
            std::condition_variable cv;
            bool over = false;
        };
        auto st = std::make_shared<state>();
        std::thread([st, job = std::move(job)] {
            job();
            const std::lock_guard g(st->m);
            st->over = true;
            st->cv.notify_all();
        }).detach();
        std::unique_lock g(st->m);
        const bool intime = st->cv.wait_for(g, std::chrono::milliseconds(deadlinems), [&] { return st->over; });
        g.unlock();
        late = late || !intime;
        done(intime);
    }
    bool late = false;
};

// Every notice written as it is shown; questions answered OK.
class printednotices final : public notices {
public:
    notice::answer show(const notice &n) override
    {
        std::printf("notice %s: %s\n", n.title.toUtf8().constData(), n.text.section(u'\r', 0, 0).toUtf8().constData());
        std::fflush(stdout);
        return notice::okbutton;
    }
};

QByteArray failed(const rankstore::failure &why)
{
    return "failed " + QByteArray::number(why.error) + ' ' + why.step.toUtf8() + ' ' + why.path.toUtf8();
}

int commit(const rankstore::listfile &file, const QStringList &a)
{
    fakerankwindow window;
    printednotices box;
    Module1 shared;
    threadwork work;
    shared.xrange = i16(a[3].toInt());
    shared.lastscore = i16(a[4].toInt());
    ranking r(window, box, shared, work, file);
    r.loadranking();
    std::printf("loaded %d\n", r.pending() ? int(r.rankpos) : -1);
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    window.typed = a[5];
    QElapsedTimer took;
    took.start();
    r.commitname();
    // To the microsecond: a save on a local disk takes a few milliseconds.
    std::printf("done %.3f\n", double(took.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
    // A job still blocked in the file server must not hold up the end.
    if (work.late)
        std::_Exit(0);
    return 0;
}

int loop(const rankstore::listfile &file)
{
    for (int round = 1;; round = round % 30000 + 1)
        rankstore::commit(file, round % 4, i16(round % 51), rankfile::encodename(QStringLiteral("r%1").arg(round)));
}

int holdold(const QString &file, bool crash)
{
    const rlimit nocore{0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    const int fd = ::open(QFile::encodeName(file + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                          0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    if (crash)
        std::abort();
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

int slow(const rankstore::listfile &file, const QStringList &a)
{
    std::printf("loaded\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    std::printf("reading\n");
    std::fflush(stdout);
    QThread::msleep(a[6].toInt());
    const auto done = rankstore::commit(file, a[3].toInt(), i16(a[4].toInt()), rankfile::encodename(a[5]));
    std::printf("done %d\n", int(done));
    return 0;
}

int read(const rankstore::listfile &file)
{
    rankfile::records table;
    rankstore::failure why;
    if (!rankstore::read(file, table, &why)) {
        std::printf("failed %s %s: %s\n", qPrintable(why.step), qPrintable(why.path), std::strerror(why.error));
        return 1;
    }
    for (int s = 0; s < rankfile::readslots; ++s)
        std::printf("%d %d %s\n", s, int(table[s].score), rankfile::decodename(table[s].name).toUtf8().constData());
    return 0;
}

int show(const rankstore::listfile &file)
{
    rankfile::records table;
    rankstore::failure why;
    if (!rankstore::read(file, table, &why)) {
        std::printf("%s\nreason %s\n", failed(why).constData(), failtext::reason(why, file.path).toUtf8().constData());
        return 1;
    }
    for (int s = 0; s < 20; ++s)
        std::printf("%d %d %d %s\n", s / 5, s % 5, int(table[s].score),
                    rankfile::decodename(table[s].name).trimmed().toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("somiruta"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tovak.org"));
    QStringList a = QCoreApplication::arguments();
    const bool named = a.value(1) == QLatin1String("--named");
    if (named)
        a.removeAt(1);
    const QString mode = a.value(1);
    const rankstore::listfile file(a.value(2), named);
    if (mode == QLatin1String("commit") && a.size() == 6)
        return commit(file, a);
    if (mode == QLatin1String("loop") && a.size() == 3)
        return loop(file);
    if (mode == QLatin1String("hold") && a.size() == 3)
        return holdold(a[2], true);
    if (mode == QLatin1String("keep") && a.size() == 3)
        return holdold(a[2], false);
    if (mode == QLatin1String("slow") && a.size() == 7)
        return slow(file, a);
    if (mode == QLatin1String("read") && a.size() == 3)
        return read(file);
    if (mode == QLatin1String("show") && a.size() == 3)
        return show(file);
    if (mode == QLatin1String("view") && a.size() == 3) {
        rankstore::failure why;
        std::printf("%s\n", rankstore::refresh(file, &why) ? "ok" : failed(why).constData());
        return 0;
    }
    if (mode == QLatin1String("prepare") && a.size() == 3) {
        rankstore::failure why;
        std::printf("%s\n", rankstore::prepare(file, &why) ? "ok" : failed(why).constData());
        return 0;
    }
    if (mode == QLatin1String("reset") && a.size() == 3) {
        std::printf("done %d\n", int(rankstore::reset(file)));
        return 0;
    }
    if (mode == QLatin1String("files") && a.size() == 3) {
        const QDir d(rankstore::entryfolder(rankstore::target(a[2])));
        std::printf("%lld\n", static_cast<long long>(d.entryList(QDir::Files | QDir::Hidden).size()));
        return 0;
    }
    if (mode == QLatin1String("path") && a.size() == 3) {
        std::printf("%s\n", rankingpath(rankplace(a[2])).toUtf8().constData());
        return 0;
    }
    std::fprintf(stderr, "usage: see the head of rankwriter.cpp\n");
    return 2;
}
