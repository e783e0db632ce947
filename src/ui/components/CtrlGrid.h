#pragma once

#include "ui/components/ControlRoutines.h"
#include "ui/components/StringGrid.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCtrlGrid;

// One binding of a cell pattern to a control. Col and Row match a line when
// equal to it, when -1 (any line), or when line - count - 1 (so -2 is the
// last line, -3 the one before it).
struct TCtrlGridItem
{
    int Col = -1;
    int Row = -1;
    int ControlNo = -1; // index into the grid's control data
    QString Default;
};

// One distinct bound control and how many bindings use it.
struct TCtrlGridData
{
    QPointer<QWidget> Control;
    int RefCount = 0;
};

// The bindings of a control grid, in binding order; the first match wins.
class TCtrlGridCtrls
{
public:
    explicit TCtrlGridCtrls(TCtrlGrid *owner);

    // Both return the new binding's index; a nil control binds nothing (-1).
    int Add(int ACol, int ARow, QWidget *AControl, const QString &ADefault = {});
    void Insert(int Index, int ACol, int ARow, QWidget *AControl, const QString &ADefault = {});
    // An index outside 0 .. Count - 1 does nothing.
    void Delete(int Index);
    // Deletes every binding, which gives every control back its own handling.
    void Clear();
    int Count() const { return int(m_xItems.size()); }

    const TCtrlGridItem &Items(int Index) const { return m_xItems.at(size_t(Index)); }
    QWidget *Control(int Index) const;
    // Distinct registered controls, and the bindings one of them has.
    int DataCount() const { return int(m_xData.size()); }
    int RefCount(const QWidget *AControl) const;

private:
    int AddControlRef(QWidget *AControl);
    void ReleaseControlRef(int ControlNo);

    TCtrlGrid *m_Owner;
    std::vector<TCtrlGridItem> m_xItems;
    std::vector<TCtrlGridData> m_xData;
};

// A string grid whose cells are edited through real controls bound to
// columns, rows or cells: when such a cell becomes current its control is laid
// over it loaded with the cell's text, and its value goes back into the cell
// when the cell is left. Check-box and button cells are drawn by the grid
// itself where no control is over them.
class TCtrlGrid : public TStringGrid, public IControlGridEditing
{
    Q_OBJECT
public:
    using TCtrlGridShowEvent = std::function<void(TCtrlGrid *, QWidget *Ctrl, const QString &Text)>;
    using TCtrlGridHideEvent = std::function<void(TCtrlGrid *, int ACol, int ARow, QWidget *Ctrl, QString &Text)>;
    using TNotifyEvent = std::function<void(TCtrlGrid *)>;
    using TCtrlGridAutoLineDeleteQueryEvent = std::function<void(TCtrlGrid *, int ARow, bool &CanDelete)>;
    using TMovedEvent = std::function<void(TCtrlGrid *, int FromIndex, int ToIndex)>;

    explicit TCtrlGrid(QWidget *parent = nullptr);
    ~TCtrlGrid() override;

    TCtrlGridCtrls &Ctrls() { return *m_Ctrls; }

    bool ShowControls() const { return m_bShowControls; }
    void SetShowControls(bool Value);
    bool AutoExtend() const { return m_bAutoExtend; }
    void SetAutoExtend(bool Value) { m_bAutoExtend = Value; }
    // Row 0 (the column titles) and column 0 (the row titles).
    QStringList ColTitles() const { return Rows(0); }
    void SetColTitles(const QStringList &Value);
    QStringList RowTitles() const { return Cols(0); }
    void SetRowTitles(const QStringList &Value);
    // Switches cell editing (goEditing) when a form changes between editing
    // and viewing.
    void SetGridEditing(bool bEditable) override;

    void ControlShow();
    void ControlHide();
    void ShowControlAt(int ACol, int ARow);
    QWidget *GetControl(int ACol, int ARow) const;
    int GetControlIndex(int ACol, int ARow) const;
    // The control over a cell now, or nil.
    QWidget *ControlShowing() const { return m_CtrlShowing; }

    static void PutValueToControl(QWidget *Control, const QString &Text, const QString &Default);
    static QString GetValueFromControl(const QWidget *Control);

    TCtrlGridShowEvent OnControlShow;
    TCtrlGridHideEvent OnControlHide;
    TNotifyEvent OnExtendRow;
    TCtrlGridAutoLineDeleteQueryEvent OnAutoLineDeleteQuery;
    // A row was dragged to another place; its cells have moved with it.
    TMovedEvent OnRowMoved;

    bool CanEditShow() override;
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void KeyUp(int &Key, Qt::KeyboardModifiers Shift) override;
    // A character typed while the grid itself holds the focus goes into the
    // editor over the current cell (its combo box, line edit or text
    // editor), replacing the text there, as typing over a text cell does.
    void KeyPress(QChar &Key) override;

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
    bool SelectCell(int ACol, int ARow) override;
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void DoExit() override;
    void RowMoved(int FromIndex, int ToIndex) override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void TopLeftChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TCtrlGridCtrls;
    class THook;

    bool CanShowControl(int ACol, int ARow) const;
    void HookControl(QWidget *AControl);
    void UnhookControl(QWidget *AControl);
    void ControlReleased(QWidget *AControl);
    // Enter gives the grid the focus and is swallowed, and so is Tab where
    // Tab moves between cells, which it then does; leaving the control for
    // outside the grid is the grid's exit.
    bool ControlKeyPressHook(QWidget *AControl, QKeyEvent *event);
    void ControlExitHook(QWidget *AControl, QFocusEvent *event);
    void ToggleCheckCell(int ACol, int ARow, QWidget *AControl);
    void PressButtonCell(int ACol, int ARow);
    void ReleaseButtonCell(bool bClick);
    void PlaceShowingControl();
    bool FocusInside() const;

    std::unique_ptr<TCtrlGridCtrls> m_Ctrls;
    bool m_bShowControls = true;
    bool m_bAutoExtend = false;
    int m_nCtrlCol = -1;
    int m_nCtrlRow = -1;
    QPointer<QWidget> m_CtrlShowing;
    bool m_bButtonDown = false;
    int m_nButtonCol = -1;
    int m_nButtonRow = -1;
    bool m_bInControlUpdate = false;
    THook *m_pHook = nullptr;
};
