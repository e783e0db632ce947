/*
 * Builds an SQLite file from a script in the program's resources and registers it as a data
 * source. CreateSampleDatabase passes the script to RunScript, which works on a temporary name,
 * and the rename to the final name comes only after the connection is closed. Registration is the
 * last step, so a definition is not written for a file that could not be made.
 */
#include "shell/SampleDatabase.h"

#include "core/VelqError.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "sql/SqlData.h"
#include "settings/OptionTypes.h"
#include "sql/SqlSplitter.h"

#include <QFile>

namespace {

QString SampleScript()
{
    QFile file(QStringLiteral(":/sample/sample.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("The sample script cannot be read: ") + file.errorString());
    return QString::fromUtf8(file.readAll());
}

void RunScript(const QString &sFileName, const QString &sScript)
{
    TKqExConnection connection;
    connection.SetDatabaseName(QString::fromUtf16(kSampleDatabaseName));
    // CreateForce is added for this connection alone; the registered definition goes without it.
    connection.SetConnectionString(SampleDatabaseDefinition(sFileName) + QStringLiteral(";CreateForce=True"));
    connection.Connect();
    TSqlDataList statements;
    SplitSqlStatements(sScript, statements, TSqlDialect::ForFamily(spfOther), 1, int(sScript.size()), 1, rmNormalRun,
                       roAll, mssSemicolon, false);
    connection.BeginTrans();
    try {
        for (const auto &statement : statements)
            connection.ExecuteSQL(statement->Sql());
        connection.CommitTrans();
    } catch (...) {
        // An error of the rollback is swallowed here so that the throw below still passes on the
        // statement's own error.
        try {
            connection.RollbackTrans();
        } catch (const std::exception &) {
            // The file is removed anyway.
        }
        // Closed before the error leaves, because the caller then removes the file.
        connection.Disconnect();
        throw;
    }
    connection.Disconnect();
}

} // namespace

QString SampleDatabaseDefinition(const QString &sFileName)
{
    return QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=") + sFileName;
}

void CreateSampleDatabase(const QString &sDataFolder)
{
    const QString sFileName = sDataFolder + QString::fromUtf16(kSampleDatabaseFile);
    if (!QFile::exists(sFileName)) {
        const QString sTemporary = sFileName + QStringLiteral(".creating");
        // A file left by an interrupted run would already hold some of the script's tables, so the
        // script starts without it.
        QFile::remove(sTemporary);
        try {
            RunScript(sTemporary, SampleScript());
            // QFile::rename does not overwrite: if the final name has been taken meanwhile, it
            // fails and the error is raised.
            if (!QFile::rename(sTemporary, sFileName))
                throw EFileError(QStringLiteral("The sample database cannot be renamed to ") + sFileName);
        } catch (...) {
            QFile::remove(sTemporary);
            throw;
        }
    }
    WriteDataSource(QString::fromUtf16(kSampleDatabaseName), SampleDatabaseDefinition(sFileName));
}
