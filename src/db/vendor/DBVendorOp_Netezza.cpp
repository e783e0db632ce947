/*
 * Adapts the database layer to Netezza by querying its ODBC catalog views and by building or
 * parsing SQL text. The catalog queries for schemas, columns and comments are limited to the
 * current catalog. Column details fall back to the base class when the catalog query fails or
 * gives no rows, while keys, indexes, routines, constraints and triggers are reported as empty
 * without a query. The output of EXPLAIN VERBOSE becomes a tree by its indentation, and a row
 * limit is added as text at the end of the statement.
 */
#include "db/vendor/DBVendorOp_Netezza.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/PostgreSQLSupport.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlScanner.h"

#include <QStack>

namespace {

// Shared by parameter replacement, the LIMIT search and the token walk in ToRowLimitQuery, so that
// they agree on where a literal ends.
const TSqlQuoteRules kQuoting(false);

// NULL becomes empty text, so a caller cannot tell the two apart; the comment queries filter out
// NULL remarks in SQL for that reason or never see them here. sName must be a column or alias of
// the query.
QString Text(const TDataSet &DataSet, const char *sName)
{
    const TField *field = DataSet.FieldByName(QLatin1String(sName));
    return field->IsNull() ? QString() : field->AsString();
}

// The column's type text with its size and scale; INTEGER and the like have
// size 0 and scale -1.
void ColumnType(const TDataSet &DataSet, QString &sType, int &nSize, int &nScale)
{
    // Only the exact names tested below get a size, compared without regard to case, while sType
    // keeps the catalog's spelling. VARCHAR with COLUMN_SIZE 20 gives "VARCHAR(20)", size 20 and
    // scale -1.
    sType = Text(DataSet, "TYPE_NAME");
    nSize = 0;
    nScale = -1;
    const QString sUpper = AsciiUpperCase(sType);
    if (sUpper == QLatin1String("VARCHAR") || sUpper == QLatin1String("NVARCHAR") || sUpper == QLatin1String("CHAR")
        || sUpper == QLatin1String("NCHAR")) {
        nSize = Text(DataSet, "COLUMN_SIZE").trimmed().toInt();
        sType += QStringLiteral("(%1)").arg(nSize);
    } else if (sUpper == QLatin1String("NUMERIC")) {
        // With COLUMN_SIZE 10 and DECIMAL_DIGITS 2 the type becomes "NUMERIC(10,2)". Text that is
        // not a number, including NULL, counts as 0.
        nSize = Text(DataSet, "COLUMN_SIZE").trimmed().toInt();
        nScale = Text(DataSet, "DECIMAL_DIGITS").trimmed().toInt();
        sType += QStringLiteral("(%1,%2)").arg(nSize).arg(nScale);
    }
}

} // namespace

TDBVendorOp_Netezza::TDBVendorOp_Netezza()
{
    m_ciCaseIdentifier = ciLower;
}

bool TDBVendorOp_Netezza::ValidateDriver(TKqExConnection &Connection)
{
    // The base class reads the product name, and upper-casing it makes the test independent of the
    // driver's spelling. The log line is written only on a match.
    if (!TDBVendorOp::GetRDBMSName(Connection).toUpper().contains(QLatin1String("NETEZZA")))
        return false;
    Connection.Logger().Write(QStringLiteral("DB : IBM PureData System for Analytics (Netezza)"));
    return true;
}

bool TDBVendorOp_Netezza::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    // Anything not listed is reported as unsupported, so a feature added to this class also needs
    // its identifier here.
    switch (FunctionId) {
    case dbfSchema:
    case dbfChangeSchema:
    case dbfExplain:
    case dbfSetComment:
    case dbfToRowLimitQuery:
        return true;
    default:
        return false;
    }
}

QStringList TDBVendorOp_Netezza::CreateSchemaList(TKqExConnection &Connection)
{
    // The union adds the current schema even when it holds no tables, and it also removes
    // duplicates, so the schema is not listed twice when it does.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(QStringLiteral(
        "select distinct TABLE_SCHEM as TABLE_SCHEMA from DIFINITION_SCHEMA._V_ODBC_TABLES1"
        " where TABLE_CAT = CURRENT_CATALOG union select CURRENT_SCHEMA order by TABLE_SCHEMA"));
    QStringList ssSchemas;
    for (; !dataSet->Eof(); dataSet->Next())
        ssSchemas << Text(*dataSet, "TABLE_SCHEMA");
    return ssSchemas;
}

std::unique_ptr<TColumnList> TDBVendorOp_Netezza::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // Both a failure and an empty result lead to the base class call at the end; the exception is
    // only logged for debugging.
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select TABLE_SCHEM as TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, TYPE_NAME, COLUMN_SIZE,"
                          " DECIMAL_DIGITS, NULLABLE, COLUMN_DEF from DIFINITION_SCHEMA._V_ODBC_COLUMNS1"
                          " where TABLE_CAT = CURRENT_CATALOG and TABLE_SCHEM=")
            + QuoteSqlString(sSchema) + QLatin1String(" and TABLE_NAME=") + QuoteSqlString(sTable)
            + QLatin1String(" order by ORDINAL_POSITION"));
        auto list = std::make_unique<TColumnList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            QString sType;
            int nSize = 0;
            int nScale = -1;
            ColumnType(*dataSet, sType, nSize, nScale);
            // A quoted literal loses the type cast the catalog adds; a "::"
            // inside the literal stays.
            QString sDefault = Text(*dataSet, "COLUMN_DEF");
            // Only defaults that begin with a quote are changed: 'new'::varchar loses its cast,
            // while an expression such as now()::date is kept whole.
            if (sDefault.startsWith(u'\'') && sDefault.contains(QLatin1String("::")))
                sDefault = RemoveTypeCast(sDefault);
            // NULLABLE follows the ODBC convention in which 0 means that the column refuses nulls,
            // so the flag passed here is true for NOT NULL columns.
            list->AddColumnInfo(Text(*dataSet, "COLUMN_NAME"), sType, ftUnknown, QString::number(nSize), nSize, nScale,
                Text(*dataSet, "NULLABLE").trimmed() == QLatin1String("0"), sDefault, false, QString(), QString());
        }
        // An empty list is not returned, because it may only mean that the catalog does not know
        // the name in this spelling.
        if (list->Count() > 0) {
            list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sFullTableName));
            return list;
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Netezza columns from the driver: ") + ExceptionMessage(e));
    }
    return TDBVendorOp::CreateTableColumnDetailList(Connection, sFullTableName);
}

// Reports no key for any table, so CreateTableColumnDetailList hands empty text to SetPrimaryKeys.
QString TDBVendorOp_Netezza::GetTablePrimaryKey(TKqExConnection &, const QString &)
{
    return QString();
}

// From here through CreateTriggerList, each method returns a new empty list without contacting the
// server. The result is an object and not null, so callers can walk it like a filled list, and
// they own it.
std::unique_ptr<TIndexList> TDBVendorOp_Netezza::CreateIndexList(TKqExConnection &, const QString &)
{
    return std::make_unique<TIndexList>();
}

std::unique_ptr<TProcList> TDBVendorOp_Netezza::CreateProcedureList(TKqExConnection &, const QString &)
{
    return std::make_unique<TProcList>();
}

std::unique_ptr<TSPParamList> TDBVendorOp_Netezza::CreateProcedureParameterList(
    TKqExConnection &, const QString &, const QString &)
{
    return std::make_unique<TSPParamList>();
}

std::unique_ptr<TSPParamListOverloads> TDBVendorOp_Netezza::CreateProcedureParameterListAll(
    TKqExConnection &, const QString &)
{
    return std::make_unique<TSPParamListOverloads>();
}

std::unique_ptr<TFKList> TDBVendorOp_Netezza::CreateFkList(TKqExConnection &, const QString &, const QString &)
{
    return std::make_unique<TFKList>();
}

std::unique_ptr<TConstraintList> TDBVendorOp_Netezza::CreateConstraintList(TKqExConnection &, const QString &)
{
    return std::make_unique<TConstraintList>();
}

std::unique_ptr<TTriggerList> TDBVendorOp_Netezza::CreateTriggerList(TKqExConnection &, const QString &)
{
    return std::make_unique<TTriggerList>();
}

std::unique_ptr<TCommentDictionary> TDBVendorOp_Netezza::CreateTableCommentList(
    TKqExConnection &Connection, const QString &sSchema)
{
    QString sSql = QStringLiteral("select TABLE_SCHEM as SCHEMA_NAME, TABLE_NAME, REMARKS as TABLE_COMMENT"
                                  " from DIFINITION_SCHEMA._V_ODBC_TABLES1 where TABLE_CAT = CURRENT_CATALOG");
    // Without a schema the comments of the whole current catalog are read; this is why the keys
    // below are full names and not bare table names.
    if (!sSchema.isEmpty())
        sSql += QLatin1String(" and TABLE_SCHEM=") + QuoteSqlString(sSchema);
    sSql += QLatin1String(" and REMARKS is not null order by TABLE_SCHEM, TABLE_NAME");
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    auto comments = std::make_unique<TCommentDictionary>();
    for (; !dataSet->Eof(); dataSet->Next())
        comments->Put(Connection.SafedFullObjectName(Text(*dataSet, "SCHEMA_NAME"), Text(*dataSet, "TABLE_NAME")),
            Text(*dataSet, "TABLE_COMMENT"));
    return comments;
}

std::unique_ptr<TCommentDictionary> TDBVendorOp_Netezza::CreateTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // The name is split because the catalog keeps schema and table in separate columns. Both parts
    // are compared as literals, so their case must match the catalog's. Keys in the result are
    // bare column names, and a failed query is not caught here.
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("select TABLE_SCHEM as TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, REMARKS as COLUMN_COMMENT"
                      " from DIFINITION_SCHEMA._V_ODBC_COLUMNS1 where TABLE_CAT = CURRENT_CATALOG and TABLE_SCHEM = ")
        + QuoteSqlString(sSchema) + QLatin1String(" and TABLE_NAME=") + QuoteSqlString(sTable)
        + QLatin1String(" and REMARKS is not null order by ORDINAL_POSITION"));
    auto comments = std::make_unique<TCommentDictionary>();
    for (; !dataSet->Eof(); dataSet->Next())
        comments->Put(Text(*dataSet, "COLUMN_NAME"), Text(*dataSet, "COLUMN_COMMENT"));
    return comments;
}

QString TDBVendorOp_Netezza::NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName)
{
    // A name with a dot is taken as already qualified and is not checked against the server.
    if (sIncompleteTableName.contains(u'.'))
        return sIncompleteTableName;
    const QString sSchema = Connection.GetCurrentSchema();
    // The spelling as typed is tried first, then lower and upper case without repeats: "Orders"
    // gives Orders, orders, ORDERS, while "orders" gives only orders, ORDERS.
    QStringList ssSpellings { sIncompleteTableName };
    for (const QString &sSpelling : { AsciiLowerCase(sIncompleteTableName), AsciiUpperCase(sIncompleteTableName) }) {
        if (!ssSpellings.contains(sSpelling))
            ssSpellings << sSpelling;
    }
    for (const QString &sSpelling : ssSpellings) {
        const QString sCandidate = Connection.SafedFullObjectName(sSchema, sSpelling);
        try {
            // The condition 0=1 returns no rows, so the statement only tests whether the name can
            // be read. Success ends the search, and the result set is dropped at once.
            Connection.CreateResultSet_Meta(QLatin1String("select * from ") + sCandidate + QLatin1String(" where 0=1"));
            return sCandidate;
        } catch (const std::exception &e) {
            // Any error counts as "no such table" and moves on to the next spelling, so a lost
            // connection or a missing permission looks the same to the caller.
            Connection.Logger().WriteDebug(QLatin1String("Netezza: no table ") + sCandidate + QLatin1String(": ")
                + ExceptionMessage(e));
        }
    }
    // With no match the name goes back unqualified, exactly as it came in.
    return sIncompleteTableName;
}

QString TDBVendorOp_Netezza::GetCurrentSchema(TKqExConnection &Connection)
{
    return Connection.Query1(QStringLiteral("select CURRENT_SCHEMA"));
}

// The name goes between double quotes, which keeps its case: a schema called a"b is sent as
// "a""b". The replacement is done on a copy because it changes the string in place.
void TDBVendorOp_Netezza::SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName)
{
    // A double quote inside the name is doubled, so the name cannot end the
    // identifier early.
    Connection.ExecuteSQL(
        QLatin1String("set schema  \"") + QString(sSchemaName).replace(u'"', QLatin1String("\"\"")) + u'"');
}

QStringList TDBVendorOp_Netezza::CreateOmittedSchemaList(TKqExConnection &Connection)
{
    return { Connection.GetCurrentSchema() };
}

bool TDBVendorOp_Netezza::GetExplain(
    TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    QString sStatement = sSql;
    std::unique_ptr<TKqExParameters> params;
    // With parameters switched off, params stays null and the statement is sent as it was typed.
    if (GlobalOption().SqlParameterMode != spmNone) {
        params = std::make_unique<TKqExParameters>();
        GetParamManager().ApplyParam(sStatement, *params, kQuoting);
    }
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet(QLatin1String("explain verbose ") + sStatement, params.get());

    // A heading line (not indented, ending with ":") sits above every
    // indented line; otherwise a line belongs to the last less indented one.
    struct TLevel
    {
        TExplainNode *Node;
        int nIndent;
    };
    QStack<TLevel> stack;
    // The root's indent of -2 is below that of a heading (-1) and of any other line (0 or more),
    // so everything ends up beneath it.
    stack.push({ ExplainTree.AddChild(nullptr, QStringLiteral("Explain verbose :")), -2 });
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sLine = dataSet->Fields(0)->AsString();
        const QString sText = sLine.trimmed();
        if (sText.isEmpty())
            continue;
        // Only blanks are counted; a tab ends the count.
        int nIndent = 0;
        while (nIndent < sLine.size() && sLine.at(nIndent) == u' ')
            ++nIndent;
        if (nIndent == 0 && sLine.endsWith(u':'))
            nIndent = -1;
        // Siblings and deeper lines are removed until the top is less indented than the new line.
        // The size test keeps the root, so top() has an entry to return. After "Join" (0) and "
        // Scan a" (2), the line "  Scan b" (2) removes Scan a and becomes a child of Join.
        while (stack.size() > 1 && stack.top().nIndent >= nIndent)
            stack.pop();
        stack.push({ ExplainTree.AddChild(stack.top().Node, sText), nIndent });
    }
    // Plan lines with this text read a whole table, which makes them worth marking.
    ExplainInfo.MarkTokens() << QStringLiteral("Sequential Scan");
    return true;
}

bool TDBVendorOp_Netezza::IsRowLimitQuery(const QString &sSql)
{
    // Token positions start at 1, so a value above 0 means that LIMIT was found.
    return FindTokenPos(sSql, QStringLiteral("LIMIT"), false, kQuoting) > 0;
}

QString TDBVendorOp_Netezza::ToRowLimitQuery(const QString &sSql, int nLimit)
{
    // A line comment at the end would swallow the clause.
    int nEnd = 1;
    // Walks over all tokens so that nEnd stops after the last one; what remains behind it is
    // blanks and comments.
    for (int nPos = SkipBlanksAndComments(sSql, 1); nPos <= sSql.size(); nPos = SkipBlanksAndComments(sSql, nEnd))
        nEnd = GetSqlTokenEnd(sSql, nPos, true, kQuoting);
    // Only the tail is searched, so "--" inside a literal does not count: "select '--'" gets "
    // limit 10" on the same line, while "select 1 -- x" gets a line break first. The clause is
    // added even if the query has one already; IsRowLimitQuery is the test for that.
    const bool bTrailingComment = SqlCopy(sSql, nEnd, int(sSql.size())).contains(QLatin1String("--"));
    return sSql + (bTrailingComment ? QLatin1String("\r\n") : QLatin1String("")) + QLatin1String(" limit ")
        + QString::number(nLimit);
}
