/*
 * Answers metadata requests for one kind of Db2 server by querying its catalog and turning the
 * rows into the program's table, column, index, constraint and comment lists. ValidateDriver
 * decides whether this class fits a connection. The other methods split a full object name into
 * schema and name, quote both into SQL, and read the rows through the small helpers in the unnamed
 * namespace. When a list query throws, the list builders log it and hand over to TDBVendorOp_DB2,
 * except for indexes, which keep what was read. A query that succeeds with no rows is a valid
 * empty answer and triggers no second attempt.
 */
#include "db/vendor/DBVendorOp_DB2_AS400.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "settings/KqOption.h"

// The Db2 for IBM i operations, read from the QSYS2 catalog views.

namespace {

// Run only to see whether it raises an error; the count it returns is ignored.
const QLatin1String kProbe("select count(*) from QSYS2.SYSTABLES");

// Works on its own copy and strips only the end, so leading blanks survive, unlike with trimmed().
// This suits names and clauses that the catalog may pad: "ABC  " becomes "ABC", and text of
// nothing but blanks becomes empty.
QString RightTrimmed(QString sText)
{
    while (!sText.isEmpty() && sText.back().isSpace())
        sText.chop(1);
    return sText;
}

// sName has to match a column name or alias of the select, which is why expressions such as
// rtrim(...) are given an alias in the queries read through here. SQL null and an empty string
// come out alike, so callers test only isEmpty().
QString Text(const TDataSet &DataSet, const char *sName)
{
    const TField *field = DataSet.FieldByName(QLatin1String(sName));
    return field->IsNull() ? QString() : field->AsString();
}

// Doubles embedded quotes before wrapping the name, so A"B becomes "A""B" and stays one
// identifier. A quoted identifier is taken case-sensitively by the server, so the name must
// already be in its stored case.
QString QuotedIdentifier(const QString &sName)
{
    return u'"' + QString(sName).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// Passed through TrimString when the user asked for trimmed comments.
QString FinishedComment(const QString &sComment)
{
    return GlobalOption().Db2TromCommentDb2_400 ? TDBVendorOp::TrimString(sComment) : sComment;
}

void LogFallback(TKqExConnection &Connection, const char *sWhat, const std::exception &e)
{
    Connection.Logger().WriteDebug(
        QLatin1String("Db2 for IBM i: ") + QLatin1String(sWhat) + QLatin1String(" from SYSCAT: ") + ExceptionMessage(e));
}

// Builds the type as it would be written in DDL. DECIMAL with length 9 and scale 2 gives
// "DECIMAL(9, 2)", VARCHAR with length 30 gives "VARCHAR(30)", and a type outside both cases, such
// as INTEGER, keeps its bare name. The comparison is exact, so the caller has to trim the type
// first.
QString TypeText(const QString &sType, int nLength, int nScale)
{
    if (sType == QLatin1String("DECIMAL"))
        return sType + QStringLiteral("(%1, %2)").arg(nLength).arg(nScale);
    static const QStringList kSized { QStringLiteral("CHAR"), QStringLiteral("CHARACTER"), QStringLiteral("VARCHAR"),
        QStringLiteral("LONG VARCHAR"), QStringLiteral("BLOB"), QStringLiteral("CLOB") };
    if (kSized.contains(sType))
        return sType + QStringLiteral("(%1)").arg(nLength);
    return sType;
}

// Null, empty or non-numeric text gives 0, because toInt() returns 0 when it can't convert. A null
// scale therefore reads as 0 rather than as an error.
int Int(const TDataSet &DataSet, const char *sName)
{
    return Text(DataSet, sName).trimmed().toInt();
}

} // namespace

// Works in two stages: a cheap check of what the connection says it is, then a probe of the
// catalog itself. Both branches go on to the probe, so a matching provider type or product name
// alone is not enough.
bool TDBVendorOp_DB2_AS400::ValidateDriver(TKqExConnection &Connection)
{
    QString sProduct;
    if (Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptDB2) {
        sProduct = QStringLiteral("DB : IBM Db2/400");
    } else {
        const QString sName = GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString().toUpper();
        // Rejects only when neither word is present. Other Db2 platforms also report names with
        // DB2 in them and get past this test, so the probe below has to tell them apart.
        if (!sName.contains(QLatin1String("IBM")) && !sName.contains(QLatin1String("DB2")))
            return false;
        sProduct = QStringLiteral("DB : IBM DB2/400");
    }
    // Only Db2 for IBM i has this catalog view.
    try {
        Connection.Query1(kProbe);
    } catch (const std::exception &) {
        // An error here means "not this kind of server" and is an expected outcome, so it is
        // turned into false without being logged.
        return false;
    }
    // Logged only after the probe has succeeded, so the log doesn't name this product for a
    // connection that another class will serve.
    Connection.Logger().Write(sProduct);
    return true;
}

// Refuses two functions outright and leaves the decision on the rest to the base class.
bool TDBVendorOp_DB2_AS400::IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId)
{
    if (FunctionId == dbfTrigger || FunctionId == dbfValueToExpression)
        return false;
    return TDBVendorOp_DB2::IsSupport(Connection, FunctionId);
}

// The option is a bit mask whose bit positions follow the order of kSeparators, so reordering the
// array would change the meaning of stored settings. The lowest set bit wins: a value of 6 has
// bits 1 and 2 set and returns the line break, not the colon. With none of the five bits set the
// result is empty, which callers take as "don't join label and comment".
QString TDBVendorOp_DB2_AS400::GetCommentSeparator()
{
    static const char *const kSeparators[] = { "\t", "\r\n", ":", ",", ";" };
    const quint32 nBits = GlobalOption().TableCommentSeparator;
    for (int i = 0; i < int(std::size(kSeparators)); ++i) {
        if (nBits & (1u << i))
            return QLatin1String(kSeparators[i]);
    }
    return QString();
}

QString TDBVendorOp_DB2_AS400::GetCurrentSchema(TKqExConnection &Connection)
{
    try {
        // Trailing blanks have to go because the schema name is later compared with and quoted
        // into other statements, where padding would count as part of the name.
        return RightTrimmed(Connection.Query1(QStringLiteral("select current schema from SYSIBM.SYSDUMMY1")));
    } catch (const std::exception &e) {
        LogFallback(Connection, "current schema", e);
    }
    return TDBVendorOp_DB2::GetCurrentSchema(Connection);
}

// Tries two spellings of the statement in turn. The first failure is swallowed, but an error from
// the second reaches the caller, so a schema that can't be set is still reported.
void TDBVendorOp_DB2_AS400::SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName)
{
    const QString sName = QuotedIdentifier(sSchemaName);
    try {
        Connection.ExecuteSQL(QLatin1String("set schema ") + sName);
    } catch (const std::exception &) {
        Connection.ExecuteSQL(QLatin1String("set current schema ") + sName);
    }
}

bool TDBVendorOp_DB2_AS400::IsTable(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sName;
    Split(Connection, sFullTableName, false, sSchema, sName);
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("select count(*) as CNT from QSYS2.SYSTABLES where TABLE_SCHEMA = ") + QuoteSqlString(sSchema)
        + QLatin1String(" and TABLE_NAME = ") + QuoteSqlString(sName));
    // Compares the count as text, so any value other than "0" means the table exists. There is no
    // try block in this method: a failing query reaches the caller instead of looking like a
    // missing table.
    return !dataSet->Eof() && dataSet->Fields(0)->AsString().trimmed() != QLatin1String("0");
}

QString TDBVendorOp_DB2_AS400::IndexToTableName(TKqExConnection &Connection, const QString &sFullIndexName)
{
    QString sSchema;
    QString sName;
    Split(Connection, sFullIndexName, false, sSchema, sName);
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("select TABLE_NAME, TABLE_SCHEMA as CNT from QSYS2.SYSINDEXES where INDEX_SCHEMA = ")
        + QuoteSqlString(sSchema) + QLatin1String(" and INDEX_NAME = ") + QuoteSqlString(sName));
    // No matching index gives a null string, which callers can test with isEmpty().
    if (dataSet->Eof())
        return QString();
    // The select returns the table name first and the schema second, while SafedFullObjectName
    // takes the schema first, hence the swapped positions. Fields are read by position, so the
    // alias in the query plays no part.
    return Connection.SafedFullObjectName(dataSet->Fields(1)->AsString().trimmed(), dataSet->Fields(0)->AsString().trimmed());
}

// Has three levels. If SCHEMATA can't be queried, the names are gathered from the schemas that own
// tables, which leaves out schemas without any. If that query fails too, or reading the rows
// fails, the outer handler turns to the base class.
QStringList TDBVendorOp_DB2_AS400::CreateSchemaList(TKqExConnection &Connection)
{
    try {
        std::unique_ptr<TDataSet> dataSet;
        try {
            dataSet = Connection.CreateResultSet_Meta(QStringLiteral("select distinct SCHEMA_NAME from QSYS2.SCHEMATA"));
        } catch (const std::exception &) {
            Connection.Logger().WriteError(QStringLiteral("Error : TDBVendorOp_DB2_AS400.CreateSchemaList()"));
            dataSet = Connection.CreateResultSet_Meta(QStringLiteral(
                "select TABLE_SCHEMA as SCHEMA_NAME from QSYS2.SYSTABLES group by TABLE_SCHEMA order by TABLE_SCHEMA"));
        }
        QStringList ssSchemas;
        for (; !dataSet->Eof(); dataSet->Next())
            ssSchemas << RightTrimmed(Text(*dataSet, "SCHEMA_NAME"));
        return ssSchemas;
    } catch (const std::exception &e) {
        LogFallback(Connection, "schemas", e);
    }
    return TDBVendorOp_DB2::CreateSchemaList(Connection);
}

// An empty sSchema means all schemas. The filters are joined with "and", so asking for schema
// SYSIBM with bEnumSysTable false gives an empty list, not the system tables.
std::unique_ptr<TTableList> TDBVendorOp_DB2_AS400::CreateTableList(
    TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    QString sSql = QStringLiteral("select rtrim(TABLE_NAME), rtrim(TABLE_SCHEMA), TABLE_TYPE from QSYS2.SYSTABLES");
    // Views (V) and materialized tables (M) are left out at the server unless bEnumView is set.
    // Type L is listed either way, although the loop below flags it in the same argument as V.
    sSql += bEnumView ? QLatin1String(" where TABLE_TYPE in ('P', 'L', 'T', 'A', 'V', 'M')")
                      : QLatin1String(" where TABLE_TYPE in ('P', 'L', 'T', 'A')");
    if (!sSchema.isEmpty())
        sSql += QLatin1String(" and TABLE_SCHEMA = ") + QuoteSqlString(sSchema);
    // A system schema is recognised by its SYS prefix alone, and the loop uses the same test for
    // its flag. Keep the two in step, or the filter and the flag will disagree.
    if (!bEnumSysTable)
        sSql += QLatin1String(" and TABLE_SCHEMA not like 'SYS%'");
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TTableList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            // Read by position because the rtrim() expressions have no alias, so the order of the
            // select list must not change. The names arrive already trimmed by the server.
            const QString sName = dataSet->Fields(0)->AsString();
            const QString sTableSchema = dataSet->Fields(1)->AsString();
            const QString sType = dataSet->Fields(2)->AsString().trimmed();
            list->AddTableInfo(Connection.SafedFullObjectName(sTableSchema, sName), sTableSchema, sName,
                sType == QLatin1String("V") || sType == QLatin1String("L"), sType == QLatin1String("M"),
                sType == QLatin1String("A"), sTableSchema.startsWith(QLatin1String("SYS")), true);
        }
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "tables", e);
    }
    return TDBVendorOp_DB2::CreateTableList(Connection, sSchema, bEnumSysTable, bEnumView);
}

std::unique_ptr<TColumnList> TDBVendorOp_DB2_AS400::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // A quoted name keeps its case: upper-cased it would match nothing.
    const QString sTableName = sFullTableName.contains(u'"') ? sFullTableName : sFullTableName.toUpper();
    // From here on the upper-cased or quoted form is used for the columns and for the primary key
    // alike, so both lookups address the same table.
    QString sSchema;
    QString sTable;
    Split(Connection, sTableName, true, sSchema, sTable);
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select c.COLUMN_NAME as COLNAME, c.DATA_TYPE as TYPENAME, c.LENGTH, c.NUMERIC_SCALE as SCALE,"
                          " c.IS_NULLABLE as NULLS, c.COLUMN_DEFAULT as DEFAULT_VALUE from QSYS2.SYSCOLUMNS c"
                          " where c.TABLE_SCHEMA = ")
            + QuoteSqlString(sSchema) + QLatin1String(" and c.TABLE_NAME = ") + QuoteSqlString(sTable)
            + QLatin1String(" order by c.ORDINAL_POSITION"));
        auto list = std::make_unique<TColumnList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sType = Text(*dataSet, "TYPENAME").trimmed();
            const int nLength = Int(*dataSet, "LENGTH");
            const int nScale = Int(*dataSet, "SCALE");
            // The scale is passed on only for DECIMAL; other types get -1, so that a 0 read from a
            // null scale isn't mistaken for a real one.
            list->AddColumnInfo(Text(*dataSet, "COLNAME"), TypeText(sType, nLength, nScale), ftUnknown,
                QString::number(nLength), nLength, sType == QLatin1String("DECIMAL") ? nScale : -1,
                Text(*dataSet, "NULLS").trimmed() == QLatin1String("N"), Text(*dataSet, "DEFAULT_VALUE"), false,
                QString(), QString());
        }
        // Must come after the columns have been added. GetTablePrimaryKey catches its own query
        // errors, so a failed key lookup costs the key but not the column list just built.
        list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sTableName));
        return list;
    } catch (const std::exception &e) {
        LogFallback(Connection, "columns", e);
    }
    return TDBVendorOp_DB2::CreateTableColumnDetailList(Connection, RebuiltName(sSchema, sTable, sFullTableName));
}

// Returns the key columns in key order, joined by commas: ORDER_ID and LINE_NO give
// "ORDER_ID,LINE_NO". A table without a primary key gives an empty string. A failed query is
// logged and looks the same to the caller, and if reading breaks off midway the columns read so
// far are returned.
QString TDBVendorOp_DB2_AS400::GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Split(Connection, sFullTableName, true, sSchema, sTable);
    QStringList ssColumns;
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select KC.COLUMN_NAME from QSYS2.SYSCST C inner join QSYS2.SYSKEYCST KC"
                          " on KC.CONSTRAINT_SCHEMA = C.CONSTRAINT_SCHEMA and KC.CONSTRAINT_NAME = C.CONSTRAINT_NAME"
                          " where C.CONSTRAINT_TYPE = 'PRIMARY KEY' and C.TABLE_SCHEMA = ")
            + QuoteSqlString(sSchema) + QLatin1String(" and C.TABLE_NAME = ") + QuoteSqlString(sTable)
            + QLatin1String(" order by KC.ORDINAL_POSITION"));
        for (; !dataSet->Eof(); dataSet->Next())
            ssColumns << Text(*dataSet, "COLUMN_NAME");
    } catch (const std::exception &e) {
        Connection.Logger().WriteError(
            QStringLiteral("エラー : TDBVendorOp_DB2_AS400.GetTablePrimaryKey() : ") + ExceptionMessage(e));
    }
    return ssColumns.join(u',');
}

// The list is created outside the try block so that it outlives an error: indexes read before the
// failure are kept and returned.
std::unique_ptr<TIndexList> TDBVendorOp_DB2_AS400::CreateIndexList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Split(Connection, sFullTableName, true, sSchema, sTable);
    auto list = std::make_unique<TIndexList>();
    try {
        // Both values go into one arg() call, which fills %1 and %2 in a single pass. With two
        // chained calls, a schema name containing "%2" would be replaced again by the table name.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QStringLiteral("select\r\n"
                           "  K.INDEX_NAME,\r\n"
                           "  K.COLUMN_NAME,\r\n"
                           "  case when I.IS_UNIQUE in ('U', 'V') then '1' else '0' end as ISNUNIQUE,\r\n"
                           "  '0' as ISPRIMARY\r\n"
                           "from QSYS2.SYSKEYS K\r\n"
                           "  inner join QSYS2.SYSINDEXES I\r\n"
                           "    on I.INDEX_SCHEMA = K.INDEX_SCHEMA and I.INDEX_NAME = K.INDEX_NAME\r\n"
                           "where I.TABLE_SCHEMA = %1 and I.TABLE_NAME = %2\r\n"
                           "order by K.INDEX_NAME, K.ORDINAL_POSITION")
                .arg(QuoteSqlString(sSchema), QuoteSqlString(sTable)));
        std::shared_ptr<TIndexInfo> last;
        QString sLastName;
        // The query returns one row per index column, and a new entry starts when the index name
        // changes. Rows (IX1, A), (IX1, B), (IX2, C) give IX1 with columns A and B, then IX2 with
        // C. This relies on the order by: without it, one index could be split over several
        // entries and its columns could be out of order.
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = Text(*dataSet, "INDEX_NAME");
            const QString sColumn = Text(*dataSet, "COLUMN_NAME");
            if (!last || sName != sLastName) {
                last = list->AddIndexInfo(sName, QString(), Text(*dataSet, "ISPRIMARY") == QLatin1String("1"),
                    Text(*dataSet, "ISNUNIQUE") == QLatin1String("1"), false);
                sLastName = sName;
            }
            last->ColumnList().AddObject(sColumn, nullptr);
        }
    } catch (const std::exception &e) {
        LogFallback(Connection, "indexes (kept as read)", e);
    }
    return list;
}

std::unique_ptr<TConstraintList> TDBVendorOp_DB2_AS400::CreateConstraintList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Split(Connection, sFullTableName, true, sSchema, sTable);
    // Starts with " and", so a query that appends it must already have a where clause, and must
    // use the alias C for SYSCST.
    const QString sWhere = QLatin1String(" and C.TABLE_SCHEMA = ") + QuoteSqlString(sSchema)
        + QLatin1String(" and C.TABLE_NAME = ") + QuoteSqlString(sTable);
    try {
        // Created inside the try block, unlike the index list: if either query fails, the partial
        // list is dropped and the base class builds a full one, so entries from the two sources
        // are never mixed.
        auto list = std::make_unique<TConstraintList>();
        {
            // The inner block ends this result set before the check constraints are queried.
            // CONSTRAINT_TYPE_POS exists only for sorting and puts the primary key ahead of the
            // unique constraints.
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
                QLatin1String("select rtrim(C.CONSTRAINT_NAME) as CONSTRAINT_NAME, C.CONSTRAINT_TYPE,"
                              " case C.CONSTRAINT_TYPE when 'PRIMARY KEY' then 1 else 2 end as CONSTRAINT_TYPE_POS,"
                              " rtrim(KC.COLUMN_NAME) as COLUMN_NAME from QSYS2.SYSCST C"
                              " inner join QSYS2.SYSKEYCST KC on KC.CONSTRAINT_SCHEMA = C.CONSTRAINT_SCHEMA"
                              " and KC.CONSTRAINT_NAME = C.CONSTRAINT_NAME"
                              " where C.CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE')")
                + sWhere + QLatin1String(" order by CONSTRAINT_TYPE_POS, C.CONSTRAINT_NAME, KC.ORDINAL_POSITION"));
            std::shared_ptr<TConstraintInfo> last;
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sName = Text(*dataSet, "CONSTRAINT_NAME");
                const QString sColumn = Text(*dataSet, "COLUMN_NAME");
                // The first row of a constraint creates the entry with its first column, and later
                // rows with the same name append to it, so columns A and B end up as "A,B". As
                // with indexes, this needs the rows sorted by constraint name.
                if (!last || sName != last->ConstraintName)
                    last = list->AddConstraintInfo(
                        sName, RightTrimmed(Text(*dataSet, "CONSTRAINT_TYPE")), sSchema, sTable, sColumn);
                else
                    last->ConstraintContents += u',' + sColumn;
            }
        }
        // Check constraints need their own query, because their content is a clause and not a set
        // of key columns. Each row is a complete entry, so no grouping is needed.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select rtrim(C.CONSTRAINT_NAME) as CONSTRAINT_NAME, CC.CHECK_CLAUSE as DEFINITION"
                          " from QSYS2.SYSCST C inner join QSYS2.SYSCHKCST CC on CC.CONSTRAINT_SCHEMA = C.CONSTRAINT_SCHEMA"
                          " and CC.CONSTRAINT_NAME = C.CONSTRAINT_NAME where C.CONSTRAINT_TYPE = 'CHECK'")
            + sWhere + QLatin1String(" order by C.CONSTRAINT_NAME"));
        for (; !dataSet->Eof(); dataSet->Next())
            list->AddConstraintInfo(Text(*dataSet, "CONSTRAINT_NAME"), QStringLiteral("CHECK"), sSchema, sTable,
                RightTrimmed(Text(*dataSet, "DEFINITION")));
        return list;
    } catch (const std::exception &e) {
        Connection.Logger().WriteError(
            QStringLiteral("エラー : TDBVendorOp_DB2_AS400.CreateConstraintList() : ") + ExceptionMessage(e));
    }
    return TDBVendorOp_DB2::CreateConstraintList(Connection, sFullTableName);
}

std::unique_ptr<TCommentDictionary> TDBVendorOp_DB2_AS400::CreateTableCommentList(
    TKqExConnection &Connection, const QString &sSchema)
{
    // The parentheses around the two null tests matter: "and" binds tighter than "or", so without
    // them the schema filter added below would apply only to the second test.
    QString sSql = QStringLiteral("select rtrim(TABLE_SCHEMA) as SCHEMA_NAME, rtrim(TABLE_NAME) as TABLE_NAME,"
                                  " rtrim(TABLE_TEXT) as LABEL, LONG_COMMENT as COMMENTS from QSYS2.SYSTABLES"
                                  " where (TABLE_TEXT is not null or LONG_COMMENT is not null)");
    if (!sSchema.isEmpty())
        sSql += QLatin1String(" and TABLE_SCHEMA = ") + QuoteSqlString(sSchema);
    const QString sSeparator = GetCommentSeparator();
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto comments = std::make_unique<TCommentDictionary>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sLabel = Text(*dataSet, "LABEL");
            const QString sComments = Text(*dataSet, "COMMENTS");
            QString sComment;
            if (!sSeparator.isEmpty())
                sComment = sLabel + sSeparator + sComments;
            else
                sComment = sLabel.isEmpty() ? sComments : sLabel;
            // The key is the full object name in the form SafedFullObjectName produces, so a
            // lookup has to build its key the same way.
            comments->Put(Connection.SafedFullObjectName(Text(*dataSet, "SCHEMA_NAME"), Text(*dataSet, "TABLE_NAME")),
                FinishedComment(sComment));
        }
        return comments;
    } catch (const std::exception &e) {
        LogFallback(Connection, "table comments", e);
    }
    return TDBVendorOp_DB2::CreateTableCommentList(Connection, sSchema);
}

std::unique_ptr<TCommentDictionary> TDBVendorOp_DB2_AS400::CreateTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Split(Connection, sFullTableName, true, sSchema, sTable);
    const QString sSeparator = GetCommentSeparator();
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select rtrim(COLUMN_NAME) as COLUMN_NAME, rtrim(COLUMN_HEADING) as COLUMN_HEADING,"
                          " rtrim(COLUMN_TEXT) as COLUMN_TEXT, rtrim(LONG_COMMENT) as COMMENTS from QSYS2.SYSCOLUMNS"
                          " where (COLUMN_HEADING is not null or COLUMN_TEXT is not null or LONG_COMMENT is not null)"
                          " and TABLE_SCHEMA = ")
            + QuoteSqlString(sSchema) + QLatin1String(" and TABLE_NAME = ") + QuoteSqlString(sTable));
        auto comments = std::make_unique<TCommentDictionary>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sColumn = Text(*dataSet, "COLUMN_NAME");
            const QString sText = Text(*dataSet, "COLUMN_TEXT");
            const QString sComments = Text(*dataSet, "COMMENTS");
            QString sLabel = Text(*dataSet, "COLUMN_HEADING");
            // A heading that is missing or merely repeats the column name tells the user nothing,
            // so the column text takes its place if there is one. For column CUSTNO with heading
            // "CUSTNO" and text "Customer number", the label becomes "Customer number".
            if ((sLabel.isEmpty() || sLabel == sColumn) && !sText.isEmpty())
                sLabel = sText;
            QString sComment;
            // The separator is used only between two non-empty parts, so no comment starts or ends
            // with a stray one. Label "Customer number", comment "Key" and separator ":" give
            // "Customer number:Key". Without a separator the label wins, and the long comment is
            // used only when the label is empty.
            if (!sSeparator.isEmpty() && !sLabel.isEmpty() && !sComments.isEmpty())
                sComment = sLabel + sSeparator + sComments;
            else
                sComment = sLabel.isEmpty() ? sComments : sLabel;
            // Keyed by the bare column name, since the dictionary covers a single table.
            comments->Put(sColumn, FinishedComment(sComment));
        }
        return comments;
    } catch (const std::exception &e) {
        LogFallback(Connection, "column comments", e);
    }
    return TDBVendorOp_DB2::CreateTableColumnComment(Connection, RebuiltName(sSchema, sTable, sFullTableName));
}

// Turns one catalog row on its side, giving a "label=value" line per column. Because of "select
// *", the lines follow whatever columns the server's view has. sObjectType isn't used in the query
// and matters only to the base class.
QStringList TDBVendorOp_DB2_AS400::CreateExtendPropertyList(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType)
{
    QString sSchema;
    QString sName;
    Split(Connection, sFullTableName, true, sSchema, sName);
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select *\r\nfrom QSYS2.SYSTABLES\r\nwhere TABLE_SCHEMA = ") + QuoteSqlString(sSchema)
            + QLatin1String("\r\n  and TABLE_NAME = ") + QuoteSqlString(sName));
        QStringList ssLines;
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField *field = dataSet->Fields(i);
            // The Eof() test comes first so that no value is read when no row matched. The labels
            // are still listed then, each followed by "=" and nothing else, just as for a null
            // value.
            ssLines << field->DisplayLabel() + u'=' + (dataSet->Eof() || field->IsNull() ? QString() : field->AsString());
        }
        return ssLines;
    } catch (const std::exception &e) {
        LogFallback(Connection, "properties", e);
    }
    return TDBVendorOp_DB2::CreateExtendPropertyList(Connection, RebuiltName(sSchema, sName, sFullTableName), sObjectType);
}
