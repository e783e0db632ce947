/*
 * Runs the modal dialog that narrows a table's rows by values per column or by a WHERE text, and
 * that sets sort keys and a row limit. ShowModalEx drives it: Prepare loads the caller's condition
 * and sort keys into the controls, the dialog runs, and after OK the controls are written back.
 * The widgets are built once in the constructor, so Prepare has to reset what an earlier run left
 * in them. The grid and the WHERE editor share one place, and rbValues decides which is shown and
 * read. The borrowed condition and the column lists last for one run, and the handlers using them
 * test for null.
 */
#include "table/ui/frmTableCondition.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "editor/SqlQueryHost.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/CodeListupList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/TableCondition.h"
#include "table/TableGridRules.h"
#include "table/TableQuery.h"
#include "table/ui/TableDialogs.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString kCaption = QStringLiteral("テーブルデータの絞込み");
const QString kWhereRefused = QStringLiteral(
    "条件式を指定(WHERE句)では、WHERE句で指定する条件式のみ入力することが出来ます。文頭に「WHERE」を書く必要はありません。");

std::unique_ptr<TSettings> TableSettings()
{
    // "Table" is appended directly to the root, so any separator between the two has to be part of
    // the root itself.
    return CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("Table"));
}

// The logical names of the table's columns, read while the dialog waits.
TCommentDictionary ColumnLNames(TKqExConnection &Connection, const QString &sTable)
{
    // The table name is captured by value, so the read does not depend on this function's
    // reference parameter. A null result becomes an empty dictionary, which lets callers look
    // names up without a null test.
    return WaitCatalogRead<TCommentDictionary>(Connection, [sTable](TKqExConnection &C) {
        const auto Names = C.CreateTableColumnLName(sTable, cmLNameAndComment);
        return Names ? *Names : TCommentDictionary();
    });
}

bool ContainsKey(const QString &sKeys, const QString &sName)
{
    // Both sides are wrapped in commas so that only whole names match. With the keys "ID,SUB_ID",
    // the name "ID" is found as ",ID,", while "SUB" is not, because ",SUB," does not occur. The
    // keys must be separated by bare commas, since a blank after one would be compared too.
    return (u',' + sKeys + u',').contains(u',' + sName + u',', Qt::CaseInsensitive);
}

} // namespace

TfrmTableCondition::TfrmTableCondition(QWidget *pParent)
    : QDialog(pParent)
{
    // The main window's host is asked for when the source is called, not here, so the dialog can
    // be constructed before that host is needed. Prepare makes the first call, which leaves time
    // to assign another source after construction.
    ColumnListSource = [](const QString &sDatabaseName, const QString &sTableName) {
        return MainWindowSqlQueryHost()->CreateTableColumnList(sDatabaseName, sTableName);
    };
    FormCreate();
}

// Defined here because the header only forward-declares TCommentDictionary and TColumnList, and
// the unique_ptr members need the complete types to delete them.
TfrmTableCondition::~TfrmTableCondition() = default;

// Creates the controls, connects them and then restores the saved style. Table data does not come
// in here; Prepare loads it for each run.
void TfrmTableCondition::FormCreate()
{
    setObjectName(QStringLiteral("frmTableCondition"));
    setWindowTitle(kCaption);
    resize(720, 600);
    auto *pLayout = new QVBoxLayout(this);

    auto *pStyle = new QHBoxLayout;
    rbValues = new QRadioButton(QStringLiteral("値を指定"), this);
    rbValues->setObjectName(QStringLiteral("rbValues"));
    rbWhere = new QRadioButton(QStringLiteral("条件式を指定(WHERE句)"), this);
    rbWhere->setObjectName(QStringLiteral("rbWhere"));
    ckUseLike = new QCheckBox(QStringLiteral("文字列項目に前方一致(LIKE)を使用する"), this);
    ckUseLike->setObjectName(QStringLiteral("ckUseLike"));
    btConditionClear = new QPushButton(QStringLiteral("クリア(&C)"), this);
    btConditionClear->setObjectName(QStringLiteral("btConditionClear"));
    pStyle->addWidget(rbValues);
    pStyle->addWidget(rbWhere);
    pStyle->addSpacing(12);
    pStyle->addWidget(ckUseLike);
    pStyle->addStretch();
    pStyle->addWidget(btConditionClear);
    pLayout->addLayout(pStyle);

    // The grid lies exactly over the WHERE editor; the style shows one.
    auto *pCondition = new QGridLayout;
    memoWhere = new TCodeAssistEditor(this);
    memoWhere->setObjectName(QStringLiteral("memoWhere"));
    gridCondition = new TStringGrid(this);
    gridCondition->setObjectName(QStringLiteral("gridCondition"));
    gridCondition->SetColCount(5);
    gridCondition->SetRowCount(2);
    gridCondition->SetFixedCols(1);
    gridCondition->SetFixedRows(1);
    gridCondition->SetDefaultRowHeight(20);
    const int nWidths[] = { 8, 200, 120, 120, 120 };
    for (int i = 0; i < 5; ++i)
        gridCondition->SetColWidths(i, nWidths[i]);
    gridCondition->SetCol(2);
    gridCondition->SetRow(1);
    // Editing is switched per selected column: columns 2 to 4 hold the condition values and get
    // the editor, while column 1 holds the column names and stays read-only. RebuildItems relies
    // on those names being unchanged.
    gridCondition->OnSelectCell = [this](TCustomGrid *, int nCol, int, bool &) {
        const TGridOptions Editing = TGridOptions(goEditing | goAlwaysShowEditor);
        gridCondition->SetOptions(nCol >= 2 ? gridCondition->Options() | Editing : gridCondition->Options() & ~Editing);
    };
    gridCondition->OnDrawCell = [this](TCustomGrid *, int nCol, int nRow, const QRect &Rect, TGridDrawState) {
        DrawConditionCell(nCol, nRow, Rect);
    };
    pCondition->addWidget(memoWhere, 0, 0);
    pCondition->addWidget(gridCondition, 0, 0);
    pLayout->addLayout(pCondition, 1);
    gridCondition->hide();
    ckUseLike->hide();
    memoWhere->SetOnCodeListup([this](TCodeAssistEditor *, TCodeListupList &CodeList, int, int,
                                   const QString &sPrefix, const QStringList &) { CodeListup(CodeList, sPrefix); });
    // The dialog has to see the editor's key presses before the editor does, so that eventFilter
    // can take Ctrl+Enter as OK.
    memoWhere->installEventFilter(this);

    auto *pSortBox = new QGroupBox(QStringLiteral("ソート"), this);
    CreateSortArea(pSortBox);
    pLayout->addWidget(pSortBox);

    auto *pBottom = new QHBoxLayout;
    lbPartition = new QLabel(QStringLiteral("パーティション"), this);
    lbPartition->setObjectName(QStringLiteral("lbPartition"));
    cmbFullTableNameList = new QComboBox(this);
    cmbFullTableNameList->setObjectName(QStringLiteral("cmbFullTableNameList"));
    cmbFullTableNameList->setMinimumWidth(180);
    lbPartition->hide();
    cmbFullTableNameList->hide();
    seMaxRecords = new QSpinBox(this);
    seMaxRecords->setObjectName(QStringLiteral("seMaxRecords"));
    // A QSpinBox stops at 99 by default, so without this range a limit of 1000 would be cut to 99
    // when it is set.
    seMaxRecords->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    seMaxRecords->setMinimumWidth(100);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    pBottom->addWidget(lbPartition);
    pBottom->addWidget(cmbFullTableNameList);
    pBottom->addWidget(new QLabel(QStringLiteral("最大行数"), this));
    pBottom->addWidget(seMaxRecords);
    pBottom->addStretch();
    pBottom->addWidget(btOk);
    pBottom->addWidget(btCancel);
    pLayout->addLayout(pBottom);

    connect(rbValues, &QRadioButton::toggled, this, [this] { ApplyStyle(); });
    // OkClick runs inside GuardHandler because it checks the WHERE text through the connection and
    // writes settings.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { OkClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btConditionClear, &QPushButton::clicked, this, [this] { ConditionClearClick(); });
    connect(btSortClear, &QPushButton::clicked, this, [this] { SortClearClick(); });

    IMainWindowService &MainWindow = ShellServices().MainWindow();
    MainWindow.LoadPicture(btOk, QStringLiteral("Common"), QStringLiteral("ok"));
    MainWindow.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btOk, btCancel);

    // The WHERE style is the default and stays unless a saved ConditionStyle of 0 exists. It is
    // checked first so that one of the two buttons is on in either case.
    rbWhere->setChecked(true);
    const auto Settings = TableSettings();
    if (Settings->ValueExists(QStringLiteral("ConditionStyle")) && Settings->ReadInteger(QStringLiteral("ConditionStyle")) == 0)
        rbValues->setChecked(true);
    if (Settings->ValueExists(QStringLiteral("UseLike")))
        ckUseLike->setChecked(Settings->ReadBool(QStringLiteral("UseLike")));
    // Needed even though the toggled signal is connected: when the WHERE style stays, rbValues
    // goes from unchecked to unchecked and sends no signal.
    ApplyStyle();
}

void TfrmTableCondition::CreateSortArea(QWidget *pParent)
{
    // The keys run downwards in three groups of five, and each group takes three grid columns for
    // number, combo box and check box. Index 7, the eighth key, lands in row 7 % 5 = 2 and starts
    // at column (7 / 5) * 3 = 3.
    auto *pGrid = new QGridLayout(pParent);
    constexpr int kRows = 5;
    for (int i = 0; i < kSortCount; ++i) {
        auto *pCombo = new QComboBox(pParent);
        pCombo->setObjectName(QStringLiteral("cmbColumn%1").arg(i + 1));
        pCombo->setMinimumWidth(140);
        auto *pDesc = new QCheckBox(QStringLiteral("降順"), pParent);
        pDesc->setObjectName(QStringLiteral("ckDesc%1").arg(i + 1));
        const int nRow = i % kRows;
        const int nCol = (i / kRows) * 3;
        pGrid->addWidget(new QLabel(QString::number(i + 1), pParent), nRow, nCol);
        pGrid->addWidget(pCombo, nRow, nCol + 1);
        pGrid->addWidget(pDesc, nRow, nCol + 2);
        m_cmbColumn[static_cast<size_t>(i)] = pCombo;
        m_ckDesc[static_cast<size_t>(i)] = pDesc;
    }
    btSortClear = new QPushButton(QStringLiteral("クリア(&C)"), pParent);
    btSortClear->setObjectName(QStringLiteral("btSortClear"));
    // Row 5 is the first one below the keys, and columns 7 and 8 are the combo box and check box
    // columns of the third group.
    pGrid->addWidget(btSortClear, kRows, 7, 1, 2, Qt::AlignRight);
}

int TfrmTableCondition::MaxRecords() const
{
    return seMaxRecords->value();
}

void TfrmTableCondition::SetMaxRecords(int nValue)
{
    seMaxRecords->setValue(nValue);
}

bool TfrmTableCondition::UseLike() const
{
    return ckUseLike->isChecked();
}

void TfrmTableCondition::SetUseLike(bool bValue)
{
    ckUseLike->setChecked(bValue);
}

TTableCondition *TfrmTableCondition::TableCondition()
{
    // Null before Prepare and again after ShowModalEx has ended. Each call rewrites the items from
    // the cells, so the values typed so far are in the returned condition before OK is pressed.
    if (m_TableCondition)
        RebuildItems(*m_TableCondition);
    return m_TableCondition;
}

int TfrmTableCondition::ShowModalEx(
    TKqExConnection &Connection, TTableCondition &TableCondition, TSortKeys &SortKeys, int nMaxRecords)
{
    // Drops the per-run state on every way out of ShowModalEx, including an exception from Prepare
    // or the dialog. Otherwise m_TableCondition would go on pointing at an object that belongs to
    // the caller.
    struct TEnd
    {
        TfrmTableCondition *pForm;
        ~TEnd()
        {
            pForm->m_dicColumnLNames.reset();
            pForm->m_ColumnList.reset();
            pForm->m_TableCondition = nullptr;
        }
    } End { this };
    Prepare(Connection, TableCondition, SortKeys, nMaxRecords);
    const int nResult = ShowTableDialog(*this);
    if (nResult != QDialog::Accepted)
        return nResult;
    // An empty choice means the condition's table name was not found among the partitions, and the
    // name is then left as it was.
    if (!TableCondition.FullTableNameList().isEmpty() && !cmbFullTableNameList->currentText().isEmpty())
        TableCondition.SetFullTableName(cmbFullTableNameList->currentText());
    // One style wins and the other is emptied, so the condition never leaves here with both a
    // WHERE text and items from the grid.
    if (rbValues->isChecked()) {
        TableCondition.SetWhere(QString());
        RebuildItems(TableCondition);
    } else {
        TableCondition.SetWhere(memoWhere->text());
        // Clear drops the items and has to leave the WHERE text alone, since the text was set just
        // before.
        TableCondition.Clear();
    }
    ApplySortKeys(SortKeys);
    return nResult;
}

void TfrmTableCondition::Prepare(
    TKqExConnection &Connection, TTableCondition &TableCondition, TSortKeys &SortKeys, int nMaxRecords)
{
    IFormAppearanceService &Appearance = ShellServices().FormAppearance();
    Appearance.ApplyForm(this);
    Appearance.ApplyEditor(memoWhere);
    // Both pointers are borrowed from the caller. They are set before the dialog opens because
    // OkClick, CodeListup and TableCondition() read them while it runs.
    m_Connection = &Connection;
    m_TableCondition = &TableCondition;
    const QString sTable = TableCondition.FullTableName();

    const bool bPartitioned = !TableCondition.FullTableNameList().isEmpty();
    cmbFullTableNameList->clear();
    if (bPartitioned) {
        cmbFullTableNameList->addItems(TableCondition.FullTableNameList());
        // findText gives -1 for a name that is not listed, which leaves the box without a
        // selection and ShowModalEx without a new name to set.
        cmbFullTableNameList->setCurrentIndex(cmbFullTableNameList->findText(sTable));
    }
    cmbFullTableNameList->setVisible(bPartitioned);
    lbPartition->setVisible(bPartitioned);

    m_sPrimaryKeys = WaitCatalogRead<QString>(
        Connection, [sTable](TKqExConnection &C) { return C.GetTablePrimaryKey(sTable); });
    // This changes the caller's keys before the dialog is shown, so they stay filled after a
    // cancel too. Keys that already hold a column are not touched.
    if (SortKeys.ItemCount() == 0)
        SortKeys.AddMultiColumns(m_sPrimaryKeys);

    std::unique_ptr<TColumnList> Columns = ColumnListSource(Connection.DatabaseName(), sTable);
    // A failed lookup is treated as a table without columns, so the code below needs no null test.
    if (!Columns)
        Columns = std::make_unique<TColumnList>();
    // The detailed list serves the candidate list in the WHERE editor. When the option is off or
    // the read gives nothing, m_ColumnList stays null here and takes over the plain list at the
    // end.
    if (GlobalOption().SqlAssistEnumColumnType) {
        auto Detail = WaitCatalogRead<std::shared_ptr<TColumnList>>(Connection,
            [sTable](TKqExConnection &C) { return std::shared_ptr<TColumnList>(C.CreateTableColumnDetailList(sTable)); });
        if (Detail)
            m_ColumnList = std::make_unique<TColumnList>(*Detail);
    }
    m_dicColumnLNames = std::make_unique<TCommentDictionary>(ColumnLNames(Connection, sTable));

    // One row for the headings plus one per column, but at least 2 so that row 1 exists to be
    // selected. Five columns give 6 rows; no columns give 2, the second with an empty name.
    gridCondition->SetRowCount(std::max<int>(2, static_cast<int>(Columns->Count()) + 1));
    gridCondition->SetRows(0, { QString(), QStringLiteral("列名"), QStringLiteral("等価/前方一致条件"),
                                QStringLiteral("下限条件"), QStringLiteral("上限条件") });
    // FillGrid writes only to rows that have an item, so values from an earlier run would remain
    // without this.
    for (int nRow = 1; nRow < gridCondition->RowCount(); ++nRow)
        gridCondition->SetRows(nRow, QStringList(5, QString()));
    QStringList ssSortable;
    for (qsizetype i = 0; i < Columns->Count(); ++i) {
        const auto Info = Columns->GetColumnInfo(i);
        gridCondition->SetCells(1, static_cast<int>(i) + 1, Info->Name());
        // Columns of other types still take a condition in the grid; they are just not offered as
        // sort keys.
        if (IsSortableFieldType(Info->NDataType()))
            ssSortable << Info->Name();
    }
    gridCondition->SetCol(2);
    gridCondition->SetRow(1);
    FillGrid(TableCondition);
    memoWhere->setText(TableCondition.Where());
    for (QComboBox *pCombo : m_cmbColumn) {
        pCombo->clear();
        // The blank entry at index 0 stands for "no key". FillSortCombos and ApplySortKeys both
        // select it by that index, so it has to come first.
        pCombo->addItem(QString());
        pCombo->addItems(ssSortable);
    }
    FillSortCombos(SortKeys);
    // Has to follow the last use of Columns, because the move leaves it empty.
    if (!m_ColumnList)
        m_ColumnList = std::move(Columns);

    setWindowTitle(kCaption + QStringLiteral(" - ") + sTable);
    seMaxRecords->setValue(nMaxRecords);
}

// The condition's values, by column name, where the grid lists the column.
void TfrmTableCondition::FillGrid(const TTableCondition &Condition)
{
    // Names are compared exactly, including case. An item whose column is not in the grid is
    // passed over, and it is gone once RebuildItems has cleared the condition.
    for (int i = 0; i < Condition.Count(); ++i) {
        const TTableConditionItem &Item = Condition.Items(i);
        for (int nRow = 1; nRow < gridCondition->RowCount(); ++nRow) {
            if (gridCondition->Cells(1, nRow) != Item.ColumnName)
                continue;
            // One cell serves both kinds of condition, with Like taking precedence. An item with
            // Like "AB" shows "AB" whatever Equal holds; with Like empty, Equal is shown.
            gridCondition->SetCells(2, nRow, Item.Like.isEmpty() ? Item.Equal : Item.Like);
            gridCondition->SetCells(3, nRow, Item.Lower);
            gridCondition->SetCells(4, nRow, Item.Upper);
            break;
        }
    }
}

void TfrmTableCondition::FillSortCombos(const TSortKeys &SortKeys)
{
    // Runs over the combo boxes, not the keys: a null key selects the blank entry, and keys past
    // the fifteenth are not shown. ApplySortKeys clears the list before refilling it, so OK drops
    // those.
    for (int i = 0; i < kSortCount; ++i) {
        const TSortKey *pKey = SortKeys.Items(i);
        QComboBox *pCombo = m_cmbColumn[static_cast<size_t>(i)];
        // MatchFixedString ignores case, so a key "id" selects the column "ID". A key whose column
        // is not offered gives -1, an empty text that ApplySortKeys skips.
        pCombo->setCurrentIndex(pKey ? pCombo->findText(pKey->ColumnName, Qt::MatchFixedString) : 0);
        if (pKey && pCombo->currentIndex() < 0)
            pCombo->setCurrentIndex(-1);
        m_ckDesc[static_cast<size_t>(i)]->setChecked(pKey && pKey->Desc);
    }
}

void TfrmTableCondition::ApplyStyle()
{
    // The prefix-match option applies to grid values alone, so it appears and disappears together
    // with the grid.
    const bool bValues = rbValues->isChecked();
    ckUseLike->setVisible(bValues);
    gridCondition->setVisible(bValues);
    memoWhere->setVisible(!bValues);
}

// Replaces the condition's items with one per named grid row, even when its value cells are blank.
// The WHERE text is the caller's to deal with.
void TfrmTableCondition::RebuildItems(TTableCondition &Condition) const
{
    // An in-place editor may still be open over a cell, so it is closed before the cells are read.
    gridCondition->HideEditor();
    Condition.Clear();
    for (int nRow = 1; nRow < gridCondition->RowCount(); ++nRow) {
        const QString sColumn = gridCondition->Cells(1, nRow);
        // The filler row of a table without columns has no name and must not become an item.
        if (sColumn.isEmpty())
            continue;
        TTableConditionItem &Item = Condition.AddItem(sColumn);
        (ckUseLike->isChecked() ? Item.Like : Item.Equal) = gridCondition->Cells(2, nRow);
        Item.Lower = gridCondition->Cells(3, nRow);
        Item.Upper = gridCondition->Cells(4, nRow);
    }
}

void TfrmTableCondition::ApplySortKeys(TSortKeys &SortKeys)
{
    for (int i = 0; i < kSortCount; ++i) {
        const QString sText = m_cmbColumn[static_cast<size_t>(i)]->currentText();
        if (sText.isEmpty())
            continue;
        // A column may sort only once, and its first place wins. With A, B, A chosen, the third
        // box goes back to blank and the keys become A, B.
        for (int j = i + 1; j < kSortCount; ++j)
            if (m_cmbColumn[static_cast<size_t>(j)]->currentText() == sText)
                m_cmbColumn[static_cast<size_t>(j)]->setCurrentIndex(0);
    }
    SortKeys.Clear();
    // AddTop puts a key in front of those already added, so the boxes are read from last to first.
    // For A then B, B is added first and A goes before it. Blank boxes in between leave no gap.
    for (int i = kSortCount - 1; i >= 0; --i) {
        const QString sText = m_cmbColumn[static_cast<size_t>(i)]->currentText();
        if (!sText.isEmpty())
            SortKeys.AddTop(sText, m_ckDesc[static_cast<size_t>(i)]->isChecked());
    }
}

void TfrmTableCondition::OkClick()
{
    // The text is checked only in the WHERE style, because in the value style it is not used. A
    // refusal returns before accept(), so the dialog stays open with the text intact.
    if (rbWhere->isChecked() && m_Connection && !IsConditionOnlyText(*m_Connection, memoWhere->text())) {
        AppMessageBox(kWhereRefused, MB_OK);
        return;
    }
    const auto Settings = TableSettings();
    // FormCreate reads this back and tests for 0, so the value style has to be stored as 0.
    // Cancelling skips these lines and keeps the earlier settings.
    Settings->WriteInteger(QStringLiteral("ConditionStyle"), rbValues->isChecked() ? 0 : 1);
    Settings->WriteBool(QStringLiteral("UseLike"), ckUseLike->isChecked());
    accept();
}

void TfrmTableCondition::ConditionClearClick()
{
    // Both styles are emptied, whichever is shown. In the grid only columns 2 to 4 are blanked,
    // since column 1 carries the names RebuildItems needs.
    memoWhere->clear();
    gridCondition->HideEditor();
    for (int nRow = 1; nRow < gridCondition->RowCount(); ++nRow)
        for (int nCol = 2; nCol <= 4; ++nCol)
            gridCondition->SetCells(nCol, nRow, QString());
}

void TfrmTableCondition::SortClearClick()
{
    // Index -1 gives an empty text, which ApplySortKeys treats like the blank entry. The
    // descending boxes keep their state, which counts only beside a chosen column.
    for (QComboBox *pCombo : m_cmbColumn)
        pCombo->setCurrentIndex(-1);
}

void TfrmTableCondition::DrawConditionCell(int nCol, int nRow, const QRect &Rect)
{
    // Only the name cells below the heading get a logical name, and the dictionary is null outside
    // a run, when the grid can still be asked to paint.
    if (nRow < 1 || nCol != 1 || !m_dicColumnLNames)
        return;
    const QString sName = gridCondition->Cells(1, nRow);
    const QString sLName = m_dicColumnLNames->Get(sName);
    if (sLName.isEmpty())
        return;
    QPainter *pCanvas = gridCondition->Canvas();
    // The logical name goes to the right of the column name. If the name and two blanks measure 60
    // pixels, it starts 62 pixels from the cell's left edge.
    const int nLeft = 2 + pCanvas->fontMetrics().horizontalAdvance(sName + QStringLiteral("  "));
    // The canvas is the grid's own painter, so the pen is put back for the cells drawn after this
    // one.
    pCanvas->save();
    pCanvas->setPen(ColorToQColor(GlobalOption().SqlEditorCommentColor));
    pCanvas->drawText(Rect.adjusted(nLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, sLName);
    pCanvas->restore();
}

void TfrmTableCondition::CodeListup(TCodeListupList &CodeList, const QString &sPrefix)
{
    // The editor may ask for candidates when no run is active, and then there is no table to list.
    if (!m_ColumnList || !m_Connection || !m_TableCondition)
        return;
    const QString sTable = m_TableCondition->FullTableName();
    const TCommentDictionary LNames = ColumnLNames(*m_Connection, sTable);
    // Both sides are upper-cased, so "cu" finds "CUSTOMER_ID". An empty prefix matches every
    // column.
    const QString sUpperPrefix = sPrefix.toUpper();
    for (qsizetype i = 0; i < m_ColumnList->Count(); ++i) {
        const auto Info = m_ColumnList->GetColumnInfo(i);
        if (!Info->Name().toUpper().startsWith(sUpperPrefix))
            continue;
        // The key test comes first, so a primary key column gets image 0 even when it is also NOT
        // NULL. Other NOT NULL columns get 10, and the rest get -1.
        const int nImage = ContainsKey(m_sPrimaryKeys, Info->Name()) ? 0 : Info->IsNotNull() ? 10 : -1;
        CodeList.Add(Info->Name(), Info->DataType() + u' ' + LNames.Get(Info->Name()), nImage);
    }
    // Keywords are added whatever the prefix is; only the columns were filtered above.
    for (const char *pKeyword : { "and", "between", "like", "not", "null", "or" })
        CodeList.Add(QString::fromLatin1(pKeyword), QStringLiteral("Keyword"), 6);
}

void TfrmTableCondition::keyPressEvent(QKeyEvent *pEvent)
{
    // Esc closes the candidate list first, never the dialog with it.
    if (pEvent->key() == Qt::Key_Escape && memoWhere->IsPulldown()) {
        // QDialog's own handler would turn Esc into a reject, so the event must end here while the
        // list is open.
        pEvent->accept();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

bool TfrmTableCondition::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == memoWhere && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        if ((pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter)
            && (pKey->modifiers() & Qt::ControlModifier)) {
            // Clicking the button takes the same path as the mouse, with the check in OkClick.
            // Returning true keeps the key from the editor, while a plain Enter goes through to
            // it.
            btOk->click();
            return true;
        }
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

void TfrmTableCondition::showEvent(QShowEvent *pEvent)
{
    QDialog::showEvent(pEvent);
    btOk->setFocus();
    // A child counts as visible only while its window is shown, so the question can be put here
    // but not in FormCreate. Typing then starts in the control of the current style.
    if (gridCondition->isVisible())
        gridCondition->setFocus();
    else
        memoWhere->setFocus();
}
