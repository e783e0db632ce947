/*
 * Edits one relation: its types, dependence, foreign-key options, attribute pairs and line style.
 * Put and PutRows load the widgets, Get reads them back, and ApplyRules sets what can be edited
 * under the current types and dependence. The attribute pairs live in the cells of a two-column
 * grid with one combo per column for editing, so the methods that replace or collect cells hide
 * the combo first. Changes are reported through Edited, while OnAttributeRulesChanged tells the
 * owner that the dependence or the constraint option changed.
 */
#include "er/editor/ERRelationPage.h"

#include "settings/KqOption.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/GDIPlusHelper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template<typename T> T *Named(T *pWidget, const char *pName)
{
    pWidget->setObjectName(QLatin1String(pName));
    return pWidget;
}

// The items of an attribute combo's list drawn as the combo draws its text.
class TRelAttributeDelegate : public QStyledItemDelegate
{
public:
    explicit TRelAttributeDelegate(TERRelAttributeCombo *pCombo)
        : QStyledItemDelegate(pCombo)
        , m_pCombo(pCombo)
    {
    }
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem Item = Option;
        initStyleOption(&Item, Index);
        const QString sText = Item.text;
        // With the text taken out, the style draws only the item's background and selection;
        // DrawName then puts the names on top.
        Item.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &Item, pPainter);
        pPainter->save();
        pPainter->setPen(
            Item.palette.color(Item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        m_pCombo->DrawName(*pPainter, Option.rect, sText);
        pPainter->restore();
    }

private:
    // Also the delegate's QObject parent, which deletes the delegate, so the pointer stays valid
    // as long as the delegate lives.
    TERRelAttributeCombo *m_pCombo;
};

} // namespace

// ---- Attribute combos ----

TERRelAttributeCombo::TERRelAttributeCombo(QWidget *pParent)
    : QComboBox(pParent)
{
    setItemDelegate(new TRelAttributeDelegate(this));
}

// The item texts are the sPName values, so currentText can be compared with and stored in a grid
// cell directly. The items stand in the order of m_Items, and clear also drops an extra item that
// KeepText appended.
void TERRelAttributeCombo::SetPickList(const QList<TERRelPickItem> &Items, bool bLogicalFirst)
{
    const QSignalBlocker Blocker(this);
    m_Items = Items;
    m_bLogicalFirst = bLogicalFirst;
    clear();
    for (const TERRelPickItem &Item : Items)
        addItem(Item.sPName);
}

// Finds the first item whose sPName matches without regard to case and returns its two names in
// drawing order. With sPName "ID", the text "id" is drawn with the list's spelling "ID". An empty
// or unknown text gives none.
std::optional<std::pair<QString, QString>> TERRelAttributeCombo::DrawnNames(const QString &sPName) const
{
    if (sPName.isEmpty())
        return std::nullopt;
    for (const TERRelPickItem &Item : m_Items)
        if (Item.sPName.compare(sPName, Qt::CaseInsensitive) == 0)
            return m_bLogicalFirst ? std::pair { Item.sLName, Item.sPName } : std::pair { Item.sPName, Item.sLName };
    return std::nullopt;
}

// Draws the first name with the pen the caller has set and the second after it in the SQL editor's
// comment colour. The combo field, its list and the grid cells all draw through here, so they look
// alike.
void TERRelAttributeCombo::DrawName(QPainter &Painter, const QRect &Rect, const QString &sPName) const
{
    const QRect TextRect = Rect.adjusted(2, 0, -2, 0);
    const int nFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const auto Names = DrawnNames(sPName);
    if (!Names) {
        // A name the list lacks is still shown, so that it is not mistaken for none.
        Painter.drawText(TextRect, nFlags, sPName);
        return;
    }
    Painter.drawText(TextRect, nFlags, Names->first);
    const QFontMetrics Metrics(Painter.font());
    const int nX = TextRect.left() + Metrics.horizontalAdvance(Names->first + u' ');
    Painter.save();
    Painter.setPen(ColorToQColor(GlobalOption().SqlEditorCommentColor));
    // QRect::right() is the last pixel inside, hence the + 1: with a right of 97 and nX at 42 the
    // width is 56. When the first name fills the cell the width is held at 0 instead of going
    // negative.
    Painter.drawText(
        QRect(nX, TextRect.top(), std::max(0, TextRect.right() - nX + 1), TextRect.height()), nFlags, Names->second);
    Painter.restore();
}

// Makes sure the combo can show a cell's text that the pick list lacks, by appending it as one
// extra item and selecting it. With 3 list items the extra one is item 3, and the next call
// removes it again before looking at the new text.
void TERRelAttributeCombo::KeepText(const QString &sText)
{
    const QSignalBlocker Blocker(this);
    while (count() > m_Items.size())
        removeItem(count() - 1);
    // The search respects case, unlike DrawnNames, so a cell holding "id" keeps that spelling when
    // the list has "ID".
    if (sText.isEmpty() || findText(sText, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
        return;
    addItem(sText);
    setCurrentIndex(count() - 1);
}

void TERRelAttributeCombo::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    QStyleOptionComboBox Option;
    initStyleOption(&Option);
    // The style draws the frame and arrow without a text; DrawName then fills the edit field,
    // since the style would draw a single name in a single colour.
    Option.currentText.clear();
    style()->drawComplexControl(QStyle::CC_ComboBox, &Option, &Painter, this);
    Painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    DrawName(Painter, style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, this),
        currentText());
}

// ---- Grid ----

TERRelationGrid::TERRelationGrid(QWidget *pParent)
    : TCtrlGrid(pParent)
{
    SetColCount(2);
    SetRowCount(1);
    // With no fixed rows, Up in ERGridComboKey can reach row 0.
    SetFixedRows(0);
    SetFixedCols(0);
    SetDefaultRowHeight(20);
    SetOptions(Options() | goEditing);
}

void TERRelationGrid::FitColumns()
{
    // Both columns get half of what is left after the width of "AAA": at a width of 200 and 24 for
    // the text, 88 each. The lower bound of 20 also catches a negative result in a very narrow
    // grid.
    const int nWidth = std::max(20, (width() - QFontMetrics(font()).horizontalAdvance(QStringLiteral("AAA"))) / 2);
    SetColWidths(0, nWidth);
    SetColWidths(1, nWidth);
}

void TERRelationGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    // The cell under the shown combo is left to the base class, since the combo draws the names
    // there itself.
    const bool bCovered = ControlShowing() && ACol == Col() && ARow == Row();
    // The column test keeps the index inside Combos, and the null test covers painting before the
    // page has assigned them.
    if (Canvas() && ACol >= 0 && ACol < 2 && Combos[ACol] && !bCovered) {
        Combos[ACol]->DrawName(*Canvas(), ARect, Cells(ACol, ARow));
        return;
    }
    TCtrlGrid::DrawCell(ACol, ARow, ARect, AState);
}

void TERRelationGrid::resizeEvent(QResizeEvent *pEvent)
{
    TCtrlGrid::resizeEvent(pEvent);
    FitColumns();
}

// ---- Page ----

TERRelationPage::TERRelationPage(QWidget *pParent)
    : TERPropertyPage("pnlRelation", "GradationBox3", pParent)
{
    // Captures only the page pointer, so each connection below can hold its own copy.
    const auto edited = [this] {
        emit Edited();
    };
    lbEntityName1 = Named(new QLabel(this), "lbEntityName1");
    lbEntityName2 = Named(new QLabel(this), "lbEntityName2");
    for (QLabel *pLabel : { lbEntityName1, lbEntityName2 }) {
        QFont Bold = pLabel->font();
        Bold.setBold(true);
        pLabel->setFont(Bold);
    }
    cbRelType1 = Named(new QComboBox(this), "cbRelType1");
    cbRelType2 = Named(new QComboBox(this), "cbRelType2");
    for (QComboBox *pCombo : { cbRelType1, cbRelType2 }) {
        // The items go in before the signal is connected: filling an empty combo selects its first
        // item, and RelTypeChanged would then use check boxes that do not exist yet.
        pCombo->addItems(ERRelationTypeNames());
        connect(pCombo, &QComboBox::currentIndexChanged, this, [this] { RelTypeChanged(); });
    }
    lbRelCardN1 = Named(new QLabel(QStringLiteral("N"), this), "lbRelCardN1");
    lbRelCardN2 = Named(new QLabel(QStringLiteral("N"), this), "lbRelCardN2");
    txRelCardN1 = Named(new QLineEdit(this), "txRelCardN1");
    txRelCardN2 = Named(new QLineEdit(this), "txRelCardN2");
    ckRelDependence = Named(new QCheckBox(QStringLiteral("依存（親→子）"), this), "ckRelDependence");
    ckRelCreateDDL = Named(new QCheckBox(QStringLiteral("DDL生成時に外部キー制約を作成する"), this), "ckRelCreateDDL");
    ckRelCreateDDL->setToolTip(QStringLiteral(
        "チェックをOFFにすると、全体設定で外部キーを生成する設定にしても外部キーが生成されなくなります。"));
    for (QCheckBox *pBox : { ckRelDependence, ckRelCreateDDL })
        connect(pBox, &QCheckBox::clicked, this, [this] {
            if (OnAttributeRulesChanged)
                OnAttributeRulesChanged();
            emit Edited();
        });
    cbRelFkOnDeleteOption = Named(new QComboBox(this), "cbRelFkOnDeleteOption");
    cbRelFkOnUpdateOption = Named(new QComboBox(this), "cbRelFkOnUpdateOption");
    for (QComboBox *pCombo : { cbRelFkOnDeleteOption, cbRelFkOnUpdateOption }) {
        pCombo->setEditable(true);
        pCombo->setToolTip(QStringLiteral("全体設定より優先されます。"));
        // Unlike textEdited and activated, editTextChanged is also sent when code sets the text,
        // so Put can raise Edited. An owner that tracks unapplied changes has to allow for that
        // after loading.
        connect(pCombo, &QComboBox::editTextChanged, this, edited);
    }

    gridRelAttributes = Named(new TERRelationGrid(this), "gridRelAttributes");
    gridRelAttributes->setToolTip(QStringLiteral("↓キーで行を追加することが出来ます"));
    cbRelAttribute1 = Named(new TERRelAttributeCombo(this), "cbRelAttribute1");
    cbRelAttribute1->setToolTip(
        QStringLiteral("親側のカラムは通常主キーやそれに代わるユニークキーの全てのカラムを指定します。"));
    cbRelAttribute2 = Named(new TERRelAttributeCombo(this), "cbRelAttribute2");
    cbRelAttribute2->setToolTip(
        QStringLiteral("依存リレーションシップの時は主キー等のユニークキーの一部の列を、"
                       "非依存リレーションシップの場合は主キーなどではない従属列を指定します。"));
    // The grid draws its uncovered cells through these pointers; the Ctrls entries further down
    // register the same combos as the editing controls.
    gridRelAttributes->Combos[0] = cbRelAttribute1;
    gridRelAttributes->Combos[1] = cbRelAttribute2;
    for (TERRelAttributeCombo *pCombo : { cbRelAttribute1, cbRelAttribute2 }) {
        pCombo->hide();
        // The filter sees the keys before the combo does, which lets Up and Down move through the
        // grid rows.
        pCombo->installEventFilter(this);
        // A choice with the mouse is an edit as much as one with the keys.
        connect(pCombo, &QComboBox::activated, this, edited);
    }
    gridRelAttributes->Ctrls().Add(0, -1, cbRelAttribute1);
    gridRelAttributes->Ctrls().Add(1, -1, cbRelAttribute2);
    gridRelAttributes->OnKeyDown = [this](TCustomGrid *, int &, Qt::KeyboardModifiers) {
        emit Edited();
    };
    gridRelAttributes->OnControlShow = [this](TCtrlGrid *pGrid, QWidget *pControl, const QString &) {
        auto *pCombo = qobject_cast<TERRelAttributeCombo *>(pControl);
        // The cell is looked up from the centre of the control, so the control must already stand
        // over it. A point outside the cells gives a negative coordinate and is ignored.
        const TGridCoord Cell = pGrid->MouseCoord(pControl->geometry().center().x(), pControl->geometry().center().y());
        if (pCombo && Cell.X >= 0 && Cell.Y >= 0)
            pCombo->KeepText(pGrid->Cells(Cell.X, Cell.Y));
    };
    gridRelAttributes->OnAutoLineDeleteQuery = [](TCtrlGrid *pGrid, int nRow, bool &bCanDelete) {
        // A row may go only when both its cells are blank; spaces alone count as blank, while a
        // half-filled pair stays.
        bCanDelete = pGrid->Cells(0, nRow).trimmed().isEmpty() && pGrid->Cells(1, nRow).trimmed().isEmpty();
    };

    txRelCaption = Named(new QLineEdit(this), "txRelCaption");
    txRelCaption->setToolTip(QStringLiteral("「○○する」などとしてエンティティ同士の関係性を記述します"));
    txRelPName = Named(new QLineEdit(this), "txRelPName");
    txRelPName->setToolTip(QStringLiteral("参照性合成制約の名前を記述します"));
    // The "N" texts count as edits too: left unmarked, a change of them
    // alone would be dropped by the next object switch without a question.
    for (QLineEdit *pEdit : { txRelCaption, txRelPName, txRelCardN1, txRelCardN2 })
        connect(pEdit, &QLineEdit::textEdited, this, edited);
    cmbRelLineMode = Named(new QComboBox(this), "cmbRelLineMode");
    cmbRelLineMode->addItems(ERRelLineModeNames());
    connect(cmbRelLineMode, &QComboBox::activated, this, edited);
    cbRelLineColor = Named(
        new TColorBox(this,
            cbStandardColors | cbExtendedColors | cbCustomColor | cbPrettyNames | cbIncludeNone | cbIncludeDefault),
        "cbRelLineColor");
    AddCudColors(*cbRelLineColor, true, true);
    connect(cbRelLineColor, &QComboBox::activated, this, edited);
    btRelApply = MakeApplyButton("btRelApply");

    auto *pGrid = new QGridLayout;
    auto *pNames = new QHBoxLayout;
    pNames->addWidget(lbEntityName1);
    pNames->addWidget(new QLabel(QStringLiteral("－"), this));
    pNames->addWidget(lbEntityName2);
    pNames->addStretch(1);
    pGrid->addLayout(pNames, 0, 0, 1, 4);
    pGrid->addWidget(new QLabel(QStringLiteral(" カーディナリティ (*)"), this), 1, 0, 1, 4);
    const auto cardinality = [this](QComboBox *pType, QLabel *pLabel, QLineEdit *pEdit) {
        auto *pRow = new QHBoxLayout;
        pRow->addWidget(pType, 1);
        pRow->addWidget(pLabel);
        pRow->addWidget(pEdit);
        pEdit->setMaximumWidth(60);
        return pRow;
    };
    pGrid->addLayout(cardinality(cbRelType1, lbRelCardN1, txRelCardN1), 2, 0, 1, 2);
    pGrid->addLayout(cardinality(cbRelType2, lbRelCardN2, txRelCardN2), 2, 2, 1, 2);
    pGrid->addWidget(ckRelDependence, 3, 0, 1, 4);
    pGrid->addWidget(ckRelCreateDDL, 4, 0, 1, 4);
    pGrid->addWidget(new QLabel(QStringLiteral("レコード削除時のオプション"), this), 5, 0);
    pGrid->addWidget(cbRelFkOnDeleteOption, 5, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("レコード更新時のオプション"), this), 5, 2);
    pGrid->addWidget(cbRelFkOnUpdateOption, 5, 3);
    pGrid->addWidget(new QLabel(QStringLiteral(" リレーションシップ (*)"), this), 6, 0, 1, 4);
    pGrid->addWidget(gridRelAttributes, 7, 0, 1, 4);
    // The attribute grid takes all spare height, and the other rows keep their natural size.
    pGrid->setRowStretch(7, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("動詞句"), this), 8, 0);
    pGrid->addWidget(txRelCaption, 8, 1, 1, 3);
    pGrid->addWidget(new QLabel(QStringLiteral("制約物理名"), this), 9, 0);
    pGrid->addWidget(txRelPName, 9, 1, 1, 3);
    pGrid->addWidget(new QLabel(QStringLiteral("線の描き方"), this), 10, 0);
    pGrid->addWidget(cmbRelLineMode, 10, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("線の色"), this), 10, 2);
    pGrid->addWidget(cbRelLineColor, 10, 3);
    // Only the field columns share the spare width, so the captions in columns 0 and 2 stay
    // narrow.
    pGrid->setColumnStretch(1, 1);
    pGrid->setColumnStretch(3, 1);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pGrid, 1);
    pLayout->addLayout(ERApplyRow(btRelApply));
    // Never smaller than its texts need, whatever the fonts.
    resize(QSize(560, 460).expandedTo(minimumSizeHint()));
}

// Replaces the choices of both option combos. This disturbs the texts they show, so the lists
// belong in place before Put sets the relation's own texts.
void TERRelationPage::SetFkOptionLists(const TERFkOptionLists &Lists)
{
    // Clearing and filling an editable combo changes its text, which would otherwise be reported
    // as an edit.
    const QSignalBlocker Blockers[] = { QSignalBlocker(cbRelFkOnDeleteOption), QSignalBlocker(cbRelFkOnUpdateOption) };
    for (const auto &[pCombo, ssItems] : { std::pair { cbRelFkOnDeleteOption, Lists.ssOnDelete },
             std::pair { cbRelFkOnUpdateOption, Lists.ssOnUpdate } }) {
        pCombo->clear();
        pCombo->addItems(ssItems);
    }
    // Remembered because ApplyRules sets the combo's enabled state again later.
    m_bOnUpdateEnabled = Lists.bOnUpdateEnabled;
    cbRelFkOnUpdateOption->setEnabled(m_bOnUpdateEnabled);
}

void TERRelationPage::SetEntityNames(const QString &sParent, const QString &sChild)
{
    lbEntityName1->setText(sParent);
    lbEntityName2->setText(sChild);
}

// Loads everything but the attribute pairs, which PutRows takes. ApplyRules runs from here only
// when a type index changes, so the owner has to call it afterwards to bring the enabled states in
// line with the loaded dependence.
void TERRelationPage::Put(const TERRelationPageData &Data)
{
    {
        // The loaded values are no change of the dependence the pick lists follow.
        const auto Hold = std::exchange(OnAttributeRulesChanged, nullptr);
        cbRelType1->setCurrentIndex(Data.RelationType1);
        cbRelType2->setCurrentIndex(Data.RelationType2);
        // Set after the types, because a type change runs ApplyRules, which can untick the box.
        ckRelDependence->setChecked(Data.bDependence);
        OnAttributeRulesChanged = Hold;
    }
    txRelCardN1->setText(Data.sCardinarity1);
    txRelCardN2->setText(Data.sCardinarity2);
    ckRelCreateDDL->setChecked(Data.bCreateDDL);
    cbRelFkOnDeleteOption->setEditText(Data.sFkOnDeleteOption);
    cbRelFkOnUpdateOption->setEditText(Data.sFkOnUpdateOption);
    txRelCaption->setText(Data.sRelationCaption);
    txRelPName->setText(Data.sPName);
    cbRelLineColor->SetSelected(Data.LineColor);
    SetLineMode(Data.LineMode);
}

void TERRelationPage::PutRows(const QList<TERRelAttributePair> &Rows)
{
    TERRelationGrid *pGrid = gridRelAttributes;
    // The combo is hidden before the cells change, so that a value it still holds cannot land in
    // the new rows.
    pGrid->ControlHide();
    pGrid->SetShowControls(false);
    // One row is kept even for an empty list, so there is a cell to edit. value() then yields an
    // empty pair for the row beyond the list.
    pGrid->SetRowCount(std::max<int>(1, Rows.size()));
    for (int nRow = 0; nRow < pGrid->RowCount(); ++nRow) {
        pGrid->SetCells(0, nRow, Rows.value(nRow).sParent);
        pGrid->SetCells(1, nRow, Rows.value(nRow).sChild);
    }
    pGrid->SetShowControls(true);
    pGrid->InvalidateGrid();
}

void TERRelationPage::Get(TERRelationPageData &Data)
{
    // The combo entries must stand in the order of the enum, since the index is cast directly. No
    // selection (-1) is read as the first entry.
    Data.RelationType1 = TERRelationType(std::max(0, cbRelType1->currentIndex()));
    Data.RelationType2 = TERRelationType(std::max(0, cbRelType2->currentIndex()));
    Data.sCardinarity1 = txRelCardN1->text();
    Data.sCardinarity2 = txRelCardN2->text();
    Data.bDependence = ckRelDependence->isChecked();
    Data.bCreateDDL = ckRelCreateDDL->isChecked();
    Data.sFkOnDeleteOption = cbRelFkOnDeleteOption->currentText();
    Data.sFkOnUpdateOption = cbRelFkOnUpdateOption->currentText();
    // The combo over a cell gives its value back first.
    gridRelAttributes->ControlHide();
    // The old pairs are replaced as a whole. Blank rows are collected too; nothing is filtered
    // here.
    Data.Rows.clear();
    for (int nRow = 0; nRow < gridRelAttributes->RowCount(); ++nRow)
        Data.Rows.append({ gridRelAttributes->Cells(0, nRow), gridRelAttributes->Cells(1, nRow) });
    Data.sRelationCaption = txRelCaption->text();
    Data.sPName = txRelPName->text();
    Data.LineColor = cbRelLineColor->Selected();
    Data.LineMode = TERRelLineMode(std::max(0, cmbRelLineMode->currentIndex()));
}

void TERRelationPage::SetPickLists(
    const QList<TERRelPickItem> &Parent, const QList<TERRelPickItem> &Child, bool bLogicalFirst)
{
    // The combo over a cell gives its value back before its list goes.
    gridRelAttributes->ControlHide();
    cbRelAttribute1->SetPickList(Parent, bLogicalFirst);
    cbRelAttribute2->SetPickList(Child, bLogicalFirst);
    // Shown again only after both lists are in place, so that the combo comes up with the new
    // choices.
    gridRelAttributes->ControlShow();
    // The uncovered cells draw their names from the pick lists, so they need repainting although
    // their texts are the same.
    gridRelAttributes->InvalidateGrid();
}

// Writes the given keys into the parent column and leaves the child texts of the remaining rows
// alone. With two keys and three rows the third row goes, child included; without keys one row
// with a blank parent is left.
void TERRelationPage::SetParentKeys(const QStringList &ssKeys)
{
    TERRelationGrid *pGrid = gridRelAttributes;
    pGrid->ControlHide();
    // Editing moves to the child column, since ApplyRules disables the parent combo while the
    // dependence is ticked.
    pGrid->SetCol(1);
    pGrid->SetRowCount(std::max<int>(1, ssKeys.size()));
    for (int nRow = 0; nRow < pGrid->RowCount(); ++nRow)
        pGrid->SetCells(0, nRow, ssKeys.value(nRow));
    pGrid->InvalidateGrid();
}

void TERRelationPage::SetLineMode(std::optional<TERRelLineMode> LineMode)
{
    const QSignalBlocker Blocker(cmbRelLineMode);
    // A missing mode is shown as lmAuto, and Get then returns that as the mode.
    cmbRelLineMode->setCurrentIndex(LineMode ? int(*LineMode) : int(lmAuto));
}

void TERRelationPage::ShowRefusal(const TERRelRefusal &Refusal)
{
    gridRelAttributes->SetRow(Refusal.nRow);
    gridRelAttributes->SetCol(Refusal.nCol);
    gridRelAttributes->setFocus();
}

// Without bEditable only the line mode and the apply button are set here, and the other controls
// keep the state they have. Otherwise the states follow from the two types and the dependence box.
void TERRelationPage::ApplyRules(bool bEditable, bool bLineModeEditable)
{
    if (!bEditable) {
        cmbRelLineMode->setEnabled(bLineModeEditable);
        btRelApply->setEnabled(bLineModeEditable);
        return;
    }
    const auto Type1 = TERRelationType(cbRelType1->currentIndex());
    const auto Type2 = TERRelationType(cbRelType2->currentIndex());
    const bool bAllowed = TERRelationPageData::DependenceAllowed(Type1);
    ckRelDependence->setEnabled(bAllowed);
    // setChecked does not send clicked, so no callback runs from here; RelTypeChanged compares the
    // box before and after for that reason.
    if (!bAllowed)
        ckRelDependence->setChecked(false);
    // The number field is open only for the type rtFixedN. Its text is not cleared when it is
    // disabled, and Get still reads it.
    txRelCardN1->setEnabled(Type1 == rtFixedN);
    lbRelCardN1->setEnabled(Type1 == rtFixedN);
    txRelCardN2->setEnabled(Type2 == rtFixedN);
    lbRelCardN2->setEnabled(Type2 == rtFixedN);
    cbRelFkOnUpdateOption->setEnabled(m_bOnUpdateEnabled);
    // Must come after the possible untick above, or the parent combo would stay locked for a
    // dependence that is already gone.
    cbRelAttribute1->setEnabled(!ckRelDependence->isChecked());
}

void TERRelationPage::RelTypeChanged()
{
    // Taken before ApplyRules, which may untick the box. The owner is told only when a ticked box
    // was cleared, and not during Put, which takes the callback away meanwhile.
    const bool bWasDependent = ckRelDependence->isChecked();
    ApplyRules(true, true);
    if (bWasDependent && !ckRelDependence->isChecked() && OnAttributeRulesChanged)
        OnAttributeRulesChanged();
    emit Edited();
}

bool TERRelationPage::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if ((pWatched == cbRelAttribute1 || pWatched == cbRelAttribute2) && pEvent->type() == QEvent::KeyPress) {
        // Reported for each key press in the combos, before it is known whether the key moves the
        // row or changes the choice.
        emit Edited();
        if (ERGridComboKey(*gridRelAttributes, *static_cast<QComboBox *>(pWatched), *static_cast<QKeyEvent *>(pEvent),
                gridRelAttributes->AutoExtend()))
            return true;
    }
    return TERPropertyPage::eventFilter(pWatched, pEvent);
}
