/*
 * Checks the model behind the DB2 definition dialog without any window: the connection string and
 * name it makes, and the lists it empties when a field changes. A stored definition is set before
 * Load, which fills the fields; the tests then edit those and build the string.
 */
#include "core/VelqError.h"
#include "dbadmin/dialogs/Db2Definition.h"

#include <gtest/gtest.h>

namespace {

// What Load and Confirm give when nothing is entered, so also the defaults.
const QString kNew
    = QStringLiteral("__ConnectionType=Internal;ProviderName=DB2;SavePassword=False;ServerName=localhost;"
                     "Port=50000;Database=DB2;UserName=db2admin");

TEST(Db2Definition, NewDefinitionTunnelAndStoredForms)
{
    TDb2Definition d;
    d.Load();
    d.Confirm();
    EXPECT_EQ(d.ConnectionString(), kNew);
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("localhost/DB2"));

    // With the port box empty the string has no Port, yet the tunnel's destination port is still
    // 50000.
    d.txPort.sText.clear();
    d.SetUseSSH(true);
    d.txSSHHostName.sText = QStringLiteral("jump");
    EXPECT_EQ(d.MakeConnectionString(false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=DB2;SavePassword=False;ServerName=localhost;"
                       "Database=DB2;UserName=db2admin;__SSHHostName=jump;__SSHPort=22;__SSHDestHostName=localhost;"
                       "__SSHDestPort=50000;__SSHSavePassword=False;__SSHIPVersion=v4"));
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("jump(SSH)/localhost/DB2"));

    // The stored parts come back in the model's own order, the schema and password command ahead
    // of the tunnel, and IPVersion is dropped.
    TDb2Definition stored;
    stored.SetConnectionString(
        kNew + QStringLiteral(";IPVersion=v6;__SSHHostName=jump;InitialSchemaName=S;OTPCommand=otp"));
    stored.Load();
    EXPECT_FALSE(stored.ckSSHIPv6.bChecked) << "no fallback to IPVersion";
    EXPECT_EQ(stored.MakeConnectionString(false),
        kNew
            + QStringLiteral(
                ";InitialSchemaName=S;OTPCommand=otp;__SSHHostName=jump;__SSHPort=22;__SSHDestHostName=localhost;"
                "__SSHDestPort=50000;__SSHSavePassword=False;__SSHIPVersion=v4"));

    // A database name is required.
    stored.cmbDatabase.sText.clear();
    EXPECT_THROW(stored.Confirm(), EVelqError);
}

TEST(Db2Definition, ListTriggers)
{
    TDb2Definition d;
    d.Load();
    // Stands in for fetched lists, so an emptied one shows that a change invalidated it. The user
    // name affects both lists, the SSH host only the databases, the database only the schemas.
    const auto fill = [&] {
        d.cmbInitialSchemaName.ssItems = { QStringLiteral("S") };
        d.cmbDatabase.ssItems = { QStringLiteral("D") };
    };
    fill();
    d.txPasswordChange();
    EXPECT_EQ(d.cmbInitialSchemaName.ssItems.size(), 1) << "a password change keeps the schemas";
    d.txUserNameChange();
    EXPECT_TRUE(d.cmbInitialSchemaName.ssItems.isEmpty());
    EXPECT_TRUE(d.cmbDatabase.ssItems.isEmpty());
    fill();
    d.txSSHHostNameChange();
    EXPECT_EQ(d.cmbInitialSchemaName.ssItems.size(), 1);
    EXPECT_TRUE(d.cmbDatabase.ssItems.isEmpty());
    d.txDatabaseChange();
    EXPECT_TRUE(d.cmbInitialSchemaName.ssItems.isEmpty());
}

} // namespace
