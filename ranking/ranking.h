#pragma once

// The ranking tables of the ranking window: the best five of every range,
// read from the ranking file at each load, and the best three of this run in
// Module1::yourbest.
//
// Order of calls while the window is loaded:
//   loadranking()  reads slots 0..20 of the file
//   placescore()   puts lastscore in both lists of the current range and
//                  shows or hides the name prompt
//   then exactly one of
//   commitname()   stores the typed name (when one is pending), writes the
//                  file, unloads the window
//   resetranking() asks, blanks the four stored lists on OK, unloads the
//                  window on either answer
// The commit and the reset work on the file as it is when they run, under its
// lock (rankfile::update), so that games ending at once in a class that shares
// the list all keep their entries; the rank shown while the name is typed is
// the one in the lists as loaded. A write that fails leaves the file as it was
// and says so with a notice before the window unloads: notes::cannotsave or
// notes::cannotreset with the folder and the reason (and a line to standard
// error), notes::busysave or notes::busyreset when the lock was not had in
// time. A score that the lists as they are at the commit no longer have a
// place for is not stored, and notes::pushedout says so.

#include "int16.h"
#include "module1.h"
#include "notice.h"
#include "rankfile.h"
#include "rankwindow.h"

#include <QByteArray>
#include <QString>
#include <array>

constexpr int rankslots = 75; // slot = range * 5 + place

class ranking {
public:
    // file: full path of the ranking file, rankingpath(), taken afresh at
    // each load of the window
    ranking(rankwindow &window, notices &box, Module1 &shared, QString file);

    void loadranking();
    void placescore();
    void commitname();
    void resetranking();

    // True from a placed score until the window closes.
    bool pending() const;
    // True while a commit or reset runs (it may wait for the lock).
    bool saving() const;
    // The name of a slot as the list shows it: up to its first zero character.
    QString shownname(int slot) const;

    std::array<i16, rankslots> rankscores{};
    // Name fields as stored: 10 bytes of code page 932 each, so that names
    // written by any earlier version go back to the file byte for byte.
    std::array<QByteArray, rankslots> ranknames;
    i16 rankpos = 0;

private:
    void take(const rankfile::records &stored); // slots 0..20 into the tables

    rankwindow &window;
    notices &box;
    Module1 &shared;
    QString file;
    bool waiting = false; // a placed score waits for its name
    bool working = false; // inside commitname or resetranking
};
