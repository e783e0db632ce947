// The SQL editor window's copy commands (grid formats, whole result sets,
// column names, editor text) and the result grid's pop-up menu.

#include "editor/frmSqlQuery.h"

#include "core/DataSource.h"
#include "core/DateTimeUtils.h"
#include "core/DelimitedText.h"
#include "core/EncodingList.h"
#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "editor/ResultGridCommands.h"
#include "editor/SqlQueryExport.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/GeometrySupport.h"
#include "transfer/DataSetHtml.h"
#include "transfer/KqClipboard.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>

#include <climits>

namespace {

// The title rows of the whole-result copies by the clipboard option.
void TitleFlags(const TDataSet &DataSet, bool &bDisplayLabel, bool &bFieldName)
{
    // The option gives names, labels or both. The two flags start out as a plain reading of it,
    // and only the ctBoth case is looked at more closely below.
    const TColumnTitleType type = GlobalOption().ClipboardColumnTitleType;
    bFieldName = type == ctFieldName || type == ctBoth;
    bDisplayLabel = type == ctDisplayLabel || type == ctBoth;
    if (type != ctBoth)
        return;
    // With ctBoth a label row that merely repeats the names is dropped. The loop stops at the
    // first field whose label differs: fields id and name labelled "id" and "Name" keep both rows,
    // while labels equal to the names leave the name row alone.
    bDisplayLabel = false;
    for (int i = 0; i < DataSet.FieldCount() && !bDisplayLabel; ++i)
        bDisplayLabel = DataSet.Fields(i)->DisplayLabel() != DataSet.Fields(i)->FieldName();
}

// Strips every trailing CR and LF, not just one pair, so that the caller alone decides what stands
// between and after the joined pieces. "a\r\n\r\n" becomes "a", and an empty string stays empty.
QString WithoutFinalLineBreak(QString s)
{
    while (s.endsWith(u'\n') || s.endsWith(u'\r'))
        s.chop(1);
    return s;
}

} // namespace

// Builds the Edit menu and the grid's pop-up in one go. MainMenu, menuSql and gridData must exist
// before the call, since the new menus are attached to them. Item states that can change later are
// not settled here but in popmenuDBGridPopup at each opening.
void TfrmSqlQuery::CreateGridPopupMenu()
{
    // Creates one item. The object name matters beyond debugging, because ClickMenuItem and other
    // lookups find actions by it.
    auto add = [this](QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                   std::function<void()> fnClick) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        // The click handler is copied into the connection, as the caller's lambda is gone by the
        // time the item is used. It runs through Guarded like the window's other event handlers.
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    // The copy formats sit in the Edit menu and in the grid pop-up alike.
    auto addFormats = [&](QMenu *pMenu, const QString &sPrefix) {
        // Yields the full object name as bytes, for example "menuEdit" and "Copy_CSV" give
        // "menuEditCopy_CSV". The temporary array lives until the end of the add() call, which is
        // long enough because add() turns the name into a QString of its own.
        const auto name = [&](const char *pName) { return (sPrefix + QLatin1String(pName)).toLatin1(); };
        add(pMenu, name("Copy_MarkDown").constData(), QStringLiteral("マークダウン形式(&M)"), {}, [this] { menuEditCopy_MarkDownClick(); });
        add(pMenu, name("Copy_MarkDownAlignColumns").constData(), QStringLiteral("桁揃えマークダウン(&A)"), {},
            [this] { menuEditCopy_MarkDownAlignColumnsClick(); });
        add(pMenu, name("Copy_CSV").constData(), QStringLiteral("CSV形式(&C)"), {}, [this] { menuEditCopy_CSVClick(); });
        add(pMenu, name("Copy_HTMLSource").constData(), QStringLiteral("HTMLソース(&H)"), {}, [this] { menuEditCopy_HTMLSourceClick(); });
        add(pMenu, name("Copy_Json").constData(), QStringLiteral("JSON形式(&J)"), {}, [this] { menuEditCopy_JsonClick(); });
        add(pMenu, name("Copy_DbUnit").constData(), QStringLiteral("DbUnit形式(&D)"), {}, [this] { menuEditCopy_DbUnitClick(); });
    };

    menuEdit = new QMenu(QStringLiteral("編集(&E)"), MainMenu);
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    // The Edit menu goes in front of the SQL menu, whose action serves as the insertion point.
    MainMenu->insertMenu(menuSql->menuAction(), menuEdit);
    add(menuEdit, "menuEditCut", QStringLiteral("切り取り(&X)"), {}, [this] { menuEditCutClick(); });
    add(menuEdit, "menuEditCopy", QStringLiteral("コピー(&C)"), {}, [this] { menuEditCopyClick(); });
    add(menuEdit, "menuEditPaste", QStringLiteral("貼り付け(&P)"), {}, [this] { menuEditPasteClick(); });
    add(menuEdit, "menuEditSelectAll", QStringLiteral("全て選択(&A)"), {}, [this] { menuEditSelectAllClick(); });
    menuEdit->addSeparator();
    add(menuEdit, "menuEditHtmlCopyDataSet", QStringLiteral("表示中の結果セット全体をコピー"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C), [this] { menuEditHtmlCopyDataSetClick(); });
    add(menuEdit, "menuEditHtmlCopyDataSetAll", QStringLiteral("全ての結果セット全体をコピー"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_C), [this] { menuEditHtmlCopyDataSetAllClick(); });
    menuEditCopyWithFormat = menuEdit->addMenu(QStringLiteral("レコードのコピー（その他のフォーマット指定）"));
    menuEditCopyWithFormat->setObjectName(QStringLiteral("menuEditCopyWithFormat"));
    // The prefix keeps the object names of the two format menus apart, although both sets of items
    // call the same handlers.
    addFormats(menuEditCopyWithFormat, QStringLiteral("menuEdit"));

    popmenuDBGrid = new QMenu(gridData);
    popmenuDBGrid->setObjectName(QStringLiteral("popmenuDBGrid"));
    add(popmenuDBGrid, "popmenuDBGridREcordCopy", QStringLiteral("レコードのコピー(&C)"), {}, [this] { popmenuDBGridREcordCopyClick(); });
    add(popmenuDBGrid, "popmenuDBGridREcordCut", QStringLiteral("レコードの切り取り(&X)"), {}, [this] { popmenuDBGridREcordCutClick(); });
    add(popmenuDBGrid, "popmenuDBGridPaste", QStringLiteral("レコードの貼り付け(&V)"), {}, [this] { popmenuDBGridPasteClick(); });
    add(popmenuDBGrid, "popmenuDBGridHtmlCopyDataSet", QStringLiteral("結果セット全体をコピー"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C), [this] { menuEditHtmlCopyDataSetClick(); });
    popmenuDBGridCopyWithFormat = popmenuDBGrid->addMenu(QStringLiteral("レコードのコピー（その他のフォーマット指定）"));
    popmenuDBGridCopyWithFormat->setObjectName(QStringLiteral("popmenuDBGridCopyWithFormat"));
    addFormats(popmenuDBGridCopyWithFormat, QStringLiteral("popmenuDBGrid"));
    // The INSERT format is added to the pop-up only and so stays outside addFormats.
    add(popmenuDBGridCopyWithFormat, "popmenuDBGridCopy_Insert", QStringLiteral("Insert文形式(&I)"), {},
        [this] { popmenuDBGridCopy_InsertClick(); });
    add(popmenuDBGrid, "popmenuDBGridCopyColumnName", QStringLiteral("列名のコピー"), {}, [this] { popmenuDBGridCopyColumnNameClick(); });
    popmenuDBGrid->addSeparator();

    // The value items act on the grid's cell by their keys too.
    QList<QAction *> keyed;
    // Items put in keyed get a second home on the grid itself at the end of this method. An item
    // that has a key but is left out of the list is not found by InputEventFilter, which walks the
    // grid's own actions.
    keyed << add(popmenuDBGrid, "popmenuDBGridInputDate", QStringLiteral("現在日付を入力する"), QKeySequence(Qt::CTRL | Qt::Key_D),
        [this] { popmenuDBGridInputDateClick(); });
    keyed << add(popmenuDBGrid, "popmenuDBGridInputDateTime", QStringLiteral("現在日時を入力する"), QKeySequence(Qt::CTRL | Qt::Key_T),
        [this] { popmenuDBGridInputDateTimeClick(); });
    // This item and the two Infinity items are kept in members because popmenuDBGridPopup hands
    // them to ShowSpecialDateItems, which needs the connection and the selected field of the
    // moment.
    popmenuDBGridInputZeroDate = add(popmenuDBGrid, "popmenuDBGridInputZeroDate", QStringLiteral("0000-00-00 を入力する"), {},
        [this] { popmenuDBGridInputZeroDateClick(); });
    popmenuDBGridInputInfinity = add(popmenuDBGrid, "popmenuDBGridInputInfinity", QStringLiteral("Infinity を入力する"), {},
        [this] { popmenuDBGridInputInfinityClick(); });
    popmenuDBGridInputNegativeInfinity = add(popmenuDBGrid, "popmenuDBGridInputNegativeInfinity",
        QStringLiteral("-Infinity を入力する"), {}, [this] { popmenuDBGridInputNegativeInfinityClick(); });
    popmenuDBGrid->addSeparator();
    popmenuNumericScale = add(popmenuDBGrid, "popmenuNumericScale", QStringLiteral("小数点以下0揃え（桁数付き数値項目）"), {},
        [this] { popmenuNumericScaleClick(); });
    // Qt flips the check mark by itself on a click. The mark is nevertheless set again from
    // m_bNumericScale whenever the menu opens, so the variable and not the action holds the state.
    popmenuNumericScale->setCheckable(true);
    popmenuDBGridFocusMarker = add(popmenuDBGrid, "popmenuDBGridFocusMarker", QStringLiteral("フォーカスセルと同じ値のセルを強調表示"), {},
        [this] { popmenuDBGridFocusMarkerClick(); });
    popmenuDBGridFocusMarker->setCheckable(true);
    add(popmenuDBGrid, "popmenuColorField", QStringLiteral("この項目で色分け"), {}, [this] { popmenuColorFieldClick(); });

    popmenuDBGridBlob = popmenuDBGrid->addMenu(QStringLiteral("バイナリ項目のエンコード"));
    popmenuDBGridBlob->setObjectName(QStringLiteral("popmenuDBGridBlob"));
    // The same name prefix and submenu are used again by CheckBinaryModeItems when the pop-up
    // opens, which marks the entry for the grid's current mode and encoding.
    ResultGridCommands::CreateBinaryModeItems(*popmenuDBGridBlob, QStringLiteral("popmenuDBGridBlob"),
        QStringLiteral("テキストで表示しない"), [this](TBinaryExpressionMode Mode, const TEncoding *pEncoding) {
            Guarded([&] { popmenuDBGridBlobModeClick(Mode, pEncoding); });
        });
    keyed << add(popmenuDBGrid, "popmenuDBGridAdjustWidth", QStringLiteral("カラムの幅を実データ幅に合わせて調整(&J)"),
        QKeySequence(Qt::CTRL | Qt::Key_J), [this] { popmenuDBGridAdjustWidthClick(); });
    add(popmenuDBGrid, "popmenuDBGridShowSql", QStringLiteral("SQL表示..."), {}, [this] { ShowDataSetSql(); });
    add(popmenuDBGrid, "popmenuDBGridExplain", QStringLiteral("SQLの実行計画(&E)  ..."), {},
        [this] { popmenuDBGridExplainClick(); });
    keyed << add(popmenuDBGrid, "popmenuDBMap", QStringLiteral("マップで表示"), QKeySequence(Qt::CTRL | Qt::Key_M),
        [this] { popmenuDBMapClick(); });
    popmenuDBGrid->addSeparator();

    popmenuDBGridExport = popmenuDBGrid->addMenu(QStringLiteral("エクスポート"));
    popmenuDBGridExport->setObjectName(QStringLiteral("popmenuDBGridExport"));
    AddExportItems(*popmenuDBGridExport, QStringLiteral("popmenuSqlExport"));

    for (QAction *pAction : keyed) {
        // Widget scope limits these keys to the grid. Ctrl+M, for instance, also belongs to a
        // window menu item, and a window-wide shortcut here would compete with it while the editor
        // has the focus.
        pAction->setShortcutContext(Qt::WidgetShortcut);
        gridData->addAction(pAction);
    }
    // The grid starts with the saved marker option and the window's own scale flag. From here on
    // the two click handlers keep grid and state in step.
    gridData->SetShowFocusMarker(GlobalOption().DBShowFocusMarker);
    gridData->SetNumericScale(m_bNumericScale);
    // Without this policy Qt does not emit customContextMenuRequested, and the connection below
    // would never open the pop-up.
    gridData->setContextMenuPolicy(Qt::CustomContextMenu);
    // aboutToShow fires before the menu is drawn, so the marks and the date items are up to date
    // when the user sees them.
    connect(popmenuDBGrid, &QMenu::aboutToShow, this, [this] { Guarded([this] { popmenuDBGridPopup(); }); });
    connect(gridData, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &Pos) { popmenuDBGrid->popup(gridData->mapToGlobal(Pos)); });
}

void TfrmSqlQuery::popmenuDBMapClick()
{
    // With no data set behind the grid the click does nothing. The selected rows and field are
    // passed along so that the map can start from them.
    if (TDataSet *pDataSet = dsTarget->DataSet())
        ShowGeometryOnMap(*pDataSet, gridData->SelectedRows(), gridData->SelectedField());
}

// ---- Copy ----

QString TfrmSqlQuery::CopyDataSetName()
{
    // The name is worked out from the SQL of the result now shown. The DbUnit and INSERT copies
    // both use it, so the two formats name the table alike.
    return SqlQueryExport::CopyDataSetName(m_Connection, ShownResultSql());
}

void TfrmSqlQuery::menuEditCopy_MarkDownClick()
{
    // The second argument is what separates the two Markdown commands: false here, true for the
    // variant with aligned columns.
    gridData->CopyToClipBoard_MD(true, false);
}

void TfrmSqlQuery::menuEditCopy_MarkDownAlignColumnsClick()
{
    gridData->CopyToClipBoard_MD(true, true);
}

void TfrmSqlQuery::menuEditCopy_CSVClick()
{
    gridData->CopyToClipBoard_CSV(true);
}

void TfrmSqlQuery::menuEditCopy_HTMLSourceClick()
{
    gridData->CopyToClipBoard_HTMLSource(true);
}

void TfrmSqlQuery::menuEditCopy_JsonClick()
{
    gridData->CopyToClipBoard_Json(true);
}

void TfrmSqlQuery::menuEditCopy_DbUnitClick()
{
    gridData->CopyToClipBoard_DBUnit(CopyDataSetName(), true);
}

void TfrmSqlQuery::popmenuDBGridCopy_InsertClick()
{
    // Text literals are quoted by the rules of the connection while it is open. Without a
    // connection, or after it has closed, the overload without quoting rules is used, so the copy
    // still works on a result that is only held in the grid.
    const QString sName = CopyDataSetName();
    if (m_Connection && m_Connection->Connected())
        gridData->CopyToClipBoard_InsertStatement(sName, true, SqlTextQuotingOf(*m_Connection));
    else
        gridData->CopyToClipBoard_InsertStatement(sName, true);
}

void TfrmSqlQuery::menuEditHtmlCopyDataSetClick()
{
    // False asks for the whole result set. The record copy passes true to the same method.
    gridData->CopyToClipboard(false, QString());
}

// Collects each open result set twice, as HTML and as plain text, and joins the pieces into one
// clipboard entry. Both lists grow together, so they hold the same sets in the same order.
void TfrmSqlQuery::menuEditHtmlCopyDataSetAllClick()
{
    QStringList ssHtml;
    QStringList ssText;
    for (size_t i = 0; i < m_DataSetList.size(); ++i) {
        const TDataSetData &data = *m_DataSetList[i];
        // Entries without a data set, or with a closed one, have no rows to offer and are passed
        // over.
        if (!data.DataSet || !data.DataSet->Active())
            continue;
        bool bDisplayLabel = false;
        bool bFieldName = false;
        TitleFlags(*data.DataSet, bDisplayLabel, bFieldName);
        // The number comes from the position in the whole list, not from the count of copied sets.
        // If the second of three untitled sets is closed, the others are still titled "No.1" and
        // "No.3".
        const QString sTitle = data.Title.isEmpty() ? QStringLiteral("No.%1").arg(i + 1) : data.Title;
        QString sText;
        // DataSetToHtml returns the HTML and fills sText with the plain form, so sText may be read
        // only after this call. The final line breaks go because the joins below add their own.
        ssHtml << WithoutFinalLineBreak(DataSetToHtml(*data.DataSet, sTitle, bDisplayLabel, bFieldName, m_bNumericScale, sText));
        ssText << WithoutFinalLineBreak(sText);
    }
    // The separator stands only between sets, and one line break ends the whole. Two texts "a" and
    // "b" give "a\r\nb\r\n" in the plain form.
    const QString sHtml = ssHtml.join(QStringLiteral("\r\n<br>\r\n")) + QStringLiteral("\r\n");
    const QString sText = ssText.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (GlobalOption().ClipboardWithHtmlFormat)
        HtmlToClipboard(sHtml, sText);
    else
        TKqClipboard::ToClipboard(sText);
}

void TfrmSqlQuery::popmenuDBGridREcordCopyClick()
{
    // The mode must be switched before the copy, which reads the cells while it lasts. The guard
    // sets vtemShort, not the former value, on every way out, including an exception, so that the
    // grid does not go on drawing in the copy's mode.
    m_ViewTextEventMode = vtemAll;
    const auto restore = qScopeGuard([this] { m_ViewTextEventMode = vtemShort; });
    gridData->CopyToClipboard(true, QString());
}

void TfrmSqlQuery::popmenuDBGridREcordCutClick()
{
    // A cut takes its cell texts in the same way as the copy and needs the same switch of mode.
    m_ViewTextEventMode = vtemAll;
    const auto restore = qScopeGuard([this] { m_ViewTextEventMode = vtemShort; });
    gridData->CutToClipboard();
}

void TfrmSqlQuery::popmenuDBGridPasteClick()
{
    gridData->PasteFromClipboard();
}

void TfrmSqlQuery::popmenuDBGridCopyColumnNameClick()
{
    if (!m_DataSet)
        return;
    // One line in field order, parted by tabs and without a final line break, so that it pastes as
    // a row of cells. The labels are used, which may differ from the field names.
    QStringList ssNames;
    for (int i = 0; i < m_DataSet->FieldCount(); ++i)
        ssNames << m_DataSet->Fields(i)->DisplayLabel();
    TKqClipboard::ToClipboard(ssNames.join(u'\t'));
}

void TfrmSqlQuery::menuEditCopyClick()
{
    memoSql->CopyToClipboard();
}

void TfrmSqlQuery::popmenuEditorCopy_PlainTextClick()
{
    // Puts the selected text on the clipboard directly, past the editor's copy command, for which
    // memoSqlProcessCommand would make the coloured form.
    TKqClipboard::ToClipboard(memoSql->selectedText());
}

void TfrmSqlQuery::menuEditCutClick()
{
    if (!memoSql->isReadOnly())
        memoSql->CutToClipboard();
}

void TfrmSqlQuery::menuEditPasteClick()
{
    if (!memoSql->isReadOnly())
        memoSql->PasteFromClipboard();
}

void TfrmSqlQuery::menuEditSelectAllClick()
{
    // The focus decides which control the command means: editor, filter box or grid. With the
    // focus elsewhere nothing is selected.
    if (memoSql->hasFocus())
        memoSql->selectAll();
    else if (memoFilter->hasFocus())
        memoFilter->selectAll();
    else if (gridData->hasFocus())
        gridData->SelectAll();
}

// ---- Grid pop-up ----

void TfrmSqlQuery::popmenuDBGridPopup()
{
    // Which date items fit depends on the connection and on the field under the cursor, so this
    // has to be worked out at every opening.
    ResultGridCommands::ShowSpecialDateItems(*popmenuDBGridInputZeroDate, *popmenuDBGridInputInfinity,
        *popmenuDBGridInputNegativeInfinity, m_Connection, gridData->SelectedField());
    popmenuNumericScale->setChecked(m_bNumericScale);
    popmenuDBGridFocusMarker->setChecked(GlobalOption().DBShowFocusMarker);
    ResultGridCommands::CheckBinaryModeItems(*popmenuDBGridBlob, gridData->BinaryExpressionMode(), gridData->BinaryEncoding());
}

void TfrmSqlQuery::popmenuDBGridAdjustWidthClick()
{
    if (dsTarget->DataSet() && dsTarget->DataSet()->Active())
        gridData->AdjustWidth(INT_MAX, INT_MAX);
}

void TfrmSqlQuery::popmenuDBGridInputDateClick()
{
    // The last argument tells date from date and time: false enters the date alone, true in the
    // handler below adds the time.
    ResultGridCommands::InputCurrentDate(m_DataSet, gridData->SelectedField(), false);
}

void TfrmSqlQuery::popmenuDBGridInputDateTimeClick()
{
    ResultGridCommands::InputCurrentDate(m_DataSet, gridData->SelectedField(), true);
}

void TfrmSqlQuery::popmenuDBGridInputZeroDateClick()
{
    ResultGridCommands::InputSpecialDate(m_DataSet, gridData->SelectedField(), SqlQueryExport::ZeroDateValue);
}

void TfrmSqlQuery::popmenuDBGridInputInfinityClick()
{
    ResultGridCommands::InputSpecialDate(m_DataSet, gridData->SelectedField(), SqlQueryExport::InfinityValue);
}

void TfrmSqlQuery::popmenuDBGridInputNegativeInfinityClick()
{
    ResultGridCommands::InputSpecialDate(m_DataSet, gridData->SelectedField(), SqlQueryExport::NegativeInfinityValue);
}

void TfrmSqlQuery::popmenuNumericScaleClick()
{
    // The flag belongs to this window and is not saved. It also steers the copy of all result
    // sets, which passes it to DataSetToHtml, so grid and clipboard show the same decimals.
    m_bNumericScale = !m_bNumericScale;
    gridData->SetNumericScale(m_bNumericScale);
    gridData->InvalidateGrid();
}

void TfrmSqlQuery::popmenuDBGridFocusMarkerClick()
{
    // Unlike the numeric scale this is a global option, so it is written back with SaveOption and
    // outlives the window.
    TKqOption &option = GlobalOption();
    option.DBShowFocusMarker = !option.DBShowFocusMarker;
    gridData->SetShowFocusMarker(option.DBShowFocusMarker);
    option.SaveOption();
    gridData->InvalidateGrid();
}

void TfrmSqlQuery::popmenuColorFieldClick()
{
    // A new choice replaces the former one, as the list is written with this single field. With no
    // field selected the earlier choice stays.
    if (TField *pField = gridData->SelectedField())
        m_sColorChiceFields = WriteDelimitedText({ pField->FieldName() }, u',', false);
    gridData->InvalidateGrid();
}

void TfrmSqlQuery::popmenuDBGridBlobModeClick(TBinaryExpressionMode Mode, const TEncoding *pEncoding)
{
    gridData->SetBinaryExpressionMode(Mode);
    // An encoding has a meaning only in the bemEncodingString mode. The other modes clear it, so
    // that no earlier choice lingers in the grid and gets ticked in the menu.
    gridData->SetBinaryEncoding(Mode == bemEncodingString ? pEncoding : nullptr);
    gridData->InvalidateGrid();
}
