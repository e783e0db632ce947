/*
 * Checks the ODBC and ADO definitions, from loading a stored string to writing it back. ODBC picks
 * from a list of data sources supplied by a callback and warns when the stored one is missing. ADO
 * keeps a free provider string in which the password is shown as asterisks, while the real one
 * sits in its own field and is put back when the definition is built.
 */
#include "db/connection/ConnectionString.h"
#include "db/connection/DefinitionConversion.h"
#include "dbadmin/dialogs/OdbcAdoDefinitions.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

namespace {

// Unsorted and in mixed case, so that the sorting done on load is visible.
QStringList Sources()
{
    return { QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("beta") };
}

TEST(OdbcDefinition, KeysInOrderAndQuoteCharsNoneRoundTrips)
{
    TOdbcDefinition d;
    // Must be set before Load, which fills the list through it.
    d.EnumDataSources = Sources;
    d.Load();
    EXPECT_EQ(d.cmbDataSource.ssItems, (QStringList { "Alpha", "beta", "zeta" }));
    // Index 1 is the default and writes no __QuoteChars key.
    EXPECT_EQ(d.cmbQuoteChars.nItemIndex, 1);
    EXPECT_EQ(d.MakeConnectionString(false), QStringLiteral("__ConnectionType=ODBC;SavePassword=False"));

    // The index counts in the sorted list, so 1 means beta and not Alpha.
    d.cmbDataSource.nItemIndex = 1;
    d.txUserName.sText = QStringLiteral("u");
    d.txPassword.sText = QStringLiteral("p;w");
    // Index 0 stands for no quote characters and is written as an empty __QuoteChars. That has to
    // stay distinct from a missing key, which means the default.
    d.cmbQuoteChars.nItemIndex = 0;
    d.SetProductionDB(true);
    d.txDescription.sText = QStringLiteral("note");
    EXPECT_EQ(d.MakeConnectionString(false),
        QStringLiteral("__ConnectionType=ODBC;__DatabaseType=production;__Color=$000028FF;__Description=note;"
                       "__QuoteChars=;DataSource=beta;UserName=u;SavePassword=False"));
    // True puts the password in even though saving is off. Its semicolon must survive, or the
    // value would be split into two items.
    const QString sForced = d.MakeConnectionString(true);
    EXPECT_EQ(GetConnectionStringValue(sForced, QStringLiteral("Password")), QStringLiteral("p;w"));
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("beta"));

    TOdbcDefinition back;
    back.EnumDataSources = Sources;
    back.SetConnectionString(sForced);
    back.Load();
    EXPECT_EQ(back.cmbQuoteChars.nItemIndex, 0);
    EXPECT_EQ(back.MakeConnectionString(true), sForced);

    for (const char *pValue : { "[]", "``" }) {
        TOdbcDefinition quoted;
        quoted.EnumDataSources = Sources;
        quoted.SetConnectionString(QStringLiteral("__ConnectionType=ODBC;__QuoteChars=") + QLatin1String(pValue));
        quoted.Load();
        EXPECT_TRUE(
            quoted.MakeConnectionString(false).contains(QStringLiteral("__QuoteChars=") + QLatin1String(pValue)));
    }
}

TEST(OdbcDefinition, MissingDataSourceWarnsOnLoadAndReload)
{
    TFakeShellServices shell;
    QStringList sources = Sources();
    TOdbcDefinition d;
    // The list is captured by reference, so removing a source later is seen by the next reload.
    d.EnumDataSources = [&] {
        return sources;
    };
    d.SetConnectionString(QStringLiteral("__ConnectionType=ODBC;DataSource=gone;SavePassword=TRUE"));
    d.Load();
    ASSERT_EQ(shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(shell.MessageBoxCalls[0].sText, QStringLiteral("ODBCデータソースが見つかりません : gone"));
    // The missing source leaves nothing selected, and the key is then dropped from the built
    // string. The upper-case TRUE still counts as checked.
    EXPECT_EQ(d.cmbDataSource.nItemIndex, -1);
    EXPECT_FALSE(d.MakeConnectionString(false).contains(QStringLiteral("DataSource")));
    EXPECT_TRUE(d.ckSavePassword.bChecked);

    // Index 2 is zeta. Removing it from the sources makes the reload lose the current selection,
    // which warns just as a stale stored name does.
    d.cmbDataSource.nItemIndex = 2;
    sources.removeAll(QStringLiteral("zeta"));
    d.ReloadDataSources();
    ASSERT_EQ(shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(shell.MessageBoxCalls[1].sText, QStringLiteral("ODBCデータソースが見つかりません : zeta"));
}

TEST(AdoDefinition, DescriptionAndPasswordSurviveTheItemSplit)
{
    TAdoDefinition d;
    d.Load();
    d.txConnectionString.sText = QStringLiteral("Provider=MSDASQL;Data Source=dsn;Password=old");
    d.txPassword.sText = QStringLiteral("a;\"b");
    // Replaces the old password item with the mask; the typed password stays in its own field.
    d.txPasswordChange();
    EXPECT_EQ(d.txConnectionString.sText, QStringLiteral("Provider=MSDASQL;Data Source=dsn;Password=********"));
    d.txDescription.sText = QStringLiteral("x;y\"z\\w\n");
    d.SetProductionDB(true);
    d.cmbQuoteChars.nItemIndex = 2;
    // The mask gives way to the real password, wrapped in double quotes because of its semicolon,
    // with the inner quote doubled.
    const QString sDefinition = d.MakeConnectionString();
    EXPECT_EQ(sDefinition,
        QStringLiteral(
            "__Description=x\\u003By\\Qz\\\\w\\n;__QuoteChars=[];__Color=$000028FF;__DatabaseType=production;"
            "Provider=MSDASQL;Data Source=dsn;Password=\"a;\"\"b\""));
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("dsn"));
    // The keys starting with two underscores belong to the application and are removed before the
    // string goes to the provider.
    EXPECT_EQ(AdoDefinitionToOleDbString(sDefinition),
        QStringLiteral("Provider=MSDASQL;Data Source=dsn;Password=\"a;\"\"b\""));

    TAdoDefinition back;
    back.SetConnectionString(sDefinition);
    back.Load();
    EXPECT_EQ(back.txDescription.sText, QStringLiteral("x;y\"z\\w\r\n")) << "a line break loads as CR LF";
    EXPECT_EQ(back.txPassword.sText, QStringLiteral("a;\"b"));
    EXPECT_EQ(back.txConnectionString.sText, QStringLiteral("Provider=MSDASQL;Data Source=dsn;Password=********"));
    EXPECT_TRUE(back.ckProductionDB.bChecked);
    EXPECT_EQ(back.cmbQuoteChars.nItemIndex, 2);

    // An empty password removes the whole item instead of leaving an empty or masked one.
    back.txPassword.sText.clear();
    back.txPasswordChange();
    EXPECT_EQ(back.txConnectionString.sText, QStringLiteral("Provider=MSDASQL;Data Source=dsn"));
}

} // namespace
