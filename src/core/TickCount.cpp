/*
 * Reads one monotonic millisecond count; the 32-bit function returns that count's low 32 bits.
 */
#include "core/TickCount.h"

#include <chrono>

quint64 GetTickCount64()
{
    using namespace std::chrono;
    return static_cast<quint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

quint32 GetTickCount()
{
    return static_cast<quint32>(GetTickCount64());
}
