#pragma once

// The game's three windows for the tests that look at them: the main
// window, the help window and the ranking window, made in a fresh program
// folder and not yet shown.

#include "fakes.h"
#include "filethread.h"
#include "fonts.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "gamerun.h"
#include "module1.h"

#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

struct windowset {
    QTemporaryDir dir;
    Module1 shared;
    scriptedrandom rnd;
    recordingnotices notes;
    std::unique_ptr<gamerun> run;
    Form1 *form1 = nullptr; // run's main window
    std::unique_ptr<Form2> form2;
    filethread files; // the ranking window's file work, outliving the window
    std::unique_ptr<Form3> form3;

    // The main window, with the run around it.
    void openmain()
    {
        run = std::make_unique<gamerun>(shared, notes, rnd, dir.path());
        form1 = &run->window();
    }

    // The ranking window after a game that scored score, once it lists the
    // rankings.
    void openranking(int score)
    {
        shared.lastscore = i16(score);
        form3 = std::make_unique<Form3>(shared, notes, files, dir.path());
        if (!QTest::qWaitFor([&] { return form3->islisted(); }, 5000))
            throw std::runtime_error("the ranking window did not list the rankings");
    }
};

// Whether the windows are drawn in the design's Gothic or its stand-in, so
// that a test of text widths means what it says.
inline bool gothicinstalled()
{
    const QString face = QFontInfo(gothic(12)).family();
    return face == QLatin1String("IPAPGothic") || face.contains(QLatin1String("PGothic"))
        || face == QStringLiteral(u"ＭＳ Ｐゴシック");
}
