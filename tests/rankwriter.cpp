// A game's ranking window as a process of its own, for the tests and the
// benchmark that need several at once, under several accounts:
//
//   rankwriter commit FILE RANGE SCORE NAME
//       loads the window (reads the file, places SCORE in RANGE), writes
//       "loaded" and waits for a line on standard input, as a pupil typing
//       the name; then commits NAME. Prints every notice's title, then "done"
//       with the milliseconds the commit took.
//   rankwriter loop FILE
//       stores round after round, each a whole list where every one of the
//       twenty places holds the round's number, until killed.
//   rankwriter hold FILE
//       crashes in the middle of a change, holding the file's lock, after
//       saying "held".
//   rankwriter keep FILE
//       holds the file's lock in a change, after saying "held", until a line
//       on standard input; stores nothing.
//   rankwriter slow FILE RANGE SCORE NAME MS
//       as commit, except that the change, once it has read the list under
//       the lock, says "reading" and takes MS milliseconds before it places
//       SCORE: a game that reads slowly while it holds the lock. Prints the
//       outcome's number (rankstore::outcome) after "done".
//   rankwriter path PROGRAMDIR
//       prints the path rankingpath() chooses for a program there.
//   rankwriter options ARGUMENTS...
//       reads ARGUMENTS as the game's command line; prints "go", the exit
//       code and the named folder, or "stop", the code and the message.

#include "rankfakes.h"
#include "rankfile.h"
#include "ranking.h"
#include "rankplace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

int commit(const QStringList &a)
{
    fakerankwindow window;
    scriptednotices box;
    Module1 shared;
    shared.xrange = i16(a[3].toInt());
    shared.lastscore = i16(a[4].toInt());
    ranking r(window, box, shared, a[2]);
    r.loadranking();
    r.placescore();
    std::printf("loaded %d\n", r.pending() ? int(r.rankpos) : -1);
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    window.typed = a[5];
    QElapsedTimer took;
    took.start();
    r.commitname();
    const qint64 ms = took.nsecsElapsed() / 1000000;
    for (const notice &n : box.seen)
        std::printf("notice %s\n", n.title.toUtf8().constData());
    std::printf("done %lld\n", static_cast<long long>(ms));
    return 0;
}

int loop(const QString &file)
{
    for (qint16 round = 1;; round = qint16(round % 30000 + 1)) {
        rankfile::update(file, [&](rankfile::records &now) {
            for (int s = 0; s < 20; ++s)
                now[s] = {rankfile::encodename(QStringLiteral("r%1").arg(round)), round};
            return true;
        });
    }
}

int hold(const QString &file)
{
    const rlimit nocore{0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    // Crashes in the middle of a change, as a game whose save dies.
    rankstore::change(file, [](QByteArray &) -> bool {
        std::printf("held\n");
        std::fflush(stdout);
        std::abort();
    });
    return 1;
}

int keep(const QString &file)
{
    rankstore::change(file, [](QByteArray &) {
        std::printf("held\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        return false;
    });
    return 0;
}

int slow(const QStringList &a)
{
    const int range = a[3].toInt();
    const i16 score = i16(a[4].toInt());
    const QByteArray name = rankfile::encodename(a[5]);
    const int ms = a[6].toInt();
    std::printf("loaded\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const auto done = rankfile::update(a[2], [&](rankfile::records &now) {
        std::printf("reading\n");
        std::fflush(stdout);
        QThread::msleep(ms);
        // Above an equal older score, as the ranking window places it.
        int p = 0;
        while (p < 5 && now[5 * range + p].score > score)
            ++p;
        if (p == 5)
            return false;
        for (int q = 4; q > p; --q)
            now[5 * range + q] = now[5 * range + q - 1];
        now[5 * range + p] = {name, score};
        return true;
    });
    std::printf("done %d\n", int(done));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("somiruta"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tovak.org"));
    const QStringList a = QCoreApplication::arguments();
    const QString mode = a.value(1);
    if (mode == QLatin1String("commit") && a.size() == 6)
        return commit(a);
    if (mode == QLatin1String("loop") && a.size() == 3)
        return loop(a[2]);
    if (mode == QLatin1String("hold") && a.size() == 3)
        return hold(a[2]);
    if (mode == QLatin1String("keep") && a.size() == 3)
        return keep(a[2]);
    if (mode == QLatin1String("slow") && a.size() == 7)
        return slow(a);
    if (mode == QLatin1String("options")) {
        const commandline line = readcommandline(QStringList{a[0]} + a.mid(2));
        std::printf("%s %d %s\n", line.go ? "go" : "stop", line.code,
                    (line.go ? line.folder : line.message).toUtf8().constData());
        return 0;
    }
    if (mode == QLatin1String("path") && a.size() == 3) {
        std::printf("%s\n", rankingpath(rankplace(a[2])).toUtf8().constData());
        return 0;
    }
    std::fprintf(stderr, "usage: see the head of rankwriter.cpp\n");
    return 2;
}
