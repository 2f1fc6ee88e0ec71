#include "rankfakes.h"
#include "rankfile.h"
#include "ranklock.h"
#include "rankplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixture;

namespace {

using rankstore::outcome;

// A save that changes nothing in the lists: the file as a commit writes it.
outcome rewrite(const QString &path, i16 firstscore = -1)
{
    return rankfile::update(path, [&](rankfile::records &now) {
        if (firstscore >= 0)
            now[0].score = firstscore;
        return true;
    });
}

QByteArray spacerecords(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += record(spaces(), 0);
    return b;
}

QByteArray zerorecords(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += record(zeros(), 0);
    return b;
}

// What a folder holds after a change: the list and its lock, which stays.
const QStringList listandlock{QStringLiteral("tovak.rnk"), QStringLiteral("tovak.rnk.lock")};

// The names of what a directory holds, so that leftovers of a save show.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Makes path a directory nobody may write into; false when this process can
// write there all the same (root can), so the case cannot be shown.
bool makereadonly(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
    QFile trial(QDir(path).filePath(QStringLiteral("trial")));
    if (trial.open(QIODevice::WriteOnly)) {
        trial.remove();
        return false;
    }
    return true;
}

void makewritable(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                    | QFile::WriteUser | QFile::ExeUser);
}

const char killedsave[] = "--save-under-a-file-size-limit";

// Run in a child process: a save that the kernel kills with SIGXFSZ once the
// new content passes 100 bytes, i.e. in the middle of writing it.
int saveandbekilled(const QString &path)
{
    const rlimit nocore{0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit small{};
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 100;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
        return 2;
    rewrite(path);
    return 0; // not reached when the kill comes
}

// A copy of new content as an in-place save leaves it beside the file: the
// content, its SHA-256, its length in 8 bytes little-endian, "TOVAKNEW".
QByteArray copyfor(const QByteArray &content)
{
    QByteArray length(8, '\0');
    qToLittleEndian<quint64>(quint64(content.size()), length.data());
    return content + QCryptographicHash::hash(content, QCryptographicHash::Sha256) + length + "TOVAKNEW";
}

struct fileinfo {
    uid_t uid;
    gid_t gid;
    int mode;
    bool operator==(const fileinfo &) const = default;
};

fileinfo infoof(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_uid, st.st_gid, int(st.st_mode & 07777)};
}

bool setmode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}


// Accounts of a computer room; the numbers need no names. The teacher owns
// the class's folder; both pupils are in the class's group.
struct account {
    uid_t uid;
    gid_t gid;
};
constexpr gid_t classgroup = 61000;
const account aki{61001, 61001};
const account ben{61002, 61002};
const account teacher{61003, 61003};

// Runs job in a child process as who (umask 022, in the class's group) and
// hands back what it returned; "no child" when the child could not become
// who or died.
QByteArray as(const account &who, const std::function<QByteArray()> &job)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const gid_t groups[] = {classgroup};
        if (::setgroups(1, groups) != 0 || ::setresgid(who.gid, who.gid, who.gid) != 0
            || ::setresuid(who.uid, who.uid, who.uid) != 0)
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

bool giveto(const QString &path, uid_t uid, gid_t gid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

// A folder for a class, mode and owner as given, inside top (which others
// may pass through).
QString classfolder(const QTemporaryDir &top, int mode, uid_t owner, gid_t group)
{
    const QString f = QDir(top.path()).filePath(QStringLiteral("class"));
    if (!setmode(top.path(), 0755) || !QDir().mkdir(f) || !giveto(f, owner, group) || !setmode(f, mode))
        return {};
    return f;
}

ino_t inodeof(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

long maxrsskib()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

class rankfiletest : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    QString appdata() const { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // The per-user data location goes under a home of our own.
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(appdata().startsWith(home.path()));
    }

    void init()
    {
        const QString qttest = QDir(home.path()).filePath(QStringLiteral(".qttest"));
        QFile::remove(qttest);
        QDir(qttest).removeRecursively();
    }

    // Every load reads slots 0..20; what the file does not hold whole reads as
    // ten zero bytes and 0.
    void readsWholeRecordsAndTakesTheRestAsBlank_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("whole");

        const QByteArray earlier = earlierfile(strangetail());
        QTest::newRow("no file") << false << QByteArray() << 0;
        QTest::newRow("an empty file") << true << QByteArray("") << 0;
        QTest::newRow("13 bytes: one record and a byte of the next")
            << true << record(field("Ken       "), 44) + QByteArray("\x2c", 1) << 1;
        QTest::newRow("132 bytes left by an earlier reset") << true << spacerecords(11) << 11;
        QTest::newRow("900 bytes written by an earlier version") << true << earlier << 21;
        QTest::newRow("905 bytes") << true << earlier + "tail!" << 21;
        QTest::newRow("254 bytes: record 21 whole, 22 cut") << true << earlier.left(254) << 21;
        QTest::newRow("251 bytes: record 21 cut") << true << earlier.left(251) << 20;
    }
    void readsWholeRecordsAndTakesTheRestAsBlank()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(int, whole);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        if (exists)
            write(path, file);

        const auto records = rankfile::read(path);
        for (int s = 0; s < rankfile::readslots; ++s) {
            const QByteArray expected = s < whole ? recordof(file, s + 1) : record(zeros(), 0);
            QCOMPARE(record(records[s].name, records[s].score), expected);
        }
    }

    void readsScoresAsSignedLittleEndian()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, spaces() + QByteArray("\x2c\x01", 2) + spaces() + QByteArray("\xfe\xff", 2));
        const auto records = rankfile::read(path);
        QCOMPARE(records[0].score, i16(300));
        QCOMPARE(records[1].score, i16(-2));
    }

    void showsANameUpToItsFirstZeroByte_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");

        QTest::newRow("ten zero bytes show empty") << zeros() << QString();
        QTest::newRow("ten spaces stay spaces") << spaces() << QStringLiteral("          ");
        QTest::newRow("a name and its fill") << field("\x82\xe2\x82\xdc\x82\xbe    ") << QStringLiteral(u"やまだ    ");
        QTest::newRow("half-width katakana") << field("\xc0\xdb\xb3       ") << QStringLiteral(u"ﾀﾛｳ       ");
        QTest::newRow("a special character of code page 932") << field("\x87\x40\x94\xd4      ")
                                                              << QStringLiteral(u"①番      ");
        QTest::newRow("letters then zero bytes") << field("Mi\0\0\0\0\0\0\0\0") << QStringLiteral("Mi");
        QTest::newRow("a lead byte left at the end is dropped") << field("ABCDEFGHI\x82") << QStringLiteral("ABCDEFGHI");
    }
    void showsANameUpToItsFirstZeroByte()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        QCOMPARE(rankfile::decodename(stored), shown);
    }

    void encodesANameIntoTenBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("stored");

        QTest::newRow("a short name is filled with spaces") << QStringLiteral("Ken") << field("Ken       ");
        QTest::newRow("an empty name is ten spaces") << QString() << spaces();
        QTest::newRow("ten letters fill the field") << QStringLiteral("ABCDEFGHIJ") << field("ABCDEFGHIJ");
        QTest::newRow("a longer name keeps its first ten letters") << QStringLiteral("ABCDEFGHIJKL") << field("ABCDEFGHIJ");
        QTest::newRow("the placeholder fills the field exactly")
            << QStringLiteral(u"ここです！") << field("\x82\xb1\x82\xb1\x82\xc5\x82\xb7\x81\x49");
        QTest::newRow("ten full-width characters keep the first five")
            << QStringLiteral(u"あいうえおかきくけこ") << field("\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8");
        QTest::newRow("a double-byte character on bytes 10 and 11 is left out")
            << QStringLiteral(u"ABCDEFGHIあ") << field("ABCDEFGHI ");
        QTest::newRow("a mix is cut between characters")
            << QStringLiteral(u"Aあいうえお") << field("A\x82\xa0\x82\xa2\x82\xa4\x82\xa6 ");
        QTest::newRow("half-width katakana take a byte each") << QStringLiteral(u"ﾀﾛｳ") << field("\xc0\xdb\xb3       ");
        QTest::newRow("special characters of code page 932 are kept")
            << QStringLiteral(u"①番") << field("\x87\x40\x94\xd4      ");
        QTest::newRow("a character the code page lacks becomes ? and the rest stays")
            << QStringLiteral(u"a€b") << field("a?b       ");
        QTest::newRow("an ideograph the code page lacks") << QStringLiteral(u"鷗外") << field("?\x8a\x4f       ");
        QTest::newRow("a character beyond 16 bits becomes one ?") << QStringLiteral(u"x😀y") << field("x?y       ");
        QTest::newRow("a lone surrogate becomes ?") << QString(QChar(0xd800)) + u'z' << field("?z        ");
        QTest::newRow("a ? still fits in the tenth byte") << QStringLiteral(u"ABCDEFGHI€") << field("ABCDEFGHI?");
        // Typed through a Linux input method, these come under other code
        // points than the code page's; each is stored as the code page's own.
        QTest::newRow("wave dash U+301C as 0x8160") << QStringLiteral(u"a\u301Cb") << field("a\x81\x60" "b      ");
        QTest::newRow("minus sign U+2212 as 0x817C") << QStringLiteral(u"\u2212" "5") << field("\x81\x7c" "5       ");
        QTest::newRow("double vertical line U+2016 as 0x8161") << QStringLiteral(u"\u2016") << field("\x81\x61        ");
        QTest::newRow("em dash U+2014 as 0x815C") << QStringLiteral(u"A\u2014B") << field("A\x81\x5c" "B      ");
        QTest::newRow("cent sign U+00A2 as 0x8191") << QStringLiteral(u"\u00A2") << field("\x81\x91        ");
        QTest::newRow("pound sign U+00A3 as 0x8192") << QStringLiteral(u"\u00A3") << field("\x81\x92        ");
        QTest::newRow("not sign U+00AC as 0x81CA") << QStringLiteral(u"\u00AC") << field("\x81\xca        ");
        QTest::newRow("the Windows forms give the same bytes")
            << QStringLiteral(u"\uFF5E\uFF0D\u2225\u2015\uFFE0") << field("\x81\x60\x81\x7c\x81\x61\x81\x5c\x81\x91");
        QTest::newRow("a mapped character that does not fit is left out")
            << QStringLiteral(u"ABCDEFGHI\u301C") << field("ABCDEFGHI ");
    }
    void encodesANameIntoTenBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, stored);
        QCOMPARE(rankfile::encodename(name), stored);
    }

    // Records 1..21 go back as they were read, zero bytes and fill spaces
    // included; records 22..75 are written blank; a longer file keeps its
    // bytes past record 75.
    void savesSeventyFiveRecordsAndKeepsWhatWasRead_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");

        const QByteArray ken = record(field("Ken       "), 44);
        QTest::newRow("no file") << false << QByteArray() << zerorecords(21) + blanktail();
        QTest::newRow("13 bytes") << true << ken + QByteArray("\x2c", 1) << ken + zerorecords(20) + blanktail();
        QTest::newRow("132 bytes left by an earlier reset") << true << spacerecords(11)
                                                            << spacerecords(11) + zerorecords(10) + blanktail();
        QTest::newRow("900 bytes with leftovers in records 22 to 75")
            << true << earlierfile(strangetail()) << earlierfile(blanktail());
        QTest::newRow("905 bytes keep the five past record 75")
            << true << earlierfile(strangetail()) + "tail!" << earlierfile(blanktail()) + "tail!";
    }
    void savesSeventyFiveRecordsAndKeepsWhatWasRead()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        if (exists)
            write(path, file);

        QCOMPARE(rewrite(path), outcome::stored);
        const QByteArray now = contents(path);
        QCOMPARE(now.size(), saved.size());
        for (int n = 1; n <= 75; ++n)
            QVERIFY2(recordof(now, n) == recordof(saved, n), qPrintable(QStringLiteral("record %1").arg(n)));
        QCOMPARE(now, saved);
        QCOMPARE(entries(dir.path()), listandlock);
    }

    // Records 1..20 become ten spaces and 0; from record 21 on nothing moves.
    void resetBlanksTheFourListsAndKeepsTheRest_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("after");

        const QByteArray earlier = earlierfile(strangetail());
        QTest::newRow("no file") << false << QByteArray() << spacerecords(20);
        QTest::newRow("13 bytes") << true << record(field("Ken       "), 44) + "x" << spacerecords(20);
        QTest::newRow("132 bytes left by an earlier reset") << true << spacerecords(11) << spacerecords(20);
        QTest::newRow("250 bytes: a cut record 21 stays as it is")
            << true << earlier.left(250) << spacerecords(20) + earlier.mid(240, 10);
        QTest::newRow("900 bytes") << true << earlier << spacerecords(20) + earlier.mid(240);
        QTest::newRow("905 bytes") << true << earlier + "tail!" << spacerecords(20) + earlier.mid(240) + "tail!";
    }
    void resetBlanksTheFourListsAndKeepsTheRest()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        if (exists)
            write(path, file);

        QCOMPARE(rankfile::reset(path), outcome::stored);
        QCOMPARE(contents(path), after);
    }

    void putsTheFileInTheProgramDirectoryWhenItCanBeWritten_data()
    {
        QTest::addColumn<bool>("separator");
        QTest::addColumn<bool>("exists");

        QTest::newRow("no file yet") << false << false;
        QTest::newRow("an earlier file") << false << true;
        QTest::newRow("a directory text ending in a separator") << true << true;
    }
    void putsTheFileInTheProgramDirectoryWhenItCanBeWritten()
    {
        QFETCH(bool, separator);
        QFETCH(bool, exists);
        QTemporaryDir program;
        const QString path = program.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray earlier = earlierfile(blanktail());
        if (exists)
            write(path, earlier);

        QCOMPARE(rankingpath(program.path() + (separator ? QStringLiteral("/") : QString())), path);
        // The check leaves the directory as it found it.
        QCOMPARE(entries(program.path()), exists ? QStringList{QStringLiteral("tovak.rnk")} : QStringList());
        if (exists)
            QCOMPARE(contents(path), earlier);
        QVERIFY(!QFileInfo::exists(appdata()));
    }

    void movesToThePerUserDataLocationWhenTheProgramDirectoryCannotTakeTheFile_data()
    {
        QTest::addColumn<QString>("kind");

        QTest::newRow("the file name is taken by a folder") << QStringLiteral("folder");
        QTest::newRow("the program directory is a file") << QStringLiteral("file");
        QTest::newRow("the program directory is gone") << QStringLiteral("gone");
        QTest::newRow("a read-only program directory") << QStringLiteral("readonly");
    }
    void movesToThePerUserDataLocationWhenTheProgramDirectoryCannotTakeTheFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir top;
        QString program = top.path();
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(program).mkdir(QStringLiteral("tovak.rnk")));
        } else if (kind == QLatin1String("file")) {
            program = top.filePath(QStringLiteral("tovak"));
            write(program, "an executable");
        } else if (kind == QLatin1String("gone")) {
            program = top.filePath(QStringLiteral("gone"));
        }
        const auto restore = qScopeGuard([&] { makewritable(top.path()); });
        if (kind == QLatin1String("readonly") && !makereadonly(program))
            QSKIP("this user writes into read-only directories (root does)");
        QVERIFY(!QFileInfo::exists(appdata()));

        const QString path = rankingpath(program);
        QCOMPARE(path, QDir(appdata()).filePath(QStringLiteral("tovak.rnk")));
        QVERIFY(QFileInfo(appdata()).isDir());
        QCOMPARE(rankfile::reset(path), outcome::stored);
        QCOMPARE(contents(path), spacerecords(20));
        if (kind == QLatin1String("folder"))
            QCOMPARE(entries(program), QStringList{QStringLiteral("tovak.rnk")});
    }

    // Neither the program directory nor the per-user data location (here a
    // file stands where its folders would be made) can take the file: the
    // path still names what can be read, and writes to it fail.
    void whenNothingCanBeWrittenWritesFailAndLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("kind");

        QTest::newRow("the file name is taken by a folder") << QStringLiteral("folder");
        QTest::newRow("a read-only program directory holding a file") << QStringLiteral("readonly");
    }
    void whenNothingCanBeWrittenWritesFailAndLeaveEverythingAsItWas()
    {
        QFETCH(QString, kind);
        write(QDir(home.path()).filePath(QStringLiteral(".qttest")), "in the way");
        QTemporaryDir program;
        const QString beside = program.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray earlier = earlierfile(blanktail());
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(program.path()).mkdir(QStringLiteral("tovak.rnk")));
        else
            write(beside, earlier);
        const auto restore = qScopeGuard([&] { makewritable(program.path()); });
        if (kind == QLatin1String("readonly") && !makereadonly(program.path()))
            QSKIP("this user writes into read-only directories (root does)");

        const QString path = rankingpath(program.path());
        QCOMPARE(path, beside);
        const auto t = rankfile::read(path);
        QCOMPARE(rewrite(path), outcome::failed);
        QCOMPARE(rankfile::reset(path), outcome::failed);
        if (kind == QLatin1String("folder")) {
            QVERIFY(QFileInfo(beside).isDir());
            QVERIFY(entries(beside).isEmpty());
            QCOMPARE(t[0].score, i16(0));
        } else {
            QCOMPARE(contents(beside), earlier);
            QCOMPARE(t[0].score, i16(48));
        }
        QCOMPARE(entries(program.path()), QStringList{QStringLiteral("tovak.rnk")});
    }

    // The new content goes to a file beside the old one, so a disk that fills
    // up half-way through leaves the old file whole and no debris behind.
    void aDiskFullInTheMiddleOfAWriteLeavesTheOldFileWhole_data()
    {
        QTest::addColumn<bool>("isreset");
        QTest::newRow("a save") << false;
        QTest::newRow("a reset") << true;
    }
    void aDiskFullInTheMiddleOfAWriteLeavesTheOldFileWhole()
    {
        QFETCH(bool, isreset);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray earlier = earlierfile(blanktail());
        write(path, earlier);
        outcome stored = outcome::stored;
        {
            const filesizelimit full(100);
            QVERIFY(full.on);
            stored = isreset ? rankfile::reset(path) : rewrite(path, 50);
        }
        QCOMPARE(stored, outcome::failed);
        QCOMPARE(contents(path), earlier);
        QCOMPARE(entries(dir.path()), listandlock);
    }

    // Only a regular file is ever opened: a FIFO would block the load for
    // ever, a device gives endless bytes. Such a thing, or a link that leads
    // nowhere writable, counts as a place that cannot be written, and the
    // list goes to the per-user location; the thing itself is left alone.
    void oddThingsNamedLikeTheFileAreNeverOpenedAndCannotBeWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a link to a device") << QStringLiteral("device");
        QTest::newRow("a link to a folder") << QStringLiteral("folder");
        QTest::newRow("a dangling link into a missing folder") << QStringLiteral("nowhere");
        QTest::newRow("links in a loop") << QStringLiteral("loop");
    }
    void oddThingsNamedLikeTheFileAreNeverOpenedAndCannotBeWritten()
    {
        QFETCH(QString, kind);
        QTemporaryDir program;
        const QString beside = program.filePath(QStringLiteral("tovak.rnk"));
        if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(beside).constData(), 0666) == 0);
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), beside));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QFile::link(program.path(), beside));
        else if (kind == QLatin1String("nowhere"))
            QVERIFY(QFile::link(program.filePath(QStringLiteral("gone/tovak.rnk")), beside));
        else {
            QVERIFY(QFile::link(program.filePath(QStringLiteral("other")), beside));
            QVERIFY(QFile::link(beside, program.filePath(QStringLiteral("other"))));
        }
        const QStringList before = entries(program.path());

        ::alarm(10); // a load that blocks ends the test here instead of hanging
        const auto records = rankfile::read(beside);
        QCOMPARE(rankfile::update(beside, [](rankfile::records &) { return true; }), outcome::failed);
        QCOMPARE(rankfile::reset(beside), outcome::failed);
        rankstore::create(beside);
        ::alarm(0);
        for (const auto &r : records)
            QCOMPARE(record(r.name, r.score), record(zeros(), 0));
        QVERIFY(!rankstore::writable(beside));
        QCOMPARE(entries(program.path()), before);
        QCOMPARE(rankingpath(program.path()), QDir(appdata()).filePath(QStringLiteral("tovak.rnk")));
    }

    // A link to a file that does not exist yet, in a folder that can be
    // written: the list is kept there, through the link, which stays a link.
    void aDanglingLinkIsSavedThroughToItsTarget()
    {
        QTemporaryDir program;
        const QString lists = program.filePath(QStringLiteral("lists"));
        QVERIFY(QDir().mkdir(lists));
        const QString target = QDir(lists).filePath(QStringLiteral("class.rnk"));
        const QString beside = program.filePath(QStringLiteral("tovak.rnk"));
        QVERIFY(QFile::link(QStringLiteral("lists/class.rnk"), beside));

        QCOMPARE(rankingpath(program.path()), beside);
        QCOMPARE(rewrite(beside, 42), outcome::stored);
        QVERIFY(QFileInfo(beside).isSymLink());
        QCOMPARE(QFileInfo(beside).symLinkTarget(), target);
        QCOMPARE(contents(target), record(zeros(), 42) + zerorecords(20) + blanktail());
        QCOMPARE(entries(lists), (QStringList{QStringLiteral("class.rnk"), QStringLiteral("class.rnk.lock")}));
        QCOMPARE(entries(program.path()), (QStringList{QStringLiteral("lists"), QStringLiteral("tovak.rnk")}));
        QVERIFY(!QFileInfo::exists(appdata()));
    }

    // Root may write any file, but its save keeps the file's owner, group and
    // mode: a read-only list stays read-only, a group's list the group's.
    void aSaveByRootKeepsTheFilesOwnerGroupAndMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("group");
        QTest::newRow("0444, a pupil's") << 0444 << 61001 << 61001;
        QTest::newRow("0664, a class group's") << 0664 << 61001 << 61000;
        QTest::newRow("0640, root's own with a group") << 0640 << 0 << 61000;
        QTest::newRow("0666, root's") << 0666 << 0 << 0;
    }
    void aSaveByRootKeepsTheFilesOwnerGroupAndMode()
    {
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(int, group);
        if (::geteuid() != 0)
            QSKIP("only root can hand a file to another owner");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(strangetail()));
        QVERIFY(::chown(QFile::encodeName(path).constData(), uid_t(owner), gid_t(group)) == 0);
        QVERIFY(setmode(path, mode));

        QCOMPARE(rewrite(path, 49), outcome::stored);
        QCOMPARE(rankfile::read(path)[0].score, i16(49));
        QCOMPARE(infoof(path), (fileinfo{uid_t(owner), gid_t(group), mode}));
        QCOMPARE(rankfile::reset(path), outcome::stored);
        QCOMPARE(infoof(path), (fileinfo{uid_t(owner), gid_t(group), mode}));
        QCOMPARE(entries(dir.path()), listandlock);
    }

    // A file made for the list in a folder a class shares may be written by
    // everyone the folder lets write, whatever the umask of the pupil who
    // happened to make it; in a folder only its owner may write, the umask
    // holds.
    void aNewFileInASharedFolderMayBeWrittenByEveryoneTheFolderLetsWrite_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<bool>("bysave"); // else made empty by a viewing
        QTest::addColumn<int>("filemode");
        QTest::newRow("a sticky folder, viewed") << 01777 << false << 0666;
        QTest::newRow("a sticky folder, saved") << 01777 << true << 0666;
        QTest::newRow("a setgid group folder, viewed") << 02775 << false << 0664;
        QTest::newRow("a setgid group folder, saved") << 02775 << true << 0664;
        QTest::newRow("an ordinary folder everyone may write") << 0777 << true << 0666;
        QTest::newRow("a folder only its owner may write keeps the umask 022") << 0755 << true << 0644;
    }
    void aNewFileInASharedFolderMayBeWrittenByEveryoneTheFolderLetsWrite()
    {
        QFETCH(int, foldermode);
        QFETCH(bool, bysave);
        QFETCH(int, filemode);
        QTemporaryDir dir;
        QVERIFY(setmode(dir.path(), foldermode));
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const mode_t before = ::umask(022);
        if (bysave)
            QCOMPARE(rewrite(path), outcome::stored);
        else
            rankstore::create(path);
        ::umask(before);
        QCOMPARE(infoof(path).mode, filemode);
        QCOMPARE(contents(path).size(), bysave ? 900 : 0);
    }

    // Files a teacher keeps beside the list, whatever their names, are never
    // taken for leftovers of a save: a save or reset removes nothing it did
    // not make, and a load touches nothing.
    void theTeachersCopiesBesideTheListSurviveAChange_data()
    {
        QTest::addColumn<bool>("isreset");
        QTest::newRow("a save") << false;
        QTest::newRow("a reset") << true;
    }
    void theTeachersCopiesBesideTheListSurviveAChange()
    {
        QFETCH(bool, isreset);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        write(path, earlierfile(blanktail()));
        const QStringList kept{QStringLiteral("tovak.rnk.backup"), QStringLiteral("tovak.rnk.old"),
                               QStringLiteral("tovak.rnk.2024ab"), QStringLiteral("tovak.rnk.Ab12Cd"),
                               QStringLiteral("tovak.rnk.zzzzzz"), QStringLiteral("tovak.rnk.lock.rmlock")};
        for (const QString &n : kept)
            write(dir.filePath(n), "the teacher's " + n.toUtf8());

        rankfile::read(path);
        QCOMPARE(entries(dir.path()).size(), 1 + kept.size());
        QCOMPARE(isreset ? rankfile::reset(path) : rewrite(path), outcome::stored);
        QStringList left = kept + listandlock;
        left.sort();
        QCOMPARE(entries(dir.path()), left);
        for (const QString &n : kept)
            QCOMPARE(contents(dir.filePath(n)), "the teacher's " + n.toUtf8());
    }

    // An in-place save cut off half-way leaves a torn file beside a complete
    // copy. Every read takes the copy; the next change first puts it into
    // the file and removes it. A copy its trailer does not prove whole is
    // never taken, and goes at the next change.
    void aCompleteCopyBesideTheFileIsReadInsteadAndPutBack_data()
    {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<bool>("taken");

        const QByteArray fresh = earlierfile(blanktail());
        QByteArray flipped = copyfor(fresh);
        flipped[5] = 'X';
        QByteArray longer = copyfor(fresh);
        longer[fresh.size() + 32] = char(0x85); // length 901 instead of 900
        QTest::newRow("a complete copy") << copyfor(fresh) << true;
        QTest::newRow("a copy of a longer file") << copyfor(fresh + "tail!") << true;
        QTest::newRow("a byte of the content changed") << flipped << false;
        QTest::newRow("the wrong length") << longer << false;
        QTest::newRow("cut before its mark") << copyfor(fresh).chopped(1) << false;
        QTest::newRow("the content without a trailer") << fresh << false;
        QTest::newRow("an empty copy") << QByteArray() << false;
    }
    void aCompleteCopyBesideTheFileIsReadInsteadAndPutBack()
    {
        QFETCH(QByteArray, copy);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray old = spacerecords(11);
        // Torn: the new content's first 100 bytes over the old file.
        const QByteArray torn = earlierfile(blanktail()).left(100) + old.mid(100);
        write(path, taken ? torn : old);
        write(path + QStringLiteral(".new"), copy);
        const QByteArray content = taken ? copy.chopped(48) : old;

        const auto records = rankfile::read(path);
        for (int s = 0; s < rankfile::readslots; ++s) {
            const QByteArray expected = (s + 1) * 12 <= content.size() ? recordof(content, s + 1) : record(zeros(), 0);
            QCOMPARE(record(records[s].name, records[s].score), expected);
        }
        QCOMPARE(rankfile::reset(path), outcome::stored);
        QCOMPARE(contents(path), spacerecords(20) + content.mid(240));
        QCOMPARE(entries(dir.path()), listandlock);
    }

    // A folder named by the teacher holds the list as it is: no per-user
    // fallback, nothing made, and saves fail (and say so) when it cannot
    // take them.
    void aNamedFolderIsUsedAsItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stores");
        QTest::newRow("a folder that can be written") << QStringLiteral("folder") << true;
        QTest::newRow("a missing folder") << QStringLiteral("missing") << false;
        QTest::newRow("a file where the folder should be") << QStringLiteral("file") << false;
    }
    void aNamedFolderIsUsedAsItIs()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stores);
        QTemporaryDir program, top;
        const QString named = top.filePath(QStringLiteral("class"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(named));
        else if (kind == QLatin1String("file"))
            write(named, "not a folder");

        const QString path = rankingpath(rankplace(program.path(), named));
        QCOMPARE(path, named + QStringLiteral("/tovak.rnk"));
        QCOMPARE(rewrite(path, 12), stores ? outcome::stored : outcome::failed);
        QCOMPARE(QFileInfo(path).isFile(), stores);
        QVERIFY(entries(program.path()).isEmpty());
        QVERIFY(!QFileInfo::exists(appdata()));
        QCOMPARE(QFileInfo::exists(named), kind != QLatin1String("missing"));
    }

    // A save killed by the kernel while it writes (SIGXFSZ past a file-size
    // limit, in a child process) leaves the old file whole, and the next save
    // goes through.
    void aSaveKilledWhileWritingLeavesTheOldFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray earlier = earlierfile(strangetail());
        write(path, earlier);

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(killedsave), path});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), SIGXFSZ);
        QCOMPARE(contents(path), earlier);

        QCOMPARE(rewrite(path), outcome::stored);
        QCOMPARE(contents(path), earlierfile(blanktail()));
    }

    // The lock file is made by the first change, with the folder's write bits
    // on top of the umask, and then stays the same file, empty, through
    // every later change: nothing removes, truncates or replaces it.
    void theLockFileIsMadeOnceWithTheFoldersWriteBitsAndNeverRemoved_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<int>("lockmode");
        QTest::newRow("a sticky folder (1777)") << 01777 << 0666;
        QTest::newRow("a setgid group folder (2775)") << 02775 << 0664;
        QTest::newRow("an ordinary folder everyone may write (0777)") << 0777 << 0666;
        QTest::newRow("a folder only its owner may write (0755)") << 0755 << 0644;
    }
    void theLockFileIsMadeOnceWithTheFoldersWriteBitsAndNeverRemoved()
    {
        QFETCH(int, foldermode);
        QFETCH(int, lockmode);
        QTemporaryDir dir;
        QVERIFY(setmode(dir.path(), foldermode));
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const QString lock = path + QStringLiteral(".lock");
        const mode_t before = ::umask(022);
        const auto restore = qScopeGuard([&] { ::umask(before); });

        rankfile::read(path);
        QVERIFY2(!QFileInfo::exists(lock), "a read made the lock");
        QCOMPARE(rewrite(path, 10), outcome::stored);
        QCOMPARE(infoof(lock).mode, lockmode);
        const ino_t made = inodeof(lock);
        QCOMPARE(rankfile::reset(path), outcome::stored);
        QCOMPARE(rewrite(path, 20), outcome::stored);
        QCOMPARE(inodeof(lock), made);
        QCOMPARE(QFileInfo(lock).size(), 0);
        QCOMPARE(infoof(lock).mode, lockmode);
        QCOMPARE(entries(dir.path()), listandlock);
    }

    // The kernel's lock belongs to the open file: a second open of the lock
    // file, in this process or another, cannot take it while the first holds
    // it, and takes it at once when the holder lets go or dies.
    void theLockKeepsOutEveryOtherOpenUntilItsHolderLetsGoOrDies()
    {
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("tovak.rnk.lock"));
        {
            ranklock first(lock);
            QCOMPARE(first.take(0), ranklock::held);
            ranklock second(lock);
            QCOMPARE(second.take(50), ranklock::busy);
            QCOMPARE(ranklock(lock).take(0, true), ranklock::busy);
        }
        ranklock again(lock);
        QCOMPARE(again.take(0), ranklock::held);
    }

    // A game on another account, or another computer, holds the lock: a
    // change waits its 5 s, the event loop running meanwhile (a timer keeps
    // firing, so windows repaint), then gives up with nothing written. Once
    // the holder is killed the kernel has let go, and the next change goes
    // through at once.
    void aChangeWaitsForAHeldLockWithTheEventLoopRunningThenGivesUp()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovak.rnk"));
        const QByteArray old = earlierfile(blanktail());
        write(path, old);
        const pid_t holder = holdlock(path + QStringLiteral(".lock"), -1);
        QVERIFY2(holder > 0, "the other game did not get the lock");
        const auto reap = qScopeGuard([&] {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        });

        int ticks = 0;
        QTimer paint;
        QObject::connect(&paint, &QTimer::timeout, [&] { ++ticks; });
        paint.start(100);
        QElapsedTimer took;
        took.start();
        QCOMPARE(rewrite(path, 50), outcome::busy);
        const qint64 waited = took.elapsed();
        QVERIFY2(waited >= 4900 && waited < 7000, qPrintable(QString::number(waited)));
        QVERIFY2(ticks >= 30, qPrintable(QStringLiteral("the timer fired %1 times in %2 ms").arg(ticks).arg(waited)));
        QCOMPARE(contents(path), old);

        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        took.restart();
        QCOMPARE(rewrite(path, 50), outcome::stored);
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(rankfile::read(path)[0].score, i16(50));
    }

    // Another account's save died at some moment and left its files; the
    // next save, by a classmate, stores, in every kind of shared folder.
    // Every file the first pupil made is opened without O_CREAT, which
    // Debian's protected_regular = 2 refuses for another account's file in a
    // sticky folder; the classmate cannot remove them there, so a copy that
    // was put back is emptied instead.
    void aClassmatesSaveStoresWhateverAKilledSaveOfAnotherAccountLeft_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<QString>("left"); // what the killed save left
        const QList<std::pair<int, const char *>> folders{
            {01777, "1777"}, {02775, "2775"}, {03775, "3775"}, {0777, "0777"}};
        const QStringList lefts{QStringLiteral("the lock only"), QStringLiteral("half a copy"),
                                QStringLiteral("a whole copy"), QStringLiteral("a whole copy and a torn file"),
                                QStringLiteral("an emptied copy")};
        for (const auto &f : folders)
            for (const QString &l : lefts)
                QTest::addRow("%s, %s", f.second, qPrintable(l)) << f.first << l;
    }
    void aClassmatesSaveStoresWhateverAKilledSaveOfAnotherAccountLeft()
    {
        QFETCH(int, foldermode);
        QFETCH(QString, left);
        if (::geteuid() != 0)
            QSKIP("only root can make files of other accounts and run a save as one");
        QTemporaryDir top;
        const QString folder = classfolder(top, foldermode, 0, classgroup);
        QVERIFY(!folder.isEmpty());
        const QString path = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        const bool group = (foldermode & 02000) != 0;
        const int filemode = group ? 0664 : 0666;
        const QByteArray old = earlierfile(strangetail());
        QByteArray fresh = earlierfile(blanktail());
        fresh.replace(22, 2, QByteArray("\x2a\x00", 2)); // record 2: 42 instead of 41
        write(path, left == QLatin1String("a whole copy and a torn file") ? fresh.left(100) + old.mid(100) : old);
        write(path + QStringLiteral(".lock"), QByteArray());
        if (left.contains(QLatin1String("copy"))) {
            const QByteArray copy = copyfor(fresh);
            write(path + QStringLiteral(".new"), left == QLatin1String("half a copy")       ? copy.left(100)
                                                 : left == QLatin1String("an emptied copy") ? QByteArray()
                                                                                            : copy);
        }
        for (const QString &f : entries(folder)) {
            QVERIFY(giveto(QDir(folder).filePath(f), aki.uid, group ? classgroup : aki.gid));
            QVERIFY(setmode(QDir(folder).filePath(f), filemode));
        }
        const ino_t lock = inodeof(path + QStringLiteral(".lock"));
        qInfo("fs.protected_regular is %s now", contents(QStringLiteral("/proc/sys/fs/protected_regular")).trimmed().constData());

        const QByteArray said = as(ben, [&] {
            rankstore::failure why;
            const outcome done = rankfile::update(
                path,
                [](rankfile::records &now) {
                    now[0].score = 47;
                    return true;
                },
                &why);
            return QByteArray::number(int(done)) + ' ' + why.step.toUtf8() + ' ' + QByteArray::number(why.error);
        });
        QCOMPARE(said, QByteArray::number(int(outcome::stored)) + " " + " 0");

        QByteArray expected = left.startsWith(QLatin1String("a whole copy")) ? fresh : earlierfile(blanktail());
        expected.replace(10, 2, QByteArray("\x2f\x00", 2));
        QCOMPARE(contents(path), expected);
        QCOMPARE(infoof(path), (fileinfo{aki.uid, group ? classgroup : aki.gid, filemode}));
        QCOMPARE(inodeof(path + QStringLiteral(".lock")), lock);
        const QString copy = path + QStringLiteral(".new");
        QVERIFY2(!QFileInfo::exists(copy) || QFileInfo(copy).size() == 0, "a copy with content is left");
        QCOMPARE(rankfile::read(path)[0].score, i16(47));
    }

    // A link named like the list is followed by the kernel's rule for shared
    // folders, in every folder others may write: only a link of this
    // account's or of the folder's owner. Ben saves; behind the link is a
    // file of his own. A refused link is a place that cannot be written, and
    // nothing behind it is read.
    void aLinkInAFolderOthersMayWriteIsFollowedOnlyWhenItsOwnersAccountOrTheFolderOwners_data()
    {
        QTest::addColumn<int>("foldermode");
        QTest::addColumn<bool>("teachersfolder"); // else root's
        QTest::addColumn<QString>("linkowner");
        QTest::addColumn<bool>("followed");
        const QString a = QStringLiteral("aki"), b = QStringLiteral("ben"), o = QStringLiteral("owner");
        QTest::newRow("1777 of root, a classmate's link") << 01777 << false << a << false;
        QTest::newRow("1777 of root, his own link") << 01777 << false << b << true;
        QTest::newRow("1777 of root, root's link") << 01777 << false << o << true;
        QTest::newRow("1777 of the teacher, the teacher's link") << 01777 << true << o << true;
        QTest::newRow("1777 of the teacher, a classmate's link") << 01777 << true << a << false;
        QTest::newRow("1777 of the teacher, his own link") << 01777 << true << b << true;
        QTest::newRow("0777, not sticky, a classmate's link") << 0777 << true << a << false;
        QTest::newRow("2775 of the teacher, a classmate's link") << 02775 << true << a << false;
        QTest::newRow("2775 of the teacher, the teacher's link") << 02775 << true << o << true;
        QTest::newRow("1775, sticky for the group only, a classmate's link") << 01775 << true << a << false;
        QTest::newRow("0755 of the teacher, the teacher's link") << 0755 << true << o << true;
    }
    void aLinkInAFolderOthersMayWriteIsFollowedOnlyWhenItsOwnersAccountOrTheFolderOwners()
    {
        QFETCH(int, foldermode);
        QFETCH(bool, teachersfolder);
        QFETCH(QString, linkowner);
        QFETCH(bool, followed);
        if (::geteuid() != 0)
            QSKIP("only root can make links of other accounts and run a save as one");
        QTemporaryDir top;
        const uid_t folderowner = teachersfolder ? teacher.uid : 0;
        const QString folder = classfolder(top, foldermode, folderowner, classgroup);
        QVERIFY(!folder.isEmpty());
        const QString home = top.filePath(QStringLiteral("ben"));
        QVERIFY(QDir().mkdir(home) && giveto(home, ben.uid, ben.gid));
        const QString notes = QDir(home).filePath(QStringLiteral("notes.txt"));
        const QByteArray mine = earlierfile(strangetail());
        write(notes, mine);
        QVERIFY(giveto(notes, ben.uid, ben.gid) && setmode(notes, 0644));
        const QString link = QDir(folder).filePath(QStringLiteral("tovak.rnk"));
        QVERIFY(QFile::link(notes, link));
        const uid_t owner = linkowner == QLatin1String("aki") ? aki.uid
                            : linkowner == QLatin1String("ben") ? ben.uid
                                                                : folderowner;
        QVERIFY(giveto(link, owner, classgroup));

        const QByteArray said = as(ben, [&] {
            rankstore::failure why;
            const int first = rankfile::read(link)[0].score;
            const bool writable = rankstore::writable(link);
            const outcome done = rankfile::update(
                link,
                [](rankfile::records &now) {
                    now[0].score = 7;
                    return true;
                },
                &why);
            return QStringLiteral("%1 %2 %3 %4").arg(first).arg(writable).arg(int(done)).arg(why.error).toUtf8();
        });
        if (followed) {
            QCOMPARE(said, QStringLiteral("48 1 %1 0").arg(int(outcome::stored)).toUtf8());
            QCOMPARE(rankfile::read(notes)[0].score, i16(7));
        } else {
            QCOMPARE(said, QStringLiteral("0 0 %1 %2").arg(int(outcome::failed)).arg(rankstore::refusedlink).toUtf8());
            QCOMPARE(contents(notes), mine);
            QCOMPARE(entries(home), QStringList{QStringLiteral("notes.txt")});
            QCOMPARE(entries(folder), QStringList{QStringLiteral("tovak.rnk")});
        }
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A sparse file of 1 GiB whose first 900 bytes are a list costs what a
    // 900-byte file does: only its head is read and written, its tail is
    // neither copied nor filled in, and memory stays small.
    void aHugeSparseFileCostsWhatASmallOneDoes()
    {
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("small/tovak.rnk"));
        const QString huge = dir.filePath(QStringLiteral("huge/tovak.rnk"));
        QVERIFY(QDir().mkpath(QFileInfo(small).path()) && QDir().mkpath(QFileInfo(huge).path()));
        const QByteArray list = earlierfile(strangetail());
        write(small, list);
        write(huge, list);
        constexpr qint64 gib = qint64(1) << 30;
        QVERIFY(QFile::resize(huge, gib));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(huge).constData(), &st) == 0);
        const blkcnt_t blocks = st.st_blocks;

        const long rss = maxrsskib();
        // Each file loaded and saved a few times; the fastest round of each.
        auto round = [](const QString &p) {
            qint64 best = std::numeric_limits<qint64>::max();
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer t;
                t.start();
                rankfile::read(p);
                if (rewrite(p, i16(30 + i)) != outcome::stored)
                    return qint64(-1);
                best = qMin(best, t.nsecsElapsed());
            }
            return best;
        };
        const qint64 fast = round(small);
        const qint64 slow = round(huge);
        QVERIFY(fast >= 0 && slow >= 0);
        qInfo("a round takes %lld us on 900 bytes, %lld us on 1 GiB", fast / 1000, slow / 1000);
        QVERIFY2(slow < 3 * fast + 20'000'000, qPrintable(QStringLiteral("%1 ns against %2 ns").arg(slow).arg(fast)));
        QVERIFY2(maxrsskib() - rss < 64 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(maxrsskib() - rss)));

        QVERIFY(::stat(QFile::encodeName(huge).constData(), &st) == 0);
        QCOMPARE(qint64(st.st_size), gib);
        QVERIFY2(st.st_blocks <= blocks + 64, qPrintable(QStringLiteral("%1 blocks, %2 before").arg(st.st_blocks).arg(blocks)));
        QByteArray head = earlierfile(blanktail());
        head.replace(10, 2, QByteArray("\x22\x00", 2)); // 34, the last round's
        QFile f(huge);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(900), head);
        QVERIFY(f.seek(gib / 2));
        QCOMPARE(f.read(16), QByteArray(16, '\0'));
        QCOMPARE(entries(QFileInfo(huge).path()), listandlock);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], killedsave) == 0)
        return saveandbekilled(QFile::decodeName(argv[2]));
    QCoreApplication app(argc, argv);
    rankfiletest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_rankfile.moc"
