#pragma once

#include "er/editor/ERDomainRows.h"
#include "ui/components/SmallDialog.h"

class QLabel;
class TBitBtn;
class TCtrlGrid;
class TERDocument;
class TERUndoManager;
class TGradationBox;

// The modal dialog that edits a diagram's user domains in a grid: a domain
// names a data type, and attributes refer to it by "*" and that name. The
// grid is a working copy; only a checked OK replaces the document's domains.
class TfrmERDomainEditor : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERDomainEditor(QWidget *pOwner);

    // Edits the document's domains; answers mrOk or mrCancel. The caller
    // marks the document modified and records the undo step.
    int ShowModal_DomainEdit(TERDocument &Document);

    // The grid's rows, and the rows put into the grid.
    TERDomainRows GridRows() const;
    void LoadData(const TERDomainRows &Rows);
    // Writes the grid into the document, dropping empty rows.
    void SaveData(TERDocument &Document) const;

    TGradationBox *GradationBox1;
    QLabel *Label1;
    QLabel *Label2;
    TCtrlGrid *gridDomain;
    TBitBtn *btOk;
    TBitBtn *btCancel;
    TBitBtn *btUp;
    TBitBtn *btDown;
    TBitBtn *btSort;
    TBitBtn *btInsert;
    TBitBtn *btDelete;

protected:
    void FormShow() override;

private:
    void btOkClick();
    void btInsertClick();
    void btDeleteClick();
    // Up or down, the cursor following the row.
    void MoveRow(int (TERDomainRows::*Move)(int));
    void btSortClick();
    // The grid's rows, the cell editor closed, for an operation that loads
    // them back.
    TERDomainRows TakeGridRows();
    void Numbering();
    // The current data row, 0-based.
    int CurrentRow() const;
    void SetCurrentRow(int nRow, int nCol);

    TERDocument *m_Document = nullptr;
};

// The domain editor opened from another dialog or page over the document.
// The domains change at once on OK, so an editable document is then marked
// modified and, with an undo manager, "ドメインの編集" is recorded: a later
// close must not drop them unasked. True on OK.
bool EditDocumentDomains(QWidget *pOwner, TERDocument &Document, TERUndoManager *UndoManager);
