// The stored-procedure window's function hint: the parameters of the routine
// (or the columns of the INSERT) whose argument list holds the caret.

#include "dbtools/frmSqlStoredProc.h"

#include "core/HandlerGuard.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/frmFunctionHint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

// Shows the hint for the caret or for a given position, and drives it from the editor's events.
// CreateSourcePage installs the window as memoSource's event filter, so keys pass through here
// before the editor sees them. Ctrl+Shift+Space opens the hint, key releases work it out again
// while it is visible, and Esc or the loss of focus hides it.
void TfrmSqlStoredProc::ShowFunctionHint()
{
    ShowFunctionHint(memoSource->SelStart());
}

void TfrmSqlStoredProc::ShowFunctionHint(int nPosition)
{
    if (m_Connection)
        ShowConnectionFunctionHint(*m_Connection, memoSource->text(), nPosition, mssSemicolon);
}

TfrmFunctionHint *TfrmSqlStoredProc::FunctionHintWindow() const
{
    return m_frmFunctionHint;
}

bool TfrmSqlStoredProc::FunctionHintVisible() const
{
    return m_frmFunctionHint && m_frmFunctionHint->isVisible();
}

bool TfrmSqlStoredProc::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched != memoSource)
        return TfrmKqMdiClientBase::eventFilter(pWatched, pEvent);
    const auto isHintKey = [](const QKeyEvent &Key) {
        // Alt is part of the mask so that Ctrl+Shift+Alt+Space does not count.
        return Key.key() == Qt::Key_Space
            && (Key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))
            == (Qt::ControlModifier | Qt::ShiftModifier);
    };
    switch (pEvent->type()) {
    case QEvent::KeyPress: {
        const auto &key = static_cast<const QKeyEvent &>(*pEvent);
        if (isHintKey(key)) {
            GuardHandler([this] { ShowFunctionHint(); });
            // The key stops here and does not reach the editor.
            return true;
        }
        // Esc closes the hint and the search panel and still goes on to the editor.
        if (key.key() == Qt::Key_Escape && !(key.modifiers() & Qt::ShiftModifier)) {
            HideFunctionHint();
            if (pnlSearch->isVisible())
                btSearchPanelClose->click();
        }
        break;
    }
    case QEvent::KeyRelease: {
        const auto &key = static_cast<const QKeyEvent &>(*pEvent);
        // By the release the caret has moved, so the hint fits the new position. Auto-repeat
        // releases are skipped, so a held key refreshes it once, at the end.
        if (FunctionHintVisible() && !isHintKey(key) && !key.isAutoRepeat())
            GuardHandler([this] { ShowFunctionHint(); });
        break;
    }
    case QEvent::FocusOut:
        // The hint takes no focus, but a click on its buttons activates it.
        if (!m_frmFunctionHint || QApplication::activeWindow() != m_frmFunctionHint)
            HideFunctionHint();
        break;
    default:
        break;
    }
    return TfrmKqMdiClientBase::eventFilter(pWatched, pEvent);
}
