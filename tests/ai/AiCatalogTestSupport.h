#pragma once

#include "EmbeddingTestSupport.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"

namespace velqtest {

// Native connections with the program's vendor operations, beside the fake
// embedding service.
class AiCatalogTest : public NativeProviderTest, public TFakeEmbeddingService
{
protected:
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
    }

    void TearDown() override
    {
        NativeProviderTest::TearDown();
        m_VendorOps.reset();
    }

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

    std::unique_ptr<TDBVendorOpList> m_VendorOps;
};

} // namespace velqtest
