/*
 * Answers questions about a PostgreSQL database from its system catalogs and information_schema:
 * routines and their parameters, foreign keys, constraints, triggers, other named objects and
 * property lines. A method typically splits the full name into schema and name, puts them into a
 * catalog query and folds the rows into list objects; several rows may describe one key or
 * trigger, so the order by clauses matter to the loops. Several single-table methods log a catalog
 * error and fall back to TDBVendorOp, while the schema-wide dictionaries let it reach the caller.
 * Routine parameters are parsed from the routine's definition text, with 1-based positions.
 */
#include "core/DataSet.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/PostgreSQLSupport.h"
#include "sql/KqExParameters.h"
#include "sql/SqlScanner.h"

#include <QHash>

namespace {

// Called from the catch blocks here. The exception ends at this debug line, and the caller goes on
// with the base class's answer or with the rows read so far, so a user sees such a failure only in
// the log.
void LogCatalogError(TKqExConnection &Connection, const char *sWhat, const std::exception &e)
{
    Connection.Logger().WriteDebug(
        QLatin1String("PostgreSQL ") + QLatin1String(sWhat) + QLatin1String(" : ") + ExceptionMessage(e));
}

// A column's text; numbers without the locale's separators.
QString Plain(const TDataSet &DataSet, const QString &sName)
{
    // Needed wherever the text is compared or used as a key: under a locale with digit grouping,
    // 16385 could come back as "16,385" and no longer match.
    return DataSet.FieldByName(sName)->GetText(TFormatSettings::Invariant());
}

// The items of a parameter list at its top-level commas: a comma inside
// quotes or brackets (a default value, a quoted name) does not cut.
QStringList SplitArguments(const QString &sArgs)
{
    // Positions are 1-based, as SqlCharAt and SqlCopy expect. nStart is the first character of the
    // current item and nPos the one being looked at. For "a int, b text" the comma is at 6, so the
    // first item is copied from 1 with length 5 and the next one starts at 7 with its leading
    // blank; the caller trims.
    QStringList items;
    int nStart = 1;
    int nPos = 1;
    const int nLength = int(sArgs.size());
    while (nPos <= nLength) {
        const QChar c = SqlCharAt(sArgs, nPos);
        // Quotes are tested before brackets and commas, so a default such as 'a,(b' is jumped over
        // as a whole and can neither cut an item nor open a bracket group.
        if (c == u'\'' || c == u'"' || StartsDollarQuote(sArgs, nPos, kPgQuoting)) {
            nPos = SkipQuotedString(sArgs, nPos, kPgQuoting);
        } else if (c == u'(' || c == u'[') {
            // The whole group is skipped in one step, so the comma in numeric(10,2) or in an array
            // default never reaches the test for a separating comma.
            nPos = SkipBracketGroup(sArgs, nPos, false, true, kPgQuoting, false);
        } else if (c == u',') {
            items << SqlCopy(sArgs, nStart, nPos - nStart);
            nStart = ++nPos;
        } else {
            ++nPos;
        }
    }
    // The last item has no comma behind it and is taken up to the end. An empty argument text
    // therefore gives one empty item, not an empty list, which is why the caller tests for blank
    // text first.
    items << SqlCopy(sArgs, nStart, nLength + 1 - nStart);
    return items;
}

// Runs the object query and adds an object per row. A failure to open the
// statement propagates; one while reading ends the statement's rows.
void AddObjects(TKqExConnection &Connection, TDBObjectList &List, const QString &sSql, bool bWithSchema)
{
    // Opened outside the try on purpose of the contract above: the caller must learn that the
    // statement was refused. Inside the loop an error only shortens the list, and the objects
    // already added to List stay.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    try {
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = dataSet->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString();
            const QString sType = dataSet->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString();
            // Without a schema the bare name serves as the full name too, and OBJECT_SCHEMA is not
            // read; a statement passed with bWithSchema true must deliver that column.
            if (!bWithSchema) {
                List.AddObjectInfo(sName, QString(), sName, sType, QString());
                continue;
            }
            const QString sSchema = dataSet->FieldByName(QStringLiteral("OBJECT_SCHEMA"))->AsString();
            List.AddObjectInfo(Connection.SafedFullObjectName(sSchema, sName), sSchema, sName, sType, QString());
        }
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "object list", e);
    }
}

// The statement with %1 replaced by the schema and %2 by the name, in one
// pass, so that a placeholder inside a literal stays as it is.
QString FillPlaceholders(const QString &sStatement, const QString &sSchema, const QString &sName)
{
    // Inserted text is not scanned again. With chained QString::arg calls a schema literal that
    // contains %2 would itself be filled with the name; here 'a%2' is appended once and left
    // alone.
    QString sSql;
    for (qsizetype i = 0; i < sStatement.size(); ++i) {
        const QChar c = sStatement.at(i);
        // At the last character next is a null QChar, so a trailing % matches neither placeholder
        // and is copied as it is.
        const QChar next = i + 1 < sStatement.size() ? sStatement.at(i + 1) : QChar();
        if (c == u'%' && (next == u'1' || next == u'2')) {
            sSql += next == u'1' ? sSchema : sName;
            ++i;
        } else {
            sSql += c;
        }
    }
    return sSql;
}

} // namespace

// ---- Type and rule names

TFieldType TDBVendorOp_PostgreSQL::PgTypeNameToFieldType(const QString &sTypeName)
{
    // Built once, at the first call. The keys are lower case and matched whole, so a new type has
    // to be added here in lower case and in each spelling in which it can arrive, such as "int4"
    // beside "integer".
    static const QHash<QString, TFieldType> kTypes = [] {
        QHash<QString, TFieldType> types;
        const auto add = [&types](std::initializer_list<const char *> Names, TFieldType Type) {
            for (const char *sName : Names)
                types.insert(QLatin1String(sName), Type);
        };
        add({ "varchar", "char", "character", "character varying", "text", "box", "cidr", "circle", "inet", "interval",
                "json", "jsonb", "line", "lseg", "macaddr", "path", "point", "polygon", "tsquery", "tsvector",
                "txid_snapshot", "uuid", "xml" },
            ftString);
        add({ "bigint", "int8", "bigserial", "serial8" }, ftLargeint);
        add({ "bit", "bit varying", "varbit", "integer", "int", "int4", "serial", "serial4", "pg_lsn" }, ftInteger);
        add({ "boolean", "bool" }, ftBoolean);
        add({ "bytea" }, ftBytes);
        add({ "date" }, ftDate);
        add({ "double precision", "float8", "double", "real", "float4" }, ftFloat);
        add({ "money", "numeric", "decimal" }, ftBCD);
        add({ "smallint", "int2", "smallserial", "serial2" }, ftSmallint);
        add({ "time", "timetz" }, ftTime);
        add({ "timestamp", "timestamptz" }, ftDateTime);
        return types;
    }();
    // Only an array suffix is removed: "Integer[]" becomes "integer" and gives ftInteger, the type
    // of the element. A length is not removed, so "varchar(20)" is not found and gives ftUnknown.
    // The parameter parser also uses ftUnknown as the sign that a word is not a type but a name.
    QString sName = sTypeName.toLower();
    const qsizetype nBracket = sName.indexOf(u'[');
    if (nBracket >= 0)
        sName = sName.left(nBracket).trimmed();
    return kTypes.value(sName, ftUnknown);
}

// Translates the one-letter action codes of pg_constraint (confdeltype and confupdtype). The code
// 'a', PostgreSQL's NO ACTION, has no branch and gives an empty text, as does an unknown letter.
QString TDBVendorOp_PostgreSQL::PgFkRuleName(const QString &sCode)
{
    if (sCode == QLatin1String("r"))
        return QStringLiteral("RESTRICT");
    if (sCode == QLatin1String("c"))
        return QStringLiteral("CASCADE");
    if (sCode == QLatin1String("n"))
        return QStringLiteral("SET NULL");
    if (sCode == QLatin1String("d"))
        return QStringLiteral("SET DEFAULT");
    return QString();
}

// ---- Routines

std::unique_ptr<TProcList> TDBVendorOp_PostgreSQL::CreateProcedureList(
    TKqExConnection &Connection, const QString &sSchema)
{
    // The try covers both opening and reading, so an error in the middle of the rows drops the
    // partial list and the base class's list is returned instead. An empty sSchema leaves out the
    // filter and lists the routines of all schemas.
    try {
        QString sSql
            = QStringLiteral("select distinct ns.nspname AS PROCEDURE_SCHEMA, p.proname AS PROCEDURE_NAME, p.oid\r\n"
                             "from pg_proc p\r\n"
                             "  inner join pg_namespace ns ON ns.oid = p.pronamespace\r\n");
        if (!sSchema.isEmpty())
            sSql += QLatin1String("where ns.nspname = ") + QuoteSqlString(sSchema) + QLatin1String("\r\n");
        // PostgreSQL accepts in the order by of a select distinct only expressions that are also
        // selected, so p.oid has to stay in both places. Because the oid is selected, overloads of
        // one name remain separate rows.
        sSql += QLatin1String("order by ns.nspname, p.proname, p.oid");
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TProcList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sSchemaName = dataSet->Fields(0)->AsString();
            const QString sName = dataSet->Fields(1)->AsString();
            // The oid text tells overloads of one name apart; CreateProcedureParameterListAll
            // hands the same kind of id to CreateProcedureParameterList. Every row is entered as
            // ptFunction, procedures included, since the query does not read the kind of routine.
            list->AddProcInfo(Connection.SafedFullObjectName(sSchemaName, sName), sSchemaName, sName,
                dataSet->Fields(2)->GetText(TFormatSettings::Invariant()), ptFunction, true, QString(),
                QStringLiteral("?"));
        }
        return list;
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "routine list", e);
    }
    return TDBVendorOp::CreateProcedureList(Connection, sSchema);
}

// Gets the parameters by parsing the routine's definition: the text in the first parentheses is
// cut into arguments, and the return type is read behind them. For anything but a procedure the
// list starts with a "Result" row at index 0, which is filled in last. sOverloadId picks the
// routine when several share the name.
std::unique_ptr<TSPParamList> TDBVendorOp_PostgreSQL::CreateProcedureParameterList(
    TKqExConnection &Connection, const QString &sFullProcedureName, const QString &sOverloadId)
{
    auto list = std::make_unique<TSPParamList>();
    list->SetOverloadId(sOverloadId);
    const QString sDefinition = GetProcedureSource(Connection, sFullProcedureName, sOverloadId);
    // A quoted routine name may hold a parenthesis of its own.
    const int nOpen = FindKeywordPos(sDefinition, 1, int(sDefinition.size()), QStringLiteral("("), kPgQuoting);
    // A procedure returns nothing: a result row would only be a box to type
    // into that the call never reads.
    const bool bProcedure
        = nOpen <= sDefinition.size() && sDefinition.left(nOpen).toLower().contains(QLatin1String("procedure"));
    std::shared_ptr<TSPParamInfo> result;
    if (!bProcedure) {
        // The type is a placeholder until the returns clause has been read. It must be the first
        // row added, because the next line fetches it by index 0. When the definition is empty or
        // has no parenthesis, this row with its placeholder type is the whole answer.
        list->AddParamInfo(QStringLiteral("Result"), ftString, QStringLiteral("integer"), pdReturnValue, false);
        result = list->GetParamInfo(0);
    }
    if (nOpen > sDefinition.size())
        return list;
    // nClose is the position behind the closing parenthesis. In "f(a int)" nOpen is 2 and nClose
    // is 9, so 9 - 2 - 2 = 5 characters are copied from position 3: "a int".
    const int nClose = SkipBracketGroup(sDefinition, nOpen, false, true, kPgQuoting, false);
    const QString sArgs = SqlCopy(sDefinition, nOpen + 1, nClose - nOpen - 2);
    if (!sArgs.trimmed().isEmpty()) {
        int k = 0;
        for (const QString &sItem : SplitArguments(sArgs)) {
            const QString sArg = sItem.trimmed();
            // The counter advances for named arguments too, so a default name shows the position:
            // in "a integer, integer" the second argument is called p2.
            QString sName = QLatin1String("p") + QString::number(++k);
            TParamDirection direction = pdInput;
            int nPos = 1;
            QString sToken = GetSqlToken(sArg, nPos, false, kPgQuoting);
            // Steps over the current token and the blanks and comments behind it. nPos and sToken
            // must change together, because the next step is computed from the size of the token
            // just read.
            const auto next = [&] {
                nPos = SkipBlanksAndComments(sArg, nPos + int(sToken.size()));
                sToken = GetSqlToken(sArg, nPos, false, kPgQuoting);
            };
            // The mode word is optional and comes first. "in" and "variadic" are only stepped
            // over, as pdInput is already set; without a mode word the token is left in place for
            // the name test below.
            const QString sMode = sToken.toLower();
            if (sMode == QLatin1String("in") || sMode == QLatin1String("variadic")) {
                next();
            } else if (sMode == QLatin1String("out")) {
                direction = pdOutput;
                next();
            } else if (sMode == QLatin1String("inout")) {
                direction = pdInputOutput;
                next();
            }
            // A word that is no known type is taken as the argument's name, and the next token as
            // its type. "inout total numeric" gives pdInputOutput, the name total and ftBCD; a
            // lone "integer" is a type at once and keeps its default name.
            if (PgTypeNameToFieldType(sToken) == ftUnknown) {
                sName = sToken;
                next();
            }
            // The token holds just the first word of this two-word type name, so the full name is
            // restored for display. Whatever follows the type, such as a default value, is not
            // read.
            if (SameTextAscii(sToken, u"double"))
                sToken = QStringLiteral("double precision");
            list->AddParamInfo(sName, PgTypeNameToFieldType(sToken), sToken, direction, false);
        }
    }

    // A procedure has no result row to complete, so its list is finished here.
    if (!result)
        return list;
    // Looked for behind the parameter list, where no parameter name can
    // contain the word.
    const QString sTail = sDefinition.mid(nClose - 1).toLower();
    const qsizetype nReturns = sTail.indexOf(QLatin1String("returns"));
    if (nReturns >= 0) {
        // Turns the 0-based index into a 1-based position and adds the seven letters of "returns".
        // With the tail " returns integer" the index is 1, so the scan starts at 1 + 1 + 7 = 9,
        // the blank behind the word, and stops at "integer". The tail is in lower case, and so is
        // the type name stored.
        const int nType = SkipBlanksAndComments(sTail, int(nReturns) + 1 + 7);
        const QString sType = GetSqlToken(sTail, nType, false, kPgQuoting);
        result->SetFieldTypeName(sType);
        // A function's row of output arguments ("record", a table type) has
        // no field type of its own, but the driver must still select it.
        const bool bFunction = sDefinition.left(nOpen).toLower().contains(QLatin1String("function"));
        const TFieldType type = PgTypeNameToFieldType(sType);
        result->SetFieldType(type == ftUnknown && bFunction ? ftString : type);
    } else {
        // A procedure returns nothing: its result row keeps the catalog's
        // type name, but the driver must call it, not select it.
        result->SetFieldType(ftUnknown);
    }
    return list;
}

// Gives one parameter list per overload, in oid order. There is no try here: a failure of the oid
// query reaches the caller. A name without a match gives an empty collection.
std::unique_ptr<TSPParamListOverloads> TDBVendorOp_PostgreSQL::CreateProcedureParameterListAll(
    TKqExConnection &Connection, const QString &sFullProcedureName)
{
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullProcedureName, sSchema, sName);
    TKqExParameters params;
    params.AddParam(QStringLiteral("pSchemaName"), ftString, 100, sSchema, pdInput);
    params.AddParam(QStringLiteral("pProcName"), ftString, 100, sName, pdInput);
    // The oids are collected first and the data set is closed at the end of this block, so it is
    // no longer open when the calls below send their own queries for each overload.
    QStringList oids;
    {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QStringLiteral("select pp.oid from pg_catalog.pg_proc pp\r\n"
                           "  inner join pg_catalog.pg_namespace ns on ns.oid = pp.pronamespace\r\n"
                           "where ns.nspname = :pSchemaName and pp.proname = :pProcName\r\n"
                           "order by pp.oid"),
            &params);
        for (; !dataSet->Eof(); dataSet->Next())
            oids << dataSet->Fields(0)->GetText(TFormatSettings::Invariant());
    }
    auto overloads = std::make_unique<TSPParamListOverloads>();
    for (const QString &sOid : oids)
        overloads->Items().append(CreateProcedureParameterList(Connection, sFullProcedureName, sOid));
    return overloads;
}

// ---- Foreign keys, constraints and triggers

std::unique_ptr<TFKList> TDBVendorOp_PostgreSQL::CreateFkList(
    TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    try {
        // Schema names come from pg_namespace as they are stored, so that a
        // name holding quotes or blanks compares and reads back unchanged.
        QString sSql = QStringLiteral(
            "select cns.nspname as constraint_schema, con.conname as constraint_name,\r\n"
            "  tns.nspname as table_schema, tbl.relname as table_name, a.attname as column_name,\r\n"
            "  rns.nspname as ref_table_schema, ref_tbl.relname as ref_table_name, ref_a.attname as "
            "ref_column_name,\r\n"
            "  con.confdeltype as delete_rule, con.confupdtype as update_rule,\r\n"
            "  array_position(con.conkey, a.attnum) as ordinal_position\r\n"
            "from pg_catalog.pg_constraint con\r\n"
            "  inner join pg_catalog.pg_namespace cns on cns.oid = con.connamespace\r\n"
            "  inner join pg_catalog.pg_class tbl on tbl.oid = con.conrelid\r\n"
            "  inner join pg_catalog.pg_namespace tns on tns.oid = tbl.relnamespace\r\n"
            "  inner join pg_catalog.pg_class ref_tbl on ref_tbl.oid = con.confrelid\r\n"
            "  inner join pg_catalog.pg_namespace rns on rns.oid = ref_tbl.relnamespace\r\n"
            "  inner join pg_catalog.pg_attribute a on a.attrelid = con.conrelid\r\n"
            "    and a.attnum = ANY (con.conkey) and not a.attisdropped\r\n"
            "  inner join pg_catalog.pg_attribute ref_a on ref_a.attrelid = con.confrelid\r\n"
            "    and ref_a.attnum = ANY (con.confkey) and not ref_a.attisdropped\r\n"
            "    and array_position(con.confkey, ref_a.attnum) = array_position(con.conkey, a.attnum)\r\n"
            "where con.contype = 'f'");
        // Appends to the where clause, which already holds the contype test, so each condition can
        // begin with "and". The aliases must be those of the query: rns and ref_tbl for the
        // referenced side, tns and tbl for the side that holds the key.
        const auto restrict = [&](const QString &sFullName, const char *sNamespace, const char *sTable) {
            if (sFullName.isEmpty())
                return;
            QString sSchema;
            QString sName;
            Connection.SepalateFullObjectName(sFullName, sSchema, sName);
            sSql += QLatin1String(" and ") + QLatin1String(sNamespace) + QLatin1String(".nspname = ")
                + QuoteSqlString(sSchema) + QLatin1String(" and ") + QLatin1String(sTable)
                + QLatin1String(".relname = ") + QuoteSqlString(sName);
        };
        restrict(sPkFullTableName, "rns", "ref_tbl");
        restrict(sFkFullTableName, "tns", "tbl");
        // Constraint names are unique per table only: the oid keeps the rows
        // of two keys of one name apart.
        sSql += QLatin1String("\r\norder by cns.nspname, con.conname, con.oid, ordinal_position");
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TFKList>();
        std::shared_ptr<TFKInfo> last;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const auto text = [&](const char *sName) {
                return dataSet->FieldByName(QLatin1String(sName))->AsString();
            };
            // A row with an ordinal other than 1 continues the key before it. A key (a, b)
            // referencing (x, y) comes as a/x with ordinal 1 and b/y with ordinal 2, and ends as
            // FkColumns "a,b" and PkColumns "x,y". The query pairs the columns by equal array
            // positions, so both lists keep matching order.
            if (last && Plain(*dataSet, QStringLiteral("ordinal_position")) != QLatin1String("1")) {
                last->PkColumns += u',' + text("ref_column_name");
                last->FkColumns += u',' + text("column_name");
                continue;
            }
            list->AddFkInfo(text("constraint_name"), text("ref_table_schema"), text("ref_table_name"),
                text("ref_column_name"), text("table_schema"), text("table_name"), text("column_name"),
                PgFkRuleName(text("delete_rule")), PgFkRuleName(text("update_rule")));
            // Kept as a shared pointer into the list, so the columns of later rows are added to
            // the entry already stored there.
            last = list->GetFkInfo(list->Count() - 1);
        }
        return list;
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "foreign keys", e);
    }
    return TDBVendorOp::CreateFkList(Connection, sPkFullTableName, sFkFullTableName);
}

namespace {

// The primary keys, unique and check constraints of one table, or of every
// table of the schema when sTable is empty, into one list per table name.
TConstraintListDictionary PgConstraints(
    TDBVendorOp_PostgreSQL &Op, TKqExConnection &Connection, const QString &sSchema, const QString &sTable)
{
    // Stays empty for servers before 9, and the statement then begins directly with the select.
    // Both branches must offer a join named CC with a check_clause column, because the common
    // select reads it.
    QString sWith;
    QString sCheckJoin;
    if (Op.GetRDBMSMajorVersionNo(Connection) < 9) {
        sCheckJoin = QStringLiteral(
            "  left join information_schema.check_constraints CC on TC.CONSTRAINT_CATALOG = "
            "CC.CONSTRAINT_CATALOG\r\n"
            "    and TC.CONSTRAINT_SCHEMA = CC.CONSTRAINT_SCHEMA and TC.CONSTRAINT_NAME = CC.CONSTRAINT_NAME\r\n");
    } else {
        // information_schema.check_constraints lacks the table, so checks
        // of one name on two tables would mix; not-null columns appear in
        // table_constraints as checks named after the column's numbers.
        sWith = QStringLiteral(
            "with CC as (\r\n"
            "  select rs.nspname as constraint_schema, con.conname as constraint_name,\r\n"
            "    substring(pg_get_constraintdef(con.oid) from 7) as check_clause,\r\n"
            "    tns.nspname as table_schema, c.relname as table_name\r\n"
            "  from pg_catalog.pg_constraint con\r\n"
            "    inner join pg_catalog.pg_namespace rs on rs.oid = con.connamespace\r\n"
            "    left join pg_catalog.pg_class c on c.oid = con.conrelid\r\n"
            "    left join pg_catalog.pg_namespace tns on tns.oid = c.relnamespace\r\n"
            "    left join pg_catalog.pg_type t on t.oid = con.contypid\r\n"
            "  where con.contype = 'c' and pg_has_role(COALESCE(c.relowner, t.typowner), 'USAGE')\r\n"
            "  union all\r\n"
            "  select n.nspname, CAST(n.oid AS text) || '_' || CAST(r.oid AS text) || '_'\r\n"
            "      || CAST(a.attnum AS text) || '_not_null',\r\n"
            "    a.attname || ' IS NOT NULL', n.nspname, r.relname\r\n"
            "  from pg_catalog.pg_namespace n\r\n"
            "    inner join pg_catalog.pg_class r on r.relnamespace = n.oid\r\n"
            "    inner join pg_catalog.pg_attribute a on a.attrelid = r.oid\r\n"
            "  where a.attnum > 0 and not a.attisdropped and a.attnotnull and r.relkind in ('r', 'p')\r\n"
            "    and pg_has_role(r.relowner, 'USAGE')\r\n"
            ")\r\n");
        sCheckJoin = QStringLiteral("  left join CC on TC.CONSTRAINT_SCHEMA = CC.constraint_schema\r\n"
                                    "    and TC.CONSTRAINT_NAME = CC.constraint_name\r\n"
                                    "    and TC.TABLE_SCHEMA = CC.table_schema and TC.TABLE_NAME = CC.table_name\r\n");
    }
    // Both joins are left joins: a check constraint has no key columns and a key has no check
    // clause, and an inner join would lose one or the other. Foreign keys are left out by the type
    // filter; CreateFkList delivers them.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sWith
        + QLatin1String(
            "select TC.CONSTRAINT_CATALOG, TC.TABLE_SCHEMA, TC.TABLE_NAME, TC.CONSTRAINT_NAME, "
            "TC.CONSTRAINT_TYPE,\r\n"
            "  KCU.COLUMN_NAME, KCU.ORDINAL_POSITION as POSITION, CC.check_clause as DEFINITION\r\n"
            "from information_schema.table_constraints TC\r\n"
            "  left join information_schema.key_column_usage KCU on TC.CONSTRAINT_CATALOG = "
            "KCU.CONSTRAINT_CATALOG\r\n"
            "    and TC.CONSTRAINT_SCHEMA = KCU.CONSTRAINT_SCHEMA and TC.CONSTRAINT_NAME = KCU.CONSTRAINT_NAME\r\n"
            "    and TC.TABLE_CATALOG = KCU.TABLE_CATALOG and TC.TABLE_SCHEMA = KCU.TABLE_SCHEMA\r\n"
            "    and TC.TABLE_NAME = KCU.TABLE_NAME\r\n")
        + sCheckJoin + QLatin1String("where TC.TABLE_SCHEMA = ") + Op.QuoteSqlString(sSchema)
        + (sTable.isEmpty() ? QString() : QLatin1String(" and TC.TABLE_NAME = ") + Op.QuoteSqlString(sTable))
        + QLatin1String(" and TC.CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE', 'CHECK')\r\n"
                        "order by TC.CONSTRAINT_CATALOG, TC.TABLE_SCHEMA, TC.TABLE_NAME, TC.CONSTRAINT_TYPE,\r\n"
                        "  TC.CONSTRAINT_NAME, KCU.ORDINAL_POSITION, KCU.COLUMN_NAME"));
    TConstraintListDictionary lists;
    std::shared_ptr<TConstraintList> list;
    std::shared_ptr<TConstraintInfo> last;
    QString sPrevTable;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sRowTable
            = sTable.isEmpty() ? dataSet->FieldByName(QStringLiteral("TABLE_NAME"))->AsString() : sTable;
        // Starts a new list when the table name changes. This relies on the rows being sorted by
        // table: a name that came back later would replace its earlier list. Resetting last keeps
        // columns from being added to a constraint of the previous table.
        if (!list || sRowTable != sPrevTable) {
            sPrevTable = sRowTable;
            list = std::make_shared<TConstraintList>();
            lists.insert(sRowTable, list);
            last.reset();
        }
        const QString sName = dataSet->FieldByName(QStringLiteral("CONSTRAINT_NAME"))->AsString();
        const QString sType = dataSet->FieldByName(QStringLiteral("CONSTRAINT_TYPE"))->AsString();
        // A check constraint is complete in one row, its contents being the condition instead of
        // column names.
        if (sType == QLatin1String("CHECK")) {
            last = list->AddConstraintInfo(
                sName, sType, sSchema, sRowTable, dataSet->FieldByName(QStringLiteral("DEFINITION"))->AsString());
            continue;
        }
        const TField *position = dataSet->FieldByName(QStringLiteral("POSITION"));
        const QString sColumn = dataSet->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
        // Position 1 opens a constraint and higher positions add to it: a key on (a, b) comes as
        // two rows and ends with the contents "a,b". A row without a position cannot continue
        // anything and gets an entry of its own.
        if (position->IsNull() || Plain(*dataSet, QStringLiteral("POSITION")) == QLatin1String("1") || !last)
            last = list->AddConstraintInfo(sName, sType, sSchema, sRowTable, sColumn);
        else
            last->ConstraintContents += u',' + sColumn;
    }
    return lists;
}

// The triggers of one table, or of every table of the schema when sTable is
// empty, into one list per table name: one entry per trigger with all its
// events (the catalog view gives a row per event), the update columns of its
// column list and its WHEN condition.
TTriggerListDictionary PgTriggers(
    TDBVendorOp_PostgreSQL &Op, TKqExConnection &Connection, const QString &sSchema, const QString &sTable)
{
    // An unnest with ordinality keeps the columns in the order written.
    const QString sColumns = Op.GetRDBMSMajorVersionNo(Connection) < 10
        ? QStringLiteral("null")
        : QStringLiteral(
            "(select string_agg(a.attname, ',' order by k.n)\r\n"
            "    from pg_catalog.pg_trigger t\r\n"
            "      inner join pg_catalog.pg_class c on c.oid = t.tgrelid\r\n"
            "      inner join pg_catalog.pg_namespace ns on ns.oid = c.relnamespace\r\n"
            "      cross join lateral unnest(t.tgattr::int2[]) with ordinality as k(attnum, n)\r\n"
            "      inner join pg_catalog.pg_attribute a on a.attrelid = t.tgrelid and a.attnum = k.attnum\r\n"
            "    where ns.nspname = tr.EVENT_OBJECT_SCHEMA and c.relname = tr.EVENT_OBJECT_TABLE\r\n"
            "      and t.tgname = tr.TRIGGER_NAME)");
    // Takes all columns of the view and adds UPDATE_COLUMNS, which is null on servers before 10
    // and for triggers without a column list. The subquery finds the trigger by schema, table and
    // name together, because a trigger name is unique only within its table.
    QString sSql = QLatin1String("select tr.*, ") + sColumns
        + QLatin1String(" as UPDATE_COLUMNS\r\nfrom information_schema.TRIGGERS tr where tr.EVENT_OBJECT_SCHEMA = ")
        + Op.QuoteSqlString(sSchema);
    if (!sTable.isEmpty())
        sSql += QLatin1String(" and tr.EVENT_OBJECT_TABLE = ") + Op.QuoteSqlString(sTable);
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        sSql + QLatin1String("\r\norder by tr.EVENT_OBJECT_TABLE, tr.TRIGGER_NAME, tr.EVENT_MANIPULATION"));
    TTriggerListDictionary lists;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const auto text = [&](const char *sName) {
            return dataSet->FieldByName(QLatin1String(sName))->AsString();
        };
        // Looking up a new table name creates a null entry, which is filled on the spot. The
        // reference keeps the new list in the dictionary.
        std::shared_ptr<TTriggerList> &list = lists[text("EVENT_OBJECT_TABLE")];
        if (!list)
            list = std::make_shared<TTriggerList>();
        const QString sEvent = text("EVENT_MANIPULATION");
        const bool bInsert = sEvent.contains(QLatin1String("INSERT"));
        const bool bUpdate = sEvent.contains(QLatin1String("UPDATE"));
        const bool bDelete = sEvent.contains(QLatin1String("DELETE"));
        const QString sKey = Connection.SafedFullObjectName(text("TRIGGER_SCHEMA"), text("TRIGGER_NAME"));
        // A trigger already in this table's list gets the further event added. "insert or update
        // of a, b" comes as an INSERT row, which creates the entry with no columns, and an UPDATE
        // row, which sets UseUpdate and the columns "a,b". The key lacks the table name; since
        // each table has its own list, equal names on two tables do not merge.
        if (const qsizetype nAt = list->TriggerList().IndexOf(sKey); nAt >= 0) {
            TTriggerInfo &trigger = *list->GetTriggerInfo(nAt);
            trigger.UseInsert = trigger.UseInsert || bInsert;
            trigger.UseDelete = trigger.UseDelete || bDelete;
            if (bUpdate) {
                trigger.UseUpdate = true;
                trigger.ColumnNames = text("UPDATE_COLUMNS");
            }
            continue;
        }
        // The update columns are passed on only from an UPDATE row, so an entry created by a
        // DELETE or INSERT row starts without them. The WHEN condition is taken from the first row
        // of the trigger.
        list->AddTrigger(sKey, text("TRIGGER_SCHEMA"), text("TRIGGER_NAME"), text("EVENT_OBJECT_SCHEMA"),
            text("EVENT_OBJECT_TABLE"), QString(), bUpdate ? text("UPDATE_COLUMNS") : QString(), bInsert, bUpdate,
            bDelete, TriggerTimingOf(text("ACTION_ORIENTATION"), text("ACTION_TIMING")), true, false,
            text("ACTION_CONDITION"), false);
    }
    return lists;
}

} // namespace

// Runs the shared query for one table and takes that table's list out of the dictionary. A table
// without constraints has no entry and gives an empty list; the base class is asked only when the
// query fails.
std::unique_ptr<TConstraintList> TDBVendorOp_PostgreSQL::CreateConstraintList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    try {
        auto list = std::make_unique<TConstraintList>();
        // The dictionary is a temporary and gone after this condition, which leaves found as the
        // holder of the list, so its contents can be moved instead of copied.
        if (const std::shared_ptr<TConstraintList> found
            = PgConstraints(*this, Connection, sSchema, sTable).value(sTable))
            *list = std::move(*found);
        return list;
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "constraints", e);
    }
    return TDBVendorOp::CreateConstraintList(Connection, sFullTableName);
}

// The empty table name selects the whole schema in one query. Tables without constraints have no
// entry, and a catalog error is neither logged nor replaced by a fallback here but reaches the
// caller.
TConstraintListDictionary TDBVendorOp_PostgreSQL::CreateSchemaConstraintListDictionary(
    TKqExConnection &Connection, const QString &sSchemaName)
{
    return PgConstraints(*this, Connection, sSchemaName, QString());
}

// Works as CreateConstraintList does: no triggers means an empty list, and only an exception leads
// to the base class's answer.
std::unique_ptr<TTriggerList> TDBVendorOp_PostgreSQL::CreateTriggerList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    try {
        QString sSchema;
        QString sTable;
        Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
        auto list = std::make_unique<TTriggerList>();
        if (const std::shared_ptr<TTriggerList> found = PgTriggers(*this, Connection, sSchema, sTable).value(sTable))
            *list = std::move(*found);
        return list;
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "triggers", e);
    }
    return TDBVendorOp::CreateTriggerList(Connection, sFullTableName);
}

// One query for all tables of the schema; a failure propagates, unlike in the method for a single
// table.
TTriggerListDictionary TDBVendorOp_PostgreSQL::CreateSchemaTriggerListDictionary(
    TKqExConnection &Connection, const QString &sSchemaName)
{
    return PgTriggers(*this, Connection, sSchemaName, QString());
}

// ---- Other objects

std::unique_ptr<TDBObjectList> TDBVendorOp_PostgreSQL::CreateObjectList(
    TKqExConnection &Connection, const QString &sSchema)
{
    // The base class's objects come first, and the three queries append to the same list. If one
    // of the statements cannot be opened, the exception leaves this method and the whole list is
    // lost, including what was already added.
    std::unique_ptr<TDBObjectList> list = TDBVendorOp::CreateObjectList(Connection, sSchema);
    // Begins with "and", so each statement below must already have a where clause; "where true"
    // stands in those that have no condition of their own. All three must also use the alias ns
    // for the namespace.
    const QString sWhere
        = sSchema.isEmpty() ? QString() : QLatin1String(" and ns.nspname = ") + QuoteSqlString(sSchema);
    AddObjects(Connection, *list,
        QLatin1String("select ns.nspname as OBJECT_SCHEMA, con.conname as OBJECT_NAME, 'CONSTRAINT' as OBJECT_TYPE\r\n"
                      "from pg_constraint con\r\n"
                      "  inner join pg_namespace ns on ns.oid = con.connamespace\r\n"
                      "where true")
            + sWhere + QLatin1String("\r\norder by ns.nspname, con.conname"),
        true);
    AddObjects(Connection, *list,
        QLatin1String("select ns.nspname as OBJECT_SCHEMA, cl.relname as OBJECT_NAME,\r\n"
                      "  case cl.relkind when 'i' then 'INDEX' when 'S' then 'SEQUENCE' else 'UNKNOWN' end as "
                      "OBJECT_TYPE\r\n"
                      "from pg_class cl\r\n"
                      "  inner join pg_namespace ns on ns.oid = cl.relnamespace\r\n"
                      "where cl.relkind in ('i', 'S')")
            + sWhere + QLatin1String("\r\norder by ns.nspname, cl.relname"),
        true);
    AddObjects(Connection, *list,
        QLatin1String("select ns.nspname as OBJECT_SCHEMA, t.tgname as OBJECT_NAME, 'TRIGGER' as OBJECT_TYPE\r\n"
                      "from pg_catalog.pg_trigger t\r\n"
                      "  inner join pg_catalog.pg_class c on c.oid = t.tgrelid\r\n"
                      "  inner join pg_catalog.pg_namespace ns on ns.oid = c.relnamespace\r\n"
                      "where true")
            + sWhere + QLatin1String("\r\norder by ns.nspname, t.tgname"),
        true);
    return list;
}

// These objects belong to no schema, so the rows are added with bWithSchema false and the bare
// name becomes the full name. Each statement needs just OBJECT_NAME and OBJECT_TYPE. One that
// cannot be opened ends the method with an exception.
std::unique_ptr<TDBObjectList> TDBVendorOp_PostgreSQL::CreateAdminObjectList(TKqExConnection &Connection)
{
    std::unique_ptr<TDBObjectList> list = TDBVendorOp::CreateAdminObjectList(Connection);
    // pg_roles rather than pg_authid: any user may read it, and it masks
    // the password.
    for (const char *sSql : {
             "select usename as OBJECT_NAME, 'USER' as OBJECT_TYPE from pg_user",
             "select rolname as OBJECT_NAME, 'ROLE' as OBJECT_TYPE from pg_roles",
             "select datname as OBJECT_NAME, 'DATABASE' as OBJECT_TYPE from pg_database",
             "select spcname as OBJECT_NAME, 'TABLE SPACE' as OBJECT_TYPE from pg_tablespace",
             "select lanname as OBJECT_NAME, 'LANGUAGE' as OBJECT_TYPE from pg_language",
         })
        AddObjects(Connection, *list, QLatin1String(sSql), false);
    return list;
}

// Picks a statement by object type and turns its first row into name=value lines, one per column.
// The type must match a key exactly, in upper case; any other type gives an empty list without a
// query.
QStringList TDBVendorOp_PostgreSQL::CreateExtendPropertyList(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType)
{
    static const QHash<QString, QString> kStatements = {
        { QStringLiteral("TABLE"), QStringLiteral("select * from pg_tables where schemaname = %1 and tablename = %2") },
        { QStringLiteral("VIEW"), QStringLiteral("select * from pg_views  where schemaname = %1 and viewname = %2") },
        { QStringLiteral("PROCEDURE"),
            QStringLiteral("select * from INFORMATION_SCHEMA.ROUTINES where ROUTINE_SCHEMA=%1 and ROUTINE_NAME = %2") },
        { QStringLiteral("FUNCTION"),
            QStringLiteral("select * from INFORMATION_SCHEMA.ROUTINES where ROUTINE_SCHEMA=%1 and ROUTINE_NAME = %2") },
        { QStringLiteral("INDEX"),
            QStringLiteral("select * from pg_indexes where schemaname = %1 and indexname = %2") },
        { QStringLiteral("SEQUENCE"),
            QStringLiteral(
                "select * from information_schema.sequences where sequence_schema = %1 and sequence_name = %2") },
        { QStringLiteral("TRIGGER"),
            QStringLiteral("select c.relname as \"table name\", ns.nspname, t.*\r\n"
                           "from pg_catalog.pg_trigger t\r\n"
                           "  inner join pg_catalog.pg_class c on c.oid = t.tgrelid\r\n"
                           "  inner join pg_catalog.pg_namespace ns on ns.oid = c.relnamespace\r\n"
                           "where ns.nspname = %1 and t.tgname = %2") },
        { QStringLiteral("USER"), QStringLiteral("select * from pg_user where usename = %2") },
        // pg_roles masks the password that pg_authid would show.
        { QStringLiteral("ROLE"), QStringLiteral("select * from pg_roles where rolname = %2") },
        { QStringLiteral("DATABASE"), QStringLiteral("select * from pg_database where datname = %2") },
        { QStringLiteral("TABLE SPACE"), QStringLiteral("select * from pg_tablespace where spcname = %2") },
        { QStringLiteral("LANGUAGE"), QStringLiteral("select * from pg_language where lanname = %2") },
    };
    QStringList ssLines;
    const auto statement = kStatements.constFind(sObjectType);
    if (statement == kStatements.constEnd())
        return ssLines;
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sName);
    // A bare name is looked up in the current schema. For users, roles, databases and the like the
    // schema has no effect, because their statements contain only %2.
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    // The values go in as quoted literals, which is why %1 and %2 stand without quotes in the
    // statements. Opening is outside the try, so a refused statement reaches the caller, while a
    // read error below keeps the lines finished so far.
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(FillPlaceholders(*statement, QuoteSqlString(sSchema), QuoteSqlString(sName)));
    try {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField &field = *dataSet->Fields(i);
            // The columns are known even without a row: an object that is not found still gives
            // its labels, as in "tablename=". Further rows, such as those of overloaded functions,
            // are not read.
            ssLines << field.DisplayLabel() + u'=' + (dataSet->Eof() ? QString() : field.AsString());
        }
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "object properties", e);
    }
    return ssLines;
}

// Reads the properties of all tables or views of a schema with one query instead of one per
// object. Errors are not caught here.
TExtendPropertyDictionary TDBVendorOp_PostgreSQL::CreateSchemaExtendPropertyDictionary(
    TKqExConnection &Connection, const QString &sSchemaName, const QString &sObjectType)
{
    // The per-object statements of tables and views without their name filter.
    static const QHash<QString, std::pair<const char *, const char *>> kStatements = {
        { QStringLiteral("TABLE"), { "select * from pg_tables where schemaname = %1", "tablename" } },
        { QStringLiteral("VIEW"), { "select * from pg_views  where schemaname = %1", "viewname" } },
    };
    const auto statement = kStatements.constFind(sObjectType);
    // Only tables and views have a schema-wide statement; the other types are left to the base
    // class.
    if (statement == kStatements.constEnd())
        return TDBVendorOp::CreateSchemaExtendPropertyDictionary(Connection, sSchemaName, sObjectType);
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(QString::fromLatin1(statement->first).arg(QuoteSqlString(sSchemaName)));
    TExtendPropertyDictionary dictionary;
    // The labels are stored once, in column order, and used again for each row's lines, so the
    // lines of all objects have the same order. They are filled even when the schema has no such
    // object.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        dictionary.ssLabels << dataSet->Fields(i)->DisplayLabel();
    // Fetched once before the loop; the field object gives the value of the current row after each
    // Next. The column named in kStatements must therefore be part of the statement beside it.
    const TField *name = dataSet->FieldByName(QLatin1String(statement->second));
    for (; !dataSet->Eof(); dataSet->Next()) {
        // The bare object name is the key. An object without a row has no entry, whereas
        // CreateExtendPropertyList would return its labels with empty values.
        QStringList &ssLines = dictionary.dicLines[name->AsString()];
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            ssLines << dictionary.ssLabels.at(i) + u'=' + dataSet->Fields(i)->AsString();
    }
    return dictionary;
}
