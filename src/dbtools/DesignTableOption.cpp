/*
 * Reads the physical options of an existing table from the server's catalog into plain text
 * fields, and writes those fields back as the clauses that follow the column list of CREATE TABLE.
 * Init runs first: it fills the lists of permitted values and, when a table is named, calls Load
 * for that table's row. On Db2, PostgreSQL and MySQL the lists must be filled before Load, which
 * looks catalog values up in them; Oracle loads first, since its tablespace query depends on what
 * was loaded. GetOuterOption works from the fields alone, without the connection, and an empty
 * field means that its clause is left out.
 */
#include "dbtools/DesignTableOption.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "sql/KqExParameters.h"

#include <QRegularExpression>

#include <memory>

namespace {

constexpr int kNameSize = 255;

// The entry of the list matching the text without regard to case; empty
// when none does.
QString Entry(const QStringList &ssList, const QString &sText)
{
    // The result has the list's spelling, not the caller's, so it equals one of the list's entries
    // exactly: "innodb" looked up in a list holding "InnoDB" gives "InnoDB". A value the list
    // lacks turns into an empty text, and its clause then disappears from the output.
    for (const QString &s : ssList)
        if (s.compare(sText, Qt::CaseInsensitive) == 0)
            return s;
    return QString();
}

QString Text(const TDataSet &DataSet, const QString &sField)
{
    // A column missing from the result and a column that is null both read as empty, so a select *
    // against a catalog without that column raises nothing here.
    const TField *pField = DataSet.FindField(sField);
    return pField && !pField->IsNull() ? pField->AsString() : QString();
}

QStringList FirstColumn(TKqExConnection &Connection, const QString &sSql)
{
    QStringList ssValues;
    // The values keep the order of the query, so a caller that wants them sorted has to say so in
    // the SQL.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet(sSql);
    for (; !dataSet->Eof(); dataSet->Next())
        ssValues << dataSet->Fields(0)->AsString();
    return ssValues;
}

// The table's row of a catalog query with :SCHEMA_NAME and :TABLE_NAME (or
// the names given), none when there is none.
std::unique_ptr<TDataSet> TableRow(TKqExConnection &Connection, const QString &sSql, const QString &sFullTableName,
    const QString &sSchemaParam = QStringLiteral("SCHEMA_NAME"), const QString &sSchema = QString())
{
    QString s, t;
    Connection.SepalateFullObjectName(sFullTableName, s, t);
    // An empty sSchema keeps the schema split from the full name; only a non-empty one replaces
    // it. Callers use this to supply a default for names without a schema.
    if (!sSchema.isEmpty())
        s = sSchema;
    TKqExParameters params;
    params.AddParam(sSchemaParam, ftString, kNameSize, s, pdInput);
    params.AddParam(QStringLiteral("TABLE_NAME"), ftString, kNameSize, t, pdInput);
    std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet(sSql, &params);
    // The data set is returned standing on its first row, ready for Text; callers must test for
    // null before reading it.
    if (dataSet->Eof())
        return nullptr;
    return dataSet;
}

QString Line(const QString &sHead, const QString &sValue)
{
    // An empty value drops the head too, so no clause is written without its operand. "  pctfree "
    // with "10" gives "  pctfree 10" and a CR; with an empty value it gives nothing.
    return sValue.isEmpty() ? QString() : sHead + sValue + u'\r';
}

} // namespace

// ---- Oracle

const QStringList &TDesignOptionOracle::BufferPools()
{
    // The empty first entry stands for no choice and writes no clause. "NULL" is an ordinary entry
    // with that text, not a missing value.
    static const QStringList list { QString(), QStringLiteral("DEFAULT"), QStringLiteral("KEEP"),
        QStringLiteral("RECYCLE"), QStringLiteral("NULL") };
    return list;
}

void TDesignOptionOracle::Init(TKqExConnection &Connection, const QString &sFullTableName)
{
    // Cleared before Load because Load leaves the flag alone when it finds no row; otherwise a
    // second Init would keep the previous table's answer.
    m_bTemporary = false;
    if (!sFullTableName.isEmpty())
        Load(Connection, sFullTableName);
    // This has to come after Load, which sets the flag that picks between temporary and permanent
    // tablespaces. The DBA_ views need a privilege that an ordinary Oracle account may not have,
    // and the error then leaves Init with the table's fields already loaded.
    ssTablespaces = FirstColumn(Connection,
        m_bTemporary ? QStringLiteral("select TABLESPACE_NAME from DBA_TABLESPACES where CONTENTS='TEMPORARY'")
                     : QStringLiteral("select TABLESPACE_NAME from DBA_TABLESPACES where CONTENTS='PERMANENT'"));
    // A new table starts with the connected user's default tablespace; an existing one keeps what
    // Load read.
    if (sFullTableName.isEmpty())
        sTablespace = Connection.Query1(QStringLiteral(
            "SELECT default_tablespace FROM dba_users WHERE username = (select username from user_users)"));
}

void TDesignOptionOracle::Load(TKqExConnection &Connection, const QString &sFullTableName)
{
    const auto row = TableRow(Connection,
        QStringLiteral("select * from ALL_TABLES where OWNER=:SCHEMA_NAME and TABLE_NAME=:TABLE_NAME"),
        sFullTableName);
    if (!row)
        return;
    m_bTemporary = Text(*row, QStringLiteral("TEMPORARY")) == QLatin1String("Y");
    sTablespace = Text(*row, QStringLiteral("TABLESPACE_NAME"));
    // The fields below are not touched for a temporary table, and GetOuterOption skips them by the
    // same flag.
    if (m_bTemporary)
        return;
    bLogging = Text(*row, QStringLiteral("LOGGING")).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
    // The two arrays are paired by position: fields[1], PCT_USED, goes to targets[1], sPctused. An
    // option added or moved in one must be added or moved at the same place in the other, since
    // the loop counts by fields alone.
    QString *const targets[] = { &sPctfree, &sPctused, &sInitrans, &sMaxtrans, &sStorageInitial, &sStorageNext,
        &sStorageMinextents, &sStorageMaxExtents, &sStoragePctincrease, &sStorageFreelist, &sStorageFreelistGroups,
        &sStorageBufferPool };
    const char *const fields[] = { "PCT_FREE", "PCT_USED", "INI_TRANS", "MAX_TRANS", "INITIAL_EXTENT", "NEXT_EXTENT",
        "MIN_EXTENTS", "MAX_EXTENTS", "PCT_INCREASE", "FREELISTS", "FREELIST_GROUPS", "BUFFER_POOL" };
    for (size_t i = 0; i < std::size(fields); ++i)
        *targets[i] = Text(*row, QString::fromLatin1(fields[i]));
    // Brings the pool name to the spelling of the fixed list; a name outside that list becomes
    // empty and writes no clause.
    if (!sStorageBufferPool.isEmpty())
        sStorageBufferPool = Entry(BufferPools(), sStorageBufferPool);
}

QString TDesignOptionOracle::GetOuterOption() const
{
    QString s;
    if (!m_bTemporary) {
        s += Line(QStringLiteral("  pctfree "), sPctfree) + Line(QStringLiteral("  pctused "), sPctused)
            + Line(QStringLiteral("  initrans "), sInitrans) + Line(QStringLiteral("  maxtrans "), sMaxtrans);
        s += bLogging ? QStringLiteral("  logging\r") : QStringLiteral("  nologging\r");
        // The storage lines are gathered apart so that the parentheses are written only when there
        // is something to put in them. With just sStorageInitial at "65536" the clause holds the
        // single line "initial 65536".
        const QString sStorage = Line(QStringLiteral("    initial "), sStorageInitial)
            + Line(QStringLiteral("    next "), sStorageNext) + Line(QStringLiteral("    minextents "), sStorageMinextents)
            + Line(QStringLiteral("    maxextents "), sStorageMaxExtents)
            + Line(QStringLiteral("    pctincrease "), sStoragePctincrease)
            + Line(QStringLiteral("    freelists "), sStorageFreelist)
            + Line(QStringLiteral("    freelist groups "), sStorageFreelistGroups)
            + Line(QStringLiteral("    buffer_pool "), sStorageBufferPool);
        if (!sStorage.isEmpty())
            s += QStringLiteral("  storage (\r") + sStorage + QStringLiteral("  )\r");
    }
    // The name is quoted because Oracle folds unquoted names to upper case, while the catalog
    // gives the name as stored. This clause comes last and ends without a CR.
    if (!sTablespace.isEmpty())
        s += QStringLiteral("  tablespace \"") + sTablespace + u'"';
    return s;
}

// ---- Db2

void TDesignOptionDB2::Init(TKqExConnection &Connection, const QString &sFullTableName)
{
    // Filled before Load, which can only take over tablespace names found in this list.
    ssTablespaces = QStringList { QString() }
        + FirstColumn(Connection, QStringLiteral("select TBSPACE from SYSIBM.SYSTABLESPACES order by TBSPACE"));
    if (!sFullTableName.isEmpty())
        Load(Connection, sFullTableName);
}

void TDesignOptionDB2::Load(TKqExConnection &Connection, const QString &sFullTableName)
{
    const auto row = TableRow(Connection,
        QStringLiteral("select * from SYSIBM.SYSTABLES where CREATOR=:SCHEMA_NAME and NAME=:TABLE_NAME"),
        sFullTableName);
    if (!row)
        return;
    // Each reading stands alone: a column the catalog lacks leaves its
    // control as it was.
    const auto read = [&](const char *pField, const std::function<void(const QString &)> &Apply) {
        // A null value is still applied, as an empty text, and so clears its field; only an absent
        // column leaves the field alone. Trimming and upper-casing here let the compression
        // letters below be compared exactly.
        const TField *pValue = row->FindField(QString::fromLatin1(pField));
        if (pValue)
            Apply(pValue->IsNull() ? QString() : pValue->AsString().trimmed().toUpper());
        else
            Connection.Logger().WriteDebug(QStringLiteral("Db2 table options : no column ") + QLatin1String(pField));
    };
    read("TBSPACE", [&](const QString &s) { sTableSpace = Entry(ssTablespaces, s); });
    read("INDEX_TBSPACE", [&](const QString &s) { sIndexTableSpace = Entry(ssTablespaces, s); });
    read("LONG_TBSPACE", [&](const QString &s) { sLongTableSpace = Entry(ssTablespaces, s); });
    // One letter carries two flags: "R" sets bCompress, "V" sets bValueCompression and "B" sets
    // both. Anything else, null included, clears both.
    read("COMPRESSION", [&](const QString &s) {
        bCompress = s == QLatin1String("R") || s == QLatin1String("B");
        bValueCompression = s == QLatin1String("V") || s == QLatin1String("B");
    });
}

QString TDesignOptionDB2::GetOuterOption() const
{
    // A flag that is off writes nothing instead of a "no" clause, which leaves that setting to the
    // server's default.
    return Line(QStringLiteral("  in "), sTableSpace) + Line(QStringLiteral("  index in "), sIndexTableSpace)
        + Line(QStringLiteral("  long in "), sLongTableSpace) + (bCompress ? QStringLiteral("  compress yes\r") : QString())
        + (bValueCompression ? QStringLiteral("  value compression\r") : QString());
}

// ---- PostgreSQL

const QStringList &TDesignOptionPostgreSQL::ParameterNames()
{
    // The position in this list is the key to ssValues: the value at index i belongs to the name
    // at index i. fillfactor has to stay first, because GetOuterOption writes index 0 ahead of
    // autovacuum_enabled and the others after it.
    static const QStringList names { QStringLiteral("fillfactor"), QStringLiteral("autovacuum_vacuum_threshold"),
        QStringLiteral("autovacuum_vacuum_scale_factor"), QStringLiteral("autovacuum_analyze_threshold"),
        QStringLiteral("autovacuum_analyze_scale_factor"), QStringLiteral("autovacuum_vacuum_cost_delay"),
        QStringLiteral("autovacuum_vacuum_cost_limit"), QStringLiteral("autovacuum_freeze_min_age"),
        QStringLiteral("autovacuum_freeze_max_age"), QStringLiteral("autovacuum_freeze_table_age") };
    return names;
}

void TDesignOptionPostgreSQL::Init(TKqExConnection &Connection, const QString &sFullTableName)
{
    ssTablespaces = QStringList { QString() }
        + FirstColumn(Connection, QStringLiteral("select spcname from pg_tablespace order by spcname"));
    if (!sFullTableName.isEmpty())
        Load(Connection, sFullTableName);
}

void TDesignOptionPostgreSQL::Load(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString s, t;
    Connection.SepalateFullObjectName(sFullTableName, s, t);
    // The current schema is passed only when the name has none: "orders" is looked up there, while
    // "sales.orders" passes an empty text and keeps "sales". The join to pg_tables limits the
    // match to tables and gives the tablespace by name, where pg_class holds only its oid.
    const auto row = TableRow(Connection,
        QStringLiteral("select   ns.nspname   , c.*   , t.tablespace from   pg_catalog.pg_class c   inner join "
                       "pg_catalog.pg_namespace ns     on ns.oid = c.relnamespace   inner join pg_tables t     on "
                       "t.schemaname = ns.nspname     and t.tablename = c.relname where   ns.nspname = :SCHEMA_NAME   "
                       "and c.relname = :TABLE_NAME "),
        sFullTableName, QStringLiteral("SCHEMA_NAME"), s.isEmpty() ? Connection.GetCurrentSchema() : QString());
    if (!row)
        return;
    // pg_tables has null here for a table in the database's default tablespace, which ends as an
    // empty field and no clause.
    sTableSpace = Entry(ssTablespaces, Text(*row, QStringLiteral("tablespace")).trimmed());
    ReadRelOptions(Text(*row, QStringLiteral("reloptions")));
}

void TDesignOptionPostgreSQL::ReadRelOptions(const QString &sRelOptions)
{
    // Reset before the early return, so a table without reloptions also clears values from an
    // earlier load. The size must match ParameterNames, since GetOuterOption reads an entry for
    // each name.
    ssValues = QStringList(ParameterNames().size());
    sAutovacuumEnabled.clear();
    if (!sRelOptions.startsWith(u'{') || !sRelOptions.endsWith(u'}'))
        return;
    // The text is an array such as {fillfactor=70,autovacuum_enabled=false}. Without its braces it
    // splits into two items: "70" goes to ssValues[0], and the second sets sAutovacuumEnabled to
    // "False".
    for (const QString &sItem : sRelOptions.mid(1, sRelOptions.size() - 2).split(u',')) {
        const qsizetype nEq = sItem.indexOf(u'=');
        // With no equals sign nEq is -1, and left(-1) returns the whole item, so the name is still
        // found and its value is empty.
        const QString sName = sItem.left(nEq).trimmed();
        const QString sValue = nEq < 0 ? QString() : sItem.mid(nEq + 1);
        if (sName == QLatin1String("autovacuum_enabled")) {
            if (sValue.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                sAutovacuumEnabled = QStringLiteral("False");
            else if (sValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                sAutovacuumEnabled = QStringLiteral("True");
        } else if (const qsizetype i = ParameterNames().indexOf(sName); i >= 0)
            ssValues[i] = sValue;
    }
}

QString TDesignOptionPostgreSQL::GetOuterOption() const
{
    QString sItems;
    const auto add = [&](const QString &sName, const QString &sValue) {
        // Each item starts with a six-character separator, four spaces, a comma and a space; the
        // code below relies on that length.
        if (!sValue.isEmpty())
            sItems += QStringLiteral("    , ") + sName + u'=' + sValue + u'\r';
    };
    add(ParameterNames().at(0), ssValues.at(0));
    add(QStringLiteral("autovacuum_enabled"), sAutovacuumEnabled.toLower());
    for (int i = 1; i < ParameterNames().size(); ++i)
        add(ParameterNames().at(i), ssValues.at(i));
    QString s;
    // mid(6) cuts the separator from the first item, and the four spaces after the opening
    // parenthesis restore its indent. With 70 and "False" the lines inside are "fillfactor=70" and
    // ", autovacuum_enabled=false".
    if (!sItems.isEmpty())
        s = QStringLiteral("  with (\r    ") + sItems.mid(6) + QStringLiteral("  )\r");
    return s + Line(QStringLiteral("  tablespace "), sTableSpace);
}

// ---- MySQL

const QStringList &TDesignOptionMySQL::RowFormats()
{
    static const QStringList list { QString(), QStringLiteral("DEFAULT"), QStringLiteral("DYNAMIC"),
        QStringLiteral("FIXED"), QStringLiteral("COMPRESSED"), QStringLiteral("REDUNDANT"), QStringLiteral("COMPACT") };
    return list;
}

void TDesignOptionMySQL::Init(TKqExConnection &Connection, const QString &sFullTableName)
{
    // A failed list ends that list; the frame stays usable.
    const auto readList = [&](const QString &sSql, const QString &sField, const QString &sSupport) {
        // The empty entry is there before the query runs, so a failed query still returns a usable
        // list, with any rows read up to the failure.
        QStringList ssList { QString() };
        try {
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet(sSql);
            for (; !dataSet->Eof(); dataSet->Next()) {
                // Engines the server reports as not supported are left out, as a table could not
                // be made with them. An empty sSupport turns this test off, as for the collations.
                if (!sSupport.isEmpty()
                    && Text(*dataSet, sSupport).compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0)
                    continue;
                ssList << Text(*dataSet, sField);
            }
        } catch (const EVelqError &e) {
            Connection.Logger().WriteError(QStringLiteral("MySQL table options : ") + e.Message());
        }
        return ssList;
    };
    ssEngines = readList(QStringLiteral("show engines"), QStringLiteral("Engine"), QStringLiteral("Support"));
    ssCollations = readList(QStringLiteral("show collation"), QStringLiteral("Collation"), QString());
    // Load runs outside the catch above, so its errors reach the caller. If a list failed, the
    // table's engine or collation may not be found in it and then stays empty.
    if (!sFullTableName.isEmpty())
        Load(Connection, sFullTableName);
}

void TDesignOptionMySQL::Load(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString s, t;
    Connection.SepalateFullObjectName(sFullTableName, s, t);
    // A name without a database is the connection's own database.
    const QString sDatabase = s.isEmpty() ? Connection.Query1(QStringLiteral("select database()")) : QString();
    const auto row = TableRow(Connection,
        QStringLiteral("select * from information_schema.`TABLES` where TABLE_SCHEMA=:TABLE_SCHEMA and "
                       "TABLE_NAME=:TABLE_NAME"),
        sFullTableName, QStringLiteral("TABLE_SCHEMA"), sDatabase);
    if (!row)
        return;
    sEngine = Entry(ssEngines, Text(*row, QStringLiteral("ENGINE")));
    // The row format the table was made with: the one the server reports is
    // its default when none was given, and naming it would change the table.
    static const QRegularExpression given(
        QStringLiteral("(?:^|\\s)row_format=(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    // From "row_format=COMPRESSED KEY_BLOCK_SIZE=8" the capture is "COMPRESSED", ending at the
    // space. The start-or-space test before the name stops a match inside a longer option name.
    const auto match = given.match(Text(*row, QStringLiteral("CREATE_OPTIONS")));
    sRowFormat = match.hasMatch() ? Entry(RowFormats(), match.captured(1)) : QString();
    // Null for a table without an auto-increment column, which gives an empty field and no clause.
    sAutoIncrement = Text(*row, QStringLiteral("AUTO_INCREMENT"));
    sCollate = Entry(ssCollations, Text(*row, QStringLiteral("TABLE_COLLATION")));
}

QString TDesignOptionMySQL::GetOuterOption() const
{
    // With engine "InnoDB", counter "101" and the rest empty, this gives two lines: "engine
    // InnoDB" and "auto_increment 101". MySQL accepts these options without an equals sign.
    return Line(QStringLiteral("  engine "), sEngine) + Line(QStringLiteral("  row_format "), sRowFormat)
        + Line(QStringLiteral("  auto_increment "), sAutoIncrement) + Line(QStringLiteral("  collate "), sCollate);
}
