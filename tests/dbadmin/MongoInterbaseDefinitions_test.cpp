/*
 * Takes MongoDB and InterBase connection definitions through the cycle the dialogs use: a stored
 * string is set, loaded into fields, perhaps edited, then built into a string again. The result is
 * compared as a whole, so key order, defaults and dropped keys are pinned together. Loading
 * without a stored string gives the defaults of a new connection, and Confirm validates the fields
 * before ConnectionString() is read.
 */
#include "core/VelqError.h"
#include "dbadmin/dialogs/MongoInterbaseDefinitions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Edit runs after Load, since loading is what fills the fields it changes. An empty Edit checks
// the plain round trip.
template<typename TDefinition>
QString Loaded(const QString &sDefinition, const std::function<void(TDefinition &)> &Edit = {})
{
    TDefinition d;
    d.SetConnectionString(sDefinition);
    d.Load();
    if (Edit)
        Edit(d);
    return d.MakeConnectionString(false);
}

TEST(MongoDBDefinition, NewDefinitionAndWhatOKDrops)
{
    TMongoDBDefinition d;
    d.Load();
    d.Confirm();
    EXPECT_EQ(d.ConnectionString(),
        QStringLiteral("__ConnectionType=Internal;ProviderName=MongoDB;SavePassword=False;"
                       "ServerName=localhost;Port=27017;Database=admin;UserName=user1"));
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("localhost/admin"));

    // ServerName=h also becomes the tunnel's destination host. No Port was stored, so none is
    // written, yet __SSHDestPort still gets MongoDB's default 27017.
    EXPECT_EQ(Loaded<TMongoDBDefinition>(QStringLiteral("__ConnectionType=Internal;ProviderName=MongoDB;ServerName=h;"
                                                        "SSLCACert=ca.pem;AdditionalServers=h2;Database=d;"
                                                        "__SSHHostName=jump;IPVersion=v6")),
        QStringLiteral("__ConnectionType=Internal;ProviderName=MongoDB;SavePassword=False;ServerName=h;Database=d;"
                       "__SSHHostName=jump;__SSHPort=22;__SSHDestHostName=h;__SSHDestPort=27017;"
                       "__SSHSavePassword=False;__SSHIPVersion=v4"))
        << "no SSL, no extra servers, no port; no IPv6 from IPVersion";

    TMongoDBDefinition tunnel;
    tunnel.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=MongoDB;ServerName=h;Database=d;"
                                              "__SSHHostName=jump"));
    tunnel.Load();
    EXPECT_EQ(tunnel.DatabaseName(), QStringLiteral("jump(SSH)/h/d"));
    // Confirm refuses an empty database by throwing, even when the host and tunnel are filled in.
    tunnel.txDatabase.sText.clear();
    EXPECT_THROW(tunnel.Confirm(), EVelqError);
}

TEST(InterbaseDefinition, NewDefinitionNameAndHiddenUnicodeBox)
{
    TInterbaseDefinition d;
    d.Load();
    d.Confirm();
    EXPECT_EQ(d.ConnectionString(),
        QStringLiteral("__ConnectionType=Internal;ProviderName=Interbase;SavePassword=False;ServerName=localhost;"
                       "Database=C:\\InterbaseFileName.gdb;UserName=sysdba;Charset=ASCII;UseUnicode=False"));
    // A backslash path is cut to its last part, so C:\InterbaseFileName.gdb shows as
    // InterbaseFileName.gdb.
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("localhost/InterbaseFileName.gdb"));
    d.cmbDatabase.sText = QStringLiteral("/var/lib/firebird/x.fdb");
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("localhost//var/lib/firebird/x.fdb")) << "a \"/\" path stands whole";

    EXPECT_EQ(Loaded<TInterbaseDefinition>(QStringLiteral("__ConnectionType=Internal;ProviderName=Interbase;"
                                                          "ServerName=h;Port=3051;Database=emp;__SSHHostName=jump;"
                                                          "__SSHPort=22;Charset=UTF8;ClientLibrary=/lib/fb.so")),
        QStringLiteral("__ConnectionType=Internal;ProviderName=Interbase;SavePassword=False;ServerName=h;Port=3051;"
                       "Database=emp;ClientLibrary=/lib/fb.so;Charset=UTF8;UseUnicode=True"))
        << "no UseUnicode reads as on; the tunnel keys go";
    // A stored value is read without regard to case and written back as False, so the default for
    // a missing key does not override it.
    EXPECT_TRUE(Loaded<TInterbaseDefinition>(QStringLiteral("__ConnectionType=Internal;UseUnicode=false;Database=x"))
                    .endsWith(QStringLiteral("UseUnicode=False")));
}

} // namespace
