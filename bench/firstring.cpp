// firstring: how long the game's bell takes to sound, the first time (when
// it opens libcanberra) and once more.
//
//   firstring [file]
//
// Rings the game's own desktop bell twice, 1 s apart, and prints one line a
// ring: call_ms, the time the ring takes on the game's thread, and, with a
// file, sound_ms, from the ring to the first samples of the sound in that
// file; run.sh points ALSA's default output at it. Without a file, or when
// nothing arrives within 2 s, sound_ms is -1.

#include "bell.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <chrono>
#include <cstdio>

namespace {

double msince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    desktopbell bell;
    for (int ring = 1; ring <= 2; ++ring) {
        if (!file.isEmpty())
            QFile::remove(file);
        const auto start = std::chrono::steady_clock::now();
        bell.ring();
        const double call = msince(start);
        double sound = -1;
        while (!file.isEmpty() && msince(start) < 2000) {
            if (QFile(file).size() > 0) {
                sound = msince(start);
                break;
            }
            QThread::usleep(100);
        }
        std::printf("ring=%d call_ms=%.2f sound_ms=%.2f\n", ring, call, sound);
        std::fflush(stdout);
        QThread::msleep(1000);
    }
    return 0;
}
