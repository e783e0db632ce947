/*
 * Checks the text conversions that take OLE DB bridge connection strings and colon-marked SQL to
 * the forms ODBC accepts. Tables of input and expected output drive the two conversions, and each
 * row prints its input when it fails. The remaining tests cover the refusal of another provider
 * and the reading of single items from an ODBC string. Nothing here opens a connection.
 */
#include "core/VelqError.h"
#include "db/connection/odbc/OdbcConnectionString.h"

#include <gtest/gtest.h>

TEST(OdbcConnectionString, BridgeItemsBecomeOdbcItems)
{
    struct TCase
    {
        const char *sIn;
        const char *sOut;
    } cases[] = {
        { "Provider=MSDASQL;Persist Security Info=False;Data Source=velq_pg;User ID=velq;Password=pw",
            "DSN=velq_pg;UID=velq;PWD=pw" },
        // A plain ADO string without provider names the bridge by default.
        { "Data Source=dsn1", "DSN=dsn1" },
        { "Provider=msdasql.1;Initial Catalog=sales;Data Source=d", "DATABASE=sales;DSN=d" },
        // Leading program items and empty items are not passed on.
        { "__ConnectionType=ODBC;;Data Source=d;__Later=x", "DSN=d;__Later=x" },
        // Plain ODBC items pass as they are.
        { "DRIVER={PostgreSQL Unicode};SERVER=h;PORT=5432", "DRIVER={PostgreSQL Unicode};SERVER=h;PORT=5432" },
        { "DSN=x;PWD={a;b}}c}", "DSN=x;PWD={a;b}}c}" },
        { "Extended Properties=\"DSN=x;UID=u\";Password=p", "DSN=x;UID=u;PWD=p" },
        // A value the driver would cut goes in braces.
        { "Data Source=d;\"Password=a;b}c\"", "DSN=d;PWD={a;b}}c}" },
        { "Data Source=d;Password='x;\"y'", "DSN=d;PWD={x;\"y}" },
        { "Password={p}", "PWD={{p}}}" },
    };
    // Brace quoting doubles a closing brace inside the value and leaves an opening one alone: {p}
    // becomes {{p}}}, which is the opening brace, "{p", the doubled brace and the final closing
    // one.
    for (const TCase &c : cases)
        EXPECT_EQ(OleDbStringToOdbcConnectionString(QString::fromUtf8(c.sIn)), QString::fromUtf8(c.sOut)) << c.sIn;
}

TEST(OdbcConnectionString, OtherOleDbProvidersAreRefused)
{
    try {
        OleDbStringToOdbcConnectionString(QStringLiteral("Provider=SQLOLEDB;Data Source=srv"));
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("OLE DB providers are not available; use an ODBC data source"));
    }
}

TEST(OdbcConnectionString, ReadsItemValues)
{
    // The item name is matched without regard to case, and the braces come off the value: {a;b}}c}
    // reads back as a;b}c, its semicolon not ending the item. An absent item gives an empty
    // string.
    const QString s = QStringLiteral("DSN=d;uid={a;b}}c};PWD=x");
    EXPECT_EQ(OdbcConnectionStringValue(s, QStringLiteral("UID")), QStringLiteral("a;b}c"));
    EXPECT_EQ(OdbcConnectionStringValue(s, QStringLiteral("pwd")), QStringLiteral("x"));
    EXPECT_EQ(OdbcConnectionStringValue(s, QStringLiteral("DATABASE")), QString());
}

TEST(OdbcConnectionString, MarkersBecomeQuestionMarks)
{
    struct TCase
    {
        const char *sIn;
        const char *sOut;
        const char *sNames;
        // When true, a backslash escapes the quote after it, so 'it\'s :a' stays one literal and
        // its colon is kept.
        bool bBackSlash;
        // When true, $$ ... $$ is quoted text; when false, the :a between the dollars is a marker
        // like the others.
        bool bDollar;
    } cases[] = {
        { "select * from t where a = :a and b=:B1", "select * from t where a = ? and b=?", "a,B1", false, false },
        // Casts, assignments, quoted text and comments keep their colons.
        { "select x::int, ':a', \":b\" from t -- :c\n/* :d */ where y = :e",
            "select x::int, ':a', \":b\" from t -- :c\n/* :d */ where y = ?", "e", false, false },
        { "select $$ :a $$, :b", "select $$ ? $$, ?", "a,b", false, false },
        { "select $$ :a $$, :b", "select $$ :a $$, ?", "b", false, true },
        { "select 'it\\'s :a', :b", "select 'it\\'s :a', ?", "b", true, false },
        { "begin x := 1; end", "begin x := 1; end", "", false, false },
    };
    for (const TCase &c : cases) {
        // Filled in marker order without the colons, so the first name belongs to the first
        // question mark.
        QStringList names;
        EXPECT_EQ(
            OdbcParameterMarkers(QString::fromUtf8(c.sIn), names, c.bBackSlash, c.bDollar), QString::fromUtf8(c.sOut))
            << c.sIn;
        EXPECT_EQ(names.join(u','), QString::fromUtf8(c.sNames)) << c.sIn;
    }
}
