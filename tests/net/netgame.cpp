// A game's ranking window as the game runs it, for the file-server tests:
// the ranking tables with their file work on a thread of its own (the real
// filethread, with its deadlines), a window and notices that print what they
// are told the moment they are told it.
//
//   netgame [--named] commit FILE RANGE SCORE NAME
//       opens the window on FILE; once the list is read prints "loaded" and
//       the slot the score took (-1 when none); waits for a line on standard
//       input (or its end), as a pupil typing the name, then commits NAME and prints
//       "done" and the milliseconds from the Enter to the window's close.
//       Every notice is printed as it is shown: "notice TITLE: TEXT" (the
//       text's lines joined). When the window closes without a commit (the
//       read gave up), it prints "closed".
//   netgame prepare FILE
//       makes the list's files as a teacher's set-up does
//       (rankstore::prepare); prints "prepared" or "failed" and the reason.
//   netgame [--named] read FILE
//       prints slots 0..20 as the store holds them, one a line: the slot, the
//       score and the name; or "failed" and the reason.
//   netgame [--named] compose FILE
//       writes the lists as the store holds them in tovak.rnk's 900 bytes
//       (what a save writes) to standard output; or prints "failed" and the
//       reason to standard error.
//
// --named takes FILE as the list of a folder the teacher named.

#include "filethread.h"
#include "module1.h"
#include "notice.h"
#include "rankfile.h"
#include "ranking.h"
#include "rankstore.h"
#include "rankwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class printingnotices final : public notices {
public:
    notice::answer show(const notice &n) override
    {
        say(QStringLiteral("notice %1: %2").arg(n.title, QString(n.text).replace(u'\n', u' ')));
        return notice::okbutton;
    }
};

class printingwindow final : public rankwindow {
public:
    void setjikan9(const QString &) override {}
    void showprompt(bool) override {}
    QString text1() const override { return typed; }
    void unload() override
    {
        if (committing)
            say(QStringLiteral("done %1").arg(took.nsecsElapsed() / 1000000));
        else
            say(QStringLiteral("closed"));
        QCoreApplication::quit();
    }
    void loaded() override
    {
        say(QStringLiteral("loaded %1").arg(tables && tables->pending() ? int(tables->rankpos) : -1));
        isloaded = true;
        // After the notices that follow the load, as a pupil's Enter would.
        if (entered)
            QMetaObject::invokeMethod(qApp, [this] { commit(); }, Qt::QueuedConnection);
    }
    void busy(bool) override {}

    // The pupil's Enter, which may come before the list is read.
    void enter(const QString &name)
    {
        typed = name;
        entered = true;
        if (isloaded)
            commit();
    }

    ranking *tables = nullptr;

private:
    void commit()
    {
        committing = true;
        took.start();
        tables->commitname();
    }

    QString typed;
    bool isloaded = false;
    bool entered = false;
    bool committing = false;
    QElapsedTimer took;
};

int commit(const rankstore::listfile &file, const QStringList &a)
{
    int code = 0;
    {
        filethread work;
        printingwindow window;
        printingnotices box;
        Module1 shared;
        shared.xrange = i16(a[3].toInt());
        shared.lastscore = i16(a[4].toInt());
        ranking tables(window, box, shared, work, file);
        window.tables = &tables;
        const QString name = a[5];
        // Standard input is read on a thread of its own, so that the window's
        // thread stays free for the file work's ends; by read(), not a
        // stream, whose lock a read waiting for a line would hold, and with it
        // the flush of every stream when the game leaves its file work
        // behind (filethread::leave).
        std::thread pupil([&window, name] {
            char c = 0;
            while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
            }
            QMetaObject::invokeMethod(qApp, [&window, name] { window.enter(name); }, Qt::QueuedConnection);
        });
        pupil.detach();
        tables.loadranking();
        code = QCoreApplication::exec();
    }
    return filethread::leave(code);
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
        std::printf("%d %d %s\n", s, int(table[s].score),
                    rankfile::decodename(table[s].name).trimmed().toUtf8().constData());
    return 0;
}

int compose(const rankstore::listfile &file)
{
    rankfile::records table;
    rankstore::failure why;
    if (!rankstore::read(file, table, &why)) {
        std::fprintf(stderr, "failed %s %s: %s\n", qPrintable(why.step), qPrintable(why.path), std::strerror(why.error));
        return 1;
    }
    const QByteArray bytes = rankfile::compose(table);
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) ? 0 : 1;
}

int setup(const rankstore::listfile &file)
{
    rankstore::failure why;
    if (!rankstore::prepare(file, &why)) {
        std::printf("failed %s %s: %s\n", qPrintable(why.step), qPrintable(why.path), std::strerror(why.error));
        return 1;
    }
    std::printf("prepared\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = QCoreApplication::arguments();
    const bool named = a.value(1) == QLatin1String("--named");
    if (named)
        a.removeAt(1);
    const rankstore::listfile file(a.value(2), named);
    if (a.value(1) == QLatin1String("commit") && a.size() == 6)
        return commit(file, a);
    if (a.value(1) == QLatin1String("prepare") && a.size() == 3 && !named)
        return setup(file);
    if (a.value(1) == QLatin1String("read") && a.size() == 3)
        return read(file);
    if (a.value(1) == QLatin1String("compose") && a.size() == 3)
        return compose(file);
    std::fprintf(stderr, "usage: see the head of netgame.cpp\n");
    return 2;
}
