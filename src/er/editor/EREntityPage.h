#pragma once

#include "er/editor/ERPropertyPage.h"
#include "ui/components/CtrlGrid.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TCheckBoxCell;
class TCodeAssistEditor;
class TColorBox;
class TERDocument;
class TEREntityPageData;
struct TEREntityRefusal;

// A grid of the entity page: every cell text the user changes is reported,
// and the page may draw the cells that host no control itself.
class TEREntityGrid : public TCtrlGrid
{
    Q_OBJECT
public:
    explicit TEREntityGrid(QWidget *pParent = nullptr);
    void SetEditText(int ACol, int ARow, const QString &Value) override;
    void KeyUp(int &Key, Qt::KeyboardModifiers Shift) override;

    std::function<void()> OnEdited;
    // Draws a data cell without a control; false leaves it to the grid.
    std::function<bool(QPainter &, int ACol, int ARow, const QRect &)> OnOwnerDraw;
    // The mouse moved over the viewport (viewport pixels).
    std::function<void(const QPoint &)> OnMouseMove;
    // After every key and mouse release in the grid.
    std::function<void()> OnReleased;

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;
};

// The entity page of the property window: the entity's names, colours,
// options and DDL switches on the tab "エンティティ", its attributes and its
// indexes in two grids, the apply button and the choice of applying changes
// when the tab changes. It shows and reads a TEREntityPageData; the window
// loads, checks and saves through it.
class TEREntityPage : public TERPropertyPage
{
    Q_OBJECT
public:
    explicit TEREntityPage(QWidget *pParent);

    // Fills every control from the data (the grids sized to its rows).
    void Put(const TEREntityPageData &Data);
    // The cells of the attribute grid and the physical name again, as the
    // checks left them, and the index grid.
    void PutChecked(const TEREntityPageData &Data);
    void Get(TEREntityPageData &Data) const;
    // Shows the tab of a refusal with the grid cursor on its cell.
    void ShowRefusal(const TEREntityRefusal &Refusal);
    void SetTypeList(const QStringList &ssTypes);
    // The document whose domains the type cells and their hints name.
    void SetDocument(const TERDocument *Document) { m_Document = Document; }
    // The attribute grid's data rows, every control closed first.
    QList<QStringList> AttributeRows() const;
    void SetAttributeRows(const QList<QStringList> &Rows);
    // The hint line for the current column: the type from the type combo
    // (bFromCombo) or from the current row's cell.
    void UpdateHint(bool bFromCombo);
    // Shows the whole text of a cell too narrow for it below the cell, kept
    // on the screen; the colour cells of the attribute grid show the hand.
    void GridMouseMove(TEREntityGrid *pGrid, const QPoint &At);

    // Asked before the tab changes by the user; false keeps the tab shown.
    std::function<bool()> OnTabChanging;

    QTabWidget *pageEntity;
    QWidget *sheetEntityEntity;
    QWidget *sheetEntityFields;
    QWidget *sheetEntityIndexes;
    QLineEdit *txEntityLName;
    QLineEdit *txEntityPName;
    QLineEdit *txEntityTag;
    TColorBox *cbEntityColor;
    TColorBox *cbEntityBkColor;
    TCodeAssistEditor *memoTableInnerOption;
    TCodeAssistEditor *memoTableOption;
    TCodeAssistEditor *memoEntityComment;
    QCheckBox *ckEntityCreateDDL;
    QCheckBox *ckEntityUsingCommonColumns;
    QCheckBox *ckEntityGradation;
    TEREntityGrid *gridEntityAttributes;
    TEREntityGrid *gridEntityIndex;
    QComboBox *cbEntityType;
    TCheckBoxCell *ckNotNull;
    QComboBox *cbEntityPKIdx;
    TCheckBoxCell *ckEntityAttrEnable;
    QComboBox *cbEntityIndexType;
    QLabel *lbHint;
    QToolButton *btCopy;
    QToolButton *btPaste;
    QPushButton *btEntityAttributeInsert;
    QPushButton *btEntityAttributeDel;
    QPushButton *btEntityAttributeUpper;
    QPushButton *btEntityAttributeLower;
    QPushButton *btEntityDomainEdit;
    QPushButton *btEntityColumnColor;
    QPushButton *btEntityIndexAdd;
    QPushButton *btEntityIndexDel;
    QPushButton *btEntityIndexEdit;
    QCheckBox *ckEntityPropertyAutoApply;
    QPushButton *btEntityApply;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    QWidget *MakeEntitySheet();
    QWidget *MakeFieldsSheet();
    QWidget *MakeIndexesSheet();
    void TabChanged(int nTab);
    // The editor options again, without line numbers.
    void ApplyEditors();
    void RegisterCellControls();
    // Leaving the type cell with a domain that names a column fills an
    // empty physical name with it.
    void TypeCellLeft(int nRow, const QString &sType);
    bool DrawAttributeCell(QPainter &Painter, int nCol, int nRow, const QRect &Rect);

    const TERDocument *m_Document = nullptr;
    int m_nTab = 0;
    bool m_bTabGuard = false;
    bool m_bTabMoved = false;
};
