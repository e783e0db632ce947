#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace velqbench {

// A 16 ms timer of the user interface and its longest gap between two ticks
// while it runs: how long the main thread was kept from its events.
class TUiTimerGap
{
public:
    TUiTimerGap()
    {
        m_Timer.setInterval(16);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { m_nMaxGap = std::max(m_nMaxGap, m_SinceTick.restart()); });
    }
    void Start()
    {
        m_SinceTick.start();
        m_Timer.start();
    }
    void Stop() { m_Timer.stop(); }
    qint64 MaxGapMs() const { return m_nMaxGap; }

private:
    QTimer m_Timer;
    QElapsedTimer m_SinceTick;
    qint64 m_nMaxGap = 0;
};

} // namespace velqbench
