#include "er/editor/EREntityPage.h"

#include "core/ShellServices.h"
#include "er/editor/EREntityPageData.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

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

void SetupGrid(TEREntityGrid *pGrid, const QStringList &ssTitles, const QList<int> &widths)
{
    pGrid->SetColCount(ssTitles.size());
    pGrid->SetRowCount(2);
    pGrid->SetFixedRows(1);
    pGrid->SetFixedCols(1);
    pGrid->SetOptions(pGrid->Options() | goEditing | goColSizing | goTabs);
    pGrid->SetColTitles(ssTitles);
    for (int nCol = 0; nCol < widths.size(); ++nCol)
        pGrid->SetColWidths(nCol, widths[nCol]);
}

// Rows 1.. of a grid from lists of cells.
void PutRows(TEREntityGrid *pGrid, const QList<QStringList> &rows)
{
    pGrid->SetRowCount(rows.size() + 1);
    for (int i = 0; i < rows.size(); ++i)
        pGrid->SetRows(i + 1, rows[i]);
}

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

void TEREntityGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    const bool bChanged = Cells(ACol, ARow) != Value;
    TCtrlGrid::SetEditText(ACol, ARow, Value);
    if (bChanged && OnEdited)
        OnEdited();
}

TEREntityPage::TEREntityPage(QWidget *pParent)
    : TERPropertyPage("pnlEntity", "GradationBox2", pParent)
{
    pageEntity = Named(new QTabWidget(this), "pageEntity");
    pageEntity->addTab(sheetEntityEntity = MakeEntitySheet(), QStringLiteral("エンティティ"));
    pageEntity->addTab(sheetEntityFields = MakeFieldsSheet(), QStringLiteral("属性（列）"));
    pageEntity->addTab(sheetEntityIndexes = MakeIndexesSheet(), QStringLiteral("インデックスとユニーク制約"));
    pageEntity->setCurrentIndex(m_nTab = etAttributes);
    connect(pageEntity, &QTabWidget::currentChanged, this, &TEREntityPage::TabChanged);

    ckEntityPropertyAutoApply = new QCheckBox(
        QStringLiteral(
            "タブ（エンティティ・属性（列）・インデックスとユニーク制約）切り替え時に変更を自動的に適用する"),
        this);
    ckEntityPropertyAutoApply->setObjectName(QStringLiteral("ckEntityPropertyAutoApply"));
    btEntityApply = MakeApplyButton("btEntityApply");
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pageEntity, 1);
    pLayout->addLayout(ERApplyRow(btEntityApply, ckEntityPropertyAutoApply));
    ApplyEditors();
    resize(760, 520);
}

QWidget *TEREntityPage::MakeEntitySheet()
{
    auto *pSheet = Named(new QWidget, "sheetEntityEntity");
    const auto edited = [this] {
        emit Edited();
    };
    txEntityLName = Named(new QLineEdit(pSheet), "txEntityLName");
    txEntityPName = Named(new QLineEdit(pSheet), "txEntityPName");
    txEntityTag = Named(new QLineEdit(pSheet), "txEntityTag");
    txEntityTag->setToolTip(QStringLiteral("ユーザーが自由な目的で使います。並び替えのために使うこともあります。"));
    for (QLineEdit *pEdit : { txEntityLName, txEntityPName, txEntityTag })
        connect(pEdit, &QLineEdit::textEdited, this, edited);
    cbEntityColor = Named(
        new TColorBox(pSheet,
            cbStandardColors | cbExtendedColors | cbCustomColor | cbPrettyNames | cbIncludeNone | cbIncludeDefault),
        "cbEntityColor");
    cbEntityBkColor = Named(new TColorBox(pSheet), "cbEntityBkColor");
    for (TColorBox *pBox : { cbEntityColor, cbEntityBkColor }) {
        AddCudColors(*pBox, true, true);
        connect(pBox, &QComboBox::activated, this, edited);
    }
    memoTableInnerOption = Named(new TCodeAssistEditor(pSheet), "memoTableInnerOption");
    memoTableOption = Named(new TCodeAssistEditor(pSheet), "memoTableOption");
    memoEntityComment = Named(new TCodeAssistEditor(pSheet), "memoEntityComment");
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
    SetupGrid(gridEntityAttributes,
        { QStringLiteral("No"), QStringLiteral("論理名"), QStringLiteral("物理名 (*)"),
            QStringLiteral("データ型 or ドメイン"), QStringLiteral("必須"), QStringLiteral("主キー"),
            QStringLiteral("デフォルト式"), QStringLiteral("コメント"), QStringLiteral("DDLオプション"),
            QStringLiteral("有効"), QStringLiteral("色/表示設定") },
        { 32, 110, 110, 130, 40, 50, 100, 120, 100, 40, 80 });
    gridEntityAttributes->OnEdited = [this] {
        emit Edited();
    };
    // The pick list of the type cells.
    cbEntityType = Named(new QComboBox(pSheet), "cbEntityType");
    cbEntityType->setEditable(true);
    cbEntityType->hide();
    (new QVBoxLayout(pSheet))->addWidget(gridEntityAttributes);
    return pSheet;
}

QWidget *TEREntityPage::MakeIndexesSheet()
{
    auto *pSheet = Named(new QWidget, "sheetEntityIndexes");
    gridEntityIndex = Named(new TEREntityGrid(pSheet), "gridEntityIndex");
    SetupGrid(gridEntityIndex,
        { QStringLiteral(" "), QStringLiteral("物理名"), QStringLiteral("タイプ"), QStringLiteral("列定義 (*)"),
            QStringLiteral("CREATE INDEX オプション") },
        { 16, 150, 50, 260, 200 });
    gridEntityIndex->OnEdited = [this] {
        emit Edited();
    };
    auto *pLayout = new QVBoxLayout(pSheet);
    pLayout->addWidget(gridEntityIndex, 1);
    for (const QString &sNote :
        { QStringLiteral("物理名を空にしておくと、DDL作成時に自動的にインデックス名（制約名）が生成されます。"),
            QStringLiteral(
                "属性（列）物理名には、インデックス（制約）に含めるフィールドの物理名をカンマで区切って指定します。"),
            QStringLiteral(
                "「列定義の編集」ボタンを押下することで、列定義をリストから選択して編集することが出来ます。") })
        pLayout->addWidget(Note(sNote, pSheet));
    return pSheet;
}

void TEREntityPage::Put(const TEREntityPageData &Data)
{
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

void TEREntityPage::PutChecked(const TEREntityPageData &Data)
{
    txEntityPName->setText(Data.sPName);
    PutRows(gridEntityAttributes, Data.Attributes);
    gridEntityIndex->ControlHide();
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
    Data.Attributes = GetRows(gridEntityAttributes, kEntityAttributeCols);
    Data.Indexes = GetRows(gridEntityIndex, kEntityIndexCols);
}

void TEREntityPage::ShowRefusal(const TEREntityRefusal &Refusal)
{
    m_bTabMoved = true;
    const QSignalBlocker blocker(pageEntity);
    pageEntity->setCurrentIndex(m_nTab = Refusal.Tab);
    if (Refusal.Tab == etAttributes) {
        gridEntityAttributes->SetRow(Refusal.nRow);
        gridEntityAttributes->SetCol(Refusal.nCol);
        gridEntityAttributes->setFocus();
    } else if (Refusal.Tab == etEntity)
        txEntityPName->setFocus();
}

void TEREntityPage::SetTypeList(const QStringList &ssTypes)
{
    cbEntityType->clear();
    cbEntityType->addItems(ssTypes);
}

void TEREntityPage::TabChanged(int nTab)
{
    const int nOld = m_nTab;
    m_nTab = nTab;
    m_bTabMoved = false;
    if (OnTabChanging && !OnTabChanging() && !m_bTabMoved) {
        const QSignalBlocker blocker(pageEntity);
        pageEntity->setCurrentIndex(m_nTab = nOld);
    }
    if (pageEntity->currentIndex() == etEntity)
        ApplyEditors();
}

void TEREntityPage::ApplyEditors()
{
    for (TCodeAssistEditor *pEditor : { memoTableInnerOption, memoTableOption, memoEntityComment }) {
        ShellServices().FormAppearance().ApplyEditor(pEditor);
        for (int nMargin = 0; nMargin < pEditor->margins(); ++nMargin)
            pEditor->setMarginWidth(nMargin, 0);
        pEditor->setMarginLineNumbers(0, false);
    }
}
