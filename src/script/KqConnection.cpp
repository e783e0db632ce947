/*
 * Exposes a database connection to scripts by registering named callbacks that check their
 * arguments, call the connection and convert the results to script values. Each callback fetches
 * the connection anew through a liveness check, because a script can keep this object longer than
 * the connection exists. Calls that run SQL or read the catalog hold a TScriptStatementScope while
 * they use the connection. Catalog results are then copied into new arrays, mostly of plain
 * objects, so the script keeps no link to the native lists. On a read-only connection, queries
 * pass extra checks and are read completely under a guard, and execute is refused.
 */
#include "script/KqConnection.h"

#include "core/DataSet.h"
#include "core/ListErrors.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "db/vendor/KqReadOnlyGuard.h"
#include "script/KqResultSet.h"
#include "script/ScriptErrors.h"
#include "script/ScriptStatementScope.h"
#include "sql/KqExParameters.h"

namespace KqScript {

namespace {

QString CallName(const char *pMethod)
{
    return QStringLiteral("Connection.") + QLatin1String(pMethod);
}

// A required String argument.
QString StringArg(const TJValueList &Args, int nIdx, const char *pMethod)
{
    // The count is tested first because At() would raise the too-few-arguments error instead of
    // this one. Values are not converted, so a number is refused too. Positions are reported from
    // 1: nIdx 0 is named as argument 1.
    if (nIdx >= Args.Count() || !Args.At(nIdx).IsString())
        ThrowArgumentType(CallName(pMethod), nIdx + 1, QStringLiteral("String"));
    return Args.At(nIdx).ToString();
}

// An optional schema: a String or null, empty when absent.
QString SchemaArg(const TJValueList &Args, const char *pMethod)
{
    // Only a missing argument or null means no schema. An explicit undefined is neither, so it
    // reaches the type check and is refused.
    if (Args.Count() == 0 || Args.At(0).IsNull())
        return QString();
    if (!Args.At(0).IsString())
        ThrowArgumentType(CallName(pMethod), 1, QStringLiteral("String"));
    return Args.At(0).ToString();
}

// An optional Boolean, true when absent.
bool FlagArg(const TJValueList &Args, int nIdx, const char *pMethod)
{
    // Only leaving the argument out gives true; null or undefined in its place fails the Boolean
    // check below.
    if (nIdx >= Args.Count())
        return true;
    if (!Args.At(nIdx).IsBool())
        ThrowArgumentType(CallName(pMethod), nIdx + 1, QStringLiteral("boolean"));
    return Args.At(nIdx).ToBool();
}

// The schema filter of the list methods: everything for an empty schema,
// else the names whose part before the first point equals it in any case (a
// name without a point has no schema and is dropped).
bool InSchema(const QString &sFullName, const QString &sSchema)
{
    if (sSchema.isEmpty())
        return true;
    const qsizetype nPoint = sFullName.indexOf(QLatin1Char('.'));
    // For "Sales.Orders" the point is at 5, so "Sales" is compared and the schema "SALES" matches.
    // "Orders" gives -1 and is dropped. The view avoids copying the part for each name.
    return nPoint >= 0 && QStringView(sFullName).left(nPoint).compare(sSchema, Qt::CaseInsensitive) == 0;
}

// The full name a script gets: as the connection lists it, except on
// SQLite, which compares names without regard to case: there a name is
// quoted only where SQL needs it, never for its letter case.
QString ScriptFullName(TKqExConnection &Connection, const QString &sListed)
{
    TDBVendorOp *op = Connection.VendorOp();
    if (!dynamic_cast<TDBVendorOp_SQLite *>(op))
        return sListed;
    QString sSchema;
    QString sTable;
    // The listed name is split into its parts first, so that quoting is decided anew for each part
    // and not added to quotes already there.
    Connection.SepalateFullObjectName(sListed, sSchema, sTable);
    return op->SafedFullObjectName(sSchema, sTable, Connection.QuoteCharStart(), Connection.QuoteCharEnd(), false);
}

using TMembers = QList<QPair<QString, TJValue>>;

} // namespace

// Keeps a weak token beside the pointer, which lets Connection() notice that the connection is
// gone without keeping it alive. With a null pointer the token is empty and counts as expired, so
// the object can be made but its calls that need a connection throw. The registered callbacks
// capture this and are valid only as long as this object.
TKqConnection::TKqConnection(TKqExConnection *pConnection)
    : m_Connection(pConnection)
    , m_Alive(pConnection ? pConnection->LivenessToken() : std::weak_ptr<const void>())
{
    RegistName(QStringLiteral("KqConnection"));
    RegistMethods();
}

TKqExConnection &TKqConnection::Connection() const
{
    // This must come before the dereference. Callbacks call this method on each run and do not
    // store the reference between runs, since the connection may close in the meantime.
    if (!m_Connection || m_Alive.expired())
        throw EScriptError(ScriptText::InvalidAccess());
    return *m_Connection;
}

// Rebuilds Params from a script array of objects with the members name, type, value and isNull.
// Old entries are removed first, and anything but an array, such as the undefined of an omitted
// argument, leaves the list empty. If an element is refused, the exception leaves the earlier ones
// already added.
void TKqConnection::ApplyParam(TKqExParameters &Params, const TJValue &Array)
{
    Params.Clear();
    if (!Array.IsArray())
        return;
    for (const TJValue &element : Array.ArrayItems()) {
        if (!element.IsObject())
            throw EScriptError(QString());
        const QString sName = element.Member(QStringLiteral("name")).ToString();
        const std::int32_t nType = element.Member(QStringLiteral("type")).ToInteger();
        QVariant value;
        // A missing isNull reads as undefined, which is false, so the value is used. When it is
        // true, the QVariant stays invalid but the parameter is still added with its name and
        // type.
        if (!element.Member(QStringLiteral("isNull")).ToBool()) {
            const TJValue v = element.Member(QStringLiteral("value"));
            // The branches compare against TFieldType in ascending order, so each one takes the
            // range left by those before it; reordering the tests or the enum changes the
            // conversions. The declared type decides, not the script value's own: the string "42"
            // under an integer type is bound as the integer 42, and 2.5 there becomes 2.
            if (nType <= ftUnknown)
                value = QVariant();
            else if (nType == ftString)
                value = v.ToString();
            else if (nType <= ftWord)
                value = v.ToInteger();
            else if (nType == ftBoolean)
                value = v.ToBool();
            else if (nType <= ftBCD)
                value = v.ToNumber();
            else if (nType <= ftDateTime) {
                // The order of the two tests decides the error: a string or number raises
                // EScriptError, while an object that is no Date raises EInvalidCast. Past both,
                // DateTime() gives the local date-time.
                if (!v.IsObject())
                    throw EScriptError(QString());
                if (!v.IsDate())
                    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
                value = v.DateTime();
            } else
                value = v.ToString();
        }
        // A negative type is stored as 0, so the cast never receives a negative number. All
        // parameters are added as input.
        Params.AddParam(sName, TFieldType(nType < 0 ? 0 : nType), 256, value, pdInput);
    }
}

void TKqConnection::RegistMethods()
{
    // Reading and running SQL.
    RegistMethod(QStringLiteral("executeQuery"), [this](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        TKqExConnection &connection = Connection();
        const QString sSql = Args.At(0).ToString();
        const bool bReadOnly = connection.IsReadOnly();
        // Compares the first six characters without trimming, in any letter case: "select 1"
        // passes, while a statement starting with a space, a comment or WITH is refused.
        if (bReadOnly && sSql.left(6).toUpper() != QLatin1String("SELECT"))
            throw EScriptError(ScriptText::ReadOnlySql());
        // Passing the prefix test is not enough, as a SELECT can contain calls. The text is
        // searched for guarded ones, and the refusal is raised before anything is sent for
        // execution.
        if (bReadOnly) {
            if (const TKqGuardedCall call = FindGuardedCall(TKqReadOnlyDialect::Of(connection), sSql); call.IsFound())
                throw EScriptError(call.Refusal());
        }
        TKqExParameters params;
        // Value(1) gives undefined when the script passed only the SQL, which ApplyParam turns
        // into an empty list.
        ApplyParam(params, Args.Value(1));
        // Declared outside the block so that the rows outlive both the scope and the guard.
        std::unique_ptr<TDataSet> dataSet;
        {
            // Declared before the guard and therefore destroyed after it: the guard ends while the
            // statement scope is still held, also when an exception leaves the block.
            const TScriptStatementScope scope(connection);
            // A SELECT may call a function that writes or switches the
            // session back to writing: on a read-only connection it runs
            // inside the server's read-only guard, which takes every change
            // of the session with it, so its rows are all read inside.
            TKqReadOnlyGuard guard;
            if (bReadOnly)
                guard.Begin(connection);
            dataSet = connection.CreateResultSet(sSql, &params, true, false, false);
            // Must happen before the block ends, because rows not yet fetched could not be read
            // once the guard is gone. Without read-only mode no fetch is forced here.
            if (bReadOnly)
                connection.FetchAll(*dataSet);
        }
        // The result set takes over the data set but receives only a plain pointer to the
        // connection.
        return TJValue(MakeJObject<TKqResultSet>(std::move(dataSet), &connection));
    });
    RegistMethod(QStringLiteral("execute"), [this](const TJValueList &Args) {
        TKqExConnection &connection = Connection();
        // Tested before the argument count, so a read-only connection refuses the call even when
        // it has no arguments. Unlike executeQuery, no statement is let through.
        if (connection.IsReadOnly())
            throw EScriptError(ScriptText::ReadOnlySql());
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        const QString sSql = Args.At(0).ToString();
        TKqExParameters params;
        ApplyParam(params, Args.Value(1));
        const TScriptStatementScope scope(connection);
        return TJValue(connection.ExecuteSQL(sSql, &params));
    });
    // Builds the callback for one transaction method from a member pointer. The inner lambda
    // copies this and pCall, so it stays usable after RegistMethods returns, and it looks the
    // connection up when called, not when registered. Script arguments are ignored and the result
    // is undefined.
    const auto transaction = [this](void (TKqExConnection::*pCall)()) {
        return [this, pCall](const TJValueList &) {
            TKqExConnection &connection = Connection();
            const TScriptStatementScope scope(connection);
            (connection.*pCall)();
            return TJValue();
        };
    };
    RegistMethod(QStringLiteral("beginTransaction"), transaction(&TKqExConnection::BeginTrans));
    RegistMethod(QStringLiteral("commitTransaction"), transaction(&TKqExConnection::CommitTrans));
    RegistMethod(QStringLiteral("rollbackTransaction"), transaction(&TKqExConnection::RollbackTrans));

    // Catalog lists.
    RegistMethod(QStringLiteral("getTableList"), [this](const TJValueList &Args) {
        // Arguments are checked before Connection() is called, so a wrong type is reported even if
        // the connection is already closed.
        const QString sSchema = SchemaArg(Args, "getTableList");
        const bool bSystem = FlagArg(Args, 1, "getTableList");
        const bool bView = FlagArg(Args, 2, "getTableList");
        TKqExConnection &connection = Connection();
        std::unique_ptr<TTableList> list;
        {
            const TScriptStatementScope scope(connection);
            // The list is requested with an empty schema and narrowed by InSchema below, whereas
            // getTableListEx passes the schema on and filters as well.
            list = connection.CreateTableList(QString(), bSystem, bView);
        }
        QList<TJValue> items;
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const QString &sName = list->TableList().Strings(i);
            // The filter works on the name as listed; only names that pass are rewritten for the
            // script.
            if (InSchema(sName, sSchema))
                items << TJValue(ScriptFullName(connection, sName));
        }
        return TJValue::NewArray(std::move(items));
    });
    RegistMethod(QStringLiteral("getTableListEx"), [this](const TJValueList &Args) {
        const QString sSchema = SchemaArg(Args, "getTableListEx");
        const bool bSystem = FlagArg(Args, 1, "getTableListEx");
        const bool bView = FlagArg(Args, 2, "getTableListEx");
        TKqExConnection &connection = Connection();
        std::unique_ptr<TTableList> list;
        std::unique_ptr<TCommentDictionary> comments;
        {
            // List and comments are fetched under one scope, which ends before the script objects
            // are built from them.
            const TScriptStatementScope scope(connection);
            list = connection.CreateTableList(sSchema, bSystem, bView);
            comments = connection.CreateTableCommentList(sSchema, cmComment);
        }
        QList<TJValue> items;
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const QString &sName = list->TableList().Strings(i);
            if (!InSchema(sName, sSchema))
                continue;
            const std::shared_ptr<TTableInfo> info = list->GetTableInfo(i);
            // A table without info still gets an entry, with empty names and false flags. The
            // comment is looked up by the listed name, not by the form ScriptFullName returns,
            // which may be quoted differently.
            items << TJValue::NewObject(TMembers {
                { QStringLiteral("name"), TJValue(ScriptFullName(connection, sName)) },
                { QStringLiteral("schemaName"), TJValue(info ? info->SchemaName : QString()) },
                { QStringLiteral("tableName"), TJValue(info ? info->TableName : QString()) },
                { QStringLiteral("isView"), TJValue(info && info->IsView()) },
                { QStringLiteral("isSystem"), TJValue(info && info->IsSystem()) },
                { QStringLiteral("isSynonym"), TJValue(info && info->IsSynonym()) },
                { QStringLiteral("comment"), TJValue(comments ? comments->Get(sName) : QString()) },
            });
        }
        return TJValue::NewArray(std::move(items));
    });
    RegistMethod(QStringLiteral("getTableColumnList"), [this](const TJValueList &Args) {
        const QString sTable = StringArg(Args, 0, "getTableColumnList");
        TKqExConnection &connection = Connection();
        std::unique_ptr<TColumnList> list;
        std::unique_ptr<TCommentDictionary> comments;
        {
            const TScriptStatementScope scope(connection);
            list = connection.CreateTableColumnDetailList(sTable);
            comments = connection.CreateTableColumnComment(sTable, cmComment, false);
        }
        QList<TJValue> items;
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const std::shared_ptr<TColumnInfo> info = list->GetColumnInfo(i);
            // Columns without info are left out, so a position in the script's array need not
            // equal the column's position in the native list.
            if (!info)
                continue;
            // The type is given twice: dataType as the column info's own value and type as its
            // numeric code. A missing comment dictionary gives empty comments and no error.
            items << TJValue::NewObject(TMembers {
                { QStringLiteral("columnName"), TJValue(info->Name()) },
                { QStringLiteral("dataType"), TJValue(info->DataType()) },
                { QStringLiteral("type"), TJValue(std::int32_t(info->NDataType())) },
                { QStringLiteral("size"), TJValue(info->nSize()) },
                { QStringLiteral("required"), TJValue(info->IsNotNull()) },
                { QStringLiteral("defaultValue"), TJValue(info->DefalutValue()) },
                { QStringLiteral("comment"), TJValue(comments ? comments->Get(info->Name()) : QString()) },
            });
        }
        return TJValue::NewArray(std::move(items));
    });
    RegistMethod(QStringLiteral("getTablePrimaryKey"), [this](const TJValueList &Args) {
        const QString sTable = StringArg(Args, 0, "getTablePrimaryKey");
        TKqExConnection &connection = Connection();
        // Held until the return value has been built, since the key is read inside the return
        // expression.
        const TScriptStatementScope scope(connection);
        return TJValue(connection.GetTablePrimaryKey(sTable));
    });
    RegistMethod(QStringLiteral("getTableIndexList"), [this](const TJValueList &Args) {
        const QString sTable = StringArg(Args, 0, "getTableIndexList");
        TKqExConnection &connection = Connection();
        std::unique_ptr<TIndexList> list;
        {
            const TScriptStatementScope scope(connection);
            list = connection.CreateIndexList(sTable);
        }
        QList<TJValue> items;
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const std::shared_ptr<TIndexInfo> info = list->GetIndexInfo(i);
            // An index without info is skipped, so each object in the array describes a real
            // entry.
            if (!info)
                continue;
            items << TJValue::NewObject(TMembers {
                { QStringLiteral("name"), TJValue(info->IndexName()) },
                { QStringLiteral("columns"), TJValue(info->ColumnNameList()) },
                { QStringLiteral("columnsAndProperties"), TJValue(info->ColumnNameAndPropertyList()) },
                { QStringLiteral("isPrimaryKey"), TJValue(info->IsPrimaryKey()) },
                { QStringLiteral("isUnique"), TJValue(info->IsUnique()) },
            });
        }
        return TJValue::NewArray(std::move(items));
    });
    RegistMethod(QStringLiteral("getTableFkList"), [this](const TJValueList &Args) {
        // More lenient than StringArg: a missing argument or one that is no string becomes an
        // empty string, so the call raises no type error. The reference to Args is fine because
        // the lambda is used only during this call.
        const auto text = [&Args](int nIdx) {
            return Args.Value(nIdx).IsString() ? Args.Value(nIdx).ToString() : QString();
        };
        TKqExConnection &connection = Connection();
        std::unique_ptr<TFKList> list;
        {
            const TScriptStatementScope scope(connection);
            list = connection.CreateFkList(text(0), text(1));
        }
        QList<TJValue> items;
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const std::shared_ptr<TFKInfo> info = list->GetFkInfo(i);
            if (!info)
                continue;
            // Here name is the list's own entry, while fkName comes from the info record; the two
            // are passed on separately and need not be equal.
            items << TJValue::NewObject(TMembers {
                { QStringLiteral("name"), TJValue(list->FkList().Strings(i)) },
                { QStringLiteral("fkName"), TJValue(info->FkName) },
                { QStringLiteral("pkSchemaName"), TJValue(info->PkSchemaName) },
                { QStringLiteral("pkTableName"), TJValue(info->PkTableName) },
                { QStringLiteral("pkColumns"), TJValue(info->PkColumns) },
                { QStringLiteral("fkSchemaName"), TJValue(info->FkSchemaName) },
                { QStringLiteral("fkTableName"), TJValue(info->FkTableName) },
                { QStringLiteral("fkColumns"), TJValue(info->FkColumns) },
            });
        }
        return TJValue::NewArray(std::move(items));
    });
    RegistMethod(QStringLiteral("getObjectList"), [this](const TJValueList &Args) {
        const QString sSchema = SchemaArg(Args, "getObjectList");
        TKqExConnection &connection = Connection();
        std::unique_ptr<TDBObjectList> list;
        {
            const TScriptStatementScope scope(connection);
            list = connection.CreateObjectList(sSchema);
        }
        QList<TJValue> items;
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const QString &sName = list->ObjectList().Strings(i);
            const std::shared_ptr<TDBObjectInfo> info = list->GetObjectInfo(i);
            // Needs both an info record and a matching schema. The name is handed over as listed,
            // without the SQLite rewriting that the table lists apply.
            if (!info || !InSchema(sName, sSchema))
                continue;
            items << TJValue::NewObject(TMembers {
                { QStringLiteral("name"), TJValue(sName) },
                { QStringLiteral("schemaName"), TJValue(info->SchemaName) },
                { QStringLiteral("objectName"), TJValue(info->ObjectName) },
                { QStringLiteral("objectTypeName"), TJValue(info->ObjectTypeName) },
                { QStringLiteral("comment"), TJValue(info->Comment) },
            });
        }
        return TJValue::NewArray(std::move(items));
    });
    RegistMethod(QStringLiteral("getRDBMSProperties"), [this](const TJValueList &Args) {
        const QString sName = StringArg(Args, 0, "getRDBMSProperties");
        const QString sType = StringArg(Args, 1, "getRDBMSProperties");
        TKqExConnection &connection = Connection();
        const TScriptStatementScope scope(connection);
        // The result is a host object wrapping the properties, not a script array like those of
        // the list methods.
        return TJValue(MakeJObject<TJStringList>(connection.CreateExtendProperty(sName, sType)));
    });
    RegistMethod(QStringLiteral("getSource"), [this](const TJValueList &Args) {
        const QString sName = StringArg(Args, 0, "getSource");
        const QString sType = StringArg(Args, 1, "getSource");
        TKqExConnection &connection = Connection();
        const TScriptStatementScope scope(connection);
        return TJValue(connection.GetSource(sName, sType, QString()));
    });

    // Names.
    const auto separated = [this](const char *pMethod, bool bSchema) {
        return [this, pMethod, bSchema](const TJValueList &Args) {
            const QString sFullName = StringArg(Args, 0, pMethod);
            QString sSchema;
            QString sObject;
            // Both parts are always split off and bSchema then picks one. No statement scope is
            // taken here.
            Connection().SepalateFullObjectName(sFullName, sSchema, sObject);
            return TJValue(bSchema ? sSchema : sObject);
        };
    };
    RegistMethod(QStringLiteral("extractSchemaName"), separated("extractSchemaName", true));
    RegistMethod(QStringLiteral("extractTableName"), separated("extractTableName", false));
    RegistMethod(QStringLiteral("SafedFullObjectName"), [this](const TJValueList &Args) {
        // Both arguments are required strings. Null is refused for the schema, unlike in the list
        // methods, so a script without a schema has to pass an empty string.
        const QString sSchema = StringArg(Args, 0, "SafedFullObjectName");
        const QString sName = StringArg(Args, 1, "SafedFullObjectName");
        return TJValue(Connection().SafedFullObjectName(sSchema, sName));
    });
    RegistMethod(QStringLiteral("getSchemaName"), [this](const TJValueList &) {
        TKqExConnection &connection = Connection();
        // Taken before the schema is read and released only after the result has been converted.
        const TScriptStatementScope scope(connection);
        return TJValue(connection.GetCurrentSchema());
    });
}

} // namespace KqScript
