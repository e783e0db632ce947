// The table editor's grid commands: the grid's pop-up menu and its enabling,
// binary display, quick date inputs, row colouring, focus marker and marker
// text, the sort triangle and title sorting, the grid's events (column enter,
// cell click, cell button, keys, double click), find on every tab and the
// orientation switch.
#include "table/ui/frmSqlTable.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "editor/ResultGridCommands.h"
#include "editor/SqlQueryExport.h"
#include "editor/SqlQueryResults.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/GeometrySupport.h"
#include "table/Runtime.h"
#include "table/TableCondition.h"
#include "table/TableGridRules.h"
#include "transfer/KqClipboard.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/FindDialog.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTabWidget>
#include <QToolButton>

#include <climits>

namespace {

const QString kAllSearched = QStringLiteral("全て検索しました。");

// nSince is a GetTickCount64 stamp, not a duration. With an interval of 400 ms and a stamp of
// 10000, 10399 is still within the time and 10400 is not.
bool WithinDoubleClickTime(qint64 nSince)
{
    return qint64(GetTickCount64()) - nSince < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

} // namespace

// ---- Creation

void TfrmSqlTable::CreateGridCommands()
{
    // Makes one item owned by its menu and appends it, so the order of the calls below is the
    // order in the pop-up. With an empty fnRun the item is connected to nothing.
    const auto add = [this](QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                         const std::function<void()> &fnRun) {
        auto *pAction = new QAction(sCaption, pMenu);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        if (fnRun)
            connect(pAction, &QAction::triggered, this, [fnRun] { GuardHandler(fnRun); });
        pMenu->addAction(pAction);
        return pAction;
    };
    // The copy items of the Edit menu's twins come back in the menu's order.
    const QList<QAction *> copyItems = popmenuDBGrid->actions();
    // removeAction takes an item out without deleting it. The pointers stay in copyItems until
    // moveBack puts them in again, and an item that no moveBack call names stays out of the
    // pop-up. The loop runs over the copy because the menu's own list shrinks meanwhile.
    for (QAction *pAction : copyItems)
        popmenuDBGrid->removeAction(pAction);
    // A submenu appears in its parent as an action, and the name may be set on the QMenu rather
    // than on that action, so both are compared.
    const auto moveBack = [this, &copyItems](const char *pName) {
        for (QAction *pAction : copyItems)
            if (pAction->objectName() == QLatin1String(pName)
                || (pAction->menu() && pAction->menu()->objectName() == QLatin1String(pName)))
                popmenuDBGrid->addAction(pAction);
    };

    // Keys that act on the grid's cell while the pop-up is closed.
    QList<QAction *> keyed;
    keyed << add(popmenuDBGrid, "popmenuDBGridAdjustWidth", QStringLiteral("カラムの幅を実データ幅に合わせて調整(&J)"),
        QKeySequence(Qt::CTRL | Qt::Key_J), [this] { popmenuDBGridAdjustWidthClick(); });
    keyed << add(popmenuDBGrid, "popmenuDBGridInputDate", QStringLiteral("現在日付を入力する"), QKeySequence(Qt::CTRL | Qt::Key_D),
        [this] { popmenuDBGridInputDateClick(); });
    keyed << add(popmenuDBGrid, "popmenuDBGridInputDateTime", QStringLiteral("現在日時を入力する"),
        QKeySequence(Qt::CTRL | Qt::Key_T), [this] { popmenuDBGridInputDateTimeClick(); });
    moveBack("popmenuSetNull");
    // Its key belongs to the Edit menu's item; the pop-up only names it.
    if (QAction *pSetNull = popmenuDBGrid->findChild<QAction *>(QStringLiteral("popmenuSetNull")))
        pSetNull->setText(pSetNull->text() + QStringLiteral("\tShift+Del"));
    // The three special values share one handler and differ in the double they pass. The items are
    // kept as members because popmenuDBGridPopup decides at each opening which of them suit the
    // field and the connection.
    popmenuDBGridInputZeroDate = add(popmenuDBGrid, "popmenuDBGridInputZeroDate", QStringLiteral("0000-00-00 を入力する"), {},
        [this] { popmenuDBGridInputSpecialDateClick(SqlQueryExport::ZeroDateValue); });
    popmenuDBGridInputInfinity = add(popmenuDBGrid, "popmenuDBGridInputInfinity", QStringLiteral("Infinity を入力する"), {},
        [this] { popmenuDBGridInputSpecialDateClick(SqlQueryExport::InfinityValue); });
    popmenuDBGridInputNegativeInfinity = add(popmenuDBGrid, "popmenuDBGridInputNegativeInfinity",
        QStringLiteral("-Infinity を入力する"), {},
        [this] { popmenuDBGridInputSpecialDateClick(SqlQueryExport::NegativeInfinityValue); });
    popmenuDBGrid->addSeparator();
    moveBack("popmenuCutRecord");
    moveBack("popmenuCopyRecord");
    moveBack("popmenuCopyWithFormat");
    moveBack("popmenuPasteRecord");
    add(popmenuDBGrid, "popmenuDBGridCopyColumnName", QStringLiteral("列名のコピー"), {},
        [this] { popmenuDBGridCopyColumnNameClick(); });
    QAction *pWhole = add(popmenuDBGrid, "popmenuDBGridHtmlCopyDataSet", QStringLiteral("結果セット全体をコピー"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C), {});
    pWhole->setVisible(false);
    pWhole->setEnabled(false);
    popmenuDBGrid->addSeparator();
    // Shown with its key; the key itself belongs to the Table menu's item.
    add(popmenuDBGrid, "popmenuDBGridChangeOrientation", QStringLiteral("グリッドの縦横切り替え"), QKeySequence(Qt::CTRL | Qt::Key_U),
        [this] { ChangeOrientationClick(); });
    add(popmenuDBGrid, "popmenuDBGridSort", QStringLiteral("条件とソートの指定(&S)..."), {}, [this] { menuTableConditionClick(); });
    add(popmenuDBGrid, "popmenuSetFieldVisible", QStringLiteral("列の表示・非表示..."), {},
        [this] { menuTableSetFieldVisibleClick(); });
    // The tick is not the state here: popmenuNumericScaleClick flips m_bNumericScale, and
    // popmenuDBGridPopup sets the tick from it.
    popmenuNumericScale = add(popmenuDBGrid, "popmenuNumericScale", QStringLiteral("小数点以下0揃え（桁数付き数値項目）"), {},
        [this] { popmenuNumericScaleClick(); });
    popmenuNumericScale->setCheckable(true);
    popmenuDBGrid->addSeparator();
    add(popmenuDBGrid, "popmenuDBGridFilter", QStringLiteral("この項目をフィルタに設定(&F)"), {},
        [this] { popmenuDBGridFilterClick(false); });
    add(popmenuDBGrid, "popmenuDBGridFilterAdd", QStringLiteral("この項目をフィルタに追加(&A)"), {},
        [this] { popmenuDBGridFilterClick(true); });
    add(popmenuDBGrid, "popmenuColorFields", QStringLiteral("この項目で色分け"), {}, [this] { popmenuColorFieldsClick(); });
    popmenuDBGridFocusMarker = add(popmenuDBGrid, "popmenuDBGridFocusMarker",
        QStringLiteral("フォーカスセルと同じ値のセルを強調表示"), {}, [this] { popmenuDBGridFocusMarkerClick(); });
    popmenuDBGridFocusMarker->setCheckable(true);
    popmenuDBGridBlob = popmenuDBGrid->addMenu(QStringLiteral("バイナリ項目のエンコード"));
    popmenuDBGridBlob->setObjectName(QStringLiteral("popmenuDBGridBlob"));
    // The shared helper makes these items without going through add, so the callback brings its
    // own GuardHandler.
    ResultGridCommands::CreateBinaryModeItems(*popmenuDBGridBlob, QStringLiteral("popmenuDBGridBlob"),
        QStringLiteral("テキストとして表示しない"), [this](TBinaryExpressionMode Mode, const TEncoding *pEncoding) {
            GuardHandler([&] { BinaryExpressionModeClick(Mode, pEncoding); });
        });
    keyed << add(popmenuDBGrid, "popmenuDBMap", QStringLiteral("マップで表示"), QKeySequence(Qt::CTRL | Qt::Key_M),
        [this] { popmenuDBMapClick(); });
    // Registered on the grid, the keys work while the grid or its cell editor has the focus.
    // Ctrl+D typed in the filter editor, which is not a child of the grid, therefore enters no
    // date into a cell.
    for (QAction *pAction : keyed) {
        pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        gridData->addAction(pAction);
    }
    connect(popmenuDBGrid, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { popmenuDBGridPopup(); }); });

    // The Table menu's items of the grid, before the comment editor.
    const auto tableItem = [this](const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                               const std::function<void()> &fnRun) {
        auto *pAction = new QAction(sCaption, menuTable);
        pAction->setObjectName(QLatin1String(pName));
        // A key needs the action on the form as well as in the menu; with this context it then
        // works wherever the focus is inside the form, and not in other windows. Items without a
        // key are in the menu alone.
        if (!Shortcut.isEmpty()) {
            pAction->setShortcut(Shortcut);
            pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(pAction);
        }
        connect(pAction, &QAction::triggered, this, [fnRun] { GuardHandler(fnRun); });
        // Each call inserts just before menuTableEditComment, so the items appear in the order of
        // the calls.
        menuTable->insertAction(menuTableEditComment, pAction);
        return pAction;
    };
    // This item is the live owner of Ctrl+U. The pop-up's twin is left out of keyed, because Qt
    // treats one key with two active owners as ambiguous and triggers neither.
    menuTableChangeOrientation = tableItem("menuTableChangeOrientation", QStringLiteral("グリッドの縦横切り替え"),
        QKeySequence(Qt::CTRL | Qt::Key_U), [this] { ChangeOrientationClick(); });
    menuColorChoice = tableItem("menuColorChoice", QStringLiteral("行の色分け..."), {}, [this] { menuColorChoiceClick(); });
    menuColorChoiceCancel
        = tableItem("menuColorChoiceCancel", QStringLiteral("行の色分け解除"), {}, [this] { menuColorChoiceCancelClick(); });
    menuTableSoftDeleteDisabler = tableItem("menuTableSoftDeleteDisabler", QStringLiteral("論理削除行をグレー表示(&D)"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), [this] { menuTableSoftDeleteDisablerClick(); });
    // Qt toggles a checkable action before it emits triggered, so menuTableSoftDeleteDisablerClick
    // already sees the new state.
    menuTableSoftDeleteDisabler->setCheckable(true);
    menuTableSoftDeleteCondition = tableItem("menuTableSoftDeleteCondition",
        QStringLiteral("論理削除行をグレー表示する条件式 ..."), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_D),
        [this] { menuTableSoftDeleteConditionClick(); });
    menuTable->insertSeparator(menuTableEditComment);

    // The Edit menu's find items.
    menuEdit->addSeparator();
    const auto editItem = [this](const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                              const std::function<void()> &fnRun) {
        // Unlike the grid's keys, these belong to the form, because find also has to work on the
        // source tab and on the tabs with string grids.
        QAction *pAction = menuEdit->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(pAction);
        connect(pAction, &QAction::triggered, this, [fnRun] { GuardHandler(fnRun); });
        return pAction;
    };
    menuEditFind = editItem("menuEditFind", QStringLiteral("検索(&F)..."), QKeySequence(Qt::CTRL | Qt::Key_F),
        [this] { menuEditFindClick(); });
    menuEditFindNext
        = editItem("menuEditFindNext", QStringLiteral("次を検索(&N)"), QKeySequence(Qt::Key_F3), [this] { menuEditFindNextClick(true); });
    menuEditFindPriv = editItem("menuEditFindPriv", QStringLiteral("前を検索(&P)"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
        [this] { menuEditFindNextClick(false); });

    FindDialog = new TFindDialog(this);
    FindDialog->setObjectName(QStringLiteral("FindDialog"));
    // Case and whole words are not offered because FindDialogFind passes on just the text, the
    // direction and whether this is the first search.
    FindDialog->SetHideMatchCase(true);
    FindDialog->SetHideWholeWord(true);
    FindDialog->SetSearchDown(true);
    // Besides the dialog, menuEditFindNextClick calls this too, so F3 and the dialog's button take
    // the same path.
    FindDialog->OnFind = [this] { GuardHandler([this] { FindDialogFind(); }); };
    connect(FindDialog, &QDialog::finished, this, [] {
        if (QWidget *pMain = ShellServices().MainWindow().MainWindow())
            pMain->activateWindow();
    });

    // The source tab's search panel.
    pnlSearch = new QWidget(m_Sheets[shSource]);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto *pSearch = new QHBoxLayout(pnlSearch);
    pSearch->setContentsMargins(2, 2, 2, 2);
    auto *pNext = new QPushButton(QStringLiteral("次を検索"), pnlSearch);
    pNext->setObjectName(QStringLiteral("BitBtn1"));
    auto *pPrior = new QPushButton(QStringLiteral("前を検索"), pnlSearch);
    pPrior->setObjectName(QStringLiteral("BitBtn2"));
    auto *pClose = NewToolButton(pnlSearch, "btSearchPanelClose", QStringLiteral("×"), QString());
    pSearch->addWidget(pNext);
    pSearch->addWidget(pPrior);
    pSearch->addStretch(1);
    pSearch->addWidget(pClose);
    pnlSearch->hide();
    // The cast is unchecked, so the source sheet must have a box layout. Index 0 puts the panel
    // ahead of what is already there.
    static_cast<QBoxLayout *>(m_Sheets[shSource]->layout())->insertWidget(0, pnlSearch);
    // The second argument of NextSearch means backwards: false for the next match here, true for
    // the previous one below.
    connect(pNext, &QPushButton::clicked, this, [this] { GuardHandler([this] { NextSearch(false, false, memoSource); }); });
    connect(pPrior, &QPushButton::clicked, this, [this] { GuardHandler([this] { NextSearch(false, true, memoSource); }); });
    connect(pClose, &QToolButton::clicked, pnlSearch, &QWidget::hide);

    // The toolbar's own buttons of this part.
    btSoftDeleteCondition = NewToolButton(pnlToolbar, "btSoftDeleteCondition", QStringLiteral("条件式"),
        QStringLiteral("論理削除行をグレー表示する条件式"));
    btSoftDeleteCondition->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *pAdjust = NewToolButton(pnlToolbar, "btAdjustWidth", QStringLiteral("幅調整"),
        QStringLiteral("カラムの幅を実データ幅に合わせて調整 (Ctrl+J)"));
    auto *pOrientation = NewToolButton(pnlToolbar, "btChageOrientation", QStringLiteral("縦横切替"),
        QStringLiteral("グリッドの縦横切り替え (Ctrl+U)"));
    if (auto *pBar = qobject_cast<QBoxLayout *>(pnlToolbar->layout())) {
        pBar->insertWidget(pBar->indexOf(ckSoftDeleteDisabler) + 1, btSoftDeleteCondition);
        // Taken after the condition button went in, since that can shift the label. Both inserts
        // use the same index, so the later one comes first: with nAt 7 the order ends as width
        // button 7, orientation button 8, record count 9.
        const int nAt = pBar->indexOf(lbRecordCount);
        pBar->insertWidget(nAt, pOrientation);
        pBar->insertWidget(nAt, pAdjust);
    }
    // A window narrower than the toolbar scrolls the toolbar rather than
    // pushing the grid and the filter panel out of sight.
    auto *pToolbarScroll = new QScrollArea(m_Sheets[shData]);
    pToolbarScroll->setObjectName(QStringLiteral("scrToolbar"));
    pToolbarScroll->setFrameShape(QFrame::NoFrame);
    pToolbarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pToolbarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // replaceWidget hands back the old layout item, which the caller must delete; the toolbar
    // itself lives on. This has to come before setWidget, which reparents the toolbar and so takes
    // it out of the layout, leaving nothing to replace.
    delete m_Sheets[shData]->layout()->replaceWidget(pnlToolbar, pToolbarScroll);
    pToolbarScroll->setWidget(pnlToolbar);
    // Lets the toolbar grow with the window; once the area is narrower than the toolbar's minimum,
    // the horizontal bar appears.
    pToolbarScroll->setWidgetResizable(true);
    // The height of the scroll bar is reserved even while it is hidden, so its appearance does not
    // cover the buttons: a toolbar of 30 and a bar of 16 give 46.
    pToolbarScroll->setFixedHeight(
        pnlToolbar->sizeHint().height() + pToolbarScroll->horizontalScrollBar()->sizeHint().height());
    IMainWindowService &main = ShellServices().MainWindow();
    main.LoadPicture(pAdjust, QStringLiteral("frmSqlQuery"), QStringLiteral("btAdjustWidth"));
    main.LoadPicture(pOrientation, QStringLiteral("Common"), QStringLiteral("change_orientation"));
    connect(pAdjust, &QToolButton::clicked, this, [this] { GuardHandler([this] { popmenuDBGridAdjustWidthClick(); }); });
    connect(pOrientation, &QToolButton::clicked, this, [this] { GuardHandler([this] { ChangeOrientationClick(); }); });
    connect(btSoftDeleteCondition, &QToolButton::clicked, this,
        [this] { GuardHandler([this] { menuTableSoftDeleteConditionClick(); }); });
    // A click on the box triggers the menu item, whose handler copies its state back to the box.
    // There is no loop, as setChecked does not emit clicked.
    connect(ckSoftDeleteDisabler, &QCheckBox::clicked, menuTableSoftDeleteDisabler, &QAction::trigger);
    // With a null receiver this drops the connections made to the signal so far, so it must stand
    // before the new connect; otherwise an earlier handler would run beside txMarkerChange.
    disconnect(txMarker, &QLineEdit::textChanged, nullptr, nullptr);
    connect(txMarker, &QLineEdit::textChanged, this, [this] { GuardHandler([this] { txMarkerChange(); }); });

    // Rows are selected by the mouse (copy, cut and delete of the selected
    // rows; the top-left cell selects them all).
    gridData->SetMultiSelect(true);

    // The grid's events.
    gridData->OnBkColorChoice = [this](TKVDBGridCore *, TDataSet *pDataSet, TField *, TViewTextEventMode, TColor &Color) {
        // Both sources of row colour are read at the moment of painting. A handler that changes
        // the condition or the colour fields therefore just has to invalidate the grid.
        ResultGridCommands::RowColor(*m_SoftDeleteDisabler, m_sColorChiceFields, pDataSet, Color);
    };
    gridData->OnTitleClick = [this](TColumn *pColumn) { GuardHandler([&] { gridDataTitleClick(pColumn); }); };
    gridData->OnDblClick = [this](TCustomGrid *, int X, int Y) { GuardHandler([&] { gridDataDblClick(X, Y); }); };
    gridData->OnCellClick = [this](TColumn *pColumn) { GuardHandler([&] { gridDataCellClick(pColumn); }); };
    gridData->OnColEnter = [this](TKVDBGridCore *) { GuardHandler([this] { gridDataColEnter(); }); };
    gridData->OnEditButtonClick = [this](TKVDBGridCore *) { GuardHandler([this] { gridDataEditButtonClick(); }); };
    gridData->OnDrawColumnCell = [this](TKVDBGrid *, const QRect &Rect, int, TColumn *pColumn, TGridDrawState) {
        gridDataDrawColumnCell(Rect, pColumn);
    };
    gridData->OnKeyDown = [this](TCustomGrid *, int &Key, Qt::KeyboardModifiers Shift) {
        // Starts as false, so a handler that fails before it answers leaves the key to the grid.
        // Setting Key to 0 is how a handled key is withheld from it.
        bool bConsumed = false;
        GuardHandler([&] { bConsumed = gridDataKeyDown(Key, Shift); });
        if (bConsumed)
            Key = 0;
    };
    gridData->OnMouseDown = [this](TCustomGrid *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        // Cell 0, 0 is the corner where the indicator column meets the title row.
        const TGridHit hit = gridData->HitTest(X, Y);
        if (Button == Qt::LeftButton && hit.Kind == ghCell && hit.Col == 0 && hit.Row == 0)
            GuardHandler([this] { gridData->SelectAll(); });
    };
    gridData->installEventFilter(this);
    // Leaving the grid (not for its own cell editor) puts the time format back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *pOld, QWidget *pNow) {
        // The cell editor is a descendant of the grid, so moving into it does not count as
        // leaving. A null pNow, as when the application loses the focus, does.
        const auto inGrid = [this](const QWidget *p) { return p && (p == gridData || gridData->isAncestorOf(p)); };
        if (inGrid(pOld) && !inGrid(pNow))
            ResultGridCommands::CellTimeFormat(nullptr);
    });
}

// ---- Pop-up

void TfrmSqlTable::popmenuDBGridPopup()
{
    // The ticks and the visible items are worked out at each opening, as the field, the connection
    // and the options can change in between. The focus marker's option is global, so its tick can
    // be out of date when the form did not change it itself.
    ResultGridCommands::ShowSpecialDateItems(*popmenuDBGridInputZeroDate, *popmenuDBGridInputInfinity,
        *popmenuDBGridInputNegativeInfinity, m_Connection, gridData->SelectedField());
    popmenuNumericScale->setChecked(m_bNumericScale);
    popmenuDBGridFocusMarker->setChecked(GlobalOption().DBShowFocusMarker);
    ResultGridCommands::CheckBinaryModeItems(*popmenuDBGridBlob, gridData->BinaryExpressionMode(), gridData->BinaryEncoding());
}

void TfrmSqlTable::popmenuDBGridAdjustWidthClick()
{
    TDataSet *pDataSet = dsTarget->DataSet();
    if (pDataSet && pDataSet->Active())
        gridData->AdjustWidth(INT_MAX, INT_MAX);
}

void TfrmSqlTable::popmenuDBGridInputDateClick()
{
    // The last argument chooses between the date alone (false) and the date with the time (true,
    // in the handler below).
    ResultGridCommands::InputCurrentDate(dsTarget->DataSet(), gridData->SelectedField(), false);
}

void TfrmSqlTable::popmenuDBGridInputDateTimeClick()
{
    ResultGridCommands::InputCurrentDate(dsTarget->DataSet(), gridData->SelectedField(), true);
}

void TfrmSqlTable::popmenuDBGridInputSpecialDateClick(double dValue)
{
    ResultGridCommands::InputSpecialDate(dsTarget->DataSet(), gridData->SelectedField(), dValue);
}

void TfrmSqlTable::popmenuDBGridCopyColumnNameClick()
{
    const TDataSet &dataSet = RequireDataSet();
    QStringList ssNames;
    // Goes by the data set's fields, not the grid's columns, so both the order and the selection
    // are the data set's. Labels ID, NAME and AGE give one line with two tabs, which a spreadsheet
    // pastes into three cells.
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        ssNames << dataSet.Fields(i)->DisplayLabel();
    TKqClipboard::ToClipboard(ssNames.join(u'\t'));
}

void TfrmSqlTable::ChangeOrientationClick()
{
    gridData->SetOrientation(gridData->Orientation() == goHorizontal ? goVertical : goHorizontal);
}

void TfrmSqlTable::popmenuNumericScaleClick()
{
    m_bNumericScale = !m_bNumericScale;
    gridData->SetNumericScale(m_bNumericScale);
    gridData->InvalidateGrid();
}

void TfrmSqlTable::popmenuColorFieldsClick()
{
    const TField *pField = gridData->SelectedField();
    if (!pField)
        return;
    // Replaces an earlier choice of fields rather than adding to it; the colours follow at the
    // next painting.
    m_sColorChiceFields = pField->FieldName();
    gridData->InvalidateGrid();
}

void TfrmSqlTable::menuColorChoiceClick()
{
    TDataSet &dataSet = RequireDataSet();
    ShellServices().MainWindow().ShowFieldChoiceColor(gridData, dataSet, m_sColorChiceFields);
    gridData->InvalidateGrid();
}

void TfrmSqlTable::menuColorChoiceCancelClick()
{
    // Ends the colouring by value alone. The grey of soft-deleted rows comes from
    // m_SoftDeleteDisabler and stays.
    m_sColorChiceFields.clear();
    gridData->InvalidateGrid();
}

void TfrmSqlTable::popmenuDBGridFocusMarkerClick()
{
    TKqOption &option = GlobalOption();
    // The option is global and saved at once, while SetShowFocusMarker here reaches this form's
    // grid alone.
    option.DBShowFocusMarker = !option.DBShowFocusMarker;
    popmenuDBGridFocusMarker->setChecked(option.DBShowFocusMarker);
    gridData->SetShowFocusMarker(option.DBShowFocusMarker);
    option.SaveOption();
    gridData->InvalidateGrid();
}

void TfrmSqlTable::BinaryExpressionModeClick(TBinaryExpressionMode Mode, const TEncoding *pEncoding)
{
    // An encoding has a meaning in the encoding mode alone. In the other modes the grid and the
    // filter both get null, the same rule that btFilterApplyClick follows.
    const TEncoding *pUsed = Mode == bemEncodingString ? pEncoding : nullptr;
    gridData->SetBinaryExpressionMode(Mode);
    gridData->SetBinaryEncoding(pUsed);
    // The filter compares binary values in the text the grid shows.
    m_FilterRuntime->SetBinaryExpressionMode(Mode);
    m_FilterRuntime->SetBinaryEncoding(pUsed);
    gridData->InvalidateGrid();
}

void TfrmSqlTable::popmenuDBMapClick()
{
    if (TDataSet *pDataSet = dsTarget->DataSet())
        ShowGeometryOnMap(*pDataSet, gridData->SelectedRows(), gridData->SelectedField());
}

void TfrmSqlTable::txMarkerChange()
{
    ResultGridCommands::ApplyMarker(*txMarker, *gridData);
}

// ---- Sorting by the titles

void TfrmSqlTable::gridDataDrawColumnCell(const QRect &Rect, TColumn *pColumn)
{
    QPainter *pCanvas = gridData->Canvas();
    const TField *pField = pColumn ? pColumn->Field() : nullptr;
    // Just the first sort key gets a triangle, so a column that sorts second or later is left
    // unmarked.
    if (!pCanvas || !pField || m_SortKeys->ItemCount() == 0)
        return;
    const TSortKey *pKey = m_SortKeys->Items(0);
    if (pKey->ColumnName.compare(pField->FieldName(), Qt::CaseInsensitive) != 0)
        return;
    // QRect::right() is the last pixel inside, so 1 is added to get the edge: a cell at 100 with
    // width 80 has right() 179 and its edge at 180.
    const std::array<QPoint, 3> corners = SortMarkerCorners(Rect.right() + 1, Rect.top(), gridData->PixelsPerInch(),
        gridData->Orientation() == goVertical, pKey->Desc);
    // The pen and brush set here must not carry over into what the grid paints next.
    pCanvas->save();
    const QColor marker(0x7F, 0x87, 0x8F);
    pCanvas->setPen(marker);
    pCanvas->setBrush(marker);
    pCanvas->drawPolygon(corners.data(), int(corners.size()));
    pCanvas->restore();
}

void TfrmSqlTable::gridDataTitleClick(TColumn *pColumn)
{
    const TField *pField = pColumn ? pColumn->Field() : nullptr;
    if (!pField)
        return;
    // A single click on a title just records its time; sorting takes a second press within the
    // double-click time. The first press comes through OnTitleClick, the second through
    // gridDataDblClick.
    if (WithinDoubleClickTime(m_nGridDataTitleClick)) {
        if (!IsSortableFieldType(pField->DataType())) {
            AppMessageBox(QStringLiteral("このデータ型ではソートは行えません"), MB_OK);
            return;
        }
        // The key list changes before the refresh, so that the refreshed rows can follow the new
        // order.
        m_SortKeys->AddTop(pField->FieldName(), false);
        TableRefresh(true);
    }
    // Also set after a sort, which lets gridDataDblClick tell that a title has just been pressed.
    m_nGridDataTitleClick = qint64(GetTickCount64());
}

void TfrmSqlTable::gridDataDblClick(int X, int Y)
{
    // The second press of a double click arrives as the double click alone.
    if (TColumn *pTitle = ResultGridCommands::TitleColumnAt(*gridData, X, Y)) {
        gridDataTitleClick(pTitle);
        return;
    }
    const TGridHit hit = gridData->HitTest(X, Y);
    // A title was pressed a moment ago, so this double click belongs to it and must not start
    // editing in the cell now under the mouse.
    if (WithinDoubleClickTime(m_nGridDataTitleClick))
        return;
    // Indicator cells hold no field value, so a double click there does not lead to editing.
    if (hit.Kind == ghCell && !gridData->IsIndicatorCell(hit.Col, hit.Row))
        menuEditEditModeClick();
}

// ---- Grid events

void TfrmSqlTable::gridDataColEnter()
{
    TDataSet *pDataSet = dsTarget->DataSet();
    const TField *pField = gridData->SelectedField();
    if (!pDataSet || !pDataSet->Active() || !pField)
        return;
    IMainWindowService &main = ShellServices().MainWindow();
    // Index counts from 0 and the status bar from 1: the third field, PRICE, has index 2 and shows
    // as "3: PRICE".
    main.SetStatusBarText(1, QString::number(pField->Index() + 1) + QStringLiteral(": ") + pField->FieldName());
    // Without a dictionary the text is set to empty, so the caption of the column left behind does
    // not linger.
    main.SetStatusBarText(2, m_dicCaptions ? m_dicCaptions->Get(pField->FieldName()) : QString());
    main.FollowBlobEditor(dsTarget, pField->FieldName());
}

void TfrmSqlTable::gridDataCellClick(TColumn *pColumn)
{
    // The format set here lasts until another cell click or until the focus leaves the grid, where
    // the focusChanged handler passes null.
    ResultGridCommands::CellTimeFormat(pColumn ? pColumn->Field() : nullptr);
}

void TfrmSqlTable::gridDataEditButtonClick()
{
    TField *pField = gridData->SelectedField();
    TDataSet *pDataSet = dsTarget->DataSet();
    if (!pField || !pDataSet)
        return;
    // The helper is shared with other grids and cannot know this form's blob command, so it gets
    // it as a callback.
    ResultGridCommands::EditButtonClick(*pDataSet, *pField, [this] { menuEditBlobClick(); });
}

bool TfrmSqlTable::gridDataKeyDown(int nKey, Qt::KeyboardModifiers Shift)
{
    // Enter counts only without Ctrl, Alt, Shift or Meta. The keypad modifier is left out of the
    // mask on purpose of the test, so Enter on the keypad passes as well.
    const bool bEnter = (nKey == Qt::Key_Return || nKey == Qt::Key_Enter)
        && !(Shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier));
    if (!bEnter)
        return false;
    const TField *pField = gridData->SelectedField();
    if (pField && IsBinaryField(*pField)) {
        // Shown beside the grid, which keeps the focus.
        ShellServices().MainWindow().ShowBlobEditor(dsTarget, pField->FieldName());
        return true;
    }
    // A field that is not binary goes to the edit mode; returning true keeps the grid from acting
    // on the same Enter again.
    menuEditEditModeClick();
    return true;
}

// ---- Find

void TfrmSqlTable::menuEditFindClick()
{
    if (pageMain->currentWidget() == m_Sheets[shSource]) {
        // The panel appears just when StartSearch reports success, so a cancelled search leaves
        // the tab as it was.
        if (StartSearch(false, memoSource))
            pnlSearch->show();
        return;
    }
    // Tag 0 marks the next search as the first one, which may match the current cell itself.
    FindDialog->Tag = 0;
    FindDialog->Execute();
}

void TfrmSqlTable::menuEditFindNextClick(bool bDown)
{
    if (pageMain->currentWidget() == m_Sheets[shSource]) {
        // NextSearch asks whether to go backwards, hence the negation.
        NextSearch(false, !bDown, memoSource);
        return;
    }
    if (FindDialog->FindText().isEmpty())
        return;
    // FindDialogFind reads the direction from the dialog, so it is stored there before the call.
    // Calling OnFind directly also works while the dialog is closed.
    FindDialog->SetSearchDown(bDown);
    FindDialog->OnFind();
}

void TfrmSqlTable::FindDialogFind()
{
    // Read before Tag is set to 1: the first search after opening starts at the current cell, and
    // later ones start just past it, so they do not find the same match again.
    const bool bFirst = FindDialog->Tag == 0;
    FindDialog->Tag = 1;
    const QString sText = FindDialog->FindText();
    const bool bDown = FindDialog->SearchDown();
    QWidget *pSheet = pageMain->currentWidget();
    if (pSheet == m_Sheets[shData]) {
        FindInData(sText, bDown, bFirst);
        return;
    }
    // A grid that was not created is null and skipped; the one that lies on the current tab is
    // searched.
    for (TStringGrid *pGrid : { gridField, gridIndex, gridFk, gridFkPk, gridExtendProperty })
        if (pGrid && pSheet && pSheet->isAncestorOf(pGrid)) {
            FindInGrid(*pGrid, sText, bDown, bFirst);
            return;
        }
}

bool TfrmSqlTable::FindInData(const QString &sText, bool bDown, bool bFirst)
{
    TDataSet *pDataSet = dsTarget->DataSet();
    if (!pDataSet || !pDataSet->Active() || sText.isEmpty())
        return false;
    const TField *pSelected = gridData->SelectedField();
    int nField = pSelected ? pSelected->Index() : 0;
    bool bFound = false;
    // Keeps the grid from following the records that the search visits. EnableControls has to run
    // on the error path too, or the grid would stay cut off from the data set.
    pDataSet->DisableControls();
    try {
        // nField goes in as the column to start from and comes back as the column of the match.
        // The negated bFirst asks to skip the current cell.
        bFound = SearchDataSet(*pDataSet, sText, bDown, !bFirst, nField);
    } catch (...) {
        pDataSet->EnableControls();
        throw;
    }
    pDataSet->EnableControls();
    if (!bFound) {
        AppMessageBox(kAllSearched, MB_OK);
        return false;
    }
    // The search has already moved the data set to the matching row, so just the column is left to
    // set.
    gridData->SetSelectedField(pDataSet->Fields(nField));
    gridData->setFocus();
    return true;
}

bool TfrmSqlTable::FindInGrid(TStringGrid &Grid, const QString &sText, bool bDown, bool bFirst)
{
    if (sText.isEmpty())
        return false;
    // Only the letters a to z change case.
    const auto upper = [](QString s) {
        // Subtracting 32 turns a (97) into A (65). Accented and full-width letters are untouched
        // and must match exactly.
        for (QChar &ch : s)
            if (ch >= u'a' && ch <= u'z')
                ch = QChar(ch.unicode() - 32);
        return s;
    };
    const QString sWanted = upper(sText);
    const int nFirstRow = Grid.FixedRows();
    const int nFirstCol = Grid.FixedCols();
    const int nLastCol = Grid.ColCount() - 1;
    // Held to the data cells, so the fixed title rows and columns are neither a starting point nor
    // searched.
    int c = std::max(Grid.Col(), nFirstCol);
    int r = std::max(Grid.Row(), nFirstRow);
    // Skips the starting cell alone: the flag is cleared after one step, and the cells that follow
    // are tested.
    bool bSkip = !bFirst;
    while (r >= nFirstRow && r < Grid.RowCount()) {
        if (!bSkip && upper(Grid.Cells(c, r)).contains(sWanted)) {
            Grid.SetRow(r);
            Grid.SetCol(c);
            Grid.setFocus();
            return true;
        }
        bSkip = false;
        c += bDown ? 1 : -1;
        // Moves on to the neighbouring row at its near end. With data columns 1 to 3, going down
        // from row 2, column 3 leads to row 3, column 1; going up from row 2, column 1 leads to
        // row 1, column 3.
        if (c > nLastCol || c < nFirstCol) {
            r += bDown ? 1 : -1;
            c = bDown ? nFirstCol : nLastCol;
        }
    }
    // The search does not wrap round. The grid's cursor is set on a match alone, so here it still
    // stands where it was.
    AppMessageBox(kAllSearched, MB_OK);
    return false;
}
