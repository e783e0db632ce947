/*
 * Drives the SQL editor's compare function: a statement's results from before and after a change
 * are paired by key columns and shown with a status for each row. The fixture fills a SQLite table
 * and sets the options and stored choices to a known start. A test queues its WhenModal callbacks
 * before the click that opens the dialog, nesting them where one dialog opens the next, because
 * such a click returns after the inner dialog has closed. Two tests use the key dialog and the
 * preview on their own, with data sets in memory.
 */
#include "core/HtmlSupport.h"
#include "core/MemDataSet.h"
#include "core/MessageBoxFlags.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/ComparePreviewRows.h"
#include "support/XlsxReadBack.h"
#include "table/ui/DialogShot.h"
#include "table/ui/SqlTableFixture.h"
#include "table/ui/frmSqlCompare.h"
#include "table/ui/frmSqlComparePreview.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"
#include "ui/components/ModalResult.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>

namespace {

using tabletest::kDevRoot;

// The SQL editor of the main window over a SQLite file whose table t has a
// NULL, a text "(NULL)" and a row that changes between the runs.
class SqlCompare : public tabletest::TSqlTableFixture
{
protected:
    void SetUp() override
    {
        TSqlTableFixture::SetUp();
        Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("c.db")));
        // The base fixture registers the table windows alone; the SQL editor has to be registered
        // before NewSqlEditor is called.
        RegisterSqlQueryDocument(*m_Window);
        for (const char *pSql : { "create table t (id integer primary key, v varchar(20), n integer)",
                 "insert into t values (1, 'a', 10)", "insert into t values (2, '(NULL)', null)",
                 "insert into t values (3, 'c', 30)" })
            m_pConnection->ExecuteSQL(QLatin1String(pSql));
        TKqOption &o = GlobalOption();
        // The options are global and outlive the test, so the four that the tests change are kept
        // for TearDown.
        m_Saved = { o.SqlRunOption, o.ClipboardColumnTitleType, o.DBOutputNullString, o.ExcelSqlMultiSheet };
        o.SqlRunOption = roAll;
        // Differs from the text "(NULL)" in row 2, so the output shows which of the two was
        // written.
        o.DBOutputNullString = QStringLiteral("<null>");
        // Both choices are stored by the dialogs under test, so a value left by an earlier test
        // would change how the next one starts.
        Settings(QStringLiteral("Option"))->DeleteValue(QStringLiteral("SqlCompareOmitKeySelect"));
        Settings(QStringLiteral("SqlComparePreview"))->DeleteValue(QStringLiteral("NoOutputEQ"));
    }
    void TearDown() override
    {
        TKqOption &o = GlobalOption();
        // The order of the references has to match the tuple filled in SetUp.
        std::tie(o.SqlRunOption, o.ClipboardColumnTitleType, o.DBOutputNullString, o.ExcelSqlMultiSheet) = m_Saved;
        TSqlTableFixture::TearDown();
    }
    static std::unique_ptr<TSettings> Settings(const QString &sKey) { return CreateSettings(kDevRoot + sKey, true); }
    TfrmSqlQuery &Editor(const QString &sSql)
    {
        auto *pEditor = qobject_cast<TfrmSqlQuery *>(m_Window->NewSqlEditor(m_pConnection, sSql));
        EXPECT_NE(pEditor, nullptr);
        // The tests trigger actions instead of pressing keys, so the focus a user would have given
        // the editor is set by hand.
        pEditor->memoSql->setFocus();
        QApplication::processEvents();
        return *pEditor;
    }
    // Checks the shortcut but triggers the action directly. The trigger returns after the run
    // dialog has closed, so callbacks must be queued before this is called.
    static void PressCompare(TfrmSqlQuery &Editor)
    {
        QAction *pAction = Editor.findChild<QAction *>(QStringLiteral("menuSqlCompare"));
        ASSERT_NE(pAction, nullptr);
        EXPECT_EQ(pAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F5));
        pAction->trigger();
    }
    static QStringList Statuses(const TfrmSqlComparePreview &Preview)
    {
        QStringList ss;
        // Row 0 holds the headings and column 0 the status; a row that is equal on both sides
        // gives an empty text.
        for (int r = 1; r < Preview.gridData->RowCount(); ++r)
            ss << Preview.gridData->Cells(0, r);
        return ss;
    }

    std::tuple<TSqlRunOption, TColumnTitleType, QString, bool> m_Saved;
};

// Ctrl+F5: the first press runs and relabels, the second runs again after
// a change; the key dialog proposes the ORDER BY column and needs one
// checked; the preview marks the changed row and writes HTML and a workbook.
TEST_F(SqlCompare, RunTwiceChooseKeysAndPreview)
{
    TfrmSqlQuery &editor = Editor(QStringLiteral("select id, v, n from t order by id"));
    // A callback that did not run would take its checks with it unnoticed, so each one sets a flag
    // that is tested at the end.
    bool bRunShown = false;
    bool bKeysShown = false;
    bool bPreviewShown = false;
    WhenModal<TfrmSqlCompare>([&](TfrmSqlCompare &run) {
        bRunShown = true;
        EXPECT_EQ(run.btRunSql->text(), QStringLiteral("実行（１回目）"));
        SaveDialogShot(run, QStringLiteral("compare-run.png"));
        // The first run leaves the dialog open and changes the button's caption; the same button
        // then starts the second run.
        run.btRunSql->click();
        EXPECT_EQ(run.btRunSql->text(), QStringLiteral("実行（２回目）"));
        EXPECT_TRUE(run.isVisible());
        // Three changes between the runs, one of each kind: row 3 differs, row 1 is gone and row 4
        // is new. Row 2 stays equal.
        m_pConnection->ExecuteSQL(QStringLiteral("update t set n = 31 where id = 3"));
        m_pConnection->ExecuteSQL(QStringLiteral("delete from t where id = 1"));
        m_pConnection->ExecuteSQL(QStringLiteral("insert into t values (4, 'd', 40)"));
        // Queued before the second click further down, which opens the key dialog from inside
        // itself.
        WhenModal<TfrmSqlCompare_KeySelect>([&](TfrmSqlCompare_KeySelect &keys) {
            bKeysShown = true;
            ASSERT_EQ(keys.ltColumns->count(), 3);
            // id is checked from the start because the statement orders by it.
            EXPECT_EQ(keys.ltColumns->item(0)->checkState(), Qt::Checked);
            EXPECT_EQ(keys.ltColumns->item(1)->checkState(), Qt::Unchecked);
            // With the last check mark gone there is no key to pair rows by, so OK is disabled
            // until one is set again.
            keys.ltColumns->item(0)->setCheckState(Qt::Unchecked);
            EXPECT_FALSE(keys.btOk->isEnabled());
            keys.ltColumns->item(0)->setCheckState(Qt::Checked);
            EXPECT_TRUE(keys.btOk->isEnabled());
            SaveDialogShot(keys, QStringLiteral("compare-keys.png"));
            // Queued before OK is pressed on the key dialog, as the preview follows from that.
            WhenModal<TfrmSqlComparePreview>([&](TfrmSqlComparePreview &preview) {
                bPreviewShown = true;
                ASSERT_EQ(preview.TabControl->count(), 1);
                EXPECT_EQ(preview.TabControl->tabText(0), QStringLiteral("No.1"));
                EXPECT_TRUE(preview.lbTitle->text().startsWith(u' '));
                EXPECT_TRUE(preview.lbTitle->text().contains(QStringLiteral("order by id"), Qt::CaseInsensitive))
                    << preview.lbTitle->text().toStdString();
                // In key order: 1 deleted, 2 equal, 3 before and after its change, 4 added. The
                // changed record takes two rows, so four keys give five rows.
                EXPECT_EQ(Statuses(preview), QStringList({ "- (削除)", "", "* (更新前)", "* (更新後)", "+ (追加)" }));
                TComparePreviewGrid &grid = *preview.gridData;
                bool bNull = false;
                // Status colours; the changed cell against its partner row.
                EXPECT_EQ(grid.CellColor(1, 1), QColor(0xC8, 0xC8, 0xCB));
                // The arguments are column, then row. Column 3 is n, whose 30 became 31, so it has
                // its own colour in rows 3 and 4, while id in column 1 shows the colour of the
                // row's status.
                EXPECT_EQ(grid.CellColor(1, 3), QColor(0xFF, 0xFF, 0x99));
                EXPECT_EQ(grid.CellColor(3, 3), QColor(0xFF, 0xD1, 0xD1));
                EXPECT_EQ(grid.CellColor(1, 4), QColor(0x87, 0xE7, 0xAD));
                EXPECT_EQ(grid.CellColor(3, 4), QColor(0xFF, 0xD1, 0xD1));
                EXPECT_EQ(grid.CellColor(1, 5), QColor(0xB4, 0xEB, 0xFA));
                // A text "(NULL)" is text; a NULL is the marker, grey.
                EXPECT_EQ(grid.Cells(2, 2), QStringLiteral("(NULL)"));
                // Column 3 of row 2 is the n of record 2, which was inserted as null.
                EXPECT_EQ(grid.Cells(3, 2), CompareNullMarker);
                // bNull is an output: false for the text 'c', true for the null in the next call.
                EXPECT_EQ(grid.CellTextColor(2, 3, bNull), QColor(Qt::black));
                EXPECT_FALSE(bNull);
                EXPECT_EQ(grid.CellTextColor(3, 2, bNull), QColor(0x7F, 0x87, 0x8F));
                EXPECT_TRUE(bNull);
                SaveDialogShot(preview, QStringLiteral("compare-preview.png"));

                // HTML with both caption rows.
                GlobalOption().ClipboardColumnTitleType = ctBoth;
                QString sHtml;
                QString sPlain;
                // Takes the place of the real clipboard. The writer refers to two local strings,
                // so it is removed again right after the click.
                SetHtmlClipboardWriter([&](const QString &h, const QString &p) {
                    sHtml = h;
                    sPlain = p;
                });
                preview.btHtmlCopy->click();
                SetHtmlClipboardWriter({});
                EXPECT_EQ(sPlain, sHtml);
                // The status heading must appear once although two caption rows are written.
                EXPECT_EQ(sHtml.count(QStringLiteral("(状態)")), 1) << sHtml.toStdString();
                EXPECT_EQ(sHtml.count(QStringLiteral("<th")), 8);
                // In the HTML a null is written as the option's text, not as the marker shown in
                // the grid.
                EXPECT_TRUE(sHtml.contains(QStringLiteral("<null>"))) << sHtml.toStdString();

                // "Excelに出力": one workbook, opened once.
                ShellServices().SetMainWindow(&m_Fake);
                preview.btToExcel->click();
                // While the fake stood in as main window, the export's request to open the file
                // was recorded there. The real window is put back before the test goes on.
                ShellServices().SetMainWindow(m_Window.get());
                ASSERT_EQ(m_Fake.DesktopOpenedFiles.size(), 1u);
                EXPECT_TRUE(m_Fake.DesktopOpenedFiles[0].endsWith(QLatin1String(".xlsx")));
                // The workbook is written by the export, and the test deletes it once it has been
                // checked.
                QFile::remove(m_Fake.DesktopOpenedFiles[0]);

                // Only the differing rows, kept for the next preview.
                preview.ckNoOutputEQ->click();
                // The equal record 2 has dropped out, and the other four rows keep their order.
                EXPECT_EQ(Statuses(preview), QStringList({ "- (削除)", "* (更新前)", "* (更新後)", "+ (追加)" }));
                preview.btClose->click();
            });
            keys.btOk->click();
        });
        run.btRunSql->click();
    });
    PressCompare(editor);
    EXPECT_TRUE(bRunShown);
    EXPECT_TRUE(bKeysShown);
    EXPECT_TRUE(bPreviewShown);
    // The click on the check box must have been stored, so that the next preview starts with it.
    EXPECT_TRUE(Settings(QStringLiteral("SqlComparePreview"))->ReadBool(QStringLiteral("NoOutputEQ"), false));
}

// A first run that yields no result set says so and ends with Cancel.
TEST_F(SqlCompare, NoResultSetCancels)
{
    // An update gives no result set, and as no row has id 0 the table stays as it is.
    TfrmSqlQuery &editor = Editor(QStringLiteral("update t set v = v where id = 0"));
    int nResult = -1;
    WhenModal<TfrmSqlCompare>([&](TfrmSqlCompare &run) {
        // The answer is queued before the click, because the message appears while the click is
        // still running.
        m_Fake.Answers = { IDOK };
        // The result is taken from the finished signal; -1 would mean that the dialog never ended.
        QObject::connect(&run, &QDialog::finished, [&](int n) { nResult = n; });
        run.btRunSql->click();
    });
    bool bPreview = false;
    // Watches for a preview that must not come. Should one appear, it is rejected so that the test
    // does not hang.
    WhenModal<TfrmSqlComparePreview>([&](TfrmSqlComparePreview &preview) {
        bPreview = true;
        preview.reject();
    });
    // The callbacks above have not run yet, so this clears just the messages from the preparation.
    m_Fake.MessageBoxCalls.clear();
    PressCompare(editor);
    EXPECT_EQ(nResult, int(mrCancel));
    EXPECT_FALSE(bPreview);
    EXPECT_TRUE(m_Fake.MessageTexts().contains(
        QStringLiteral("SQLは1件も実行されませんでした。キャレットの位置とSQLの実行モードを見直して下さい。")))
        << m_Fake.MessageTexts().join(u'\n').toStdString();
}

// Shift+F5 over the shown result: demand mode runs once; with the key
// choice omitted (the hint shown once, the choice stored) and ORDER BY
// keys, no key dialog.
TEST_F(SqlCompare, DemandModeWithoutKeyDialog)
{
    TfrmSqlQuery &editor = Editor(QStringLiteral("select id, v from t order by id"));
    editor.menuSqlRunClick();
    // The result arrives while events are handled, so the test waits up to ten seconds. Without it
    // there would be nothing for the comparison to start from.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.DataSetList().empty(); }, 10000));
    bool bKeys = false;
    QStringList ssStatuses;
    WhenModal<TfrmSqlCompare>([&](TfrmSqlCompare &run) {
        // The result already on display serves as the first side, so the button offers a single
        // run.
        EXPECT_EQ(run.btRunSql->text(), QStringLiteral("実行（比較）"));
        EXPECT_TRUE(run.DemandMode());
        m_Fake.MessageBoxCalls.clear();
        m_Fake.Answers = { IDOK };
        run.ckOmitKeySelect->click();
        EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
        // The choice is stored by the click itself, before the comparison is started.
        EXPECT_TRUE(Settings(QStringLiteral("Option"))->ReadBool(QStringLiteral("SqlCompareOmitKeySelect"), false));
        // Made after the first result was fetched, so the coming run differs from it in row 1.
        m_pConnection->ExecuteSQL(QStringLiteral("update t set v = 'A' where id = 1"));
        // Expected not to fire. If the key dialog did appear, it would be noted and rejected, so
        // that the click below could return.
        WhenModal<TfrmSqlCompare_KeySelect>(
            [&](TfrmSqlCompare_KeySelect &keys) {
                bKeys = true;
                keys.reject();
            },
            30);
        WhenModal<TfrmSqlComparePreview>([&](TfrmSqlComparePreview &preview) {
            ssStatuses = Statuses(preview);
            preview.reject();
        });
        run.btRunSql->click();
    });
    editor.findChild<QAction *>(QStringLiteral("menuSqlCompare2"))->trigger();
    // The watch refers to the local bKeys, so it has to be over before the test returns.
    QTest::qWait(500); // the key dialog's watch ends
    EXPECT_FALSE(bKeys);
    // Record 1 changed from 'a' to 'A', which shows that the comparison respects case; records 2
    // and 3 are equal and have no status.
    EXPECT_EQ(ssStatuses, QStringList({ "* (更新前)", "* (更新後)", "", "" }));
}

// The key dialog on its own: a key the set lacks is not checked, with none
// the first column is; leaving without OK gives the keys re-joined.
TEST_F(SqlCompare, KeyDialogWithoutOk)
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef(QStringLiteral("Name"), ftString, 20);
    ds->AddFieldDef(QStringLiteral("my id"), ftInteger, 0);
    ds->CreateDataSet();
    struct TCase
    {
        QString sKeys;
        // One expected state for each column, in the order of the data set.
        std::vector<Qt::CheckState> Checked;
        QString sAnswer;
    };
    // "gone" matches no column, so the first is checked, and it still comes back as the answer. In
    // the second case "MY ID" finds "my id" despite its case; the unknown x stays in the answer,
    // and the blank after the comma is lost.
    for (const TCase &c : { TCase { QStringLiteral("gone"), { Qt::Checked, Qt::Unchecked }, QStringLiteral("gone") },
             TCase { QStringLiteral("\"MY ID\", x"), { Qt::Unchecked, Qt::Checked }, QStringLiteral("\"MY ID\",x") } }) {
        TfrmSqlCompare_KeySelect form;
        // Queued again for each case, as one watch serves one showing of the dialog.
        WhenModal<TfrmSqlCompare_KeySelect>([&](TfrmSqlCompare_KeySelect &keys) {
            EXPECT_EQ(keys.lbMessage->text(), QStringLiteral("No.1 (t)の結果セットで同一レコード識別用のキーを選択して下さい。"));
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(keys.ltColumns->item(i)->checkState(), c.Checked[i])
                    << c.sKeys.toStdString() << i << keys.ltColumns->item(i)->text().toStdString();
            keys.reject();
        });
        EXPECT_EQ(form.ShowModalEx(*ds, c.sKeys, QStringLiteral("No.1 (t)"), QStringLiteral("select 1")), c.sAnswer);
    }
    // Unlike the answer on Cancel, normalizing drops the unknown x and gives the known keys in the
    // data set's order and spelling, quoted where a name holds a blank.
    EXPECT_EQ(TfrmSqlCompare_KeySelect::KeyNormalization(*ds, QStringLiteral("\"MY ID\",name,x")), QStringLiteral("Name,\"my id\""));
}

// Pairs with empty titles are numbered; a second list shorter than the
// first shows only the pairs it completes; a pair without differences
// shows only the header under "差異のある行のみ出力".
TEST_F(SqlCompare, PreviewTabsAndEqualPairs)
{
    // Ids run from 1 to nRows, so two sets of the same length are equal and their pair has no
    // differences.
    auto make = [](int nRows) {
        auto ds = std::make_unique<TMemDataSet>();
        ds->AddFieldDef(QStringLiteral("id"), ftInteger, 0);
        ds->CreateDataSet();
        for (int i = 1; i <= nRows; ++i)
            ds->AppendRecord({ i });
        return ds;
    };
    // The preview is given plain pointers; these owners are declared before it and so outlive it.
    auto a1 = make(2), a2 = make(2), b1 = make(1), b2 = make(1), c1 = make(1);
    // Written before the preview is constructed, because its check box takes the stored choice at
    // that point.
    Settings(QStringLiteral("SqlComparePreview"))->WriteBool(QStringLiteral("NoOutputEQ"), true);
    TfrmSqlComparePreview preview;
    EXPECT_TRUE(preview.ckNoOutputEQ->isChecked());
    // Three first results meet two second ones, so c1 has no partner and no tab. The first pair's
    // empty title becomes "No.1", while the second keeps its own.
    preview.Prepare({ a1.get(), b1.get(), c1.get() }, { a2.get(), b2.get() }, { "id", "id", "id" },
        { QString(), QStringLiteral("second"), QString() }, { "select id from a", "select\r\nid", "" }, false, bemNone,
        nullptr, false);
    ASSERT_EQ(preview.PairCount(), 2);
    EXPECT_EQ(preview.TabControl->tabText(0), QStringLiteral("No.1"));
    EXPECT_EQ(preview.TabControl->tabText(1), QStringLiteral("second"));
    // Both sides hold ids 1 and 2, so with equal rows left out just the heading row remains.
    EXPECT_EQ(preview.gridData->RowCount(), 1);
    preview.ckNoOutputEQ->setChecked(false);
    preview.TabControl->setCurrentIndex(1);
    // The heading and the single equal row of the second pair.
    EXPECT_EQ(preview.gridData->RowCount(), 2);
    // The second statement contains a line break, which must not reach the one-line title.
    EXPECT_FALSE(preview.lbTitle->text().contains(u'\n'));

    // One workbook: a sheet per pair named by its tab, each under its title.
    GlobalOption().ExcelSqlMultiSheet = true;
    ShellServices().SetMainWindow(&m_Fake);
    // The second tab is current, yet the workbook has to contain both pairs.
    preview.btToExcelClick();
    ShellServices().SetMainWindow(m_Window.get());
    ASSERT_EQ(m_Fake.DesktopOpenedFiles.size(), 1u);
    const velqtest::TXlsxReadBack book(m_Fake.DesktopOpenedFiles[0], 2);
    ASSERT_TRUE(book.bOk);
    EXPECT_EQ(book.sheetNames, QStringList({ "No.1", "second" }));
    QStringList ssTexts;
    // The texts of the cells are gathered in one list, so the checks do not depend on where a
    // title or heading is placed.
    for (const auto &cell : book.cells)
        ssTexts << cell.sValue;
    EXPECT_TRUE(ssTexts.contains(QStringLiteral("second"))) << ssTexts.join(u'|').toStdString();
    EXPECT_TRUE(ssTexts.contains(QStringLiteral("(状態)"))) << ssTexts.join(u'|').toStdString();
    QFile::remove(m_Fake.DesktopOpenedFiles[0]);
}

} // namespace
