/*
 * Fills the schema, table, column, key, index, routine, constraint, comment and object lists of a
 * Db2 connection from catalog queries. Most methods follow one path: split the full name into
 * schema and object, build SQL with both as quoted literals, run it through CreateResultSet_Meta
 * and copy the rows into a fresh list. That list lives inside the try block, so a failure halfway
 * drops the rows read so far, writes a debug line and hands the request to the TDBVendorOp base
 * method. The two object lists work the other way round: they start from the base list and append
 * to it, one catalog view at a time. Rows that describe one key column each are joined again in
 * code, which relies on the order by of their queries.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_DB2.h"

#include <QHash>
#include <QSet>

// The Db2 catalog lists, read from the SYSCAT views.

namespace {

// Cuts blanks at the end only, so a leading blank that belongs to a name survives: " AB  " becomes
// " AB", where trimmed() would give "AB".
QString RightTrimmed(QString sText)
{
    while (!sText.isEmpty() && sText.back().isSpace())
        sText.chop(1);
    return sText;
}

// A column absent from the result and a null value both come back as an empty string. A caller
// that must tell them apart has to ask FindField itself, as the column list does for COMMENTS.
QString Text(const TDataSet &DataSet, const char *sName)
{
    const TField *field = DataSet.FindField(QLatin1String(sName));
    return field && !field->IsNull() ? field->AsString() : QString();
}

// The number is read through its text form, so the field's own type does not matter. An absent
// column, a null and text that is not a whole number, such as "1.5", all give nDefault, and
// callers choose that default so that their next test still works.
int Int(const TDataSet &DataSet, const char *sName, int nDefault)
{
    const TField *field = DataSet.FindField(QLatin1String(sName));
    if (!field || field->IsNull())
        return nDefault;
    bool bOk = false;
    const int n = field->AsString().trimmed().toInt(&bOk);
    return bOk ? n : nDefault;
}

// Only writes the debug line. Going on to the base method is left to the caller, and some callers
// simply continue, for example when the index expressions cannot be read.
void LogFallback(TKqExConnection &Connection, const char *sWhat, const std::exception &e)
{
    Connection.Logger().WriteDebug(
        QLatin1String("Db2: ") + QLatin1String(sWhat) + QLatin1String(" from the driver: ") + ExceptionMessage(e));
}

// Builds the type as shown to the user: DECIMAL with 10 and 2 gives "DECIMAL(10, 2)", VARCHAR with
// 20 gives "VARCHAR(20)", and INTEGER stays "INTEGER" although the catalog reports a length for it
// too. The match is exact and case-sensitive, so sType must arrive trimmed.
QString TypeText(const QString &sType, int nLength, int nScale)
{
    if (sType == QLatin1String("DECIMAL"))
        return sType + QStringLiteral("(%1, %2)").arg(nLength).arg(nScale);
    // Types whose length is part of their declaration. The set is built once, on the first call
    // that gets this far.
    static const QSet<QString> kSized { QStringLiteral("CHAR"), QStringLiteral("CHARACTER"), QStringLiteral("DECFLOAT"),
        QStringLiteral("VARCHAR"), QStringLiteral("LONG VARCHAR"), QStringLiteral("GRAPHIC"),
        QStringLiteral("VARGRAPHIC"), QStringLiteral("BLOB"), QStringLiteral("CLOB"), QStringLiteral("DBCLOB") };
    if (kSized.contains(sType))
        return sType + QStringLiteral("(%1)").arg(nLength);
    return sType;
}

// Turns the numeric delete or update rule of a foreign key into its SQL words. The caller passes 3
// for a rule it cannot read, and 3 has no case here, so such a rule ends up as empty text.
QString RuleText(int nRule)
{
    switch (nRule) {
    case 0:
        return QStringLiteral("CASCADE");
    case 1:
        return QStringLiteral("RESTRICT");
    case 2:
        return QStringLiteral("SET NULL");
    case 4:
        return QStringLiteral("SET DEFAULT");
    default:
        return QString();
    }
}

} // namespace

// Splits the COLNAMES text of an index, in which each column name is preceded by its sign, into
// pairs of name and descending flag. "+ID-NAME" gives ID with false, then NAME with true. The
// first character is always taken as a sign and dropped, so the caller trims the text first; empty
// text gives an empty list.
QList<QPair<QString, bool>> TDBVendorOp_DB2::CutIndexColumnNames(const QString &sColNames)
{
    QList<QPair<QString, bool>> columns;
    QString sRest = sColNames;
    while (!sRest.isEmpty()) {
        const QChar sign = sRest.front();
        // Both searches start at 1 to step over the sign of the current column. Starting at 0
        // would find that sign again, nNext would be 0 and the loop would never shorten sRest.
        const qsizetype nPlus = sRest.indexOf(u'+', 1);
        const qsizetype nMinus = sRest.indexOf(u'-', 1);
        // With no further sign, the rest of the text is the last column.
        if (nPlus < 0 && nMinus < 0) {
            columns.append({ sRest.mid(1), sign == u'-' });
            break;
        }
        // Takes the nearer of the two signs. A result of -1 has to be sorted out before std::min,
        // which would otherwise prefer it to a real position. In "+ID-NAME" nPlus is -1 and nMinus
        // is 3, so nNext is 3 and the name is the two characters from 1.
        const qsizetype nNext = nPlus < 0 ? nMinus : (nMinus < 0 ? nPlus : std::min(nPlus, nMinus));
        columns.append({ sRest.mid(1, nNext - 1), sign == u'-' });
        sRest = sRest.mid(nNext);
    }
    return columns;
}

// Asks SYSCAT.SCHEMATA first and gathers schemas from their use only when that yields no row. An
// exception in either query leads to the base method; an empty result of the second one does not
// and is returned as it is.
QStringList TDBVendorOp_DB2::CreateSchemaList(TKqExConnection &Connection)
{
    try {
        QStringList ssSchemas;
        {
            // The inner block ends the life of this data set before the second query is opened.
            const std::unique_ptr<TDataSet> dataSet
                = Connection.CreateResultSet_Meta(QStringLiteral("select SCHEMANAME from SYSCAT.SCHEMATA order by SCHEMANAME"));
            for (; !dataSet->Eof(); dataSet->Next())
                ssSchemas << RightTrimmed(dataSet->Fields(0)->AsString());
        }
        // Collects the schemas that own a table or a procedure. The current schema is added
        // through sysibm.sysdummy1, so a user who owns nothing yet still finds their own.
        if (ssSchemas.isEmpty()) {
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
                QStringLiteral("select distinct TABSCHEMA from SYSCAT.TABLES"
                               " union select distinct PROCSCHEMA from SYSCAT.PROCEDURES"
                               " union select current schema from sysibm.sysdummy1 order by TABSCHEMA"));
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sSchema = RightTrimmed(dataSet->Fields(0)->AsString());
                // The union compares the values as stored, while the list holds them trimmed, so
                // duplicates are checked once more after the trimming.
                if (!ssSchemas.contains(sSchema))
                    ssSchemas << sSchema;
            }
        }
        return ssSchemas;
    } catch (const std::exception &e) {
        LogFallback(Connection, "schemas", e);
    }
    return TDBVendorOp::CreateSchemaList(Connection);
}

// Both flags and the schema only shape the where clause. The TYPE condition is always present,
// which lets the later conditions be appended with "and" without checking whether they come first.
std::unique_ptr<TTableList> TDBVendorOp_DB2::CreateTableList(
    TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    QString sSql = QStringLiteral("select rtrim(TABNAME), rtrim(TABSCHEMA), TYPE from SYSCAT.TABLES");
    // Without bEnumView both the V and the S rows stay out, so the two flags derived from those
    // codes below can only be set when views were asked for.
    sSql += bEnumView ? QLatin1String(" where TYPE in ('T', 'A', 'V', 'S', 'G')")
                      : QLatin1String(" where TYPE in ('T', 'A', 'G')");
    // An empty schema adds no condition and lists the tables of all schemas.
    if (!sSchema.isEmpty())
        sSql += QLatin1String(" and TABSCHEMA = ") + QuoteSqlString(sSchema);
    if (!bEnumSysTable)
        sSql += QLatin1String(" and TABSCHEMA not like 'SYS%'");
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TTableList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = dataSet->Fields(0)->AsString();
            const QString sTableSchema = dataSet->Fields(1)->AsString();
            const QString sType = dataSet->Fields(2)->AsString().trimmed();
            // V, S and A each set a flag of their own, while T and G rows set none of the three.
            // The system flag uses the same SYS prefix as the filter above, so SYSIBM and SYSCAT
            // both count.
            list->AddTableInfo(Connection.SafedFullObjectName(sTableSchema, sName), sTableSchema, sName,
                sType == QLatin1String("V"), sType == QLatin1String("S"), sType == QLatin1String("A"),
                sTableSchema.left(3) == QLatin1String("SYS"), true);
        }
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "tables", e);
    }
    return TDBVendorOp::CreateTableList(Connection, sSchema, bEnumSysTable, bEnumView);
}

// Reads the columns in COLNO order and then adds the primary key through GetTablePrimaryKey.
// Comments and defaults are treated as optional: trouble with one of them costs that value, while
// any other exception gives up the list and asks the base method.
std::unique_ptr<TColumnList> TDBVendorOp_DB2::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // Db2 folds unquoted identifiers to upper case and the catalog stores them that way, so
    // app.orders has to be looked up as APP.ORDERS. A name with a quote anywhere keeps its case,
    // since "Orders" and ORDERS are different tables.
    const QString sTableName = sFullTableName.contains(u'"') ? sFullTableName : sFullTableName.toUpper();
    QString sSchema;
    QString sTable;
    Split(Connection, sTableName, true, sSchema, sTable);
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select c.COLNAME, c.TYPENAME, c.LENGTH, c.SCALE, c.NULLS, c.DEFAULT as DEFAULT_VALUE,"
                          " c.REMARKS as COMMENTS from SYSCAT.COLUMNS c where c.TABSCHEMA = ")
            + QuoteSqlString(sSchema) + QLatin1String(" and c.TABNAME = ") + QuoteSqlString(sTable)
            + QLatin1String(" order by c.COLNO"));
        auto list = std::make_unique<TColumnList>();
        // Assumed true until a row proves otherwise. The flag belongs to the whole list, so one
        // unreadable comment switches it off for good.
        list->SetWithComment(true);
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sType = Text(*dataSet, "TYPENAME").trimmed();
            const int nLength = Int(*dataSet, "LENGTH", 0);
            const int nScale = Int(*dataSet, "SCALE", 0);
            QString sComment;
            // The inner try keeps a failure in this one field away from the outer handler, which
            // would throw away the whole column list.
            try {
                sComment = Text(*dataSet, "COMMENTS");
            } catch (const std::exception &) {
                list->SetWithComment(false);
            }
            // Text gives an empty string for an absent column without throwing, so absence needs
            // this separate test.
            if (!dataSet->FindField(QStringLiteral("COMMENTS")))
                list->SetWithComment(false);
            QString sDefault;
            // An unreadable default is shown as no default, and the column itself is kept.
            try {
                sDefault = Text(*dataSet, "DEFAULT_VALUE");
            } catch (const std::exception &) {
                sDefault.clear();
            }
            // The length goes in both as text and as a number. The scale is passed only for
            // DECIMAL, with -1 for every other type, so that a scale of 0 on a DECIMAL can still
            // be told from no scale. NULLS equal to N sets the not-null flag.
            list->AddColumnInfo(Text(*dataSet, "COLNAME"), TypeText(sType, nLength, nScale), ftUnknown,
                QString::number(nLength), nLength, sType == QLatin1String("DECIMAL") ? nScale : -1,
                Text(*dataSet, "NULLS").trimmed() == QLatin1String("N"), sDefault, false, QString(), sComment);
        }
        // Gets sTableName and not the original argument, because GetTablePrimaryKey does no
        // upper-casing of its own. Its query runs while dataSet is still open.
        list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sTableName));
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "columns", e);
    }
    // The base method gets a name put together from the split parts, so a schema that Split filled
    // in is not lost on this path.
    return TDBVendorOp::CreateTableColumnDetailList(Connection, RebuiltName(sSchema, sTable, sFullTableName));
}

// Returns the key columns joined by commas in key order: COLNAMES of "+ORDER_ID+LINE_NO" becomes
// "ORDER_ID,LINE_NO". The name is used in the case it arrives in, so an unquoted name must already
// be upper case.
QString TDBVendorOp_DB2::GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Split(Connection, sFullTableName, true, sSchema, sTable);
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select INDNAME, COLNAMES, UNIQUERULE from SYSCAT.INDEXES where TABSCHEMA=")
            + QuoteSqlString(sSchema) + QLatin1String(" and TABNAME=") + QuoteSqlString(sTable)
            + QLatin1String(" and UNIQUERULE='P'"));
        // A table without a primary key is a valid answer, so empty text is returned here and the
        // base method is not asked.
        if (dataSet->Eof())
            return QString();
        // Cut as the index list cuts, so a descending key column loses its
        // sign too.
        QStringList ssColumns;
        for (const auto &column : CutIndexColumnNames(Text(*dataSet, "COLNAMES").trimmed()))
            ssColumns << column.first;
        return ssColumns.join(u',');
    } catch (const std::exception &e) {
        LogFallback(Connection, "primary key", e);
    }
    return TDBVendorOp::GetTablePrimaryKey(Connection, sFullTableName);
}

// Runs three queries. The first two collect extra facts, the names of unique constraints and the
// texts of expression columns, and their failure is only logged. The third reads the indexes
// themselves, and it alone decides whether the base method takes over.
std::unique_ptr<TIndexList> TDBVendorOp_DB2::CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Split(Connection, sFullTableName, true, sSchema, sTable);
    // Shared by the first and the third query. The second joins two views and spells the condition
    // out, because there the columns need the prefix of SYSCAT.INDEXES.
    const QString sWhere = QLatin1String(" where TABSCHEMA=") + QuoteSqlString(sSchema) + QLatin1String(" and TABNAME=")
        + QuoteSqlString(sTable);
    // An index is marked as backing a unique constraint when a constraint of the same name exists
    // on the table. Both names are upper-cased for that test.
    QSet<QString> uniqueConstraints;
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select CONSTNAME from SYSCAT.TABCONST") + sWhere + QLatin1String(" and TYPE='U' "));
        for (; !dataSet->Eof(); dataSet->Next())
            uniqueConstraints.insert(Text(*dataSet, "CONSTNAME").trimmed().toUpper());
    } catch (const std::exception &e) {
        LogFallback(Connection, "unique constraints", e);
    }
    // Maps index name, tab and column name to the expression text. The tab keeps the two parts
    // distinct, as index AB with column C would otherwise share a key with index A and column BC.
    QHash<QString, QString> expressions;
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select ICU.INDNAME, ICU.COLNAME, ICU.TEXT from SYSCAT.INDEXCOLUSE ICU"
                          " inner join SYSCAT.INDEXES I on I.INDSCHEMA = ICU.INDSCHEMA and I.INDNAME = ICU.INDNAME"
                          " where I.TABSCHEMA = ")
            + QuoteSqlString(sSchema) + QLatin1String(" and I.TABNAME = ") + QuoteSqlString(sTable)
            + QLatin1String(" and ICU.TEXT is not null"));
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sText = Text(*dataSet, "TEXT");
            // Empty text is not stored, so the lookup below falls back to the column name instead
            // of showing a blank column.
            if (!sText.isEmpty())
                expressions.insert(Text(*dataSet, "INDNAME").trimmed() + u'\t' + Text(*dataSet, "COLNAME").trimmed(), sText);
        }
    } catch (const std::exception &e) {
        LogFallback(Connection, "index expressions", e);
    }
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select INDNAME, COLNAMES, UNIQUERULE from SYSCAT.INDEXES") + sWhere);
        auto list = std::make_unique<TIndexList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sIndex = Text(*dataSet, "INDNAME").trimmed();
            const QString sRule = Text(*dataSet, "UNIQUERULE").trimmed();
            // Rule P sets both the primary and the unique flag and U only the unique one; any
            // other rule leaves both unset.
            const std::shared_ptr<TIndexInfo> index = list->AddIndexInfo(sIndex, QString(), sRule == QLatin1String("P"),
                sRule == QLatin1String("P") || sRule == QLatin1String("U"), uniqueConstraints.contains(sIndex.toUpper()));
            for (const auto &column : CutIndexColumnNames(Text(*dataSet, "COLNAMES").trimmed())) {
                // Each column gets its own object, since the list entry keeps a shared pointer to
                // it.
                auto properties = std::make_shared<TIndexColumnProperties>();
                properties->IsDescending = column.second;
                // The key has to be built exactly as it was stored, from the trimmed index name, a
                // tab and the column name. The second argument of value() is the default, so an
                // ordinary column appears under its own name and an expression column under its
                // text.
                index->ColumnList().AddObject(expressions.value(sIndex + u'\t' + column.first, column.first), properties);
            }
        }
        // The query has no order by, so the order of the list is settled here, once all indexes
        // are in.
        list->SortIndexList();
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "indexes", e);
    }
    return TDBVendorOp::CreateIndexList(Connection, RebuiltName(sSchema, sTable, sFullTableName));
}

// Lists the routines that belong to no module. That condition is always in the where clause, so
// the schema can be appended with "and".
std::unique_ptr<TProcList> TDBVendorOp_DB2::CreateProcedureList(TKqExConnection &Connection, const QString &sSchema)
{
    QString sSql = QStringLiteral("select ROUTINESCHEMA, ROUTINEMODULENAME, ROUTINENAME, ROUTINETYPE, RETURN_TYPENAME"
                                  " from SYSCAT.ROUTINES where ROUTINEMODULENAME is null");
    if (!sSchema.isEmpty())
        sSql += QLatin1String(" and ROUTINESCHEMA = ") + QuoteSqlString(sSchema);
    sSql += QLatin1String(" order by ROUTINESCHEMA, ROUTINEMODULENAME, ROUTINENAME");
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TProcList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sRoutineSchema = RightTrimmed(Text(*dataSet, "ROUTINESCHEMA"));
            const QString sName = RightTrimmed(Text(*dataSet, "ROUTINENAME"));
            // Only P makes a procedure. Any other type code is listed as a function and carries
            // its return type, whereas a procedure gets empty text there and "?" as the last
            // value.
            const bool bProcedure = RightTrimmed(Text(*dataSet, "ROUTINETYPE")) == QLatin1String("P");
            list->AddProcInfo(sRoutineSchema + u'.' + sName, sRoutineSchema, sName, QString(),
                bProcedure ? ptProcedure : ptFunction, true,
                bProcedure ? QString() : RightTrimmed(Text(*dataSet, "RETURN_TYPENAME")),
                bProcedure ? QStringLiteral("?") : QString());
        }
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "routines", e);
    }
    return TDBVendorOp::CreateProcedureList(Connection, sSchema);
}

// Either table name may be empty. The first limits the referenced table and the second the
// referencing one; with both, a key must satisfy both conditions, and with neither the foreign
// keys of all tables are listed.
std::unique_ptr<TFKList> TDBVendorOp_DB2::CreateFkList(
    TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    QStringList ssGroups;
    QString sSchema;
    QString sTable;
    if (!sPkFullTableName.isEmpty()) {
        SepalateFullObjectName(sPkFullTableName, sSchema, sTable, QuoteCharStart(), QuoteCharEnd());
        // The condition is copied into ssGroups as finished text, which is why sSchema and sTable
        // can be reused for the second name.
        ssGroups << QLatin1String("F.PKTABLE_SCHEM = ") + QuoteSqlString(sSchema) + QLatin1String(" and F.PKTABLE_NAME = ")
                + QuoteSqlString(sTable);
    }
    if (!sFkFullTableName.isEmpty()) {
        SepalateFullObjectName(sFkFullTableName, sSchema, sTable, QuoteCharStart(), QuoteCharEnd());
        ssGroups << QLatin1String("F.FKTABLE_SCHEM = ") + QuoteSqlString(sSchema) + QLatin1String(" and F.FKTABLE_NAME = ")
                + QuoteSqlString(sTable);
    }
    QString sSql = QStringLiteral(
        "select F.FK_NAME as CONSTRAINT_NAME, F.FKTABLE_SCHEM as FK_SCHEMA_NAME, F.FKTABLE_NAME as FK_TABLE_NAME,"
        " F.FKCOLUMN_NAME as FK_COLUMN_NAME, F.PKTABLE_SCHEM as PK_SCHEMA_NAME, F.PKTABLE_NAME as PK_TABLE_NAME,"
        " F.PKCOLUMN_NAME as PK_COLUMN_NAME, F.DELETE_RULE, F.UPDATE_RULE, F.KEY_SEQ as POSITION"
        " from SYSIBM.SQLFOREIGNKEYS F");
    if (!ssGroups.isEmpty())
        sSql += QLatin1String(" where ") + ssGroups.join(QLatin1String(" and "));
    // The loop below depends on this order: the rows of one constraint must follow each other,
    // starting with KEY_SEQ 1, for their columns to be joined correctly.
    sSql += QLatin1String(" order by F.FKTABLE_SCHEM, F.FKTABLE_NAME, F.FK_NAME, F.KEY_SEQ");
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TFKList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            // Position 1 opens a new key and higher positions extend the one opened last, so rows
            // (1, A) and (2, B) become a single entry with columns "A,B". A position that cannot
            // be read counts as 1 and opens its own entry. The count test makes sure there is an
            // entry to extend, as the index in the other branch would be -1 on an empty list.
            if (Int(*dataSet, "POSITION", 1) == 1 || list->Count() == 0) {
                list->AddFkInfo(Text(*dataSet, "CONSTRAINT_NAME"), Text(*dataSet, "PK_SCHEMA_NAME"),
                    Text(*dataSet, "PK_TABLE_NAME"), Text(*dataSet, "PK_COLUMN_NAME"), Text(*dataSet, "FK_SCHEMA_NAME"),
                    Text(*dataSet, "FK_TABLE_NAME"), Text(*dataSet, "FK_COLUMN_NAME"),
                    RuleText(Int(*dataSet, "DELETE_RULE", 3)), RuleText(Int(*dataSet, "UPDATE_RULE", 3)));
            } else {
                const std::shared_ptr<TFKInfo> last = list->GetFkInfo(list->Count() - 1);
                // Both column lists grow together, so the nth referenced column always pairs with
                // the nth referencing one.
                last->PkColumns += u',' + Text(*dataSet, "PK_COLUMN_NAME");
                last->FkColumns += u',' + Text(*dataSet, "FK_COLUMN_NAME");
            }
        }
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "foreign keys", e);
    }
    return TDBVendorOp::CreateFkList(Connection, sPkFullTableName, sFkFullTableName);
}

// Gathers primary key, unique and check constraints with one union query and folds the key rows
// into one entry per constraint. Schema and table of the entries come from the split name, not
// from the rows.
std::unique_ptr<TConstraintList> TDBVendorOp_DB2::CreateConstraintList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Split(Connection, sFullTableName, false, sSchema, sTable);
    const QString sSchemaLiteral = QuoteSqlString(sSchema);
    const QString sTableLiteral = QuoteSqlString(sTable);
    // Writes the select for one kind of key, one row per key column. The join includes schema and
    // table because Db2 constraint names are unique only within a table. Its eight columns have to
    // match the check select below in number and order, since a union pairs them by position.
    const auto keys = [&](const char *sType, int nPos) {
        return QLatin1String("select TC.TABSCHEMA as SCHEMA_NAME, TC.TABNAME as TABLE_NAME, TC.CONSTNAME as CONSTRAINT_NAME,"
                             " TC.TYPE as CONSTRAINT_TYPE, ")
            + QString::number(nPos)
            + QLatin1String(" as CONSTRAINT_TYPE_POS, KCU.COLSEQ as POSITION, KCU.COLNAME as COLUMN_NAME,"
                            " '' as DEFINITION from SYSCAT.TABCONST TC inner join SYSCAT.KEYCOLUSE KCU"
                            " on KCU.CONSTNAME = TC.CONSTNAME and KCU.TABSCHEMA = TC.TABSCHEMA and KCU.TABNAME = TC.TABNAME"
                            " where TC.TABSCHEMA = ")
            + sSchemaLiteral + QLatin1String(" and TC.TABNAME = ") + sTableLiteral + QLatin1String(" and TC.TYPE in ('")
            + QLatin1String(sType) + QLatin1String("')");
    };
    // The literals 1, 2 and 3 serve only for sorting: primary key first, then unique constraints,
    // then checks. POSITION as the last sort column brings the columns of each key in order.
    const QString sSql = keys("P", 1) + QLatin1String(" union all ") + keys("U", 2)
        + QLatin1String(" union all select C.TABSCHEMA, C.TABNAME, C.CONSTNAME, 'C', 3, 0, '', C.TEXT from SYSCAT.CHECKS C"
                        " where C.TABSCHEMA = ")
        + sSchemaLiteral + QLatin1String(" and C.TABNAME = ") + sTableLiteral
        + QLatin1String(" order by CONSTRAINT_TYPE_POS, CONSTRAINT_NAME, POSITION");
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TConstraintList>();
        std::shared_ptr<TConstraintInfo> last;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sCode = Text(*dataSet, "CONSTRAINT_TYPE").trimmed();
            const QString sName = Text(*dataSet, "CONSTRAINT_NAME").trimmed();
            // Check rows carry position 0 and have to be handled before the position test, which
            // would otherwise append them to the constraint before.
            if (sCode == QLatin1String("C")) {
                last = list->AddConstraintInfo(sName, QStringLiteral("CHECK"), sSchema, sTable, Text(*dataSet, "DEFINITION"));
                continue;
            }
            const QString sType = sCode == QLatin1String("P") ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE");
            // Works as in the foreign key list: a primary key with ORDER_ID at 1 and LINE_NO at 2
            // ends as "ORDER_ID,LINE_NO". The test of last covers a first row whose position is
            // not 1.
            if (Int(*dataSet, "POSITION", 1) == 1 || !last)
                last = list->AddConstraintInfo(sName, sType, sSchema, sTable, Text(*dataSet, "COLUMN_NAME"));
            else
                last->ConstraintContents += u',' + Text(*dataSet, "COLUMN_NAME");
        }
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "constraints", e);
    }
    return TDBVendorOp::CreateConstraintList(Connection, sFullTableName);
}

// Entries are keyed by the result of SafedFullObjectName, so a lookup must build its key the same
// way. Tables whose REMARKS is null get no entry at all.
std::unique_ptr<TCommentDictionary> TDBVendorOp_DB2::CreateTableCommentList(
    TKqExConnection &Connection, const QString &sSchema)
{
    QString sSql = QStringLiteral("select rtrim(TABSCHEMA) as SCHEMA_NAME, rtrim(TABNAME) as TABLE_NAME,"
                                  " REMARKS as COMMENTS from SYSCAT.TABLES where REMARKS is not null");
    if (!sSchema.isEmpty())
        sSql += QLatin1String(" and TABSCHEMA = ") + QuoteSqlString(sSchema);
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto comments = std::make_unique<TCommentDictionary>();
        for (; !dataSet->Eof(); dataSet->Next())
            comments->Put(Connection.SafedFullObjectName(Text(*dataSet, "SCHEMA_NAME"), Text(*dataSet, "TABLE_NAME")),
                Text(*dataSet, "COMMENTS"));
        return comments;
    } catch (const std::exception &e) {
        LogFallback(Connection, "table comments", e);
    }
    return TDBVendorOp::CreateTableCommentList(Connection, sSchema);
}

// The result covers one table, so the bare column name is enough as key. The table name is not
// upper-cased here, unlike in the column list.
std::unique_ptr<TCommentDictionary> TDBVendorOp_DB2::CreateTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Split(Connection, sFullTableName, true, sSchema, sTable);
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select COLNAME as COLUMN_NAME, REMARKS as COMMENTS from SYSCAT.COLUMNS"
                          " where REMARKS is not null and TABSCHEMA=")
            + QuoteSqlString(sSchema) + QLatin1String(" and TABNAME=") + QuoteSqlString(sTable));
        auto comments = std::make_unique<TCommentDictionary>();
        for (; !dataSet->Eof(); dataSet->Next())
            comments->Put(Text(*dataSet, "COLUMN_NAME"), Text(*dataSet, "COMMENTS"));
        return comments;
    } catch (const std::exception &e) {
        LogFallback(Connection, "column comments", e);
    }
    return TDBVendorOp::CreateTableColumnComment(Connection, RebuiltName(sSchema, sTable, sFullTableName));
}

// Extends the base list with one query per catalog view. The base call stands outside any try, so
// its exceptions reach the caller.
std::unique_ptr<TDBObjectList> TDBVendorOp_DB2::CreateObjectList(TKqExConnection &Connection, const QString &sSchema)
{
    std::unique_ptr<TDBObjectList> list = TDBVendorOp::CreateObjectList(Connection, sSchema);
    struct TSource
    {
        const char *sView, *sSchemaColumn, *sNameColumn, *sType;
    };
    // CreateExtendPropertyList finds its view by comparing such type texts exactly, so a spelling
    // changed here, LIBRARIE included, has to be changed in its table as well.
    static const TSource kSources[] = {
        { "SYSCAT.INDEXES", "INDSCHEMA", "INDNAME", "INDEX" },
        { "SYSCAT.SEQUENCES", "SEQSCHEMA", "SEQNAME", "SEQUENCE" },
        { "SYSCAT.LIBRARIES", "LIBSCHEMA", "LIBNAME", "LIBRARIE" },
        { "SYSCAT.PACKAGES", "PKGSCHEMA", "PKGNAME", "PACKAGE" },
        { "SYSCAT.TABCONST", "DEFINER", "CONSTNAME", "TABLE CONSTRAINT" },
        { "SYSCAT.TRIGGERS", "TRIGSCHEMA", "TRIGNAME", "TRIGGER" },
    };
    for (const TSource &source : kSources) {
        // View and column names cannot be written as SQL literals and are inserted bare; they come
        // from the constant table above. The schema is the only outside value, and it goes through
        // QuoteSqlString.
        QString sSql = QStringLiteral("select %1 as OBJECT_SCHEMA, %2 as OBJECT_NAME, '%3' as OBJECT_TYPE from %4")
                           .arg(QLatin1String(source.sSchemaColumn), QLatin1String(source.sNameColumn),
                               QLatin1String(source.sType), QLatin1String(source.sView));
        if (!sSchema.isEmpty())
            sSql += QLatin1String(" where ") + QLatin1String(source.sSchemaColumn) + u'=' + QuoteSqlString(sSchema);
        // One try per view, so a view that cannot be read costs only its own objects. Rows already
        // added from it stay in the list.
        try {
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sObjectSchema = Text(*dataSet, "OBJECT_SCHEMA").trimmed();
                const QString sName = Text(*dataSet, "OBJECT_NAME").trimmed();
                list->AddObjectInfo(Connection.SafedFullObjectName(sObjectSchema, sName), sObjectSchema, sName,
                    Text(*dataSet, "OBJECT_TYPE"), QString());
            }
        } catch (const std::exception &e) {
            LogFallback(Connection, source.sType, e);
        }
    }
    return list;
}

// Adds table spaces and roles to the base list. Neither belongs to a schema, so the schema is left
// empty and the plain name also serves as the full name.
std::unique_ptr<TDBObjectList> TDBVendorOp_DB2::CreateAdminObjectList(TKqExConnection &Connection)
{
    std::unique_ptr<TDBObjectList> list = TDBVendorOp::CreateAdminObjectList(Connection);
    for (const char *sSql : { "select TBSPACE as OBJECT_NAME, 'TABLE SPACE' as OBJECT_TYPE from SYSCAT.TABLESPACES",
             "select ROLENAME as OBJECT_NAME, 'ROLE' as OBJECT_TYPE from SYSCAT.ROLES" }) {
        try {
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(QLatin1String(sSql));
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sName = Text(*dataSet, "OBJECT_NAME").trimmed();
                list->AddObjectInfo(sName, QString(), sName, Text(*dataSet, "OBJECT_TYPE"), QString());
            }
        } catch (const std::exception &e) {
            LogFallback(Connection, "administration objects", e);
        }
    }
    return list;
}

// Returns the catalog row of one object as "label=value" lines. The type text selects the view and
// the columns to search by.
QStringList TDBVendorOp_DB2::CreateExtendPropertyList(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType)
{
    if (sObjectType == QLatin1String("SYNONYM"))
        return {};
    QString sSchema;
    QString sName;
    Split(Connection, sFullTableName, true, sSchema, sName);
    struct TSource
    {
        const char *sType, *sView, *sSchemaColumn, *sNameColumn;
    };
    // A null schema column marks the kinds that live outside schemas, and the query below branches
    // on it.
    static const TSource kSources[] = {
        { "TABLE", "SYSCAT.TABLES", "TABSCHEMA", "TABNAME" },
        { "VIEW", "SYSCAT.VIEWS", "VIEWSCHEMA", "VIEWNAME" },
        { "PROCEDURE", "SYSCAT.PROCEDURES", "PROCSCHEMA", "PROCNAME" },
        { "FUNCTION", "SYSCAT.FUNCTIONS", "FUNCSCHEMA", "FUNCNAME" },
        { "INDEX", "SYSCAT.INDEXES", "INDSCHEMA", "INDNAME" },
        { "SEQUENCE", "SYSCAT.SEQUENCES", "SEQSCHEMA", "SEQNAME" },
        { "LIBRARIE", "SYSCAT.LIBRARIES", "LIBSCHEMA", "LIBNAME" },
        { "PACKAGE", "SYSCAT.PACKAGES", "PKGSCHEMA", "PKGNAME" },
        { "TABLE CONSTRAINT", "SYSCAT.TABCONST", "TABSCHEMA", "CONSTNAME" },
        { "TRIGGER", "SYSCAT.TRIGGERS", "TRIGSCHEMA", "TRIGNAME" },
        { "TABLE SPACE", "SYSCAT.TABLESPACES", nullptr, "TBSPACE" },
        { "ROLE", "SYSCAT.ROLES", nullptr, "ROLENAME" },
    };
    try {
        const TSource *source = nullptr;
        for (const TSource &candidate : kSources) {
            if (sObjectType == QLatin1String(candidate.sType))
                source = &candidate;
        }
        // Raised inside the try, where the handler below turns a std::exception into a debug line
        // and a call of the base method.
        if (!source)
            throw EVelqError(QLatin1String("no properties for objects of the kind ") + sObjectType);
        // Ends in "where", so each branch below must add at least one condition.
        QString sSql = QLatin1String("select * from ") + QLatin1String(source->sView) + QLatin1String(" where ");
        if (source->sSchemaColumn)
            sSql += QLatin1String(source->sSchemaColumn) + u'=' + QuoteSqlString(sSchema) + QLatin1String(" and ")
                + QLatin1String(source->sNameColumn) + u'=' + QuoteSqlString(sName);
        else
            sSql += QLatin1String(source->sNameColumn) + u'=' + QuoteSqlString(sFullTableName);
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        QStringList ssLines;
        // Walks the fields of a single row and never calls Next. If the object is not found, the
        // field names are still listed, each with an empty value.
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField *field = dataSet->Fields(i);
            const QString sField = field->FieldName().toUpper();
            if (sField == QLatin1String("PACKED_DESC") || sField == QLatin1String("VIEW_DESC")
                || sField == QLatin1String("COLLATIONID"))
                continue;
            // Eof is tested first, so no value is read from a result without rows.
            ssLines << field->DisplayLabel() + u'=' + (dataSet->Eof() || field->IsNull() ? QString() : field->AsString());
        }
        return ssLines;
    } catch (const std::exception &e) {
        LogFallback(Connection, "properties", e);
    }
    return TDBVendorOp::CreateExtendPropertyList(Connection, RebuiltName(sSchema, sName, sFullTableName), sObjectType);
}
