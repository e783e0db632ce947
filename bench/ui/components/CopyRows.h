#pragma once

#include "core/MemDataSet.h"

#include <QDateTime>

// The rows the copy benchmarks copy: ID, NAME, PRICE, AT and NOTE (NULL in
// every seventh record, with characters the formats escape), positioned on
// the first.
inline void FillCopyRows(TMemDataSet &ds, int nRows)
{
    ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
    ds.AddFieldDef(QStringLiteral("NAME"), ftString, 40);
    ds.AddFieldDef(QStringLiteral("PRICE"), ftFloat);
    ds.AddFieldDef(QStringLiteral("AT"), ftDateTime);
    ds.AddFieldDef(QStringLiteral("NOTE"), ftString, 80);
    ds.CreateDataSet();
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 1; i <= nRows; ++i)
        ds.AppendRecord({ i, QStringLiteral("name %1").arg(i), i * 0.25, start.addSecs(i),
                          i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("note <%1> & more").arg(i)) });
    ds.First();
}
