/*
 * Lets ordinary widgets serve as editors for the cells of a string grid. A binding ties a cell
 * pattern to a control, and one control can serve many cells through a reference-counted entry.
 * Selecting a cell first hides the showing control, which writes its value back, then loads and
 * places the control bound to the new cell. An event filter hands the control's Enter, Tab and
 * loss of focus to the grid. m_CtrlShowing, m_nCtrlCol and m_nCtrlRow tell which cell the
 * control's value belongs to, and m_bInControlUpdate stops showing and hiding from re-entering
 * each other.
 */
#include "ui/components/CtrlGrid.h"

#include "ui/components/CkBoxCel.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

bool LineMatches(int Pattern, int Line, int Count)
{
    return Pattern == Line || Pattern == -1 || Pattern == Line - Count - 1;
}

bool IsChecked(const QString &Text)
{
    // Any other text counts as checked, even "false" or "00".
    return !Text.isEmpty() && Text != QLatin1String("0");
}

} // namespace

// The grid's hold on a bound control's keys and focus, from its first binding
// to its last.
class TCtrlGrid::THook : public QObject
{
public:
    explicit THook(TCtrlGrid *grid)
        : QObject(grid)
        , m_pGrid(grid)
    {
    }

protected:
    // Only a key press can be withheld from the control. FocusOut is passed on after the grid has
    // seen it, so the control still does its own focus handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *control = qobject_cast<QWidget *>(watched);
        if (!control)
            return false;
        if (event->type() == QEvent::KeyPress)
            return m_pGrid->ControlKeyPressHook(control, static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::FocusOut)
            m_pGrid->ControlExitHook(control, static_cast<QFocusEvent *>(event));
        return false;
    }

private:
    TCtrlGrid *m_pGrid;
};

// ---- bindings ----

TCtrlGridCtrls::TCtrlGridCtrls(TCtrlGrid *owner)
    : m_Owner(owner)
{
}

int TCtrlGridCtrls::Add(int ACol, int ARow, QWidget *AControl, const QString &ADefault)
{
    // -1 tells the caller that nothing was bound.
    if (!AControl)
        return -1;
    Insert(Count(), ACol, ARow, AControl, ADefault);
    return Count() - 1;
}

void TCtrlGridCtrls::Insert(int Index, int ACol, int ARow, QWidget *AControl, const QString &ADefault)
{
    if (!AControl)
        return;
    // The position matters because lookup takes the first match: a binding for one cell must stand
    // before one that covers its whole column.
    Index = std::clamp(Index, 0, Count());
    const int nControlNo = AddControlRef(AControl);
    m_xItems.insert(m_xItems.begin() + Index, TCtrlGridItem { ACol, ARow, nControlNo, ADefault });
}

void TCtrlGridCtrls::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    // The number is copied and the item erased before the release. Handlers that run during the
    // release then no longer find this binding, and the renumbering there sees only the remaining
    // items.
    const int nControlNo = m_xItems[size_t(Index)].ControlNo;
    m_xItems.erase(m_xItems.begin() + Index);
    ReleaseControlRef(nControlNo);
}

void TCtrlGridCtrls::Clear()
{
    // Goes through Delete so that each control loses its event filter and a showing one writes its
    // value back. Working from the end leaves the indices still to come unchanged.
    for (int i = Count() - 1; i >= 0; --i)
        Delete(i);
    m_xItems.clear();
    m_xData.clear();
}

QWidget *TCtrlGridCtrls::Control(int Index) const
{
    // Lets GetControl pass on the -1 of a failed lookup and get a null control.
    if (Index < 0 || Index >= Count())
        return nullptr;
    return m_xData[size_t(m_xItems[size_t(Index)].ControlNo)].Control;
}

int TCtrlGridCtrls::RefCount(const QWidget *AControl) const
{
    for (const TCtrlGridData &data : m_xData)
        if (data.Control == AControl)
            return data.RefCount;
    return 0;
}

// Returns the control's place in m_xData, adding an entry only at its first binding. A control
// bound to three cells has one entry with RefCount 3 and one event filter. It is hidden here
// because it should appear only over a selected cell.
int TCtrlGridCtrls::AddControlRef(QWidget *AControl)
{
    AControl->hide();
    for (size_t i = 0; i < m_xData.size(); ++i) {
        if (m_xData[i].Control == AControl) {
            ++m_xData[i].RefCount;
            return int(i);
        }
    }
    m_xData.push_back({ AControl, 1 });
    m_Owner->HookControl(AControl);
    return int(m_xData.size()) - 1;
}

// Drops one reference; with the last one the control is given up and its entry removed. The last
// entry moves into the gap so the table stays dense: with entries 0, 1 and 2, releasing 0 moves
// entry 2 to place 0, and items with ControlNo 2 are changed to 0.
void TCtrlGridCtrls::ReleaseControlRef(int ControlNo)
{
    if (ControlNo < 0 || ControlNo >= DataCount())
        return;
    TCtrlGridData &data = m_xData[size_t(ControlNo)];
    if (--data.RefCount > 0)
        return;
    const QPointer<QWidget> control = data.Control;
    // Hiding writes the value back, which may reach a handler that looks at
    // the bindings: they stay consistent until the entry is gone.
    m_Owner->ControlReleased(control);
    const int nLast = DataCount() - 1;
    if (ControlNo != nLast) {
        m_xData[size_t(ControlNo)] = m_xData[size_t(nLast)];
        for (TCtrlGridItem &item : m_xItems)
            if (item.ControlNo == nLast)
                item.ControlNo = ControlNo;
    }
    m_xData.pop_back();
}

// ---- grid ----

TCtrlGrid::TCtrlGrid(QWidget *parent)
    : TStringGrid(parent)
    , m_Ctrls(std::make_unique<TCtrlGridCtrls>(this))
    , m_pHook(new THook(this))
{
    // goEditing belongs to the default set because CanShowControl refuses every control without
    // it.
    SetOptions(TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing));
}

// The bindings go without handing the controls back: they live and die with
// the grid they sit on.
TCtrlGrid::~TCtrlGrid() = default;

void TCtrlGrid::SetShowControls(bool Value)
{
    if (m_bShowControls == Value)
        return;
    // Stored before the call below, since CanShowControl reads it.
    m_bShowControls = Value;
    if (Value)
        ControlShow();
    else
        ControlHide();
}

// Titles are plain cells of row 0. Surplus titles are dropped, and a short list leaves the
// remaining cells as they were. Cell (0, 0) is shared with SetRowTitles, so the later call decides
// its text.
void TCtrlGrid::SetColTitles(const QStringList &Value)
{
    for (int i = 0; i < Value.size() && i < ColCount(); ++i)
        if (RowCount() > 0)
            SetCells(i, 0, Value[i]);
}

void TCtrlGrid::SetRowTitles(const QStringList &Value)
{
    for (int i = 0; i < Value.size() && i < RowCount(); ++i)
        if (ColCount() > 0)
            SetCells(0, i, Value[i]);
}

void TCtrlGrid::SetGridEditing(bool bEditable)
{
    const TGridOptions options = Options();
    // The option goes before ControlHide runs, because ControlHide opens the in-place editor at
    // its end while goEditing is still set.
    SetOptions(bEditable ? options | goEditing : options & ~TGridOptions(goEditing));
    if (!bEditable)
        ControlHide();
}

int TCtrlGrid::GetControlIndex(int ACol, int ARow) const
{
    // The first matching binding wins, so overlapping patterns are settled by their order in the
    // list.
    for (int i = 0; i < m_Ctrls->Count(); ++i) {
        const TCtrlGridItem &item = m_Ctrls->Items(i);
        if (LineMatches(item.Col, ACol, ColCount()) && LineMatches(item.Row, ARow, RowCount()))
            return i;
    }
    return -1;
}

QWidget *TCtrlGrid::GetControl(int ACol, int ARow) const
{
    return m_Ctrls->Control(GetControlIndex(ACol, ARow));
}

// True for push buttons too, although ShowControlAt does not lay them over a cell. CanEditShow
// relies on this to keep the in-place editor out of button cells.
bool TCtrlGrid::CanShowControl(int ACol, int ARow) const
{
    return isEnabled() && GetControl(ACol, ARow) && (Options() & goEditing) && m_bShowControls;
}

// Loads a cell's text into a control, with the default standing in for empty text. The control's
// type decides how; a type not handled by name gets the text through its Qt user property, such as
// the value of a spin box, or else through a property called "text".
void TCtrlGrid::PutValueToControl(QWidget *Control, const QString &Text, const QString &Default)
{
    const QString value = Text.isEmpty() ? Default : Text;
    if (auto *combo = qobject_cast<QComboBox *>(Control)) {
        const int nIndex = combo->findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        // An unlisted value gives -1 and so no selection. The edit text is set afterwards because
        // changing the index replaces it.
        combo->setCurrentIndex(nIndex);
        if (combo->isEditable())
            combo->setEditText(value);
    } else if (auto *check = qobject_cast<TCheckBoxCell *>(Control)) {
        check->SetChecked(IsChecked(value));
    } else if (auto *edit = qobject_cast<QLineEdit *>(Control)) {
        edit->setText(value);
    } else if (auto *button = qobject_cast<QAbstractButton *>(Control)) {
        button->setText(value);
    } else if (Control) {
        const QMetaProperty user = Control->metaObject()->userProperty();
        if (user.isValid() && user.isWritable())
            user.write(Control, value);
        else
            Control->setProperty("text", value);
    }
}

// The counterpart of PutValueToControl; both must treat a control type the same way, or a value
// would change just by being shown and hidden. A check box yields "1" or "0", and a null control
// an empty string.
QString TCtrlGrid::GetValueFromControl(const QWidget *Control)
{
    if (auto *combo = qobject_cast<const QComboBox *>(Control))
        return combo->currentText();
    if (auto *check = qobject_cast<const TCheckBoxCell *>(Control))
        return check->Checked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *edit = qobject_cast<const QLineEdit *>(Control))
        return edit->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(Control))
        return button->text();
    if (!Control)
        return {};
    const QMetaProperty user = Control->metaObject()->userProperty();
    return (user.isValid() ? user.read(Control) : Control->property("text")).toString();
}

void TCtrlGrid::ControlShow()
{
    ShowControlAt(Col(), Row());
}

// Brings up the control bound to a cell, loaded with the cell's text. It does nothing during
// another show or hide, or where CanShowControl says no. If the control already lies over this
// very cell it is only repositioned, so a value being edited is not overwritten from the cell.
void TCtrlGrid::ShowControlAt(int ACol, int ARow)
{
    if (m_bInControlUpdate || !CanShowControl(ACol, ARow))
        return;
    QWidget *control = GetControl(ACol, ARow);
    // Push buttons stay hidden: DrawCell paints them, and the grid's key and mouse handlers click
    // them.
    if (qobject_cast<QPushButton *>(control))
        return;
    if (m_CtrlShowing == control && m_nCtrlCol == ACol && m_nCtrlRow == ARow) {
        // Already over this cell: only the bounds follow the cell.
        PlaceShowingControl();
        return;
    }
    // Has to come before m_bInControlUpdate is set, as ControlHide returns at once under that
    // flag, and before the new cell is recorded, so that the old value goes to the old cell.
    if (m_CtrlShowing)
        ControlHide();
    m_bInControlUpdate = true;
    const QString sDefault = m_Ctrls->Items(GetControlIndex(ACol, ARow)).Default;
    PutValueToControl(control, Cells(ACol, ARow), sDefault);
    // Read back rather than taken from the cell, so OnControlShow gets what the control really
    // holds, for instance "0" for an empty check box cell without a default.
    const QString value = GetValueFromControl(control);
    // CellRect is used as the control's geometry, so the control must be a child of the viewport.
    // Qt hides a widget when its parent changes, so this comes before placing and showing it.
    if (control->parentWidget() != viewport())
        control->setParent(viewport());
    m_CtrlShowing = control;
    m_nCtrlCol = ACol;
    m_nCtrlRow = ARow;
    PlaceShowingControl();
    control->raise();
    HideEditor();
    if (OnControlShow)
        OnControlShow(this, control, value);
    m_bInControlUpdate = false;
}

void TCtrlGrid::PlaceShowingControl()
{
    if (!m_CtrlShowing)
        return;
    const QRect rect = CellRect(m_nCtrlCol, m_nCtrlRow);
    // The cell has no visible area, for example after scrolling. The control is hidden but stays
    // m_CtrlShowing, so its value is still written back later and it reappears once the cell has a
    // rectangle again.
    if (rect.isEmpty()) {
        m_CtrlShowing->hide();
        return;
    }
    m_CtrlShowing->setGeometry(rect);
    m_CtrlShowing->show();
}

// Ends the editing of a cell: reads the control's value, reports it through OnControlHide, stores
// it in the cell and hides the control. It is harmless to call when nothing is showing, and calls
// made by handlers during a show or hide return at once.
void TCtrlGrid::ControlHide()
{
    if (m_bInControlUpdate || (!m_CtrlShowing && m_nCtrlCol < 0))
        return;
    m_bInControlUpdate = true;
    // A QPointer, because the handler or the cell write may delete the control; it is tested again
    // before hiding.
    const QPointer<QWidget> control = m_CtrlShowing;
    const int nCol = m_nCtrlCol;
    const int nRow = m_nCtrlRow;
    if (control) {
        QString value = GetValueFromControl(control);
        if (OnControlHide)
            OnControlHide(this, nCol, nRow, control, value);
        // The rows may have gone meanwhile: never write outside the grid.
        if (nCol >= 0 && nCol < ColCount() && nRow >= 0 && nRow < RowCount())
            SetCells(nCol, nRow, value);
        if (control) {
            // Has to be asked before hide(), since hiding a focused widget takes the focus away
            // from it. The grid then takes the focus itself, so keys keep working there.
            const bool bHadFocus = control->hasFocus() || control->isAncestorOf(QApplication::focusWidget());
            control->hide();
            if (bHadFocus && isVisible())
                setFocus();
        }
    }
    m_CtrlShowing = nullptr;
    m_nCtrlCol = -1;
    m_nCtrlRow = -1;
    // Runs while m_bInControlUpdate is still set, so any show or hide of a control that the editor
    // sets off returns at once.
    if (Options() & goEditing)
        ShowEditor();
    m_bInControlUpdate = false;
}

bool TCtrlGrid::CanEditShow()
{
    // A cell with a usable control does not get the in-place editor as well.
    if (CanShowControl(Col(), Row()))
        return false;
    return TStringGrid::CanEditShow();
}

bool TCtrlGrid::SelectCell(int ACol, int ARow)
{
    // The old cell's value is stored before the selection changes. The new control is then placed
    // by the arguments, without relying on Col() and Row() having moved already.
    ControlHide();
    if (!TStringGrid::SelectCell(ACol, ARow))
        return false;
    ShowControlAt(ACol, ARow);
    return true;
}

void TCtrlGrid::ColWidthsChanged()
{
    TStringGrid::ColWidthsChanged();
    // For the cell already showing this only refits the control to the new width.
    if (m_bShowControls)
        ShowControlAt(Col(), Row());
}

void TCtrlGrid::RowHeightsChanged()
{
    TStringGrid::RowHeightsChanged();
    if (m_bShowControls)
        ShowControlAt(Col(), Row());
}

void TCtrlGrid::TopLeftChanged()
{
    TStringGrid::TopLeftChanged();
    // Scrolling moves the cells but not the selection, so the control only has to follow its cell.
    PlaceShowingControl();
}

void TCtrlGrid::resizeEvent(QResizeEvent *event)
{
    TStringGrid::resizeEvent(event);
    PlaceShowingControl();
}

bool TCtrlGrid::FocusInside() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void TCtrlGrid::DoExit()
{
    // Focus moving into the control over a cell does not leave the grid.
    if (FocusInside())
        return;
    // Stores the value before the base class handles the exit, so code run from there finds the
    // cell up to date.
    ControlHide();
    TStringGrid::DoExit();
}

// ---- hooks ----

void TCtrlGrid::HookControl(QWidget *AControl)
{
    AControl->installEventFilter(m_pHook);
}

void TCtrlGrid::UnhookControl(QWidget *AControl)
{
    AControl->removeEventFilter(m_pHook);
}

void TCtrlGrid::ControlReleased(QWidget *AControl)
{
    if (!AControl)
        return;
    // The value is written back while the control still counts as showing; the filter is removed
    // after that.
    if (m_CtrlShowing == AControl)
        ControlHide();
    UnhookControl(AControl);
}

// Returns true for keys the grid takes over. Without goTabs, or with Ctrl held, Tab stays with the
// control.
bool TCtrlGrid::ControlKeyPressHook(QWidget *, QKeyEvent *event)
{
    const bool bTab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (bTab && (Options() & goTabs) && !(event->modifiers() & Qt::ControlModifier)) {
        setFocus(Qt::TabFocusReason);
        int nKey = Qt::Key_Tab;
        // Qt reports Shift+Tab as Key_Backtab. It is passed on as Key_Tab with Shift set, so the
        // grid has one key to handle for both directions.
        DoKeyDown(nKey, event->key() == Qt::Key_Backtab ? event->modifiers() | Qt::ShiftModifier : event->modifiers());
        return true;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Enter only returns the focus to the grid. ControlExitHook then finds the focus still inside
    // and does not exit, so the control stays over its cell and its value is stored at the next
    // ControlHide.
    setFocus(Qt::OtherFocusReason);
    return true;
}

void TCtrlGrid::ControlExitHook(QWidget *, QFocusEvent *event)
{
    // Opening a popup, such as the combo box's own list, or switching to another window does not
    // end the editing.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Focus has already moved on when the event arrives.
    if (FocusInside())
        return;
    DoExit();
}

// ---- keys and mouse ----

void TCtrlGrid::ToggleCheckCell(int ACol, int ARow, QWidget *AControl)
{
    auto *check = qobject_cast<TCheckBoxCell *>(AControl);
    if (!check)
        return;
    // One box serves a whole column: it carries this cell's state only while
    // it lies over this cell.
    if (!(m_CtrlShowing == check && m_nCtrlCol == ACol && m_nCtrlRow == ARow))
        PutValueToControl(check, Cells(ACol, ARow), m_Ctrls->Items(GetControlIndex(ACol, ARow)).Default);
    // The handler runs between toggling and storing, so a handler that sets the box back decides
    // what the cell receives.
    check->SetChecked(!check->Checked());
    if (check->OnClick)
        check->OnClick(check);
    SetCells(ACol, ARow, GetValueFromControl(check));
    InvalidateCell(ACol, ARow);
}

void TCtrlGrid::PressButtonCell(int ACol, int ARow)
{
    // Pressed state of a painted button. It lasts until ReleaseButtonCell, and DrawCell uses it to
    // shift the caption.
    m_bButtonDown = true;
    m_nButtonCol = ACol;
    m_nButtonRow = ARow;
    InvalidateCell(ACol, ARow);
}

void TCtrlGrid::ReleaseButtonCell(bool bClick)
{
    if (bClick) {
        // The button is found again through the stored cell, so the cell may be cleared only after
        // the click.
        if (auto *button = qobject_cast<QAbstractButton *>(GetControl(m_nButtonCol, m_nButtonRow)))
            button->click();
    }
    m_bButtonDown = false;
    m_nButtonCol = -1;
    m_nButtonRow = -1;
    InvalidateGrid();
}

void TCtrlGrid::RowMoved(int FromIndex, int ToIndex)
{
    TStringGrid::RowMoved(FromIndex, ToIndex);
    if (OnRowMoved)
        OnRowMoved(this, FromIndex, ToIndex);
}

// Handles the keys that work on a cell's control or on the last row, and leaves the rest to the
// base class. Setting Key to 0 marks a key as used up.
void TCtrlGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    const int nCol = Col();
    const int nRow = Row();
    QWidget *control = GetControl(nCol, nRow);
    switch (Key) {
    case Qt::Key_Space:
        if (qobject_cast<QPushButton *>(control)) {
            // Only shows the button as pressed; the click follows when Space is released, in
            // KeyUp.
            PressButtonCell(nCol, nRow);
            Key = 0;
            return;
        }
        if (qobject_cast<TCheckBoxCell *>(control) && (Options() & goEditing)) {
            ToggleCheckCell(nCol, nRow, control);
            Key = 0;
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!control)
            break;
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            button->click();
        } else if (auto *combo = qobject_cast<QComboBox *>(control);
                   combo && combo->currentIndex() < 0 && combo->count() > 0) {
            // Enter on a combo box without a selection picks its first item. Otherwise the branch
            // below shows the control and moves the focus into it.
            combo->setCurrentIndex(0);
            if (m_CtrlShowing == combo)
                combo->setFocus();
        } else {
            const QString sDefault = m_Ctrls->Items(GetControlIndex(nCol, nRow)).Default;
            // An empty cell takes the binding's default for good here, even if the control cannot
            // be shown afterwards.
            if (Cells(nCol, nRow).isEmpty() && !sDefault.isEmpty())
                SetCells(nCol, nRow, sDefault);
            ControlShow();
            if (m_CtrlShowing)
                m_CtrlShowing->setFocus();
        }
        Key = 0;
        return;
    case Qt::Key_Down:
        // Down on the last row adds an empty one, and the base class then handles the key with
        // that row in place: in row 4 of 5 the count becomes 6 and row 5 is blanked. OnExtendRow
        // runs before the key is passed on.
        if (m_bAutoExtend && RowCount() == nRow + 1) {
            SetRowCount(RowCount() + 1);
            for (int c = 0; c < ColCount(); ++c)
                SetCells(c, RowCount() - 1, QString());
            if (OnExtendRow)
                OnExtendRow(this);
        }
        break;
    case Qt::Key_Up:
        if (m_bAutoExtend && RowCount() == nRow + 1) {
            // The last row stays unless the handler sets this.
            bool bCanDelete = false;
            if (OnAutoLineDeleteQuery)
                OnAutoLineDeleteQuery(this, RowCount() - 1, bCanDelete);
            // Keeps at least one row below the fixed ones: with one fixed row, 3 rows may shrink
            // to 2, but 2 rows stay because 1 + 1 < 2 is false.
            if (bCanDelete && FixedRows() + 1 < RowCount()) {
                // The selection leaves the row before the row is removed. Key is then cleared,
                // since the base class would move up once more.
                SetRow(nRow - 1);
                SetRowCount(RowCount() - 1);
                Key = 0;
                return;
            }
        }
        break;
    default:
        break;
    }
    TStringGrid::KeyDown(Key, Shift);
}

// Lets the user start typing on a selected cell: the first character goes to the combo box or line
// edit over the cell, or to a visible in-place editor without focus, which also takes the focus
// for what follows. Characters that are not printable, and all keys while editing is off, go to
// the base class.
void TCtrlGrid::KeyPress(QChar &Key)
{
    if (Key.isNull() || !Key.isPrint() || !(Options() & goEditing)) {
        TStringGrid::KeyPress(Key);
        return;
    }
    QWidget *target = nullptr;
    if (m_CtrlShowing && m_nCtrlCol == Col() && m_nCtrlRow == Row()
        && (qobject_cast<QComboBox *>(m_CtrlShowing) || qobject_cast<QLineEdit *>(m_CtrlShowing)))
        target = m_CtrlShowing;
    else if (InplaceEditor() && InplaceEditor()->isVisible() && !InplaceEditor()->hasFocus())
        target = InplaceEditor();
    if (!target) {
        TStringGrid::KeyPress(Key);
        return;
    }
    target->setFocus(Qt::OtherFocusReason);
    QLineEdit *edit = qobject_cast<QLineEdit *>(target);
    // Null for a combo box that is not editable; the key then serves as its search by first
    // letter.
    if (auto *combo = qobject_cast<QComboBox *>(target))
        edit = combo->lineEdit();
    // With everything selected, the typed character replaces the old text.
    if (edit)
        edit->selectAll();
    // Key codes of ASCII characters are their upper-case codes; the text
    // is what the controls insert or search by.
    const int nCode = Key.unicode() < 0x80 ? int(Key.toUpper().unicode()) : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, nCode, Qt::NoModifier, QString(Key));
    QApplication::sendEvent(target, &press);
    // Cleared so the character is not handled a second time.
    Key = QChar();
}

void TCtrlGrid::KeyUp(int &Key, Qt::KeyboardModifiers Shift)
{
    // Completes the press begun by Space in KeyDown.
    if (Key == Qt::Key_Space && m_bButtonDown) {
        ReleaseButtonCell(true);
        Key = 0;
        return;
    }
    TStringGrid::KeyUp(Key, Shift);
}

void TCtrlGrid::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    // Taken before the base class moves the selection. A check box toggles only if its cell was
    // selected already: with (1, 2) selected, a click on (1, 3) just selects it. Push buttons
    // react to the first click.
    const TGridCoord before { Col(), Row() };
    TStringGrid::MouseDown(Button, Shift, X, Y);
    if (Button != Qt::LeftButton)
        return;
    const TGridHit hit = HitTest(X, Y);
    if (hit.Kind != ghCell)
        return;
    QWidget *control = GetControl(hit.Col, hit.Row);
    if (qobject_cast<QPushButton *>(control))
        PressButtonCell(hit.Col, hit.Row);
    else if (qobject_cast<TCheckBoxCell *>(control) && (Options() & goEditing)
             && before == TGridCoord { hit.Col, hit.Row })
        ToggleCheckCell(hit.Col, hit.Row, control);
}

void TCtrlGrid::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    TStringGrid::MouseUp(Button, Shift, X, Y);
    if (!m_bButtonDown)
        return;
    const TGridHit hit = HitTest(X, Y);
    // Clicks only if the left button is released over the cell where the press began; anything
    // else just cancels the press.
    ReleaseButtonCell(Button == Qt::LeftButton && hit.Kind == ghCell && hit.Col == m_nButtonCol
                      && hit.Row == m_nButtonRow);
}

// ---- drawing ----

void TCtrlGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    // Row 0 is left to the base class, so titles appear as text even when a binding covers the
    // whole column.
    QWidget *control = ARow == 0 ? nullptr : GetControl(ACol, ARow);
    QPainter *canvas = Canvas();
    if (!control || !canvas) {
        TStringGrid::DrawCell(ACol, ARow, ARect, AState);
        return;
    }
    if (auto *check = qobject_cast<TCheckBoxCell *>(control)) {
        // Drawn from the cell's own text, not from the box's state, because one box may serve many
        // cells. An unchecked cell gets no mark.
        if (IsChecked(Cells(ACol, ARow)))
            check->DrawCheck(*canvas, ARect);
    } else if (auto *button = qobject_cast<QPushButton *>(control)) {
        canvas->fillRect(ARect, palette().color(QPalette::Button));
        canvas->setPen(palette().color(QPalette::ButtonText));
        // The caption moves one pixel right and down while its button is pressed.
        const bool bDown = m_bButtonDown && m_nButtonCol == ACol && m_nButtonRow == ARow;
        canvas->drawText(ARect.translated(bDown ? 1 : 0, bDown ? 1 : 0), Qt::AlignCenter | Qt::TextSingleLine,
                         button->text());
    } else if (qobject_cast<QComboBox *>(control)) {
        canvas->drawText(ARect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         Cells(ACol, ARow));
    }
}
