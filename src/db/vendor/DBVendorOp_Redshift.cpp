/*
 * Recognises Redshift connections and answers their catalog questions from information_schema.
 * Each list method completes a fixed statement, runs it through CreateResultSet_Meta and folds the
 * rows into a new list. An exception on the way, even halfway through the rows, drops that partial
 * list, is logged through LogFallback and passes the same arguments to the PostgreSQL base class.
 * Names enter the statements through QuoteSqlString, and keys of several columns rely on the ORDER
 * BY that brings their rows together.
 */
#include "db/vendor/DBVendorOp_Redshift.h"

#include "core/DataSet.h"
#include "core/FieldText.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/vendor/PostgreSQLSupport.h"
#include "sql/SqlScanner.h"

namespace {

const QLatin1String kProduct("DB : PostgreSQL (Redshift)");

// Gives one row per column of a foreign key: the f_ aliases are the referencing side, the u_
// aliases the key referred to. Matching u_kcu and f_kcu on ordinal_position pairs the columns one
// to one; without it a two-column key would give four rows instead of two.
const QLatin1String kForeignKeySql(
    "SELECT rc.constraint_catalog, rc.constraint_schema, rc.constraint_name, f_tc.table_schema, f_tc.table_name,"
    " f_kcu.column_name, u_tc.table_schema AS ref_table_schema, u_tc.table_name AS ref_table_name,"
    " u_kcu.column_name AS ref_column_name, f_kcu.ordinal_position"
    " FROM information_schema.referential_constraints rc"
    " INNER JOIN information_schema.table_constraints f_tc ON rc.constraint_catalog = f_tc.constraint_catalog"
    " AND rc.constraint_schema = f_tc.constraint_schema AND rc.constraint_name = f_tc.constraint_name"
    " INNER JOIN information_schema.key_column_usage f_kcu ON rc.constraint_catalog = f_kcu.constraint_catalog"
    " AND rc.constraint_schema = f_kcu.constraint_schema AND rc.constraint_name = f_kcu.constraint_name"
    " INNER JOIN information_schema.table_constraints u_tc ON rc.unique_constraint_catalog = u_tc.constraint_catalog"
    " AND rc.unique_constraint_schema = u_tc.constraint_schema AND rc.unique_constraint_name = u_tc.constraint_name"
    " INNER JOIN information_schema.key_column_usage u_kcu ON rc.unique_constraint_catalog = u_kcu.constraint_catalog"
    " AND rc.unique_constraint_schema = u_kcu.constraint_schema"
    " AND rc.unique_constraint_name = u_kcu.constraint_name AND u_kcu.ordinal_position = f_kcu.ordinal_position"
    " WHERE 1=1");

// Both are left joins because a check constraint has no key columns and a key has no check clause;
// inner joins would lose both kinds. The text stops after "TC.TABLE_SCHEMA=", so the quoted schema
// must be the next thing appended.
const QLatin1String kConstraintSql(
    "select TC.CONSTRAINT_CATALOG, TC.TABLE_SCHEMA, TC.TABLE_NAME, TC.CONSTRAINT_NAME, TC.CONSTRAINT_TYPE,"
    " KCU.COLUMN_NAME, KCU.ORDINAL_POSITION as POSITION, CC.check_clause as DEFINITION"
    " from information_schema.table_constraints TC"
    " left join information_schema.key_column_usage KCU on TC.CONSTRAINT_CATALOG = KCU.CONSTRAINT_CATALOG"
    " and TC.CONSTRAINT_SCHEMA = KCU.CONSTRAINT_SCHEMA and TC.CONSTRAINT_NAME = KCU.CONSTRAINT_NAME"
    " and TC.TABLE_CATALOG = KCU.TABLE_CATALOG and TC.TABLE_SCHEMA = KCU.TABLE_SCHEMA"
    " and TC.TABLE_NAME = KCU.TABLE_NAME"
    " left join information_schema.check_constraints CC on TC.CONSTRAINT_CATALOG = CC.CONSTRAINT_CATALOG"
    " and TC.CONSTRAINT_SCHEMA = CC.CONSTRAINT_SCHEMA and TC.CONSTRAINT_NAME = CC.CONSTRAINT_NAME"
    " where  \tTC.TABLE_SCHEMA=");

// Keeps the reason for a fallback in the debug log, since the calling method swallows the
// exception. With "tables" the line starts "Redshift tables : ".
void LogFallback(TKqExConnection &Connection, const char *sWhat, const std::exception &e)
{
    Connection.Logger().WriteDebug(
        QLatin1String("Redshift ") + QLatin1String(sWhat) + QLatin1String(" : ") + ExceptionMessage(e));
}

} // namespace

// The native provider setting is enough by itself. Otherwise the product name is tested first, so
// other databases are turned away before a statement is sent to them.
bool TDBVendorOp_Redshift::ValidateDriver(TKqExConnection &Connection)
{
    if (Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptPostgreSQL
        && GetDatabaseProperty(Connection, QStringLiteral("Provider"))
                .toString()
                .compare(QLatin1String("Redshift"), Qt::CaseInsensitive)
            == 0) {
        Connection.Logger().Write(kProduct);
        return true;
    }
    if (!AsciiUpperCase(GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString())
             .contains(QLatin1String("REDSHIFT")))
        return false;
    try {
        Connection.Query1(QStringLiteral("show search_path"));
    } catch (const std::exception &) {
        return false;
    }
    // A refused encoding is only logged: the connection has passed both tests by now and is still
    // accepted.
    try {
        Connection.ExecuteSQL(QStringLiteral("set CLIENT_ENCODING to 'UTF8'"));
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("set CLIENT_ENCODING : ") + ExceptionMessage(e));
    }
    Connection.Logger().Write(kProduct);
    return true;
}

// The base class is not asked, so a feature it supports stays off here unless its id is listed.
bool TDBVendorOp_Redshift::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    switch (FunctionId) {
    case dbfSchema:
    case dbfChangeSchema:
    case dbfExplain:
    case dbfSetComment:
    case dbfConstraintList:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<TTableList> TDBVendorOp_Redshift::CreateTableList(
    TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    // The conditions added below all apply together, so asking for schema pg_catalog without
    // bEnumSysTable gives an empty list.
    QString sSql = QStringLiteral(
        "SELECT t.table_schema, t.table_name, t.table_type FROM information_schema.tables t WHERE 1=1");
    if (!sSchema.isEmpty())
        sSql += QLatin1String(" and t.table_schema = ") + QuoteSqlString(sSchema);
    if (!bEnumView)
        sSql += QLatin1String(" and t.table_type <> 'VIEW'");
    // Not LIKE 'pg_%', whose "_" would hide every schema beginning with "pg".
    if (!bEnumSysTable)
        sSql += QLatin1String(" and substr(t.table_schema, 1, 3) <> 'pg_' and t.table_schema <> 'information_schema'");
    sSql += QLatin1String(" ORDER BY t.table_schema, t.table_name");
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TTableList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sRowSchema = PgFieldText(*dataSet, QStringLiteral("table_schema"));
            const QString sTable = PgFieldText(*dataSet, QStringLiteral("table_name"));
            const bool bView = SameTextAscii(PgFieldText(*dataSet, QStringLiteral("table_type")), u"VIEW");
            list->AddTableInfo(Connection.SafedFullObjectName(sRowSchema, sTable), sRowSchema, sTable, bView, false,
                false, false, true);
        }
        // No rows is a valid answer: the empty list is returned, and only an exception leads to
        // the base class.
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "tables", e);
    }
    return TDBVendorOp_PostgreSQL::CreateTableList(Connection, sSchema, bEnumSysTable, bEnumView);
}

std::unique_ptr<TFKList> TDBVendorOp_Redshift::CreateFkList(
    TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    try {
        QString sSql = kForeignKeySql;
        // Limits one side of the key to one table. The alias picks the side: u_tc is the
        // referenced table, f_tc the referencing one. An empty name leaves its side open.
        const auto filter = [this, &Connection, &sSql](const QString &sFullName, const char *sAlias) {
            if (sFullName.isEmpty())
                return;
            QString sSchema;
            QString sTable;
            Connection.SepalateFullObjectName(sFullName, sSchema, sTable);
            const QString sPrefix = QLatin1String(" and ") + QLatin1String(sAlias);
            sSql += sPrefix + QLatin1String(".table_schema = ") + QuoteSqlString(sSchema) + sPrefix
                + QLatin1String(".table_name = ") + QuoteSqlString(sTable) + u' ';
        };
        filter(sPkFullTableName, "u_tc");
        filter(sFkFullTableName, "f_tc");
        // The loop below needs this order: a key's rows must be adjacent, with position 1 first.
        sSql += QLatin1String("ORDER BY   rc.constraint_catalog   , rc.constraint_schema   , rc.constraint_name "
                              "  , f_kcu.ordinal_position ");
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TFKList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sColumn = PgFieldText(*dataSet, QStringLiteral("column_name"));
            const QString sRefColumn = PgFieldText(*dataSet, QStringLiteral("ref_column_name"));
            // A position other than 1 continues the key added last. Columns (a, b) referring to
            // (x, y) arrive as a with x, then b with y, and end as FkColumns "a,b" and PkColumns
            // "x,y". The count test keeps the index from becoming -1 on an empty list.
            if (PgFieldText(*dataSet, QStringLiteral("ordinal_position")) != QLatin1String("1") && list->Count() > 0) {
                const std::shared_ptr<TFKInfo> last = list->GetFkInfo(list->Count() - 1);
                last->PkColumns += u',' + sRefColumn;
                last->FkColumns += u',' + sColumn;
                continue;
            }
            list->AddFkInfo(PgFieldText(*dataSet, QStringLiteral("constraint_name")),
                PgFieldText(*dataSet, QStringLiteral("ref_table_schema")),
                PgFieldText(*dataSet, QStringLiteral("ref_table_name")), sRefColumn,
                PgFieldText(*dataSet, QStringLiteral("table_schema")),
                PgFieldText(*dataSet, QStringLiteral("table_name")), sColumn, QString(), QString());
        }
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "foreign keys", e);
    }
    return TDBVendorOp_PostgreSQL::CreateFkList(Connection, sPkFullTableName, sFkFullTableName);
}

std::unique_ptr<TConstraintList> TDBVendorOp_Redshift::CreateConstraintList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // The name is split outside the try, so an exception from the split goes to the caller and
    // does not start the fallback.
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    try {
        // Foreign keys are left out by the type list; CreateFkList reports those. Sorting by type,
        // name and position puts the columns of a key in sequence for the loop.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(kConstraintSql
            + QuoteSqlString(sSchema) + QLatin1String("  \tand TC.TABLE_NAME=") + QuoteSqlString(sTable)
            + QLatin1String(" "
                            "   and TC.CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE', 'CHECK') "
                            "order by   TC.CONSTRAINT_CATALOG   , TC.TABLE_SCHEMA   , TC.TABLE_NAME "
                            "  , TC.CONSTRAINT_TYPE   , TC.CONSTRAINT_NAME   , KCU.ORDINAL_POSITION "
                            "  , KCU.COLUMN_NAME "));
        auto list = std::make_unique<TConstraintList>();
        std::shared_ptr<TConstraintInfo> last;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = PgFieldText(*dataSet, QStringLiteral("CONSTRAINT_NAME"));
            const QString sType = PgFieldText(*dataSet, QStringLiteral("CONSTRAINT_TYPE"));
            // A check constraint is complete in one row and carries its clause where keys carry
            // columns.
            if (sType == QLatin1String("CHECK")) {
                last = list->AddConstraintInfo(
                    sName, sType, sSchema, sTable, PgFieldText(*dataSet, QStringLiteral("DEFINITION")));
                continue;
            }
            const QString sColumn = PgFieldText(*dataSet, QStringLiteral("COLUMN_NAME"));
            // The position is null when the left join found no key column; such a row starts an
            // entry of its own, as position 1 does. A key on (a, b) starts as "a" and becomes
            // "a,b" with the second row.
            const bool bFirst = PgFieldIsNull(*dataSet, QStringLiteral("POSITION"))
                || PgFieldText(*dataSet, QStringLiteral("POSITION")) == QLatin1String("1");
            if (bFirst || !last)
                last = list->AddConstraintInfo(sName, sType, sSchema, sTable, sColumn);
            else
                last->ConstraintContents += u',' + sColumn;
        }
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "constraints", e);
    }
    return TDBVendorOp_PostgreSQL::CreateConstraintList(Connection, sFullTableName);
}

// The true asks for backslashes to be escaped as well. One left alone at the end of a value would
// escape the closing quote, and the literal would run on into the rest of the statement.
QString TDBVendorOp_Redshift::QuoteSqlString(const QString &sValue)
{
    return u'\'' + EscapeSqlString(sValue, true) + u'\'';
}

QString TDBVendorOp_Redshift::GetRDBMSMajorVersion(TKqExConnection &)
{
    return QStringLiteral("8");
}

// Hexadecimal digits hold neither quotes nor backslashes, so quoting only encloses them: bytes 01
// AB become from_hex('01AB').
QString TDBVendorOp_Redshift::BinaryToExpression(const QByteArray &Bytes)
{
    return QLatin1String("from_hex(") + QuoteSqlString(BinaryToText(Bytes, bemHex)) + u')';
}
