// The stored-procedure window's function hint: the parameters of the routine
// (or the columns of the INSERT) whose argument list holds the caret.

#include "dbtools/frmSqlStoredProc.h"

#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/frmFunctionHint.h"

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
