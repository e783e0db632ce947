// The SQL menu of the SQL editor window: run commands, run options and
// switches, result-set commands, and the menu's state when it opens.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "editor/EditorSelection.h"
#include "editor/SqlRunChecks.h"
#include "settings/KqOption.h"
#include "sql/SqlQuerySupport.h"
#include "sql/SqlScanner.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/frmSnipet.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

namespace {

// menuSqlClick fills %1 with the current limit; until then the action shows the caption without a
// number.
const QString kDisableMaxRecords = QStringLiteral("結果セット最大行数(%1)の制限を一時的に無効化");

} // namespace

// Adds to the existing menuSql, so the order of the calls here is the order on screen. Actions
// whose state changes are kept in members, because menuSqlClick refreshes them each time the menu
// opens.
void TfrmSqlQuery::CreateSqlMenu()
{
    // The export commands come first (frmSqlQueryExport.cpp).
    menuSql->addSeparator();
    // An empty fnClick gives a disabled entry. Otherwise the function is copied into the
    // connection, so it may safely outlive this method.
    auto addItem = [this](QMenu *pMenu, const char *pName, const QString &sCaption, std::function<void()> fnClick) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        if (fnClick)
            connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        else
            // Its window is not part of this program yet.
            pAction->setEnabled(false);
        return pAction;
    };
    // Captures by reference, which holds only because addChoice is used within this method. The
    // group is exclusive by Qt's default, so checking one choice unchecks the others.
    auto addChoice = [&](QActionGroup *pGroup, const char *pName, const QString &sCaption, std::function<void()> fnClick) {
        QAction *pAction = addItem(menuSql, pName, sCaption, std::move(fnClick));
        pAction->setCheckable(true);
        pGroup->addAction(pAction);
        return pAction;
    };

    addItem(menuSql, "menuSqlRun", QStringLiteral("SQL の実行(&R)  (Ctrl+Enter)"), [this] { menuSqlRunClick(); });
    addItem(menuSql, "menuSqlCancel", QStringLiteral("SQL の実行キャンセル"), [this] { menuSqlCancelClick(); });
    addItem(menuSql, "menuSqlRunToCSV",
        QStringLiteral("SQLを実行し、結果セットをグリッドではなくCSV/TSVファイルに出力(&F) ..."),
        [this] { menuSqlRunToCSVClick(); });
    // The host decides whether this run is asynchronous, while the execution plan below always
    // passes false.
    addItem(menuSql, "menuSqlRunCTE", QStringLiteral("共通表式サブクエリのテスト実行(&S) ..."),
        [this] { RunQuery(rmRunCTE, m_pHost->UseAsyncSQL()); });
    // No shortcut is given here; menuSqlClick sets it, as it depends on an option.
    menuSqlExplain
        = addItem(menuSql, "menuSqlExplain", QStringLiteral("SQLの実行計画 ..."), [this] { RunQuery(rmExplain, false); });
    QAction *pDesigner = addItem(
        menuSql, "menuSqlDesigner", QStringLiteral("クエリーデザイナ ..."), [this] { menuSqlDesignerOrExplainClick(); });
    pDesigner->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    addItem(menuSql, "menuSqlRunHistory", QStringLiteral("SQL実行履歴 ..."), [this] { menuSqlHistoryClick(); });
    addItem(menuSql, "menuSqlSnipet", QStringLiteral("スニペットの登録と貼り付け(&S) ..."), [this] { menuSqlSnipetClick(); });
    menuSql->addSeparator();

    auto *pRunOptions = new QActionGroup(menuSql);
    menuSqlWholeOneRun = addChoice(pRunOptions, "menuSqlWholeOneRun", QStringLiteral("ストアドプロシージャとして実行(&0)"),
        [this] { SetRunOption(roProcedureDDL); });
    menuSqlCaretPosRun = addChoice(pRunOptions, "menuSqlCaretPosRun", QStringLiteral("キャレット位置を実行(&1)"),
        [this] { SetRunOption(roCaretPos); });
    menuSqlCaretAfterRun = addChoice(pRunOptions, "menuSqlCaretAfterRun", QStringLiteral("キャレット以降を実行(&2)"),
        [this] { SetRunOption(roCaretAfter); });
    menuSqlAllRun = addChoice(pRunOptions, "menuSqlAllRun", QStringLiteral("先頭から全て実行(&3)"), [this] { SetRunOption(roAll); });
    // The member holds the state. The click flips it and copies it to the check box in the window,
    // and menuSqlClick later sets the action's check from the same member.
    menuSqlErrorStop = addItem(menuSql, "menuSqlErrorStop", QStringLiteral("連続実行時にエラー発生で中断する"), [this] {
        m_bSqlErrorStop = !m_bSqlErrorStop;
        ckSqlErrorStop->setChecked(m_bSqlErrorStop);
    });
    menuSqlErrorStop->setCheckable(true);
    menuSql->addSeparator();

    auto *pSeparators = new QActionGroup(menuSql);
    menuSqlSeparaterSemicolon = addChoice(pSeparators, "menuSqlSeparaterSemicolon",
        QStringLiteral("セミコロン( \";\" )でSQLを区切る"), [this] { SetSqlSeparator(mssSemicolon); });
    menuSqlSeparaterSlash = addChoice(pSeparators, "menuSqlSeparaterSlash",
        QStringLiteral("スラッシュ( \"/\" )のみの行でSQLを区切る"), [this] { SetSqlSeparator(mssSlash); });
    menuSqlSeparaterGO = addChoice(pSeparators, "menuSqlSeparaterGO", QStringLiteral("GOのみの行でSQLを区切る"),
        [this] { SetSqlSeparator(mssGO); });
    menuSql->addSeparator();

    auto *pExcel = new QActionGroup(menuSql);
    menuAutoOutputExceIgnore = addChoice(pExcel, "menuAutoOutputExceIgnore", QStringLiteral("結果セットをExcelに自動出力しない(&I)"),
        [this] { m_AutoOutputExcel = aoeIgnore; });
    menuAutoOutputExcelSingle = addChoice(pExcel, "menuAutoOutputExcelSingle", QStringLiteral("結果セットをExcelへ自動出力(1シート)(&Z)"),
        [this] { m_AutoOutputExcel = aoeExcelSheet; });
    menuAutoOutputExcelMulti = addChoice(pExcel, "menuAutoOutputExcelMulti",
        QStringLiteral("結果セットをExcelへ自動出力(複数シート)(&Y)"), [this] { menuAutoOutputExcelMultiClick(); });
    // The sense is inverted: a check here and in ckSqlDisableMaxRecords means the limit is off,
    // that is, m_bEnableMaxRecords is false.
    menuSqlDisableMaxRecords = addItem(menuSql, "menuSqlDisableMaxRecords",
        QStringLiteral("結果セット最大行数の制限を一時的に無効化"), [this] {
            m_bEnableMaxRecords = !m_bEnableMaxRecords;
            ckSqlDisableMaxRecords->setChecked(!m_bEnableMaxRecords);
        });
    menuSqlDisableMaxRecords->setCheckable(true);
    menuSql->addSeparator();

    menuSqlCloseResultSet = addItem(menuSql, "menuSqlCloseResultSet", QStringLiteral("結果セットを非表示にする(&E)"),
        [this] { CloseDataSets(); });
    addItem(menuSql, "menuSqlChageOrientation", QStringLiteral("グリッドの縦横切り替え"), [this] {
        gridData->SetOrientation(gridData->Orientation() == goHorizontal ? goVertical : goHorizontal);
    });
    addItem(menuSql, "menuColorChoice", QStringLiteral("行の色分け ..."), [this] { menuColorChoiceClick(); });
    // An empty field list is how the colouring is removed.
    addItem(menuSql, "menuColorChoiceCancel", QStringLiteral("行の色分け解除"), [this] { SetColorChoiceFields(QString()); });
    menuSqlApplyUpdates = addItem(menuSql, "menuSqlApplyUpdates", QStringLiteral("サーバーに編集を反映"),
        [this] { menuSqlApplyUpdatesClick(); });
    menuSqlCancelUpdates = addItem(menuSql, "menuSqlCancelUpdates", QStringLiteral("ローカルの変更を破棄"),
        [this] { menuSqlCancelUpdatesClick(); });
    connect(menuSql, &QMenu::aboutToShow, this, [this] { Guarded([this] { menuSqlClick(); }); });
}

// Copies the window's state into the menu just before it is shown, so code that changes these
// members need not know about the actions. setChecked does not emit triggered, so none of the
// click handlers run from here.
void TfrmSqlQuery::menuSqlClick()
{
    menuSqlApplyUpdates->setVisible(m_bUpdateDataCached);
    menuSqlCancelUpdates->setVisible(m_bUpdateDataCached);
    menuSqlCloseResultSet->setEnabled(GridDataVisible());
    // Stopping on an error is offered just for the two run options that go on past a single
    // statement.
    menuSqlErrorStop->setVisible(m_RunOption == roCaretAfter || m_RunOption == roAll);
    menuSqlErrorStop->setChecked(m_bSqlErrorStop);
    // Zero means there is no limit to lift, so the entry is hidden. With 500, the caption shows
    // the number 500 in its parentheses.
    const int nMaxRecords = GlobalOption().DBMaxRecords;
    menuSqlDisableMaxRecords->setVisible(nMaxRecords != 0);
    menuSqlDisableMaxRecords->setText(kDisableMaxRecords.arg(nMaxRecords));
    menuSqlDisableMaxRecords->setChecked(!m_bEnableMaxRecords);
    // The index is compared with the numeric value of m_RunOption, so this order must match the
    // enum. A new run option placed in the middle of the enum would check the wrong entry unless
    // the array is changed too.
    QAction *const runOptions[] = { menuSqlWholeOneRun, menuSqlCaretPosRun, menuSqlCaretAfterRun, menuSqlAllRun };
    for (int i = 0; i < 4; ++i)
        runOptions[i]->setChecked(int(m_RunOption) == i);
    menuSqlSeparaterSemicolon->setChecked(m_MultiSqlSeparator == mssSemicolon);
    menuSqlSeparaterSlash->setChecked(m_MultiSqlSeparator == mssSlash);
    menuSqlSeparaterGO->setChecked(m_MultiSqlSeparator == mssGO);
    menuAutoOutputExceIgnore->setChecked(m_AutoOutputExcel == aoeIgnore);
    menuAutoOutputExcelSingle->setChecked(m_AutoOutputExcel == aoeExcelSheet);
    menuAutoOutputExcelMulti->setChecked(m_AutoOutputExcel == aoeExcelSheetMulti);
    // With Ctrl+E running SQL the plan moves to Ctrl+Shift+E.
    menuSqlExplain->setShortcut(GlobalOption().SqlExecCtrlE ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)
                                                            : QKeySequence(Qt::CTRL | Qt::Key_E));
}

// The dialog edits a copy of the field list, so cancelling it leaves the present colouring alone.
// Without a data set there is nothing to choose from and the command does nothing.
void TfrmSqlQuery::menuColorChoiceClick()
{
    TDataSet *pDataSet = ExportDataSet();
    if (!pDataSet)
        return;
    QString sFields = m_sColorChiceFields;
    if (ShellServices().MainWindow().ShowFieldChoiceColor(gridData, *pDataSet, sFields))
        SetColorChoiceFields(sFields);
}

// The selected text is handed to the snippet window, and the text chosen there comes back in
// sPaste. A cancelled window or an empty snippet leaves the editor as it is.
void TfrmSqlQuery::menuSqlSnipetClick()
{
    QString sPaste;
    if (TfrmSnipet::ShowModalEx(this, memoSql->SelText(), sPaste) && !sPaste.isEmpty())
        memoSql->insert(sPaste);
}

// Sends the selection, or else the statement at the caret, to the query designer and puts the
// result back in its place. Comments in front of the statement are kept apart and written back
// before the new SQL. The editor is changed only if the designer is accepted with a different
// text.
void TfrmSqlQuery::menuSqlDesignerOrExplainClick()
{
    const QString sDatabase = cmbDatabase->currentText();
    TKqExConnection *pConnection = nullptr;
    // An empty name, a failed open and a missing connection all leave pConnection null and share
    // the one warning below.
    if (!sDatabase.isEmpty() && m_pHost->OpenDatabase(sDatabase))
        pConnection = m_pHost->GetConnection(sDatabase);
    if (!pConnection) {
        AppMessageBox(SqlRunText::NoDatabase, MB_OK | MB_ICONWARNING);
        cmbDatabase->setFocus();
        return;
    }
    // The quoting rules differ between databases, and both the search for the statement's range
    // and the search for its first word depend on them.
    const TSqlDialect dialect = ConnectionSqlDialect(*pConnection);
    const QString sText = memoSql->text();
    const bool bSelected = memoSql->SelLength() > 0;
    // Positions count from 1 here, while the editor counts from 0, and nEnd is one past the last
    // character. A selection starting at 10 with length 5 gives nStart 11 and nEnd 16, which
    // mid(10, 5) reads back.
    int nStart = memoSql->SelStart() + 1;
    int nEnd = nStart + memoSql->SelLength();
    if (!bSelected) {
        const TSqlRange range = GetSqlRangeAtPos(sText, nStart, m_MultiSqlSeparator == mssSemicolon,
            m_MultiSqlSeparator == mssSlash, m_MultiSqlSeparator == mssGO, dialect.Quoting);
        nStart = range.StartPos;
        // The end found may lie beyond the text. With 20 characters nEnd is held to 21, so the
        // length used for the replacement stays within the document.
        nEnd = std::min(range.EndPos, int(sText.size()) + 1);
    }
    const QString sRange = sText.mid(nStart - 1, nEnd - nStart);
    // The comments before the statement stay in the editor.
    QString sPrefix = sRange.left(FindFirstIdentifierPos(sRange, dialect.Quoting.bBackSlashEscape) - 1);
    // Only blanks at the front are dropped. The line break after the last comment must stay, or
    // the new statement would become part of a "--" comment.
    qsizetype nBlanks = 0;
    while (nBlanks < sPrefix.size() && sPrefix.at(nBlanks).isSpace())
        ++nBlanks;
    sPrefix.remove(0, nBlanks);

    // sSql goes in as the whole range and comes back as the designer's text; sRange is kept to
    // detect that nothing changed.
    QString sSql = sRange;
    if (!ShellServices().MainWindow().DesignQuery(this, memoSql, *pConnection, sDatabase, sSql) || sSql == sRange)
        return;
    // The leading blanks were removed above, so a statement further down gets two line breaks to
    // set it off from the one before. A selection is replaced exactly where the user made it, and
    // a range at the start of the text needs no gap.
    if (nStart > 1 && !bSelected) {
        const QString sEol = EditorEol(*memoSql);
        sPrefix = sEol + sEol + sPrefix;
    }
    // Back to the editor's positions from 0, covering the same characters that were read into
    // sRange.
    memoSql->SetSelection(nStart - 1, nEnd - nStart);
    ReplaceEditorSelection(*memoSql, sPrefix + sSql, false);
    // Leaves the caret at the start of the new statement, behind the prefix. With nStart 11 and a
    // prefix of 8 characters it lands at 18.
    memoSql->SetSelection(nStart - 1 + int(sPrefix.size()), 0);
}
