// The desktop bell through the real libcanberra, opened as the game opens
// it, with the user's event-sound switch where a desktop keeps it: in dconf,
// written by another program (the gsettings tool, through dconf's service on
// a session bus of the test's own). ALSA is pointed at a file: a ring that
// really played leaves the decoded bell of the sound theme in it. The window
// system's bell is replaced by a counter, so that a ring that fell back to it
// shows.

// GLib's header first: it uses "signals" as a name, which Qt's make a keyword.
#include <gio/gio.h>

#include "bell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A bell no theme has: 16-bit mono samples counting up from 1000, as a WAV file.
QByteArray ramp(int samples)
{
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        const quint16 v = quint16(1000 + i);
        pcm.append(char(v & 0xFF)).append(char(v >> 8));
    }
    const auto le32 = [](quint32 v) {
        const char b[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(b, 4);
    };
    const auto le16 = [](quint16 v) {
        const char b[] = {char(v), char(v >> 8)};
        return QByteArray(b, 2);
    };
    return QByteArray("RIFF") + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(44100) + le32(88200)
         + le16(2) + le16(16) + "data" + le32(pcm.size()) + pcm;
}

// The names of this process's threads, sorted.
QStringList threadnames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    names.sort();
    return names;
}

// The 16-bit samples that are not silence.
int soundsamples(const QByteArray &raw)
{
    int n = 0;
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        if (raw[i] != 0 || raw[i + 1] != 0)
            ++n;
    return n;
}

} // namespace

class testbell final : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QTemporaryDir runtime; // the user's runtime folder, where the session bus and dconf's notices live
    QProcess bus;
    QString output;
    QStringList beforerings; // this process's threads before any bell rang

    QByteArray tofile() const
    {
        return "pcm.!default { type file slave.pcm \"null\" file \"" + output.toUtf8() + "\" format \"raw\" }\n";
    }

    // As the desktop's sound settings would: another program writes them.
    void seteventsounds(bool on, const char *theme = "freedesktop")
    {
        const QStringList sets[] = {
            {u"set"_s, u"org.gnome.desktop.sound"_s, u"event-sounds"_s, on ? u"true"_s : u"false"_s},
            {u"set"_s, u"org.gnome.desktop.sound"_s, u"theme-name"_s, QString::fromUtf8(theme)},
        };
        for (const QStringList &args : sets) {
            QProcess tool;
            tool.setProcessChannelMode(QProcess::ForwardedChannels);
            tool.start(u"gsettings"_s, args);
            QVERIFY2(tool.waitForFinished(10000), "gsettings did not finish");
            QCOMPARE(tool.exitCode(), 0);
        }
    }

    void writeasoundrc(const QByteArray &text)
    {
        QFile asoundrc(home.filePath(QStringLiteral(".asoundrc")));
        QVERIFY(asoundrc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        asoundrc.write(text);
        asoundrc.close();
        // ALSA keeps the configuration it read for the whole process (it
        // looks again only when a file's mtime, in seconds, changes), and the
        // game's bell lives as long as the game, so nothing makes it read
        // again: forgotten here, so that each case's devices count.
        QLibrary asound(QStringLiteral("asound"), 2);
        if (asound.load())
            if (auto forget = reinterpret_cast<int (*)()>(asound.resolve("snd_config_update_free_global")))
                forget();
    }

    QByteArray played() const
    {
        QFile f(output);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        output = home.filePath(QStringLiteral("played.raw"));
        // Every sound ALSA plays lands in one file, raw, whatever the machine's cards.
        writeasoundrc(tofile());
        qputenv("HOME", QFile::encodeName(home.path()));
        // libcanberra's own ALSA driver, also where a sound server would be tried first.
        qputenv("CANBERRA_DRIVER", "alsa");
        // dconf in folders of the test's own, its service on a bus of the
        // test's own: the settings as on a desktop, none of this machine's.
        QVERIFY(runtime.isValid());
        QFile profile(home.filePath(u"dconf-profile"_s));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("user-db:user\n");
        profile.close();
        qunsetenv("GSETTINGS_BACKEND");
        qputenv("DCONF_PROFILE", QFile::encodeName(profile.fileName()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString address = u"unix:path="_s + runtime.filePath(u"bus"_s);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--address="_s + address});
        QVERIFY2(bus.waitForStarted(), "dbus-daemon (package dbus-daemon) cannot be started");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(u"bus"_s)), 5000);
        beforerings = threadnames();
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE)
                                         : nullptr;
        QVERIFY2(schema, "the org.gnome.desktop.sound schema (gsettings-desktop-schemas) is not installed");
        g_settings_schema_unref(schema);
    }

    // dconf's service, started by the bus, leaves with it.
    void cleanupTestCase()
    {
        bus.terminate();
        bus.waitForFinished();
    }

    void init() { QFile::remove(output); }

    // Nothing of the sound library is in the process until the bell rings.
    void soundLibraryIsOpenedByTheFirstRingNotBefore()
    {
        seteventsounds(true);
        int fallbacks = 0;
        desktopbell bell([&] { ++fallbacks; });
        QVERIFY(!mapped("libcanberra.so"));
        bell.ring();
        QVERIFY(mapped("libcanberra.so"));
        QCOMPARE(fallbacks, 0);
    }

    void bellPlaysTheThemesSoundOnlyWhenEventSoundsAreOn_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("event sounds on") << true;
        QTest::newRow("event sounds off") << false;
    }

    // On, libcanberra decodes the theme's bell and ALSA receives it; off,
    // nothing is played and the window system's bell stays silent too. Two
    // rings, since the first one also opens the library.
    void bellPlaysTheThemesSoundOnlyWhenEventSoundsAreOn()
    {
        QFETCH(bool, on);
        seteventsounds(on);
        int fallbacks = 0;
        desktopbell bell([&] { ++fallbacks; });
        for (int ring = 1; ring <= 2; ++ring) {
            QFile::remove(output);
            bell.ring();
            QCOMPARE(fallbacks, 0);
            if (on) {
                // The sound plays on libcanberra's own thread.
                QTRY_VERIFY_WITH_TIMEOUT(soundsamples(played()) > 1000, 5000);
            } else {
                QTest::qWait(1000);
                QCOMPARE(played().size(), 0);
            }
        }
    }

    // With a sound library that cannot play (here: no such output driver)
    // the window system's bell rings instead, once a ring.
    void bellThatCannotPlayRingsTheWindowSystemsBell()
    {
        seteventsounds(true);
        qputenv("CANBERRA_DRIVER", "nosuchdriver");
        int fallbacks = 0;
        {
            desktopbell bell([&] { ++fallbacks; });
            bell.ring();
            bell.ring();
        }
        qputenv("CANBERRA_DRIVER", "alsa");
        QCOMPARE(fallbacks, 2);
        QVERIFY(!QFile::exists(output));
    }

    // On a computer without a sound card ALSA writes eight lines for every
    // sound it cannot open; three rings leave one line of the game's own on
    // standard error, with ALSA's first words as the reason, and none of ALSA's.
    void bellWithoutASoundCardSaysWhyInOneLineAndALSAStaysQuiet()
    {
        seteventsounds(true);
        writeasoundrc("defaults.pcm.card 31\ndefaults.ctl.card 31\n");
        QTemporaryDir errdir;
        const QString errfile = errdir.filePath(QStringLiteral("stderr"));
        int fallbacks = 0;
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        const int err = open(QFile::encodeName(errfile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, STDERR_FILENO);
        close(err);
        {
            desktopbell bell([&] { ++fallbacks; });
            for (int ring = 0; ring < 3; ++ring)
                bell.ring();
        }
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        writeasoundrc(tofile());
        QCOMPARE(fallbacks, 3);
        QFile f(errfile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 2); // one line and its newline
        QVERIFY2(lines[0].startsWith("tovak: the bell plays no sound (") && lines[0].contains("ALSA: cannot find card '31'")
                     && lines[0].endsWith("the window system's bell rings instead"),
                 lines[0].constData());
    }

    // Without libcanberra at all, the window system's bell.
    void bellWithoutItsLibraryRingsTheWindowSystemsBell()
    {
        int fallbacks = 0;
        desktopbell bell([&] { ++fallbacks; }, QStringLiteral("canberra-not-installed"));
        bell.ring();
        bell.ring();
        QCOMPARE(fallbacks, 2);
    }

    // The user's chosen theme, not only the default one: a theme of the
    // user's own whose bell is a ramp no other theme has, next to the
    // freedesktop theme's bell.
    void bellPlaysTheUsersChosenTheme_data()
    {
        QTest::addColumn<QByteArray>("theme");
        QTest::addColumn<bool>("ramp");
        QTest::newRow("the user's own theme") << "tovaktest"_ba << true;
        QTest::newRow("the freedesktop theme") << "freedesktop"_ba << false;
    }
    void bellPlaysTheUsersChosenTheme()
    {
        QFETCH(QByteArray, theme);
        QFETCH(bool, ramp);
        const QString dir = home.filePath(QStringLiteral(".local/share/sounds/tovaktest"));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/stereo")));
        QFile index(dir + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Sound Theme]\nName=Test\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n");
        index.close();
        QFile wav(dir + QStringLiteral("/stereo/bell.wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.write(::ramp(4000));
        wav.close();

        seteventsounds(true, theme.constData());
        int fallbacks = 0;
        desktopbell bell([&] { ++fallbacks; });
        bell.ring();
        QCOMPARE(fallbacks, 0);
        QTRY_VERIFY_WITH_TIMEOUT(soundsamples(played()) > 1000, 5000);
        // Samples 1000 to 1099 in a row, as the theme's file holds them.
        const QByteArray run = ::ramp(100).mid(44);
        QTRY_COMPARE_WITH_TIMEOUT(played().contains(run), ramp, 2000);
        seteventsounds(true);
    }

    // A desktop's settings dialog turns event sounds off and on again while
    // the game runs: each ring follows the switch as it is at that moment.
    // Reading it leaves no thread behind (GSettings' change notices would
    // keep GLib's worker, its D-Bus thread and dconf's own for good), nor
    // does the sound once it has played: after this and every earlier case's
    // rings, the process has the threads it had before the first.
    void bellFollowsTheDesktopsSwitchAtEachRingAndLeavesNoThreadBehind()
    {
        seteventsounds(true);
        int fallbacks = 0;
        desktopbell bell([&] { ++fallbacks; });
        for (const bool on : {true, false, true}) {
            seteventsounds(on);
            QFile::remove(output);
            bell.ring();
            if (on) {
                QTRY_VERIFY_WITH_TIMEOUT(soundsamples(played()) > 1000, 5000);
            } else {
                QTest::qWait(1000);
                QCOMPARE(played().size(), 0);
            }
        }
        QCOMPARE(fallbacks, 0);
        QTRY_COMPARE_WITH_TIMEOUT(threadnames(), beforerings, 5000);
    }
};

QTEST_MAIN(testbell)
#include "test_bell.moc"
