/*
 * Reads tables, columns, indexes, routines, comments and plans from PostgreSQL servers that are
 * treated as having no schemas, straight from the pg_ catalogs. The methods build on each other:
 * the column list asks GetTablePrimaryKey, which in turn searches the result of CreateIndexList.
 * Column details, indexes, primary keys and routines log a catalog failure and go on with what
 * they have or with a fallback, while the table list, comments, properties and plans let
 * exceptions pass to the caller. Nothing is kept between calls here.
 */
#include "db/vendor/DBVendorOp_PostgreSQL72.h"

#include "core/DataSet.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "db/vendor/PostgreSQLSupport.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlScanner.h"

namespace {

// These servers know neither dollar quotes nor escape-free literals; the
// statements the object scans are read without backslash escapes.
constexpr TSqlQuoteRules kPg72Quoting(false);

// Each line followed by CR LF.
QString Lines(std::initializer_list<const char *> Lines)
{
    QString sText;
    for (const char *sLine : Lines)
        sText += QLatin1String(sLine) + QLatin1String("\r\n");
    return sText;
}

// The name without the double quotes around it.
QString Unquoted(const QString &sName)
{
    // The size test keeps a lone quote from counting as both ends. Quotes doubled inside the name
    // stay doubled.
    if (sName.size() > 1 && sName.startsWith(u'"') && sName.endsWith(u'"'))
        return sName.mid(1, sName.size() - 2);
    return sName;
}

// The type text of a catalog column: the type name with the length of
// character and bit types and the precision and scale of numerics, read from
// the type modifier; the bare name when the column was declared without them.
QString TypeText(const QString &sTypeName, const QString &sTypeMod)
{
    bool bOk = false;
    const qint64 nTypeMod = sTypeMod.toLongLong(&bOk);
    // Character and numeric modifiers carry a 4-byte header size; -1 means
    // no modifier.
    if (!bOk || nTypeMod < 0)
        return sTypeName;
    const auto is = [&sTypeName](std::initializer_list<const char *> Names) {
        for (const char *sName : Names) {
            if (sTypeName == QLatin1String(sName))
                return true;
        }
        return false;
    };
    const qint64 m = nTypeMod - 4;
    // Bit types carry no header, so their modifier is the length itself. They have to come before
    // the test of m: bit(3) has modifier 3, which makes m -1, and its length would be lost there.
    if (is({ "bit varying", "varbit", "bit" }))
        return sTypeName + u'(' + QString::number(nTypeMod) + u')';
    if (m < 0)
        return sTypeName;
    // A varchar(20) has modifier 24, so m is 20.
    if (is({ "character varying", "varchar", "character", "char", "bpchar" }))
        return sTypeName + u'(' + QString::number(m) + u')';
    // Precision sits above the lower 16 bits, scale within them: numeric(10,2) has modifier
    // 655366, so m is 655362, which splits into 10 and 2.
    if (is({ "numeric", "decimal" }))
        return sTypeName + u'(' + QString::number(m / 65536) + u',' + QString::number(m % 65536) + u')';
    return sTypeName;
}

} // namespace

// Accepts any server that goes by the PostgreSQL name and has pg_tables, newer ones included.
// Where TDBVendorOp_PostgreSQL is tried as well, its stricter search_path test therefore has to
// come first. No session settings are sent.
bool TDBVendorOp_PostgreSQL72::ValidateDriver(TKqExConnection &Connection)
{
    if (Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptPostgreSQL) {
        const QString sProvider = GetDatabaseProperty(Connection, QStringLiteral("Provider")).toString();
        if (sProvider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
            return false;
    } else if (!AsciiUpperCase(GetProvider(Connection)).contains(QLatin1String("POSTGRE"))
        && !AsciiUpperCase(GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString())
                .contains(QLatin1String("POSTGRESQL"))) {
        return false;
    }
    try {
        Connection.Query1(QStringLiteral("select tablename from pg_tables where 0=1"));
    } catch (const std::exception &) {
        return false;
    }
    Connection.Logger().Write(QStringLiteral("DB : PostgreSQL 7.2"));
    return true;
}

bool TDBVendorOp_PostgreSQL72::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    return FunctionId == dbfExplain || FunctionId == dbfSetComment;
}

QStringList TDBVendorOp_PostgreSQL72::CreateSchemaList(TKqExConnection &)
{
    // Matches the empty schema that the table and routine lists below give their entries.
    return {};
}

std::unique_ptr<TTableList> TDBVendorOp_PostgreSQL72::CreateTableList(
    TKqExConnection &Connection, const QString &, bool bEnumSysTable, bool bEnumView)
{
    // The text ends inside an open WHERE clause, so the conditions that follow can each be
    // appended with "and".
    QString sSql = QStringLiteral("select relname, relkind from pg_class where relkind in ('r', 'v', 's', 'c')\r\n");
    // Not LIKE 'pg_%', whose "_" would hide every name beginning with "pg".
    if (!bEnumSysTable)
        sSql += QLatin1String(" and substr(relname, 1, 3) <> 'pg_'");
    if (!bEnumView)
        sSql += QLatin1String(" and relkind <> 'v'");
    sSql += QLatin1String(" order by relname");
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    auto list = std::make_unique<TTableList>();
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sName = PgFieldText(*dataSet, QStringLiteral("relname"));
        const bool bView = PgFieldText(*dataSet, QStringLiteral("relkind")) == QLatin1String("v");
        // The same prefix test as in the query; it matters only when system tables were asked for,
        // since otherwise no such row arrives.
        const bool bSystem = sName.size() >= 3 && sName.startsWith(QLatin1String("pg_"));
        list->AddTableInfo(sName, QString(), sName, bView, false, false, bSystem, true);
    }
    return list;
}

// Builds the list from a column probe first and then adds type text and not-null flags from the
// catalog. A failing probe raises, but a failing catalog query is only logged, and the columns
// keep what they had by then. The primary key is filled in either way.
std::unique_ptr<TColumnList> TDBVendorOp_PostgreSQL72::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    const QString sTable = Unquoted(sFullTableName);
    std::unique_ptr<TColumnList> list = CreateTableColumnList(Connection, sTable);
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            Lines({ "select", "  c.relname", "  , a.attname", "  , a.attlen", "  , t.typname", "  , a.atttypmod ",
                      "  , a.attnotnull ", "from", "  pg_attribute a ", "  inner join pg_class c ",
                      "    on c.oid = a.attrelid ", "  inner join pg_type t ", "    on t.oid = a.atttypid ", "where",
                      "  c.relname = %s ", "  and a.attnum > 0 ", "order by", "  a.attnum" })
                .replace(QLatin1String("%s"), QuoteSqlString(sTable)));
        // Catalog order and the probe's field order agree.
        for (qsizetype nColumn = 0; !dataSet->Eof(); dataSet->Next(), ++nColumn) {
            // Rows are matched to columns by position, not by name, so the query must return
            // exactly the probe's columns in the same order. The condition attnum > 0 leaves out
            // the system columns, which would shift every later match.
            const std::shared_ptr<TColumnInfo> column = list->GetColumnInfo(nColumn);
            column->SetDataType(TypeText(
                PgFieldText(*dataSet, QStringLiteral("typname")), PgFieldText(*dataSet, QStringLiteral("atttypmod"))));
            if (!PgFieldIsNull(*dataSet, QStringLiteral("attnotnull")))
                column->SetIsNotNull(PgFieldFlag(*dataSet, QStringLiteral("attnotnull")));
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QLatin1String("Column catalog of ") + sTable + QLatin1String(" : ") + ExceptionMessage(e));
    }
    list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sTable));
    return list;
}

// Joins the attributes of the index itself, not of the table, so attnum gives the order of the
// columns within the index. After an error the list holds the indexes read so far, possibly none,
// and the caller cannot tell this from a table without indexes.
std::unique_ptr<TIndexList> TDBVendorOp_PostgreSQL72::CreateIndexList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    auto list = std::make_unique<TIndexList>();
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            Lines({ "select", "  ic.relname as INDEX_NAME", "  , a.attname as COLUMN_NAME",
                      "  , i.indisunique as ISNUNIQUE", "  , i.indisprimary as ISPRIMARY", "from", "  pg_index i ",
                      "  inner join pg_class ic ", "    on ic.oid = i.indexrelid", "  inner join pg_attribute a",
                      "    on a.attrelid = i.indexrelid", "  inner join pg_class c ", "    on c.oid = i.indrelid",
                      "where", "  c.relname=%0:s ", "order by ", "  ic.relname, a.attnum" })
                .replace(QLatin1String("%0:s"), QuoteSqlString(Unquoted(sFullTableName))));
        std::shared_ptr<TIndexInfo> current;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sIndex = PgFieldText(*dataSet, QStringLiteral("INDEX_NAME"));
            const QString sColumn = PgFieldText(*dataSet, QStringLiteral("COLUMN_NAME"));
            // Depends on the rows being sorted by index name: an index on a and b arrives as two
            // neighbouring rows, the first of which creates the entry while the second only adds b
            // to it.
            if (current && current->IndexName() == sIndex) {
                current->ColumnList().AddObject(sColumn, nullptr);
                continue;
            }
            TNamedList columns;
            columns.AddObject(sColumn, nullptr);
            // Old servers write the flags as 1, current ones as Booleans.
            current = list->AddIndexInfo(sIndex, columns, PgFieldFlag(*dataSet, QStringLiteral("ISPRIMARY")),
                PgFieldFlag(*dataSet, QStringLiteral("ISNUNIQUE")), false);
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QLatin1String("Index catalog of ") + sFullTableName + QLatin1String(" : ") + ExceptionMessage(e));
    }
    return list;
}

// Takes the first index marked as primary and returns its column names. CreateIndexList swallows
// its errors, so an unreadable catalog ends up in the fallback just like a table without a key.
// That fallback, the base class version, is tried only over ODBC; otherwise the answer is an empty
// text.
QString TDBVendorOp_PostgreSQL72::GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName)
{
    const std::unique_ptr<TIndexList> indexes = CreateIndexList(Connection, sFullTableName);
    for (qsizetype i = 0; i < indexes->Count(); ++i) {
        const std::shared_ptr<TIndexInfo> index = indexes->GetIndexInfo(i);
        if (index->IsPrimaryKey())
            return index->ColumnNameList();
    }
    const TKqConnectionProvider *provider = Connection.ConnectionProvider();
    if (!provider || provider->Kind() != cpkOdbc)
        return QString();
    try {
        return TDBVendorOp::GetTablePrimaryKey(Connection, sFullTableName);
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QLatin1String("Primary key of ") + sFullTableName + QLatin1String(" : ") + ExceptionMessage(e));
    }
    return QString();
}

// Overloads share one entry, because the query returns each name once and no overload id is
// stored. The list is created inside the try block, so an error halfway drops it and the base
// class builds the whole list instead.
std::unique_ptr<TProcList> TDBVendorOp_PostgreSQL72::CreateProcedureList(
    TKqExConnection &Connection, const QString &sSchema)
{
    try {
        const std::unique_ptr<TDataSet> dataSet
            = Connection.CreateResultSet_Meta(QStringLiteral("select distinct proname from pg_proc order by proname"));
        auto list = std::make_unique<TProcList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = PgFieldText(*dataSet, QStringLiteral("proname"));
            list->AddProcInfo(sName, QString(), sName, QString(), ptFunction, true, QString(), QStringLiteral("?"));
        }
        return list;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Routine catalog : ") + ExceptionMessage(e));
    }
    return TDBVendorOp::CreateProcedureList(Connection, sSchema);
}

// Covers commented relations of every kind in pg_class, so views and indexes can appear next to
// tables. The schema argument is not used.
std::unique_ptr<TCommentDictionary> TDBVendorOp_PostgreSQL72::CreateTableCommentList(
    TKqExConnection &Connection, const QString &)
{
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        Lines({ "select", "  c.relname as TABLE_NAME", "  , obj_description(c.oid) as TABLE_COMMENT ", "from",
            "  pg_class c ", "where", "  obj_description(c.oid) is not null" }));
    auto comments = std::make_unique<TCommentDictionary>();
    for (; !dataSet->Eof(); dataSet->Next()) {
        comments->Put(PgFieldText(*dataSet, QStringLiteral("TABLE_NAME")),
            PgFieldText(*dataSet, QStringLiteral("TABLE_COMMENT")));
    }
    return comments;
}

// Only columns that have a comment get an entry, so a name missing from the dictionary means no
// comment. System columns are left out by attnum > 0.
std::unique_ptr<TCommentDictionary> TDBVendorOp_PostgreSQL72::CreateTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        Lines({ "select", "  a.attname as COLUMN_NAME", "  , col_description(c.oid, a.attnum) as COLUMN_COMMENT",
                  "from", "  pg_attribute a ", "  inner join pg_class c ", "    on c.oid = a.attrelid", "where",
                  "  c.relname=%0:s ", "  and a.attnum > 0 ", "  and col_description(c.oid, a.attnum) is not null ",
                  "order by", "  attnum" })
            .replace(QLatin1String("%0:s"), QuoteSqlString(AsciiLowerCase(Unquoted(sFullTableName)))));
    auto comments = std::make_unique<TCommentDictionary>();
    for (; !dataSet->Eof(); dataSet->Next()) {
        comments->Put(PgFieldText(*dataSet, QStringLiteral("COLUMN_NAME")),
            PgFieldText(*dataSet, QStringLiteral("COLUMN_COMMENT")));
    }
    return comments;
}

// Returns one "name=value" line per column of pg_tables, whatever columns the server has. The name
// is compared as given, so it must come without quotes around it.
QStringList TDBVendorOp_PostgreSQL72::CreateExtendPropertyList(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &)
{
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(Lines({ "select", "  * ", "from", "  pg_tables ", "where" })
            + QLatin1String("  tablename=") + QuoteSqlString(sFullTableName) + QLatin1String("\r\n"));
    QStringList lines;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField &field = *dataSet->Fields(i);
        // Without a matching row, as for a view, the names are still listed, each with an empty
        // value; reading the field is avoided then.
        lines << field.FieldName() + u'=' + (dataSet->Eof() ? QString() : field.AsString());
    }
    return lines;
}

QString TDBVendorOp_PostgreSQL72::NormalizeTableName(TKqExConnection &, const QString &sIncompleteTableName)
{
    // There is no search path to look along, so the name is taken as complete.
    return sIncompleteTableName;
}

QString TDBVendorOp_PostgreSQL72::GetCurrentSchema(TKqExConnection &)
{
    return QString();
}

// Sends the statement behind "explain", which plans it without running it, and turns the indented
// text lines into a tree. Only current and its level are remembered; every other ancestor is
// reached through Parent(). Errors of the statement pass to the caller.
bool TDBVendorOp_PostgreSQL72::GetExplain(
    TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    QString sStatement = sSql;
    std::unique_ptr<TKqExParameters> params;
    // ApplyParam may rewrite the statement, hence the copy. With parameters switched off, params
    // stays null and the text goes out as it was written.
    if (GlobalOption().SqlParameterMode != spmNone) {
        params = std::make_unique<TKqExParameters>();
        GetParamManager().ApplyParam(sStatement, *params, kPg72Quoting);
    }
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet(QLatin1String("explain ") + sStatement, params.get(), true, false, false);
    TExplainNode *current = nullptr;
    int nPreviousLevel = 0;
    for (; !dataSet->Eof(); dataSet->Next()) {
        QString sText = dataSet->Fields(0)->AsString();
        // The indentation decides the level: no blanks give 1, two give 12 / 6 = 2, eight give 18
        // / 6 = 3 and fourteen give 4.
        int nBlanks = 0;
        while (nBlanks < sText.size() && sText.at(nBlanks) == u' ')
            ++nBlanks;
        sText.remove(0, nBlanks);
        // Steps are indented by six blanks per level below the second.
        const int nLevel = nBlanks == 0 ? 1 : (nBlanks + 1 + 9) / 6;
        const bool bStep = sText.startsWith(QLatin1String("->"));
        // A line one level deeper without an arrow is a detail of the current step, such as a
        // filter below a scan, and joins its text. The level is left unchanged, so further detail
        // lines join the same step.
        if (current && !bStep && nLevel == nPreviousLevel + 1) {
            current->SetText(current->Text() + QLatin1String("  ") + sText);
            continue;
        }
        if (bStep)
            sText = sText.mid(2).trimmed();
        TExplainNode *parent = current;
        if (nLevel <= nPreviousLevel) {
            // Climbs one step for a sibling and one more for each level gained: from level 3 to a
            // line of level 2 it goes up twice and reaches the node of level 1. The climb stops at
            // a node without parent, so a second line of level 1 hangs below such a node instead
            // of getting a null parent.
            for (int i = 0; i < nPreviousLevel - nLevel + 1 && parent && parent->Parent(); ++i)
                parent = parent->Parent();
        }
        current = ExplainTree.AddChild(parent, sText);
        nPreviousLevel = nLevel;
    }
    ExplainInfo.MarkTokens() << QStringLiteral("Seq Scan");
    return true;
}

bool TDBVendorOp_PostgreSQL72::IsRowLimitQuery(const QString &sSql)
{
    // Same test as for newer servers, but with the quote rules of this file, so that the end of a
    // string is found as these servers see it.
    return FindTokenPos(sSql, QStringLiteral("LIMIT"), false, kPg72Quoting) > 0;
}

QString TDBVendorOp_PostgreSQL72::QuoteSqlString(const QString &sValue)
{
    // Never uses the E prefix, unlike the class for newer servers. The table names placed in the
    // catalog queries above all pass through here.
    return u'\'' + EscapeSqlString(sValue, true) + u'\'';
}
