#pragma once

#include "db/connection/native/NativeTestSupport.h"
#include "support/TestServers.h"

// Connections to the throwaway servers for the diagram tests.
class ERServerTest : public NativeProviderTest
{
protected:
    TKqExConnection &Open(const QString &sDefinition, TDBVendorOp &VendorOp)
    {
        TKqExConnection &connection = NewConnection(sDefinition);
        connection.SetVendorOp(&VendorOp);
        connection.Connect();
        return connection;
    }

    static QString ServerDefinition(const char *pszProvider, const velqtest::TServerInfo &Server)
    {
        return QStringLiteral("ProviderName=%1;ServerName=%2;Port=%3;Database=%4;UserName=%5;Password=%6")
            .arg(QLatin1String(pszProvider), Server.Host(), QString::number(Server.Port()), Server.Database(),
                Server.User(), Server.Password());
    }
};
