/*
 * Runs the query editor's result exports and clipboard copies against an SQLite connection and
 * compares what they produce with fixed text. A typical test fills a table and runs a select,
 * queues answers in scripted save dialogs, triggers a menu action found by object name, then reads
 * the file or clipboard back. Answers have to be queued before the trigger, because the export
 * asks its dialog while the trigger is still running. Message boxes are collected in m_Shell,
 * where tests look for unwanted errors or the expected warning. The last test closes the window in
 * mid-export, so it must cope with a window that deletes itself.
 */
#include "core/MessageBoxFlags.h"
#include "editor/ExportProgressPoll.h"
#include "editor/SqlQueryExport.h"
#include "editor/SqlQueryExportFixture.h"
#include "editor/frmShowSql.h"
#include "editor/frmTableCreateInsert.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/TestServers.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"
#include "ui/components/frmExportProgress.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// One row of every kind the writers treat apart, and a row of NULLs.
const QString kFixtureTable = QStringLiteral(
    "create table t (id integer, name varchar(40), amount numeric(10,2), d date, ts timestamp, b blob)");
// SqliteFixture cuts this text at the semicolons, so no value may contain one, and none follows
// the last insert because the cut would then yield an empty statement. The first name holds a
// quote, a comma and a line feed, the characters that the CSV, JSON, XML and SQL writers have to
// quote or escape.
const QString kFixtureRows = QStringLiteral(
    "insert into t values (1, '日本\"語,' || char(10) || '改行', 12.5, '2024-01-02', '2024-01-02 03:04:05', x'0102ff');"
    "insert into t values (2, NULL, NULL, NULL, NULL, NULL)");

// Adds the filled table, the action lookup and the clipboard text to SqlQueryExportTest, from
// which the tests take the connection, the window, the file paths and the scripted dialogs.
class ResultExport : public SqlQueryExportTest
{
protected:
    // The returned window stays owned by the fixture base, so a test must not delete it. The
    // default select sorts by id, which fixes the filled row 1 before the NULL row 2 in the
    // expected files.
    TfrmSqlQuery &SqliteFixture(const QString &sSelect = QStringLiteral("select * from t order by id"))
    {
        TKqExConnection &connection = OpenSqlite();
        connection.ExecuteSQL(kFixtureTable);
        for (const QString &sInsert : kFixtureRows.split(u';'))
            connection.ExecuteSQL(sInsert);
        TfrmSqlQuery &window = Window(connection);
        Run(window, sSelect);
        return window;
    }

    // Uses EXPECT because GoogleTest's ASSERT macros need a function that returns void. The search
    // covers the window's whole child tree, so main menu and popup items are found alike.
    QAction *Item(TfrmSqlQuery &Window, const char *pName)
    {
        auto *pAction = Window.findChild<QAction *>(QLatin1String(pName));
        EXPECT_NE(pAction, nullptr) << pName;
        return pAction;
    }

    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }
};

} // namespace

TEST_F(ResultExport, EachCommandWritesItsFileFromTheShownResult)
{
    TfrmSqlQuery &window = SqliteFixture();
    ASSERT_EQ(window.DataSetList().size(), 1u);
    // The scripted dialogs take the place of the window's own save dialogs, so no real dialog
    // waits for input. Offers keeps what the window proposed, and Choices holds what the user is
    // to answer.
    auto *pCsv = ScriptDialog<TScriptedTextDialog>(window, window.CsvSaveDialog);
    auto *pJson = ScriptDialog<TScriptedPlainDialog>(window, window.JsonSaveDialog);
    auto *pDbUnit = ScriptDialog<TScriptedPlainDialog>(window, window.DbUnitSaveDialog);
    auto *pXml = ScriptDialog<TScriptedPlainDialog>(window, window.XmlSaveDialog);
    auto *pExcel = ScriptDialog<TScriptedPlainDialog>(window, window.ExcelSaveDialog);
    auto *pSql = ScriptDialog<TScriptedTextDialog>(window, window.ExportSqlSaveDialog);

    pCsv->Choices.push_back(TScriptedTextDialog::TChoice { Path("a.csv"), QStringLiteral("UTF-8N") });
    Item(window, "menuSqlExportCSV")->trigger();
    pJson->Choices.push_back(TScriptedPlainDialog::TChoice { Path("a.json"), {}, 0 });
    Item(window, "menuSqlExportJson")->trigger();
    pDbUnit->Choices.push_back(TScriptedPlainDialog::TChoice { Path("a.xml"), {}, 0 });
    Item(window, "menuSqlExportDbUnit")->trigger();
    pXml->Choices.push_back(TScriptedPlainDialog::TChoice { Path("s.xml"), {}, 0 });
    Item(window, "menuSqlExportXML")->trigger();
    pExcel->Choices.push_back(TScriptedPlainDialog::TChoice { Path("a.xlsx"), {}, 0 });
    Item(window, "menuSqlExportExcel")->trigger();
    // Answers the INSERT options dialog and must be set before the action below is triggered.
    // Returning mrOk lets the export go on to its save dialog. With upper case chosen, the SQL
    // expected further down has its keywords and hex digits in capitals while the quoted names
    // stay lower case.
    window.OnShowCreateInsert = [](TfrmTableCreateInsert &Dialog) {
        EXPECT_EQ(Dialog.FullTableName(), QStringLiteral("\"t\""));
        EXPECT_FALSE(Dialog.cbFullTableName->isEnabled());
        EXPECT_FALSE(Dialog.ckBulkInsert->isChecked());
        Dialog.rbUpperCase->setChecked(true);
        return int(mrOk);
    };
    pSql->Choices.push_back(TScriptedTextDialog::TChoice { Path("a.sql"), QStringLiteral("UTF-8N") });
    Item(window, "menuSqlExportInsert")->trigger();

    // Checked before the files are compared: a writer that failed would show its message here,
    // which says more than a difference in content.
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << LastMessage().toStdString();
    // The proposals: the title-less result is "Query", DbUnit and INSERT
    // name the table (without its quotes).
    EXPECT_EQ(pCsv->Offers.at(0).sFileName, QStringLiteral("Query.csv"));
    EXPECT_EQ(pCsv->Offers.at(0).sTitle, QStringLiteral("CSV形式での結果セットのエクスポート"));
    // The filter index counts from 1, with CSV first; the TSV command in the next test offers 2.
    EXPECT_EQ(pCsv->Offers.at(0).nFilterIndex, 1);
    EXPECT_EQ(pJson->Offers.at(0).sFileName, QStringLiteral("Query.json"));
    EXPECT_EQ(pDbUnit->Offers.at(0).sFileName, QStringLiteral("t.xml"));
    EXPECT_EQ(pXml->Offers.at(0).sFileName, QStringLiteral("Query.xml"));
    EXPECT_EQ(pExcel->Offers.at(0).sFileName, QStringLiteral("Query.xlsx"));
    EXPECT_EQ(pSql->Offers.at(0).sFileName, QStringLiteral("t.sql"));

    // 12.5 comes out as 12.50 because the column is numeric(10,2). The inner quote is doubled, the
    // line feed stays bare inside the quotes while records end in CRLF, the blob is just a
    // placeholder, and the five NULLs leave five empty fields after the 2.
    EXPECT_EQ(QString::fromUtf8(ReadExportFile(Path("a.csv"))),
        QStringLiteral("\"id\",\"name\",\"amount\",\"d\",\"ts\",\"b\"\r\n"
                       "1,\"日本\"\"語,\n改行\",12.50,2024-01-02,2024-01-02 03:04:05,\"(Blob)\"\r\n"
                       "2,,,,,\r\n"));
    // The blob bytes 01 02 FF become AQL/ in Base64. Numbers stay unquoted, NULL is the JSON null,
    // and the comma between records opens the second line instead of ending the first.
    EXPECT_EQ(QString::fromUtf8(ReadExportFile(Path("a.json"))),
        QStringLiteral("[\r\n"
                       "{\"id\":1,\"name\":\"日本\\\"語,\\n改行\",\"amount\":12.50,\"d\":\"2024-01-02\",\"ts\":\"2024-01-02T03:04:05.000Z\",\"b\":\"AQL/\"}\r\n"
                       ",{\"id\":2,\"name\":null,\"amount\":null,\"d\":null,\"ts\":null,\"b\":null}\r\n"
                       "]"));
    // The line feed has to be written as a character reference, since an XML parser turns a bare
    // one inside an attribute into a space. NULL is spelled [null], which keeps it apart from an
    // empty string.
    EXPECT_EQ(QString::fromUtf8(ReadExportFile(Path("a.xml"))),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<dataset>\r\n"
                       "\t<t id=\"1\" name=\"日本&quot;語,&#xA;改行\" amount=\"12.50\" d=\"2024-01-02\" ts=\"2024-01-02 03:04:05\" b=\"AQL/\"/>\r\n"
                       "\t<t id=\"2\" name=\"[null]\" amount=\"[null]\" d=\"[null]\" ts=\"[null]\" b=\"[null]\"/>\r\n"
                       "</dataset>\r\n"));
    // The spreadsheet is checked by fragments, not as a whole, so the trace adds its last 1500
    // characters to any failure message.
    const QString sSheet = QString::fromUtf8(ReadExportFile(Path("s.xml")));
    SCOPED_TRACE(sSheet.right(1500).toStdString());
    EXPECT_TRUE(sSheet.contains(QStringLiteral("<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">日本&quot;語,&#10;改行</Data></Cell>")));
    EXPECT_TRUE(sSheet.contains(QStringLiteral("<Data ss:Type=\"DateTime\">2024-01-02T03:04:05.000</Data>")));
    // An xlsx file is a ZIP package, and PK are the first two bytes of one.
    EXPECT_TRUE(ReadExportFile(Path("a.xlsx")).startsWith("PK"));
    // The double quote needs no escape inside an SQL string and the line feed goes in as it is.
    // Dates are wrapped in SQLite's DATE and DATETIME functions, and the blob becomes a hex
    // literal.
    EXPECT_EQ(QString::fromUtf8(ReadExportFile(Path("a.sql"))),
        QStringLiteral("INSERT INTO \"t\"(\"id\",\"name\",\"amount\",\"d\",\"ts\",\"b\") VALUES (1,'日本\"語,\n改行',12.50,"
                       "DATE('2024-01-02'),DATETIME('2024-01-02 03:04:05.000'),X'0102FF');\r\n"
                       "INSERT INTO \"t\"(\"id\",\"name\",\"amount\",\"d\",\"ts\",\"b\") VALUES (2,NULL,NULL,NULL,NULL,NULL);\r\n"));
}

TEST_F(ResultExport, FileExtensionDecidesSeparatorAndEncodingIsRemembered)
{
    // Both columns hold plain ASCII, so the bytes look the same in EUC-JP; the encoding is checked
    // through the dialog offers and the stored setting instead.
    TfrmSqlQuery &window = SqliteFixture(QStringLiteral("select id, d from t order by id"));
    auto *pCsv = ScriptDialog<TScriptedTextDialog>(window, window.CsvSaveDialog);
    // CSV command, ".tsv" name: tabs; TSV command, ".csv" name: commas.
    pCsv->Choices.push_back(TScriptedTextDialog::TChoice { Path("x.tsv"), QStringLiteral("EUC-JP"), 0 });
    Item(window, "menuSqlExportCSV")->trigger();
    pCsv->Choices.push_back(TScriptedTextDialog::TChoice { Path("y.csv"), QString(), 0 });
    Item(window, "menuSqlExportTSV")->trigger();
    // Row 2 has a NULL date, so its line ends right after the separator.
    EXPECT_EQ(ReadExportFile(Path("x.tsv")), QByteArray("\"id\"\t\"d\"\r\n1\t2024-01-02\r\n2\t\r\n"));
    EXPECT_EQ(ReadExportFile(Path("y.csv")), QByteArray("\"id\",\"d\"\r\n1,2024-01-02\r\n2,\r\n"));
    ASSERT_EQ(pCsv->Offers.size(), 2u);
    EXPECT_EQ(pCsv->Offers[1].sTitle, QStringLiteral("TSV形式での結果セットのエクスポート"));
    EXPECT_EQ(pCsv->Offers[1].sFileName, QStringLiteral("Query.tsv"));
    EXPECT_EQ(pCsv->Offers[1].nFilterIndex, 2);
    // The second export offered the first one's encoding, kept by display name.
    EXPECT_EQ(pCsv->Offers[1].nEncodingIndex, int(GetEncodingList().indexOf(QStringLiteral("EUC-JP"))));
    // What is stored is the display name, not the name the list is searched by, hence the
    // conversion of the expected value.
    EXPECT_EQ(CreateSettings(SqlQueryExport::ExpImpKey())->ReadString(QStringLiteral("EncodingName"), QString()),
        GetEncodingDisplayName(GetEncodingByName(QStringLiteral("EUC-JP"))));

    // A name no longer in the list falls back to the first entry.
    CreateSettings(SqlQueryExport::ExpImpKey())->WriteString(QStringLiteral("EncodingName"), QStringLiteral("KOI8-X"));
    // Just the offer is examined here, so no answer is queued for the dialog.
    Item(window, "menuSqlExportCSV")->trigger();
    EXPECT_EQ(pCsv->Offers.back().nEncodingIndex, 0);
}

TEST_F(ResultExport, RunResultToCsvProposesTitleAndCompareRunsReport)
{
    TfrmSqlQuery &window = SqliteFixture(QStringLiteral("select id from t order by id"));
    auto *pCsv = ScriptDialog<TScriptedTextDialog>(window, window.CsvSaveDialog);
    TSqlData data;
    // The slash and the colon cannot stay in a proposed file name; each is replaced by an
    // underscore, giving a_b_c.
    data.SetTitle(QStringLiteral("a/b:c"));
    pCsv->Choices.push_back(TScriptedTextDialog::TChoice { Path("r.csv"), QString(), 2 });
    ASSERT_TRUE(window.ExportCsvWithFileDialog(*window.DataSet(), data));
    EXPECT_EQ(pCsv->Offers.back().sFileName, QStringLiteral("a_b_c.csv"));
    // The TSV filter writes tabs whatever the name.
    EXPECT_EQ(ReadExportFile(Path("r.csv")), QByteArray("\"id\"\r\n1\r\n2\r\n"));
    // An empty choice stands for Cancel: the call returns false, and the untitled data falls back
    // to the name Query.
    pCsv->Choices.push_back(std::nullopt);
    EXPECT_FALSE(window.ExportCsvWithFileDialog(*window.DataSet(), TSqlData()));
    EXPECT_EQ(pCsv->Offers.back().sFileName, QStringLiteral("Query.csv"));

    window.SetSql(QStringLiteral("select * from nosuch"));
    // The table does not exist, so the statement fails. The compare run has to report that through
    // its return value and leave no data set keys behind.
    window.SetSqlErrorStop(true);
    EXPECT_FALSE(window.RunCompare1());
    EXPECT_TRUE(window.CompareDataSetKeys().isEmpty());
}

TEST_F(ResultExport, ExportButtonOpensTheSevenExportsUnderIt)
{
    TfrmSqlQuery &window = SqliteFixture();
    QMenu *pShown = nullptr;
    QPoint shownAt;
    // The hook catches the menu and the position it is to open at, for comparison after the click.
    window.OnPopupMenu = [&](QMenu &Menu, const QPoint &At) {
        pShown = &Menu;
        shownAt = At;
    };
    window.btExport->click();
    ASSERT_EQ(pShown, window.popmenuExport);
    // The point (0, height) in the button's own coordinates is its lower left corner, so the menu
    // hangs directly below the button.
    EXPECT_EQ(shownAt, window.btExport->mapToGlobal(QPoint(0, window.btExport->height())));
    QStringList ssItems;
    for (const QAction *pAction : window.popmenuExport->actions())
        ssItems << pAction->text();
    // The order counts as well as the texts, and the ampersands mark the access keys.
    EXPECT_EQ(ssItems, (QStringList { "&CSV", "&TSV", "&Excel", "&XML", "&JSON", "&DbUnit", "&Insert" }));

    // Its CSV and TSV items offer their own format.
    auto *pCsv = ScriptDialog<TScriptedTextDialog>(window, window.CsvSaveDialog);
    pCsv->Choices.push_back(TScriptedTextDialog::TChoice { Path("b.csv"), QStringLiteral("UTF-8N") });
    Item(window, "popmenuExportCSV")->trigger();
    pCsv->Choices.push_back(TScriptedTextDialog::TChoice { Path("b.tsv"), QStringLiteral("UTF-8N") });
    Item(window, "popmenuExportTSV")->trigger();
    ASSERT_EQ(pCsv->Offers.size(), 2u);
    EXPECT_EQ(pCsv->Offers[0].sTitle, QStringLiteral("CSV形式での結果セットのエクスポート"));
    EXPECT_EQ(pCsv->Offers[1].sTitle, QStringLiteral("TSV形式での結果セットのエクスポート"));
    EXPECT_TRUE(ReadExportFile(Path("b.tsv")).startsWith("\"id\"\t\"name\""));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << LastMessage().toStdString();
}

TEST_F(ResultExport, NoResultSetWarnsAndInsertRaises)
{
    // The window is opened without running anything, so it has no data set to export.
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Window(connection);
    auto *pJson = ScriptDialog<TScriptedPlainDialog>(window, window.JsonSaveDialog);
    Item(window, "menuSqlExportJson")->trigger();
    EXPECT_TRUE(pJson->Offers.empty());
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("結果セットが存在しません"));
    // The mask drops the low four bits, which carry the button choice, so the check depends on the
    // icon alone.
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags & 0xF0, MB_ICONEXCLAMATION);
    // Called directly, not through its action, because Qt does not support exceptions that pass
    // through a signal and slot connection.
    EXPECT_THROW(window.menuSqlExportInsertClick(), EVelqError);
}

TEST_F(ResultExport, WriterErrorIsReportedAndWindowIsUsableAgain)
{
    TfrmSqlQuery &window = SqliteFixture();
    auto *pJson = ScriptDialog<TScriptedPlainDialog>(window, window.JsonSaveDialog);
    // The dialog is answered normally, but the folder does not exist, so the failure comes from
    // opening the file and not from the user's choice.
    pJson->Choices.push_back(TScriptedPlainDialog::TChoice { Path("no/such/dir/a.json"), {}, 0 });
    Item(window, "menuSqlExportJson")->trigger();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Shell.MessageBoxCalls[0].sText.contains(QStringLiteral("a.json")));
    // An export that ends in an error must undo its preparations too: a window left disabled or a
    // grid with updates switched off could no longer be used.
    EXPECT_FALSE(window.ExportRunning());
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(window.gridData->updatesEnabled());
}

TEST_F(ResultExport, CopiesNameTheirDataSetAndKeepHiddenColumns)
{
    // This select reads from no table, so there is no table name to put into the copies and
    // dataset_name is written in its place.
    TfrmSqlQuery &window = SqliteFixture(QStringLiteral("select 1 as x, 'a' as y"));
    // Selects the single row with both columns, giving the copy commands x and y to write.
    window.gridData->SelectAll();
    Item(window, "menuEditCopy_DbUnit")->trigger();
    EXPECT_TRUE(ClipboardText().contains(QStringLiteral("<dataset_name x=\"1\" y=\"a\"/>"))) << ClipboardText().toStdString();
    Item(window, "popmenuDBGridCopy_Insert")->trigger();
    EXPECT_TRUE(ClipboardText().contains(QStringLiteral("dataset_name"))) << ClipboardText().toStdString();

    // Hiding x removes it from view only; the column name copy still lists it before y, separated
    // by a tab.
    window.DataSet()->Fields(0)->SetVisible(false);
    Item(window, "popmenuDBGridCopyColumnName")->trigger();
    EXPECT_EQ(ClipboardText(), QStringLiteral("x\ty"));

    // Record copy: every value whole, the view mode back to short after.
    Item(window, "popmenuDBGridREcordCopy")->trigger();
    EXPECT_EQ(window.ViewTextEventMode(), vtemShort);
    EXPECT_TRUE(ClipboardText().contains(u'a'));

    // The result's SQL in its own window, captioned by the tab.
    Item(window, "popmenuDBGridShowSql")->trigger();
    // The SQL window is created as a child of the editor, which is how it can be found here. The
    // size is asserted because the next lines use element 0.
    const QList<TfrmShowSql *> shown = window.findChildren<TfrmShowSql *>();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0]->windowTitle().startsWith(QStringLiteral("SQL : ")));
    EXPECT_TRUE(shown[0]->memoSql->text().contains(QStringLiteral("select 1 as x"))) << shown[0]->memoSql->text().toStdString();
    // Deleting a child removes it from its parent, so the editor will not delete it a second time.
    delete shown[0];
}

TEST_F(ResultExport, AllResultSetsCopyAsOneHtmlDocument)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Window(connection);
    // Two statements in one script give two result sets, which the command has to join into a
    // single document.
    Run(window, QStringLiteral("select 1 as a; select 'z' as b;"));
    ASSERT_EQ(window.DataSetList().size(), 2u);
    Item(window, "menuEditHtmlCopyDataSetAll")->trigger();
    // The clipboard owns this object and may replace it at the next copy, so the texts are taken
    // out first and the last check fetches it anew.
    const QMimeData *pMime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(pMime->hasHtml());
    const QString sHtml = pMime->html();
    // The search text leaves the tag open, so attributes on the table do not affect the count.
    EXPECT_EQ(sHtml.count(QStringLiteral("<table")), 2);
    EXPECT_TRUE(sHtml.contains(QStringLiteral("\r\n<br>\r\n")));
    EXPECT_TRUE(sHtml.contains(QStringLiteral("No.1")) && sHtml.contains(QStringLiteral("No.2")));
    const QString sText = pMime->text();
    EXPECT_TRUE(sText.contains(QStringLiteral("No.1")) && sText.contains(u'z'));

    // With the HTML option off, the same command must put no HTML on the clipboard.
    SetOption(GlobalOption().ClipboardWithHtmlFormat, false);
    Item(window, "menuEditHtmlCopyDataSetAll")->trigger();
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
}

TEST_F(ResultExport, PopupTogglesMarkerScaleAndBinaryEncoding)
{
    TfrmSqlQuery &window = SqliteFixture();
    // Calls the popup handler directly; it brings the items' visibility and check marks up to
    // date, so it is called again below before check marks are read.
    window.popmenuDBGridPopup();
    // SQLite: no special date items.
    EXPECT_FALSE(window.popmenuDBGridInputZeroDate->isVisible());
    EXPECT_FALSE(window.popmenuDBGridInputInfinity->isVisible());

    // The options as the program holds them after its start.
    GlobalOption().LoadOption();
    window.popmenuDBGridFocusMarker->trigger();
    EXPECT_TRUE(GlobalOption().DBShowFocusMarker);
    EXPECT_TRUE(window.gridData->ShowFocusMarker());
    // Clearing the value in memory and loading again proves that the action stored it: the true
    // that comes back can only have come from the settings.
    GlobalOption().DBShowFocusMarker = false;
    GlobalOption().LoadOption();
    EXPECT_TRUE(GlobalOption().DBShowFocusMarker);
    // A second window on the same state has to pick the marker up while it is being constructed.
    TfrmSqlQuery other(std::make_unique<TFakeSqlQueryHost>(m_State));
    EXPECT_TRUE(other.gridData->ShowFocusMarker());

    // The starting value is not assumed; the test asks only that the action flips it and that the
    // grid follows.
    const bool bScale = window.NumericScaleShown();
    window.popmenuNumericScale->trigger();
    EXPECT_NE(window.NumericScaleShown(), bScale);
    EXPECT_EQ(window.gridData->NumericScale(), window.NumericScaleShown());

    // The encoding items are told apart by their tool tip, which carries the encoding name.
    QAction *pUtf8 = nullptr;
    for (QAction *pItem : window.popmenuDBGridBlob->actions())
        if (pItem->toolTip() == QLatin1String("UTF-8"))
            pUtf8 = pItem;
    ASSERT_NE(pUtf8, nullptr);
    pUtf8->trigger();
    window.popmenuDBGridPopup();
    EXPECT_EQ(window.gridData->BinaryExpressionMode(), bemEncodingString);
    EXPECT_TRUE(pUtf8->isChecked());
    // The fixed displays and the encodings exclude one another, so choosing UTF-8 clears these
    // three, and choosing hex afterwards clears UTF-8.
    for (const char *pName : { "popmenuDBGridBlobNoDisplay", "popmenuDBGridBlobHexDisplay", "popmenuDBGridBlobBase64Display" })
        EXPECT_FALSE(Item(window, pName)->isChecked()) << pName;
    Item(window, "popmenuDBGridBlobHexDisplay")->trigger();
    window.popmenuDBGridPopup();
    EXPECT_TRUE(Item(window, "popmenuDBGridBlobHexDisplay")->isChecked());
    EXPECT_FALSE(pUtf8->isChecked());

    // The colour command works on the grid's selected field, so one has to be selected first.
    window.gridData->SetSelectedField(window.DataSet()->FieldByName(QStringLiteral("name")));
    Item(window, "popmenuColorField")->trigger();
    EXPECT_EQ(window.ColorChoiceFields(), QStringLiteral("name"));
}

TEST_F(ResultExport, ClosingTheWindowCancelsTheExportFirst)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Window(connection);
    m_State->bCloseSequence = true;
    // Three million rows keep the export busy long enough for the timer to find it still running.
    Run(window, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000000) "
                               "select i, 'row ' || i as s from n"));
    ASSERT_NE(window.DataSet(), nullptr);
    auto *pCsv = ScriptDialog<TScriptedTextDialog>(window, window.CsvSaveDialog);
    pCsv->Choices.push_back(TScriptedTextDialog::TChoice { Path("big.csv"), QStringLiteral("UTF-8N"), 0 });
    // Once the progress window shows, the user closes the editor.
    bool bRunningAtClose = false;
    QTimer poll;
    // Has to be armed before the export starts, because the trigger below returns only after the
    // export has ended. The callback therefore runs inside the export, and the locals it refers to
    // are still alive.
    WhenExportProgressShows(poll, window, [&](TfrmExportProgress &) {
        bRunningAtClose = window.ExportRunning();
        // While the export runs, the close request is held back: it cancels the export, and the
        // window must still be visible right afterwards.
        window.close();
        EXPECT_TRUE(window.isVisible());
    });
    Item(window, "menuSqlExportCSV")->trigger();
    EXPECT_TRUE(bRunningAtClose);
    // A cancel by the user is not an error, so no message may appear.
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << LastMessage().toStdString();
    // No partial file is left that would look whole.
    EXPECT_FALSE(QFileInfo::exists(Path("big.csv")));
    // The close comes again once the export has ended (and the window
    // frees itself).
    QPointer<TfrmSqlQuery> pWindow(&window);
    // Lets the event loop run, so that the postponed close and the deletion that may follow it can
    // take place.
    QTest::qWait(100);
    EXPECT_TRUE(pWindow.isNull() || !pWindow->isVisible());
    // QPointer turns null once the window has been destroyed. The fixture's m_Window would then
    // still hold the old address and delete it again, so it is made to give up ownership without
    // deleting.
    if (pWindow.isNull())
        static_cast<void>(m_Window.release());
}
