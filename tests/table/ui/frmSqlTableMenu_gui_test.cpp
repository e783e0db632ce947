/*
 * Drives the Table menu of a table window through its actions and checks the files, messages and
 * rows that result. A test starts a main window on PostgreSQL or SQLite, makes a table, opens a
 * window on it and triggers menu items. Save dialogs are replaced by scripted ones, message boxes
 * are answered from m_Fake, and the condition dialog is worked by a polling timer. Choices,
 * answers and export options must be in place before the item is triggered, and a reload runs on
 * after the call, so tests wait with WaitLoaded before counting the new rows.
 */
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "editor/SqlQueryExport.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/ScriptedSaveDialog.h"
#include "table/ui/DialogShot.h"
#include "table/ui/SqlTableFixture.h"
#include "table/ui/frmFieldChoice_Color.h"
#include "table/ui/frmTableCondition.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Extends the shared table window fixture with fixed export options, scripted save dialogs, lookup
// of menu items by object name, and reading back what was written under m_Files.
class frmSqlTableMenu : public tabletest::TSqlTableFixture
{
protected:
    // The export options of the tests, after the main window loaded its own.
    static void SetExportOptions()
    {
        // The remembered encoding is an index into this list, so the list must exist before an
        // export offers or stores one.
        BuildEncodingList(932, QString());
        TKqOption &o = GlobalOption();
        o.IEUseTitle = utFieldName;
        o.IEQuotateMark = qmNone;
        o.IENullString = QStringLiteral("<null>");
        o.IEDateFormat = QStringLiteral("yyyy-mm-dd");
    }
    // Replaces one of the window's save dialogs by a scripted one.
    template<class TDialog, class TMember> static TDialog *Script(TfrmSqlTable &Window, TMember *&pMember)
    {
        auto *pDialog = new TDialog(&Window);
        delete pMember;
        // pMember refers to the window's own pointer, so this makes the window's next export use
        // the scripted dialog instead of the deleted one. The window is the parent and frees it.
        pMember = pDialog;
        return pDialog;
    }
    static QAction *Item(TfrmSqlTable &Window, const char *pName)
    {
        auto *pAction = Window.findChild<QAction *>(QLatin1String(pName));
        EXPECT_NE(pAction, nullptr) << pName;
        return pAction;
    }
    QString Path(const char *pName) const { return m_Files.filePath(QLatin1String(pName)); }
    static QByteArray Read(const QString &sPath)
    {
        QFile file(sPath);
        // A file that can't be opened reads as empty, so an export that wrote nothing shows up as
        // a failed comparison at the caller.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

using TText = TScriptedTextDialog;

} // namespace

// Four exports run through one scripted dialog, with one entry of Choices for each trigger:
// cancelled, o.tsv, o.csv, o.json. The extension of the chosen name settles the format, not the
// menu command, which is why the TSV command ends with commas in o.csv.
TEST_F(frmSqlTableMenu, PostgreSqlExportsOfferSchemaDotNameAndTheFileNameDecidesTheForm)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sSchema = Unique("sales");
    const QString sTable = MakeTable(sSchema, QStringLiteral("orders"), 0,
        QStringLiteral(", jp text, amount numeric(10,2), d date, b bytea"));
    m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 values (1, 'r1', '日本語', 12.50, '2024-02-29', "
                                             "'\\x00ff'), (2, null, null, null, null, null)")
                                  .arg(sTable));
    SetExportOptions();
    TfrmSqlTable *pWindow = Open(sTable);
    ASSERT_TRUE(pWindow);
    auto *pCsv = Script<TText>(*pWindow, pWindow->CsvSaveDialog);

    // Cancelled: no file. Then a .tsv name from the CSV command writes tabs
    // in the chosen encoding, remembered for the next export.
    pCsv->Choices = { std::nullopt,
        TText::TChoice { Path("o.tsv"), QStringLiteral("UTF-8N") },
        TText::TChoice { Path("o.csv"), {} },
        TText::TChoice { Path("o.json"), {} } };
    Item(*pWindow, "menuTableExportCSV")->trigger();
    EXPECT_TRUE(QDir(m_Files.path()).entryList({ QStringLiteral("o.*") }).isEmpty());
    Item(*pWindow, "menuTableExportCSV")->trigger();
    // Offers also records the cancelled showing, so index 0 belongs to the first trigger and index
    // 2 to the TSV command.
    EXPECT_EQ(pCsv->Offers.at(0).sFileName, sSchema + QStringLiteral(".orders.csv"));
    EXPECT_EQ(pCsv->Offers.at(0).sTitle, QStringLiteral("CSV形式でのエクスポート"));
    // The literal is written with plain line feeds and then turned into the CR LF endings of the
    // export. Quotes are off, amount keeps its two decimals, the two bytes of b come out as 00FF,
    // and nulls appear as the configured text.
    EXPECT_EQ(Read(Path("o.tsv")),
        QByteArray("id\tname\tjp\tamount\td\tb\n1\tr1\t日本語\t12.50\t2024-02-29\t00FF\n2\t<null>\t<null>\t<null>\t<null>\t<null>\n")
            .replace("\n", "\r\n"));
    EXPECT_EQ(m_Window->StatusBarText(0), Path("o.tsv") + QStringLiteral(" : 2 records"));
    // The encoding chosen is offered next time, in any window.
    EXPECT_EQ(GetEncodingList().value(SqlQueryExport::StoredEncodingIndex()), QStringLiteral("UTF-8N"));
    Item(*pWindow, "menuTableExportTSV")->trigger();
    EXPECT_EQ(pCsv->Offers.at(2).sFileName, sSchema + QStringLiteral(".orders.tsv"));
    EXPECT_EQ(pCsv->Offers.at(2).nEncodingIndex, SqlQueryExport::StoredEncodingIndex());
    EXPECT_TRUE(Read(Path("o.csv")).startsWith("id,name,jp"))
        << Read(Path("o.csv")).left(40).toStdString();

    // A filtered grid writes the passing rows; a .json name writes JSON.
    TDataSet &ds = *pWindow->GetDataSet();
    ds.SetOnFilterRecord([](const TDataSet &DataSet) { return DataSet.Fields(0)->AsInteger() == 1; });
    ds.SetFiltered(true);
    Item(*pWindow, "menuTableExportCSV")->trigger();
    const QJsonDocument json = QJsonDocument::fromJson(Read(Path("o.json")));
    ASSERT_TRUE(json.isArray()) << Read(Path("o.json")).toStdString();
    ASSERT_EQ(json.array().size(), 1);
    EXPECT_EQ(json.array()[0].toObject()[QStringLiteral("jp")].toString(), QStringLiteral("日本語"));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    SaveDialogShot(*m_Window, QStringLiteral("frmSqlTable-export.png"));
}

TEST_F(frmSqlTableMenu, MaterializedViewRefreshIsOfferedForMaterializedViewsAndReloads)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sTable = MakeTable(QString(), Unique("mvsrc"), 2);
    const QString sView = Unique("mv");
    m_pConnection->ExecuteSQL(QStringLiteral("create materialized view %1 as select * from %2").arg(sView, sTable));
    // PostgreSQL refuses to drop a table on which a view still depends, so the view's drop goes to
    // the front of the list.
    m_ssDrops.prepend(QStringLiteral("drop materialized view ") + sView);
    TfrmSqlTable *pTable = Open(sTable);
    ASSERT_TRUE(pTable);
    // Sends the signal a menu gives before it opens, without opening it, so that the items take
    // the state they would have on screen.
    emit pTable->menuTable->aboutToShow();
    EXPECT_FALSE(pTable->menuTableRefreshMatView->isVisible());
    EXPECT_TRUE(pTable->menuTableDesignTable->isVisible());

    TfrmSqlTable *pView = Open(sView, -1, false, QStringLiteral("MATERIALIZED VIEW"));
    ASSERT_TRUE(pView);
    EXPECT_EQ(pView->GetDataSet()->RecordCount(), 2);
    m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 (id, name) values (3, 'r3')").arg(sTable));
    emit pView->menuTable->aboutToShow();
    EXPECT_TRUE(pView->menuTableRefreshMatView->isVisible());
    EXPECT_FALSE(pView->menuTableDesignTable->isVisible());
    pView->menuTableRefreshMatView->trigger();
    WaitLoaded(*pView);
    EXPECT_EQ(pView->GetDataSet()->RecordCount(), 3);
}

TEST_F(frmSqlTableMenu, CommandsWithoutDataImportQuestionsVisibleColumnsAndExcel)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;__DatabaseType=production;Database=")
        + m_Files.filePath(QStringLiteral("t.db")));
    const QString sTable = MakeTable(QString(), QStringLiteral("Menu"), 3);
    TfrmSqlTable *pWindow = Open(sTable);
    ASSERT_TRUE(pWindow);

    // The import asks the production question each time, also after an
    // edit was confirmed; a refusal ends it silently.
    m_Fake.Answers = { IDOK };
    // The OK given here covers further edits while the window stays active; the import below must
    // ask all the same.
    pWindow->ConfirmProductionDatabase();
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDCANCEL };
    pWindow->btImport->click();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(QStringLiteral("このデータベースは本番環境")));
    m_Fake.Answers = { IDCANCEL };
    pWindow->btTableCreateTestData->click();
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 2u);

    // "列の表示・非表示..." opens the column dialog on the data set.
    int nShown = 0;
    pWindow->OnShowFieldVisible = [&](TfrmDataSetFieldVisible &) { ++nShown; };
    Item(*pWindow, "menuTableSetFieldVisible")->trigger();
    EXPECT_EQ(nShown, 1);

    // "Excel で表示(&L)": one workbook, opened once.
    m_Fake.MessageBoxCalls.clear();
    // Requests to open a file on the desktop go to the main window registered here, so the fake
    // records the path of the workbook and no program starts.
    ShellServices().SetMainWindow(&m_Fake);
    Item(*pWindow, "menuTableToExcel")->trigger();
    // Put back before the checks, as a failing ASSERT leaves the test at once and would skip it.
    ShellServices().SetMainWindow(m_Window.get());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    ASSERT_EQ(m_Fake.DesktopOpenedFiles.size(), 1u);
    EXPECT_TRUE(m_Fake.DesktopOpenedFiles[0].endsWith(QLatin1String(".xlsx")));
    QFile::remove(m_Fake.DesktopOpenedFiles[0]);

    // Without data every export says so.
    pWindow->dsTarget->SetDataSet(nullptr);
    m_Fake.MessageBoxCalls.clear();
    Item(*pWindow, "menuTableExportJson")->trigger();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("データが取得されていません。データタブを表示して下さい。"));
}

namespace {

// Runs Act on the condition dialog each time the window shows it (it is
// shown beside the main window, not modally), at most nTimes.
void EachCondition(TfrmSqlTable &Window, int nTimes, const std::function<void(TfrmTableCondition &, int)> &Act)
{
    auto *pTimer = new QTimer(&Window);
    // The handler runs after this function has returned, so the counter and the flag live in
    // shared pointers copied into the lambda, not on the stack.
    auto nSeen = std::make_shared<int>(0);
    auto bShown = std::make_shared<bool>(false);
    pTimer->setInterval(10);
    QObject::connect(pTimer, &QTimer::timeout, &Window, [pTimer, &Window, nTimes, Act, nSeen, bShown] {
        TfrmTableCondition &dialog = Window.GetFrmTableCondition();
        // Hidden again, so the next time it is visible counts as a new showing. Without this reset
        // a reopened dialog would not reach Act.
        if (!dialog.isVisible()) {
            *bShown = false;
            return;
        }
        if (*bShown)
            return;
        *bShown = true;
        // Act gets the number of earlier showings: 0 at first, then 1. With nTimes 2 the counter
        // stands at 2 after the second showing and the timer stops.
        Act(dialog, (*nSeen)++);
        if (*nSeen == nTimes)
            pTimer->stop();
    });
    pTimer->start();
}

} // namespace

// A condition the database refuses: its message, then the dialog again,
// until the user cancels; the rows stay as they were.
TEST_F(frmSqlTableMenu, RejectedConditionReopensTheDialog)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("c.db")));
    const QString sTable = MakeTable(QString(), QStringLiteral("Cond"), 3);
    TfrmSqlTable *pWindow = Open(sTable);
    ASSERT_TRUE(pWindow);
    QStringList ssMessages;
    EachCondition(*pWindow, 2, [&](TfrmTableCondition &Dialog, int nTime) {
        if (nTime == 1) {
            // Copied at the second showing, which proves that the message came before the dialog
            // reopened.
            ssMessages = m_Fake.MessageTexts();
            Dialog.reject();
            return;
        }
        Dialog.findChild<QRadioButton *>(QStringLiteral("rbWhere"))->click();
        Dialog.WhereEditor()->setText(QStringLiteral("no_such_column = 1"));
        Dialog.findChild<QPushButton *>(QStringLiteral("btOk"))->click();
    });
    m_Fake.MessageBoxCalls.clear();
    // The checks follow without a wait, so they rely on trigger() coming back after the second
    // showing was cancelled.
    Item(*pWindow, "menuTableCondition")->trigger();
    ASSERT_EQ(ssMessages.size(), 1);
    EXPECT_TRUE(ssMessages[0].contains(QStringLiteral("no_such_column"))) << ssMessages[0].toStdString();
    EXPECT_EQ(pWindow->GetDataSet()->RecordCount(), 3);
}

// Choosing a partition reloads the rows of that partition and names it in
// the caption.
TEST_F(frmSqlTableMenu, PartitionSwitchReloads)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sTable = Unique("part");
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (id integer, name text) partition by range (id)").arg(sTable));
    m_ssDrops.prepend(QStringLiteral("drop table ") + sTable);
    // A range includes its lower bound and leaves out its upper one: 0 to 10 takes ids 1 and 2, 10
    // to 20 takes 11. So the parent shows 3 rows and partition _b shows 1.
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1_a partition of %1 for values from (0) to (10)").arg(sTable));
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1_b partition of %1 for values from (10) to (20)").arg(sTable));
    m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 values (1, 'a'), (2, 'b'), (11, 'c')").arg(sTable));
    TfrmSqlTable *pWindow = Open(QStringLiteral("public.") + sTable);
    ASSERT_TRUE(pWindow);
    ASSERT_EQ(pWindow->cmbFullTableNameList->count(), 3);
    EXPECT_EQ(pWindow->GetDataSet()->RecordCount(), 3);
    // Matched by the end of the entry, so a schema in front of the name does not matter. findText
    // gives -1 when nothing matches, and the ASSERT also rules out 0, the first entry.
    const int nB = pWindow->cmbFullTableNameList->findText(sTable + QStringLiteral("_b"), Qt::MatchEndsWith);
    ASSERT_GT(nB, 0);
    // As the user picks it from the list.
    pWindow->cmbFullTableNameList->setCurrentIndex(nB);
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so it
    // is sent by hand.
    emit pWindow->cmbFullTableNameList->activated(nB);
    WaitLoaded(*pWindow);
    EXPECT_EQ(pWindow->GetDataSet()->RecordCount(), 1);
    EXPECT_TRUE(pWindow->Caption().contains(sTable + QStringLiteral("_b"))) << pWindow->Caption().toStdString();
}

// The Table menu's export items, drawn.
TEST_F(frmSqlTableMenu, ExportMenuShot)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("s.db")));
    TfrmSqlTable *pWindow = Open(MakeTable(QString(), QStringLiteral("Shot"), 2));
    ASSERT_TRUE(pWindow);
    emit pWindow->menuTable->aboutToShow();
    EXPECT_TRUE(Item(*pWindow, "menuTableExportCSV")->isEnabled());
    if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR")) {
        pWindow->menuTable->popup(pWindow->mapToGlobal(QPoint(40, 40)));
        SaveDialogShot(*pWindow->menuTable, QStringLiteral("frmSqlTable-export-menu.png"));
        pWindow->menuTable->hide();
        QAction *pCsv = Item(*pWindow, "menuTableExportCSV");
        // The submenu is reached through the parent of its action; if that parent is not a menu
        // the cast gives null and no second picture is taken.
        if (auto *pExport = qobject_cast<QMenu *>(pCsv->parent())) {
            pExport->popup(pWindow->mapToGlobal(QPoint(40, 40)));
            SaveDialogShot(*pExport, QStringLiteral("frmSqlTable-export-submenu.png"));
            pExport->hide();
        }
    }
}
