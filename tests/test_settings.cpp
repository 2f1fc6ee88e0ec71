// The settings files as a teacher and a pupil write them: who may grant extra
// time for which list, refused values, and the look's settings. Every file is
// written here line by line.

#include "settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Two system folders, as XDG_CONFIG_DIRS names them, and the pupil's own.
struct files {
    // Each files object gets a folder of its own, removed with everything in it when the object
    // goes, so no row of a test sees the files of another.
    QTemporaryDir dir;
    settings::sources from;

    files()
    {
        // Only paths are set here. No file exists until system() or user() writes it, which is how
        // a row tests a computer without settings. The order counts: index 0 is searched before
        // index 1.
        from.systemfiles = {dir.filePath(u"etc1/tovak.org/somiruta.conf"_s),
                            dir.filePath(u"etc2/tovak.org/somiruta.conf"_s)};
        from.userfile = dir.filePath(u"home/.config/tovak.org/somiruta.conf"_s);
        // The rows that grant time to one pupil use this name as the key in their [timefactor]
        // group.
        from.user = u"hanako"_s;
        // The files written here belong to the account that runs the test, so that account has to
        // play the teacher for them to count.
        from.teacher = geteuid();
    }
    // Writes text to the file; mode as chmod takes it.
    static void write(const QString &path, const QByteArray &text, mode_t mode = 0644)
    {
        // A failed check in this helper marks the test as failed but returns only from the helper;
        // the calling test goes on.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        // Truncating lets a test write the same path twice and leave only the second text.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        // The mode is set afterwards because the umask trims the mode a new file is created with:
        // under 022, a file meant to be 0666 would come out as 0644 and the refusal rows would
        // test nothing.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    // which is an index into systemfiles, 0 or 1, the first being searched first.
    void system(const QByteArray &text, int which = 0, mode_t mode = 0644) { write(from.systemfiles[which], text, mode); }
    void user(const QByteArray &text) { write(from.userfile, text); }
};

} // namespace

// Qt Test runs each slot ending in _data once to fill a table, then the slot of the same name
// without the ending once per row. The pairs are matched by name, so both must be renamed
// together.
class testsettings final : public QObject {
    Q_OBJECT

private slots:
    void aFactorIsOneOfTheTeachersSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("factor"); // 0: refused
        QTest::newRow("1") << "1" << 1.0;
        QTest::newRow("1.3") << "1.3" << 1.3;
        QTest::newRow("1.5 with spaces") << " 1.5 " << 1.5;
        QTest::newRow("2.0") << "2.0" << 2.0;
        QTest::newRow("3") << "3" << 3.0;
        QTest::newRow("1.4 between two steps") << "1.4" << 0.0;
        QTest::newRow("4 above the last") << "4" << 0.0;
        QTest::newRow("0.5 less time") << "0.5" << 0.0;
        QTest::newRow("a decimal comma") << "1,5" << 0.0;
        QTest::newRow("a word") << "double" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void aFactorIsOneOfTheTeachersSteps()
    {
        QFETCH(QString, text);
        QFETCH(double, factor);
        const auto f = settings::parsefactor(text);
        // A refused text gives an empty optional, which becomes 0 here, so one column holds both
        // outcomes: "1.3" must give 1.3, and "1.4" must give 0.
        QCOMPARE(f.value_or(0), factor);
    }

    // Who sets the extra time, for which list. The system file is the
    // teacher's (owned by the teacher's account, written by no one else);
    // the pupil is "hanako".
    void extraTimeIsTheTeachersToGrant_data()
    {
        // An empty system or user text means that the file is not written at all.
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("ownlist");
        QTest::addColumn<double>("option"); // 0: none
        QTest::addColumn<double>("factor");
        QTest::newRow("no setting anywhere") << QByteArray() << QByteArray() << false << 0.0 << 1.0;
        QTest::newRow("the teacher's for the whole computer")
            << "[General]\ntimefactor=1.5\n"_ba << QByteArray() << false << 0.0 << 1.5;
        QTest::newRow("the teacher's for this pupil before the whole computer's")
            << "[General]\nrankings=/srv/tovak\ntimefactor=1.5\n\n[timefactor]\nhanako=2\ntaro=3\n"_ba << QByteArray()
            << false << 0.0 << 2.0;
        QTest::newRow("the teacher's for another pupil only")
            << "[timefactor]\ntaro=3\n"_ba << QByteArray() << false << 0.0 << 1.0;
        // On a class's list the pupil's 3 is passed over and the factor stays at 1, as if nothing
        // were set.
        QTest::newRow("the pupil's own setting on a class's list")
            << QByteArray() << "[General]\ntimefactor=3\n"_ba << false << 0.0 << 1.0;
        QTest::newRow("the pupil's own setting over the teacher's on a class's list")
            << "[General]\ntimefactor=1.3\n"_ba << "[General]\ntimefactor=3\n"_ba << false << 0.0 << 1.3;
        QTest::newRow("the pupil's option on a class's list")
            << "[timefactor]\nhanako=1.5\n"_ba << QByteArray() << false << 3.0 << 1.5;
        QTest::newRow("the pupil's own setting on their own list")
            << "[General]\ntimefactor=1.5\n"_ba << "[General]\ntimefactor=3\n"_ba << true << 0.0 << 3.0;
        // On the pupil's own list the option comes before the file: 2 is taken, not 3.
        QTest::newRow("the option on their own list")
            << QByteArray() << "[General]\ntimefactor=3\n"_ba << true << 2.0 << 2.0;
        QTest::newRow("the teacher's grant also on the pupil's own list")
            << "[timefactor]\nhanako=2\n"_ba << QByteArray() << true << 0.0 << 2.0;
        // 2.5 is not one of the steps, so the search goes on to the general 1.5 instead of
        // dropping to 1.
        QTest::newRow("a refused grant for the pupil leaves the whole computer's")
            << "[General]\ntimefactor=1.5\n[timefactor]\nhanako=2.5\n"_ba << QByteArray() << false << 0.0 << 1.5;
        QTest::newRow("a refused value for the whole computer")
            << "[General]\ntimefactor=10\n"_ba << QByteArray() << false << 0.0 << 1.0;
    }
    void extraTimeIsTheTeachersToGrant()
    {
        QFETCH(QByteArray, system);
        QFETCH(QByteArray, user);
        QFETCH(bool, ownlist);
        QFETCH(double, option);
        QFETCH(double, factor);
        files f;
        if (!system.isEmpty())
            f.system(system);
        if (!user.isEmpty())
            f.user(user);
        // The column's 0 becomes an empty optional, which is how a start without the option looks.
        const auto t = settings::timefactor(f.from, ownlist, option > 0 ? std::optional(option) : std::nullopt);
        QCOMPARE(t.factor, factor);
    }

    // The first system folder that has the key wins, as QSettings reads them.
    void theFirstSystemFolderWithTheSettingWins()
    {
        files f;
        // The first file exists but lacks the key, so the search must move on by key and not stop
        // at the first file it finds: the second file's 2 counts.
        f.system("[General]\nrankings=/srv/tovak\n"_ba, 0);
        f.system("[General]\ntimefactor=2\n"_ba, 1);
        QCOMPARE(settings::timefactor(f.from, false).factor, 2.0);
        // Rewriting the first file must show in the next call, so a value kept from the call
        // before would fail here.
        f.system("[General]\ntimefactor=1.3\n"_ba, 0);
        QCOMPARE(settings::timefactor(f.from, false).factor, 1.3);
    }

    // A pupil who names a folder of their own in XDG_CONFIG_DIRS, or finds a
    // system file anyone may write, grants nothing.
    void aSystemFileThePupilCouldHaveWrittenGrantsNothing_data()
    {
        QTest::addColumn<bool>("anotherowner");
        QTest::addColumn<int>("mode");
        // The mode is the harmless 0644, so that only the owner can be the reason for the refusal.
        QTest::newRow("owned by the pupil") << true << 0644;
        QTest::newRow("writable by the group") << false << 0664;
        QTest::newRow("writable by everyone") << false << 0666;
    }
    void aSystemFileThePupilCouldHaveWrittenGrantsNothing()
    {
        QFETCH(bool, anotherowner);
        QFETCH(int, mode);
        files f;
        // The first file grants 3 both to the whole computer and to hanako, so neither way in may
        // work. The second file offers 1.5 to show what is left once the first is passed over.
        f.system("[General]\ntimefactor=3\n[timefactor]\nhanako=3\n"_ba, 0, mode_t(mode));
        f.system("[General]\ntimefactor=1.5\n"_ba, 1);
        // With another teacher both files have the wrong owner and the factor is 1. In the mode
        // rows only the first file drops out, so the second one's 1.5 counts.
        if (anotherowner)
            f.from.teacher = geteuid() + 1; // the files are this account's, not the teacher's
        QCOMPARE(settings::timefactor(f.from, false).factor, anotherowner ? 1.0 : 1.5);
    }

    // A refused value leaves the factor at 1 and adds one entry made of the file's path, a colon
    // and the setting as it was written.
    void aRefusedValueIsReportedWithItsFile()
    {
        files f;
        f.system("[General]\ntimefactor=1.4\n"_ba);
        const auto t = settings::timefactor(f.from, false);
        QCOMPARE(t.factor, 1.0);
        QCOMPARE(t.refused, QStringList{f.from.systemfiles[0] + u": timefactor=1.4"_s});
    }

    // Skipped unless run by root, since chown() to another account fails for anyone else. The
    // folder itself is made by root, so only the change of owner can make ownfolder() say no.
    void aFolderOfAnotherAccountIsNotThePupilsOwn()
    {
        if (geteuid() != 0)
            QSKIP("giving a folder to another account needs root");
        QTemporaryDir dir;
        const QString list = dir.filePath(u"list"_s);
        QVERIFY(QDir().mkdir(list));
        QCOMPARE(::chown(QFile::encodeName(list).constData(), 65534, 65534), 0);
        QVERIFY(!settings::ownfolder(list));
    }

    void theLookIsTheUsersToChoose_data()
    {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<int>("contrast");
        QTest::addColumn<double>("scale");
        // The enum's values are compared as plain ints, which the test table can hold without
        // registering a type.
        const int desktop = int(settings::contrast::desktop), normal = int(settings::contrast::normal),
                  high = int(settings::contrast::high);
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << desktop << 1.0;
        QTest::newRow("the computer's") << "[General]\ncontrast=high\nscale=1.5\n"_ba << QByteArray() << high << 1.5;
        QTest::newRow("the user's over the computer's")
            << "[General]\ncontrast=high\nscale=1.5\n"_ba << "[General]\ncontrast=normal\nscale=2\n"_ba << normal << 2.0;
        QTest::newRow("written in capitals") << QByteArray() << "[General]\ncontrast=HIGH\n"_ba << high << 1.0;
        // A number outside the range is moved to its nearest end, 3 to 2 here and 0.5 to 1 in the
        // next row, whereas an extra time factor off the steps is refused.
        QTest::newRow("an unknown contrast and a scale above 2")
            << QByteArray() << "[General]\ncontrast=loud\nscale=3\n"_ba << desktop << 2.0;
        QTest::newRow("a scale below 1") << QByteArray() << "[General]\nscale=0.5\n"_ba << desktop << 1.0;
        // A text that is no number counts as not set, so the computer's 1.25 applies and not the
        // default 1.
        QTest::newRow("a scale that is no number")
            << "[General]\nscale=1.25\n"_ba << "[General]\nscale=big\n"_ba << desktop << 1.25;
    }
    void theLookIsTheUsersToChoose()
    {
        QFETCH(QByteArray, system);
        QFETCH(QByteArray, user);
        QFETCH(int, contrast);
        QFETCH(double, scale);
        files f;
        if (!system.isEmpty())
            f.system(system);
        if (!user.isEmpty())
            f.user(user);
        QCOMPARE(int(settings::contrastsetting(f.from)), contrast);
        QCOMPARE(settings::scale(f.from), scale);
    }

    // The standard places: XDG_CONFIG_DIRS in order, the user's folder, and
    // the account's name from the system rather than from $USER.
    void theStandardPlacesFollowTheEnvironment()
    {
        // These change the environment of the whole test process. The other tests set their paths
        // through files and do not ask for the standard places.
        qputenv("XDG_CONFIG_DIRS", "/opt/a:/opt/b");
        qputenv("XDG_CONFIG_HOME", "/tmp/pupil-config");
        // A name that differs from the real account's, so that an account() that trusted $USER
        // would be caught below.
        qputenv("USER", "taro");
        const auto s = settings::sources::standard();
        QCOMPARE(s.systemfiles, (QStringList{u"/opt/a/tovak.org/somiruta.conf"_s, u"/opt/b/tovak.org/somiruta.conf"_s}));
        QCOMPARE(s.userfile, u"/tmp/pupil-config/tovak.org/somiruta.conf"_s);
        QVERIFY(s.account() != u"taro"_s);
        QVERIFY(!s.account().isEmpty());
        // Without the variable the list falls back to the single folder /etc/xdg.
        qunsetenv("XDG_CONFIG_DIRS");
        QCOMPARE(settings::sources::standard().systemfiles, QStringList{u"/etc/xdg/tovak.org/somiruta.conf"_s});
    }
};

// No application object is made, so nothing tested here may depend on one.
QTEST_APPLESS_MAIN(testsettings)
#include "test_settings.moc"
