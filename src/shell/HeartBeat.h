#pragma once

#include <QString>

// What one tick of the toolbar's heartbeat shows: the heart beats twice every
// two seconds while statements run, with their count beside it; the
// in-transaction mark is on for the first second of each two while a
// connection is in a transaction. The timer ticks fast only while either
// has something to show.
struct THeartBeatState
{
    bool bHeartVisible = false;
    QString sRunning;
    bool bMarkVisible = false;
    int nInterval = 500;

    bool operator==(const THeartBeatState &) const = default;
};

constexpr int kHeartBeatIdleInterval = 500;
constexpr int kHeartBeatBusyInterval = 50;

// nPhase: milliseconds into the two-second cycle (0 to 1999).
THeartBeatState HeartBeatState(int nPhase, int nRunning, bool bInTransaction);
