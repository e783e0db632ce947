/*
 * Reads the editor's result list afresh at each call, so the count and the items follow the
 * window's current results.
 */
#include "script/ui/KqResultSetList.h"

#include "editor/frmSqlQuery.h"
#include "script/ScriptErrors.h"
#include "script/ui/WindowResultSet.h"

namespace KqScript {

TKqResultSetList::TKqResultSetList(TfrmSqlQuery *pForm) : m_frmSqlQuery(pForm)
{
    RegistName(QStringLiteral("KqResultSetList"));
}

TfrmSqlQuery &TKqResultSetList::Editor() const
{
    // Once the editor window is gone, both the count and the items raise the invalid-access error.
    if (!m_frmSqlQuery)
        throw EScriptError(ScriptText::InvalidAccess());
    return *m_frmSqlQuery;
}

int TKqResultSetList::GetCount()
{
    return int(Editor().DataSetList().size());
}

TJValue TKqResultSetList::Item(int nIndex)
{
    TDataSet *pDataSet = Editor().DataSetList().at(size_t(nIndex))->DataSet.get();
    // A result without a data set gives null.
    return pDataSet ? TJValue(WindowResultSet(*pDataSet)) : TJValue::Null();
}

} // namespace KqScript
