/*
 * Works out one tick's display from its arguments alone, keeping nothing between calls; with
 * nothing running and no transaction the defaults stand.
 */
#include "shell/HeartBeat.h"

THeartBeatState HeartBeatState(int nPhase, int nRunning, bool bInTransaction)
{
    THeartBeatState state;
    if (nRunning > 0) {
        // Phase 50 shows the heart, 150 hides it, 250 shows it again and 400 onwards hides it.
        state.bHeartVisible = nPhase < 100 || (nPhase >= 200 && nPhase < 400);
        state.sRunning = QString::number(nRunning);
        state.nInterval = kHeartBeatBusyInterval;
    }
    if (nPhase < 1000 && bInTransaction) {
        state.bMarkVisible = true;
        state.nInterval = kHeartBeatBusyInterval;
    }
    return state;
}
