#include "TransferServerFixture.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DataTypeSwitches.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqExConnection.h"
#include "support/TestServers.h"
#include "transfer/CsvIo.h"
#include "transfer/DbUnitIo.h"
#include "transfer/InsertExport.h"
#include "transfer/JsonIo.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// Values that must reach every writer and come back from the server as they
// left it.
class ValuesOnTheWayTest : public velqtest::TransferServerTest
{
protected:
    // Connects m_connection to the server, or skips the test (fails it when
    // servers are required).
    void ConnectTo(const char *pszEnv, const QString &sProvider)
    {
        VELQ_TEST_SERVER(server, pszEnv);
        m_connection = OpenServer(server, sProvider, QStringLiteral("values.fdb"));
        // Firebird keeps unquoted names in upper case, the others as written.
        m_sPrefix = sProvider == QLatin1String("Interbase") ? QStringLiteral("VOW_") : QStringLiteral("vow_");
    }
    QString Table(const QString &sColumns) { return NewTable(sColumns, m_sPrefix); }
    bool Stopped() const { return IsSkipped() || HasFatalFailure() || !m_connection; }
    // Drops the tables made so far and closes the connection, for the next
    // product of a test.
    void Disconnect()
    {
        for (const QString &sTable : m_tables)
            m_connection->ExecuteSQL(QStringLiteral("drop table ") + sTable);
        m_tables.clear();
        m_connection.reset();
    }
    QString Query(const QString &sSql)
    {
        auto ds = m_connection->CreateResultSet(sSql);
        return ds->Eof() ? QString() : ds->Fields(0)->AsString();
    }
    QStringList Column(const QString &sSql)
    {
        QStringList values;
        for (auto ds = m_connection->CreateResultSet(sSql); !ds->Eof(); ds->Next())
            values << ds->Fields(0)->AsString();
        return values;
    }
    // The current record as the CSV, JSON, DbUnit and INSERT writers and
    // the row statement write it, one text each.
    QStringList WriterTexts(TDataSet &DataSet, const QString &sTable)
    {
        TDataSource source(&DataSet);
        TCsvIo csv;
        csv.SetDataSource(&source);
        auto columns = m_connection->CreateTableColumnList(sTable);
        TInsertExport insert;
        insert.SetTableName(sTable);
        const std::vector<QByteArray> current { DataSet.GetBookmark() };
        const QStringList statements = m_connection->CreateInsertList(
            DataSet, sTable, false, true, true, columns.get(), 0, &current);
        return { csv.RecordString(), TJsonIO().ObjectString(DataSet), TDbUnitIO().ObjectString(DataSet),
            insert.ObjectString(*m_connection, DataSet, *columns), statements.value(0) };
    }
    // Writes the data set into the table once by its row statements and
    // once by the bulk writer, setting each value from the field's own type.
    void CopyRows(TDataSet &DataSet, const QString &sByStatements, const QString &sByBulkWriter)
    {
        auto columns = m_connection->CreateTableColumnList(sByStatements);
        for (const QString &sStatement : m_connection->CreateInsertList(
                 DataSet, sByStatements, false, true, true, columns.get(), 0, nullptr))
            m_connection->ExecuteSQL(sStatement);
        auto writer = m_connection->CreateBatchInsert(sByBulkWriter, 10, {});
        writer->Start();
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
            for (int i = 0; i < DataSet.FieldCount(); ++i) {
                const TField &field = *DataSet.Fields(i);
                if (field.DataType() == ftTime)
                    writer->SetParamAsTime(i, field.AsDateTime());
                else
                    writer->SetParamFromText(i, field.AsString(), field.IsNull());
            }
            writer->Post();
        }
        writer->Flash();
    }

    QString m_sPrefix;
};

// A time a fraction of a millisecond before midnight is written as the
// day's last millisecond by every writer, never as the midnight that
// begins it.
TEST_F(ValuesOnTheWayTest, EndOfDayTimesAreNeverWrittenAsMidnight)
{
    struct Product
    {
        const char *pszEnv;
        const char *pszProvider;
        const char *pszTimeType;
        std::vector<const char *> values;
    } products[] = {
        { velqtest::kPostgres, "PostgreSQL", "time(6)", { "23:59:59.999999", "23:59:59.9995", "23:59:59.9999" } },
        { velqtest::kFirebird, "Interbase", "time", { "23:59:59.9999", "23:59:59.9995" } },
    };
    for (const Product &product : products) {
        SCOPED_TRACE(product.pszProvider);
        ConnectTo(product.pszEnv, QString::fromLatin1(product.pszProvider));
        if (Stopped())
            return;
        const QString sColumns = QStringLiteral("ID integer, T %1").arg(QLatin1String(product.pszTimeType));
        const QString sSource = Table(sColumns);
        const QString sCopy = Table(sColumns);
        const QString sBulk = Table(sColumns);
        int nId = 0;
        for (const char *pszValue : product.values)
            m_connection->ExecuteSQL(
                QStringLiteral("insert into %1 values (%2, '%3')").arg(sSource).arg(++nId).arg(pszValue));
        auto ds = m_connection->CreateResultSet(QStringLiteral("select ID, T from %1 order by ID").arg(sSource));
        for (; !ds->Eof(); ds->Next()) {
            for (const QString &sText : WriterTexts(*ds, sSource)) {
                EXPECT_TRUE(sText.contains(QLatin1String("23:59:59.999"))) << sText.toStdString();
                EXPECT_FALSE(sText.contains(QLatin1String("00:00:00"))) << sText.toStdString();
            }
        }
        CopyRows(*ds, sCopy, sBulk);
        for (const QString &sTable : { sCopy, sBulk })
            EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where T > '23:59:59'").arg(sTable)),
                QString::number(product.values.size()))
                << sTable.toStdString();
        ds.reset();
        Disconnect();
    }
}

// With the program's switch to read TIME as text (on by default), a MariaDB
// TIME past a day or before zero keeps its hours, sign and microseconds in
// every writer and comes back unchanged; a time the column cannot hold is
// refused by the server at its row.
TEST_F(ValuesOnTheWayTest, MariaDbTimeKeepsItsHoursAndSign)
{
    ConnectTo(velqtest::kMySql, QStringLiteral("MySQL"));
    if (Stopped())
        return;
    const bool bSaved = DataTypeSwitches().MySQLTimeToString;
    DataTypeSwitches().MySQLTimeToString = true;
    struct TRestore
    {
        bool b;
        ~TRestore() { DataTypeSwitches().MySQLTimeToString = b; }
    } restore { bSaved };
    const QString sColumns = QStringLiteral("ID integer, T time(6)");
    const QString sSource = Table(sColumns);
    const QString sCopy = Table(sColumns);
    const char *values[] = { "838:59:59.999999", "-01:00:00.000000", "-838:59:59.000000", "100:00:00.500000",
        "23:59:59.999999" };
    int nId = 0;
    for (const char *pszValue : values)
        m_connection->ExecuteSQL(
            QStringLiteral("insert into %1 values (%2, '%3')").arg(sSource).arg(++nId).arg(pszValue));
    auto ds = m_connection->CreateResultSet(QStringLiteral("select ID, T from %1 order by ID").arg(sSource));
    for (const char *pszValue : values) {
        ASSERT_FALSE(ds->Eof());
        for (const QString &sText : WriterTexts(*ds, sSource))
            EXPECT_TRUE(sText.contains(QLatin1String(pszValue))) << pszValue << " in " << sText.toStdString();
        ds->Next();
    }
    auto columns = m_connection->CreateTableColumnList(sCopy);
    for (const QString &sStatement :
        m_connection->CreateInsertList(*ds, sCopy, false, true, true, columns.get(), 0, nullptr))
        m_connection->ExecuteSQL(sStatement);
    const QString sRead = QStringLiteral("select cast(T as char) from %1 order by ID");
    EXPECT_EQ(Column(sRead.arg(sCopy)), Column(sRead.arg(sSource)));

    // Past the type's range: the server's error at that row; the rows
    // before it stay.
    auto writer = m_connection->CreateBatchInsert(sCopy, 1, {});
    writer->Start();
    writer->SetParamFromText(0, QStringLiteral("90"), false);
    writer->SetParamFromText(1, QStringLiteral("12:00:00"), false);
    writer->Post();
    EXPECT_THROW(
        {
            writer->SetParamFromText(0, QStringLiteral("91"), false);
            writer->SetParamFromText(1, QStringLiteral("900:00:00"), false);
            writer->Post();
            writer->Flash();
        },
        EVelqError);
    writer.reset();
    EXPECT_EQ(Query(QStringLiteral("select cast(T as char) from %1 where ID = 90").arg(sCopy)),
        QStringLiteral("12:00:00.000000"));
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where ID = 91").arg(sCopy)), QStringLiteral("0"));
}

// Money and decimals reach every writer with all their digits, in plain
// notation, and load back equal.
TEST_F(ValuesOnTheWayTest, MoneyAndDecimalsKeepEveryDigit)
{
    ConnectTo(velqtest::kPostgres, QStringLiteral("PostgreSQL"));
    if (Stopped())
        return;
    m_connection->SetPgSQLMoneyScaleRatio(100);
    const QString sColumns = QStringLiteral("ID integer, M money, N numeric");
    const QString sSource = Table(sColumns);
    const QString sCopy = Table(sColumns);
    const char *values[]
        = { "12345678901234.56", "92233720368547758.07", "-92233720368547758.08", "0.05", "-0.10", "100.00" };
    int nId = 0;
    for (const char *pszValue : values)
        m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (%2, %3, %3)")
                .arg(sSource)
                .arg(++nId)
                .arg(QLatin1String(pszValue)));
    auto ds = m_connection->CreateResultSet(QStringLiteral("select ID, M, N from %1 order by ID").arg(sSource));
    for (const char *pszValue : values) {
        ASSERT_FALSE(ds->Eof());
        for (const QString &sText : WriterTexts(*ds, sSource))
            EXPECT_EQ(sText.count(QLatin1String(pszValue)), 2) << pszValue << " in " << sText.toStdString();
        ds->Next();
    }
    TInsertExport insert;
    insert.SetTableName(sCopy);
    const QString sPath = Path(QStringLiteral("money.sql"));
    insert.Save(sPath, *m_connection, *ds, *m_connection->CreateTableColumnList(sCopy));
    QFile file(sPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QString &sStatement :
        QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n;\r\n"), Qt::SkipEmptyParts))
        m_connection->ExecuteSQL(sStatement);
    // Read back from text, as an import does.
    const QString sImported = Table(sColumns);
    auto writer = m_connection->CreateBatchInsert(sImported, 10, {});
    writer->Start();
    nId = 0;
    for (const char *pszValue : values) {
        writer->SetParamFromText(0, QString::number(++nId), false);
        writer->SetParamFromText(1, QLatin1String(pszValue), false);
        writer->SetParamFromText(2, QLatin1String(pszValue), false);
        writer->Post();
    }
    writer->Flash();
    const QString sRead = QStringLiteral("select M::numeric::text || ' ' || N::text from %1 order by ID");
    const QStringList expected = Column(sRead.arg(sSource));
    EXPECT_EQ(Column(sRead.arg(sCopy)), expected);
    EXPECT_EQ(Column(sRead.arg(sImported)), expected);
}

// A number read from text must be in the C form: a comma is refused as for
// decimals, never taken as a group separator, and the rows before it stay.
TEST_F(ValuesOnTheWayTest, NumbersWithCommasAreRefusedAtTheirRow)
{
    struct Product
    {
        const char *pszEnv;
        const char *pszProvider;
        const char *pszColumns;
    } products[] = {
        { velqtest::kPostgres, "PostgreSQL", "ID integer, F float8, M money, N numeric(10,3), B boolean" },
        { velqtest::kMySql, "MySQL", "ID integer, F double, M double, N decimal(10,3), B smallint" },
    };
    for (const Product &product : products) {
        SCOPED_TRACE(product.pszProvider);
        ConnectTo(product.pszEnv, QString::fromLatin1(product.pszProvider));
        if (Stopped())
            return;
        const QString sTable = Table(QString::fromLatin1(product.pszColumns));
        auto writer = m_connection->CreateBatchInsert(sTable, 1, {});
        writer->Start();
        const char *first[] = { "1", "1.5", "1.5", "1.5", "1" };
        for (int i = 0; i < 5; ++i)
            writer->SetParamFromText(i, QLatin1String(first[i]), false);
        writer->Post();
        for (int nColumn = 1; nColumn < 5; ++nColumn) {
            for (const char *pszText : { "1,500", "1,5", "1.500,5" }) {
                try {
                    writer->SetParamFromText(nColumn, QLatin1String(pszText), false);
                    ADD_FAILURE() << pszText << " taken in column " << nColumn;
                } catch (const EConvertError &e) {
                    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                        QStringLiteral("'%1' is not a valid ").arg(QLatin1String(pszText))))
                        << e.what();
                }
            }
        }
        writer->Flash();
        writer.reset();
        EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where ID = 1").arg(sTable)), QStringLiteral("1"));
        Disconnect();
    }
}

// Row statements write infinite time stamps and dates and the special
// floating-point values as the server's quoted words, find an unqualified
// table's key through the search path, and load back equal; a type without
// such a value refuses it with the server's error.
TEST_F(ValuesOnTheWayTest, RowStatementsWriteSpecialValuesAndFindTheKey)
{
    ConnectTo(velqtest::kPostgres, QStringLiteral("PostgreSQL"));
    if (Stopped())
        return;
    const QString sColumns = QStringLiteral("ID integer primary key, TS timestamp, D date, F float8, R real");
    const QString sSource = Table(sColumns);
    const QString sCopy = Table(sColumns);
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (1, 'infinity', '-infinity', 'NaN', "
                                            "'Infinity'), (2, '-infinity', 'infinity', '-Infinity', 'NaN'), "
                                            "(3, '2024-01-31 12:00:00', '2024-01-31', 1.5, -2.5)")
            .arg(sSource));
    EXPECT_EQ(m_connection->GetTablePrimaryKey(sCopy), QStringLiteral("id"));
    auto ds = m_connection->CreateResultSet(QStringLiteral("select * from %1 order by ID").arg(sSource));
    auto columns = m_connection->CreateTableColumnList(sCopy);
    for (const QString &sStatement :
        m_connection->CreateInsertList(*ds, sCopy, false, true, true, columns.get(), 0, nullptr))
        m_connection->ExecuteSQL(sStatement);
    const QString sRead = QStringLiteral("select concat_ws(' ', ID, TS, D, F, R) from %1 order by ID");
    const QStringList expected = Column(sRead.arg(sSource));
    EXPECT_EQ(Column(sRead.arg(sCopy)), expected);

    const QStringList updates = m_connection->CreateUpdateList(*ds, sCopy, false, columns.get(), nullptr);
    ASSERT_EQ(updates.size(), 3);
    for (const QString &sStatement : updates) {
        EXPECT_FALSE(sStatement.contains(QLatin1String("???"))) << sStatement.toStdString();
        m_connection->ExecuteSQL(sStatement);
    }
    EXPECT_EQ(Column(sRead.arg(sCopy)), expected);

    // A time has no infinity: the server refuses the first row; the row
    // written before it stays.
    const QString sNoInfinity = Table(QStringLiteral("ID integer, TS time, D date, F float8, R real"));
    auto times = m_connection->CreateTableColumnList(sNoInfinity);
    const QStringList statements
        = m_connection->CreateInsertList(*ds, sNoInfinity, false, true, true, times.get(), 0, nullptr);
    ASSERT_EQ(statements.size(), 3);
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (9, '10:00', null, null, null)").arg(sNoInfinity));
    EXPECT_THROW(m_connection->ExecuteSQL(statements.at(0)), EVelqError);
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1").arg(sNoInfinity)), QStringLiteral("1"));
}

// Columns of one name (a join's two keys, a select list's two a) become
// distinct attributes, the file stays XML, and its comment says which
// names were made.
TEST_F(ValuesOnTheWayTest, DbUnitFileOfDuplicateColumnNamesIsXml)
{
    ConnectTo(velqtest::kPostgres, QStringLiteral("PostgreSQL"));
    if (Stopped())
        return;
    const QString sTable = Table(QStringLiteral("id integer, a_1 integer"));
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (7, 8)").arg(sTable));
    auto ds = m_connection->CreateResultSet(
        QStringLiteral("select x.id, y.id, 1 as a, 2 as a, x.a_1, 3 as \"A\" from %1 x join %1 y on y.id = x.id")
            .arg(sTable));
    TDbUnitIO io;
    const QString sPath = Path(QStringLiteral("dup.xml"));
    ASSERT_EQ(io.Save(sPath, *ds), 1);
    QFile file(sPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList attributes;
    QString sComment;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isComment())
            sComment = xml.text().toString();
        if (xml.isStartElement() && xml.name() == QLatin1String("DataSet")) {
            for (const QXmlStreamAttribute &attribute : xml.attributes())
                attributes << attribute.name().toString() + u'=' + attribute.value().toString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(attributes,
        QStringList({ "id=7", "id_1=7", "a=1", "a_2=2", "a_1=8", "A_3=3" }));
    EXPECT_TRUE(sComment.contains(QLatin1String("id_1 is id"))) << sComment.toStdString();
    EXPECT_TRUE(sComment.contains(QLatin1String("a_2 is a"))) << sComment.toStdString();
    EXPECT_TRUE(sComment.contains(QLatin1String("A_3 is A"))) << sComment.toStdString();
}

} // namespace
