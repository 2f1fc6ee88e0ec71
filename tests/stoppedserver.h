#pragma once

// A file server that can stop answering: a folder served by an sftp server
// and mounted with sshfs over a pipe pair, no network. Stopping the sftp
// server (SIGSTOP) leaves every file call on the mount waiting in the kernel,
// where not even a kill ends it (state D), as on a network client whose
// server has gone. sshfs keeps no listing or attributes of its own, so that
// no call is answered from what it saw before the stop. needs() says what this machine lacks, if anything.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

class stoppedserver {
public:
    static QString needs()
    {
        if (geteuid() != 0)
            return QStringLiteral("root, to mount with sshfs");
        if (QStandardPaths::findExecutable(QStringLiteral("sshfs")).isEmpty() || !QFileInfo(sftp).isExecutable())
            return QStringLiteral("sshfs and openssh-sftp-server");
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            return QStringLiteral("/dev/fuse");
        return {};
    }

    // served: what the mount shows, to fill before or after.
    stoppedserver()
    {
        QDir().mkpath(served());
        QDir().mkpath(mounted());
        server.start(QStringLiteral("bash"),
                     {QStringLiteral("-c"), QStringLiteral("coproc S { exec %1; }; exec 3<&${S[0]} 4>&${S[1]}; "
                                                           "echo $S_PID; exec sshfs -f -o passive,dir_cache=no ':%2' '%3' <&3 >&4")
                                                .arg(sftp, served(), mounted())});
        if (server.waitForReadyRead(10000))
            pid = server.readLine().trimmed().toInt();
        // Mounted once the mount shows what is served.
        QFile mark(served() + QStringLiteral("/.mounted"));
        mark.open(QIODevice::WriteOnly);
        mark.close();
        up = pid > 0 && QTest::qWaitFor([&] { return QFileInfo::exists(mounted() + QStringLiteral("/.mounted")); },
                                        10000);
    }
    ~stoppedserver()
    {
        answer();
        // Lazily: a call that was stuck may still be on its way out.
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), mounted()});
        // fusermount3 finds the mount by the path /proc/mounts shows, which
        // differs inside a chroot: root can detach it by the path it has.
        ::umount2(QFile::encodeName(mounted()).constData(), MNT_DETACH);
        server.waitForFinished(5000);
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }

    QString served() const { return dir.filePath(QStringLiteral("server")); }
    QString mounted() const { return dir.filePath(QStringLiteral("mount")); }
    bool stop() { return pid > 0 && ::kill(pid, SIGSTOP) == 0; }
    void answer()
    {
        if (pid > 0)
            ::kill(pid, SIGCONT);
    }
    bool up = false;

private:
    static inline const QString sftp = QStringLiteral("/usr/lib/openssh/sftp-server");
    QTemporaryDir dir;
    QProcess server;
    pid_t pid = 0;
};
