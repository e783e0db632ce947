// The editing of the entity page's attribute and index grids: row
// operations that keep each row's loaded name with it, the refusals, the
// dialogs opened from the tabs, and the attribute clipboard text.

#include "er/editor/frmProperty.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "er/editor/ERAttributeRows.h"
#include "er/editor/EREntityPage.h"
#include "er/editor/EREntityPageData.h"
#include "er/editor/ERGridCellHint.h"
#include "er/editor/frmER.h"
#include "er/editor/frmERDomainEditor.h"
#include "er/editor/frmEREntityAttributeColor.h"
#include "er/editor/frmERIndexEdit.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/ModalResult.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QToolButton>

namespace {

// An object without a document counts as not editable, the same as no object at all, so the mouse
// handlers that test this simply do nothing.
bool IsEditable(const TERObject *ERObj)
{
    return ERObj && ERObj->Document() && !ERObj->Document()->IsReadOnly();
}

} // namespace

// Answers null for no object and for an object of another kind, so callers test the result before
// they touch the entity.
TEREntity *TfrmProperty::ShownEntity() const
{
    return ShownKind() == pkEntity ? dynamic_cast<TEREntity *>(m_ERObj) : nullptr;
}

void TfrmProperty::ConnectEntityGrids()
{
    TEREntityPage &Page = *pnlEntity;
    // Takes the handler as a member pointer, so one lambda wires the plain buttons. GuardHandler
    // wraps the call, and the window as context object ends the connection when the window is
    // destroyed.
    const auto connectClick = [this](QAbstractButton *pButton, void (TfrmProperty::*Click)()) {
        connect(pButton, &QAbstractButton::clicked, this, [this, Click] { GuardHandler([this, Click] { (this->*Click)(); }); });
    };
    connectClick(Page.btEntityAttributeInsert, &TfrmProperty::btEntityAttributeInsertClick);
    connectClick(Page.btEntityAttributeDel, &TfrmProperty::btEntityAttributeDelClick);
    connectClick(Page.btEntityAttributeUpper, &TfrmProperty::btEntityAttributeUpperClick);
    connectClick(Page.btEntityAttributeLower, &TfrmProperty::btEntityAttributeLowerClick);
    connectClick(Page.btEntityDomainEdit, &TfrmProperty::btEntityDomainEditClick);
    // Wired by hand because the handler takes an argument: -1 opens the dialog for no particular
    // row, while a click in a colour cell passes that row's index.
    connect(Page.btEntityColumnColor, &QPushButton::clicked, this, [this] { GuardHandler([this] { EntityColumnColor(-1); }); });
    connectClick(Page.btEntityIndexAdd, &TfrmProperty::btEntityIndexAddClick);
    connectClick(Page.btEntityIndexDel, &TfrmProperty::btEntityIndexDelClick);
    connectClick(Page.btEntityIndexEdit, &TfrmProperty::btEntityIndexEditClick);
    connectClick(Page.btCopy, &TfrmProperty::btCopyClick);
    connectClick(Page.btPaste, &TfrmProperty::btPasteClick);

    TEREntityGrid *pAttributes = Page.gridEntityAttributes;
    Page.ckEntityAttrEnable->OnClick = [this](TCheckBoxCell *pBox) {
        GuardHandler([this, pBox] { ckEntityAttrEnableClick(pBox); });
    };
    // The cursor row goes back unchanged, so the cursor stays where it is while the shared
    // operation renumbers the rows and marks the page as edited.
    pAttributes->OnExtendRow = [this](TCtrlGrid *) {
        AttributeRowOperation([](TERAttributeRows &Rows, int nRow) {
            Rows.Extended();
            return nRow;
        });
    };
    // Grid row 0 is the heading, so grid row n belongs to entry n - 1 of m_ssEntityFields.
    // Dropping grid row 4 cuts the list to three entries. With a single data row left, the names
    // stay as they are.
    pAttributes->OnAutoLineDeleteQuery = [this](TCtrlGrid *pGrid, int nRow, bool &bCanDelete) {
        bCanDelete = TERAttributeRows::CanDropLastRow(pGrid->Rows(nRow));
        // The loaded name goes with its row, or a row appended later would
        // pass for the dropped attribute on saving.
        if (bCanDelete && pGrid->RowCount() > pGrid->FixedRows() + 1)
            while (m_ssEntityFields.size() > nRow - 1)
                m_ssEntityFields.removeLast();
    };
    // Answering nTo makes the cursor follow the dragged row.
    pAttributes->OnRowMoved = [this](TCtrlGrid *, int nFrom, int nTo) {
        AttributeRowOperation([nFrom, nTo](TERAttributeRows &Rows, int) {
            Rows.RowDragged(nFrom, nTo);
            return nTo;
        });
    };
    pAttributes->OnMouseDown = [this](TCustomGrid *, Qt::MouseButton Button, Qt::KeyboardModifiers, int nX, int nY) {
        if (Button == Qt::LeftButton)
            GuardHandler([&] { gridEntityAttributesMouseDown(nX, nY); });
    };
    pAttributes->OnDblClick = [this](TCustomGrid *, int nX, int nY) {
        GuardHandler([&] { gridEntityAttributesDblClick(nX, nY); });
    };

    TEREntityGrid *pIndexes = Page.gridEntityIndex;
    // An index row may go when its name and its column list are both blank. Index rows have no
    // list of loaded names beside them, so there is nothing else to trim here.
    pIndexes->OnAutoLineDeleteQuery = [](TCtrlGrid *pGrid, int nRow, bool &bCanDelete) {
        bCanDelete = pGrid->Cells(eicName, nRow).isEmpty() && pGrid->Cells(eicAttributes, nRow).isEmpty();
    };
    // The read-only test stands here because btEntityIndexEditClick checks for an entity and a
    // row, but not whether the document can be edited.
    pIndexes->OnDblClick = [this](TCustomGrid *, int, int) {
        if (IsEditable(m_ERObj))
            GuardHandler([this] { btEntityIndexEditClick(); });
    };
}

// ---- Attribute rows ----

void TfrmProperty::AttributeRowOperation(const std::function<int(TERAttributeRows &, int)> &Operation)
{
    TEREntityGrid *pGrid = pnlEntity->gridEntityAttributes;
    // The column is read before the rows are replaced and put back afterwards, so the cursor stays
    // in its column whatever the operation does.
    const int nCol = pGrid->Col();
    // Rows and loaded names go into the operation together and are written back together. Changing
    // one without the other would pair an attribute with another one's loaded name on saving.
    TERAttributeRows Rows { pnlEntity->AttributeRows(), m_ssEntityFields };
    // A cursor on the heading, or none, counts as the first data row.
    const int nRow = Operation(Rows, std::max(pGrid->Row(), 1));
    // Numbering comes after the operation, since that is what changes the positions.
    Rows.Number();
    pnlEntity->SetAttributeRows(Rows.Rows);
    m_ssEntityFields = Rows.Fields;
    // The answer is held against the new row count: with a RowCount of 4 the data rows are 1 to 3,
    // and an answer of 5 lands on 3. The clamp needs at least one data row, a RowCount of 2 or
    // more.
    pGrid->SetRow(std::clamp(nRow, 1, pGrid->RowCount() - 1));
    pGrid->SetCol(nCol);
    pGrid->setFocus();
    m_bModified = true;
}

void TfrmProperty::EntityAttributeInsert(int nRow)
{
    // The current row handed in is ignored, as the caller names the place; the cursor ends on the
    // new row.
    AttributeRowOperation([nRow](TERAttributeRows &Rows, int) {
        Rows.Insert(nRow);
        return nRow;
    });
}

// Writes the numbers straight into the cells: a RowCount of 4 gives 1, 2 and 3 below the heading.
// Unlike AttributeRowOperation it does not mark the page as edited.
void TfrmProperty::EntityNumbering()
{
    TEREntityGrid *pGrid = pnlEntity->gridEntityAttributes;
    for (int nRow = 1; nRow < pGrid->RowCount(); ++nRow)
        pGrid->SetCells(eacNo, nRow, QString::number(nRow));
}

void TfrmProperty::UpdateHint(bool bFromCombo)
{
    pnlEntity->UpdateHint(bFromCombo);
}

void TfrmProperty::btEntityAttributeInsertClick()
{
    EntityAttributeInsert(std::max(pnlEntity->gridEntityAttributes->Row(), 1));
}

void TfrmProperty::btEntityAttributeDelClick()
{
    // This copy serves the question alone. AttributeRowOperation reads the rows afresh, so a
    // refusal leaves the grid, the loaded names and the edit mark as they were.
    const TERAttributeRows Rows { pnlEntity->AttributeRows(), m_ssEntityFields };
    if (const auto Refusal = Rows.DeleteRefusal(pnlEntity->gridEntityAttributes->Row(), m_ssFkFields)) {
        AppMessageBox(*Refusal, MB_OK | MB_ICONWARNING);
        return;
    }
    AttributeRowOperation([](TERAttributeRows &Rows, int nRow) {
        Rows.Delete(nRow);
        // The cursor keeps its row number and so stands on the attribute that moved up. After
        // deleting row 5 of 5 there are 4 left, and min(5, 4) puts it on the new last row.
        return std::min(nRow, Rows.Count());
    });
}

void TfrmProperty::btEntityAttributeUpperClick()
{
    AttributeRowOperation([](TERAttributeRows &Rows, int nRow) { return Rows.MoveUp(nRow); });
}

void TfrmProperty::btEntityAttributeLowerClick()
{
    AttributeRowOperation([](TERAttributeRows &Rows, int nRow) { return Rows.MoveDown(nRow); });
}

// Runs after the box has changed, so Checked() is already the new state. Switching a row on is
// never questioned; switching it off is put to DisableRefusal first.
void TfrmProperty::ckEntityAttrEnableClick(TCheckBoxCell *pBox)
{
    TEREntityGrid *pGrid = pnlEntity->gridEntityAttributes;
    const int nRow = pGrid->Row();
    const TEREntity *Entity = ShownEntity();
    if (!Entity || nRow < 1)
        return;
    if (!pBox->Checked()) {
        // Grid row 3 looks up entry 2. A row beyond the end of the list gives an empty name
        // instead of an index error.
        const QString sLoaded = m_ssEntityFields.value(nRow - 1);
        if (const auto Refusal = TERAttributeRows::DisableRefusal(*Entity, pGrid->Rows(nRow), sLoaded)) {
            // The box is set back before the throw, so that it agrees again with the cell, which
            // has not been written yet. The guard around the call in ConnectEntityGrids receives
            // the exception.
            pBox->SetChecked(true);
            throw EVelqError(*Refusal);
        }
    }
    pGrid->SetCells(eacEnable, nRow, pBox->Checked() ? QStringLiteral("1") : QStringLiteral("0"));
    pGrid->InvalidateGrid();
    m_bModified = true;
}

void TfrmProperty::gridEntityAttributesMouseDown(int nX, int nY)
{
    const TGridCoord Cell = pnlEntity->gridEntityAttributes->MouseCoord(nX, nY);
    // Grid row 3 becomes index 2 for the dialog. The heading must be kept out: it would become -1,
    // which stands for no row.
    if (Cell.X == eacColor && Cell.Y >= 1 && IsEditable(m_ERObj))
        EntityColumnColor(Cell.Y - 1);
}

void TfrmProperty::gridEntityAttributesDblClick(int nX, int nY)
{
    TEREntityGrid *pGrid = pnlEntity->gridEntityAttributes;
    const TGridCoord Cell = pGrid->MouseCoord(nX, nY);
    if (Cell.X != eacComment || Cell.Y < 1 || !IsEditable(m_ERObj))
        return;
    // The page counts as edited only when the input reports a change to take over; a declined
    // input leaves the mark alone.
    if (InputGridComment(*pGrid, Cell.Y, eacLName, eacPName, eacComment, this))
        m_bModified = true;
}

// ---- Dialogs ----

void TfrmProperty::btEntityDomainEditClick()
{
    if (!m_ERObj || !m_ERObj->Document())
        return;
    // Without a diagram window there is no undo manager to pass on, hence the null.
    EditDocumentDomains(this, *m_ERObj->Document(), m_frmER ? &m_frmER->UndoManager() : nullptr);
    // The pick list is refilled whatever the outcome of the dialog, as its result is not looked
    // at.
    InitDomain();
}

void TfrmProperty::EntityColumnColor(int nIndex)
{
    TEREntity *Entity = ShownEntity();
    if (!Entity)
        return;
    pnlEntity->AttributeRows();
    TfrmEREntityAttributeColor frmColor(this);
    // The dialog gets the grid as well as the entity. The grid is repainted whatever the result,
    // but the edit mark depends on it.
    if (frmColor.ShowModal_EREntityColumnColor(Entity, pnlEntity->gridEntityAttributes, nIndex) == 1)
        m_bModified = true;
    pnlEntity->gridEntityAttributes->InvalidateGrid();
}

void TfrmProperty::btEntityIndexAddClick()
{
    TEREntityGrid *pGrid = pnlEntity->gridEntityIndex;
    // The cell editor and the cell control are put away before the row count changes beneath them.
    pGrid->HideEditor();
    pGrid->ControlHide();
    pGrid->SetRowCount(pGrid->RowCount() + 1);
    // Row numbers start at the heading with 0, so the appended row is RowCount - 1. Its cells are
    // blanked and the cursor moves there, ready for typing.
    const int nRow = pGrid->RowCount() - 1;
    for (int nCol = eicName; nCol < kEntityIndexCols; ++nCol)
        pGrid->SetCells(nCol, nRow, QString());
    pGrid->SetRow(nRow);
    pGrid->setFocus();
    m_bModified = true;
}

void TfrmProperty::btEntityIndexDelClick()
{
    TEREntityGrid *pGrid = pnlEntity->gridEntityIndex;
    pGrid->HideEditor();
    pGrid->ControlHide();
    const int nRow = std::max(pGrid->Row(), 1);
    // A RowCount of 2 is the heading and one index: that row is emptied rather than removed, so
    // the grid keeps a row to type in.
    if (pGrid->RowCount() <= 2) {
        // The last index emptied is an edit too: unmarked, a switch would
        // drop it unasked.
        for (int nCol = eicName; nCol < kEntityIndexCols; ++nCol)
            pGrid->SetCells(nCol, 1, QString());
    } else {
        // Runs downwards, so each row is read before it is overwritten. Deleting row 2 with a
        // RowCount of 5 copies row 3 to 2 and row 4 to 3; then the last row, now a duplicate, is
        // cut off.
        for (int nBelow = nRow; nBelow < pGrid->RowCount() - 1; ++nBelow)
            pGrid->SetRows(nBelow, pGrid->Rows(nBelow + 1));
        pGrid->SetRowCount(pGrid->RowCount() - 1);
        pGrid->setFocus();
    }
    pGrid->InvalidateGrid();
    m_bModified = true;
}

void TfrmProperty::btEntityIndexEditClick()
{
    TEREntity *Entity = ShownEntity();
    TEREntityGrid *pGrid = pnlEntity->gridEntityIndex;
    if (!Entity || pGrid->Row() < 1)
        return;
    pGrid->HideEditor();
    pGrid->ControlHide();
    TfrmERIndexEdit frmIndexEdit(this);
    frmIndexEdit.EREntity = Entity;
    // The dialog starts from the text in the grid, not from the index stored in the entity, so
    // unapplied changes are carried on. The result goes back to the same cell, and a cancelled
    // dialog leaves the cell and the edit mark alone.
    frmIndexEdit.IndexColumns = pGrid->Cells(eicAttributes, pGrid->Row());
    if (frmIndexEdit.ShowModalIndexEdit() != mrOk)
        return;
    pGrid->SetCells(eicAttributes, pGrid->Row(), frmIndexEdit.IndexColumns);
    // The edited list is an unapplied change like a typed one.
    m_bModified = true;
}

// ---- Clipboard ----

void TfrmProperty::btCopyClick()
{
    // Copies the rows as they stand in the grid, unapplied edits included.
    const TERAttributeRows Rows { pnlEntity->AttributeRows(), m_ssEntityFields };
    QGuiApplication::clipboard()->setText(Rows.CopyText());
}

void TfrmProperty::btPasteClick()
{
    const QString sText = QGuiApplication::clipboard()->text();
    // Leaves before AttributeRowOperation, which would mark the page as edited although nothing
    // was pasted.
    if (sText.isEmpty())
        return;
    // Capturing the text by reference is sound because the operation runs before this call
    // returns.
    AttributeRowOperation([&sText](TERAttributeRows &Rows, int nRow) {
        Rows.Paste(nRow, sText);
        return nRow;
    });
}
