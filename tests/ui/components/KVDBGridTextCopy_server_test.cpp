/*
 * Proves against real servers that copied INSERT statements recreate the data they were made from.
 * A source table gets a text that is hard to quote, a boolean and a NULL; the text writer turns
 * its rows into statements for a second table; the statements are run and both tables are read
 * back and compared. The same test runs once per product in kProducts, because the servers read
 * string literals differently.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "support/TestServers.h"
#include "transfer/TransferServerFixture.h"
#include "ui/components/KVDBGridTextCopy.h"

#include <gtest/gtest.h>

namespace {

// One server to test: the name shown in test names, the key used to look up its test server, and
// the provider name for the connection definition.
struct TProduct
{
    const char *pszName;
    const char *pszEnv;
    const char *pszProvider;
};

// Found by GoogleTest through the type's namespace. Without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const TProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

const TProduct kProducts[] = {
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL" },
    { "MariaDB", velqtest::kMySql, "MySQL" },
};

// The INSERT copy of a result, made with the connection's quoting, loads an
// equal copy into a table of the same columns.
class KVDBGridInsertCopyServerTest : public velqtest::TransferServerTest,
                                     public ::testing::WithParamInterface<TProduct>
{
protected:
    // The three columns cover a number, a text and a boolean. The parenthesis in "we)ird" makes
    // the column name invalid unless it is quoted, so the copied column list is tested too.
    QString NewTable()
    {
        return TransferServerTest::NewTable(
            QStringLiteral("ID integer, %1 varchar(60), B boolean")
                .arg(m_connection->SafedIdentifier(QStringLiteral("we)ird"))),
            QStringLiteral("tcopy_"));
    }
    // Reads a table as one text per row, ordered by ID so that two tables can be compared line by
    // line. NULL gets its own mark, because an empty string would otherwise look the same.
    QStringList Rows(const QString &sTable)
    {
        auto ds = m_connection->CreateResultSet(QStringLiteral("select * from %1 order by ID").arg(sTable));
        QStringList rows;
        for (; !ds->Eof(); ds->Next()) {
            QStringList values;
            for (int i = 0; i < ds->FieldCount(); ++i) {
                const TField &field = *ds->Fields(i);
                values << (field.IsNull() ? QStringLiteral("<null>")
                                          : FieldValueToText(field, vtemAll, bemHex, nullptr, false, false, bsTF));
            }
            rows << values.join(u'|');
        }
        return rows;
    }
};

TEST_P(KVDBGridInsertCopyServerTest, BackslashQuoteAndBooleanReadBackEqual)
{
    const TProduct &product = GetParam();
    VELQ_TEST_SERVER(server, product.pszEnv);
    Connect(QStringLiteral("__ConnectionType=Internal;")
        + velqtest::NativeServerDefinition(QString::fromLatin1(product.pszProvider), server));

    const QString sSource = NewTable();
    const QString sTarget = NewTable();
    TDBVendorOp &vendor = *m_connection->VendorOp();
    // By default a backslash escapes the next character in a MariaDB literal but is plain text in
    // a PostgreSQL one, so no single quoting fits both. If the literal ended too early, the rest
    // of the text would be read as SQL and the round trip would break.
    const QString sOdd = QStringLiteral("back\\slash 'O''Hara' \\'); drop table x; --");
    // The text goes in through the vendor's own quoting, so the source row does not depend on the
    // writer under test.
    m_connection->ExecuteSQL(
        QStringLiteral("insert into %1 values (1, %2, true)").arg(sSource, vendor.QuoteSqlString(sOdd)));
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (2, null, false)").arg(sSource));

    auto ds = m_connection->CreateResultSet(QStringLiteral("select * from %1 order by ID").arg(sSource));
    QList<TField *> fields;
    for (int i = 0; i < ds->FieldCount(); ++i)
        fields << ds->Fields(i);
    TGridTextCopyOptions options;
    options.sName = sTarget;
    // Hands the connection's rules for literals and identifiers to the writer, which otherwise
    // knows nothing of the server.
    options.Quoting = SqlTextQuotingOf(*m_connection);
    TGridValueFormat format;
    format.BooleanStyle = bsTF;
    const auto writer = KVDBGridTextCopy::CreateGridTextWriter(gtfInsert, options, format, TFormatSettings());
    // The writer does not move the data set. It calls the given walk, which steps through the
    // records and calls Row on each, while the fields show that record's values.
    const QString text = writer->Write(fields, [&](const std::function<void()> &Row) {
        for (ds->First(); !ds->Eof(); ds->Next())
            Row();
    });

    // The statements are run one by one. The odd text contains semicolons but none followed by a
    // line break, so the split cuts only between statements.
    const QStringList statements = text.split(QStringLiteral(";\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(statements.size(), 2) << text.toStdString();
    for (const QString &sStatement : statements)
        m_connection->ExecuteSQL(sStatement);
    const QStringList expected = Rows(sSource);
    ASSERT_EQ(expected.size(), 2);
    // Makes sure the source really holds the odd text. Otherwise two tables damaged in the same
    // way would still compare equal.
    EXPECT_TRUE(expected.first().contains(sOdd));
    EXPECT_EQ(Rows(sTarget), expected);
}

// The product name becomes part of the test name, so entries in kProducts need names of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Products, KVDBGridInsertCopyServerTest, ::testing::ValuesIn(kProducts),
    [](const auto &info) { return std::string(info.param.pszName); });

} // namespace
