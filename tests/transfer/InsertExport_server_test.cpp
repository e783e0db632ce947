/*
 * Round-trips an exported insert script through a real database: TInsertExport writes the rows of
 * one table to a file, the statements in it run against an empty table of the same columns, and
 * both tables are then read back and compared as text. The body runs once per entry of kProducts,
 * which picks the connection and the column types. The connection has to be open before the tables
 * are made, and the writer needs both the source result set and the target's column list.
 */
#include "TransferServerFixture.h"
#include "core/DataSet.h"
#include "core/FieldText.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "support/TestServers.h"
#include "transfer/InsertExport.h"

#include <QFile>

namespace {

// A product: how to reach it and the table its script is tested on.
struct TScriptProduct
{
    const char *pszName;
    const char *pszEnv; // null: a SQLite file
    const char *pszProvider;
    const char *pszColumns;
};

void PrintTo(const TScriptProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

// The column names and their order are the same in each entry, because the inserts in the test
// name them; just the types vary, such as B being blob, bytea or varbinary(40).
const TScriptProduct kProducts[] = {
    { "SQLite", nullptr, nullptr, "ID integer, S varchar(40), B blob, D date, T time, TS timestamp, N numeric(10,2)" },
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL",
        "ID integer, S varchar(40), B bytea, D date, T time(3), TS timestamp(3), N numeric(10,2)" },
    { "MariaDB", velqtest::kMySql, "MySQL",
        "ID integer, S varchar(40), B varbinary(40), D date, T time(3), TS datetime(3), N decimal(10,2)" },
};

class InsertScriptServerTest : public velqtest::TransferServerTest, public ::testing::WithParamInterface<TScriptProduct>
{
protected:
    // Every value of every row as hexadecimal-binary text, in ID order.
    QStringList Rows(const QString &sTable)
    {
        // Without the order by, SQL promises no row order, and equal tables could compare as
        // different.
        auto ds = m_connection->CreateResultSet(QStringLiteral("select * from %1 order by ID").arg(sTable));
        QStringList rows;
        for (; !ds->Eof(); ds->Next()) {
            QStringList values;
            for (int i = 0; i < ds->FieldCount(); ++i) {
                const TField &field = *ds->Fields(i);
                // A null gets a marker of its own, so a null on one side and an empty string on
                // the other don't pass as equal.
                values << (field.IsNull() ? QStringLiteral("<null>")
                                          : FieldValueToText(field, vtemAll, bemHex, nullptr, false, true, bsTrueFalse,
                                              QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:nn:ss")));
            }
            rows << values.join(u'|');
        }
        return rows;
    }
};

TEST_P(InsertScriptServerTest, ScriptLoadsIntoAnEmptyCopyWithEqualRows)
{
    const TScriptProduct &product = GetParam();
    if (product.pszEnv) {
        VELQ_TEST_SERVER(server, product.pszEnv);
        Connect(QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QString::fromLatin1(product.pszProvider), server));
    } else {
        ConnectSqlite();
    }
    const QString sColumns = QString::fromLatin1(product.pszColumns);
    const QString sSource = NewTable(sColumns);
    const QString sTarget = NewTable(sColumns);
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 (ID, S, D, T, TS, N) values (1, 'it''s a \\ b', "
                                            "'2024-01-31', '13:45:30.125', '2024-01-31 13:45:30.125', 1234.5)")
                                 .arg(sSource));
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 (ID) values (2)").arg(sSource));
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 (ID, S) values (3, 'é漢\\n')").arg(sSource));
    // The bytes are a NUL, a quote, a backslash and 0xFF. The explicit length 4 is needed, as
    // QByteArray would otherwise stop at the leading NUL and be empty.
    m_connection->ExecuteSQL(
        QStringLiteral("update %1 set B = %2 where ID = 1")
            .arg(sSource, m_connection->VendorOp()->BinaryToExpression(QByteArray("\x00\x27\x5C\xFF", 4))));

    auto ds = m_connection->CreateResultSet(QStringLiteral("select * from %1 order by ID").arg(sSource));
    auto columns = m_connection->CreateTableColumnList(sTarget);
    TInsertExport writer;
    writer.SetTableName(sTarget);
    // Three rows in batches of 2 give two statements: rows 1 and 2, then row 3.
    writer.SetBatchCount(2);
    const QString path = Path(QStringLiteral("script.sql"));
    ASSERT_EQ(writer.Save(path, *m_connection, *ds, *columns), 3);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting at the whole terminator line, not at a bare semicolon, keeps values intact; the
    // empty piece after the last terminator is dropped.
    const QStringList statements
        = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n;\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(statements.size(), 2);
    for (const QString &sStatement : statements)
        m_connection->ExecuteSQL(sStatement);
    const QStringList expected = Rows(sSource);
    // Two empty lists would also be equal, so the row count is checked first.
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(Rows(sTarget), expected);
}

INSTANTIATE_TEST_SUITE_P(Products, InsertScriptServerTest, ::testing::ValuesIn(kProducts),
    [](const auto &info) { return std::string(info.param.pszName); });

} // namespace
