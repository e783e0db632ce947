/*
 * Runs commands of the SQL editor window against live connections: greying rows by a soft-delete
 * condition stored for each database, toggling a cell to NULL, and formatting a statement on one
 * line with the quotes of the target product. The fixture points the settings at a temporary
 * directory before a window exists, so stored conditions stay out of the user's own settings.
 * Greying is checked from end to end: a condition goes in through the dialog's queued answer or a
 * direct write, and the grey rows are read from the painted grid.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "db/connection/DataSourceStore.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "editor/SqlQueryWindowFixture.h"
#include "settings/KqOption.h"
#include "settings/RegistryFile.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeVendorConnection.h"
#include "support/TestServers.h"
#include "table/SoftDeleteCondition.h"
#include "ui/components/KVDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <tuple>

namespace {

auto Options()
{
    TKqOption &o = GlobalOption();
    return std::tie(o.SqlRunOption, o.SqlUseCountConfirm, o.SqlOutputConsole, o.SqlUpdatableResultSet,
        o.SqlSoftDeleteDefault, o.SqlFormatQuoteOption, o.SqlFormatCaseKeyword, o.SqlFormatCaseIdentifier);
}

// The editor window over real connections, with a settings store of its own.
class SqlQueryLiveCommands : public SqlQueryWindowTest
{
protected:
    void SetUp() override
    {
        SqlQueryWindowTest::SetUp();
        ASSERT_TRUE(m_Config.isValid());
        m_OldConfig = qgetenv("XDG_CONFIG_HOME");
        // The directory is switched before the settings root is worked out and before any window
        // is created, so that settings read or written in a test belong to m_Config.
        qputenv("XDG_CONFIG_HOME", m_Config.path().toUtf8());
        m_sOldRoot = SettingsHost().m_sSettingsRoot;
        SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
        m_Saved = Options();
        TKqOption &o = GlobalOption();
        o.SqlRunOption = roAll;
        o.SqlUseCountConfirm = false;
        o.SqlOutputConsole = false;
        o.SqlUpdatableResultSet = true;
        o.SqlSoftDeleteDefault = false;
    }

    void TearDown() override
    {
        // The window goes first, while the temporary settings are still in force; it must not
        // outlive the switch back.
        m_Window.reset();
        Options() = m_Saved;
        SettingsHost().m_sSettingsRoot = m_sOldRoot;
        qputenv("XDG_CONFIG_HOME", m_OldConfig);
        SqlQueryWindowTest::TearDown();
    }

    TKqExConnection &OpenSqlite()
    {
        // The name "lite" is also the entry in the database box and the key under which the
        // soft-delete condition is stored.
        return Open(QStringLiteral("lite"),
            QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("s.db")));
    }

    // The ids of the four rows shown that the grid paints grey, read from its pixels:
    // the grid asks for each row's colour while it paints, without moving
    // the cursor.
    static QStringList GreyRows(TfrmSqlQuery &Window)
    {
        TKVDBGrid &grid = *Window.gridData;
        // Grabbing the viewport makes the grid paint, which is when the colours are asked for.
        const QImage image = grid.viewport()->grab().toImage();
        QStringList ssIds;
        // Row 0 is the title, so data starts at 1. A row number can serve as the id only because
        // the query sorts by id and the ids run from 1 to 4.
        for (int nRow = 1; nRow <= 4; ++nRow) {
            // Column 0 is the indicator, so column 3 is "note". The test never fills it, which
            // leaves plain background with no text over the sampled pixel.
            const QRect cell = grid.CellRect(3, nRow);
            // The point two pixels inside the corner keeps clear of the grid lines. The colour
            // must match exactly.
            if (image.pixelColor(cell.topLeft() + QPoint(2, 2)) == QColor(204, 204, 204))
                ssIds << QString::number(nRow);
        }
        return ssIds;
    }

    // Returns the raw stored text, or an empty string if there is none. ReadSoftDeleteCondition,
    // in contrast, turns the stored line-break mark back into a real line break.
    static QString StoredCondition(const QString &sDatabase)
    {
        return CreateSettings(DataSourceParamsKeyPath(sDatabase))
            ->ReadString(QStringLiteral("SoftDeleteCondition"), QString());
    }

    QTemporaryDir m_Config;
    QByteArray m_OldConfig;
    QString m_sOldRoot;
    decltype(Options()) m_Saved = Options();
};

} // namespace

TEST_F(SqlQueryLiveCommands, SoftDeletedRowsAreGreyedByTheDatabasesCondition)
{
    TfrmSqlQuery &window = Window(OpenSqlite());
    Run(window,
        QStringLiteral("create table t(id integer, deleted integer, note text);"
                       "insert into t(id, deleted) values (1, 0), (2, 1), (3, 1), (4, 0);"
                       "select id, deleted, note from t order by id"));
    ASSERT_NE(window.DataSet(), nullptr);

    // The box and its button sit in the record count's row, not on rows of their own.
    for (const QWidget *pWidget : { static_cast<QWidget *>(window.ckSoftDeleteDisabler),
             static_cast<QWidget *>(window.btSoftDeleteCondition) }) {
        ASSERT_TRUE(pWidget->isVisible()) << pWidget->objectName().toStdString();
        // The vertical centres may differ by up to 4 pixels, which allows for controls of
        // different heights in one row.
        EXPECT_NEAR(pWidget->geometry().center().y(), window.lbRecordCount->geometry().center().y(), 4)
            << pWidget->objectName().toStdString();
    }

    // No stored condition: the dialog opens; cancelled, greying is on but
    // greys nothing.
    window.ckSoftDeleteDisabler->click();
    // No answer was queued, which the fake dialog reports as a cancel.
    ASSERT_EQ(m_Shell.SoftDeleteDialogCalls.size(), 1u);
    EXPECT_TRUE(window.SoftDeleteGreying());
    EXPECT_TRUE(window.ckSoftDeleteDisabler->isChecked());
    EXPECT_EQ(GreyRows(window), QStringList());

    m_Shell.SoftDeleteAnswers.push_back(QStringLiteral("deleted = 1"));
    window.menuSqlSoftDeleteConditionClick();
    EXPECT_EQ(StoredCondition(QStringLiteral("lite")), QStringLiteral("deleted = 1"));
    // Rows 2 and 3 were inserted with deleted = 1. The new condition takes effect without running
    // the query again.
    EXPECT_EQ(GreyRows(window), (QStringList { QStringLiteral("2"), QStringLiteral("3") }));

    // Two lines are stored as one; the table editor's reader finds them.
    m_Shell.SoftDeleteAnswers.push_back(QStringLiteral("deleted = 1\r\nand id = 3"));
    window.menuSqlSoftDeleteConditionClick();
    // The line break is stored as a backslash and the letter n. Of rows 2 and 3 only id 3 also
    // meets the second line, so one grey row is left.
    EXPECT_EQ(StoredCondition(QStringLiteral("lite")), QStringLiteral("deleted = 1\\nand id = 3"));
    EXPECT_EQ(ReadSoftDeleteCondition(QStringLiteral("lite")), QStringLiteral("deleted = 1\r\nand id = 3"));
    EXPECT_EQ(GreyRows(window), QStringList { QStringLiteral("3") });

    window.menuSqlSoftDeleteDisablerClick();
    EXPECT_FALSE(window.ckSoftDeleteDisabler->isChecked());
    EXPECT_EQ(GreyRows(window), QStringList());

    // A condition written elsewhere is found when greying comes back on.
    WriteSoftDeleteCondition(QStringLiteral("lite"), QStringLiteral("id = 1"));
    window.menuSqlSoftDeleteDisablerClick();
    // Three dialogs in all: one from the first click on the box and two from the condition
    // command. Switching greying back on with a condition in store opens none.
    EXPECT_EQ(m_Shell.SoftDeleteDialogCalls.size(), 3u);
    EXPECT_EQ(GreyRows(window), QStringList { QStringLiteral("1") });
    // Greying is switched off again so that the next call switches it on and reads the condition
    // written in between.
    window.menuSqlSoftDeleteDisablerClick();

    // A stored condition that does not parse: shown, greying on, no grey row.
    WriteSoftDeleteCondition(QStringLiteral("lite"), QStringLiteral("deleted = = 1"));
    window.menuSqlSoftDeleteDisablerClick();
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(window.SoftDeleteGreying());
    EXPECT_EQ(GreyRows(window), QStringList());
}

TEST_F(SqlQueryLiveCommands, SoftDeleteWithoutAConnectionUsesTheDatabaseBox)
{
    TfrmSqlQuery &window = Window(OpenSqlite());
    // The first entry means no database. The command then warns and returns before it opens the
    // dialog.
    window.cmbDatabase->setCurrentIndex(0);
    window.menuSqlSoftDeleteConditionClick();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("データベースが指定されていません。"));
    EXPECT_TRUE(m_Shell.SoftDeleteDialogCalls.empty());

    // No query has been run in this window, so the name in the box alone decides where the
    // condition is stored.
    window.cmbDatabase->setCurrentText(QStringLiteral("lite"));
    m_Shell.SoftDeleteAnswers.push_back(QStringLiteral("id > 0"));
    window.menuSqlSoftDeleteConditionClick();
    EXPECT_EQ(ReadSoftDeleteCondition(QStringLiteral("lite")), QStringLiteral("id > 0"));
}

TEST_F(SqlQueryLiveCommands, NullToggledTwiceLeavesAnEmptyText)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Window(connection);
    Run(window,
        QStringLiteral("create table n(id integer primary key, name text);"
                       "insert into n values (1, 'abc');"));
    // The select is run on its own so that its result is the window's current data set.
    Run(window, QStringLiteral("select * from n"));
    TDataSet &dataSet = *window.DataSet();
    TField *pName = dataSet.FieldByName(QStringLiteral("name"));
    window.gridData->SetSelectedField(pName);
    // The command acts on the grid's selected field. The first call makes it NULL; the second
    // gives an empty text and does not bring back 'abc'.
    window.menuEditSetNullClick();
    EXPECT_TRUE(pName->IsNull());
    window.menuEditSetNullClick();
    EXPECT_FALSE(pName->IsNull());
    EXPECT_EQ(pName->AsString(), QString());
    dataSet.Post();
    // SQLite's quote() tells the two apart: an empty text comes back as two quote marks, a NULL as
    // the word NULL.
    EXPECT_EQ(Column(connection, QStringLiteral("select quote(name) from n")), QStringList { QStringLiteral("''") });
}

TEST_F(SqlQueryLiveCommands, OneLineFormatQuotesNamesByTheTargetProduct)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    Open(QStringLiteral("my"), velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my));
    // Declared before the fake connection, which keeps a pointer to it, so that it is destroyed
    // later.
    TDBVendorOp_SQLServer sqlServer;
    TFakeVendorConnection fake(&sqlServer);
    // The product is chosen by the test, not recognised from the fake.
    fake.Connection().SetVendorOp(&sqlServer);
    fake.Connection().SetDatabaseName(QStringLiteral("mssql"));
    // The name goes into the list and the connection into the map before the window is created, so
    // the database box can offer it.
    m_State->ssDatabases << QStringLiteral("mssql");
    m_State->Connections.insert(QStringLiteral("mssql"), &fake.Connection());

    TfrmSqlQuery &window = Window(*m_State->Connections.value(QStringLiteral("pg")));
    // Case conversion is off for keywords and names, so the results differ in their quotes alone.
    GlobalOption().SqlFormatCaseKeyword = sfcNoproc;
    GlobalOption().SqlFormatCaseIdentifier = sfcNoproc;
    const QString sSql = QStringLiteral("select 顧客\r\nfrom t");
    // Sets the text afresh for each call, because the command replaces it with the formatted
    // result.
    auto format = [&](const QString &sDatabase, TSqlFormatQuoteOption Option) {
        GlobalOption().SqlFormatQuoteOption = Option;
        window.cmbDatabase->setCurrentText(sDatabase);
        window.SetSql(sSql);
        window.menuSqlFormat1LineSQLClick();
        return window.memoSql->text();
    };
    const QString sDouble = QStringLiteral("select \"顧客\" from t");
    // With the automatic option the product decides: double quotes for PostgreSQL, backticks for
    // MySQL, brackets for SQL Server, and double quotes again when no database is chosen. Only the
    // Japanese name is quoted, not t, and the line break becomes one space.
    EXPECT_EQ(format(QStringLiteral("pg"), sfqoAuto), sDouble);
    EXPECT_EQ(format(QStringLiteral("pg"), sfqoDoubleQuote), sDouble);
    EXPECT_EQ(format(QStringLiteral("my"), sfqoAuto), QStringLiteral("select `顧客` from t"));
    EXPECT_EQ(format(QStringLiteral("mssql"), sfqoAuto), QStringLiteral("select [顧客] from t"));
    EXPECT_EQ(format(QString(), sfqoAuto), sDouble);
    EXPECT_EQ(format(QStringLiteral("my"), sfqoNone), QStringLiteral("select 顧客 from t"));
}
