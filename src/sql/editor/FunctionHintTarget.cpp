#include "sql/editor/FunctionHintTarget.h"

#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/frmFunctionHint.h"

TFunctionHintTarget::~TFunctionHintTarget()
{
    // The hint may outlive this part of the window while the editor that
    // owns it is torn down: it must not call back into it.
    if (m_frmFunctionHint) {
        m_frmFunctionHint->ClearTarget(this);
        delete m_frmFunctionHint.data();
    }
}

void TFunctionHintTarget::FocusFunctionHintTarget()
{
    if (TCodeAssistEditor *pEditor = FunctionHintEditor()) {
        pEditor->window()->activateWindow();
        pEditor->setFocus(Qt::OtherFocusReason);
    }
}

TfrmFunctionHint *TFunctionHintTarget::FunctionHint()
{
    if (!m_frmFunctionHint)
        m_frmFunctionHint = new TfrmFunctionHint(FunctionHintEditor()); // owned by the editor
    return m_frmFunctionHint;
}

void TFunctionHintTarget::HideFunctionHint()
{
    if (m_frmFunctionHint)
        m_frmFunctionHint->hide();
}
