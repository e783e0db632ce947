/*
 * Reads schemas, tables, columns, primary keys and indexes of a MySQL or MariaDB server and turns
 * the rows into the program's list objects. A per-table method and a whole-schema method feed the
 * same row reader, AddColumn for columns and AddMySqlIndexRow for indexes, so both routes describe
 * a table alike. The schema-wide dictionaries are keyed by the text the table list gives as a
 * table's full name: schema and table in schema mode, the bare table name in database mode. Server
 * version and options decide between information_schema and the older SHOW statements. Several
 * loops build one object from consecutive rows and depend on the order in which the rows arrive.
 */
#include "core/DataSet.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "db/connection/ColumnList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/MySqlCatalogText.h"
#include "settings/KqOption.h"
#include "sql/SqlScanner.h"

#include <QRegularExpression>

namespace {

// Cuts blanks and control characters, code 32 and below, from the end and leaves those at the
// start: "shop \t" gives "shop", and a text of blanks gives an empty one.
QString TrimRight(const QString &sText)
{
    qsizetype n = sText.size();
    while (n > 0 && sText.at(n - 1).unicode() <= u' ')
        --n;
    return sText.left(n);
}

// The key columns of primary keys, joined on every part that names the
// constraint's table.
const QLatin1String kPrimaryKeyColumns(
    "select KCU.TABLE_NAME, KCU.COLUMN_NAME"
    " from INFORMATION_SCHEMA.KEY_COLUMN_USAGE KCU"
    " inner join INFORMATION_SCHEMA.TABLE_CONSTRAINTS TC"
    " on TC.CONSTRAINT_SCHEMA = KCU.CONSTRAINT_SCHEMA and TC.CONSTRAINT_NAME = KCU.CONSTRAINT_NAME"
    " and TC.TABLE_SCHEMA = KCU.TABLE_SCHEMA and TC.TABLE_NAME = KCU.TABLE_NAME"
    " where TC.CONSTRAINT_TYPE = 'PRIMARY KEY'");

// MariaDB writes column defaults in information_schema as SQL (a literal in
// quotes, NULL for a null default) from 10.2.7 on.
bool WritesQuotedDefaults(const QString &sVersion)
{
    // The numbers are compared part by part: "10.2.7-MariaDB" and "10.3.1-MariaDB" give true,
    // "10.2.6-MariaDB" gives false, and a major number other than 10 decides alone, so 11 is true
    // and 5 is false.
    if (!AsciiUpperCase(sVersion).contains(QLatin1String("MARIADB")))
        return false;
    static const QRegularExpression kNumbers(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = kNumbers.match(sVersion);
    // A MariaDB version text that does not start with three numbers counts as a recent server.
    if (!match.hasMatch())
        return true;
    const int nMajor = match.captured(1).toInt();
    const int nMinor = match.captured(2).toInt();
    const int nPatch = match.captured(3).toInt();
    if (nMajor != 10)
        return nMajor > 10;
    return nMinor > 2 || (nMinor == 2 && nPatch >= 7);
}

// The value of a default that MariaDB wrote as SQL, in the form SHOW COLUMNS
// gives it: a literal without its quotes, nothing for NULL, an expression
// unchanged.
QString UnquotedDefault(const QString &sDefault)
{
    // The bare word means no default. A default that is the string NULL arrives in quotes, misses
    // this test and comes out of the next branch as the text NULL.
    if (sDefault == QLatin1String("NULL"))
        return QString();
    // Two characters are the least a literal can have; without the size test a lone quote would
    // count as its own opening and closing one, and mid would get a negative length.
    if (sDefault.size() >= 2 && sDefault.startsWith(u'\'') && sDefault.endsWith(u'\''))
        return UnescapeSqlString(sDefault.mid(1, sDefault.size() - 2), true);
    return sDefault;
}

} // namespace

// ---- Schemas and tables

QStringList TDBVendorOp_MySQL::CreateSchemaList(TKqExConnection &Connection)
{
    QStringList ssSchemas;
    // Database mode has no schemas to offer, so the caller gets an empty list and no statement is
    // sent.
    if (!m_bUsingSchema)
        return ssSchemas;
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(QStringLiteral("show databases"));
    // The column is looked up by the heading the result itself reports, so the loop does not
    // depend on how the server titles it.
    for (; !dataSet->Eof(); dataSet->Next())
        ssSchemas << TrimRight(MySqlPlainText(*dataSet, dataSet->Fields(0)->FieldName()));
    return ssSchemas;
}

// Lists tables, and views when bEnumView is set, of one schema or of several. The system-table
// switch has no name here because it has no effect: nothing in the rows is filtered by it.
std::unique_ptr<TTableList> TDBVendorOp_MySQL::CreateTableList(
    TKqExConnection &Connection, const QString &sSchema, bool, bool bEnumView)
{
    // A selected database is required in both modes, even when sSchema names the one to list;
    // without it the method throws before any table statement is sent.
    const QString sDatabase = CurrentDatabase(Connection);
    if (sDatabase.isEmpty()) {
        throw EVelqError(QStringLiteral("接続先データベースが不明です。\"データベース\" の項目を設定して下さい。"));
    }
    auto list = std::make_unique<TTableList>();
    // Before 4.1 there is no SHOW TABLE STATUS FROM.
    if (GetRDBMSMajorVersionNo(Connection) < 5 && GetRDBMSVersion(Connection).left(4) != QLatin1String("4.1.")) {
        // Reached by 4.0.27, for example, but not by 4.1.22. The statement covers the selected
        // database whatever sSchema says and yields names alone, so the entries carry no schema
        // and none is marked as a view.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(QStringLiteral("show tables"));
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = TrimRight(GetMySqlFieldText(*dataSet->Fields(0)));
            list->AddTableInfo(sName, QString(), sName, false, false, false, false, true);
        }
        return list;
    }
    // A schema given by the caller wins in either mode. Without one, schema mode walks through
    // every database of the server and database mode takes the selected one.
    QStringList ssSchemas;
    if (!sSchema.isEmpty())
        ssSchemas << sSchema;
    else if (m_bUsingSchema)
        ssSchemas = CreateSchemaList(Connection);
    else
        ssSchemas << sDatabase;
    for (const QString &sSchemaName : ssSchemas) {
        // The try stands inside the loop so that a database that fails costs its own remaining
        // tables and not the rest of the list. Tables added before the failure stay.
        try {
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
                QLatin1String("SHOW TABLE STATUS FROM ") + MySqlBackquoted(sSchemaName));
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sName = MySqlFieldText(*dataSet, QStringLiteral("Name"));
                // A table whose engine cannot be read is listed like a view.
                const bool bView
                    = AsciiUpperCase(MySqlFieldText(*dataSet, QStringLiteral("Comment"))) == QLatin1String("VIEW")
                    || MySqlFieldText(*dataSet, QStringLiteral("Engine")).isEmpty();
                if (bView && !bEnumView)
                    continue;
                if (m_bUsingSchema) {
                    // The first argument must be the text that key() builds in the two schema
                    // dictionaries below, or the columns and indexes read there would not be found
                    // for this table.
                    list->AddTableInfo(Connection.SafedFullObjectName(sSchemaName, sName), sSchemaName, sName, bView,
                        false, false, false, true);
                } else {
                    list->AddTableInfo(sName, QString(), sName, bView, false, false, false, true);
                }
            }
        } catch (const std::exception &e) {
            // A database the user may not read, or one dropped meanwhile.
            Connection.Logger().WriteDebug(
                QLatin1String("MySQL table status of ") + sSchemaName + QLatin1String(" : ") + ExceptionMessage(e));
        }
    }
    return list;
}

// ---- Columns

void TDBVendorOp_MySQL::AddColumn(TColumnList &List, const TDataSet &DataSet, bool bQuotedDefaults)
{
    // The field names are those of SHOW FULL COLUMNS; the schema-wide query renames its columns to
    // them so that its rows can be read here as well.
    const QString sName = MySqlFieldText(DataSet, QStringLiteral("Field"));
    QString sType = MySqlFieldText(DataSet, QStringLiteral("Type"));
    const QString sExtra = AsciiUpperCase(MySqlOptionalFieldText(DataSet, QStringLiteral("Extra")));
    // Extra is folded to upper case first, so the tests hold whichever case the server writes. The
    // attribute becomes part of the type text: "int(11)" turns into "int(11) auto_increment".
    if (sExtra.contains(QLatin1String("AUTO_INCREMENT")))
        sType += QLatin1String(" auto_increment");
    else if (sExtra.contains(QLatin1String("ON UPDATE CURRENT_TIMESTAMP")))
        sType += QLatin1String(" on update CURRENT_TIMESTAMP");
    // The server answers YES or NO; whatever does not start with a capital Y is taken as not null.
    bool bNotNull = !MySqlFieldText(DataSet, QStringLiteral("Null")).trimmed().startsWith(u'Y');

    QString sDefault = MySqlOptionalFieldText(DataSet, QStringLiteral("Default"));
    // This has to come before the quoting below. MariaDB's 'abc' is reduced to abc and then quoted
    // once, the same result as for the bare abc of SHOW FULL COLUMNS; left as it is, it would be
    // quoted twice.
    if (bQuotedDefaults)
        sDefault = UnquotedDefault(sDefault);
    const QString sLowerType = MySqlAsciiLower(sType);
    // From here the default becomes text that can stand in a column definition. A timestamp with
    // current_timestamp() keeps it bare, and one with no default gets the word null. An int(11)
    // with 0 stays 0, a varchar(10) with abc is quoted, and so is a decimal(5,2) with 0.00, since
    // decimal is not among the numeric types tested.
    const bool bTimestamp = sLowerType.contains(QLatin1String("timestamp"));
    if ((bTimestamp || sLowerType.contains(QLatin1String("datetime")))
        && AsciiUpperCase(sDefault).contains(QLatin1String("CURRENT_TIMESTAMP"))) {
        // An expression: stays bare.
    } else if (bTimestamp && sDefault.isEmpty()) {
        sDefault = QStringLiteral("null");
    } else if (!sLowerType.contains(QLatin1String("int")) && !sLowerType.contains(QLatin1String("float"))
        && !sLowerType.contains(QLatin1String("double")) && !sDefault.isEmpty()) {
        sDefault = QuoteSqlString(sDefault);
    }

    bool bVirtual = false;
    QString sVirtualDef;
    // This comes after the default has been handled, because that step still needs the real type,
    // which is replaced here. The generating expression is not read from the row, so a placeholder
    // stands for it, and the column is not reported as mandatory.
    if (sExtra.contains(QLatin1String("VIRTUAL GENERATED"))) {
        bVirtual = true;
        sVirtualDef = QStringLiteral("???");
        sType = QStringLiteral("<Virtual column>");
        bNotNull = false;
    }
    // The callers switch comments on beforehand; a result without a Comment column switches them
    // off for the whole list, not just for this column.
    if (!DataSet.FindField(QStringLiteral("Comment")))
        List.SetWithComment(false);
    const QString sComment = MySqlOptionalFieldText(DataSet, QStringLiteral("Comment"));
    List.AddColumnInfo(sName, sType, ftUnknown, QString(), -1, -1, bNotNull, sDefault, bVirtual, sVirtualDef, sComment);
}

// Reads one table in two steps, columns first and primary key second. SHOW FULL COLUMNS gives
// defaults without SQL quotes, hence the false passed to AddColumn.
std::unique_ptr<TColumnList> TDBVendorOp_MySQL::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    auto list = std::make_unique<TColumnList>();
    list->SetWithComment(true);
    {
        // The inner block ends the life of this result set before GetTablePrimaryKey sends its own
        // statement, so the two are not open together.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("show full columns from ") + SafedSqlObjectName(Connection, sFullTableName));
        for (; !dataSet->Eof(); dataSet->Next())
            AddColumn(*list, *dataSet, false);
    }
    list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sFullTableName));
    return list;
}

// Fills the dictionary with two queries instead of a pair per table: the primary keys go into a
// hash first, then the column rows pick them up. The two enumeration switches matter just for the
// fallback on old servers; on newer ones the query sets no filter on them, and columns of views
// are included.
TColumnListDictionary TDBVendorOp_MySQL::CreateSchemaColumnListDictionary(
    TKqExConnection &Connection, const QString &sSchemaName, bool bEnumSysTable, bool bEnumView)
{
    // Servers up to version 4 have no information_schema, so the general implementation does the
    // work there.
    if (GetRDBMSMajorVersionNo(Connection) <= 4)
        return TDBVendorOp::CreateSchemaColumnListDictionary(Connection, sSchemaName, bEnumSysTable, bEnumView);
    // In database mode the tables are keyed by their bare names, as in the
    // table list, and no schema means the selected database.
    const QString sSchema = !m_bUsingSchema && sSchemaName.isEmpty() ? CurrentDatabase(Connection) : sSchemaName;
    const auto key = [&](const QString &sTable) {
        return m_bUsingSchema ? Connection.SafedFullObjectName(sSchema, sTable) : sTable;
    };
    const QString sSchemaLiteral = QuoteSqlString(sSchema);

    QHash<QString, QString> primaryKeys;
    {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(kPrimaryKeyColumns
            + QLatin1String(" and TC.TABLE_SCHEMA = ") + sSchemaLiteral + QLatin1String(" and KCU.TABLE_SCHEMA = ")
            + sSchemaLiteral + QLatin1String(" order by KCU.TABLE_NAME, KCU.ORDINAL_POSITION"));
        for (; !dataSet->Eof(); dataSet->Next()) {
            // The hash creates an empty text for a table's first row and later rows add to it. The
            // rows come in key order, not in table order: a key declared as (b, a) gives "b,a".
            QString &sKeys = primaryKeys[key(MySqlFieldText(*dataSet, QStringLiteral("TABLE_NAME")))];
            if (!sKeys.isEmpty())
                sKeys += u',';
            sKeys += MySqlFieldText(*dataSet, QStringLiteral("COLUMN_NAME"));
        }
    }

    // Worked out once ahead of the loop, since the answer holds for the whole server and not for a
    // single row.
    const bool bQuotedDefaults = WritesQuotedDefaults(GetRDBMSVersion(Connection));
    TColumnListDictionary dictionary;
    // The aliases give the result the headings AddColumn asks for. Sorting by table name keeps the
    // rows of a table together, which the loop below relies on, and ORDINAL_POSITION keeps the
    // columns in table order.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("select TABLE_NAME, COLUMN_NAME AS `Field`, COLUMN_TYPE AS `Type`, IS_NULLABLE AS `Null`,"
                      " COLUMN_KEY AS `Key`, COLUMN_DEFAULT AS `Default`, COLUMN_COMMENT AS `Comment`,"
                      " EXTRA AS `Extra` from information_schema.columns where TABLE_SCHEMA = ")
        + sSchemaLiteral + QLatin1String(" order by TABLE_NAME, ORDINAL_POSITION"));
    QString sTable;
    std::shared_ptr<TColumnList> list;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sRowTable = MySqlFieldText(*dataSet, QStringLiteral("TABLE_NAME"));
        // A change of table name starts a new list. Were the rows of one table split into separate
        // runs, it would get a second list under the same key.
        if (!list || sRowTable != sTable) {
            sTable = sRowTable;
            const QString sKey = key(sTable);
            list = std::make_shared<TColumnList>();
            list->SetWithComment(true);
            // A table without a primary key is missing from the hash and gets an empty text.
            list->SetPrimaryKeys(primaryKeys.value(sKey));
            dictionary.insert(sKey, list);
        }
        AddColumn(*list, *dataSet, bQuotedDefaults);
    }
    return dictionary;
}

// ---- Keys and indexes

QString TDBVendorOp_MySQL::GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName)
{
    // Two ways lead to the same comma-joined names: the catalog, when the server has one and the
    // option asks for it, and otherwise the text of SHOW CREATE TABLE. The catalog query can be
    // left out by the option, so changes to the result's form must be made in both branches.
    if (GetRDBMSMajorVersionNo(Connection) > 4 && GlobalOption().MySqlUsingPkFromInformation_schema) {
        QString sSchema;
        QString sTable;
        SplitFullName(Connection, sFullTableName, sSchema, sTable, true);
        const QString sSchemaLiteral = QuoteSqlString(sSchema);
        const QString sTableLiteral = QuoteSqlString(sTable);
        // The join already makes both sides equal. Repeating the literals for KCU gives the server
        // a constant schema and table name for each of the two catalog tables, which lets it avoid
        // looking through other databases.
        const std::unique_ptr<TDataSet> dataSet
            = Connection.CreateResultSet_Meta(kPrimaryKeyColumns + QLatin1String(" and TC.TABLE_SCHEMA = ")
                + sSchemaLiteral + QLatin1String(" and KCU.TABLE_SCHEMA = ") + sSchemaLiteral
                + QLatin1String(" and TC.TABLE_NAME = ") + sTableLiteral + QLatin1String(" and KCU.TABLE_NAME = ")
                + sTableLiteral + QLatin1String(" order by KCU.ORDINAL_POSITION"));
        QStringList ssColumns;
        for (; !dataSet->Eof(); dataSet->Next())
            ssColumns << MySqlPlainText(*dataSet, QStringLiteral("COLUMN_NAME"));
        return ssColumns.join(u',');
    }
    // Trace of the text route: from "PRIMARY KEY (`id`,`no`)," the 11 characters of the keyword
    // are skipped, the bracket's contents are `id`,`no`, and without the backquotes the result is
    // "id,no". A source without the keyword gives an empty text.
    const QString sSource = GetTableSource(Connection, sFullTableName);
    const qsizetype nKey = sSource.indexOf(QLatin1String("PRIMARY KEY"));
    if (nKey < 0)
        return QString();
    QString sKeys = sSource.mid(nKey + 11).trimmed();
    if (sKeys.startsWith(u'(')) {
        sKeys = BracketContents(sKeys, 1, TSqlQuoteRules(false));
    }
    sKeys.remove(u'`');
    return sKeys;
}

namespace {

// Unique-constraint names by table, of one table or of the whole schema.
QHash<QString, QStringList> MySqlUniqueConstraints(
    TDBVendorOp &Op, TKqExConnection &Connection, const QString &sSchema, const QString &sTable)
{
    QHash<QString, QStringList> constraints;
    try {
        QString sSql
            = QLatin1String("select TC.TABLE_NAME, TC.CONSTRAINT_NAME from information_schema.TABLE_CONSTRAINTS TC"
                            " where TC.TABLE_SCHEMA = ")
            + Op.QuoteSqlString(sSchema);
        if (!sTable.isEmpty())
            sSql += QLatin1String(" and TC.TABLE_NAME = ") + Op.QuoteSqlString(sTable);
        const std::unique_ptr<TDataSet> dataSet
            = Connection.CreateResultSet_Meta(sSql + QLatin1String(" and TC.CONSTRAINT_TYPE='UNIQUE'"));
        for (; !dataSet->Eof(); dataSet->Next()) {
            // With a table given, its name as the caller wrote it becomes the key, so the caller's
            // lookup succeeds even if the server spells the name in another case.
            constraints[sTable.isEmpty() ? MySqlFieldText(*dataSet, QStringLiteral("TABLE_NAME")) : sTable]
                << MySqlFieldText(*dataSet, QStringLiteral("CONSTRAINT_NAME"));
        }
    } catch (const std::exception &e) {
        // The flag is a refinement; servers without the table still list indexes.
        Connection.Logger().WriteDebug(QLatin1String("MySQL unique constraints : ") + ExceptionMessage(e));
    }
    return constraints;
}

// One row of "show index" (or of information_schema.STATISTICS, whose
// columns carry the same names but for the index name) into List: the first
// column of an index starts it, the others join the index before.
void AddMySqlIndexRow(const TDataSet &DataSet, const QString &sIndexNameField, const QStringList &ssUniqueConstraints,
    TIndexList &List, std::shared_ptr<TIndexInfo> &Last)
{
    // Last is the caller's memory between rows: a row that starts an index sets it and the
    // following rows extend it. The caller must therefore pass the rows of an index in sequence
    // and the same variable for them.
    QString sColumn = MySqlFieldText(DataSet, QStringLiteral("Column_name"));
    bool bExpression = false;
    if (sColumn.isEmpty() && DataSet.FindField(QStringLiteral("Expression"))) {
        // A functional key part.
        sColumn = u'(' + MySqlFieldText(DataSet, QStringLiteral("Expression")) + u')';
        // Remembered so that the expression is not taken apart at its plus signs below: (`a` +
        // `b`) is one key part.
        bExpression = true;
    }
    // Both listings name the order of a key part "Collation": D descending.
    const std::shared_ptr<TIndexColumnProperties> properties = TIndexColumnProperties::Ordered(
        MySqlOptionalFieldText(DataSet, QStringLiteral("Collation")) == QLatin1String("D"));
    // The test for Last covers a listing that does not begin with part 1: such a row starts an
    // index of its own instead of reaching through a null pointer.
    if (MySqlPlainText(DataSet, QStringLiteral("Seq_in_index")) != QLatin1String("1") && Last) {
        Last->ColumnList().AddObject(sColumn, properties);
        return;
    }
    const QString sIndexName = MySqlFieldText(DataSet, sIndexNameField);
    TNamedList columns;
    if (bExpression) {
        columns.AddObject(sColumn, properties);
    } else {
        // Old servers name several columns in one row, joined by "+".
        if (sColumn.size() > 1 && sColumn.startsWith(u'+'))
            sColumn.remove(0, 1);
        // "+a+b" loses its first sign above, since the split would otherwise give an empty part
        // ahead of a and b. The parts share one properties object, as the row states a single sort
        // order for them.
        for (const QString &sPart : sColumn.split(u'+'))
            columns.AddObject(sPart, properties);
    }
    // MySQL reserves the name PRIMARY for the primary key's index, so the name is enough to
    // recognise it. Non_unique is 0 for a unique index; whether that index also belongs to a
    // declared constraint comes from the list the caller fetched.
    Last = List.AddIndexInfo(sIndexName, columns, AsciiUpperCase(sIndexName) == QLatin1String("PRIMARY"),
        MySqlPlainText(DataSet, QStringLiteral("Non_unique")) == QLatin1String("0"),
        IndexOfText(ssUniqueConstraints, sIndexName, false) >= 0);
}

} // namespace

// Takes the constraint names from information_schema and the indexes from SHOW INDEX. The names
// are fetched first because each index needs its flag at the moment it is added.
std::unique_ptr<TIndexList> TDBVendorOp_MySQL::CreateIndexList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    SplitFullName(Connection, sFullTableName, sSchema, sTable, true);
    const QStringList ssUniqueConstraints = MySqlUniqueConstraints(*this, Connection, sSchema, sTable).value(sTable);

    auto list = std::make_unique<TIndexList>();
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("show index from ") + SafedSqlObjectName(Connection, sFullTableName));
    // Starts out null, so the first row opens an index whatever its sequence number is.
    std::shared_ptr<TIndexInfo> last;
    for (; !dataSet->Eof(); dataSet->Next())
        AddMySqlIndexRow(*dataSet, QStringLiteral("Key_name"), ssUniqueConstraints, *list, last);
    list->SortIndexList();
    return list;
}

// Does for a whole schema what CreateIndexList does for a table, with one query for the constraint
// names and one for the index parts. Tables without an index have no entry. A failure of the
// second query is passed on to the caller, unlike one of the first, which merely leaves the
// constraint flags unset.
TIndexListDictionary TDBVendorOp_MySQL::CreateSchemaIndexListDictionary(
    TKqExConnection &Connection, const QString &sSchemaName)
{
    // Keyed as the schema column dictionary keys its tables.
    const QString sSchema = !m_bUsingSchema && sSchemaName.isEmpty() ? CurrentDatabase(Connection) : sSchemaName;
    const auto key = [&](const QString &sTable) {
        return m_bUsingSchema ? Connection.SafedFullObjectName(sSchema, sTable) : sTable;
    };
    const QHash<QString, QStringList> uniqueConstraints = MySqlUniqueConstraints(*this, Connection, sSchema, QString());
    // The server lists each table's index parts in the order "show index"
    // gives them; no "order by", so that order stays.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("select S.* from information_schema.STATISTICS S where S.TABLE_SCHEMA = ")
        + QuoteSqlString(sSchema));
    // The last index is kept per table, so rows of different tables may alternate without a column
    // being added to another table's index.
    QHash<QString, std::shared_ptr<TIndexInfo>> lastIndexes;
    TIndexListDictionary dictionary;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sTable = MySqlFieldText(*dataSet, QStringLiteral("TABLE_NAME"));
        // The lookup inserts a null pointer for a table seen for the first time, and the next step
        // replaces it with a list.
        std::shared_ptr<TIndexList> &list = dictionary[key(sTable)];
        if (!list)
            list = std::make_shared<TIndexList>();
        AddMySqlIndexRow(
            *dataSet, QStringLiteral("INDEX_NAME"), uniqueConstraints.value(sTable), *list, lastIndexes[sTable]);
    }
    // Sorted after the loop, when the indexes have their columns. The const view keeps the Qt
    // container from detaching while it is walked; the lists behind the pointers can still be
    // changed.
    for (const std::shared_ptr<TIndexList> &list : std::as_const(dictionary))
        list->SortIndexList();
    return dictionary;
}
