#pragma once

#include "db/connection/KqExConnection.h"
#include "db/vendor/ConnectionDirectives.h"
#include "sql/SqlSplitter.h"

#include <QStringList>

// Runs a script the way the SQL editor does: cut into statements, each one's
// directives applied, the statement run, the restore made when it is marked.
// Answers the warnings of the restores.
inline QStringList RunDirectiveScript(TKqExConnection &Connection, const QString &sScript)
{
    TSqlDataList statements;
    SplitSqlStatements(
        sScript, statements, TSqlDialect(), 1, int(sScript.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
    QStringList ssWarnings;
    for (const std::unique_ptr<TSqlData> &data : statements) {
        ApplySqlDirectives(Connection, data->Directives(), *data);
        Connection.ExecuteSQL(data->Sql());
        if (data->RestoreFromTempTable())
            RestoreFromTempTable(Connection, *data, [&ssWarnings](const QString &s) { ssWarnings << s; });
    }
    return ssWarnings;
}
