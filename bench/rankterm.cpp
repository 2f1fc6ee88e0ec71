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
// this account (and says so). As root each pupil's entries go into a folder
// of his own (rankstore::admit), as the set-up makes them.
//
// The term lasts DAYS days: after each game every file of the store is made
// older by DAYS days / GAMES (its modification time, which is what the wait
// of a day before a removal looks at), so that removals happen as they would
// over a real term (DAYS 0: all games within a moment, nothing ages).
//
// FLOOD (root only) then has the first pupil make 100 000 files, "junk"
// (one byte each) or "valid" (well-formed entries of his own), in "own" (his
// folder), "entries" (the folder of entries) or "class" (the class folder),
// and prints a classmate's read and save, median of REPEAT, before and after.
//
//   rankterm [PUPILS [GAMES [STEP [REPEAT [DAYS [FLOOD [KIND]]]]]]]
//       defaults 30 600 100 50 0 none junk

#include "rankentry.h"
#include "rankfile.h"
#include "rankstore.h"

#include <QDirIterator>
#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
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

// Every entry file of the store, in whatever folder.
qsizetype entryfiles(const QString &entries)
{
    qsizetype n = 0;
    QDirIterator it(entries, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        n += f.endsWith(QLatin1String(".e")) || f.endsWith(QLatin1String(".r")) ? 1 : 0;
    }
    return n;
}

// Makes every file of the store seconds older.
void age(const QString &entries, qint64 seconds)
{
    QDirIterator it(entries, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray p = QFile::encodeName(it.next());
        struct stat st;
        if (::lstat(p.constData(), &st) != 0)
            continue;
        const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - seconds, st.st_mtim.tv_nsec}};
        ::utimensat(AT_FDCWD, p.constData(), times, AT_SYMLINK_NOFOLLOW);
    }
}

// Runs job as pupil (when root) in a child; what it gives, or -1.
double timedas(uid_t pupil, const std::function<bool()> &job)
{
    int p[2];
    if (::pipe(p) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(p[0]);
        const gid_t groups[] = {classgroup};
        if (::geteuid() == 0
            && (::setgroups(1, groups) != 0 || ::setresgid(pupil, pupil, pupil) != 0 || ::setresuid(pupil, pupil, pupil) != 0))
            ::_exit(3);
        QElapsedTimer t;
        t.start();
        const double ms = job() ? double(t.nsecsElapsed()) / 1e6 : -1;
        ::_exit(::write(p[1], &ms, sizeof ms) == sizeof ms ? 0 : 1);
    }
    ::close(p[1]);
    double ms = -1;
    if (::read(p[0], &ms, sizeof ms) != sizeof ms)
        ms = -1;
    ::close(p[0]);
    ::waitpid(child, nullptr, 0);
    return ms;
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
    const double days = a.value(5, QStringLiteral("0")).toDouble();
    const QString flood = a.value(6, QStringLiteral("none"));
    const bool valid = a.value(7, QStringLiteral("junk")) == QLatin1String("valid");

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
        for (int p = 0; p < pupils; ++p)
            if (!rankstore::admit(list, uid_t(62000 + p))) {
                std::fprintf(stderr, "rankterm: cannot give pupil %d a folder\n", p);
                return 1;
            }
    }
    std::printf("%d pupils%s, %d games over %g days, a read and a commit timed %d times at each step\n", pupils,
                root ? " (an account each, a folder each)" : " (all as this one account: not root)", games, days, repeat);
    std::printf("games\tentry files\tread median ms\tcommit median ms\n");

    QRandomGenerator random(20261224);
    std::vector<double> commits;
    for (int g = 1; g <= games; ++g) {
        const uid_t pupil = root ? uid_t(62000 + int(random.bounded(pupils))) : ::geteuid();
        QElapsedTimer took;
        took.start();
        const bool stored = play(list, pupil, int(random.bounded(4)), gamescore(random), g);
        commits.push_back(double(took.nsecsElapsed()) / 1e6);
        if (days > 0)
            age(entries, qint64(days * 86400 / games));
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
        const qsizetype files = entryfiles(entries);
        std::printf("%d\t%lld\t%.3f\t%.3f\n", g, static_cast<long long>(files), median(reads), median(commits));
        commits.clear();
        std::fflush(stdout);
    }
    if (flood == QLatin1String("none") || !root)
        return 0;

    // A classmate's read and save, before and after the first pupil's flood.
    auto classmate = [&](std::vector<double> &reads, std::vector<double> &saves) {
        for (int i = 0; i < repeat; ++i) {
            const uid_t who = uid_t(62001 + i % qMax(1, pupils - 1));
            reads.push_back(timedas(who, [&] {
                rankfile::records t;
                return rankstore::read(list, t);
            }));
            saves.push_back(timedas(who, [&] {
                return rankstore::commit(list, 3, 50, rankfile::encodename(QStringLiteral("save"))) == rankstore::outcome::stored;
            }));
        }
    };
    std::vector<double> rb, sb, ra, sa;
    classmate(rb, sb);
    const QString where = flood == QLatin1String("own")       ? QStringLiteral("%1/accounts/62000").arg(entries)
                          : flood == QLatin1String("entries") ? entries
                                                              : folder;
    QElapsedTimer made;
    made.start();
    timedas(62000, [&] {
        for (int i = 0; i < 100000; ++i) {
            const QString n = valid ? QStringLiteral("0%1.000000.1.00000000000000aa.pc.e").arg(1700000000 + i)
                                    : QStringLiteral("junk%1").arg(i);
            rankentry::entry e;
            e.file = n;
            e.score = 50;
            e.name = rankfile::encodename(QStringLiteral("flood"));
            const QByteArray b = valid ? rankentry::encode(e) : QByteArray("x");
            const int fd = ::open(QFile::encodeName(where + QLatin1Char('/') + n).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || ::write(fd, b.constData(), size_t(b.size())) != b.size())
                return false;
            ::close(fd);
        }
        return true;
    });
    const double took = double(made.elapsed());
    classmate(ra, sa);
    const bool failed = std::count(ra.begin(), ra.end(), -1.0) + std::count(sa.begin(), sa.end(), -1.0) > 0;
    std::printf("flood\t%s\t%s\tmade in %.0f ms\tread %.3f -> %.3f ms\tsave %.3f -> %.3f ms%s\n", qPrintable(flood),
                valid ? "valid" : "junk", took, median(rb), median(ra), median(sb), median(sa),
                failed ? "\tSOME FAILED" : "");
    return 0;
}
