/*
 * Runs the table query builder against live PostgreSQL and MySQL servers, to show that its SQL and
 * parameters pick the right rows in the right order. The test creates and fills a table, describes
 * the wanted rows with a condition and sort keys, and passes the built text together with its
 * parameters to the connection. The Rows lambda captures the condition and keys by reference, so a
 * change to them takes effect at its next call.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/SecureRandom.h"
#include "support/LiveConnectionFixture.h"
#include "support/TestServers.h"
#include "table/TableCondition.h"
#include "table/TableQuery.h"

#include <gtest/gtest.h>

namespace {

struct TQueryProduct
{
    const char *pszEnv;
    const char *pszProvider;
};

// GoogleTest finds this overload by its name and prints the provider instead of the raw bytes of
// the struct.
void PrintTo(const TQueryProduct &Product, std::ostream *os)
{
    *os << Product.pszProvider;
}

class TableQueryServerTest : public velqtest::LiveConnectionTest,
                            public ::testing::WithParamInterface<TQueryProduct>
{
};

} // namespace

TEST_P(TableQueryServerTest, ConditionKeysAndLimitSelectTheRows)
{
    VELQ_TEST_SERVER(server, GetParam().pszEnv);
    Connect(velqtest::NativeServerDefinition(QString::fromLatin1(GetParam().pszProvider), server));
    // The random suffix keeps runs that share a server out of each other's tables.
    const QString sTable = QStringLiteral("cond_%1").arg(SecureRandom(1 << 30));
    CleanUp(QStringLiteral("drop table ") + sTable);
    m_Connection->ExecuteSQL(QStringLiteral("create table %1 (id integer primary key, name varchar(20))").arg(sTable));
    // Each rejected row fails for one reason: Apple (5) and Almond (25) lie outside 10 to 20,
    // Banana does not begin with A. The name Ap%x has a percent sign as plain data.
    m_Connection->ExecuteSQL(QStringLiteral("insert into %1 values (5, 'Apple'), (12, 'Avocado'), (15, 'Banana'), "
                                            "(18, 'Apricot'), (19, 'Ap%x'), (25, 'Almond')")
                                 .arg(sTable));

    TTableCondition Condition;
    Condition.AddItem(QStringLiteral("name")).Like = QStringLiteral("A");
    TTableConditionItem &Range = Condition.AddItem(QStringLiteral("id"));
    Range.Lower = QStringLiteral("10");
    Range.Upper = QStringLiteral("20");
    TSortKeys Keys;
    Keys.AddMultiColumns(QStringLiteral("id desc"));

    const auto Rows = [&](int nMax) {
        const TTableQuery Query = SetupTableQuery(*m_Connection, sTable, true, Condition, Keys, nMax);
        auto DataSet = m_Connection->CreateResultSet(Query.sSql, Query.Parameters.get());
        QStringList ssRows;
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            ssRows << DataSet->FieldByName(QStringLiteral("id"))->AsString() + u' '
                    + DataSet->FieldByName(QStringLiteral("name"))->AsString();
        return ssRows;
    };
    EXPECT_EQ(Rows(100), (QStringList { QStringLiteral("19 Ap%x"), QStringLiteral("18 Apricot"),
                             QStringLiteral("12 Avocado") }));
    // The limit counts after sorting, so the two highest ids remain.
    EXPECT_EQ(Rows(2), (QStringList { QStringLiteral("19 Ap%x"), QStringLiteral("18 Apricot") }));

    // The user's own wildcard stays a wildcard; an equal value matches whole.
    Condition.Clear();
    Condition.AddItem(QStringLiteral("name")).Like = QStringLiteral("A%o");
    // A limit of 0 means no limit. Almond and Apricot go on after their o, so they match only
    // because a closing wildcard is added to A%o.
    EXPECT_EQ(Rows(0), (QStringList { QStringLiteral("25 Almond"), QStringLiteral("18 Apricot"), QStringLiteral("12 Avocado") }));
    Condition.Clear();
    Condition.AddItem(QStringLiteral("name")).Equal = QStringLiteral("Banana");
    EXPECT_EQ(Rows(0), QStringList { QStringLiteral("15 Banana") });
}

INSTANTIATE_TEST_SUITE_P(Products, TableQueryServerTest,
    ::testing::Values(TQueryProduct { velqtest::kPostgres, "PostgreSQL" }, TQueryProduct { velqtest::kMySql, "MySQL" }));
