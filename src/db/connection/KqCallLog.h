#pragma once

#include "core/Logger.h"
#include "db/connection/KqExConnection.h"

#include <QElapsedTimer>

// The debug lines around one catalog call of a connection: its start, and
// its end with the milliseconds it took.
class TKqCallLog
{
public:
    TKqCallLog(const TKqExConnection &Connection, const char *sName, const QString &sStartText = QString())
        : m_Logger(Connection.Logger())
        , m_bOn(m_Logger.IsStarted())
    {
        // Cached answers are asked for thousands of times in a row.
        if (!m_bOn)
            return;
        m_sName = Connection.DatabaseName() + QLatin1String(" : TKqExConnection.") + QLatin1String(sName);
        m_Timer.start();
        m_Logger.WriteDebug(m_sName + QLatin1String(" start") + sStartText);
    }
    void End(const QString &sEndText = QString()) const
    {
        if (m_bOn)
            m_Logger.WriteDebug(m_sName + QLatin1String(" end") + sEndText + u' ' + QString::number(m_Timer.elapsed())
                + QLatin1String("ms"));
    }

private:
    TLogger &m_Logger;
    bool m_bOn;
    QString m_sName;
    QElapsedTimer m_Timer;
};
