/*
 * Edits the text of a grid's current cell and shares the keyboard with that grid. A key press is
 * first offered to the grid if it may leave the cell, then checked against the grid's permission
 * to modify, and only then reaches the line editor. Text changes flow back through the grid's
 * UpdateText, except while UpdateContents is loading.
 */
#include "ui/components/InplaceEdit.h"

#include "ui/components/CustomGrid.h"

#include <QKeyEvent>

TInplaceEdit::TInplaceEdit(TCustomGrid *grid)
    : QLineEdit(grid->viewport())
    , m_pGrid(grid)
{
    setFrame(false);
    hide();
    connect(this, &QLineEdit::textChanged, this, &TInplaceEdit::TextChanged);
}

void TInplaceEdit::UpdateContents()
{
    // setText emits textChanged at once; the flag keeps the loaded text from being written
    // straight back to the grid.
    m_bLoading = true;
    m_sLoadedText = m_pGrid->GetEditText(m_pGrid->Col(), m_pGrid->Row());
    setText(m_sLoadedText);
    m_bLoading = false;
    selectAll();
}

void TInplaceEdit::UndoText()
{
    // The loading flag stays off here, so the restored text is written to the grid like typed
    // text.
    setText(m_sLoadedText);
    selectAll();
}

void TInplaceEdit::TextChanged()
{
    if (!m_bLoading)
        m_pGrid->UpdateText();
}

// Keys that leave the cell belong to the grid; the caret keys only at the
// edge of the text, as a line editor inside a grid is expected to behave.
bool TInplaceEdit::ForwardsToGrid(const QKeyEvent *event) const
{
    const bool bCtrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_F2:
    case Qt::Key_Insert:
    case Qt::Key_Shift:
        return true;
    case Qt::Key_Left:
        // In "abc" a plain Left goes to the grid only with the caret at 0, and Right only at 3; a
        // selection keeps both in the editor.
        return bCtrl || (cursorPosition() == 0 && !hasSelectedText());
    case Qt::Key_Right:
        return bCtrl || (cursorPosition() == text().size() && !hasSelectedText());
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Delete:
        return bCtrl;
    default:
        return false;
    }
}

bool TInplaceEdit::ChangesText(const QKeyEvent *event) const
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    // Enter and Escape carry control characters as their text, so the print check leaves them out.
    const QString s = event->text();
    return !s.isEmpty() && s.at(0).isPrint();
}

bool TInplaceEdit::GridTakesKey(const QKeyEvent *event)
{
    if (!ForwardsToGrid(event))
        return false;
    // Shift+Tab arrives as Backtab; the grid gets it as Tab with Shift and needs to know only one
    // key.
    int nKey = event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : event->key();
    Qt::KeyboardModifiers shift = event->modifiers();
    if (event->key() == Qt::Key_Backtab)
        shift |= Qt::ShiftModifier;
    m_pGrid->DoKeyDown(nKey, shift);
    // The grid sets the key to 0 to mark it as used; otherwise the editor goes on to handle it.
    return nKey == 0;
}

void TInplaceEdit::keyPressEvent(QKeyEvent *event)
{
    if (GridTakesKey(event))
        return;
    if (ChangesText(event) && !m_pGrid->CanEditModify())
        return;
    QLineEdit::keyPressEvent(event);
}

void TInplaceEdit::keyReleaseEvent(QKeyEvent *event)
{
    int nKey = event->key();
    // As with key presses, a key set to 0 by the grid goes no further.
    m_pGrid->KeyUp(nKey, event->modifiers());
    if (nKey != 0)
        QLineEdit::keyReleaseEvent(event);
}

void TInplaceEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_pGrid->CheckExit();
}

bool TInplaceEdit::event(QEvent *event)
{
    // Tab would otherwise move the focus before keyPressEvent sees it.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && GridTakesKey(key))
            return true;
    }
    return QLineEdit::event(event);
}
