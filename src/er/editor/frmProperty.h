#pragma once

#include "er/editor/ERPropertyRules.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class TCheckBoxCell;
class TERAttributeRows;
class TERCommentPage;
class TEREntityPage;
class TEREntity;
class TERObject;
class TERPropertyPage;
class TERRelation;
class TERRelationPage;
class TfrERPropertyEditor;
class TfrERPropertyEditor_Line;
class TfrERPropertyEditor_Shape;
class TfrERPropertyEditor_Subtype;
class TfrERPropertyEditor_View;
class TfrmER;

// Whether either end of a relationship is a subtype symbol.
bool ERRelationHasSubtypeEnd(const TERRelation &Relation);

// The property window of a diagram window: a tool window that shows and
// edits one diagram object at a time on the page or frame of its kind, and
// settles unapplied edits (with one undo step) before another object is
// shown or the window closes. The entity list opens a modal instance.
class TfrmProperty : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProperty(TfrmER *frmER, QWidget *pParent = nullptr);
    ~TfrmProperty() override;

    // Shows that object (none: the empty panel); nothing new for the object
    // already shown. Pending edits of the object shown are settled first;
    // Cancel, or a save that refuses its input, keeps the old object.
    void SetERObj(TERObject *ERObj);
    // How often the window has asked whether to apply unapplied edits: a
    // caller learns that a modal question came in between.
    int ApplyQuestionCount() const { return m_nApplyQuestions; }
    TERObject *ERObj() const { return m_ERObj; }
    // Lets go of the object shown and its edits unasked: the document is
    // about to free its objects (a reload, undo, redo).
    void ReleaseERObj();

    void LoadEntity();
    // A refused save shows why and writes nothing.
    void SaveEntity();
    // The pick list of the attribute type cells.
    void InitDomain();
    // --- The attribute and index grids of the entity page ---
    // An empty, enabled row at that grid row, the rows from there moving down.
    void EntityAttributeInsert(int nRow);
    void EntityNumbering();
    void UpdateHint(bool bFromCombo);
    void btEntityAttributeInsertClick();
    // Refused for the only row and for a column a relationship holds.
    void btEntityAttributeDelClick();
    void btEntityAttributeUpperClick();
    void btEntityAttributeLowerClick();
    // Usable on a read-only document too; the type list follows the domains.
    void btEntityDomainEditClick();
    // The attribute colour dialog for a row (0-based; -1 for none).
    void EntityColumnColor(int nIndex);
    void btEntityIndexAddClick();
    void btEntityIndexDelClick();
    void btEntityIndexEditClick();
    // The grid's rows as the attribute clipboard text, and rows from it
    // inserted at the current row.
    void btCopyClick();
    void btPasteClick();

    // A missing parent or child shows its stored name and no attributes to
    // pick; the rest loads and saves as usual.
    void LoadRelation();
    // Refuses an attribute pair with one empty cell; a relationship to a
    // subtype symbol saves its line mode only.
    void SaveRelation();
    // The pick lists of both attribute columns; for a dependent relationship
    // the parent column becomes the parent's key.
    void InitRelAttribute();
    void LoadComment();
    void SaveComment();
    // Stretches the panel or frame shown over the client area.
    void AdjustWindow();
    // Whether the window may close: asks about unapplied edits.
    bool FormCloseQuery();

    TERObject *m_ERObj = nullptr;
    TfrmER *m_frmER;
    QStringList m_ssEntityFields;
    QStringList m_ssFkFields;
    bool m_bModified = false;
    TfrERPropertyEditor_View *m_frView;
    TfrERPropertyEditor_Line *m_frLine;
    TfrERPropertyEditor_Shape *m_frShape;
    TfrERPropertyEditor_Subtype *m_frSubtype;
    QString m_sRelCurrentPage;
    bool m_bResizing = false;
    int m_nApplyQuestions = 0;

    TERPropertyPage *pnlEmpty;
    QLabel *lbEmpty;
    TEREntityPage *pnlEntity;
    TERRelationPage *pnlRelation;
    TERCommentPage *pnlComment;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
    void closeEvent(QCloseEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;
    bool event(QEvent *pEvent) override;

private:
    // The frame of a kind; none for the window's own pages.
    TfrERPropertyEditor *Frame(TERPropertyKind Kind) const;
    // The panel or frame of a kind.
    QWidget *KindWidget(TERPropertyKind Kind) const;
    TERPropertyKind ShownKind() const { return ERPropertyKind(m_ERObj); }
    bool ShownReadOnly() const;
    // Whether the object shown has unapplied edits, on its page or frame.
    bool HasPendingEdits() const;
    // Saves the object shown by its kind and records the undo step; false
    // when the save refused its input.
    bool SaveShown();
    // Settles unapplied entity edits before its tab changes; false keeps the tab.
    bool EntityTabChanging();
    // The end of a save of the window's own pages.
    void SaveEnd(bool bEntityOrRelation);
    // The apply buttons of the window's own pages.
    void ApplyPage(void (TfrmProperty::*Save)());
    void ShowKind(TERPropertyKind Kind);
    void ReadSettings();
    void WriteSettings();
    // The handlers of the two grids of the entity page.
    void ConnectEntityGrids();
    // A row operation on the attribute rows and their loaded names: takes the
    // current row, answers the row the cursor goes to; the rows are
    // renumbered, the grid takes the focus and the page counts as edited.
    void AttributeRowOperation(const std::function<int(TERAttributeRows &, int)> &Operation);
    // Clearing the enable box of a row that must stay is refused.
    void ckEntityAttrEnableClick(TCheckBoxCell *pBox);
    void gridEntityAttributesMouseDown(int nX, int nY);
    void gridEntityAttributesDblClick(int nX, int nY);
    TEREntity *ShownEntity() const;
    TERRelation *ShownRelation() const;

    bool m_bCentred = false;
    // Set by a save that refused its input.
    bool m_bSaveRefused = false;
    // While the window sizes itself to a panel, the panel is not stretched.
    bool m_bResizeDetached = false;
};
