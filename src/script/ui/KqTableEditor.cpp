/*
 * Gives scripts a table editor window: a reload, the connection, the full table name and the rows.
 * Each handler asks the window on every call and caches nothing.
 */
#include "script/ui/KqTableEditor.h"

#include "core/DataSet.h"
#include "script/KqConnection.h"
#include "script/ui/WindowResultSet.h"
#include "table/ui/frmSqlTable.h"

namespace KqScript {

TKqTableEditor::TKqTableEditor(TfrmSqlTable *pForm) : TKqForm(pForm)
{
    RegistName(QStringLiteral("KqTableEditor"));
    RegistMethod(QStringLiteral("reload"), [this](const TJValueList &) {
        FormAs<TfrmSqlTable>().TableRefresh(true);
        return TJValue();
    });
    RegistAccessor(QStringLiteral("connection"), [this] {
        TKqExConnection *pConnection = FormAs<TfrmSqlTable>().Connection();
        // Each read wraps the connection in a new object, so two reads yield different script
        // objects around the same connection.
        return pConnection ? TJValue(MakeJObject<TKqConnection>(pConnection)) : TJValue::Null();
    });
    RegistAccessor(QStringLiteral("tableName"), [this] { return TJValue(FormAs<TfrmSqlTable>().FullTableName()); });
    RegistAccessor(QStringLiteral("resultSet"), [this] {
        TDataSet *pDataSet = FormAs<TfrmSqlTable>().GetDataSet();
        // A data set that is not open reads as null.
        if (!pDataSet || !pDataSet->Active())
            return TJValue::Null();
        return TJValue(WindowResultSet(*pDataSet));
    });
}

} // namespace KqScript
