// Games committing to one shared ranking list at once, many rounds:
// entries lost out of entries committed, and how long a commit takes.
//
//   rankstress WRITER FOLDER WRITERS ROUNDS
//
// Each round empties the list (range 0), starts WRITERS copies of WRITER
// (rankcommit) on FOLDER/tovak.rnk with distinct scores, waits until every
// one has loaded (all windows open together), then lets all commit at the
// same moment. With at most five writers every entry belongs in the list;
// one missing afterwards is lost.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QByteArray emptylists()
{
    QByteArray b;
    for (int s = 0; s < 21; ++s)
        b += QByteArray(10, '\0') + QByteArray(2, '\0');
    return b;
}

QStringList namesin(const QString &file)
{
    QFile f(file);
    QStringList names;
    if (!f.open(QIODevice::ReadOnly))
        return names;
    const QByteArray b = f.read(60);
    for (int p = 0; p < 5 && (p + 1) * 12 <= b.size(); ++p)
        names << QString::fromLatin1(b.mid(p * 12, 10)).trimmed();
    return names;
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 5) {
        std::fprintf(stderr, "usage: rankstress WRITER FOLDER WRITERS ROUNDS\n");
        return 2;
    }
    const QString writer = a[1];
    const QString file = QDir(a[2]).filePath(QStringLiteral("tovak.rnk"));
    const int writers = std::clamp(a[3].toInt(), 1, 5);
    const int rounds = std::max(1, a[4].toInt());

    int committed = 0, lost = 0, notices = 0;
    std::vector<double> latency;
    for (int round = 0; round < rounds; ++round) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(emptylists()) < 0)
            return 1;
        f.close();
        std::vector<std::unique_ptr<QProcess>> games;
        for (int w = 0; w < writers; ++w) {
            auto p = std::make_unique<QProcess>();
            p->start(writer, {file, QStringLiteral("0"), QString::number(10 + w),
                              QStringLiteral("r%1w%2").arg(round).arg(w)});
            games.push_back(std::move(p));
        }
        for (auto &p : games)
            while (!p->canReadLine())
                if (!p->waitForReadyRead(30000))
                    return 1;
        for (auto &p : games) {
            p->readLine();
            p->write("go\n");
        }
        for (auto &p : games) {
            if (!p->waitForFinished(30000))
                return 1;
            const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            latency.push_back(out.section(u' ', 1, 1).toDouble());
            notices += out.count(QStringLiteral("notice:"));
        }
        const QStringList now = namesin(file);
        for (int w = 0; w < writers; ++w) {
            ++committed;
            if (!now.contains(QStringLiteral("r%1w%2").arg(round).arg(w)))
                ++lost;
        }
    }
    std::printf("writers %d rounds %d: %d of %d entries lost, %d notices; commit ms median %.2f p95 %.2f max %.2f\n",
                writers, rounds, lost, committed, notices, percentile(latency, 0.5), percentile(latency, 0.95),
                percentile(latency, 1.0));
    return 0;
}
