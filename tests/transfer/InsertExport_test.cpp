/*
 * Checks the exact text of insert scripts made from in-memory data sets. The connection is never
 * opened here; it carries the vendor object whose rules shape the literals, and a hand-built
 * column list takes the place of a table's own. The fixture's Save ties these together and returns
 * the written file as text. The tests cover how rows are grouped into statements, the upper limit
 * on a group, literals for three vendors, and a field the column list lacks.
 */
#include "TransferFixture.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "transfer/InsertExport.h"

#include <QDateTime>

namespace {

using velqtest::TransferTest;

class InsertExportTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        m_connection.SetVendorOp(&m_base);
        AddColumn(QStringLiteral("ID"), QStringLiteral("integer"));
        AddColumn(QStringLiteral("NAME"), QStringLiteral("varchar(40)"));
        AddColumn(QStringLiteral("NOTE"), QStringLiteral("varchar(40)"));
    }

    // The field type is left as ftUnknown, so the declared type text is all that tells one
    // column's type from another's in this list.
    void AddColumn(const QString &sName, const QString &sType)
    {
        m_columns.AddColumnInfo(
            sName, sType, ftUnknown, QString(), -1, 0, false, QString(), false, QString(), QString());
    }

    // The path is the same on each call, so a second export replaces the first and the returned
    // text belongs to the latest one alone.
    QString Save(TInsertExport &writer, TDataSet &ds)
    {
        const QString path = Path(QStringLiteral("out.sql"));
        writer.SetTableName(QStringLiteral("T"));
        writer.Save(path, m_connection, ds, m_columns);
        return QString::fromUtf8(ReadBytes(path));
    }

    TKqExConnection m_connection;
    TDBVendorOp m_base;
    TColumnList m_columns;
};

TEST_F(InsertExportTest, BatchesCloseWithATerminatorLine)
{
    auto ds = PeopleDataSet({ { 1, "a", "x" }, { 2, "b", "y" }, { 3, "c", "z" } });
    // A hidden field is left out of both the column names and the values, which is why the third
    // value of each row appears nowhere below.
    ds->Fields(2)->SetVisible(false);
    TInsertExport general;
    general.SetBatchCount(2);
    // Three rows by twos: the first row of a statement starts with a space, the next with a comma,
    // and the terminator line also closes the half-full last batch.
    EXPECT_EQ(Save(general, *ds),
        QStringLiteral("insert into T(ID,NAME) values \r\n (1,'a')\r\n,(2,'b')\r\n;\r\n"
                       "insert into T(ID,NAME) values \r\n (3,'c')\r\n;\r\n"));
    // The Oracle form repeats the into clause for each row and closes the statement with a select
    // from dual.
    TInsertExport_Oracle oracle;
    oracle.SetBatchCount(2);
    EXPECT_EQ(Save(oracle, *ds),
        QStringLiteral(
            "insert all \r\ninto T(ID,NAME) values (1,'a')\r\ninto T(ID,NAME) values (2,'b')\r\n"
            "select * from dual;\r\ninsert all \r\ninto T(ID,NAME) values (3,'c')\r\nselect * from dual;\r\n"));

    // The batch size equals the row count here: row 3 still continues the first statement, hence
    // its comma, and no empty statement may follow the terminator.
    general.SetBatchCount(3);
    EXPECT_TRUE(Save(general, *ds).endsWith(QStringLiteral(",(3,'c')\r\n;\r\n")));
    // With no rows, not even the head of a statement is written.
    auto empty = PeopleDataSet({});
    EXPECT_EQ(Save(general, *empty), QString());
    EXPECT_EQ(Save(oracle, *empty), QString());
}

TEST_F(InsertExportTest, BatchCountIsCapped)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
    ds.CreateDataSet();
    // One row past 10,000. The request for 50,000 is cut down, so the general writer needs a
    // second statement, while the Oracle writer makes 100 statements of 100 rows and one more for
    // the last row, 101 in all.
    for (int i = 0; i < 10001; ++i)
        ds.AppendRecord({ i });
    TInsertExport general;
    general.SetBatchCount(50000);
    EXPECT_EQ(Save(general, ds).count(QStringLiteral("insert into")), 2);
    TInsertExport_Oracle oracle;
    oracle.SetBatchCount(50000);
    EXPECT_EQ(Save(oracle, ds).count(QStringLiteral("insert all")), 101);
}

TEST_F(InsertExportTest, LiteralsFollowTheVendorAndTheColumnType)
{
    // German uses a decimal comma. The number must still come out as 1.50, since a comma would
    // split it into two values.
    UseLocale(QStringLiteral("de_DE"));
    AddColumn(QStringLiteral("HIDDEN"), QStringLiteral("integer"));
    AddColumn(QStringLiteral("S"), QStringLiteral("varchar(20)"));
    AddColumn(QStringLiteral("NS"), QStringLiteral("nvarchar(20)"));
    AddColumn(QStringLiteral("TS"), QStringLiteral("datetime"));
    AddColumn(QStringLiteral("N"), QStringLiteral("numeric(10,2)"));
    AddColumn(QStringLiteral("B"), QStringLiteral("blob"));
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("HIDDEN"), ftInteger);
    ds.AddFieldDef(QStringLiteral("S"), ftString, 20);
    ds.AddFieldDef(QStringLiteral("NS"), ftWideString, 20);
    ds.AddFieldDef(QStringLiteral("TS"), ftDateTime);
    ds.AddFieldDef(QStringLiteral("N"), ftBCD, 2);
    ds.AddFieldDef(QStringLiteral("B"), ftBlob);
    ds.CreateDataSet();
    ds.AppendRecord({ 9, QStringLiteral("O'Brien\\"), QStringLiteral("O'Brien"),
        QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30, 123)), QStringLiteral("1.5"), QByteArray("\x01\xAB", 2) });
    // Apart from the hidden field this row is all null, and each type must give a bare null with
    // no quotes or conversion call around it.
    ds.AppendRecord({ 9, QVariant(), QVariant(), QVariant(), QVariant(), QVariant() });
    // HIDDEN is in the column list too, so its absence from the statement head comes from the
    // field being invisible.
    ds.Fields(0)->SetVisible(false);

    struct TCase
    {
        TDBVendorOp *vendor;
        // When false, a blob that has a value is written as null, as the SQL Server case expects.
        bool bBinary;
        QString sFirstRow;
    };
    TDBVendorOp_SQLite sqlite;
    TDBVendorOp_SQLServer sqlServer;
    TDBVendorOp_MySQL mysql(true);
    // The same value ends in one backslash for SQLite and SQL Server but in two for MySQL, which
    // reads a backslash in a string as an escape; a single one would swallow the closing quote.
    const std::vector<TCase> cases = {
        { &sqlite, true,
            QStringLiteral(
                " ('O''Brien\\',N'O''Brien',STRFTIME('%Y-%m-%d %H:%M:%f','2024-03-15 13:45:30.123'),1.50,X'01AB')") },
        { &sqlServer, false,
            QStringLiteral(" ('O''Brien\\',N'O''Brien',convert(DateTime,'2024-03-15 13:45:30.123',21),1.50,null)") },
        { &mysql, true,
            QStringLiteral(" ('O''Brien\\\\',N'O''Brien',TIMESTAMP '2024-03-15 13:45:30.123',1.50,X'01AB')") },
    };
    for (const TCase &tc : cases) {
        m_connection.SetVendorOp(tc.vendor);
        TInsertExport writer;
        writer.SetBinaryOutput(tc.bBinary);
        const QStringList lines = Save(writer, ds).split(QStringLiteral("\r\n"));
        // Stops the test before the fixed indexes below could run past the end of the list.
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("insert into T(S,NS,TS,N,B) values "));
        EXPECT_EQ(lines[1], tc.sFirstRow);
        EXPECT_EQ(lines[2], QStringLiteral(",(null,null,null,null,null)"));
    }
}

TEST_F(InsertExportTest, FieldMissingFromTheColumnListStops)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("OTHER"), ftInteger);
    ds.CreateDataSet();
    ds.AppendRecord({ 1 });
    TInsertExport writer;
    // The exception is caught by hand because its message, which names the field, is checked as
    // well as its type.
    try {
        Save(writer, ds);
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field name not found : OTHER"));
    }
}

} // namespace
