/*
 * Feeds the code-assist engine from a live connection and keeps one engine per database name, so
 * that windows on the same database share its caches. RunRequest reserves the connection and moves
 * the work to a worker, where the catalog overrides reach the connection through Conn(). Conn()
 * throws once the connection is gone or the request is cancelled, which is how a long request is
 * stopped between two catalog calls. CacheCheck must run before EnumTable and EnumSP, since it
 * sets the current schema they compare with.
 */
#include "sql/assist/SQLCodeAssistDB.h"

#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "settings/KqOption.h"
#include "sql/ParamManager.h"

#include <QElapsedTimer>

#include <exception>
#include <utility>
#include <vector>

namespace {

// The engines of the program, one per registered database name. Used on the
// main thread only.
std::vector<std::pair<QString, std::unique_ptr<TSQLCodeAssistDB>>> &EngineList()
{
    static std::vector<std::pair<QString, std::unique_ptr<TSQLCodeAssistDB>>> list;
    return list;
}

// Returns -1 when no engine has the name. Case is ignored, so SALES and sales share an engine.
qsizetype IndexOfEngine(const QString &sDatabaseName)
{
    const auto &list = EngineList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].first.compare(sDatabaseName, Qt::CaseInsensitive) == 0)
            return qsizetype(i);
    }
    return -1;
}

} // namespace

TSQLCodeAssistDB::TSQLCodeAssistDB(TKqExConnection *Connection)
{
    SetConnection(Connection);
}

TSQLCodeAssistDB::~TSQLCodeAssistDB() = default;

// The raw pointer cannot tell whether its object still exists, so the token is stored with it and
// the two must be set together. A null connection is accepted here; Conn() then throws.
void TSQLCodeAssistDB::SetConnection(TKqExConnection *Connection)
{
    m_Connection = Connection;
    m_ConnectionAlive = Connection ? Connection->LivenessToken() : std::weak_ptr<const void>();
}

// While the engine's own connection lives it is kept, even if another connection of the same name
// is passed in. The engines sit behind unique_ptr, so a returned reference survives growth of the
// list, but not DeleteCodeAssist or ClearCodeAssistList.
TSQLCodeAssistDB &TSQLCodeAssistDB::GetCodeAssist(TKqExConnection &Connection)
{
    auto &list = EngineList();
    const qsizetype nIdx = IndexOfEngine(Connection.DatabaseName());
    if (nIdx >= 0) {
        TSQLCodeAssistDB &engine = *list[size_t(nIdx)].second;
        // A reconnect or a new object of the same name: the old one is gone.
        if (engine.m_ConnectionAlive.expired())
            engine.SetConnection(&Connection);
        return engine;
    }
    list.emplace_back(Connection.DatabaseName(), std::make_unique<TSQLCodeAssistDB>(&Connection));
    return *list.back().second;
}

// Goes by database name, not by object: the engine is removed even when it is bound to another
// connection of that name, and its caches go with it.
void TSQLCodeAssistDB::DeleteCodeAssist(TKqExConnection &Connection)
{
    const qsizetype nIdx = IndexOfEngine(Connection.DatabaseName());
    if (nIdx >= 0)
        EngineList().erase(EngineList().begin() + nIdx);
}

void TSQLCodeAssistDB::ClearCodeAssistList()
{
    EngineList().clear();
}

TKqExConnection &TSQLCodeAssistDB::Conn()
{
    // Checked before the pointer is used. The null test covers an engine without a connection, the
    // token one whose connection has ended.
    if (!m_Connection || m_ConnectionAlive.expired())
        throw EVelqError(QStringLiteral("The connection of this code assist has been closed."));
    // Makes a cancelled request stop at its next catalog call, even when no statement was running
    // at the moment of the cancel.
    if (m_bCancelled.load())
        throw TKqDBException(KqConnectionText::SqlCancelled());
    return *m_Connection;
}

void TSQLCodeAssistDB::RunRequest(const std::function<void()> &Work)
{
    TKqExConnection &connection = Conn();
    // Busy with another run (or called inside one): in place, so cached
    // answers still serve and the server's refusal reaches the caller.
    TKqBusyReservation reservation = connection.TryReserveBusy();
    if (!reservation.IsHeld()) {
        Work();
        return;
    }
    // Reset once the reservation is held, not earlier: a call made inside a running request takes
    // the branch above and must not wipe out that request's cancel.
    m_bCancelled.store(false);
    const auto cancel = [&] {
        // The flag is set before the statement is cancelled, so work woken by the cancelled
        // statement already finds it set at its next Conn().
        m_bCancelled.store(true);
        connection.CancelAsyncSql();
    };
    // The error is held back so that the reservation is released first and the caller handles it
    // with the connection free again.
    std::exception_ptr error;
    try {
        RunReservedOnWorker(connection, reservation, Work, cancel);
    } catch (...) {
        error = std::current_exception();
    }
    reservation.Release();
    // A request the user cancelled ends without candidates and without an
    // error; the schema it was reading stays unloaded.
    if (m_bCancelled.exchange(false))
        return;
    // The exchange above has also cleared the flag; left set, it would make Conn() refuse the next
    // request. An error that gets here belongs to a request that was not cancelled.
    if (error)
        std::rethrow_exception(error);
}

QString TSQLCodeAssistDB::GetCurrentSchema()
{
    return Conn().GetCurrentSchema();
}

bool TSQLCodeAssistDB::IsOmittableSchema(const QString &sSchema)
{
    return Conn().IsOmittableSchema(sSchema);
}

// The names come from the parameter manager, not the connection, so no catalog call is made.
std::unique_ptr<QStringList> TSQLCodeAssistDB::CreateParameterList()
{
    auto list = std::make_unique<QStringList>();
    const TParamManager &params = GetParamManager();
    for (int i = 0; i < params.ParamCount(); ++i)
        list->append(params.GetParamName(i).trimmed());
    return list;
}

std::unique_ptr<TColumnList> TSQLCodeAssistDB::CreateTableColumnList(const QString &sFullTableName)
{
    return Conn().CreateTableColumnList(sFullTableName);
}

std::unique_ptr<TColumnList> TSQLCodeAssistDB::CreateTableColumnDetailList(const QString &sFullTableName)
{
    TKqExConnection &connection = Conn();
    try {
        return connection.CreateTableColumnDetailList(sFullTableName);
    } catch (const std::exception &) {
        // Falls back to the plain column list when the details cannot be read. Calling Conn()
        // again matters: if the failure came from a cancel or a closed connection, it throws here
        // instead of starting another query.
        return Conn().CreateTableColumnList(sFullTableName);
    }
}

QString TSQLCodeAssistDB::GetTablePrimaryKey(const QString &sFullTableName)
{
    return Conn().GetTablePrimaryKey(sFullTableName);
}

std::unique_ptr<TCommentDictionary> TSQLCodeAssistDB::CreateTableColumnLName(const QString &sFullTableName)
{
    return Conn().CreateTableColumnComment(sFullTableName, cmLNameAndComment, true);
}

QString TSQLCodeAssistDB::NormalizeTableName(const QString &sFullTableName)
{
    return Conn().NormalizeTableName(sFullTableName);
}

// The caches are valid for one combination of database name, current schema, three options and the
// connection's cache version. A change in one of them drops everything: after a switch from HR to
// SALES, for instance, the bare table names of HR would no longer be right.
void TSQLCodeAssistDB::CacheCheck()
{
    TKqExConnection &connection = Conn();
    // Refreshed even when the caches are kept, because EnumTable and EnumSP read it for schemas
    // loaded later.
    m_sCurrentSchema = connection.GetCurrentSchema();
    const TKqOption &options = GlobalOption();
    if (connection.DatabaseName() == m_sTableSortedListDBName && m_sCurrentSchema == m_sTableSortedListSchemaName
        && options.SqlAssistEnumAllSchema == m_bTableSortedListAllSchema
        && options.SqlAssistEnumSystemTable == m_bTableSortedListSystemTable
        && options.SqlAssistEnumSP == m_bSqlAssistEnumSP && connection.CacheVersion() == m_nTableSortedListCacheVersion)
        return;
    CodeListCacheClear();
    m_sTableSortedListDBName = connection.DatabaseName();
    m_sTableSortedListSchemaName = m_sCurrentSchema;
    m_bTableSortedListAllSchema = options.SqlAssistEnumAllSchema;
    m_bTableSortedListSystemTable = options.SqlAssistEnumSystemTable;
    m_bSqlAssistEnumSP = options.SqlAssistEnumSP;
    m_nTableSortedListCacheVersion = connection.CacheVersion();
}

std::unique_ptr<TAssistNameList> TSQLCodeAssistDB::CreateSchemaList()
{
    TKqExConnection &connection = Conn();
    const QStringList schemas = connection.CreateSchemaList();
    const QStringList omitted = connection.CreateOmittedSchemaList();
    auto list = std::make_unique<TAssistNameList>();
    // The marker makes InternalEnumObjects load the schema even when the statement does not name
    // it; objects of such schemas may be written without a qualifier.
    for (const QString &sSchema : schemas)
        list->Add(sSchema, omitted.contains(sSchema, Qt::CaseInsensitive) ? TAssistNameList::Marker() : nullptr);
    return list;
}

// Adds a schema's tables under their full names and, for the current or an omittable schema, under
// their bare names as well. AddTables needs both: HR.EMP answers a typed "HR.", EMP answers an
// unqualified word.
void TSQLCodeAssistDB::EnumTable(
    const QString &sSchemaName, TAssistNameList &ssTableList, TCommentDictionary &dicTableCommentList)
{
    TKqExConnection &connection = Conn();
    TLogger &log = connection.Logger();
    const QString sSchemaText = QStringLiteral(" (schema=") + sSchemaName + u')';
    log.WriteDebug(QStringLiteral("TSQLCodeAssistDB.EnumTable start") + sSchemaText);
    QElapsedTimer timer;
    timer.start();
    const auto elapsed = [&] {
        return u' ' + QString::number(timer.elapsed()) + QStringLiteral("ms");
    };

    const bool bVisible = !sSchemaName.isEmpty()
        && (sSchemaName.compare(m_sCurrentSchema, Qt::CaseInsensitive) == 0
            || connection.IsOmittableSchema(sSchemaName));
    // Dropped first, so the early return below does not leave the tables of another schema in the
    // member.
    m_TableList.reset();
    const TKqOption &options = GlobalOption();
    // With the option off, just the current schema is read. A database without schemas still
    // passes when its current schema is empty too, as the two empty names compare equal.
    if (options.SqlAssistEnumAllSchema) {
        m_TableList = connection.CreateTableList(sSchemaName, options.SqlAssistEnumSystemTable, true);
    } else if (sSchemaName.compare(m_sCurrentSchema, Qt::CaseInsensitive) != 0) {
        log.WriteDebug(QStringLiteral("TSQLCodeAssistDB.EnumTable cancel") + sSchemaText + elapsed());
        // Leaves before the comments are read as well. The caller still records the schema as
        // loaded, so it is not asked for again until the caches are cleared.
        return;
    } else {
        m_TableList = connection.CreateTableList(m_sCurrentSchema, options.SqlAssistEnumSystemTable, true);
    }

    for (qsizetype i = 0; i < m_TableList->Count(); ++i) {
        const std::shared_ptr<TTableInfo> info = m_TableList->GetTableInfo(i);
        if (info->SchemaName.isEmpty()) {
            ssTableList.Add(info->TableName, info);
            continue;
        }
        ssTableList.Add(info->SchemaName + u'.' + info->TableName, info);
        // Both keys share one TTableInfo, so the bare entry still knows its schema, which
        // AddTables uses to look up the comment.
        if (bVisible)
            ssTableList.Add(info->TableName, info);
    }

    if (options.SqlAssistEnumTableComment) {
        // A separate catalog query, so Conn() is called again to let a cancel take effect between
        // the tables and the comments.
        const std::unique_ptr<TCommentDictionary> comments = Conn().CreateTableRawCommentList(sSchemaName);
        for (const QString &sKey : comments->Keys()) {
            QString sSchema;
            QString sName;
            connection.SepalateFullObjectName(sKey, sSchema, sName);
            const QString sComment = comments->Get(sKey);
            // A key without schema is a table of no schema: its bare name.
            if (sSchema.isEmpty()) {
                dicTableCommentList.Put(sName, sComment);
                continue;
            }
            // The key is put together from the split parts, the same schema.name form that
            // AddTables builds from a TTableInfo.
            dicTableCommentList.Put(sSchema + u'.' + sName, sComment);
            if (bVisible)
                dicTableCommentList.Put(sName, sComment);
        }
    }
    log.WriteDebug(QStringLiteral("TSQLCodeAssistDB.EnumTable end") + sSchemaText + elapsed());
}

// Fills the names and, in the dictionary, the label shown beside them. Unlike EnumTable, it adds
// no bare names merely because the schema is the current one: registObjectListToCodeAssist
// recognises those entries by their schema.
void TSQLCodeAssistDB::EnumSP(
    const QString &sSchemaName, TAssistNameList &ssProcedureList, TCommentDictionary &dicProcedureCommentList)
{
    const TKqOption &options = GlobalOption();
    // Tested before Conn(), so with the option off no catalog call is made.
    if (!options.SqlAssistEnumSP)
        return;
    TKqExConnection &connection = Conn();
    const bool bBareNames = !sSchemaName.isEmpty() && connection.IsOmittableSchema(sSchemaName);
    if (!options.SqlAssistEnumAllSchema && sSchemaName.compare(m_sCurrentSchema, Qt::CaseInsensitive) != 0)
        return;
    const std::unique_ptr<TProcList> procedures = Conn().CreateProcedureList(sSchemaName);
    for (qsizetype i = 0; i < procedures->Count(); ++i) {
        const std::shared_ptr<TProcInfo> info = procedures->GetProcInfo(i);
        QString sLabel = QStringLiteral("<Procedure>");
        if (info->ProcType() == ptFunction) {
            sLabel = QStringLiteral("<Function>");
            // A function returning NUMBER is labelled "<Function>: NUMBER"; without a known return
            // type the label ends after the bracket.
            if (!info->ReturnTypeName().isEmpty())
                sLabel += QStringLiteral(": ") + info->ReturnTypeName();
        }
        // The name list and the infos are read with the same index, so they have to stay in step.
        const QString &sKey = procedures->ProcList().Strings(i);
        ssProcedureList.Add(sKey);
        dicProcedureCommentList.Put(sKey, sLabel);
        if (bBareNames) {
            ssProcedureList.Add(info->ProcName());
            dicProcedureCommentList.Put(info->ProcName(), sLabel);
        }
    }
}

std::unique_ptr<TPublicSynonymList> TSQLCodeAssistDB::CreatePublicSynonymList()
{
    TKqExConnection &connection = Conn();
    // Without vendor operations there are no synonyms to read; an empty list keeps
    // PublicSynonymList from returning a null reference.
    if (!connection.VendorOp())
        return std::make_unique<TPublicSynonymList>();
    return connection.VendorOp()->CreatePublicSynonymList(connection);
}

// SplitKey comes here for each key not split yet, so keys follow the connection's own quoting
// rules, and a cancel also stops the building of candidates from a long list.
void TSQLCodeAssistDB::SepalateFullObjectName(
    const QString &sFullObjectName, QString &sSchemaName, QString &sObjectName)
{
    Conn().SepalateFullObjectName(sFullObjectName, sSchemaName, sObjectName);
}

QString TSQLCodeAssistDB::SafedFullObjectName(const QString &sSchemaName, const QString &sObjectName)
{
    return Conn().SafedFullObjectName(sSchemaName, sObjectName);
}

QString TSQLCodeAssistDB::QuoteCharStart()
{
    return Conn().QuoteCharStart();
}

QString TSQLCodeAssistDB::QuoteCharEnd()
{
    return Conn().QuoteCharEnd();
}
