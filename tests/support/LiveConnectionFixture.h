#pragma once

#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace velqtest {

// One live connection through the native provider with the program's
// vendor operations; the statements queued with CleanUp run (errors
// ignored) before everything is put back.
class LiveConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousFactory = TKqNativeConnectionProvider::Register();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
    }
    void TearDown() override
    {
        for (const QString &sSql : m_ssCleanUp) {
            try {
                m_Connection->ExecuteSQL(sSql);
            } catch (const EVelqError &) {
                // What it removes was never made.
            }
        }
        m_Connection.reset();
        m_VendorOps.reset();
        RegisterConnectionProvider(cpkInternal, m_PreviousFactory);
    }
    // Connects a native definition (without its connection type).
    TKqExConnection &Connect(const QString &sDefinition)
    {
        m_Connection = std::make_unique<TKqExConnection>();
        m_Connection->SetDatabaseName(QStringLiteral("live"));
        m_Connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + sDefinition);
        m_Connection->Connect();
        return *m_Connection;
    }
    void CleanUp(const QString &sSql) { m_ssCleanUp << sSql; }

    std::unique_ptr<TKqExConnection> m_Connection;

private:
    QStringList m_ssCleanUp;
    TKqConnectionProviderFactory m_PreviousFactory;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
};

} // namespace velqtest
