/*
 * Writes CSV table specifications from live databases and checks the text that comes out. The
 * PostgreSQL tests open the fixture's schema, pick tables by name and either match whole files
 * with goldens in three encodings or look for single lines that show quoting and key order. A
 * second fixture creates a table whose key runs against its column order on MariaDB, SQLite and
 * Firebird, then reads the key positions back from the column file.
 */
#include "core/EncodingList.h"
#include "support/FirebirdTestDatabase.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"
#include "tablespec/TableSpecificationCsv.h"
#include "tablespec/TableSpecificationServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

using velqtest::TableSpecificationServerTest;

// An unreadable file gives a marker text, so it cannot pass for an empty one.
QByteArray ReadAll(const QString &sFileName)
{
    QFile file(sFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The written text with the table number in the server's names of NOT NULL
// constraints replaced by "@OID@".
QString Normalized(const QString &sText)
{
    // PostgreSQL builds these names from schema, table and column numbers: 2200_16385_1_not_null
    // becomes 2200_@OID@_1_not_null. Only the middle number is replaced, because it changes
    // whenever the table is created anew.
    static const QRegularExpression oid(QStringLiteral("\\b(\\d+)_\\d+_(\\d+_not_null)"));
    return QString(sText).replace(oid, QStringLiteral("\\1_@OID@_\\2"));
}

// The fixture's set, in each encoding, byte for byte: the file is the
// encoding's mark and the golden text in that encoding (the database name
// put in for "@DB@").
TEST_F(TableSpecificationServerTest, CsvSetAsGoldenInEachEncoding)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    BuildEncodingList(932, QString());
    TKqExConnection &c = OpenFixture(pg);
    const TNamedList chosen
        = Choose(c, { QStringLiteral("emp"), QStringLiteral("emp_view"), QStringLiteral("dept_count"),
                        QStringLiteral("plain") });
    for (const char *pEncoding : { "UTF-8", "UTF-8N", "Shift_JIS" }) {
        SCOPED_TRACE(pEncoding);
        const TEncoding *encoding = GetEncodingByName(QLatin1String(pEncoding));
        ASSERT_TRUE(encoding);
        // The file names are the same for every encoding, so each encoding gets its own folder.
        const QString sFolder = m_Dir.filePath(QLatin1String(pEncoding));
        ASSERT_TRUE(QDir().mkpath(sFolder));
        TTableSpecificationCsv::CreateTableSpecificationCSV(
            c, chosen, sFolder, encoding, cmLNameAndComment, TTableSpecificationCsvFiles());
        for (const QString &sName : TTableSpecificationCsv::FileNames()) {
            SCOPED_TRACE(sName.toStdString());
            const QByteArray bytes = ReadAll(QDir(sFolder).filePath(sName));
            const QByteArray preamble = encoding->GetPreamble();
            // Fatal, because the next step cuts off as many bytes as the preamble has. With an
            // empty preamble it holds for any content.
            ASSERT_TRUE(bytes.startsWith(preamble));
            const QString sWritten = encoding->GetString(bytes.mid(preamble.size()));
            // Encoding the decoded text again must give the same bytes. That catches bytes the
            // decoder dropped or replaced, which the text comparison below could miss.
            EXPECT_EQ(preamble + encoding->GetBytes(sWritten), bytes);
            // One UTF-8 golden serves all encodings, since decoded text is compared.
            const QString sGolden = QString::fromUtf8(
                ReadAll(velqtest::TestDataPath(QStringLiteral("tablespec/data/csv/") + sName)))
                                        .replace(QStringLiteral("@DB@"), c.DatabaseName());
            EXPECT_EQ(Normalized(sWritten), sGolden);
        }
    }
}

// The quoting of text fields and key positions in key order, each on the
// line it shows in.
TEST_F(TableSpecificationServerTest, CsvFieldCases)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenFixture(pg);
    // The columns are created as a, b but the key is (b, a), so a is column 1 and key position 2.
    // The three comments hold a comma, a quote and a line break, one each.
    for (const char *pSql : {
             "create table csv_case (a integer, b varchar(10), note text, primary key (b, a))",
             "comment on table csv_case is 'x,y'",
             "comment on column csv_case.note is 'say \"hi\"'",
             "comment on column csv_case.b is E'two\\nlines'",
         })
        c.ExecuteSQL(QLatin1String(pSql));
    const TNamedList chosen = Choose(c, { QStringLiteral("csv_case") });
    TTableSpecificationCsv::CreateTableSpecificationCSV(
        c, chosen, m_Dir.path(), GetEncodingByName(QStringLiteral("UTF-8N")), cmComment, TTableSpecificationCsvFiles());
    const QString sDb = c.DatabaseName();
    // Expected lines carry no row end. A quote inside a quoted field is doubled, and the line
    // break in b's comment stays a bare \n while rows end in \r\n.
    const struct
    {
        const char *pFile;
        QString sLine;
    } cases[] = {
        { "velq_TABLES.csv", sDb + QStringLiteral(",public,csv_case,,BASE TABLE,\"x,y\",") },
        { "velq_COLUMNS.csv", sDb + QStringLiteral(",public,csv_case,a,,1,,NO,integer,2,") },
        { "velq_COLUMNS.csv", sDb + QStringLiteral(",public,csv_case,b,,2,,NO,character varying(10),1,\"two\nlines\"") },
        { "velq_COLUMNS.csv", sDb + QStringLiteral(",public,csv_case,note,,3,,YES,text,,\"say \"\"hi\"\"\"") },
        { "velq_INDEXES.csv", sDb + QStringLiteral(",public,csv_case,csv_case_pkey,\"b,a\",YES,YES,") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pFile);
        const QString sText = QString::fromUtf8(ReadAll(m_Dir.filePath(QLatin1String(c.pFile))));
        // Searching with the row end makes the last field exact: a line ending in a comma demands
        // an empty one.
        EXPECT_TRUE(sText.contains(c.sLine + QStringLiteral("\r\n"))) << sText.toStdString();
    }
}

// Key positions follow the key's order on the other products too.
class TableSpecificationCsvProductTest : public NativeVendorTest
{
protected:
    // Needs kKeyTable's table to exist already on an open connection.
    void CheckKeyPositions(TKqExConnection &c, const QString &sTable)
    {
        const std::unique_ptr<TTableList> all = c.CreateTableList(QString(), false, true);
        TNamedList chosen;
        // Products may store the name in another case, as Firebird does with unquoted names, so
        // case is ignored. The list stays in scope until the file is written because chosen is
        // filled with its table information.
        for (qsizetype i = 0; i < all->Count(); ++i)
            if (all->GetTableInfo(i)->TableName.compare(sTable, Qt::CaseInsensitive) == 0)
                chosen.AddObject(all->TableList().Strings(i), all->GetTableInfo(i));
        ASSERT_EQ(chosen.Count(), 1);
        const QString sFile = m_Dir.filePath(QStringLiteral("columns.csv"));
        TTableSpecificationCsv::OutputTableColumnInfoCSV(
            c, chosen, sFile, cmNone, GetEncodingByName(QStringLiteral("UTF-8N")));
        QStringList ssPositions;
        const QStringList ssLines = QString::fromUtf8(ReadAll(sFile)).split(QStringLiteral("\r\n"));
        // Three columns split into five pieces: the heading, three rows and the empty piece after
        // the last \r\n; mid keeps the three rows. Field 3 is the column name and field 9 the key
        // position. The cut ignores quotes, so no earlier field may contain a comma.
        for (const QString &sLine : ssLines.mid(1, ssLines.size() - 2))
            ssPositions << sLine.section(u',', 3, 3).toLower() + u'=' + sLine.section(u',', 9, 9);
        EXPECT_EQ(ssPositions, (QStringList { "a=2", "b=1", "note=" }));
    }
};

// The column without a place in the key must show an empty position, not 0.
constexpr const char *kKeyTable = "create table csv_key (a integer not null, b varchar(10) not null, note varchar(20), "
                                  "primary key (b, a))";

TEST_F(TableSpecificationCsvProductTest, KeyPositionsOnMariaDB)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &c = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my));
    c.Connect();
    // A run that stopped before the drop at the end leaves its table behind, and the create would
    // then fail.
    c.ExecuteSQL(QStringLiteral("drop table if exists csv_key"));
    c.ExecuteSQL(QLatin1String(kKeyTable));
    CheckKeyPositions(c, QStringLiteral("csv_key"));
    c.ExecuteSQL(QStringLiteral("drop table csv_key"));
}

TEST_F(TableSpecificationCsvProductTest, KeyPositionsOnSQLite)
{
    TKqExConnection &c = NewConnection(
        QStringLiteral("ProviderName=sqlite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("key.db")));
    c.Connect();
    c.ExecuteSQL(QLatin1String(kKeyTable));
    CheckKeyPositions(c, QStringLiteral("csv_key"));
}

TEST_F(TableSpecificationCsvProductTest, KeyPositionsOnFirebird)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    // The table comes from the setup statements given to the test database, so this test runs no
    // create over its connection.
    const char *const setup[] = { kKeyTable };
    const velqtest::TFirebirdTestDatabase database(
        fb.Value(QStringLiteral("dir")), QString(), QStringLiteral("SYSDBA"), QString(), std::begin(setup), std::end(setup));
    TKqExConnection &c = NewConnection(QStringLiteral("ProviderName=Interbase;UserName=SYSDBA;Database=") + database.File());
    c.Connect();
    CheckKeyPositions(c, QStringLiteral("csv_key"));
}

} // namespace
