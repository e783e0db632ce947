#pragma once

#include "er/editor/ERCommonAttributeRows.h"
#include "ui/components/SmallDialog.h"

class QComboBox;
class QKeyEvent;
class QPoint;
class QLabel;
class TBitBtn;
class TCheckBoxCell;
class TCtrlGrid;
class TERDocument;
class TfrmER;
class TGradationBox;

// The modal dialog that edits the document's common attributes, the columns
// every entity using them receives. OK checks the rows, announces renamed and
// removed columns to those entities and rebuilds the list; the domain editor
// and the delete-from-all-entities command change the document at once.
class TfrmERCommonAttributes : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERCommonAttributes(QWidget *pOwner);

    // The window the undo steps go to; set before Document.
    void SetERForm(TfrmER *ERForm) { m_ERForm = ERForm; }
    // Loads the grid and locks every control of a read-only document.
    void SetDocument(TERDocument *Document);

    void LoadEntity();
    // The grid's rows, the cell editor closed first.
    TERCommonAttributeRows &GridRows();

    TGradationBox *GradationBox1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *lbHint;
    TCtrlGrid *gridEntityColumns;
    QComboBox *cbEntityType;
    TCheckBoxCell *ckNotNull;
    TBitBtn *btEntityColumnInsert;
    TBitBtn *btEntityColumnDel;
    TBitBtn *btEntityColumnUpper;
    TBitBtn *btEntityColumnLower;
    TBitBtn *btEntityDomainEdit;
    TBitBtn *BitBtn1;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void LoadRows();
    void InitDomain();
    void EntityNumbering();
    void cbEntityTypeChange();
    // Enter, Up and Down in the type editor; true when the key was its.
    bool cbEntityTypeKeyDown(const QKeyEvent &Event);
    void RowOperation(const std::function<int(TERCommonAttributeRows &, int)> &Operation);
    void gridDblClick(int X, int Y);
    // The whole text of a cell too narrow for it in the shared hint window.
    void gridMouseMove(const QPoint &At);
    void btEntityDomainEditClick();
    void BitBtn1Click();
    void btOkClick();

    TERDocument *m_Document = nullptr;
    TfrmER *m_ERForm = nullptr;
    TERCommonAttributeRows m_Rows;
};
