#pragma once

#include "EmbeddingTestSupport.h"
#include "db/connection/native/NativeTestSupport.h"

namespace velqtest {

// Native connections with the program's vendor operations, beside the fake
// embedding service.
class AiCatalogTest : public NativeVendorTest, public TFakeEmbeddingService
{
protected:
    // The statements that create nCount tables "%1.t1" .. (the schema left
    // as "%1"), and the tables' names in sSchema.
    static void NumberedTables(
        int nCount, const QString &sSchema, const QString &sColumns, QStringList &Statements, QStringList &Names)
    {
        for (int i = 1; i <= nCount; ++i) {
            Statements << QStringLiteral("create table %1.t") + QString::number(i) + QLatin1Char('(')
                    + QString(sColumns).replace(QLatin1Char('#'), QString::number(i)) + QLatin1Char(')');
            Names << sSchema + QStringLiteral(".t") + QString::number(i);
        }
    }
};

} // namespace velqtest
