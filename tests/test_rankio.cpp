// The byte-level calls under the store: only regular files are opened, new
// files and folders get their final mode whatever the umask, a commit point
// that must not replace does not, and every call hands back the errno of
// what failed.

#include "rankfakes.h"
#include "rankio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;

namespace {

QByteArray in(const QTemporaryDir &d, const char *name)
{
    return QFile::encodeName(d.filePath(QString::fromLatin1(name)));
}

int modeof(const QByteArray &p)
{
    struct stat st {};
    ::lstat(p.constData(), &st);
    return int(st.st_mode & 07777);
}

} // namespace

class rankiotest : public QObject {
    Q_OBJECT

private slots:
    // A FIFO (no writer: a plain open would wait for ever), a link, a
    // folder and a device are refused at once with their own errno; a
    // regular file opens, and its bytes read back up to the limit.
    void onlyARegularFileIsOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("a regular file") << QStringLiteral("file") << 0;
        QTest::newRow("a FIFO") << QStringLiteral("fifo") << int(rankio::notregular);
        QTest::newRow("a link to a file") << QStringLiteral("link") << int(ELOOP);
        QTest::newRow("a folder") << QStringLiteral("folder") << int(rankio::notregular);
        QTest::newRow("a device") << QStringLiteral("device") << int(rankio::notregular);
        QTest::newRow("nothing") << QStringLiteral("none") << int(ENOENT);
    }
    void onlyARegularFileIsOpened()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QTemporaryDir d;
        const QByteArray p = kind == QLatin1String("device") ? QByteArray("/dev/zero") : in(d, "x");
        write(d.filePath(QStringLiteral("file")), "0123456789");
        if (kind == QLatin1String("file"))
            write(d.filePath(QStringLiteral("x")), "0123456789");
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(p.constData(), 0666), 0);
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(d.filePath(QStringLiteral("file")), d.filePath(QStringLiteral("x"))));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(d.path()).mkdir(QStringLiteral("x")));
        ::alarm(10); // an open that waits ends the test here
        int fd = -1;
        struct stat st {};
        QCOMPARE(rankio::openexisting(p, O_RDONLY, fd, st), error);
        ::alarm(0);
        QCOMPARE(fd >= 0, error == 0);
        if (fd >= 0) {
            QByteArray bytes;
            QCOMPARE(rankio::readall(fd, 4, bytes), 0);
            QCOMPARE(bytes, QByteArray("0123"));
            QCOMPARE(rankio::readall(fd, 100, bytes), 0);
            QCOMPARE(bytes, QByteArray("0123456789"));
            rankio::closefile(fd);
        }
    }

    // Files and folders are made in the mode asked for, sticky and setgid
    // bits included, whatever the umask, and never where anything stands,
    // not even a dangling link.
    void newFilesAndFoldersGetTheirFinalModeWhateverTheUmask_data()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 077") << 077;
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 0") << 0;
    }
    void newFilesAndFoldersGetTheirFinalModeWhateverTheUmask()
    {
        QFETCH(int, umask);
        QTemporaryDir d;
        const mode_t before = ::umask(mode_t(umask));
        int fd = -1;
        const int made = rankio::createnew(in(d, "f"), 0664, fd);
        const int folder = rankio::makefolder(in(d, "g"), 03775);
        ::umask(before);
        QCOMPARE(made, 0);
        QCOMPARE(rankio::writeall(fd, "abc"), 0);
        QCOMPARE(rankio::syncfile(fd), 0);
        rankio::closefile(fd);
        QCOMPARE(modeof(in(d, "f")), 0664);
        QCOMPARE(contents(d.filePath(QStringLiteral("f"))), QByteArray("abc"));
        QCOMPARE(folder, 0);
        QCOMPARE(modeof(in(d, "g")), 03775);

        QCOMPARE(rankio::createnew(in(d, "f"), 0664, fd), int(EEXIST));
        QVERIFY(QFile::link(d.filePath(QStringLiteral("nowhere")), d.filePath(QStringLiteral("l"))));
        QCOMPARE(rankio::createnew(in(d, "l"), 0664, fd), int(EEXIST));
        QVERIFY(!QFile::exists(d.filePath(QStringLiteral("nowhere"))));
        QCOMPARE(rankio::makefolder(in(d, "g"), 0755), int(EEXIST));
    }

    // Without replace, publishing over a name that stands fails with EEXIST
    // and leaves both files as they were; with it, the new file takes the
    // name.
    void aPublishThatMustNotReplaceLeavesWhatStands()
    {
        QTemporaryDir d;
        write(d.filePath(QStringLiteral("new")), "new");
        write(d.filePath(QStringLiteral("old")), "old");
        QCOMPARE(rankio::publish(in(d, "new"), in(d, "old"), false), int(EEXIST));
        QCOMPARE(contents(d.filePath(QStringLiteral("old"))), QByteArray("old"));
        QCOMPARE(contents(d.filePath(QStringLiteral("new"))), QByteArray("new"));
        QCOMPARE(rankio::publish(in(d, "new"), in(d, "free"), false), 0);
        QCOMPARE(contents(d.filePath(QStringLiteral("free"))), QByteArray("new"));
        QVERIFY(!QFile::exists(d.filePath(QStringLiteral("new"))));
        QCOMPARE(rankio::publish(in(d, "free"), in(d, "old"), true), 0);
        QCOMPARE(contents(d.filePath(QStringLiteral("old"))), QByteArray("new"));
    }

    // A failed call says what failed: the errno of that call, not of a
    // clean-up after it; a failed stat is no "missing file".
    void everyCallHandsBackTheErrnoOfWhatFailed()
    {
        QTemporaryDir d;
        write(d.filePath(QStringLiteral("file")), "x");
        struct stat st {};
        QCOMPARE(rankio::statpath(in(d, "missing"), st), int(ENOENT));
        QCOMPARE(rankio::statpath(in(d, "file/under"), st), int(ENOTDIR));
        QCOMPARE(rankio::statpath(QByteArray(5000, 'a'), st), int(ENAMETOOLONG));
        QCOMPARE(rankio::removefile(in(d, "missing")), int(ENOENT));
        QStringList names;
        QCOMPARE(rankio::listfolder(in(d, "file"), names), int(ENOTDIR));
        QVERIFY(QFile::link(d.path(), d.filePath(QStringLiteral("link"))));
        QVERIFY(rankio::listfolder(in(d, "link"), names) != 0);
        QCOMPARE(rankio::listfolder(QFile::encodeName(d.path()), names), 0);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("file"), QStringLiteral("link")}));

        errno = EIO;
        rankio::closefile(12345); // EBADF inside
        QCOMPARE(errno, EIO);

        int fd = -1;
        QCOMPARE(rankio::createnew(in(d, "small"), 0644, fd), 0);
        {
            const filesizelimit full(2);
            QVERIFY(full.on);
            QCOMPARE(rankio::writeall(fd, "abcdef"), int(EFBIG));
        }
        rankio::closefile(fd);
    }
};

QTEST_APPLESS_MAIN(rankiotest)
#include "test_rankio.moc"
