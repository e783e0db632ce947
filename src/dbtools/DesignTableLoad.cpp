/*
 * Reads an existing table from the catalog into a TDesignTableDefinition, whose columns, indexes,
 * checks and foreign keys are grids of text cells addressed by position. LoadDesignTable splits
 * the table name first, because the readers filter by the schema and table stored in the
 * definition. The connection's general lists then fill the grids, and product-specific queries
 * correct or complete rows found by name, so they must come second. A change to the cell order in
 * one place has to be followed in every reader that uses the same grid. DesignRuleLists stands
 * apart and supplies the foreign key rules to choose from.
 */
#include "dbtools/DesignTableLoad.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TriggerList.h"
#include "sql/SqlTextQueries.h"

#include <QHash>

namespace {

QString Literal(const QString &s)
{
    return u'\'' + EscapeSqlQuote(s) + u'\'';
}

// Asks the catalog only for Oracle and DB2; for other products the flag keeps its initial value.
// An empty answer, as for a table not found, compares as not temporary.
void ReadTemporary(TKqExConnection &c, TDesignProduct Product, TDesignTableDefinition &d)
{
    if (Product == dpOracle)
        d.bTemporary = c.Query1(QStringLiteral("select TEMPORARY from ALL_TABLES where OWNER=") + Literal(d.sSchema)
                           + QStringLiteral(" and TABLE_NAME=") + Literal(d.sTableName))
            == QLatin1String("Y");
    else if (Product == dpDB2)
        d.bTemporary = c.Query1(QStringLiteral("select TYPE from SYSCAT.TABLES where TABSCHEMA=") + Literal(d.sSchema)
                           + QStringLiteral(" and TABNAME=") + Literal(d.sTableName))
            == QLatin1String("G");
}

void ReadColumns(TKqExConnection &c, TDesignProduct Product, const QString &O, TDesignTableDefinition &d)
{
    const std::unique_ptr<TColumnList> columns = c.CreateTableColumnDetailList(O);
    const std::unique_ptr<TCommentDictionary> comments = c.VendorOp()->CreateTableColumnComment(c, O);
    // The key comes as one comma-separated text in key order, and that order is what the key cell
    // records. For the key "B,A", column B gets 1 and column A gets 2, while a column outside the
    // key gets an empty cell.
    const QStringList ssKeys = c.GetTablePrimaryKey(O).split(u',', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < columns->Count(); ++i) {
        const auto column = columns->GetColumnInfo(i);
        const QString &sName = column->Name();
        const qsizetype nKey = ssKeys.indexOf(sName);
        // SQL Server fills these columns itself and refuses an explicit value, so the last cell
        // stays empty and nothing is copied from the old table. "timestamp" is its older word for
        // the same type.
        const bool bRowVersion = Product == dpSQLServer
            && (column->DataType().compare(QLatin1String("rowversion"), Qt::CaseInsensitive) == 0
                || column->DataType().compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0);
        // The cells are, in order: name, type, not null, place in the key, default, extra clause,
        // comment, and the expression that supplies the old value. The product-specific readers
        // below rewrite cells 1, 2, 4, 5 and 7 by these numbers.
        d.lstColumns.append({ sName, column->DataType(),
            column->IsNotNull() ? QStringLiteral("1") : QStringLiteral("0"),
            nKey >= 0 ? QString::number(nKey + 1) : QString(), column->DefalutValue(), QString(),
            comments ? comments->Get(sName) : QString(),
            bRowVersion ? QString() : QStringLiteral("org.") + c.SafedIdentifier(sName) });
        // Holds every column, including those without a copy expression, and keeps the name
        // unquoted, unlike the last cell above.
        d.ssOldColumns << QStringLiteral("org.") + sName;
    }
}

// The row of a grid whose first cell is sName; null for none.
QStringList *RowNamed(QList<QStringList> &lstRows, const QString &sName)
{
    // The comparison is case-sensitive and the first match wins. The pointer leads into the list
    // itself, so writing through it changes the grid, and it must not be kept across an append,
    // which may move the rows.
    for (QStringList &row : lstRows) {
        if (row.value(0) == sName)
            return &row;
    }
    return nullptr;
}

// The identity options of a sequence that differ from what PostgreSQL
// takes by default for the column's type.
QString IdentityOptions(const TDataSet &Rows, const QString &sTypeName)
{
    const auto value = [&](const char *pField) {
        return Rows.FieldByName(QLatin1String(pField))->AsString();
    };
    // The sign of the increment decides the defaults. An ascending sequence runs from 1 to the
    // type's maximum, a descending one from -1 down to the type's minimum.
    const qint64 nIncrement = value("seqincrement").toLongLong();
    const QString sTypeMax = sTypeName == QLatin1String("int2") ? QStringLiteral("32767")
        : sTypeName == QLatin1String("int4")                    ? QStringLiteral("2147483647")
                                                                : QStringLiteral("9223372036854775807");
    const QString sTypeMin = sTypeName == QLatin1String("int2") ? QStringLiteral("-32768")
        : sTypeName == QLatin1String("int4")                    ? QStringLiteral("-2147483648")
                                                                : QStringLiteral("-9223372036854775808");
    const QString sMin = nIncrement > 0 ? QStringLiteral("1") : sTypeMin;
    const QString sMax = nIncrement > 0 ? sTypeMax : QStringLiteral("-1");
    QStringList options;
    // The start is compared with the sequence's actual bound, not the default one, since
    // PostgreSQL starts at that bound when no start is given. An ascending sequence with minimum
    // 10 and start 10 therefore needs only "minvalue 10".
    if (value("seqstart") != (nIncrement > 0 ? value("seqmin") : value("seqmax")))
        options << QStringLiteral("start with ") + value("seqstart");
    if (nIncrement != 1)
        options << QStringLiteral("increment by ") + QString::number(nIncrement);
    if (value("seqmin") != sMin)
        options << QStringLiteral("minvalue ") + value("seqmin");
    if (value("seqmax") != sMax)
        options << QStringLiteral("maxvalue ") + value("seqmax");
    if (value("seqcache") != QLatin1String("1"))
        options << QStringLiteral("cache ") + value("seqcache");
    if (Rows.FieldByName(QStringLiteral("seqcycle"))->AsBoolean())
        options << QStringLiteral("cycle");
    // An int4 identity with start 100, increment 5 and otherwise default values gives " (start
    // with 100 increment by 5)". With nothing to state the result is empty, because an empty pair
    // of brackets would not be valid.
    return options.isEmpty() ? QString() : QStringLiteral(" (") + options.join(u' ') + u')';
}

// What the column list of PostgreSQL leaves out: identity columns, and the
// real type and expression of generated columns (which take no old value).
void ReadPostgreSQLColumns(TKqExConnection &c, const QString &O, TDesignTableDefinition &d)
{
    // The sequence behind an identity column is found through its internal dependency on that
    // column; generated columns get nulls in the sequence fields. Ordinary columns are filtered
    // out at the end, so their rows stay as ReadColumns left them.
    const std::unique_ptr<TDataSet> Rows = c.CreateResultSet(
        QStringLiteral("select a.attname, format_type(a.atttypid, a.atttypmod) as typetext, t.typname, a.attidentity, "
                       "a.attgenerated, pg_get_expr(ad.adbin, ad.adrelid) as expr, s.seqstart, s.seqincrement, "
                       "s.seqmin, s.seqmax, s.seqcache, s.seqcycle from pg_catalog.pg_attribute a join "
                       "pg_catalog.pg_type t on t.oid = a.atttypid left join pg_catalog.pg_attrdef ad on ad.adrelid = "
                       "a.attrelid and ad.adnum = a.attnum left join pg_catalog.pg_depend dp on a.attidentity <> '' "
                       "and dp.refobjid = a.attrelid and dp.refobjsubid = a.attnum and dp.classid = "
                       "'pg_catalog.pg_class'::regclass and dp.deptype = 'i' left join pg_catalog.pg_sequence s on "
                       "s.seqrelid = dp.objid where a.attrelid = ")
        + DesignRegClass(O)
        + QStringLiteral(" and a.attnum > 0 and not a.attisdropped and (a.attidentity <> '' or "
                         "a.attgenerated <> '')"));
    for (; !Rows->Eof(); Rows->Next()) {
        QStringList *pRow = RowNamed(d.lstColumns, Rows->Fields(0)->AsString());
        if (!pRow)
            continue;
        const QString sIdentity = Rows->FieldByName(QStringLiteral("attidentity"))->AsString();
        QStringList &row = *pRow;
        if (!sIdentity.isEmpty()) {
            // The value "a" stands for GENERATED ALWAYS; the other value an identity column can
            // have is "by default".
            row[5] = QStringLiteral("generated ")
                + (sIdentity == QLatin1String("a") ? QStringLiteral("always") : QStringLiteral("by default"))
                + QStringLiteral(" as identity")
                + IdentityOptions(*Rows, Rows->FieldByName(QStringLiteral("typname"))->AsString());
            // An identity column keeps its type, default and copy expression. Only the generated
            // columns go on to the lines below.
            continue;
        }
        row[1] = Rows->FieldByName(QStringLiteral("typetext"))->AsString();
        // PostgreSQL stores a generation expression where it stores defaults, and a column can't
        // have both. The default is therefore cleared and the expression goes into the extra
        // clause.
        row[4].clear();
        row[5] = QStringLiteral("generated always as (") + Rows->FieldByName(QStringLiteral("expr"))->AsString()
            + QStringLiteral(") stored");
        row[7].clear();
    }
}

// What MySQL's column list leaves out: a collation other than the table's,
// and the type and expression of generated columns.
void ReadMySQLColumns(TKqExConnection &c, const TDesignTableDefinition &Table, QList<QStringList> &lstColumns)
{
    // The fields are read by position below, so the order of this select list matters. Without a
    // schema in the name the current database is searched.
    const std::unique_ptr<TDataSet> Rows = c.CreateResultSet(
        QStringLiteral("select c.column_name, c.column_type, c.collation_name, c.extra, c.generation_expression, "
                       "t.table_collation from information_schema.columns c join information_schema.tables t on "
                       "t.table_schema = c.table_schema and t.table_name = c.table_name where c.table_schema = ")
        + (Table.sSchema.isEmpty() ? QStringLiteral("database()") : Literal(Table.sSchema))
        + QStringLiteral(" and c.table_name = ") + Literal(Table.sTableName));
    for (; !Rows->Eof(); Rows->Next()) {
        QStringList *pRow = RowNamed(lstColumns, Rows->Fields(0)->AsString());
        if (!pRow)
            continue;
        QStringList &row = *pRow;
        const QString sCollation = Rows->Fields(2)->AsString();
        const QString sExtra = Rows->Fields(3)->AsString();
        QStringList options;
        // The collation is null for columns that hold no text. One equal to the table's is left
        // out because the column takes it over anyway.
        if (!Rows->Fields(2)->IsNull() && sCollation != Rows->Fields(5)->AsString())
            options << QStringLiteral("collate ") + sCollation;
        if (sExtra.contains(QLatin1String("GENERATED"))) {
            row[1] = Rows->Fields(1)->AsString();
            row[2] = QStringLiteral("0");
            row[4].clear();
            row[7].clear();
            options << QStringLiteral("generated always as (") + Rows->Fields(4)->AsString()
                    + (sExtra.contains(QLatin1String("STORED")) ? QStringLiteral(") stored")
                                                                : QStringLiteral(") virtual"));
        }
        // The collation is added first because MySQL wants it before the generation clause.
        // Without any option the cell keeps its content.
        if (!options.isEmpty())
            row[5] = options.join(u' ');
    }
}

// PostgreSQL's own text of each index: its columns with their order and
// expressions, and around them the access method and what follows the list
// (INCLUDE, WITH, TABLESPACE, WHERE).
void ReadPostgreSQLIndexes(TKqExConnection &c, const QString &O, QList<QStringList> &lstIndexes)
{
    const std::unique_ptr<TDataSet> Rows = c.CreateResultSet(
        QStringLiteral("select i.relname, am.amname, pg_get_indexdef(x.indexrelid) from pg_catalog.pg_index x join "
                       "pg_catalog.pg_class i on i.oid = x.indexrelid join pg_catalog.pg_am am on am.oid = i.relam "
                       "where x.indrelid = ")
        + DesignRegClass(O));
    for (; !Rows->Eof(); Rows->Next()) {
        QStringList *pRow = RowNamed(lstIndexes, Rows->Fields(0)->AsString());
        // Kind "2" marks a unique constraint, which is made again from its column list and not
        // from an index definition.
        if (!pRow || pRow->value(1) == QLatin1String("2"))
            continue;
        const QString sMethod = Rows->Fields(1)->AsString();
        const QString sDef = Rows->Fields(2)->AsString();
        // Finds the start of the column list. In "CREATE INDEX i ON s.t USING btree (a, lower(b))
        // WHERE (c > 0)" the list begins right after this text; a definition without it leaves the
        // row as it was.
        const QString sUsing = QStringLiteral(" USING ") + sMethod + QStringLiteral(" (");
        const qsizetype nStart = sDef.indexOf(sUsing);
        if (nStart < 0)
            continue;
        // The end of the column list: the bracket that closes it, outside
        // quotes.
        qsizetype i = nStart + sUsing.size();
        // Starts at 1 because the opening bracket is already behind i. Brackets inside quotes
        // don't count, and a doubled quote closes and reopens the quoted part, which does no harm.
        int nDepth = 1;
        QChar quote;
        for (; i < sDef.size() && nDepth > 0; ++i) {
            const QChar ch = sDef.at(i);
            if (!quote.isNull())
                quote = ch == quote ? QChar() : quote;
            else if (ch == u'"' || ch == u'\'')
                quote = ch;
            else if (ch == u'(')
                ++nDepth;
            else if (ch == u')')
                --nDepth;
        }
        QStringList &row = *pRow;
        // After the loop i stands one past the closing bracket, hence the i - 1. In the example
        // above this cell becomes "a, lower(b)" and the tail "WHERE (c > 0)".
        row[2] = sDef.mid(nStart + sUsing.size(), i - 1 - nStart - sUsing.size());
        const QString sTail = sDef.mid(i).trimmed();
        // btree is PostgreSQL's default method and is not written out. A gin index with the tail
        // "WITH (fastupdate=off)" gives "using gin WITH (fastupdate=off)", and a plain btree index
        // gives an empty cell.
        row[3] = (sMethod == QLatin1String("btree") ? QString() : QStringLiteral("using ") + sMethod)
            + (sTail.isEmpty() || sMethod == QLatin1String("btree") ? QString() : QStringLiteral(" ")) + sTail;
    }
}

// MySQL's index columns with their prefix lengths and order.
void ReadMySQLIndexes(TKqExConnection &c, const TDesignTableDefinition &Table, QList<QStringList> &lstIndexes)
{
    const std::unique_ptr<TDataSet> Rows = c.CreateResultSet(
        QStringLiteral("select index_name, column_name, sub_part, collation from information_schema.statistics where "
                       "table_schema = ")
        + (Table.sSchema.isEmpty() ? QStringLiteral("database()") : Literal(Table.sSchema))
        + QStringLiteral(" and table_name = ") + Literal(Table.sTableName)
        + QStringLiteral(" order by index_name, seq_in_index"));
    // Collects the columns of each index in the order of the query, which sorts by place in the
    // index. A null sub_part means the whole column is indexed. A ten-character prefix in
    // descending order, followed by id, becomes "name(10) DESC, id".
    QHash<QString, QStringList> columns;
    for (; !Rows->Eof(); Rows->Next()) {
        columns[Rows->Fields(0)->AsString()] << Rows->Fields(1)->AsString()
                + (Rows->Fields(2)->IsNull() ? QString() : u'(' + Rows->Fields(2)->AsString() + u')')
                + (Rows->Fields(3)->AsString() == QLatin1String("D") ? QStringLiteral(" DESC") : QString());
    }
    // Replaces the column list of every row with a matching name, unique constraints included. A
    // row without a match keeps the list it had.
    for (QStringList &row : lstIndexes) {
        if (columns.contains(row.value(0)))
            row[2] = columns.value(row.value(0)).join(QLatin1String(", "));
    }
}

// MySQL's constraint list has no check clauses.
void ReadMySQLChecks(TKqExConnection &c, const TDesignTableDefinition &Table, QList<QStringList> &lstChecks)
{
    const std::unique_ptr<TDataSet> Rows = c.CreateResultSet(
        QStringLiteral("select constraint_name, check_clause from information_schema.check_constraints where "
                       "constraint_schema = ")
        + (Table.sSchema.isEmpty() ? QStringLiteral("database()") : Literal(Table.sSchema))
        + QStringLiteral(" and table_name = ") + Literal(Table.sTableName));
    for (; !Rows->Eof(); Rows->Next()) {
        // A check already in the grid only gets its clause, while one not there is added, so no
        // name is listed twice.
        if (QStringList *pRow = RowNamed(lstChecks, Rows->Fields(0)->AsString()))
            (*pRow)[1] = Rows->Fields(1)->AsString();
        else
            lstChecks.append({ Rows->Fields(0)->AsString(), Rows->Fields(1)->AsString() });
    }
}

// Merges the index list and the constraint list, which overlap, into one grid of indexes, and
// fills the checks and the primary key's name. Cell 1 of an index row gives its kind: "0" plain,
// "1" unique, "2" unique constraint.
void ReadIndexes(TKqExConnection &c, TDesignProduct Product, const QString &O, TDesignTableDefinition &d)
{
    const std::unique_ptr<TIndexList> indexes = c.CreateIndexList(O);
    const std::unique_ptr<TConstraintList> constraints = c.CreateConstraintList(O);
    QStringList ssUnique;
    // This first pass over the constraints must come before the indexes, as it collects the names
    // by which that loop leaves out rows. The first primary key name found is kept.
    for (qsizetype i = 0; i < constraints->Count(); ++i) {
        const auto info = constraints->GetConstraintInfo(i);
        if (info->ConstraintType == QLatin1String("PRIMARY KEY") && d.sPkName.isEmpty())
            d.sPkName = info->ConstraintName;
        if (info->ConstraintType == QLatin1String("UNIQUE"))
            ssUnique << info->ConstraintName;
    }
    for (qsizetype i = 0; i < indexes->Count(); ++i) {
        const auto index = indexes->GetIndexInfo(i);
        const QString &sName = index->IndexName();
        // MySQL gives the primary key's index the fixed name PRIMARY. The key is already recorded
        // in the column grid, so there is no index row and the name can't be edited.
        if (Product == dpMySQL && sName == QLatin1String("PRIMARY")) {
            d.bPkNameEnabled = false;
            continue;
        }
        // On these two products the index behind the primary key bears the constraint's name.
        // Listed here, it would be made a second time beside the key.
        if ((Product == dpSQLServer || Product == dpPostgreSQL) && !d.sPkName.isEmpty() && sName == d.sPkName)
            continue;
        // The index under a unique constraint comes back with the
        // constraint; listed twice the rebuild would make the name twice.
        if (index->IsUniqueConstraint() || ssUnique.contains(sName))
            continue;
        d.lstIndexes.append({ sName, index->IsUnique() ? QStringLiteral("1") : QStringLiteral("0"),
            index->ColumnNameList(), QString() });
    }
    for (qsizetype i = 0; i < constraints->Count(); ++i) {
        const auto info = constraints->GetConstraintInfo(i);
        if (info->ConstraintType == QLatin1String("UNIQUE")) {
            if (Product == dpMySQL && info->ConstraintName == QLatin1String("PRIMARY"))
                d.bPkNameEnabled = false;
            else
                d.lstIndexes.append({ info->ConstraintName, QStringLiteral("2"), info->ConstraintContents, QString() });
        } else if (info->ConstraintType == QLatin1String("CHECK")) {
            const QString &sName = info->ConstraintName;
            if (Product == dpOracle && sName.startsWith(QLatin1String("SYS_C")))
                continue;
            // PostgreSQL can report NOT NULL as a check whose generated name starts with a digit,
            // such as 2200_16385_1_not_null. The column grid already records that property.
            if (Product == dpPostgreSQL && !sName.isEmpty() && sName.at(0) >= u'0' && sName.at(0) <= u'9')
                continue;
            d.lstChecks.append({ sName, info->ConstraintContents });
        }
    }
    if (Product == dpMySQL) {
        // A name would have no effect on a MySQL primary key, so none is kept.
        d.sPkName.clear();
        // Has to follow the loops above, since it only changes rows that are already in the grid.
        ReadMySQLIndexes(c, d, d.lstIndexes);
        ReadMySQLChecks(c, d, d.lstChecks);
    } else if (Product == dpPostgreSQL)
        ReadPostgreSQLIndexes(c, O, d.lstIndexes);
}

// Fills two grids: the keys this table holds, and the keys of other tables that refer to it.
// Beside each grid goes a TFKList of the same keys with the names as the catalog gave them, while
// the grid has them quoted.
void ReadForeignKeys(TKqExConnection &c, const QString &O, TDesignTableDefinition &d)
{
    // Names and columns go through the quoting, so a mixed-case key is made
    // again under its own name.
    // MySQL's list names a key with its database in schema mode; the key's
    // own name is the name without it.
    const bool bMySQL = DesignProductOf(c.VendorOp()) == dpMySQL;
    const auto quotedName = [&](const QString &sName) {
        QString sSchema, sBare = sName;
        if (bMySQL)
            c.SepalateFullObjectName(sName, sSchema, sBare);
        return c.SafedIdentifier(sBare);
    };
    const auto quotedColumns = [&](const QString &sColumns) { return c.SafedIdentifierCommaText(sColumns); };
    d.OrgFkList = std::make_shared<TFKList>();
    d.OrgFkPkList = std::make_shared<TFKList>();
    const std::unique_ptr<TFKList> own = c.CreateFkList(QString(), O);
    for (qsizetype i = 0; i < own->Count(); ++i) {
        const auto fk = own->GetFkInfo(i);
        // Keeps only keys whose own side is exactly this schema and table.
        if (fk->FkSchemaName != d.sSchema || fk->FkTableName != d.sTableName)
            continue;
        // The cells are: key name, this table's columns, the other table, the other table's
        // columns, delete rule, update rule. The second grid keeps this order seen from this
        // table, so there the primary key columns come first.
        d.lstFks.append({ quotedName(fk->FkName), quotedColumns(fk->FkColumns),
            c.SafedFullObjectName(fk->PkSchemaName, fk->PkTableName), quotedColumns(fk->PkColumns), fk->DeleteRule,
            fk->UpdateRule });
        d.OrgFkList->AddFkInfo(fk->FkName, fk->PkSchemaName, fk->PkTableName, fk->PkColumns, fk->FkSchemaName,
            fk->FkTableName, fk->FkColumns, fk->DeleteRule, fk->UpdateRule);
    }
    const std::unique_ptr<TFKList> referencing = c.CreateFkList(O, QString());
    for (qsizetype i = 0; i < referencing->Count(); ++i) {
        const auto fk = referencing->GetFkInfo(i);
        // A key from the table to itself belongs to the first grid. Taken again here it would be
        // created twice.
        const bool bSelf = fk->FkSchemaName == d.sSchema && fk->FkTableName == d.sTableName;
        if (bSelf || fk->PkSchemaName != d.sSchema || fk->PkTableName != d.sTableName)
            continue;
        d.lstFkPks.append({ quotedName(fk->FkName), quotedColumns(fk->PkColumns),
            c.SafedFullObjectName(fk->FkSchemaName, fk->FkTableName), quotedColumns(fk->FkColumns), fk->DeleteRule,
            fk->UpdateRule });
        d.OrgFkPkList->AddFkInfo(fk->FkName, fk->PkSchemaName, fk->PkTableName, fk->PkColumns, fk->FkSchemaName,
            fk->FkTableName, fk->FkColumns, fk->DeleteRule, fk->UpdateRule);
    }
}

// The catalog's trigger list of these products is empty: read from their
// own tables, so the rebuild makes the triggers again instead of dropping
// them with the old table.
void ReadSQLiteTriggers(TKqExConnection &c, TDesignTableDefinition &d)
{
    // SQLite keeps the complete CREATE TRIGGER text in sqlite_master, so it can be used as it is.
    const std::unique_ptr<TDataSet> dataSet
        = c.CreateResultSet(QStringLiteral("select name, sql from sqlite_master where type = 'trigger' and tbl_name = ")
            + Literal(d.sTableName) + QStringLiteral(" order by name"));
    for (; !dataSet->Eof(); dataSet->Next()) {
        // Names and sources are parallel lists: entry n of one belongs to entry n of the other, so
        // each trigger must add to both.
        d.ssTriggerNames << dataSet->Fields(0)->AsString();
        d.ssTriggerSources << dataSet->Fields(1)->AsString();
    }
}

// The events of a Firebird trigger type; empty for one not known here.
QString FirebirdTriggerType(int nType)
{
    // In this table an odd number is a BEFORE trigger and the even number after it the AFTER
    // trigger for the same events.
    static const QHash<int, QString> types { { 1, QStringLiteral("BEFORE INSERT") },
        { 2, QStringLiteral("AFTER INSERT") }, { 3, QStringLiteral("BEFORE UPDATE") },
        { 4, QStringLiteral("AFTER UPDATE") }, { 5, QStringLiteral("BEFORE DELETE") },
        { 6, QStringLiteral("AFTER DELETE") }, { 17, QStringLiteral("BEFORE INSERT OR UPDATE") },
        { 18, QStringLiteral("AFTER INSERT OR UPDATE") }, { 25, QStringLiteral("BEFORE INSERT OR DELETE") },
        { 26, QStringLiteral("AFTER INSERT OR DELETE") }, { 27, QStringLiteral("BEFORE UPDATE OR DELETE") },
        { 28, QStringLiteral("AFTER UPDATE OR DELETE") }, { 113, QStringLiteral("BEFORE INSERT OR UPDATE OR DELETE") },
        { 114, QStringLiteral("AFTER INSERT OR UPDATE OR DELETE") } };
    // A number not in the table gives an empty text. So does a type that could not be read as a
    // number, since toInt() then returns 0.
    return types.value(nType);
}

void ReadFirebirdTriggers(TKqExConnection &c, TDesignTableDefinition &d)
{
    // The name is trimmed because Firebird pads its catalog names with blanks. Triggers the system
    // made itself are left out, as they are not the user's to create again.
    const std::unique_ptr<TDataSet> dataSet = c.CreateResultSet(
        QStringLiteral("select trim(rdb$trigger_name), rdb$trigger_type, rdb$trigger_sequence, rdb$trigger_inactive, "
                       "rdb$trigger_source from rdb$triggers where rdb$relation_name = ")
        + Literal(d.sTableName)
        + QStringLiteral(" and coalesce(rdb$system_flag, 0) = 0 order by rdb$trigger_sequence, rdb$trigger_name"));
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sName = dataSet->Fields(0)->AsString();
        const QString sType = FirebirdTriggerType(dataSet->Fields(1)->AsString().toInt());
        // The catalog stores only the part after the header, so the header is put together below,
        // for example: CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0, followed by this
        // body.
        const QString sBody = dataSet->Fields(4)->AsString();
        // The name is added even when the source stays empty, which keeps the two lists in step.
        d.ssTriggerNames << sName;
        // A trigger whose type is not known here gets no source: the run
        // then names it as one it cannot make again.
        d.ssTriggerSources << (sType.isEmpty() || sBody.trimmed().isEmpty()
                ? QString()
                : QStringLiteral("CREATE TRIGGER ") + c.SafedIdentifier(sName) + QStringLiteral(" FOR ")
                    + c.SafedIdentifier(d.sTableName)
                    + (dataSet->Fields(3)->AsString() == QLatin1String("1") ? QStringLiteral(" INACTIVE ")
                                                                            : QStringLiteral(" ACTIVE "))
                    + sType + QStringLiteral(" POSITION ") + dataSet->Fields(2)->AsString() + u'\r' + sBody);
    }
}

// Fills the trigger names and sources, using a different way to the source text for each product.
void ReadTriggers(TKqExConnection &c, TDesignProduct Product, const QString &O, TDesignTableDefinition &d)
{
    if (Product == dpSQLite) {
        ReadSQLiteTriggers(c, d);
        return;
    }
    if (Product == dpFirebird) {
        ReadFirebirdTriggers(c, d);
        return;
    }
    // TriggerList() and GetTriggerInfo() are read with the same index, so both must describe the
    // same trigger at each position.
    const std::unique_ptr<TTriggerList> triggers = c.CreateTriggerList(O);
    for (qsizetype i = 0; i < triggers->Count(); ++i) {
        const auto trigger = triggers->GetTriggerInfo(i);
        QString sSource;
        if (Product == dpPostgreSQL) {
            // The product's object source has no trigger text; without one
            // the rebuild would drop the trigger silently.
            const QString sSchema
                = trigger->TargetSchemaName.isEmpty() ? c.GetCurrentSchema() : trigger->TargetSchemaName;
            // A trigger name is unique only within its table in PostgreSQL, so the query also
            // needs the schema and the table. pg_get_triggerdef returns the complete statement.
            sSource = c.Query1(QStringLiteral("select pg_get_triggerdef(t.oid) from pg_catalog.pg_trigger t inner join "
                                              "pg_catalog.pg_class c on c.oid = t.tgrelid inner join "
                                              "pg_catalog.pg_namespace ns on ns.oid = c.relnamespace where ns.nspname = ")
                + Literal(sSchema) + QStringLiteral(" and c.relname = ") + Literal(trigger->TargetTableName)
                + QStringLiteral(" and t.tgname = ") + Literal(trigger->TriggerName));
        } else if (Product == dpMySQL) {
            // Likewise: the server keeps the whole statement.
            const std::unique_ptr<TDataSet> dataSet
                = c.CreateResultSet(QStringLiteral("show create trigger ") + triggers->TriggerList().Strings(i));
            // Without a row or without this column the source stays empty and no error is raised.
            if (!dataSet->Eof())
                if (const TField *pField = dataSet->FindField(QStringLiteral("SQL Original Statement")))
                    sSource = pField->AsString();
        } else
            sSource = c.GetSource(triggers->TriggerList().Strings(i), QStringLiteral("TRIGGER"), QStringLiteral("0"));
        // Added also when empty, so that a trigger without readable text still appears under its
        // name.
        d.ssTriggerSources << sSource;
        d.ssTriggerNames << triggers->TriggerList().Strings(i);
    }
}

} // namespace

// Gives the foreign key rules to choose from. For a new table they are whole clauses in lower
// case, whatever the product; for an existing one they are bare rule names, limited by product.
// The first entry of each filled list is empty and stands for no rule.
TDesignRuleLists DesignRuleLists(TDesignProduct Product, bool bNewTable)
{
    TDesignRuleLists lists;
    if (bNewTable) {
        const auto phrases = [](const QString &sWord) {
            // The word "on delete" gives an empty entry, then "on delete no action", "on delete
            // cascade" and so on.
            QStringList ssRules { QString() };
            for (const char *pRule : { "no action", "cascade", "set null", "set default" })
                ssRules << sWord + u' ' + QLatin1String(pRule);
            return ssRules;
        };
        lists.ssDeleteRules = phrases(QStringLiteral("on delete"));
        lists.ssUpdateRules = phrases(QStringLiteral("on update"));
        return lists;
    }
    const QStringList ssAll { QString(), QStringLiteral("NO ACTION"), QStringLiteral("RESTRICT"),
        QStringLiteral("CASCADE"), QStringLiteral("SET NULL"), QStringLiteral("SET DEFAULT") };
    switch (Product) {
    case dpOracle:
        lists.ssDeleteRules = { QString(), QStringLiteral("CASCADE") };
        // Oracle has no ON UPDATE clause, so the update list stays empty as well.
        lists.bUpdateColumn = false;
        break;
    case dpDB2:
        lists.ssDeleteRules = ssAll;
        // DB2 accepts only these two actions for an update.
        lists.ssUpdateRules = { QString(), QStringLiteral("NO ACTION"), QStringLiteral("RESTRICT") };
        break;
    default:
        lists.ssDeleteRules = ssAll;
        lists.ssUpdateRules = ssAll;
    }
    return lists;
}

// Reads everything the designer needs about one table. Nothing is caught here, so a failing
// catalog query ends the load and the caller gets the exception instead of a partly filled
// definition.
TDesignTableDefinition LoadDesignTable(TKqExConnection &Connection, const QString &sOrgFullTableName)
{
    TKqExConnection &c = Connection;
    const TDesignProduct product = DesignProductOf(c.VendorOp());
    const QString &O = sOrgFullTableName;
    TDesignTableDefinition d;
    // Must come first: the queries and the foreign key filter below take the schema and table from
    // d.
    c.SepalateFullObjectName(O, d.sSchema, d.sTableName);
    ReadTemporary(c, product, d);
    if (c.VendorOp()) {
        // The comment list may be null, in which case the table comment stays empty.
        if (const auto comments = c.VendorOp()->CreateTableCommentList(c, d.sSchema))
            d.sTableComment = comments->Get(O);
    }
    ReadColumns(c, product, O, d);
    // These readers look up the rows by column name, so ReadColumns has to have filled the grid
    // before.
    if (product == dpPostgreSQL)
        ReadPostgreSQLColumns(c, O, d);
    else if (product == dpMySQL)
        ReadMySQLColumns(c, d, d.lstColumns);
    ReadIndexes(c, product, O, d);
    ReadForeignKeys(c, O, d);
    ReadTriggers(c, product, O, d);
    return d;
}
