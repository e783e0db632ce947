/*
 * Gives scripts a stored-procedure window: two method names for one run handler, the result set
 * and the procedure's name. The handlers ask the window for its current state on each call and
 * keep nothing themselves.
 */
#include "script/ui/KqStoredProc.h"

#include "core/DataSet.h"
#include "core/DataSource.h"
#include "dbtools/frmSqlStoredProc.h"
#include "script/ui/WindowResultSet.h"

#include <QToolButton>

namespace KqScript {

TKqStoredProc::TKqStoredProc(TfrmSqlStoredProc *pForm) : TKqForm(pForm)
{
    RegistName(QStringLiteral("KqStoredProg"));
    // Exactly what a click of the run button does.
    const auto run = [this](const TJValueList &) {
        FormAs<TfrmSqlStoredProc>().btRun->click();
        return TJValue();
    };
    RegistMethod(QStringLiteral("run"), run);
    RegistMethod(QStringLiteral("runQuery"), run);
    RegistAccessor(QStringLiteral("resultSet"), [this] {
        // No source, no data set and a closed data set all read as null.
        const TDataSource *pSource = FormAs<TfrmSqlStoredProc>().dsTarget;
        TDataSet *pDataSet = pSource ? pSource->DataSet() : nullptr;
        if (!pDataSet || !pDataSet->Active())
            return TJValue::Null();
        return TJValue(WindowResultSet(*pDataSet));
    });
    RegistAccessor(
        QStringLiteral("storedProcName"), [this] { return TJValue(FormAs<TfrmSqlStoredProc>().StoredProcName()); });
}

} // namespace KqScript
