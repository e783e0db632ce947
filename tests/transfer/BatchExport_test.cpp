/*
 * Runs the batch export against a fake vendor connection that replays canned results, then reads
 * the written script back from disk. One test sends 250 rows through the Oracle operations to see
 * how they are grouped into statements, and the other asks which connections may produce insert
 * scripts. The canned answers are registered before the run, since the export's queries are
 * answered from them.
 */
#include "TransferFixture.h"
#include "core/EncodingList.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"
#include "transfer/BatchExport.h"

namespace {

using velqtest::TransferTest;

class BatchExportFakeTest : public TransferTest
{
protected:
    TFakeShellServices m_shell;
};

TEST_F(BatchExportFakeTest, OracleInsertScriptsAreInsertAllOfAtMostOneHundredRows)
{
    TDBVendorOp_Oracle oracle;
    TFakeVendorConnection fake(&oracle);
    TFakeVendorServer &server = fake.Server();
    TCannedResult rows;
    rows.Column(QStringLiteral("ID"), ftInteger);
    for (int i = 1; i <= 250; ++i)
        rows.Row({ i });
    server.AnswerQuery(QStringLiteral("select * from SCOTT.T"), rows);
    TCannedResult columns;
    for (const char *pszName : { "COLUMN_NAME", "DATA_TYPE", "LENGTH", "CHAR_USED", "DATA_LENGTH", "DATA_PRECISION",
             "DATA_SCALE", "NULLABLE", "DATA_DEFAULT", "DEFAULT_ON_NULL", "VIRTUAL_COLUMN", "COMMENTS" })
        columns.Column(QLatin1String(pszName));
    columns.Row({ "ID", "NUMBER", 22, QVariant(), 22, 10, 0, "N", QVariant(), "NO", "NO", QVariant() });
    server.AnswerQuery(QStringLiteral("ATC.COLUMN_NAME"), columns);

    TBatchExport batch(fake.Connection());
    // The batch size stays at its default, which decides the split: 250 rows give statements of
    // 100, 100 and 50.
    EXPECT_EQ(batch.m_nBulkInsert, 100);
    EXPECT_TRUE(TBatchExport::IsInsertAvailable(fake.Connection()));
    batch.m_ssTables = { QStringLiteral("SCOTT.T") };
    batch.m_sOutputFolder = Path(QStringLiteral("ora"));
    batch.m_Format = befInsert;
    EXPECT_EQ(batch.Execute(), 1);
    const QString sScript = QString::fromUtf8(ReadBytes(Path(QStringLiteral("ora/SCOTT.T.sql"))));
    // Each statement ends with this select, so splitting on it yields one piece per statement.
    const QStringList statements = sScript.split(QStringLiteral("select * from dual;\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(statements.size(), 3);
    for (const QString &sStatement : statements)
        EXPECT_TRUE(sStatement.startsWith(QStringLiteral("insert all \r\ninto SCOTT.T(ID) values (")));
    // Each row adds one into clause, so counting them counts rows.
    EXPECT_EQ(statements.at(0).count(QStringLiteral("into ")), 100);
    EXPECT_EQ(statements.at(2).count(QStringLiteral("into ")), 50);
}

TEST_F(BatchExportFakeTest, InsertNeedsOneOfTheSixProducts)
{
    TDBVendorOp other;
    TFakeVendorConnection unknown(&other);
    EXPECT_FALSE(TBatchExport::IsInsertAvailable(unknown.Connection()));
    // A default size is returned even where inserts are unavailable.
    EXPECT_EQ(TBatchExport::DefaultBulkInsert(unknown.Connection()), 1000);
    TDBVendorOp_PostgreSQL postgres;
    TFakeVendorConnection pg(&postgres);
    EXPECT_TRUE(TBatchExport::IsInsertAvailable(pg.Connection()));
}

} // namespace
