/*
 * Tests the importer's decisions and the exact statements it sends, with a fake SQL Server in
 * place of a real one. The fake answers by fragments of the SQL text and keeps a list of what it
 * received; the Import helper clears that list once the mapping is read and returns the statements
 * about emptying, identity and inserting. The tests follow these through a good run, a failing
 * insert, refused emptying and cases in which nothing may be sent. A last test without a
 * connection covers the proposed file name and the detection of separator and encoding.
 */
#include "TransferFixture.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"
#include "transfer/CsvImporter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Makes a canned answer of one column and one row, the shape of the single-value queries below.
TCannedResult Rows(const char *pszColumn, const QVariant &Value)
{
    TCannedResult result;
    result.Column(QString::fromLatin1(pszColumn));
    result.Row({ Value });
    return result;
}

// Table dbo.T (ID int identity, NAME nvarchar(20), RV timestamp, CALC a
// computed column) on a fake SQL Server 2019.
class CsvImporterSqlServerTest : public velqtest::TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        m_fake = std::make_unique<TFakeVendorConnection>(&m_vendorOp);
        TFakeVendorServer &server = m_fake->Server();
        server.sRDBMSVersion = QStringLiteral("15.0");
        server.AnswerQuery(QStringLiteral("SCHEMA_NAME()"), Rows("SchemaName", QStringLiteral("dbo")));
        TCannedResult table;
        table.Column(QStringLiteral("ID"), ftInteger)
            .Column(QStringLiteral("NAME"), ftWideString, 20)
            .Column(QStringLiteral("RV"), ftBytes, 8)
            .Column(QStringLiteral("CALC"), ftInteger);
        server.AnswerQuery(QStringLiteral("from dbo.T"), table);
        server.AnswerQuery(QStringLiteral("is_identity"), Rows("n", 1));
        // The importer reads this count after emptying; 0 means that no row was left behind.
        server.AnswerQuery(QStringLiteral("count(*) as CNT"), Rows("CNT", 0));
        // CALC is the one column flagged as computed, with its expression beside the flag; RV
        // stands out by its type name timestamp, which SQL Server fills by itself.
        server.OnColumnDetailList = [](const QString &) {
            auto columns = std::make_unique<TColumnList>();
            columns->AddColumnInfo(QStringLiteral("ID"), QStringLiteral("int"), ftInteger, QString(), 4, 0, true,
                QString(), false, QString(), QString());
            columns->AddColumnInfo(QStringLiteral("NAME"), QStringLiteral("nvarchar(20)"), ftWideString, QString(), 20,
                0, false, QString(), false, QString(), QString());
            columns->AddColumnInfo(QStringLiteral("RV"), QStringLiteral("timestamp"), ftBytes, QString(), 8, 0, true,
                QString(), false, QString(), QString());
            columns->AddColumnInfo(QStringLiteral("CALC"), QStringLiteral("int"), ftInteger, QString(), 4, 0, false,
                QString(), true, QStringLiteral("ID*2"), QString());
            return columns;
        };
        m_target = table.Open();
        QFile file(Path(QStringLiteral("t.csv")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ID,NAME\r\n7,it's\r\n8,\r\n");
    }

    // Imports t.csv into dbo.T; the statements the server received after
    // the mapping was read.
    QStringList Import(const TCsvImportOptions &Options)
    {
        m_importer.SetOptions(Options);
        m_importer.SetFileName(Path(QStringLiteral("t.csv")));
        m_importer.SetTarget(m_target.get(), &m_fake->Connection(), QStringLiteral("dbo.T"));
        m_importer.ReadFirstRow();
        // Reading the mapping may query the server too; clearing here leaves just the statements
        // of the import itself.
        m_fake->Server().ClearStatements();
        // After an error m_nRows keeps its former value, and a later success does not clear
        // m_sError, so a test with several imports has to reset what it checks again.
        try {
            m_nRows = m_importer.Import();
        } catch (const EVelqError &e) {
            m_sError = e.Message();
        }
        return Sent();
    }
    // The statements that change the table or the session, and the count;
    // line breaks of the insert text as blanks.
    QStringList Sent() const
    {
        // The pattern is anchored and case-sensitive, and statements outside it are dropped, so a
        // new kind of statement has to be added here before a test can see it.
        static const QRegularExpression kept(QStringLiteral("^(truncate|delete|select count\\(\\*\\) as|set IDENTITY|insert)"));
        QStringList sqls;
        for (QString sSql : m_fake->Server().Sqls())
            if (kept.match(sSql).hasMatch())
                sqls << sSql.replace(QLatin1String("\r\n"), QLatin1String(" ")).trimmed();
        return sqls;
    }

    // Members are destroyed from the last to the first: the importer goes before the target and
    // the connection it points to, and the fake before the vendor object whose address it was
    // given. Keep this order.
    TDBVendorOp_SQLServer m_vendorOp;
    std::unique_ptr<TFakeVendorConnection> m_fake;
    std::unique_ptr<TDataSet> m_target;
    TFakeShellServices m_shell;
    TCsvImporter m_importer;
    int m_nRows = -1;
    QString m_sError;
};

TEST_F(CsvImporterSqlServerTest, MappingLeavesRowVersionAndComputedColumnsToTheServer)
{
    m_importer.SetFileName(Path(QStringLiteral("t.csv")));
    m_importer.SetTarget(m_target.get(), &m_fake->Connection(), QStringLiteral("dbo.T"));
    m_importer.ReadFirstRow();
    // ID and NAME take file fields 0 and 1 by their titles; RV and CALC get the default code,
    // which keeps them out of the insert.
    const std::vector<TCsvMappingItem> expected = { { QStringLiteral("000 : ID"), 0 },
        { QStringLiteral("001 : NAME"), 1 }, { QStringLiteral("(default)"), kCsvCodeDefault },
        { QStringLiteral("(default)"), kCsvCodeDefault } };
    EXPECT_EQ(m_importer.MappingList(), expected);
    EXPECT_EQ(m_importer.FieldList(),
        QStringList({ QStringLiteral("000 : ID"), QStringLiteral("001 : NAME"), QStringLiteral("002 : RV"),
            QStringLiteral("003 : CALC") }));
    ASSERT_EQ(m_importer.SelectorList().size(), 4u);
    EXPECT_EQ(m_importer.SelectorList()[0].sText, QStringLiteral("(null)"));
    EXPECT_EQ(m_importer.SelectorList()[0].nCode, kCsvCodeNull);
}

TEST_F(CsvImporterSqlServerTest, OwnTransactionSendsIdentityInsertAroundOneMultiRowInsert)
{
    TCsvImportOptions options;
    options.bDeleteTable = true;
    // One insert carries both records and names just the two mapped columns. The number stays
    // bare, the quote in the first name is doubled inside an N literal, and the empty NAME of
    // record 8 becomes null.
    const QStringList sent = Import(options);
    EXPECT_EQ(m_sError, QString());
    EXPECT_EQ(m_nRows, 2);
    // Inside the transaction there is no truncate.
    EXPECT_EQ(sent,
        QStringList({ QStringLiteral("delete from dbo.T"), QStringLiteral("delete from dbo.T where 1=1"),
            QStringLiteral("select count(*) as CNT from dbo.T"), QStringLiteral("set IDENTITY_INSERT dbo.T on"),
            QStringLiteral("insert into dbo.T([ID],[NAME]) values  (7,N'it''s') ,(8,null)"),
            QStringLiteral("set IDENTITY_INSERT dbo.T off") }));
    EXPECT_EQ(m_fake->Server().nCommits, 1);
    EXPECT_FALSE(m_fake->Connection().InTransaction());
}

TEST_F(CsvImporterSqlServerTest, FailedInsertRollsBackThenSwitchesIdentityInsertOff)
{
    // Identity insert is a session setting in SQL Server that can be on for one table at a time
    // and stays on until it is switched off, so this has to happen after a failure as well.
    m_fake->Server().FailOn(QStringLiteral("insert into"), QStringLiteral("Conversion failed"));
    const QStringList sent = Import(TCsvImportOptions());
    EXPECT_TRUE(m_sError.contains(QLatin1String("Conversion failed"))) << m_sError.toStdString();
    EXPECT_EQ(m_fake->Server().nCommits, 0);
    EXPECT_FALSE(m_fake->Connection().InTransaction());
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), QStringLiteral("set IDENTITY_INSERT dbo.T off"));
}

TEST_F(CsvImporterSqlServerTest, EmptyingFallsBackToDeleteWithWhere)
{
    TCsvImportOptions options;
    options.bDeleteTable = true;
    options.bTransaction = false;
    // The emptying outside a transaction of its own is taken as confirmed.
    m_importer.SetEmptyingConfirmed(true);
    TFakeVendorServer &server = m_fake->Server();
    server.FailOn(QStringLiteral("truncate table"), QStringLiteral("no truncate"));
    server.FailOn(QStringLiteral("delete from dbo.T"), QStringLiteral("no delete"));
    // The DELETE with WHERE also contains the fragment refused above; this answer, given later, is
    // what lets it succeed.
    server.AnswerExecute(QStringLiteral("where 1=1"), 3);
    QStringList sent = Import(options);
    EXPECT_EQ(m_sError, QString());
    EXPECT_EQ(sent.mid(0, 4),
        QStringList({ QStringLiteral("truncate table dbo.T"), QStringLiteral("delete from dbo.T"),
            QStringLiteral("delete from dbo.T where 1=1"), QStringLiteral("select count(*) as CNT from dbo.T") }));
    EXPECT_EQ(m_nRows, 2);

    // Rows left behind stop the import before any row is sent.
    server.AnswerQuery(QStringLiteral("count(*) as CNT"), Rows("CNT", 4));
    sent = Import(options);
    EXPECT_EQ(m_sError, QStringLiteral("テーブルデータの削除に失敗しました。"));
    EXPECT_TRUE(sent.filter(QStringLiteral("insert")).isEmpty());

    // A refused DELETE with WHERE stops it with the server's error.
    server.FailOn(QStringLiteral("where 1=1"), QStringLiteral("permission denied"));
    m_sError.clear();
    Import(options);
    EXPECT_TRUE(m_sError.contains(QLatin1String("permission denied"))) << m_sError.toStdString();
}

TEST_F(CsvImporterSqlServerTest, NothingIsAskedOrSentWhenNothingCanBeImported)
{
    // A read-only connection.
    m_fake->Connection().SetIsReadOnly(true);
    // m_nRows starts at -1, so 0 shows that Import returned normally and did not throw.
    EXPECT_TRUE(Import(TCsvImportOptions()).isEmpty());
    EXPECT_EQ(m_nRows, 0);
    m_fake->Connection().SetIsReadOnly(false);

    // Every field "(default)".
    m_importer.SetFileName(Path(QStringLiteral("t.csv")));
    m_importer.SetTarget(m_target.get(), &m_fake->Connection(), QStringLiteral("dbo.T"));
    m_importer.ReadFirstRow();
    m_importer.SetMapping(0, kCsvCodeDefault);
    m_importer.SetMapping(1, kCsvCodeDefault);
    m_fake->Server().ClearStatements();
    // Called directly, because the helper would read the first row again and rebuild the mapping
    // just changed.
    EXPECT_THROW(m_importer.Import(), EVelqError);
    EXPECT_TRUE(m_fake->Server().Sqls().isEmpty());
    EXPECT_FALSE(m_fake->Connection().InTransaction());

    // Cancel at the commit question of an open transaction.
    m_fake->Connection().BeginTrans();
    // Cancel differs from No: nothing is imported and the open transaction is left open.
    m_shell.Answers = { IDCANCEL };
    EXPECT_TRUE(Import(TCsvImportOptions()).isEmpty());
    EXPECT_EQ(m_nRows, 0);
    ASSERT_EQ(m_shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_shell.MessageBoxCalls[0].nFlags, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_TRUE(m_fake->Connection().InTransaction());
}

TEST(CsvImporterOpening, ProposedFileNamesAndDetectedFormat)
{
    QTemporaryDir dir;
    const QString sFolder = dir.path();
    // Nothing exists: schema.table.csv, with unfit characters replaced.
    EXPECT_EQ(TCsvImporter::ProposeFileName(sFolder, QStringLiteral("S"), QStringLiteral("a/b")),
        QDir(sFolder).filePath(QStringLiteral("S.a_b.csv")));
    EXPECT_EQ(TCsvImporter::ProposeFileName(sFolder, QString(), QStringLiteral("T")),
        QDir(sFolder).filePath(QStringLiteral("T.csv")));
    QFile tsv(QDir(sFolder).filePath(QStringLiteral("T.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    // The literal is split after BF because the letter a is a hexadecimal digit and would be taken
    // into the escape.
    tsv.write("\xEF\xBB\xBF" "a\tb\r\n");
    // Closing writes the buffered bytes, which DetectFormat has to find in the file.
    tsv.close();
    // An existing T.tsv wins over the built name S.T.csv, although it lacks the schema.
    EXPECT_EQ(TCsvImporter::ProposeFileName(sFolder, QStringLiteral("S"), QStringLiteral("T")), tsv.fileName());

    TCsvImportOptions options;
    // The byte order mark settles the encoding, so no saved name is needed.
    TCsvImporter::DetectFormat(tsv.fileName(), QString(), options);
    EXPECT_EQ(options.FieldSeparater, fsTab);
    EXPECT_EQ(options.Encoding, GetEncodingByName(QStringLiteral("UTF-8")));
    // Undecided bytes: the saved name, else the list's first entry.
    QFile csv(QDir(sFolder).filePath(QStringLiteral("x.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\r\n");
    csv.close();
    TCsvImporter::DetectFormat(csv.fileName(), QStringLiteral("EUC-JP"), options);
    EXPECT_EQ(options.FieldSeparater, fsComma);
    EXPECT_EQ(options.Encoding, GetEncodingByName(QStringLiteral("EUC-JP")));
    // The options still hold EUC-JP from the call before, so this shows that the encoding is set
    // anew.
    TCsvImporter::DetectFormat(csv.fileName(), QString(), options);
    EXPECT_EQ(options.Encoding, GetEncodingByIndex(0));
}

} // namespace
