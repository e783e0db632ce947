/*
 * Runs a query with a :name marker on a PostgreSQL server: TParamManager rewrites the text and
 * fills the parameters, and the connection then executes both together.
 */
#include "NativeTestSupport.h"

#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlDialect.h"
#include "support/TestServers.h"

namespace {

class NativeBindParamsTest : public NativeProviderTest
{
};

// The user's ":name" markers reach PostgreSQL as bound values: the rewrite
// keeps the "::" cast and the server converts the typed value.
TEST_F(NativeBindParamsTest, MarkersWithCastsBindOnPostgreSQL)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    connection.Connect();

    // The same text 41 goes in once as an integer and once as a string; either way the cast and
    // the addition must give 42.
    const struct
    {
        TFieldType ftType;
        const char *sValue;
    } cases[] = { { ftInteger, "41" }, { ftString, "41" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ftType);
        TParamManager manager;
        manager.SetParameter(QStringLiteral("a"), QString::fromLatin1(c.sValue), false, c.ftType);
        QString sSql = QStringLiteral("select :a::int + 1");
        TKqExParameters params;
        // Changes sSql in place and fills params, so it must run before the query is opened.
        manager.ApplyParam(sSql, params, TSqlQuoteRules(false, true));
        EXPECT_EQ(sSql, QStringLiteral("select :p0::int + 1"));
        std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(sSql, &params);
        ASSERT_FALSE(dataSet->Eof());
        EXPECT_EQ(dataSet->Fields(0)->AsInteger(), 42);
    }
}

} // namespace
