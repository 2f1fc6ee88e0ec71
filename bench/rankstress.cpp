// Games committing to one shared ranking list at once, many rounds:
// entries lost out of entries committed, and how long a commit takes.
//
//   rankstress WRITER FOLDER WRITERS ROUNDS [CLOCK]
//
// Each round empties the list (the file and its folder of entries), starts WRITERS copies of WRITER (the tests'
// rankwriter, as "WRITER commit FILE RANGE SCORE NAME") on FOLDER/tovak.rnk, game w with score 10 + w in range w % 4, waits until
// every one has loaded (all windows open together), then lets all commit at
// the same moment. With at most five games a range every entry belongs in
// the list; one missing afterwards is lost. With CLOCK (as faketime takes
// it, e.g. +20s) every second game runs as if on another computer of the
// room: a host name, machine-id and boot_id of its own (unshare, as root)
// and its clock CLOCK off.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QByteArray emptylists()
{
    return QByteArray(21 * 12, '\0');
}

// The names of the five places of each range, as stored.
QList<QByteArray> namesin(const QString &file)
{
    QFile f(file);
    QList<QByteArray> names;
    if (!f.open(QIODevice::ReadOnly))
        return names;
    const QByteArray b = f.read(20 * 12);
    for (int s = 0; (s + 1) * 12 <= b.size(); ++s)
        names << b.mid(s * 12, 10);
    return names;
}

QByteArray field(const QString &name)
{
    return name.toLatin1().leftJustified(10, ' ', true);
}

// The value at or above the share q of v: the nearest rank, as percentiles
// of latency are usually given.
double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::max(1.0, std::ceil(q * double(v.size()))));
    return v[std::min(v.size(), rank) - 1];
}

// The identity of the other computer: a folder with its machine-id and
// boot_id, bind-mounted over this machine's in the game's mount namespace.
QString makeids(const QString &folder)
{
    const QString ids = QDir(folder).filePath(QStringLiteral("othercomputer"));
    QDir().mkpath(ids);
    const QByteArray id = QCryptographicHash::hash("pc-bench", QCryptographicHash::Md5).toHex();
    QFile m(QDir(ids).filePath(QStringLiteral("machine-id")));
    QFile b(QDir(ids).filePath(QStringLiteral("boot_id")));
    if (!m.open(QIODevice::WriteOnly) || !b.open(QIODevice::WriteOnly))
        return {};
    m.write(id + '\n');
    b.write(id.left(8) + '-' + id.mid(8, 4) + '-' + id.mid(12, 4) + '-' + id.mid(16, 4) + '-' + id.mid(20) + '\n');
    return ids;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 5 && a.size() != 6) {
        std::fprintf(stderr, "usage: rankstress WRITER FOLDER WRITERS ROUNDS [CLOCK]\n");
        return 2;
    }
    const QString writer = a[1];
    const QString file = QDir(a[2]).filePath(QStringLiteral("tovak.rnk"));
    const int writers = std::clamp(a[3].toInt(), 1, 20);
    const int rounds = std::max(1, a[4].toInt());
    const QString clock = a.value(5);
    const QString ids = clock.isEmpty() ? QString() : makeids(a[2]);
    if (!clock.isEmpty() && ids.isEmpty())
        return 1;

    int committed = 0, lost = 0, notices = 0;
    std::vector<double> latency;
    for (int round = 0; round < rounds; ++round) {
        // The list is its entries as much as the file: both go, or the
        // rounds before would stand above this one's lower scores.
        if (!QDir(file + QStringLiteral(".d")).removeRecursively())
            return 1;
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(emptylists()) < 0)
            return 1;
        f.close();
        std::vector<std::unique_ptr<QProcess>> games;
        for (int w = 0; w < writers; ++w) {
            auto p = std::make_unique<QProcess>();
            const QStringList args{QStringLiteral("commit"), file, QString::number(w % 4), QString::number(10 + w),
                                   QStringLiteral("r%1w%2").arg(round).arg(w)};
            if (!clock.isEmpty() && w % 2 == 1) {
                p->start(QStringLiteral("unshare"),
                         QStringList{QStringLiteral("-um"), QStringLiteral("sh"), QStringLiteral("-c"),
                                     QStringLiteral("hostname pc-bench || exit 1; for f in /etc/machine-id "
                                                    "/var/lib/dbus/machine-id; do if [ -e \"$f\" ]; then mount --bind "
                                                    "\"$0/machine-id\" \"$f\" || exit 1; fi; done; mount --bind "
                                                    "\"$0/boot_id\" /proc/sys/kernel/random/boot_id || exit 1; exec \"$@\""),
                                     ids, QStringLiteral("faketime"), QStringLiteral("-f"), clock, writer}
                             + args);
            } else {
                p->start(writer, args);
            }
            games.push_back(std::move(p));
        }
        for (auto &p : games)
            while (!p->canReadLine())
                if (!p->waitForReadyRead(30000)) {
                    std::fprintf(stderr, "a game did not load: %s\n", p->readAllStandardError().constData());
                    return 1;
                }
        for (auto &p : games) {
            p->readLine();
            p->write("go\n");
        }
        // QProcess sends only inside its waits: all at once, not each after
        // the one before it has finished.
        for (auto &p : games)
            p->waitForBytesWritten(30000);
        for (auto &p : games) {
            if (!p->waitForFinished(30000))
                return 1;
            // A line "notice TITLE" for each notice, then "done MS".
            const QStringList out = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            for (const QString &line : out) {
                if (line.startsWith(QLatin1String("done ")))
                    latency.push_back(line.section(u' ', 1, 1).toDouble());
                else if (line.startsWith(QLatin1String("notice ")))
                    ++notices;
            }
        }
        const QList<QByteArray> now = namesin(file);
        for (int w = 0; w < writers; ++w) {
            ++committed;
            const QByteArray name = field(QStringLiteral("r%1w%2").arg(round).arg(w));
            const int r = w % 4;
            if (!now.mid(5 * r, 5).contains(name))
                ++lost;
        }
    }
    std::printf("games %d %s rounds %d: %d of %d entries lost, %d notices; commit ms median %.3f p95 %.3f p99 %.3f "
                "max %.3f\n",
                writers, clock.isEmpty() ? "on-one-computer" : qPrintable(QStringLiteral("half-elsewhere(%1)").arg(clock)),
                rounds, lost, committed, notices, percentile(latency, 0.5), percentile(latency, 0.95),
                percentile(latency, 0.99), percentile(latency, 1.0));
    return 0;
}
