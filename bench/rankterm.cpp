// The cost of the class list after a term of play: a class of PUPILS
// accounts plays GAMES games into one list in a folder as the teacher's
// set-up leaves it (root's, group 61000, 3775; list, folder of entries and
// base made by root), each commit made by its pupil's account as the game
// makes it (so each pupil's commits are pruned by his own later ones only).
// Scores are those of real games: five questions, each right with
// probability 0.7, worth 10 down to 0 points. After every STEP games it
// prints the entry files the folder holds, the median time of a read of the
// lists (the ranking window's load) over REPEAT tries, and the median time
// of the pupils' commits of the last STEP games (timed around the child
// process that makes each one, so a fork is in it).
// Needs root for the pupils' accounts; without it every game is played by
// this account (and says so).
//
//   rankterm [PUPILS [GAMES [STEP [REPEAT]]]]      defaults 30 600 100 50

#include "rankfile.h"
#include "rankstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr gid_t classgroup = 61000;

int gamescore(QRandomGenerator &r)
{
    int score = 0;
    for (int q = 0; q < 5; ++q)
        if (r.bounded(10) < 7)
            score += 10 - int(r.bounded(11)) / 2;
    return score;
}

// One game's commit, made as the pupil's account when root.
bool play(const QString &list, uid_t pupil, int range, int score, int game)
{
    const QByteArray name = rankfile::encodename(QStringLiteral("p%1g%2").arg(pupil).arg(game));
    if (::geteuid() != 0) {
        const auto done = rankstore::commit(list, range, i16(score), name);
        return done == rankstore::outcome::stored || done == rankstore::outcome::pushedout;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {classgroup};
        if (::setgroups(1, groups) != 0 || ::setresgid(pupil, pupil, pupil) != 0 || ::setresuid(pupil, pupil, pupil) != 0)
            ::_exit(3);
        const auto done = rankstore::commit(list, range, i16(score), name);
        ::_exit(done == rankstore::outcome::stored || done == rankstore::outcome::pushedout ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    const int pupils = a.value(1, QStringLiteral("30")).toInt();
    const int games = a.value(2, QStringLiteral("600")).toInt();
    const int step = qMax(1, a.value(3, QStringLiteral("100")).toInt());
    const int repeat = qMax(1, a.value(4, QStringLiteral("50")).toInt());
    const bool root = ::geteuid() == 0;

    QTemporaryDir top;
    ::chmod(QFile::encodeName(top.path()).constData(), 0755);
    const QString folder = top.filePath(QStringLiteral("class"));
    QDir().mkdir(folder);
    const QString list = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
    const QString entries = rankstore::entryfolder(list);
    if (root) {
        ::chown(QFile::encodeName(folder).constData(), 0, classgroup);
        ::chmod(QFile::encodeName(folder).constData(), 03775);
    }
    if (!rankstore::prepare(list)) {
        std::fprintf(stderr, "rankterm: cannot make the list in %s\n", qPrintable(folder));
        return 1;
    }
    if (root) {
        ::chown(QFile::encodeName(list).constData(), 0, classgroup);
        ::chmod(QFile::encodeName(list).constData(), 0664);
        ::chown(QFile::encodeName(entries).constData(), 0, classgroup);
        ::chmod(QFile::encodeName(entries).constData(), 03775);
    }
    std::printf("%d pupils%s, %d games, a read and a commit timed %d times at each step\n", pupils,
                root ? " (an account each)" : " (all as this one account: not root)", games, repeat);
    std::printf("games\tentry files\tread median ms\tcommit median ms\n");

    QRandomGenerator random(20261224);
    std::vector<double> commits;
    for (int g = 1; g <= games; ++g) {
        const uid_t pupil = root ? uid_t(62000 + int(random.bounded(pupils))) : ::geteuid();
        QElapsedTimer took;
        took.start();
        const bool stored = play(list, pupil, int(random.bounded(4)), gamescore(random), g);
        commits.push_back(double(took.nsecsElapsed()) / 1e6);
        if (!stored) {
            std::fprintf(stderr, "rankterm: game %d was not stored\n", g);
            return 1;
        }
        if (g % step != 0 && g != games)
            continue;
        std::vector<double> reads;
        rankfile::records table;
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer t;
            t.start();
            rankstore::read(list, table);
            reads.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const qsizetype files = QDir(entries).entryList(QDir::Files).size();
        std::printf("%d\t%lld\t%.3f\t%.3f\n", g, static_cast<long long>(files), median(reads), median(commits));
        commits.clear();
        std::fflush(stdout);
    }
    return 0;
}
