/*
 * Exports and edits result sets on live PostgreSQL and MariaDB servers, where column types and
 * special dates come from a real database. A test opens its server through the fixture, creates a
 * randomly named table and runs a select in a query window. It then scripts the save dialogs or
 * works the grid's popup menu, and checks the files, the menu state or the values the server reads
 * back. The fixture remembers the connection and the tables, so OpenServer has to come before
 * NewTable, and TearDown drops what was made.
 */
#include "editor/SqlQueryExportFixture.h"

#include "core/SecureRandom.h"
#include "editor/SqlQueryExport.h"
#include "editor/frmTableCreateInsert.h"
#include "support/TestServers.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The export commands on live servers: each test makes its own table and
// drops it afterwards.
class LiveResultExport : public SqlQueryExportTest
{
protected:
    // The drops need the connection, so they run before the base class is torn down. The pointer
    // is still null when a test ended before OpenServer.
    void TearDown() override
    {
        if (m_pConnection)
            for (const QString &sTable : m_ssTables)
                try {
                    // The try is inside the loop, so one failed drop does not keep the other
                    // tables from being dropped.
                    m_pConnection->ExecuteSQL(QStringLiteral("drop table ") + sTable);
                } catch (const std::exception &) {
                    // Gone already.
                }
        SqlQueryExportTest::TearDown();
    }

    // Keeps the connection for NewTable and TearDown; NewTable uses the pointer without a check.
    TKqExConnection &OpenServer(const QString &sProvider, const velqtest::TServerInfo &Server)
    {
        m_pConnection = &Open(QStringLiteral("live"), velqtest::NativeServerDefinition(sProvider, Server));
        return *m_pConnection;
    }

    // The random number keeps apart tables of runs that share a server.
    QString NewTable(const QString &sColumns)
    {
        const QString sName = QStringLiteral("exp_") + QString::number(SecureRandom(1 << 30));
        m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (%2)").arg(sName, sColumns));
        // Noted after the create succeeded; if that throws, there is no table to drop.
        m_ssTables << sName;
        return sName;
    }

    TKqExConnection *m_pConnection = nullptr;
    QStringList m_ssTables;
};

} // namespace

TEST_F(LiveResultExport, PostgreSqlFilesNameTheBareTableAndInsertStartsInBulk)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = OpenServer(QStringLiteral("PostgreSQL"), server);
    const QString sTable = NewTable(
        QStringLiteral("id integer primary key, name varchar(40), amount numeric(10,2), d date, ts timestamp, b bytea"));
    // Row 1 holds a quote, a comma and a line break in one text, the characters CSV has to
    // protect. Row 2 is NULL in all columns but the key.
    connection.ExecuteSQL(QStringLiteral("insert into %1 values (1, E'日本\"語,\\n改行', 12.5, '2024-01-02', "
                                         "'2024-01-02 03:04:05', '\\x0102ff'), (2, NULL, NULL, NULL, NULL, NULL)")
                              .arg(sTable));
    TfrmSqlQuery &window = Window(connection);
    // The schema prefix is there on purpose: the names offered and written below must be the bare
    // table.
    Run(window, QStringLiteral("select * from public.%1 order by id").arg(sTable));
    ASSERT_EQ(window.DataSetList().size(), 1u);

    auto *pCsv = ScriptDialog<TScriptedTextDialog>(window, window.CsvSaveDialog);
    pCsv->Choices.push_back(TScriptedTextDialog::TChoice { Path("p.csv"), QStringLiteral("UTF-8N"), 0 });
    window.findChild<QAction *>(QStringLiteral("menuSqlExportCSV"))->trigger();
    // Text is quoted with inner quotes doubled, while numbers and dates stay bare. The break
    // inside the value remains a single LF, though rows end in CR LF. 12.5 comes back as 12.50
    // because the column has two decimals. Five NULLs leave five commas after the 2.
    EXPECT_EQ(QString::fromUtf8(ReadExportFile(Path("p.csv"))),
        QStringLiteral("\"id\",\"name\",\"amount\",\"d\",\"ts\",\"b\"\r\n"
                       "1,\"日本\"\"語,\n改行\",12.50,2024-01-02,2024-01-02 03:04:05,\"(Blob)\"\r\n"
                       "2,,,,,\r\n"));

    auto *pDbUnit = ScriptDialog<TScriptedPlainDialog>(window, window.DbUnitSaveDialog);
    pDbUnit->Choices.push_back(TScriptedPlainDialog::TChoice { Path("p.xml"), {}, 0 });
    window.findChild<QAction *>(QStringLiteral("menuSqlExportDbUnit"))->trigger();
    EXPECT_EQ(pDbUnit->Offers.at(0).sFileName, sTable + QStringLiteral(".xml"));
    EXPECT_TRUE(QString::fromUtf8(ReadExportFile(Path("p.xml"))).contains(QStringLiteral("<%1 id=\"1\"").arg(sTable)));

    auto *pSql = ScriptDialog<TScriptedTextDialog>(window, window.ExportSqlSaveDialog);
    pSql->Choices.push_back(TScriptedTextDialog::TChoice { Path("p.sql"), QStringLiteral("UTF-8N"), 0 });
    // Looks at the dialog's starting state, then accepts it so that the script is written.
    window.OnShowCreateInsert = [](TfrmTableCreateInsert &Dialog) {
        EXPECT_TRUE(Dialog.ckBulkInsert->isChecked());
        return int(mrOk);
    };
    window.findChild<QAction *>(QStringLiteral("menuSqlExportInsert"))->trigger();
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << LastMessage().toStdString();
    const QString sScript = QString::fromUtf8(ReadExportFile(Path("p.sql")));
    // Both rows in one statement, read back by the server as they were.
    EXPECT_EQ(sScript.count(QStringLiteral("insert into"), Qt::CaseInsensitive), 1) << sScript.toStdString();
    // The rows must go first, or the script's inserts would collide with the primary key.
    connection.ExecuteSQL(QStringLiteral("delete from %1").arg(sTable));
    connection.ExecuteSQL(sScript);
    // NULL is listed as "<null>", so a NULL that came back as an empty string would show.
    EXPECT_EQ(Column(connection, QStringLiteral("select name from %1 order by id").arg(sTable)),
        (QStringList { QStringLiteral("日本\"語,\n改行"), QStringLiteral("<null>") }));
}

TEST_F(LiveResultExport, PostgreSqlInfinityWrittenIntoATimestampReadsBack)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    // Set before the query runs, as the result set has to be editable for the steps below.
    SetOption(GlobalOption().SqlUpdatableResultSet, true);
    TKqExConnection &connection = OpenServer(QStringLiteral("PostgreSQL"), server);
    const QString sTable = NewTable(QStringLiteral("id integer primary key, name text, ts timestamp"));
    connection.ExecuteSQL(QStringLiteral("insert into %1 values (1, 'a', now()), (2, 'b', now())").arg(sTable));
    TfrmSqlQuery &window = Window(connection);
    const QString sSelect = QStringLiteral("select * from %1 order by id").arg(sTable);
    Run(window, sSelect);
    ASSERT_NE(window.DataSet(), nullptr);
    ASSERT_FALSE(window.DataSet()->ReadOnly());

    // On a text column the infinity item is visible but disabled: the server decides whether it
    // shows, the column whether it can be used. popmenuDBGridPopup brings the items up to date
    // after a change of field.
    window.gridData->SetSelectedField(window.DataSet()->FieldByName(QStringLiteral("name")));
    window.popmenuDBGridPopup();
    EXPECT_TRUE(window.popmenuDBGridInputInfinity->isVisible());
    EXPECT_FALSE(window.popmenuDBGridInputInfinity->isEnabled());
    EXPECT_FALSE(window.popmenuDBGridInputZeroDate->isVisible());

    window.gridData->SetSelectedField(window.DataSet()->FieldByName(QStringLiteral("ts")));
    window.popmenuDBGridPopup();
    ASSERT_TRUE(window.popmenuDBGridInputInfinity->isEnabled());
    window.popmenuDBGridInputInfinity->trigger();
    // The edited row is posted before the cursor moves to row 2.
    window.DataSet()->Post();
    window.DataSet()->Next();
    window.gridData->SetSelectedField(window.DataSet()->FieldByName(QStringLiteral("ts")));
    // No new popup call is made here; the last one was for the same column.
    window.popmenuDBGridInputNegativeInfinity->trigger();
    window.DataSet()->Post();

    // Runs the select again so that the last check sees values fetched from the server, not those
    // left in the grid. The cast to text lets the server itself name what it stored.
    Run(window, sSelect);
    EXPECT_EQ(Column(connection, QStringLiteral("select ts::text from %1 order by id").arg(sTable)),
        (QStringList { QStringLiteral("infinity"), QStringLiteral("-infinity") }));
    window.DataSet()->First();
    // Row 1 holds positive infinity, which the data set presents as this fixed date value.
    EXPECT_EQ(window.DataSet()->FieldByName(QStringLiteral("ts"))->AsDateTime(), SqlQueryExport::InfinityValue);
}

TEST_F(LiveResultExport, MariaDbZeroDateItemFollowsTheOptionAndTheColumn)
{
    VELQ_TEST_SERVER(server, velqtest::kMySql);
    TKqExConnection &connection = OpenServer(QStringLiteral("MySQL"), server);
    const QString sTable = NewTable(QStringLiteral("id int primary key, name varchar(10), d date"));
    connection.ExecuteSQL(QStringLiteral("insert into %1 values (1, 'a', '2024-01-02')").arg(sTable));
    TfrmSqlQuery &window = Window(connection);
    Run(window, QStringLiteral("select * from %1").arg(sTable));
    ASSERT_NE(window.DataSet(), nullptr);

    window.gridData->SetSelectedField(window.DataSet()->FieldByName(QStringLiteral("name")));
    window.popmenuDBGridPopup();
    EXPECT_FALSE(window.popmenuDBGridInputZeroDate->isVisible());
    EXPECT_FALSE(window.popmenuDBGridInputInfinity->isVisible());

    // The option takes effect at the next popup, without running the query again. It makes the
    // item visible; enabling it still takes a date column.
    SetOption(GlobalOption().MySQLUsingZeroDate, true);
    window.popmenuDBGridPopup();
    EXPECT_TRUE(window.popmenuDBGridInputZeroDate->isVisible());
    EXPECT_FALSE(window.popmenuDBGridInputZeroDate->isEnabled());
    window.gridData->SetSelectedField(window.DataSet()->FieldByName(QStringLiteral("d")));
    window.popmenuDBGridPopup();
    EXPECT_TRUE(window.popmenuDBGridInputZeroDate->isEnabled());

    // INSERT starts in bulk here too.
    bool bBulk = false;
    // bBulk starts false, so it ends true only if the dialog came up with the box checked. The
    // cancel ends the command before a file is needed, so no save dialog is scripted.
    window.OnShowCreateInsert = [&](TfrmTableCreateInsert &Dialog) {
        bBulk = Dialog.ckBulkInsert->isChecked();
        return int(mrCancel);
    };
    window.menuSqlExportInsertClick();
    EXPECT_TRUE(bBulk);
}
