// The table editor's Edit menu: edit mode, BLOB editor, set NULL, cutting,
// copying and pasting rows in their formats, the whole result set, INSERT and
// UPDATE statements and select-all.
#include "table/ui/frmSqlTable.h"

#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "editor/frmTableCreateInsert.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/ui/frmBlobEditor.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>

namespace {

const QString kNoData = QStringLiteral("データが取得されていません。データタブを表示して下さい。");

bool IsFamily(const TKqExConnection &Connection, TDBVendorFamily Family)
{
    return Connection.VendorOp() && Connection.VendorOp()->VendorFamily() == Family;
}

} // namespace

void TfrmSqlTable::CreateEditMenu()
{
    // Creates an action, names it and wires its handler. The handler is copied into the
    // connection, since the argument does not outlive the call.
    const auto add = [this](QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                         const std::function<void()> &fnRun) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        // A shortcut with this context works for the widgets the action has been added to and
        // their children. Adding it to the window is therefore what makes the key work outside the
        // menu, and it keeps two open editors from answering the same key.
        if (!Shortcut.isEmpty()) {
            pAction->setShortcut(Shortcut);
            pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(pAction);
        }
        connect(pAction, &QAction::triggered, this, [fnRun] { GuardHandler(fnRun); });
        return pAction;
    };
    menuEditEditMode = add(menuEdit, "menuEditEditMode", QStringLiteral("編集モード(&E)"), QKeySequence(Qt::Key_F2),
        [this] { menuEditEditModeClick(); });
    menuEditBlob = add(menuEdit, "menuEditBlob", QStringLiteral("Blob エディタ(&B)"), QKeySequence(Qt::CTRL | Qt::Key_B),
        [this] { menuEditBlobClick(); });
    menuEditSetNull = add(menuEdit, "menuEditSetNull", QStringLiteral("セルにNULLを設定(&N)"),
        QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this] { menuEditSetNullClick(); });
    menuEdit->addSeparator();
    menuEditCutRecord = add(menuEdit, "menuEditCutRecord", QStringLiteral("選択レコード切り取り(&X)"), {},
        [this] { menuEditCutRecordClick(); });
    menuEditCopyWithFormat = menuEdit->addMenu(QStringLiteral("レコードのコピー（その他のフォーマット指定）"));
    menuEditCopyWithFormat->setObjectName(QStringLiteral("menuEditCopyWithFormat"));
    menuEditCopyRecord = add(menuEdit, "menuEditCopyRecord", QStringLiteral("選択レコードコピー(&C)"), {},
        [this] { menuEditCopyRecordClick(); });
    menuEditPasteRecord = add(menuEdit, "menuEditPasteRecord", QStringLiteral("レコード貼り付け(&V)   (ExcelやTSVから)"),
        {}, [this] { menuEditPasteRecordClick(); });
    menuEditHtmlCopyDataSet = add(menuEdit, "menuEditHtmlCopyDataSet", QStringLiteral("結果セット全体をコピー"), {},
        [this] { menuEditHtmlCopyDataSetClick(); });
    // The toolbar button runs it; the item stays out of sight.
    menuEditHtmlCopyDataSet->setVisible(false);
    menuEditHtmlCopyDataSet->setEnabled(false);
    menuEdit->addSeparator();
    menuEditSelectAll = add(menuEdit, "menuEditSelectAll", QStringLiteral("全て選択"), QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { menuEditSelectAllClick(); });

    // The copy formats, in the main menu and the grid's pop-up alike.
    const auto addFormats = [this, add](QMenu *pMenu, const char *pPrefix) {
        // Joins prefix and item: "menuEdit" and "CopyCsv" give menuEditCopyCsv, while "popmenu"
        // gives popmenuCopyCsv, so the two sets of actions keep distinct names. The returned array
        // lives until the end of the calling statement, long enough for add to copy the name.
        const auto name = [pPrefix](const char *pItem) { return QByteArray(pPrefix) + pItem; };
        add(pMenu, name("CopyMarkdown").constData(), QStringLiteral("マークダウン形式(&M)"), {}, [this] { CopyMarkdown(false); });
        add(pMenu, name("CopyMarkdownAligned").constData(), QStringLiteral("桁揃えマークダウン(&A)"), {},
            [this] { CopyMarkdown(true); });
        add(pMenu, name("CopyCsv").constData(), QStringLiteral("CSV形式(&C)"), {}, [this] { CopyCsv(); });
        add(pMenu, name("CopyHtml").constData(), QStringLiteral("HTMLソース(&H)"), {}, [this] { CopyHtmlSource(); });
        add(pMenu, name("CopyJson").constData(), QStringLiteral("JSON形式(&J)"), {}, [this] { CopyJson(); });
        add(pMenu, name("CopyDbUnit").constData(), QStringLiteral("DbUnit形式(&D)"), {}, [this] { CopyDbUnit(); });
        add(pMenu, name("CopyInsert").constData(), QStringLiteral("Insert文(&I)"), {}, [this] { CopyInsertStatements(); });
        add(pMenu, name("CopyUpdate").constData(), QStringLiteral("Update文(&U)"), {}, [this] { CopyUpdateStatements(); });
    };
    addFormats(menuEditCopyWithFormat, "menuEdit");

    // The grid's pop-up twins.
    const auto popup = [this](const char *pName, const QString &sCaption, QAction *pTwin) {
        QAction *pAction = popmenuDBGrid->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        connect(pAction, &QAction::triggered, pTwin, &QAction::trigger);
        return pAction;
    };
    popup("popmenuSetNull", QStringLiteral("NULLを入力する"), menuEditSetNull);
    popup("popmenuCutRecord", QStringLiteral("レコード切り取り(&X)"), menuEditCutRecord);
    popup("popmenuCopyRecord", QStringLiteral("レコードコピー(&C)"), menuEditCopyRecord);
    popup("popmenuPasteRecord", QStringLiteral("レコード貼り付け(&V)"), menuEditPasteRecord);
    QMenu *pFormats = popmenuDBGrid->addMenu(QStringLiteral("レコードのコピー（その他のフォーマット指定）"));
    pFormats->setObjectName(QStringLiteral("popmenuCopyWithFormat"));
    addFormats(pFormats, "popmenu");

    // Enabling follows the state when the menu opens; closed, every item
    // stays reachable by its key and the command checks for itself.
    connect(menuEdit, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { menuEditPopup(); }); });
    // Undoes what menuEditPopup disabled, because a disabled action would also ignore its
    // shortcut. The hidden whole-result copy is left out of the list and stays disabled.
    connect(menuEdit, &QMenu::aboutToHide, this, [this] {
        for (QAction *pAction : { menuEditCutRecord, menuEditCopyRecord, menuEditPasteRecord, menuEditSetNull })
            pAction->setEnabled(true);
    });
}

void TfrmSqlTable::menuEditPopup()
{
    const bool bSelected = gridData->SelectedCount() > 0;
    menuEditCutRecord->setEnabled(bSelected);
    menuEditCopyRecord->setEnabled(bSelected);
    const QMimeData *pMime = QApplication::clipboard()->mimeData();
    // Paste needs text on the clipboard and a connection that is not read-only. With an image
    // alone on the clipboard, for example, the item is greyed out.
    menuEditPasteRecord->setEnabled(pMime && pMime->hasText() && !(m_Connection && m_Connection->IsReadOnly()));
    // Applies while the menu is open. By key the command also works without an open cell editor,
    // since menuEditSetNullClick does not ask for one.
    menuEditSetNull->setEnabled(gridData->EditorMode());
}

// Throws when the result set is missing or closed, so callers can use the reference without
// further tests. The caller does not own it.
TDataSet &TfrmSqlTable::RequireDataSet() const
{
    TDataSet *pDataSet = dsTarget->DataSet();
    if (!pDataSet || !pDataSet->Active())
        throw EVelqError(kNoData);
    return *pDataSet;
}

// Common frame for the copy commands. bCopyTime hands the current time option to the grid just
// before copying, so a changed setting takes effect with the next copy. bWholeText switches the
// cell text mode to vtemAll while Copy runs; otherwise the grid copies in the mode already set.
void TfrmSqlTable::RunCopy(bool bWholeText, bool bCopyTime, const std::function<void()> &Copy)
{
    if (bCopyTime)
        gridData->SetCopyTime0(GlobalOption().ClipboardCopyTime0);
    if (!bWholeText) {
        Copy();
        return;
    }
    m_ViewTextEventMode = vtemAll;
    // Restores vtemShort even when Copy throws; otherwise the grid would go on in the copy mode.
    // It sets that fixed value, not the earlier one, so calls with bWholeText must not be nested.
    const auto back = qScopeGuard([this] { m_ViewTextEventMode = vtemShort; });
    Copy();
}

void TfrmSqlTable::menuEditEditModeClick()
{
    // The grid's own option serves as the mode flag, so no separate state has to be kept in step
    // with it.
    if (gridData->Options() & goAlwaysShowEditor)
        gridData->EndEdit();
    else
        gridData->StartEdit();
}

void TfrmSqlTable::menuEditBlobClick()
{
    const TField *pField = gridData->SelectedField();
    if (!pField)
        return;
    // The editor comes back as a reference and is not owned here. It receives the data source and
    // a field name, not the cell's value.
    TfrmBlobEditor &editor = TfrmBlobEditor::Create();
    editor.SetDataSource(dsTarget);
    editor.SetDataField(pField->FieldName());
    editor.show();
    editor.raise();
    editor.activateWindow();
}

void TfrmSqlTable::menuEditSetNullClick()
{
    TField *pField = gridData->SelectedField();
    if (!pField || !m_Connection || m_Connection->IsReadOnly())
        return;
    TDataSet &dataSet = *pField->DataSet();
    // The data set has to be in edit mode before a field may change. This also runs the handlers
    // for the start of an edit, which may refuse by throwing.
    dataSet.Edit();
    // A nullable cell switches between NULL and the empty text; a NOT NULL
    // one is never made NULL (a column with a default is no longer marked
    // required on its field, the catalog still knows it).
    bool bNotNull = pField->Required();
    if (m_ColumnList) {
        // A field that is not in the column list, such as an expression, gives a negative index;
        // then the field's own Required mark decides alone.
        const qsizetype nAt = m_ColumnList->ColumnList().IndexOf(pField->FieldName());
        bNotNull = bNotNull || (nAt >= 0 && m_ColumnList->GetColumnInfo(nAt)->IsNotNull());
    }
    // A nullable cell holding "abc" becomes NULL, then empty text on the next call, then NULL
    // again. A NOT NULL cell holding "abc" becomes empty text and stays so however often the
    // command runs.
    if (bNotNull || pField->IsNull())
        pField->SetAsString(QString());
    else
        pField->Clear();
    // The field was changed without going through the cell editor, which would otherwise still
    // show the old text.
    gridData->ReloadEditorText();
}

void TfrmSqlTable::menuEditCutRecordClick()
{
    // Runs in whole-text mode, as the clipboard should receive the full values and not the short
    // display form.
    RunCopy(true, true, [this] { gridData->CutToClipboard(); });
}

void TfrmSqlTable::menuEditCopyRecordClick()
{
    RunCopy(true, true, [this] { gridData->CopyToClipboard(true, QString()); });
}

void TfrmSqlTable::menuEditPasteRecordClick()
{
    // Called for its exception alone: pasting without an open result set ends with a message
    // instead of reaching the grid.
    RequireDataSet();
    gridData->PasteFromClipboard();
}

void TfrmSqlTable::menuEditHtmlCopyDataSetClick()
{
    RequireDataSet();
    // With labels shown as comments, the title holds both names: a label "Customers" for
    // sales.customer gives "Customers (sales.customer)". Otherwise it is the full name alone.
    const QString sTitle = ckCommentToLabel->isChecked()
        ? m_sLTableName + QStringLiteral(" (") + m_sFullTableName + u')'
        : m_sFullTableName;
    // Copies in the current text mode, unlike the selected-row copy, which asks for whole texts.
    RunCopy(false, true, [this, sTitle] { gridData->CopyToClipboard(false, sTitle); });
}

void TfrmSqlTable::CopyMarkdown(bool bAlignColumns)
{
    RunCopy(true, true, [this, bAlignColumns] { gridData->CopyToClipBoard_MD(true, bAlignColumns); });
}

void TfrmSqlTable::CopyCsv()
{
    RunCopy(true, true, [this] { gridData->CopyToClipBoard_CSV(true); });
}

void TfrmSqlTable::CopyHtmlSource()
{
    RunCopy(true, true, [this] { gridData->CopyToClipBoard_HTMLSource(true); });
}

void TfrmSqlTable::CopyJson()
{
    // The one format here that uses neither the whole-text mode nor the time option.
    RunCopy(false, false, [this] { gridData->CopyToClipBoard_Json(true); });
}

void TfrmSqlTable::CopyDbUnit()
{
    QString sSchema;
    // The full name is the fallback without a connection. With one, the name is split by that
    // connection's rules and the schema part is not used further.
    QString sName = m_sFullTableName;
    if (m_Connection)
        m_Connection->SepalateFullObjectName(m_sFullTableName, sSchema, sName);
    RunCopy(true, true, [this, sName] { gridData->CopyToClipBoard_DBUnit(sName, true); });
}

namespace {

// The statement dialog's choices.
struct TStatementChoice
{
    QString sTableName;
    // Zero when UPDATE statements are made, since no rows are grouped there.
    int nBulkSize = 0;
    bool bUpperCase = true;
    bool bColumnNames = true;
    bool bIncludeAutoNumber = false;
};

} // namespace

// Shows the dialog and returns the user's choices, or nothing unless it ended with mrOk. A given
// fnShow replaces exec: it receives the prepared dialog and returns the modal result, so the
// dialog can be driven without user input. The choices are copied out because the dialog is
// destroyed on return.
static std::optional<TStatementChoice> AskStatementChoice(QWidget *pParent, TKqExConnection &Connection,
    const QString &sFullTableName, bool bUpdateMode, const std::function<int(TfrmTableCreateInsert &)> &fnShow)
{
    auto dialog = std::make_unique<TfrmTableCreateInsert>(pParent);
    // Connection and mode are set before the table name, so they are in place when the dialog
    // takes the name.
    dialog->m_Connection = &Connection;
    dialog->m_bUpdateMode = bUpdateMode;
    dialog->SetFullTableName(sFullTableName);
    // The rows come from this window's result set, so the user cannot pick another table.
    dialog->cbFullTableName->setEnabled(false);
    // Both families accept several rows in one INSERT, so grouping is preselected for them; for
    // others the user has to tick it.
    dialog->ckBulkInsert->setChecked(
        !bUpdateMode && (IsFamily(Connection, dvfPostgreSQL) || IsFamily(Connection, dvfMySQL)));
    const int nResult = fnShow ? fnShow(*dialog) : dialog->exec();
    if (nResult != mrOk)
        return std::nullopt;
    TStatementChoice choice;
    choice.sTableName = dialog->FullTableName();
    choice.nBulkSize = bUpdateMode ? 0 : dialog->BulkSize();
    choice.bUpperCase = dialog->rbUpperCase->isChecked();
    choice.bColumnNames = dialog->ckColumnNames->isChecked();
    choice.bIncludeAutoNumber = dialog->ckIncludeAutoNumber->isChecked();
    return choice;
}

// Each line followed by CR LF, as the statements are pasted elsewhere.
static void LinesToClipboard(const QStringList &ssLines)
{
    // An empty list still replaces the clipboard's content, with empty text.
    QString sText;
    for (const QString &sLine : ssLines)
        sText += sLine + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(sText);
}

static std::vector<QByteArray> SelectedRowList(const TKVDBGrid &Grid)
{
    // Converts the grid's list to the vector type the statement builders take. No selection gives
    // an empty vector.
    const QList<QByteArray> lstSelected = Grid.SelectedRows();
    return std::vector<QByteArray>(lstSelected.begin(), lstSelected.end());
}

void TfrmSqlTable::CopyInsertStatements()
{
    // Checked before the dialog opens, so the user is not asked for choices that could not be
    // used.
    TDataSet &dataSet = RequireDataSet();
    const std::optional<TStatementChoice> choice
        = AskStatementChoice(this, *m_Connection, m_sFullTableName, false, OnShowCreateInsert);
    if (!choice)
        return;
    // The details tell the auto-number columns apart.
    const std::unique_ptr<TColumnList> columns
        = choice->bIncludeAutoNumber ? nullptr : m_Connection->CreateTableColumnDetailList(choice->sTableName);
    // Read after the dialog has closed. The rows and the column details are passed as plain
    // pointers and belong to this function, which keeps them alive through the call below.
    const std::vector<QByteArray> rows = SelectedRowList(*gridData);
    const QStringList ssLines = m_Connection->CreateInsertList(dataSet, choice->sTableName, choice->bUpperCase,
        choice->bColumnNames, choice->bIncludeAutoNumber, columns.get(), choice->nBulkSize, &rows);
    LinesToClipboard(ssLines);
}

// Follows the same steps as CopyInsertStatements, with the dialog in update mode. The choices for
// column names and bulk size are not passed on.
void TfrmSqlTable::CopyUpdateStatements()
{
    TDataSet &dataSet = RequireDataSet();
    const std::optional<TStatementChoice> choice
        = AskStatementChoice(this, *m_Connection, m_sFullTableName, true, OnShowCreateInsert);
    if (!choice)
        return;
    // The details tell the auto-number columns apart.
    const std::unique_ptr<TColumnList> columns
        = choice->bIncludeAutoNumber ? nullptr : m_Connection->CreateTableColumnDetailList(choice->sTableName);
    const std::vector<QByteArray> rows = SelectedRowList(*gridData);
    // A null column list stands for the choice to include auto-number columns; unlike the INSERT
    // builder, this one gets no separate flag for it.
    const QStringList ssLines
        = m_Connection->CreateUpdateList(dataSet, choice->sTableName, choice->bUpperCase, columns.get(), &rows);
    LinesToClipboard(ssLines);
}

void TfrmSqlTable::menuEditSelectAllClick()
{
    // Null when no widget of the application has the focus; every test below then fails and
    // nothing is selected.
    QWidget *pFocus = QApplication::focusWidget();
    // Child widgets count as their parent: with the focus in an editor inside the grid, for
    // example, the grid's rows are selected.
    const auto within = [pFocus](QWidget *pWidget) {
        return pFocus && (pFocus == pWidget || pWidget->isAncestorOf(pFocus));
    };
    // With the focus in none of the three, such as on a toolbar button, the command does nothing.
    if (within(memoFilter))
        memoFilter->selectAll();
    else if (within(gridData))
        gridData->SelectAll();
    else if (within(memoSource))
        memoSource->selectAll();
}
