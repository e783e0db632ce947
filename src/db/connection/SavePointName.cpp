/*
 * Builds savepoint names from the clock and random numbers, keeping no state between calls.
 */
#include "db/connection/SavePointName.h"

#include "core/SecureRandom.h"

#include <QDateTime>

QString NewSavePointName()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Relabels local time as UTC without converting, so 10:00 local counts as 10:00 UTC.
    const qint64 nSeconds = QDateTime(now.date(), now.time(), Qt::UTC).toSecsSinceEpoch();
    auto hex = [](qint64 n, int nWidth) { return QStringLiteral("%1").arg(n, nWidth, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("Velq_SP_") + hex(nSeconds, 8) + hex(SecureRandom(std::int32_t(2147483647)), 4)
        + hex(SecureRandom(std::int32_t(2147483647)), 4);
}
