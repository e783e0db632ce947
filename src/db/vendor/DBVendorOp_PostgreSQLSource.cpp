/*
 * Rebuilds the source text of PostgreSQL objects from the system catalog and reads execution plans
 * into a tree. GetSource picks the route by object type: tables, materialized views and routines
 * have methods of their own, while views and indexes are read in place from text the server
 * supplies. A table has no such text, so its statement is put together from the column list and
 * further catalog queries. A name without a schema is looked up in the connection's current
 * schema. GetExplain stands apart and turns the indentation of a text plan into parent and child
 * nodes.
 */
#include "core/DataSet.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/PostgreSQLSupport.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlScanner.h"

#include <QHash>

namespace {

const QLatin1String kCrLf("\r\n");

// Cuts blanks and control characters off the end, line ends and tabs included. Leading blanks
// stay, since they indent the source.
QString TrimRight(const QString &sText)
{
    qsizetype n = sText.size();
    while (n > 0 && sText.at(n - 1).unicode() <= u' ')
        --n;
    return sText.left(n);
}

// The first column of every row, each one line.
QString SourceLines(TDataSet &DataSet)
{
    // Reads on from the current row to the end of the set. A definition of several lines arrives
    // in one row, so its inner line breaks stay as the server sent them.
    QString sText;
    for (; !DataSet.Eof(); DataSet.Next())
        sText += TrimRight(DataSet.Fields(0)->AsString()) + kCrLf;
    return sText;
}

} // namespace

// ---- Sources

QString TDBVendorOp_PostgreSQL::GetSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType, const QString &sOverloadId)
{
    if (sObjectType == QLatin1String("TABLE"))
        return GetTableSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("MATERIALIZED VIEW"))
        return GetMaterializedViewSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("PROCEDURE") || sObjectType == QLatin1String("FUNCTION"))
        return GetProcedureSource(Connection, sFullObjectName, sOverloadId);
    // VIEW and INDEX go on from here; an unknown type gives an empty string without a query.
    const bool bView = sObjectType == QLatin1String("VIEW");
    if (!bView && sObjectType != QLatin1String("INDEX"))
        return QString();

    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullObjectName, sSchema, sName);
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    const QString sSql = bView
        ? QStringLiteral("select definition as source from pg_catalog.pg_views where schemaname = %1 and viewname = %2")
        : QStringLiteral(
            "select indexdef as source from pg_catalog.pg_indexes where schemaname = %1 and indexname = %2");
    // The two-argument arg() fills both places in one pass, so a schema name that itself holds
    // "%2" is not taken for the second place.
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(sSql.arg(QuoteSqlString(sSchema), QuoteSqlString(sName)));
    // pg_views holds just the query of a view, so the statement head goes in front; indexdef is
    // already a whole statement.
    QString sText;
    if (bView)
        sText = QLatin1String("CREATE OR REPLACE VIEW ") + sFullObjectName + QLatin1String(" AS ") + kCrLf;
    return sText + SourceLines(*dataSet);
}

// An empty column list ends this with an empty string. Otherwise up to two catalog queries follow,
// and both end in sWhere, so each must name pg_namespace ns and pg_class t.
QString TDBVendorOp_PostgreSQL::GetTableSource(TKqExConnection &Connection, const QString &sFullTableName)
{
    const std::unique_ptr<TColumnList> columns = CreateTableColumnDetailList(Connection, sFullTableName);
    if (columns->Count() == 0)
        return QString();

    // The server folds an unquoted name, and so does the column list.
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(
        sFullTableName.contains(u'"') ? sFullTableName : AsciiLowerCase(sFullTableName), sSchema, sTable);
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    const QString sWhere = QLatin1String("ns.nspname = ") + QuoteSqlString(sSchema) + QLatin1String(" and t.relname = ")
        + QuoteSqlString(sTable);

    // An empty sServer stands for an ordinary table from here on. A failed lookup is logged and
    // has the same effect, so the result is then a plain "create table".
    QString sServer;
    try {
        // The catalog tables rather than information_schema.foreign_tables:
        // as quick to plan as the other catalog queries, and the server of
        // a table is found whatever the user's rights on it.
        sServer
            = Connection.Query1(QLatin1String("select fs.srvname\r\n"
                                              "from pg_catalog.pg_class t\r\n"
                                              "  inner join pg_catalog.pg_namespace ns on ns.oid = t.relnamespace\r\n"
                                              "  inner join pg_catalog.pg_foreign_table ft on ft.ftrelid = t.oid\r\n"
                                              "  inner join pg_catalog.pg_foreign_server fs on fs.oid = ft.ftserver\r\n"
                                              "where t.relkind = 'f' and ")
                + sWhere);
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("PostgreSQL foreign server : ") + ExceptionMessage(e));
    }

    // The column list names a generated column's type "<Virtual column>";
    // the statement needs the real one.
    QHash<QString, QString> generatedTypes;
    // One generated column is enough to need the type query; a table without any saves the round
    // trip.
    bool bGenerated = false;
    for (qsizetype i = 0; i < columns->Count() && !bGenerated; ++i)
        bGenerated = columns->GetColumnInfo(i)->IsVirtualColumn();
    if (bGenerated) {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select a.attname, format_type(a.atttypid, a.atttypmod)\r\n"
                          "from pg_catalog.pg_attribute a\r\n"
                          "  inner join pg_catalog.pg_class t on t.oid = a.attrelid\r\n"
                          "  inner join pg_catalog.pg_namespace ns on ns.oid = t.relnamespace\r\n"
                          "where a.attnum > 0 and not a.attisdropped and ")
            + sWhere);
        for (; !dataSet->Eof(); dataSet->Next())
            generatedTypes.insert(dataSet->Fields(0)->AsString(), dataSet->Fields(1)->AsString());
    }

    const auto quoted = [this](const QString &sName) {
        return SafedFullObjectName_(QString(), sName, QuoteCharStart(), QuoteCharEnd(), true, false, ciLower, nullptr);
    };
    QString sText = (sServer.isEmpty() ? QLatin1String("create table ") : QLatin1String("create foreign table "))
        + sFullTableName + QLatin1String(" (") + kCrLf;
    for (qsizetype i = 0; i < columns->Count(); ++i) {
        const TColumnInfo &column = *columns->GetColumnInfo(i);
        QString sLine = (i == 0 ? QLatin1String("  ") : QLatin1String("  , ")) + quoted(column.Name()) + u' ';
        if (column.IsVirtualColumn()) {
            // The catalog reports the generation expression as the default.
            sLine += generatedTypes.value(column.Name(), column.DataType()) + QLatin1String(" GENERATED ALWAYS AS (")
                + column.VirtualColumnDef() + QLatin1String(") STORED");
        } else {
            // A serial column has no default here, because AddCatalogColumn drops the nextval()
            // call that the type implies.
            sLine += column.DataType();
            if (!column.DefalutValue().isEmpty())
                sLine += QLatin1String(" default ") + column.DefalutValue();
        }
        if (column.IsNotNull())
            sLine += QLatin1String(" not null");
        sText += sLine + kCrLf;
    }
    // PrimaryKeys() holds plain names joined by commas, such as "id,seq". They are split so that
    // each is quoted by itself.
    if (!columns->PrimaryKeys().isEmpty()) {
        QStringList keys;
        for (const QString &sKey : columns->PrimaryKeys().split(u','))
            keys << quoted(sKey);
        sText += QLatin1String("  , primary key (") + keys.join(QLatin1String(", ")) + u')' + kCrLf;
    }
    if (sServer.isEmpty())
        return sText + QLatin1String(");") + kCrLf;
    return sText + u')' + kCrLf + QLatin1String("server ") + sServer + kCrLf;
}

// Gives an empty string when the schema has no such view. One closing semicolon of the stored
// query is removed, along with blanks around it, so the text ends in a single line break.
QString TDBVendorOp_PostgreSQL::GetMaterializedViewSource(TKqExConnection &Connection, const QString &sFullObjectName)
{
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullObjectName, sSchema, sName);
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("select definition from pg_catalog.pg_matviews where schemaname=") + QuoteSqlString(sSchema)
        + QLatin1String(" and matviewname=") + QuoteSqlString(sName));
    if (dataSet->Eof())
        return QString();
    QString sDefinition = dataSet->Fields(0)->AsString().trimmed();
    if (sDefinition.endsWith(u';'))
        sDefinition.chop(1);
    return QLatin1String("CREATE MATERIALIZED VIEW ") + sFullObjectName + QLatin1String(" AS ") + kCrLf
        + TrimRight(sDefinition) + kCrLf;
}

// Only the first row is read, so without an overload id the function with the lowest oid is shown.
// No match gives an empty string.
QString TDBVendorOp_PostgreSQL::GetProcedureSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sOverloadId)
{
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullObjectName, sSchema, sName);
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    // The server has no definition text for an aggregate and fails the
    // whole statement when asked for one.
    QString sSql
        = QStringLiteral("select case when ag.aggfnoid is null then pg_get_functiondef(pp.oid) end as prosrc,\r\n"
                         "  ag.aggfnoid is not null as isagg, pl.lanname, rt.typname, pp.proargtypes\r\n"
                         "from pg_catalog.pg_proc pp\r\n"
                         "  inner join pg_catalog.pg_namespace ns on ns.oid = pp.pronamespace\r\n"
                         "  inner join pg_catalog.pg_language pl on pl.oid = pp.prolang\r\n"
                         "  inner join pg_catalog.pg_type rt on rt.oid = pp.prorettype\r\n"
                         "  left join pg_catalog.pg_aggregate ag on ag.aggfnoid::oid = pp.oid\r\n"
                         "where ns.nspname = :pSchemaName and pp.proname = :pProcName\r\n");
    if (!sOverloadId.isEmpty())
        sSql += QLatin1String("  and pp.oid = :pOid \r\n");
    sSql += QLatin1String("order by pp.oid");
    TKqExParameters params;
    params.AddParam(QStringLiteral("pSchemaName"), ftString, 100, sSchema, pdInput);
    params.AddParam(QStringLiteral("pProcName"), ftString, 100, sName, pdInput);
    params.AddParam(QStringLiteral("pOid"), ftString, 100, sOverloadId, pdInput);
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql, &params);
    if (dataSet->Eof())
        return QString();
    // For an aggregate prosrc is null, so the flag is tested before the text is read; otherwise
    // the caller would not learn why there is no source.
    if (PgFieldFlag(*dataSet, QStringLiteral("isagg")))
        throw TKqDBException(QStringLiteral("%1 は集約関数のため、ソースを表示できません。").arg(sFullObjectName));
    return TrimRight(dataSet->FieldByName(QStringLiteral("prosrc"))->AsString());
}

// ---- Execution plans

bool TDBVendorOp_PostgreSQL::GetExplain(
    TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    QString sStatement = sSql;
    std::unique_ptr<TKqExParameters> params;
    // ApplyParam works on the copy in sStatement and fills the list sent with the query. With the
    // mode off, params stays null and the statement goes out unchanged. Plain explain, without
    // analyze, plans the statement but does not run it.
    if (GlobalOption().SqlParameterMode != spmNone) {
        params = std::make_unique<TKqExParameters>();
        GetParamManager().ApplyParam(sStatement, *params, TSqlQuoteRules(false));
    }
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet(QLatin1String("explain ") + sStatement, params.get());

    // The text plan indents a child node's "->" line by six more blanks than
    // its parent and the parent's detail lines by two.
    TExplainNode *current = nullptr;
    int nLevel = 0;
    for (; !dataSet->Eof(); dataSet->Next()) {
        QString sLine = dataSet->Fields(0)->AsString();
        int nBlanks = 0;
        while (nBlanks < sLine.size() && sLine.at(nBlanks) == u' ')
            ++nBlanks;
        sLine.remove(0, nBlanks);
        // The first line has no blanks and is level 1. Its details and its child's "->" line have
        // 2 blanks, and (2 + 10) / 6 = 2; the child's own details have 8, and 18 / 6 = 3.
        const int nLineLevel = nBlanks == 0 ? 1 : (nBlanks + 1 + 9) / 6;
        const bool bNode = sLine.startsWith(QLatin1String("->"));
        // A line without "->" one level below the current node is a detail of it, such as a
        // filter, and joins its text. nLevel is left alone, since it must stay the level of the
        // node.
        if (current && !bNode && nLineLevel == nLevel + 1) {
            current->SetText(current->Text() + QLatin1String("  ") + sLine);
            continue;
        }
        if (bNode)
            sLine = sLine.mid(2).trimmed();
        // Climbs to the node that will be the parent. From level 3 to a line at level 2 that is 3
        // - 2 + 1 = 2 steps, while a sibling takes one. A new line at level 1 ends with no parent,
        // like the first line.
        if (nLineLevel <= nLevel) {
            for (int i = nLevel - nLineLevel + 1; i > 0 && current; --i)
                current = current->Parent();
        }
        current = ExplainTree.AddChild(current, sLine);
        nLevel = nLineLevel;
    }
    ExplainInfo.MarkTokens() << QStringLiteral("Seq Scan");
    return true;
}
