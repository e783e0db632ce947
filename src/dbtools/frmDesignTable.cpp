/*
 * Lets the user design a table in tabbed grids and turns the design into DDL that is shown in an
 * SQL editor or executed on the connection. ShowEx must come first: it binds the connection, loads
 * an existing table or leaves the grids blank, and adds the option page for the database product.
 * DDLAndRun then validates the grids, gathers them with the fields and trigger sources into a
 * request, and prepares a TDesignTableRun on a worker before it shows or executes the statements.
 * Row edits go through free functions that see a grid as a cell table. The window can disappear
 * during a wait, so the running code holds a QPointer to it and tests that before touching
 * members.
 */
#include "dbtools/frmDesignTable.h"

#include "core/AppMessageBox.h"
#include "core/DateTimeUtils.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/FKList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "dbtools/DesignTableLoad.h"
#include "dbtools/frDesignTableOption.h"
#include "editor/frmSqlQuery.h"
#include "er/model/ERHelper.h"
#include "settings/KqOption.h"
#include "shell/CatalogWait.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/IndexTypeCombo.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>

namespace {

const QString kCaption = QStringLiteral("テーブル設計（再作成）");
const QString kReadOnly = QStringLiteral("読み取り専用の場合、DDLの生成はできますが実行はできません。");
const QString kConfirmCreate = QStringLiteral("テーブルを作成してよろしいですか？");
// The message texts break lines with a bare CR, and the code that joins names or reports onto them
// uses the same character.
const QString kConfirmRebuild
    = QStringLiteral("テーブル構造を変更（削除して再作成）してよろしいですか？\r\rテーブル構造の変更（削除して再作成）は様々な理"
                     "由で失敗することがあります。失敗した場合、手動でテーブルを修正する必要があります。");
const QString kRowsLost = QStringLiteral("引き継ぐ値が指定された列がないため、テーブルの再作成で既存の %1 "
                                         "行のデータはすべて失われます。よろしいですか？");
const QString kTriggersLost = QStringLiteral("次のトリガーはソースを取得できないため、テーブルの再作成で失われます。よろしいです"
                                             "か？");
const QString kSucceeded = QStringLiteral("テーブル構造の変更に成功しました。");
const QString kErrorsReported = QStringLiteral("DDLの実行がすべて終了しましたが、一部のDDLでエラーが報告されています。SQLエディタ"
                                               "でDDLが表示されるので確認してください。");
const QString kStopReport
    = QStringLiteral("テーブル構造の変更中にエラーが発生しました。DDLを表示します。状態を確認し、修復してください。");
const QString kOrgKept = QStringLiteral("・元テーブルはそのまま残っています。");
const QString kTempExists = QStringLiteral("・一時テーブルが作成されています。");
const QString kNewFilled = QStringLiteral("・新テーブルが作成され、データが移行されています。ただし完全な状態ではありません。");
const QString kShowDDL = QStringLiteral("テーブル構造の変更中にエラーが発生しました。DDLを表示しますか？");
// %1 takes the stage at which the run stopped and %2 the object it was working on; ReportStop
// fills both.
const QString kStoppedAt = QStringLiteral("・エラーが発生した処理: %1 - %2");
const QString kGoBackFailed = QStringLiteral("・元の状態に戻す処理で次のエラーが発生しました。");
const QString kDependents = QStringLiteral("次のオブジェクトはテーブルに依存しているため、削除して再作成されます。");
const QString kCreateFailed = QStringLiteral("テーブル構造の作成中にエラーが発生しました。");
const QString kRunning = QStringLiteral("DDLを実行中... %1 / %2 (Escで中断)");
const QString kPasteHint = QStringLiteral("Excelの定義書などから範囲貼り付けができます。");

// A grid seen as a cell table.
class TGridCells : public IDesignCellTable
{
public:
    // Keeps a reference and no copy, so the grid must outlive the adapter. The adapters here are
    // locals or temporaries inside one call, which makes them cheap to create wherever a free
    // function needs the cells.
    explicit TGridCells(TCtrlGrid &Grid)
        : m_Grid(Grid)
    {
    }
    int ColCount() const override { return m_Grid.ColCount(); }
    int RowCount() const override { return m_Grid.RowCount(); }
    void SetRowCount(int nRowCount) override { m_Grid.SetRowCount(nRowCount); }
    // A cell past the last column or row reads as empty text. This matters because ShowEx and
    // LoadFromDatabase shorten some grids: with the OldValue column cut off for a new table,
    // reading that column gives an empty string. Just the upper bounds are tested, so indexes have
    // to start from 0.
    QString Cell(int nCol, int nRow) const override
    {
        return nCol < m_Grid.ColCount() && nRow < m_Grid.RowCount() ? m_Grid.Cells(nCol, nRow) : QString();
    }
    // Writing outside the grid is silently dropped, which mirrors the reading side. To add rows,
    // SetRowCount has to be called before the cells are set.
    void SetCell(int nCol, int nRow, const QString &sText) override
    {
        if (nCol < m_Grid.ColCount() && nRow < m_Grid.RowCount())
            m_Grid.SetCells(nCol, nRow, sText);
    }
    int CurrentCol() const override { return m_Grid.Col(); }
    int CurrentRow() const override { return m_Grid.Row(); }
    void SetCurrent(int nCol, int nRow) override
    {
        m_Grid.SetRow(nRow);
        m_Grid.SetCol(nCol);
    }

private:
    TCtrlGrid &m_Grid;
};

// The index grid draws its type cells as their names.
class TIndexGrid : public TCtrlGrid
{
public:
    using TCtrlGrid::TCtrlGrid;

protected:
    // The cell keeps the stored type value, and IndexTypeName translates it at paint time alone,
    // so code reading Cells still gets the raw value. The title row, the other columns and a
    // missing canvas go to the base class.
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override
    {
        QPainter *pCanvas = Canvas();
        if (ACol != DesignIndex::Type || ARow < 1 || !pCanvas) {
            TCtrlGrid::DrawCell(ACol, ARow, ARect, AState);
            return;
        }
        // The base drawing is skipped for this cell, so the background has to be painted here,
        // with the palette's base colour when the grid has no valid colour of its own.
        pCanvas->fillRect(ARect, Color().isValid() ? Color() : palette().color(QPalette::Base));
        pCanvas->setPen(palette().color(QPalette::WindowText));
        pCanvas->drawText(ARect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, IndexTypeName(Cells(ACol, ARow)));
    }
};

// Creates a combo box to serve as a cell editor. It starts hidden because a child widget would
// otherwise appear at the grid's corner when the window is shown; it is registered afterwards
// through the grid's Ctrls().
QComboBox *CellCombo(QWidget *pParent, const char *pName, bool bEditable)
{
    auto *pCombo = new QComboBox(pParent);
    pCombo->setObjectName(QLatin1String(pName));
    pCombo->setEditable(bEditable);
    pCombo->hide();
    return pCombo;
}

QToolButton *Button(QWidget *pParent, const char *pName, const QString &sCaption, QBoxLayout *pLayout)
{
    auto *pButton = new QToolButton(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setText(sCaption);
    pButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pLayout->addWidget(pButton);
    return pButton;
}

void LoadIcon(QWidget *pButton, const char *pItem)
{
    ShellServices().MainWindow().LoadPicture(pButton, QStringLiteral("Common"), QLatin1String(pItem));
}

// Fills the grid from row 1 and column 1 on, leaving the titles and the number column untouched.
// Item 0 of a row's list lands in column 1, and a list shorter than the grid gives empty cells.
void SetRows(TCtrlGrid &Grid, const QList<QStringList> &lstRows)
{
    // One title row plus the data, but at least one data row to type into: no rows gives 2, three
    // rows give 4. The blank row is also written, so text from an earlier load does not stay
    // behind.
    Grid.SetRowCount(std::max<int>(2, int(lstRows.size()) + 1));
    for (int r = 1; r < Grid.RowCount(); ++r)
        for (int c = 1; c < Grid.ColCount(); ++c)
            Grid.SetCells(c, r, r - 1 < lstRows.size() ? lstRows.at(r - 1).value(c - 1) : QString());
}

} // namespace

TfrmDesignTable::TfrmDesignTable(IDocumentHost *pHost, QWidget *pParent)
    : TfrmKqMdiClientBase(pHost, pParent)
    , NewSqlEditor([](TKqExConnection *pConnection) {
        // The default way to get an editor asks the main window for one. If that window is not a
        // TfrmSqlEx, the answer is null, which ShowScript handles.
        auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
        return pMain ? qobject_cast<TfrmSqlQuery *>(pMain->NewSqlEditor(pConnection)) : nullptr;
    })
    , m_OrgFkList(std::make_shared<TFKList>())
    , m_OrgFkPkList(std::make_shared<TFKList>())
{
    setObjectName(QStringLiteral("frmDesignTable"));
    SetCaption(kCaption);
    CreateControls();
}

TfrmDesignTable::~TfrmDesignTable() = default;

QList<QMenu *> TfrmDesignTable::DocumentMenus() const
{
    return { menuDesignTable };
}

IDesignTableOption *TfrmDesignTable::OptionFrame() const
{
    return m_frOption;
}

// Builds the widgets in dependency order: the tab control before the pages that take it as parent,
// the grids before the cell editors living inside them, and the rule combos before SetRuleLists
// fills them. Nothing here needs a connection; what depends on the product follows in ShowEx.
void TfrmDesignTable::CreateControls()
{
    auto *pLayout = new QVBoxLayout(this);
    auto *pHeader = new QGridLayout;
    cmbSchemaList = new QComboBox(this);
    cmbSchemaList->setObjectName(QStringLiteral("cmbSchemaList"));
    cmbSchemaList->setMinimumWidth(160);
    txTableName = new QLineEdit(this);
    txTableName->setObjectName(QStringLiteral("txTableName"));
    ckTemporary = new QCheckBox(QStringLiteral("テンポラリテーブル"), this);
    ckTemporary->setObjectName(QStringLiteral("ckTemporary"));
    txTableComment = new QLineEdit(this);
    txTableComment->setObjectName(QStringLiteral("txTableComment"));
    txPkName = new QLineEdit(this);
    txPkName->setObjectName(QStringLiteral("txPkName"));
    btDDL = new QPushButton(QStringLiteral("DDL生成(&D)"), this);
    btDDL->setObjectName(QStringLiteral("btDDL"));
    btRun = new QPushButton(QStringLiteral("再作成"), this);
    btRun->setObjectName(QStringLiteral("btRun"));
    // The button starts hidden, while the menu action reaches the same handler.
    btRun->hide();
    pHeader->addWidget(new QLabel(QStringLiteral("スキーマ名"), this), 0, 0);
    pHeader->addWidget(cmbSchemaList, 0, 1);
    pHeader->addWidget(new QLabel(QStringLiteral("テーブル名"), this), 0, 2);
    pHeader->addWidget(txTableName, 0, 3);
    pHeader->addWidget(ckTemporary, 0, 4);
    pHeader->addWidget(new QLabel(QStringLiteral("テーブルコメント"), this), 1, 0);
    pHeader->addWidget(txTableComment, 1, 1, 1, 3);
    pHeader->addWidget(new QLabel(QStringLiteral("主キー制約名"), this), 2, 0);
    pHeader->addWidget(txPkName, 2, 1);
    pHeader->addWidget(btDDL, 0, 5, 2, 1);
    pHeader->addWidget(btRun, 2, 5);
    pHeader->setColumnStretch(3, 1);
    pLayout->addLayout(pHeader);

    pageMain = new QTabWidget(this);
    pageMain->setObjectName(QStringLiteral("pageMain"));
    // The order of the titles fixes the column numbers: the first title is column 1, so the
    // DesignColumn constants and the row lists from the loader must follow the same order. The
    // same holds for the index, check and foreign key pages below.
    sheetColumns = CreateGridPage(gridColumns, dgkColumns,
        { QStringLiteral("列物理名"), QStringLiteral("データ型"), QStringLiteral("必須"), QStringLiteral("主キー"),
            QStringLiteral("デフォルト式"), QStringLiteral("DDLオプション"), QStringLiteral("コメント"),
            QStringLiteral("引き継ぐ値(式)") },
        true);
    sheetIndex = CreateGridPage(gridIndex, dgkIndex,
        { QStringLiteral("物理名"), QStringLiteral("タイプ"), QStringLiteral("列定義"),
            QStringLiteral("CREATE INDEX オプション") },
        true);
    sheetOption = new QWidget(pageMain);
    sheetOption->setObjectName(QStringLiteral("sheetOption"));
    sheetCheck = CreateGridPage(gridCheck, dgkCheck, { QStringLiteral("制約名"), QStringLiteral("正当条件式") }, false);
    sheetFk = CreateGridPage(gridFk, dgkFk,
        { QStringLiteral("外部キー名"), QStringLiteral("カラムリスト"), QStringLiteral("参照先テーブル名"),
            QStringLiteral("参照先カラムリスト"), QStringLiteral("ON DELETE"), QStringLiteral("ON UPDATE") },
        false);
    sheetFkPk = CreateGridPage(gridFkPk, dgkFkPk,
        { QStringLiteral("外部キー名"), QStringLiteral("カラムリスト"), QStringLiteral("参照元テーブル名"),
            QStringLiteral("参照元カラムリスト"), QStringLiteral("ON DELETE"), QStringLiteral("ON UPDATE") },
        false);
    sheetTrigger = CreateTriggerPage();
    pageMain->addTab(sheetColumns, QStringLiteral("列定義"));
    pageMain->addTab(sheetIndex, QStringLiteral("インデックスとユニーク制約"));
    pageMain->addTab(sheetOption, QStringLiteral("オプション"));
    pageMain->addTab(sheetCheck, QStringLiteral("チェック制約"));
    pageMain->addTab(sheetFk, QStringLiteral("外部キー"));
    pageMain->addTab(sheetFkPk, QStringLiteral("外部キー(PK側)"));
    pageMain->addTab(sheetTrigger, QStringLiteral("トリガー"));
    pageMain->setCurrentWidget(sheetColumns);
    pLayout->addWidget(pageMain, 1);

    // Cell controls.
    cmbDataType = CellCombo(gridColumns, "cmbDataType", true);
    ckRequired = new TCheckBoxCell(gridColumns);
    ckRequired->setObjectName(QStringLiteral("ckRequired"));
    ckRequired->hide();
    ckRequired->SetCheckColor(palette().color(QPalette::WindowText));
    ckRequired->SetColor(palette().color(QPalette::Base));
    // Offers a blank entry for a column outside the key and the positions 1 to 30. The combo is
    // editable, so a higher position can still be typed.
    cmbPkPosition = CellCombo(gridColumns, "cmbPkPosition", true);
    cmbPkPosition->addItem(QString());
    for (int i = 1; i <= 30; ++i)
        cmbPkPosition->addItem(QString::number(i));
    cmbOldValue = CellCombo(gridColumns, "cmbOldValue", true);
    gridColumns->Ctrls().Add(DesignColumn::DataType, -1, cmbDataType);
    gridColumns->Ctrls().Add(DesignColumn::Required, -1, ckRequired, QStringLiteral("0"));
    gridColumns->Ctrls().Add(DesignColumn::Key, -1, cmbPkPosition);
    gridColumns->Ctrls().Add(DesignColumn::OldValue, -1, cmbOldValue);
    cmbIndexType = new TIndexTypeCombo(gridIndex);
    cmbIndexType->setObjectName(QStringLiteral("cmbIndexType"));
    cmbIndexType->hide();
    gridIndex->Ctrls().Add(DesignIndex::Type, -1, cmbIndexType);
    cmbFkDelete = CellCombo(gridFk, "cmbFkDelete", true);
    cmbFkUpdate = CellCombo(gridFk, "cmbFkUpdate", true);
    cmbFkPkDelete = CellCombo(gridFkPk, "cmbFkPkDelete", true);
    cmbFkPkUpdate = CellCombo(gridFkPk, "cmbFkPkUpdate", true);
    gridFk->Ctrls().Add(DesignFk::DeleteRule, -1, cmbFkDelete);
    gridFk->Ctrls().Add(DesignFk::UpdateRule, -1, cmbFkUpdate);
    gridFkPk->Ctrls().Add(DesignFk::DeleteRule, -1, cmbFkPkDelete);
    gridFkPk->Ctrls().Add(DesignFk::UpdateRule, -1, cmbFkPkUpdate);
    // Gives the rule combos a starting content that does not depend on a product. LoadFromDatabase
    // replaces it once the connection's product is known.
    const TDesignRuleLists rules = DesignRuleLists(dpOther, true);
    SetRuleLists(rules.ssDeleteRules, rules.ssUpdateRules);
    menuDesignTable = new QMenu(QStringLiteral("テーブル設計(&D)"), this);
    menuDesignTable->setObjectName(QStringLiteral("menuDesignTable"));
    menuDesignTableDDL = menuDesignTable->addAction(QStringLiteral("DDL生成(&D)"));
    menuDesignTableDDL->setObjectName(QStringLiteral("menuDesignTableDDL"));
    menuDesignTableRun = menuDesignTable->addAction(QStringLiteral("実行"));
    menuDesignTableRun->setObjectName(QStringLiteral("menuDesignTableRun"));
    // Button and menu action share one handler each. The work runs inside GuardHandler because
    // Validate reports a faulty design by throwing, and an exception must not escape into Qt's
    // event loop.
    const auto generate = [this] { GuardHandler([this] { DDLAndRun(false); }); };
    const auto run = [this] { GuardHandler([this] { menuDesignTableRunClick(); }); };
    connect(btDDL, &QPushButton::clicked, this, generate);
    connect(menuDesignTableDDL, &QAction::triggered, this, generate);
    connect(btRun, &QPushButton::clicked, this, run);
    connect(menuDesignTableRun, &QAction::triggered, this, run);
    LoadIcon(btDDL, "ok");

    // The rows made with the grids have no numbers yet. The two foreign key grids are not numbered
    // here.
    for (TCtrlGrid *pGrid : { gridColumns, gridIndex, gridCheck })
        GridNumbering(pGrid);
}

// Builds one tab page with its row buttons and grid, and stores the grid in the member passed by
// reference. The foreign key kinds get no add button, and the arrows appear only when bMoveButtons
// is set. The caller adds the page to the tab control.
QWidget *TfrmDesignTable::CreateGridPage(
    TCtrlGrid *&Grid, TDesignGridKind Kind, const QStringList &ssTitles, bool bMoveButtons)
{
    // Indexed by the kind's numeric value, so the order must match TDesignGridKind, as in Grid and
    // Sheet. The name also forms the object names: dgkFk gives sheetFk, btDeleteFk and gridFk.
    static const char *const kNames[] = { "Columns", "Index", "Check", "Fk", "FkPk" };
    const QString sName = QLatin1String(kNames[Kind]);
    auto *pPage = new QWidget(pageMain);
    pPage->setObjectName(QStringLiteral("sheet") + sName);
    auto *pLayout = new QVBoxLayout(pPage);
    auto *pButtons = new QHBoxLayout;
    const QByteArray name = sName.toLatin1();
    QToolButton *pAdd = nullptr;
    if (Kind == dgkColumns || Kind == dgkIndex || Kind == dgkCheck) {
        pAdd = Button(pPage, ("btAdd" + name).constData(),
            Kind == dgkColumns ? QStringLiteral("カラムの追加") : QStringLiteral("追加"), pButtons);
        LoadIcon(pAdd, "plus");
    }
    QToolButton *pDelete = Button(pPage, ("btDelete" + name).constData(),
        Kind == dgkColumns ? QStringLiteral("カラム削除") : QStringLiteral("削除"), pButtons);
    LoadIcon(pDelete, "minus");
    QToolButton *pUp = nullptr;
    QToolButton *pDown = nullptr;
    if (bMoveButtons) {
        pUp = Button(pPage, ("btUp" + name).constData(), QStringLiteral("↑"), pButtons);
        pDown = Button(pPage, ("btDown" + name).constData(), QStringLiteral("↓"), pButtons);
        LoadIcon(pUp, "up");
        LoadIcon(pDown, "down");
    }
    QToolButton *pPaste = Button(pPage, ("btPaste" + name).constData(), QStringLiteral("範囲貼り付け"), pButtons);
    pPaste->setToolTip(kPasteHint);
    LoadIcon(pPaste, "editpaste");
    pButtons->addStretch(1);
    pLayout->addLayout(pButtons);

    auto *pGrid = Kind == dgkIndex ? new TIndexGrid(pPage) : new TCtrlGrid(pPage);
    Grid = pGrid;
    pGrid->setObjectName(QStringLiteral("grid") + sName);
    // Column 0 is the fixed number column, so eight titles make nine columns. The title list below
    // gets an empty first entry for the same reason.
    pGrid->SetColCount(int(ssTitles.size()) + 1);
    pGrid->SetRowCount(2);
    pGrid->SetFixedCols(1);
    pGrid->SetFixedRows(1);
    pGrid->SetOptions(pGrid->Options() | goColSizing | goEditing | goTabs);
    pGrid->SetColTitles(QStringList { QString() } + ssTitles);
    pGrid->SetColWidths(0, 32);
    for (int c = 1; c < pGrid->ColCount(); ++c)
        pGrid->SetColWidths(c, c == 1 ? 160 : 130);
    pGrid->SetDefaultRowHeight(20);
    pGrid->SetAutoExtend(true);
    pGrid->OnExtendRow = [this, Kind](TCtrlGrid *pExtended) {
        if (Kind == dgkColumns || Kind == dgkIndex)
            GridNumbering(pExtended);
    };
    // A line may be removed automatically only while another data row remains and the line is
    // empty by the rule of its kind. With 2 rows, the title and one data row, the answer is no, so
    // there is always a row left for input.
    pGrid->OnAutoLineDeleteQuery = [Kind](TCtrlGrid *pQueried, int nRow, bool &CanDelete) {
        TGridCells cells(*pQueried);
        CanDelete = pQueried->RowCount() > 2 && DesignRowEmpty(Kind, cells, nRow);
    };
    pLayout->addWidget(pGrid, 1);

    // Wraps a button's work so that exceptions are caught and the grid gets the focus back after
    // success. Work is copied into the returned handler, because the handler is called long after
    // this function and its locals are gone. The current row is read inside Work, so it is the row
    // at the time of the click.
    const auto command = [pGrid](const std::function<void()> &Work) {
        return [pGrid, Work] {
            GuardHandler([pGrid, &Work] {
                Work();
                pGrid->setFocus();
            });
        };
    };
    if (pAdd)
        connect(pAdd, &QToolButton::clicked, this, command([this, pGrid] { GridInsertRow(pGrid, pGrid->Row()); }));
    connect(pDelete, &QToolButton::clicked, this, command([this, pGrid] { GridDeleteRow(pGrid, pGrid->Row()); }));
    if (pUp)
        connect(pUp, &QToolButton::clicked, this, command([this, pGrid] { GridUpRow(pGrid, pGrid->Row()); }));
    if (pDown)
        connect(pDown, &QToolButton::clicked, this, command([this, pGrid] { GridDownRow(pGrid, pGrid->Row()); }));
    connect(pPaste, &QToolButton::clicked, this, command([this, pGrid] {
        GridPaste(pGrid, QApplication::clipboard()->text());
        GridNumbering(pGrid);
    }));
    return pPage;
}

// Builds the trigger list with its source editor. List row i belongs to m_ssTriggerSources[i], so
// adding and deleting must change both together; m_nTriggerShown tells whose source the editor
// holds, with -1 for none. The editor stays disabled until a trigger is clicked.
QWidget *TfrmDesignTable::CreateTriggerPage()
{
    auto *pPage = new QWidget(pageMain);
    pPage->setObjectName(QStringLiteral("sheetTrigger"));
    auto *pLayout = new QHBoxLayout(pPage);
    auto *pLeft = new QVBoxLayout;
    pLeft->addWidget(new QLabel(QStringLiteral("トリガー一覧"), pPage));
    listTrigger = new QListWidget(pPage);
    listTrigger->setObjectName(QStringLiteral("listTrigger"));
    pLeft->addWidget(listTrigger, 1);
    auto *pButtons = new QHBoxLayout;
    QToolButton *pAdd = Button(pPage, "btAddTrigger", QStringLiteral("追加"), pButtons);
    QToolButton *pDelete = Button(pPage, "btDeleteTrigger", QStringLiteral("削除"), pButtons);
    LoadIcon(pAdd, "plus");
    LoadIcon(pDelete, "minus");
    pLeft->addLayout(pButtons);
    pLayout->addLayout(pLeft);
    auto *pRight = new QVBoxLayout;
    lbTrigger = new QLabel(QStringLiteral("トリガー定義"), pPage);
    lbTrigger->setObjectName(QStringLiteral("lbTrigger"));
    memoTrigger = new TCodeAssistEditor(pPage);
    memoTrigger->setObjectName(QStringLiteral("memoTrigger"));
    lbTrigger->setEnabled(false);
    memoTrigger->setEnabled(false);
    memoTrigger->installEventFilter(this);
    pRight->addWidget(lbTrigger);
    pRight->addWidget(memoTrigger, 1);
    pLayout->addLayout(pRight, 1);

    connect(pAdd, &QToolButton::clicked, this, [this] {
        // Clicking a tool button need not move the focus, so the text being edited is saved here
        // explicitly.
        StoreTriggerSource();
        listTrigger->addItem(QStringLiteral("New Trigger"));
        m_ssTriggerSources << QStringLiteral("create or replace trigger NEW_TRIGGER");
    });
    connect(pDelete, &QToolButton::clicked, this, [this] {
        // A list can have a current row that is not selected, so both are checked before anything
        // is deleted.
        const int nRow = listTrigger->currentRow();
        if (nRow < 0 || !listTrigger->currentItem()->isSelected())
            return;
        // takeItem hands the item's ownership to the caller, so it has to be deleted here.
        delete listTrigger->takeItem(nRow);
        m_ssTriggerSources.removeAt(nRow);
        // Must be reset before the sources are stored again. After row 1 of three is deleted, the
        // old row 2 sits at index 1, and a stale index would overwrite its source with the
        // editor's text.
        m_nTriggerShown = -1;
        memoTrigger->setText(QString());
        memoTrigger->setEnabled(false);
        lbTrigger->setEnabled(false);
    });
    connect(listTrigger, &QListWidget::itemClicked, this, [this] { listTriggerClick(); });
    // Leaving the editor keeps its text as the shown trigger's source.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *pOld, QWidget *) {
        if (pOld == memoTrigger || (pOld && memoTrigger->isAncestorOf(pOld)))
            StoreTriggerSource();
    });
    return pPage;
}

// Saves the old trigger before switching. If m_nTriggerShown changed first, the text of the
// trigger just left would be written to the one just clicked.
void TfrmDesignTable::listTriggerClick()
{
    StoreTriggerSource();
    const int nRow = listTrigger->currentRow();
    if (nRow < 0 || nRow >= m_ssTriggerSources.size())
        return;
    m_nTriggerShown = nRow;
    memoTrigger->setText(m_ssTriggerSources.at(nRow));
    memoTrigger->setEnabled(true);
    lbTrigger->setEnabled(true);
}

// Copies the editor's text back to the trigger it shows, and does nothing when none is shown.
// Calling it repeatedly does no harm, so it runs before anything that switches triggers or reads
// the sources.
void TfrmDesignTable::StoreTriggerSource()
{
    if (m_nTriggerShown >= 0 && m_nTriggerShown < m_ssTriggerSources.size())
        m_ssTriggerSources[m_nTriggerShown] = memoTrigger->text();
}

// Maps a kind to its grid by position, so the array must keep the enumerator order. The const_cast
// removes just the const added by the array's element type; the grids themselves are not const
// objects.
TCtrlGrid *TfrmDesignTable::Grid(TDesignGridKind Kind) const
{
    const TCtrlGrid *const grids[] = { gridColumns, gridIndex, gridCheck, gridFk, gridFkPk };
    return const_cast<TCtrlGrid *>(grids[Kind]);
}

QWidget *TfrmDesignTable::Sheet(TDesignGridKind Kind) const
{
    QWidget *const sheets[] = { sheetColumns, sheetIndex, sheetCheck, sheetFk, sheetFkPk };
    return sheets[Kind];
}

void TfrmDesignTable::HideGridControls()
{
    for (TCtrlGrid *pGrid : { gridColumns, gridIndex, gridCheck, gridFk, gridFkPk })
        pGrid->ControlHide();
}

// Replaces the choices of both foreign key grids. The combos are cleared first, so a second call
// leaves no entries from the first.
void TfrmDesignTable::SetRuleLists(const QStringList &ssDelete, const QStringList &ssUpdate)
{
    for (QComboBox *pCombo : { cmbFkDelete, cmbFkPkDelete }) {
        pCombo->clear();
        pCombo->addItems(ssDelete);
    }
    for (QComboBox *pCombo : { cmbFkUpdate, cmbFkPkUpdate }) {
        pCombo->clear();
        pCombo->addItems(ssUpdate);
    }
}

void TfrmDesignTable::FormActivate()
{
    ShellServices().FormAppearance().ApplyForm(this);
    ShellServices().FormAppearance().ApplyEditor(memoTrigger);
    const TKqOption &option = GlobalOption();
    QFont font = btDDL->font();
    if (!option.GenFormFontName.isEmpty())
        font.setFamily(option.GenFormFontName);
    // The generate button is drawn a fifth larger than the form font, rounded to a whole point:
    // size 10 gives 12, and 9 gives 10.8 and so 11. A size of 0 or less keeps the button's present
    // size.
    if (option.GenFormFontSize > 0)
        font.setPointSize(int(std::lround(option.GenFormFontSize * 1.2)));
    btDDL->setFont(font);
}

// Reacts to the window's own connection and ignores others. The pointer is cleared before close,
// so that nothing running during or after the closing uses the connection; DDLAndRun and AddGrants
// return early when it is null.
void TfrmDesignTable::ConnectionClosing(TKqExConnection &Connection)
{
    if (&Connection == m_Connection) {
        m_Connection = nullptr;
        close();
    }
}

// Opens the designer for an existing table, or for a new one when the name is empty. The
// connection is stored before the loading and the option frame, which both dereference it. A null
// connection throws before any state changes.
void TfrmDesignTable::ShowEx(TKqExConnection *pConnection, const QString &sOrgFullTableName)
{
    if (!pConnection)
        throw EVelqError(QStringLiteral("The table designer needs a connection."));
    TKqExConnection &c = *pConnection;
    // A read-only connection still allows DDL to be generated, so just the run button is disabled.
    // The menu action stays enabled and is stopped in menuDesignTableRunClick.
    if (c.IsReadOnly()) {
        btRun->setEnabled(false);
        ShellServices().MainWindow().SetStatusBarText(0, kReadOnly);
    }
    m_Connection = pConnection;
    m_sOrgFullTableName = sOrgFullTableName;
    // The list is shared with the worker, which may still write to it after the wait was broken
    // off; a plain local would be gone by then. LoadFromDatabase and DDLAndRun hold their results
    // the same way.
    const auto schemas = std::make_shared<QStringList>();
    WaitForCatalogWork(c, [schemas, &c] { *schemas = c.CreateSchemaList(); });
    cmbSchemaList->clear();
    // The blank first entry stands for no schema. The list must be complete before
    // LoadFromDatabase, which looks up the table's schema in it.
    cmbSchemaList->addItem(QString());
    cmbSchemaList->addItems(*schemas);
    // A new table has no old values to carry over, so cutting the column count to OldValue removes
    // that column and leaves those before it.
    if (!sOrgFullTableName.isEmpty())
        LoadFromDatabase();
    else
        gridColumns->SetColCount(DesignColumn::OldValue);
    cmbSchemaList->setEnabled(c.IsSupport(dbfSchema));
    const TDesignProduct product = DesignProductOf(c.VendorOp());
    ckTemporary->setEnabled(product == dpOracle || product == dpDB2);
    cmbDataType->clear();
    cmbDataType->addItems(TERHelper::CreateDataTypes(c));
    CreateOptionFrame();
    m_frOption->Init(sheetOption, c, sOrgFullTableName);
    show();
}

// Chooses the option page by product. The vendor family is tested as well, so a connection of the
// PostgreSQL family gets the PostgreSQL page even when its product is not dpPostgreSQL. Everything
// unmatched gets the base page. ShowEx calls Init on the result.
void TfrmDesignTable::CreateOptionFrame()
{
    const TDBVendorOp *pVendor = m_Connection->VendorOp();
    const TDesignProduct product = DesignProductOf(pVendor);
    if (product == dpOracle)
        m_frOption = new TfrDesignTableOption_Oracle(this);
    else if (product == dpDB2)
        m_frOption = new TfrDesignTableOption_DB2(this);
    else if (product == dpPostgreSQL || (pVendor && pVendor->VendorFamily() == dvfPostgreSQL72))
        m_frOption = new TfrDesignTableOption_PostgreSQL(this);
    else if (product == dpMySQL)
        m_frOption = new TfrDesignTableOption_MySQL(this);
    else
        m_frOption = new TfrDesignTableOption_Base(this);
}

// Reads the definition on a worker and then fills the widgets on the calling thread, since Qt
// widgets may not be touched from another one. The original foreign key lists are kept beside the
// grids, so that the request carries both the old and the edited state.
void TfrmDesignTable::LoadFromDatabase()
{
    TKqExConnection &c = *m_Connection;
    const auto loaded = std::make_shared<TDesignTableDefinition>();
    WaitForCatalogWork(c, [loaded, &c, sName = m_sOrgFullTableName] { *loaded = LoadDesignTable(c, sName); });
    const TDesignTableDefinition &d = *loaded;
    // A schema missing from the list leaves the blank entry selected.
    const int nSchema = cmbSchemaList->findText(d.sSchema);
    if (nSchema >= 0)
        cmbSchemaList->setCurrentIndex(nSchema);
    txTableName->setText(d.sTableName);
    ckTemporary->setChecked(d.bTemporary);
    txTableComment->setText(d.sTableComment);
    SetRows(*gridColumns, d.lstColumns);
    cmbOldValue->clear();
    cmbOldValue->addItems(d.ssOldColumns);
    GridNumbering(gridColumns);
    txPkName->setEnabled(d.bPkNameEnabled);
    txPkName->setText(d.sPkName);
    SetRows(*gridIndex, d.lstIndexes);
    SetRows(*gridCheck, d.lstChecks);
    const TDesignRuleLists rules = DesignRuleLists(DesignProductOf(c.VendorOp()), false);
    SetRuleLists(rules.ssDeleteRules, rules.ssUpdateRules);
    // Without update rules the ON UPDATE column is cut off. This comes before SetRows, which fills
    // as many columns as the grid has at that moment.
    if (!rules.bUpdateColumn) {
        gridFk->SetColCount(DesignFk::UpdateRule);
        gridFkPk->SetColCount(DesignFk::UpdateRule);
    }
    SetRows(*gridFk, d.lstFks);
    SetRows(*gridFkPk, d.lstFkPks);
    m_OrgFkList = d.OrgFkList;
    m_OrgFkPkList = d.OrgFkPkList;
    m_ssTriggerSources = d.ssTriggerSources;
    // The sources were just replaced, so the editor's text no longer belongs to any of them and
    // must not be stored back.
    m_nTriggerShown = -1;
    listTrigger->clear();
    listTrigger->addItems(d.ssTriggerNames);
    GridNumbering(gridIndex);
}

// Checks the columns and indexes and returns normally when they are sound. Otherwise it brings up
// the page with the fault, selects the cell and throws, which ends DDLAndRun before a request is
// built. The cell editors are hidden before the cells are read.
void TfrmDesignTable::Validate()
{
    HideGridControls();
    const TGridCells columns(*gridColumns);
    const TGridCells indexes(*gridIndex);
    const std::optional<TDesignFault> fault = ValidateDesign(columns, indexes);
    if (!fault)
        return;
    TCtrlGrid *pGrid = Grid(fault->Grid);
    pageMain->setCurrentWidget(Sheet(fault->Grid));
    TGridCells(*pGrid).SetCurrent(fault->nCol, fault->nRow);
    pGrid->setFocus();
    throw EVelqError(fault->sMessage);
}

void TfrmDesignTable::AddGrants(QStringList &ssSource)
{
    if (m_Connection)
        TDesignTableRun::AddGrants(*m_Connection, m_sOrgFullTableName, ssSource);
}

// Repeats the read-only test because the menu action, unlike the button, is not disabled.
void TfrmDesignTable::menuDesignTableRunClick()
{
    if (!m_Connection || m_Connection->IsReadOnly())
        return;
    DDLAndRun(true);
}

// Generates the script, or with bRun also executes it after the needed confirmations. Both ways
// share validation, request and preparation, so the script shown is built from the same input as
// the one executed. Refusing a question leaves before RunStatements.
void TfrmDesignTable::DDLAndRun(bool bRun)
{
    if (!m_Connection)
        return;
    TKqExConnection &c = *m_Connection;
    Validate();
    // The source in the editor may not have been stored yet, for instance when the command came
    // from the menu.
    StoreTriggerSource();
    TDesignTableRequest request;
    request.sSchema = cmbSchemaList->currentText();
    request.sTableName = txTableName->text();
    request.sOrgFullTableName = m_sOrgFullTableName;
    request.bTemporary = ckTemporary->isChecked();
    request.sPkName = txPkName->text();
    request.sTableComment = txTableComment->text();
    FillDesignRequest(request, TGridCells(*gridColumns), TGridCells(*gridIndex), TGridCells(*gridCheck),
        TGridCells(*gridFk), TGridCells(*gridFkPk));
    request.sInnerOption = m_frOption ? m_frOption->GetInnerOption() : QString();
    request.sOuterOption = m_frOption ? m_frOption->GetOuterOption() : QString();
    request.ssTriggers = m_ssTriggerSources;
    request.OrgFkList = m_OrgFkList;
    request.OrgFkPkList = m_OrgFkPkList;
    // Has to be worked out before the request is moved into the run below, after which its
    // contents can no longer be relied on.
    const bool bCopies = DesignRequestCopiesRows(request);

    // After an Esc the worker finishes on its own: it keeps the run.
    const auto run = std::make_shared<TDesignTableRun>(c, std::move(request));
    // The window may go while it waits (its connection closing).
    const QPointer<TfrmDesignTable> self(this);
    WaitForCatalogWork(c, [run] { run->Prepare(); });
    if (!self)
        return;
    if (!bRun) {
        ShowScript(*run, roAll, QString());
        return;
    }
    // What hangs on the table is named before it is dropped and made again.
    const QStringList ssDependents = run->DependentNames();
    // A rebuild gets a stronger warning than a creation, followed by the dependent objects, one
    // per line, if there are some.
    const int nAnswer = Mode() == dmCreate
        ? AppMessageBox(kConfirmCreate, MB_OKCANCEL | MB_ICONQUESTION)
        : AppMessageBox(kConfirmRebuild
                + (ssDependents.isEmpty()
                        ? QString()
                        : QStringLiteral("\r\r") + kDependents + QStringLiteral("\r") + ssDependents.join(u'\r')),
            MB_OKCANCEL | MB_ICONWARNING);
    if (nAnswer != IDOK)
        return;
    // Concerns a rebuild in which no column has a value to carry over. The row count comes back as
    // text: "0" asks nothing, while "1200" asks and puts that number into the message.
    if (Mode() == dmModify && !bCopies) {
        // Without a copy step the rebuilt table starts empty.
        const auto rows = std::make_shared<QString>();
        WaitForCatalogWork(c, [rows, &c, sName = m_sOrgFullTableName] {
            *rows = c.Query1(QStringLiteral("select count(*) from ") + sName);
        });
        if (!self
            || (rows->toLongLong() > 0 && AppMessageBox(kRowsLost.arg(*rows), MB_OKCANCEL | MB_ICONWARNING) != IDOK))
            return;
    }
    if (Mode() == dmModify) {
        // A trigger without a source would go with the old table unnoticed.
        QStringList ssLost;
        // Names and sources are matched by row, and the loop stops at the shorter of the two. A
        // source made of blanks alone counts as missing.
        for (int i = 0; i < m_ssTriggerSources.size() && i < listTrigger->count(); ++i)
            if (m_ssTriggerSources.at(i).trimmed().isEmpty())
                ssLost << listTrigger->item(i)->text();
        if (!ssLost.isEmpty()
            && AppMessageBox(kTriggersLost + QStringLiteral("\r\r") + ssLost.join(u'\r'), MB_OKCANCEL | MB_ICONWARNING)
                != IDOK)
            return;
    }
    RunStatements(*run);
}

// Executes the prepared statements on a worker and reports the outcome. The worker and the stop
// handler use locals of this method by reference, so the call has to last until the worker is
// done; the result is read after that.
void TfrmDesignTable::RunStatements(TDesignTableRun &Run)
{
    TKqExConnection &c = *m_Connection;
    // Set by the stop handler and read by the run on another thread, hence atomic.
    std::atomic<bool> bCancel { false };
    TDesignRunResult result;
    // Called from the run, so the status text is queued to the application's thread and not set
    // directly. The number is that of the statement in progress: 0 done of 5 shows 1 / 5.
    const TDesignTableRun::TProgress progress = [](int, int nDone, int nTotal) {
        QMetaObject::invokeMethod(
            qApp,
            [nDone, nTotal] { ShellServices().MainWindow().SetStatusBarText(0, kRunning.arg(nDone + 1).arg(nTotal)); },
            Qt::QueuedConnection);
    };
    const QPointer<TfrmDesignTable> self(this);
    const TKqBusyReservation reservation = c.ReserveBusy();
    RunReservedOnWorker(
        c, reservation, [&] { result = Run.Run(progress, &bCancel); },
        [&bCancel, &c, &Run] {
            bCancel.store(true);
            // What a stopped run does to go back is never cut short.
            if (!Run.GoingBack())
                c.CancelAsyncSql();
        });
    // Delivers the progress messages still queued before the status bar is cleared. Otherwise a
    // late one would arrive afterwards and leave its text standing.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    ShellServices().MainWindow().SetStatusBarText(0, QString());
    if (!self)
        return;
    switch (result.Outcome) {
    case TDesignRunResult::roSucceeded:
    case TDesignRunResult::roErrorsReported:
        // The table now exists under its new name, so the next run from this window starts from
        // that name. This also applies when some statements reported errors, since the run still
        // went to its end.
        m_sOrgFullTableName = Run.NewFullTableName();
        SetCaption(kCaption + QStringLiteral(" - ") + m_sOrgFullTableName);
        if (result.Outcome == TDesignRunResult::roSucceeded) {
            AppMessageBox(kSucceeded, MB_OK | MB_ICONINFORMATION);
            return;
        }
        AppMessageBox(kErrorsReported, MB_OK | MB_ICONWARNING);
        ShowScript(Run, roCaretAfter, QString());
        return;
    case TDesignRunResult::roStopped:
        ReportStop(Run, result);
        return;
    }
}

// Tells the user what state a stopped run left behind, then shows the script with the failed
// statement selected. A new table gets just the error and the statement, because there was no
// earlier table to restore.
void TfrmDesignTable::ReportStop(TDesignTableRun &Run, const TDesignRunResult &Result)
{
    const QString sCrCr = QStringLiteral("\r\r");
    if (Result.bNewTable) {
        AppMessageBox(kCreateFailed + sCrCr + Result.sErrorMessage.trimmed() + sCrCr + Result.sStopStatement,
            MB_OK | MB_ICONWARNING);
        return;
    }
    const int nFlags = Result.nStopFlags;
    const QString sStoppedAt = kStoppedAt.arg(Result.sStopStage, Result.sStopObject);
    QString sReport = kStopReport + sCrCr;
    if (nFlags & dfOrgTableKept)
        sReport += kOrgKept + u'\r';
    if (nFlags & dfTempTableExists)
        sReport += kTempExists + u'\r';
    if (nFlags & dfNewTableFilled)
        sReport += kNewFilled + u'\r';
    sReport += sStoppedAt + u'\r';
    if (!Result.ssGoBackErrors.isEmpty())
        sReport += kGoBackFailed + u'\r' + Result.ssGoBackErrors.join(u'\r') + u'\r';
    // With the original table in place, no temporary table and no error while going back, there is
    // nothing to repair, so the user may decline to see the DDL. In the other cases the full
    // report appears and the script is opened without asking, as it is needed for the manual
    // repair.
    if ((nFlags & dfOrgTableKept) && !(nFlags & dfTempTableExists) && Result.ssGoBackErrors.isEmpty()) {
        if (AppMessageBox(kShowDDL + sCrCr + sStoppedAt + sCrCr + Result.sErrorMessage, MB_YESNO | MB_ICONWARNING)
            != IDYES)
            return;
    } else
        AppMessageBox(sReport, MB_OK | MB_ICONWARNING);
    ShowScript(Run, roCaretAfter, Result.sStopStatement);
}

// Puts the run's script into a new SQL editor and, if a stop statement is given, selects it there.
// Without an editor the failure is logged and no message box appears. An empty stop statement
// leaves the selection alone.
void TfrmDesignTable::ShowScript(const TDesignTableRun &Run, TSqlRunOption RunOption, const QString &sStopStatement)
{
    TfrmSqlQuery *pEditor = NewSqlEditor ? NewSqlEditor(m_Connection) : nullptr;
    if (!pEditor) {
        GlobalLogger().WriteError(QStringLiteral("Table design: no SQL editor to take the script"));
        return;
    }
    pEditor->SetSql(Run.Script(Now(), GetOSUserName()));
    pEditor->SetSqlSeparator(mssSlash);
    pEditor->SetRunOption(RunOption);
    if (sStopStatement.isEmpty())
        return;
    TCodeAssistEditor *pMemo = pEditor->memoSql;
    const QString sText = pMemo->text();
    // The statement's line breaks as the editor keeps them.
    const QString sBreak = sText.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
        : sText.contains(u'\n')                                   ? QStringLiteral("\n")
                                                                  : QStringLiteral("\r");
    // The statement breaks its lines with CR, so it is converted to the editor's breaks before the
    // search. With CR LF, "a\rb" becomes four characters, and the selection length below is taken
    // from this converted text.
    QString sFind = sStopStatement;
    sFind.replace(u'\r', sBreak);
    // Finds the first occurrence; if the text is not found, the script stays open without a
    // selection.
    const qsizetype nAt = sText.indexOf(sFind);
    if (nAt < 0)
        return;
    pMemo->SetSelection(int(nAt), int(sFind.size()));
    pMemo->setFocus();
}

// The row is raised to at least 1, so an insert while the title row is current goes below the
// titles. As in the other row commands, the cell editor is hidden first, since it would otherwise
// stay over a row whose contents have moved. The leading :: calls the free function and not this
// method again.
void TfrmDesignTable::GridInsertRow(TCtrlGrid *Grid, int nInsertRow)
{
    Grid->ControlHide();
    TGridCells cells(*Grid);
    ::GridInsertRow(cells, std::max(1, nInsertRow));
    Grid->viewport()->update();
}

// The row goes to the free function unchanged, so its limits, such as the title row, are that
// function's concern. The same is true of the up and down commands.
void TfrmDesignTable::GridDeleteRow(TCtrlGrid *Grid, int nDeleteRow)
{
    Grid->ControlHide();
    TGridCells cells(*Grid);
    ::GridDeleteRow(cells, nDeleteRow);
    Grid->viewport()->update();
}

void TfrmDesignTable::GridUpRow(TCtrlGrid *Grid, int nRow)
{
    Grid->ControlHide();
    TGridCells cells(*Grid);
    ::GridUpRow(cells, nRow);
    Grid->viewport()->update();
}

void TfrmDesignTable::GridDownRow(TCtrlGrid *Grid, int nRow)
{
    Grid->ControlHide();
    TGridCells cells(*Grid);
    ::GridDownRow(cells, nRow);
    Grid->viewport()->update();
}

// Leaves an open cell editor alone, unlike the row commands. It is also called from OnExtendRow,
// when the grid adds a row by itself.
void TfrmDesignTable::GridNumbering(TCtrlGrid *Grid)
{
    TGridCells cells(*Grid);
    ::GridNumbering(cells);
    Grid->viewport()->update();
}

// Takes the clipboard as text, so the caller decides where it comes from. Renumbering is not done
// here; the paste button's handler calls GridNumbering afterwards.
void TfrmDesignTable::GridPaste(TCtrlGrid *Grid, const QString &sClipboard)
{
    Grid->ControlHide();
    TGridCells cells(*Grid);
    ::GridPaste(cells, sClipboard);
    Grid->viewport()->update();
}
