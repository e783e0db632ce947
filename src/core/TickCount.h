#pragma once

#include <QtGlobal>

// Milliseconds of a steady clock that never jumps with the wall clock: the
// time base of statement timings and idle checks. The 32-bit form wraps about
// every 49.7 days; differences taken with unsigned arithmetic stay right
// across the wrap.
quint64 GetTickCount64();
quint32 GetTickCount();
