// One game's ranking window as a process, for rankstress: loads the list
// (reads the file, places SCORE in RANGE), prints "loaded", waits for a line
// on standard input as a pupil typing the name, then commits NAME and prints
// "done" with the milliseconds the commit took and the titles of any notices.
// It uses only the ranking window's calls (with the file work run at once).
//
//   rankcommit FILE RANGE SCORE NAME

#include "rankfakes.h"
#include "ranking.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 5)
        return 2;
    fakerankwindow window;
    scriptednotices box;
    Module1 shared;
    syncwork work;
    shared.xrange = i16(a[2].toInt());
    shared.lastscore = i16(a[3].toInt());
    ranking r(window, box, shared, work, rankstore::listfile(a[1]));
    r.loadranking();
    std::printf("loaded\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    window.typed = a[4];
    QElapsedTimer took;
    took.start();
    r.commitname();
    std::printf("done %.3f", double(took.nsecsElapsed()) / 1e6);
    for (const notice &n : box.seen)
        std::printf(" notice:%s", n.title.toUtf8().constData());
    std::printf("\n");
    return 0;
}
