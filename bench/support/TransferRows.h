#pragma once

#include "core/DateTimeUtils.h"
#include "core/MemDataSet.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>

namespace velqbench {

// The in-memory result set the export benchmarks write: ID integer, NAME
// text, AMOUNT decimal(12,2), CREATED time stamp (one second apart from
// kFirstSerial), DATA four bytes; built once per row count.
inline constexpr double kFirstSerial = 45000.25;

inline QString RowName(int i)
{
    return QStringLiteral("name %1").arg(i);
}
inline QByteArray RowBytes(int i)
{
    const quint32 v = quint32(i) * 2654435761u;
    return QByteArray(reinterpret_cast<const char *>(&v), sizeof v);
}
inline QString RowAmount(int i)
{
    return QStringLiteral("%1.%2").arg(i * 7).arg(i % 100, 2, 10, QLatin1Char('0'));
}

inline TMemDataSet &TransferRows(int nRows)
{
    static std::map<int, std::unique_ptr<TMemDataSet>> cache;
    std::unique_ptr<TMemDataSet> &ds = cache[nRows];
    if (!ds) {
        ds = std::make_unique<TMemDataSet>();
        ds->AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds->AddFieldDef(QStringLiteral("NAME"), ftString, 20);
        TFieldDef amount;
        amount.sName = QStringLiteral("AMOUNT");
        amount.nDataType = ftFMTBcd;
        amount.nPrecision = 12;
        amount.nSize = 2;
        ds->AddFieldDef(amount);
        ds->AddFieldDef(QStringLiteral("CREATED"), ftDateTime);
        ds->AddFieldDef(QStringLiteral("DATA"), ftVarBytes, 4);
        ds->CreateDataSet();
        for (int i = 0; i < nRows; ++i)
            ds->AppendRecord(
                { i, RowName(i), RowAmount(i), DateTimeToQDateTime(kFirstSerial + i / 86400.0), RowBytes(i) });
        ds->First();
    }
    return *ds;
}

} // namespace velqbench
