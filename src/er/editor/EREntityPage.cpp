/*
 * Shows one entity on three tabs and carries its values between the widgets and a
 * TEREntityPageData. Put fills the widgets and Get reads them back; neither writes to the
 * document. What the user changes is announced through the Edited signal, and OnTabChanging lets
 * the owner refuse a change of tab, with ShowRefusal leading to the place at fault. In both grids
 * row 0 holds the titles, so data row i of a list stands in grid row i + 1. The attribute grid
 * also draws its own cells, using the document's domains and the colours chosen on the first tab.
 */
#include "er/editor/EREntityPage.h"

#include "core/ShellServices.h"
#include "er/editor/ERAttributeRows.h"
#include "er/editor/EREntityPageData.h"
#include "er/editor/ERGridCellHint.h"
#include "er/model/ERDocument.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/HintWindow.h"
#include "ui/components/IndexTypeCombo.h"
#include "ui/components/InplaceEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Hands the widget back with its own type, so that making, naming and storing it fit in one
// expression.
template<typename T> T *Named(T *pWidget, const char *pName)
{
    pWidget->setObjectName(QLatin1String(pName));
    return pWidget;
}

QLabel *Note(const QString &sText, QWidget *pParent)
{
    auto *pLabel = new QLabel(sText, pParent);
    pLabel->setWordWrap(true);
    return pLabel;
}

void SetupGrid(TEREntityGrid *pGrid, const QStringList &ssTitles, const QList<int> &widths, TGridOptions Options)
{
    pGrid->SetColCount(ssTitles.size());
    // The title row and one empty data row, until PutRows sets the real count.
    pGrid->SetRowCount(2);
    pGrid->SetFixedRows(1);
    pGrid->SetFixedCols(1);
    pGrid->SetDefaultRowHeight(18);
    // Adds to the options the grid already has instead of replacing them.
    pGrid->SetOptions(pGrid->Options() | Options);
    pGrid->SetColTitles(ssTitles);
    for (int nCol = 0; nCol < widths.size(); ++nCol)
        pGrid->SetColWidths(nCol, widths[nCol]);
}

// A colour of the page's colour boxes; the none and default entries stand
// for the given fallback.
QColor BoxColor(const TColorBox *pBox, const QColor &Fallback)
{
    const TColor Color = pBox->Selected();
    return Color == clNone || Color == clDefault ? Fallback : ColorToQColor(Color);
}

// Rows 1.. of a grid from lists of cells. The cell editor and control go
// first: left open, they would later write their old text into the new cells.
void PutRows(TEREntityGrid *pGrid, const QList<QStringList> &rows)
{
    pGrid->ControlHide();
    pGrid->HideEditor();
    // One more than the data for the titles: 3 entries make 4 rows and fill grid rows 1 to 3.
    pGrid->SetRowCount(rows.size() + 1);
    for (int i = 0; i < rows.size(); ++i)
        pGrid->SetRows(i + 1, rows[i]);
    // An editor the grid keeps shown came back with the cell's old text.
    if (TInplaceEdit *pEdit = pGrid->InplaceEditor(); pEdit && !pEdit->isHidden())
        pEdit->UpdateContents();
}

// The reverse of PutRows. Each row gets exactly nCols texts, empty cells included, so a column
// number can serve as the index into it.
QList<QStringList> GetRows(const TEREntityGrid *pGrid, int nCols)
{
    QList<QStringList> rows;
    for (int nRow = 1; nRow < pGrid->RowCount(); ++nRow) {
        QStringList row;
        for (int nCol = 0; nCol < nCols; ++nCol)
            row.append(pGrid->Cells(nCol, nRow));
        rows.append(row);
    }
    return rows;
}

} // namespace

TEREntityGrid::TEREntityGrid(QWidget *pParent)
    : TCtrlGrid(pParent)
{
    // Without tracking, Qt sends move events only while a button is held, and neither the cell
    // hints nor the hand cursor would appear on hovering.
    viewport()->setMouseTracking(true);
}

void TEREntityGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    // Compared before the base class takes the text, since afterwards old and new could no longer
    // be told apart. Setting the same text again therefore does not count as an edit.
    const bool bChanged = Cells(ACol, ARow) != Value;
    TCtrlGrid::SetEditText(ACol, ARow, Value);
    if (bChanged && OnEdited)
        OnEdited();
}

void TEREntityGrid::KeyUp(int &Key, Qt::KeyboardModifiers Shift)
{
    // The base class goes first, so that the handler finds the selection as the key has left it.
    TCtrlGrid::KeyUp(Key, Shift);
    if (OnReleased)
        OnReleased();
}

void TEREntityGrid::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    TCtrlGrid::MouseUp(Button, Shift, X, Y);
    if (OnReleased)
        OnReleased();
}

void TEREntityGrid::mouseMoveEvent(QMouseEvent *pEvent)
{
    TCtrlGrid::mouseMoveEvent(pEvent);
    // With the left button down the user may be dragging a row or a column border, and hints would
    // get in the way.
    if (OnMouseMove && !(pEvent->buttons() & Qt::LeftButton))
        OnMouseMove(pEvent->position().toPoint());
}

void TEREntityGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    // The owner draws only data cells that no control is registered for. Title cells, control
    // cells and those for which the handler answers false go to the base class.
    if (ARow >= FixedRows() && ACol >= FixedCols() && !GetControl(ACol, ARow) && OnOwnerDraw && Canvas()
        && OnOwnerDraw(*Canvas(), ACol, ARow, ARect))
        return;
    TCtrlGrid::DrawCell(ACol, ARow, ARect, AState);
}

TEREntityPage::TEREntityPage(QWidget *pParent)
    : TERPropertyPage("pnlEntity", "GradationBox2", pParent)
{
    pageEntity = Named(new QTabWidget(this), "pageEntity");
    pageEntity->addTab(sheetEntityEntity = MakeEntitySheet(), QStringLiteral("エンティティ"));
    pageEntity->addTab(sheetEntityFields = MakeFieldsSheet(), QStringLiteral("属性（列）"));
    pageEntity->addTab(sheetEntityIndexes = MakeIndexesSheet(), QStringLiteral("インデックスとユニーク制約"));
    // Done before the connect below, so that choosing the first tab does not run TabChanged and
    // ask the owner's permission.
    pageEntity->setCurrentIndex(m_nTab = etAttributes);
    connect(pageEntity, &QTabWidget::currentChanged, this, &TEREntityPage::TabChanged);

    ckEntityPropertyAutoApply = new QCheckBox(
        QStringLiteral(
            "タブ（エンティティ・属性（列）・インデックスとユニーク制約）切り替え時に変更を自動的に適用する"),
        this);
    ckEntityPropertyAutoApply->setObjectName(QStringLiteral("ckEntityPropertyAutoApply"));
    // Has to follow the making of the sheets, which create the grids and the controls registered
    // here.
    RegisterCellControls();
    btEntityApply = MakeApplyButton("btEntityApply");
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pageEntity, 1);
    pLayout->addLayout(ERApplyRow(btEntityApply, ckEntityPropertyAutoApply));
    ApplyEditors();
    resize(760, 520);
}

QWidget *TEREntityPage::MakeEntitySheet()
{
    // Made without a parent: addTab in the constructor takes the sheet over, and its child widgets
    // with it.
    auto *pSheet = Named(new QWidget, "sheetEntityEntity");
    const auto edited = [this] {
        emit Edited();
    };
    txEntityLName = Named(new QLineEdit(pSheet), "txEntityLName");
    txEntityPName = Named(new QLineEdit(pSheet), "txEntityPName");
    txEntityTag = Named(new QLineEdit(pSheet), "txEntityTag");
    txEntityTag->setToolTip(QStringLiteral("ユーザーが自由な目的で使います。並び替えのために使うこともあります。"));
    // textEdited comes only from the user's typing, not from setText, so Put can fill these fields
    // without marking an edit.
    for (QLineEdit *pEdit : { txEntityLName, txEntityPName, txEntityTag })
        connect(pEdit, &QLineEdit::textEdited, this, edited);
    cbEntityColor = Named(
        new TColorBox(pSheet,
            cbStandardColors | cbExtendedColors | cbCustomColor | cbPrettyNames | cbIncludeNone | cbIncludeDefault),
        "cbEntityColor");
    cbEntityBkColor = Named(new TColorBox(pSheet), "cbEntityBkColor");
    for (TColorBox *pBox : { cbEntityColor, cbEntityBkColor }) {
        AddCudColors(*pBox, true, true);
        // activated likewise comes only from the user's choice, not from a selection set by the
        // program.
        connect(pBox, &QComboBox::activated, this, edited);
    }
    memoTableInnerOption = Named(new TCodeAssistEditor(pSheet), "memoTableInnerOption");
    memoTableOption = Named(new TCodeAssistEditor(pSheet), "memoTableOption");
    memoEntityComment = Named(new TCodeAssistEditor(pSheet), "memoEntityComment");
    // textChanged is also sent when the program sets the text, which is why Put blocks the signals
    // of these three editors.
    for (TCodeAssistEditor *pEditor : { memoTableInnerOption, memoTableOption, memoEntityComment })
        connect(pEditor, &QsciScintilla::textChanged, this, edited);
    ckEntityCreateDDL = Named(
        new QCheckBox(
            QStringLiteral("DDL生成時に CREATE TABLE 文を作成する （関連するリレーションの生成にも影響します）"),
            pSheet),
        "ckEntityCreateDDL");
    ckEntityUsingCommonColumns
        = Named(new QCheckBox(QStringLiteral("DDL生成時に列定義の末尾に共通列を付加する"), pSheet),
            "ckEntityUsingCommonColumns");
    // The gradient choice counts as an edit too: left unmarked, it would be
    // dropped by the next object switch without a question.
    ckEntityGradation = Named(new QCheckBox(QStringLiteral("背景をグラデーションにする"), pSheet), "ckEntityGradation");
    for (QCheckBox *pBox : { ckEntityCreateDDL, ckEntityUsingCommonColumns, ckEntityGradation })
        connect(pBox, &QCheckBox::clicked, this, edited);

    auto *pGrid = new QGridLayout(pSheet);
    // The field spans columns 1 to 3, because the colour row puts two pairs of label and field
    // side by side. Of the spare height the comment, with stretch 2, gets twice the share of each
    // option editor with 1; rows with 0 get none.
    const auto addRow = [pSheet, pGrid](int nRow, const QString &sLabel, QWidget *pField, int nStretch = 0) {
        pGrid->addWidget(new QLabel(sLabel, pSheet), nRow, 0, Qt::AlignTop);
        pGrid->addWidget(pField, nRow, 1, 1, 3);
        pGrid->setRowStretch(nRow, nStretch);
    };
    addRow(0, QStringLiteral("論理名"), txEntityLName);
    addRow(1, QStringLiteral("物理名"), txEntityPName);
    pGrid->addWidget(new QLabel(QStringLiteral("前景色"), pSheet), 2, 0);
    pGrid->addWidget(cbEntityColor, 2, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("背景色"), pSheet), 2, 2);
    pGrid->addWidget(cbEntityBkColor, 2, 3);
    addRow(3, QStringLiteral("CREATE TABLE オプション (かっこの内側)"), memoTableInnerOption, 1);
    addRow(4, QStringLiteral("CREATE TABLE オプション (かっこの外側)"), memoTableOption, 1);
    addRow(5, QStringLiteral("コメント"), memoEntityComment, 2);
    addRow(6, QStringLiteral("タグ"), txEntityTag);
    pGrid->addWidget(Note(QStringLiteral("タグはエンティティの種類を識別するためにユーザーが自由に指定します。Kq:SQL "
                                         "Dv-4の中では特に意味を持ちません。"),
                         pSheet),
        7, 1, 1, 3);
    pGrid->addWidget(ckEntityCreateDDL, 8, 0, 1, 4);
    pGrid->addWidget(ckEntityUsingCommonColumns, 9, 0, 1, 4);
    pGrid->addWidget(ckEntityGradation, 10, 0, 1, 4);
    pGrid->setColumnStretch(1, 1);
    pGrid->setColumnStretch(3, 1);
    return pSheet;
}

QWidget *TEREntityPage::MakeFieldsSheet()
{
    auto *pSheet = Named(new QWidget, "sheetEntityFields");
    gridEntityAttributes = Named(new TEREntityGrid(pSheet), "gridEntityAttributes");
    // Titles and widths, eleven each, follow the order of the eac column numbers by which cells
    // and controls are addressed elsewhere. Inserting a column means changing all of them
    // together.
    SetupGrid(gridEntityAttributes,
        { QStringLiteral("No"), QStringLiteral("論理名"), QStringLiteral("物理名 (*)"),
            QStringLiteral("データ型 or ドメイン"), QStringLiteral("必須"), QStringLiteral("主キー"),
            QStringLiteral("デフォルト式"), QStringLiteral("コメント"), QStringLiteral("DDLオプション"),
            QStringLiteral("有効"), QStringLiteral("色/表示設定") },
        { 24, 158, 161, 197, 33, 35, 93, 143, 95, 24, 24 },
        goColSizing | goRowMoving | goEditing | goTabs | goAlwaysShowEditor);
    gridEntityAttributes->OnEdited = [this] {
        emit Edited();
    };
    gridEntityAttributes->OnOwnerDraw = [this](QPainter &Painter, int nCol, int nRow, const QRect &Rect) {
        return DrawAttributeCell(Painter, nCol, nRow, Rect);
    };
    gridEntityAttributes->OnMouseMove = [this](const QPoint &At) {
        GridMouseMove(gridEntityAttributes, At);
    };
    // A released key or button may have moved the selection. The combo's text counts only while
    // the combo has the focus, otherwise that of the cell. cbEntityType is created further below,
    // which is fine because the handler reads the member when it runs.
    gridEntityAttributes->OnReleased = [this] {
        UpdateHint(cbEntityType->hasFocus());
    };
    // A read-only grid edits nothing, yet its texts may be copied.
    gridEntityAttributes->OnKeyDown = [this](TCustomGrid *, int &Key, Qt::KeyboardModifiers Shift) {
        // The modifiers are compared as a whole, so Ctrl+Shift+C is not caught here. Without a
        // document nothing is copied either.
        if (Key == Qt::Key_C && Shift == Qt::ControlModifier && m_Document && m_Document->IsReadOnly()) {
            QGuiApplication::clipboard()->setText(
                gridEntityAttributes->Cells(gridEntityAttributes->Col(), gridEntityAttributes->Row()));
            Key = 0;
        }
    };
    // The colour column refuses the selection. Anywhere else the hint is cleared, as it spoke of
    // the cell being left; the release of the key or button then fills it for the new one.
    gridEntityAttributes->OnSelectCell = [this](TCustomGrid *, int nCol, int, bool &bCanSelect) {
        bCanSelect = nCol != eacColor;
        if (bCanSelect)
            lbHint->clear();
    };
    cbEntityType = Named(new QComboBox(pSheet), "cbEntityType");
    // Editable, because a cell may hold a free data type as well as an entry of the list.
    cbEntityType->setEditable(true);
    ckNotNull = Named(new TCheckBoxCell(pSheet), "ckNotNull");
    cbEntityPKIdx = Named(new QComboBox(pSheet), "cbEntityPKIdx");
    // The empty entry allows a column to be taken out of the key again. It also makes index and
    // number agree: entry 3 reads "3".
    cbEntityPKIdx->addItem(QString());
    for (int nKey = 1; nKey <= 30; ++nKey)
        cbEntityPKIdx->addItem(QString::number(nKey));
    ckEntityAttrEnable = Named(new TCheckBoxCell(pSheet), "ckEntityAttrEnable");
    // The filter sees the keys before the combos do, so that ERGridComboKey can use them for the
    // grid.
    for (QComboBox *pCombo : { cbEntityType, cbEntityPKIdx })
        pCombo->installEventFilter(this);
    connect(cbEntityType, &QComboBox::currentTextChanged, this, [this] { UpdateHint(true); });
    for (QComboBox *pCombo : { cbEntityType, cbEntityPKIdx })
        connect(pCombo, &QComboBox::currentTextChanged, this, [this, pCombo] {
            // A text change in a hidden combo does not come from the user and must not mark the
            // page as edited.
            if (pCombo->isVisible())
                emit Edited();
        });
    ckNotNull->OnClick = [this](TCheckBoxCell *) {
        emit Edited();
    };

    lbHint = Named(new QLabel(pSheet), "lbHint");
    btCopy = Named(new QToolButton(pSheet), "btCopy");
    btCopy->setText(QStringLiteral("コピー"));
    btCopy->setToolTip(QStringLiteral("属性の情報をタブ区切り形式でコピーします。"));
    btPaste = Named(new QToolButton(pSheet), "btPaste");
    btPaste->setText(QStringLiteral("貼り付け"));
    btPaste->setToolTip(QStringLiteral("属性の情報をタブ区切りテキストから貼り付けます。既存の行位置に挿入されます。"));
    IMainWindowService &MainWindow = ShellServices().MainWindow();
    for (const auto &[pButton, pPicture] : { std::pair { btCopy, "editcopy" }, std::pair { btPaste, "editpaste" } }) {
        pButton->setAutoRaise(true);
        MainWindow.LoadPicture(pButton, QStringLiteral("Common"), QLatin1String(pPicture));
    }
    auto *pHintRow = new QHBoxLayout;
    pHintRow->addWidget(lbHint, 1);
    pHintRow->addWidget(btCopy);
    pHintRow->addWidget(btPaste);

    btEntityAttributeInsert = Named(new QPushButton(QStringLiteral("行の挿入"), pSheet), "btEntityAttributeInsert");
    btEntityAttributeDel = Named(new QPushButton(QStringLiteral("行の削除"), pSheet), "btEntityAttributeDel");
    btEntityAttributeUpper = Named(new QPushButton(QStringLiteral("行を上へ"), pSheet), "btEntityAttributeUpper");
    btEntityAttributeLower = Named(new QPushButton(QStringLiteral("行を下へ"), pSheet), "btEntityAttributeLower");
    btEntityDomainEdit = Named(new QPushButton(QStringLiteral("ドメイン編集..."), pSheet), "btEntityDomainEdit");
    btEntityColumnColor = Named(new QPushButton(QStringLiteral("色/表示設定..."), pSheet), "btEntityColumnColor");
    auto *pButtons = new QHBoxLayout;
    for (const auto &[pButton, pPicture] :
        { std::pair { btEntityAttributeInsert, "plus" }, std::pair { btEntityAttributeDel, "minus" },
            std::pair { btEntityAttributeUpper, "up" }, std::pair { btEntityAttributeLower, "down" } }) {
        MainWindow.LoadPicture(pButton, QStringLiteral("Common"), QLatin1String(pPicture));
        pButtons->addWidget(pButton);
    }
    // Keeps the row buttons at the left and moves the two that open dialogs to the right end.
    pButtons->addStretch(1);
    pButtons->addWidget(btEntityDomainEdit);
    pButtons->addWidget(btEntityColumnColor);

    auto *pLayout = new QVBoxLayout(pSheet);
    pLayout->addWidget(gridEntityAttributes, 1);
    pLayout->addLayout(pHintRow);
    pLayout->addLayout(pButtons);
    return pSheet;
}

QWidget *TEREntityPage::MakeIndexesSheet()
{
    auto *pSheet = Named(new QWidget, "sheetEntityIndexes");
    gridEntityIndex = Named(new TEREntityGrid(pSheet), "gridEntityIndex");
    // Five titles and five widths in the order of the eic column numbers. Unlike the attribute
    // grid, this one does without goAlwaysShowEditor.
    SetupGrid(gridEntityIndex,
        { QStringLiteral(" "), QStringLiteral("物理名"), QStringLiteral("タイプ"), QStringLiteral("列定義 (*)"),
            QStringLiteral("CREATE INDEX オプション") },
        { 8, 135, 124, 214, 210 }, goColSizing | goRowMoving | goEditing | goTabs);
    gridEntityIndex->OnEdited = [this] {
        emit Edited();
    };
    gridEntityIndex->OnMouseMove = [this](const QPoint &At) {
        GridMouseMove(gridEntityIndex, At);
    };
    cbEntityIndexType = Named(new TIndexTypeCombo(pSheet), "cbEntityIndexType");
    // Sent only for a choice by the user, so the visibility test of the attribute combos is not
    // needed here.
    connect(cbEntityIndexType, &QComboBox::activated, this, [this] { emit Edited(); });

    btEntityIndexAdd = Named(new QPushButton(QStringLiteral("行の追加"), pSheet), "btEntityIndexAdd");
    btEntityIndexDel = Named(new QPushButton(QStringLiteral("行の削除"), pSheet), "btEntityIndexDel");
    btEntityIndexEdit = Named(new QPushButton(QStringLiteral("列定義の編集..."), pSheet), "btEntityIndexEdit");
    auto *pButtons = new QHBoxLayout;
    IMainWindowService &MainWindow = ShellServices().MainWindow();
    for (const auto &[pButton, pPicture] : { std::pair { btEntityIndexAdd, "plus" },
             std::pair { btEntityIndexDel, "minus" }, std::pair { btEntityIndexEdit, "edit" } }) {
        MainWindow.LoadPicture(pButton, QStringLiteral("Common"), QLatin1String(pPicture));
        pButtons->addWidget(pButton);
    }
    pButtons->addStretch(1);

    auto *pLayout = new QVBoxLayout(pSheet);
    pLayout->addWidget(gridEntityIndex, 1);
    pLayout->addLayout(pButtons);
    for (const QString &sNote :
        { QStringLiteral("物理名を空にしておくと、DDL作成時に自動的にインデックス名（制約名）が生成されます。"),
            QStringLiteral(
                "属性（列）物理名には、インデックス（制約）に含めるフィールドの物理名をカンマで区切って指定します。"),
            QStringLiteral(
                "「列定義の編集」ボタンを押下することで、列定義をリストから選択して編集することが出来ます。") })
        pLayout->addWidget(Note(sNote, pSheet));
    return pSheet;
}

void TEREntityPage::RegisterCellControls()
{
    TCtrlGridCtrls &Attributes = gridEntityAttributes->Ctrls();
    Attributes.Add(eacDataType, -1, cbEntityType);
    Attributes.Add(eacNotNull, -1, ckNotNull, QStringLiteral("0"));
    Attributes.Add(eacKey, -1, cbEntityPKIdx);
    Attributes.Add(eacEnable, -1, ckEntityAttrEnable, QStringLiteral("0"));
    gridEntityIndex->Ctrls().Add(eicType, -1, cbEntityIndexType, QStringLiteral("0"));
    // The palette's colours are read once here, to make the boxes match the text and background of
    // the grid.
    const QColor Mark = palette().color(QPalette::WindowText);
    for (TCheckBoxCell *pBox : { ckNotNull, ckEntityAttrEnable }) {
        pBox->SetCheckColor(Mark);
        pBox->SetColor(palette().color(QPalette::Base));
    }
    gridEntityAttributes->OnControlShow = [this](TCtrlGrid *, QWidget *pControl, const QString &) {
        if (pControl == cbEntityType)
            UpdateHint(true);
    };
    // The row comes with the call instead of from Row(), because the selection may already stand
    // on another row when the combo is hidden. The cell's text is only read here, although it is
    // passed so that it could be changed.
    gridEntityAttributes->OnControlHide = [this](TCtrlGrid *, int, int nRow, QWidget *pControl, QString &sText) {
        if (pControl == cbEntityType)
            TypeCellLeft(nRow, sText);
    };
}

void TEREntityPage::Put(const TEREntityPageData &Data)
{
    // Loading an entity is no edit: setText on these editors would otherwise emit Edited. The
    // other fields are connected to signals that only the user sets off and need no blocker.
    const QSignalBlocker blockers[]
        = { QSignalBlocker(memoTableInnerOption), QSignalBlocker(memoTableOption), QSignalBlocker(memoEntityComment) };
    txEntityLName->setText(Data.sLName);
    txEntityPName->setText(Data.sPName);
    txEntityTag->setText(Data.sTag);
    cbEntityColor->SetSelected(Data.Color);
    cbEntityBkColor->SetSelected(Data.BkColor);
    memoTableInnerOption->setText(Data.sTableInnerOption);
    memoTableOption->setText(Data.sTableOption);
    memoEntityComment->setText(Data.sComment);
    ckEntityCreateDDL->setChecked(Data.bCreateDDL);
    ckEntityUsingCommonColumns->setChecked(Data.bUsingCommonColumns);
    ckEntityGradation->setChecked(Data.bGradation);
    PutChecked(Data);
}

// Renews just the physical name and both grids, and leaves every other field as the user has it.
// Put uses it for its last step, so these three are filled in one place.
void TEREntityPage::PutChecked(const TEREntityPageData &Data)
{
    txEntityPName->setText(Data.sPName);
    PutRows(gridEntityAttributes, Data.Attributes);
    PutRows(gridEntityIndex, Data.Indexes);
}

void TEREntityPage::Get(TEREntityPageData &Data) const
{
    Data.sLName = txEntityLName->text();
    Data.sPName = txEntityPName->text();
    Data.sTag = txEntityTag->text();
    Data.Color = cbEntityColor->Selected();
    Data.BkColor = cbEntityBkColor->Selected();
    Data.sTableInnerOption = memoTableInnerOption->text();
    Data.sTableOption = memoTableOption->text();
    Data.sComment = memoEntityComment->text();
    Data.bCreateDDL = ckEntityCreateDDL->isChecked();
    Data.bUsingCommonColumns = ckEntityUsingCommonColumns->isChecked();
    Data.bGradation = ckEntityGradation->isChecked();
    // The cells are read as they stand; an open editor or control is not closed first, as
    // AttributeRows does it.
    Data.Attributes = GetRows(gridEntityAttributes, kEntityAttributeCols);
    Data.Indexes = GetRows(gridEntityIndex, kEntityIndexCols);
}

void TEREntityPage::ShowRefusal(const TEREntityRefusal &Refusal)
{
    // OnTabChanging may lead here from within TabChanged. The flag tells that method that the tab
    // has been chosen already and must not be set back to the old one.
    m_bTabMoved = true;
    // Moving to the refused place must not run TabChanged, which would ask the owner again. m_nTab
    // is therefore set by hand along with the tab.
    const QSignalBlocker blocker(pageEntity);
    pageEntity->setCurrentIndex(m_nTab = Refusal.Tab);
    if (Refusal.Tab == etAttributes) {
        // nRow goes to the grid unchanged, so it counts the title row: the first attribute is row
        // 1.
        gridEntityAttributes->SetRow(Refusal.nRow);
        gridEntityAttributes->SetCol(Refusal.nCol);
        gridEntityAttributes->setFocus();
    } else if (Refusal.Tab == etEntity)
        txEntityPName->setFocus();
}

void TEREntityPage::SetTypeList(const QStringList &ssTypes)
{
    // A new list is no edit of the cell the combo stands on, and keeps its text.
    const QSignalBlocker blocker(cbEntityType);
    // Emptying and refilling the list changes the edit text, as the first entry added becomes the
    // current one. So the text is kept here and put back at the end.
    const QString sText = cbEntityType->currentText();
    cbEntityType->clear();
    cbEntityType->addItems(ssTypes);
    cbEntityType->setEditText(sText);
}

void TEREntityPage::TabChanged(int nTab)
{
    // The tab widget has already moved when its signal arrives, so a refusal can only be carried
    // out by going back to the old tab.
    const int nOld = m_nTab;
    m_nTab = nTab;
    // Cleared before the question, so that it tells only of a ShowRefusal made during this change.
    m_bTabMoved = false;
    // Without a handler the move stands. A false answer takes the user back, unless ShowRefusal
    // has picked a tab meanwhile; the blocker keeps the way back from asking again.
    if (OnTabChanging && !OnTabChanging() && !m_bTabMoved) {
        const QSignalBlocker blocker(pageEntity);
        pageEntity->setCurrentIndex(m_nTab = nOld);
    }
    // Asks the widget instead of using nTab, since the handler, ShowRefusal or the way back may
    // have left another tab in front.
    if (pageEntity->currentIndex() == etEntity)
        ApplyEditors();
}

void TEREntityPage::ApplyEditors()
{
    for (TCodeAssistEditor *pEditor : { memoTableInnerOption, memoTableOption, memoEntityComment }) {
        ShellServices().FormAppearance().ApplyEditor(pEditor);
        // Hidden after the general appearance has been applied, so that this setting has the last
        // word.
        ERShowGutter(*pEditor, false);
    }
}

QList<QStringList> TEREntityPage::AttributeRows() const
{
    // Closed first, so that whatever an open editor or control still writes on leaving is part of
    // the rows. Hiding the type combo can also fill in an empty physical name through
    // TypeCellLeft.
    gridEntityAttributes->HideEditor();
    gridEntityAttributes->ControlHide();
    return GetRows(gridEntityAttributes, kEntityAttributeCols);
}

void TEREntityPage::SetAttributeRows(const QList<QStringList> &Rows)
{
    PutRows(gridEntityAttributes, Rows);
    // The whole grid is drawn anew because a cell's look depends on others in its row: the name on
    // the data type, the strike-through on the enable column.
    gridEntityAttributes->InvalidateGrid();
}

void TEREntityPage::UpdateHint(bool bFromCombo)
{
    if (!m_Document)
        return;
    const TEREntityGrid *pGrid = gridEntityAttributes;
    // While the user is typing in the combo the cell may still hold the earlier text, so callers
    // that know the combo is in use ask for its text.
    const QString sType = bFromCombo ? cbEntityType->currentText() : pGrid->Cells(eacDataType, pGrid->Row());
    lbHint->setText(ERAttributeHint(*m_Document, pGrid->Col(), sType));
}

void TEREntityPage::GridMouseMove(TEREntityGrid *pGrid, const QPoint &At)
{
    const TGridCoord Cell = pGrid->MouseCoord(At.x(), At.y());
    // Data cells of the colour column show a hand instead of a hint. A hint left from the cell
    // before is removed here, because the call below that deals with hints is not reached.
    if (pGrid == gridEntityAttributes && Cell.X == eacColor && Cell.Y >= pGrid->FixedRows()) {
        pGrid->viewport()->setCursor(Qt::PointingHandCursor);
        FreeHintWindow();
        return;
    }
    ShowGridCellHint(*pGrid, At, window());
}

bool TEREntityPage::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    auto *pCombo = qobject_cast<QComboBox *>(pWatched);
    if (pCombo && pEvent->type() == QEvent::KeyPress) {
        // Emitted before ERGridComboKey gets the key: when that answers true, the event ends here
        // and the combo never sees it.
        emit Edited();
        if (ERGridComboKey(*gridEntityAttributes, *pCombo, *static_cast<QKeyEvent *>(pEvent), false))
            return true;
    } else if (pCombo == cbEntityType && pEvent->type() == QEvent::FocusIn)
        UpdateHint(true);
    return TERPropertyPage::eventFilter(pWatched, pEvent);
}

void TEREntityPage::TypeCellLeft(int nRow, const QString &sType)
{
    // Row 0 holds the titles, and a row beyond the count may be one that has since been removed.
    if (!m_Document || nRow < 1 || nRow >= gridEntityAttributes->RowCount())
        return;
    const QString sColumn = ERDomainColumnName(*m_Document, sType);
    // A domain with a column name supplies the physical name, but only for an empty cell; a name
    // already entered is kept.
    if (!sColumn.isEmpty() && gridEntityAttributes->Cells(eacPName, nRow).isEmpty())
        gridEntityAttributes->SetCells(eacPName, nRow, sColumn);
    gridEntityAttributes->InvalidateGrid();
}

// Every path answers true, so DrawCell never adds the base class's drawing to these cells. Colour
// cells are finished in the first block; the rest is text, drawn piece by piece from left to
// right.
bool TEREntityPage::DrawAttributeCell(QPainter &Painter, int nCol, int nRow, const QRect &Rect)
{
    const TEREntityGrid &Grid = *gridEntityAttributes;
    const QString sText = Grid.Cells(nCol, nRow);
    const QRect TextRect = Rect.adjusted(6, 0, 0, 0);
    const QFontMetrics Metrics(Painter.font());
    // Answers the x where the next piece starts. The 1 is needed because QRect::right() is the
    // last pixel inside: a cell from 10 to 109 with text starting at 16 leaves 109 - 16 + 1 = 94
    // pixels.
    const auto DrawText = [&](int nX, const QString &s) {
        Painter.drawText(QRect(nX, Rect.top(), Rect.right() - nX + 1, Rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s);
        return nX + Metrics.horizontalAdvance(s);
    };

    if (nCol == eacColor) {
        // Taken from the colour boxes and not from the entity, so the cell previews a choice that
        // has not been applied yet.
        const QColor Back = BoxColor(cbEntityBkColor, Grid.palette().color(QPalette::Base));
        const QColor Text = BoxColor(cbEntityColor, Grid.palette().color(QPalette::Text));
        Painter.fillRect(Rect, Back);
        // A text that is no colour is treated like -1, which stands for the entity's own text
        // colour.
        const TColor Value = TEREntityPageData::ColorFromText(sText).value_or(-1);
        Painter.setRenderHint(QPainter::Antialiasing);
        if (Value == -2) {
            Painter.setPen(QColor(0xFF, 0x28, 0x00));
            // Two lines one pixel apart make a thicker red bar: in a cell with top 20 and height
            // 18 they run at 29 and 28.
            const int nMid = Rect.top() + Rect.height() / 2;
            for (const int nY : { nMid, nMid - 1 })
                Painter.drawLine(Rect.left() + 4, nY, Rect.right() - 5, nY);
            return true;
        }
        const QColor Swatch = Value == -1 ? Text : ColorToQColor(Value);
        // A colour of the column's own also gets a frame in that colour around the swatch. In a
        // cell 18 high the frame is 10 high and the swatch 6, so some background shows between
        // them.
        if (Value != -1) {
            Painter.setPen(Swatch);
            Painter.setBrush(Back);
            Painter.drawRoundedRect(QRectF(Rect.adjusted(4, 4, -4, -4)), 3, 3);
        }
        Painter.setPen(Swatch);
        Painter.setBrush(Swatch);
        Painter.drawRoundedRect(QRectF(Rect.adjusted(6, 6, -6, -6)), 2, 2);
        return true;
    }

    int nEnd = TextRect.left();
    // Only the physical name is compared with the domain's column name; other columns, and a page
    // without a document, pass an empty one.
    const QString sColumn
        = nCol == eacPName && m_Document ? ERDomainColumnName(*m_Document, Grid.Cells(eacDataType, nRow)) : QString();
    const TERPNameParts Parts = TERPNameParts::Of(sText, sColumn);
    if (Parts.Kind == TERPNameParts::pkSplit) {
        // Only the matching middle piece is blue, so the pen in use before is kept for the piece
        // after it.
        const QPen Normal = Painter.pen();
        nEnd = DrawText(nEnd, Parts.sBefore);
        Painter.setPen(QColor(0x00, 0x41, 0xFF));
        nEnd = DrawText(nEnd, Parts.sMatch);
        Painter.setPen(Normal);
        nEnd = DrawText(nEnd, Parts.sAfter);
    } else {
        nEnd = DrawText(nEnd, sText);
    }
    if (Parts.Kind == TERPNameParts::pkNote) {
        Painter.save();
        QFont Small = Painter.font();
        // A font sized in pixels reports a point size of -1, so its pixel size is reduced instead.
        // The division cuts off the fraction: 9 points become 6, 10 become 6 as well.
        if (Small.pointSize() > 0)
            Small.setPointSize(Small.pointSize() * 2 / 3);
        else
            Small.setPixelSize(Small.pixelSize() * 2 / 3);
        Painter.setFont(Small);
        Painter.setPen(QColor(0x7F, 0x87, 0x8F));
        // Metrics still measures the normal font, so the note follows the name at the distance of
        // one normal space; in an empty cell it starts where the name would.
        const int nX = sText.isEmpty() ? TextRect.left() : nEnd + Metrics.horizontalAdvance(u' ');
        Painter.drawText(QRect(nX, Rect.top(), Rect.right() - nX + 1, Rect.height() - 2),
            Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, Parts.sNote);
        Painter.restore();
    }
    // The text columns without a cell control. Those with one, such as data type and key, are left
    // to the base class by DrawCell.
    const bool bStruck = nCol == eacLName || nCol == eacPName || nCol == eacDefault || nCol == eacComment
        || nCol == eacOption;
    if (bStruck && Grid.Cells(eacEnable, nRow) == QLatin1String("0") && !sText.isEmpty()) {
        Painter.setPen(Grid.palette().color(QPalette::WindowText));
        const int nY = Rect.top() + Rect.height() / 2;
        Painter.drawLine(Rect.left() + 2, nY, Rect.left() + 2 + Metrics.horizontalAdvance(sText), nY);
    }
    return true;
}
