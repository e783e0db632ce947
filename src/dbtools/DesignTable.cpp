/*
 * Generates the ordered SQL statements that create a table from its design, or rebuild an existing
 * table by making a new one, copying the rows and putting it in the old one's place. CreateDDL
 * sets up a TBuild, whose Run calls the stages in order, and they append to one shared list. An
 * empty old table name means a plain create. In a rebuild MySQL swaps the two names and drops the
 * old table last, while the other products drop it before the rename. Statements carry flags,
 * their stage title and, where needed, the statements that take them back; none of them is run
 * here.
 */
#include "dbtools/DesignTable.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/FKList.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLServerCE.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "sql/SqlScanner.h"
#include "sql/SqlTextQueries.h"

#include <QRegularExpression>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Stage titles of the statement list.
const QString kTitleCreate = QStringLiteral("新テーブルの作成");
const QString kTitleCopy = QStringLiteral("新テーブルへデータ投入");
const QString kTitleDropFk = QStringLiteral("元テーブルに関連する外部キー削除");
const QString kTitleDrop = QStringLiteral("元テーブルの削除");
const QString kTitleRename = QStringLiteral("新テーブルをリネームして元テーブル名に変更");
const QString kTitleIndex = QStringLiteral("インデックスとユニーク制約の作成");
const QString kTitlePk = QStringLiteral("主キーの作成");
const QString kTitleComment = QStringLiteral("コメントの作成");
const QString kTitleCheck = QStringLiteral("制約の作成");
const QString kTitleFk = QStringLiteral("外部キーの作成");
const QString kTitleOther = QStringLiteral("その他のDDL");
const QString kTitleDropDependents = QStringLiteral("元テーブルに依存するオブジェクトの削除");
const QString kTitleDependents = QStringLiteral("元テーブルに依存していたオブジェクトの再作成");

// "name=value" split at the first "=".
void SplitEntry(const QString &sEntry, QString &sName, QString &sValue)
{
    // Later "=" signs stay in the value: "ck=a=1" gives the name "ck" and the value "a=1". Without
    // a "=" the whole entry is the name and the value is empty.
    const qsizetype n = sEntry.indexOf(u'=');
    sName = n < 0 ? sEntry : sEntry.left(n);
    sValue = n < 0 ? QString() : sEntry.mid(n + 1);
}

// An identity column of PostgreSQL, from its column DDL.
bool IsIdentityOption(const QString &sOption, bool bAlways)
{
    static const QRegularExpression always(
        QStringLiteral("generated\\s+always\\s+as\\s+identity"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression any(
        QStringLiteral("\\bas\\s+identity\\b"), QRegularExpression::CaseInsensitiveOption);
    // "generated by default as identity" matches just the wider pattern, "generated always as
    // identity" matches both. The difference matters to CopyRows, where the second kind needs an
    // extra clause.
    return (bAlways ? always : any).match(sOption).hasMatch();
}

bool IsSerialType(const QString &sDataType)
{
    return sDataType.compare(QLatin1String("Serial"), Qt::CaseInsensitive) == 0
        || sDataType.compare(QLatin1String("Bigserial"), Qt::CaseInsensitive) == 0;
}

// The rule clause of a foreign key ("" for none), each line ended by CR.
QString RuleClause(const QString &sRule, const QString &sClause)
{
    // The rule "cascade" with the clause "  on delete " becomes "  on delete cascade" and a CR. A
    // rule that StartsWithOnClause accepts is only indented, so the clause is not written twice.
    if (sRule.isEmpty())
        return QString();
    return (StartsWithOnClause(sRule) ? QStringLiteral("  ") : sClause) + sRule + u'\r';
}

} // namespace

// Tries the vendor classes in turn and takes the first that fits, so a class derived from a listed
// one counts as that product. A null pointer fails each cast and ends as dpOther.
TDesignProduct DesignProductOf(const TDBVendorOp *VendorOp)
{
    if (dynamic_cast<const TDBVendorOp_Oracle *>(VendorOp))
        return dpOracle;
    if (dynamic_cast<const TDBVendorOp_DB2 *>(VendorOp))
        return dpDB2;
    if (dynamic_cast<const TDBVendorOp_SQLServer *>(VendorOp))
        return dpSQLServer;
    if (dynamic_cast<const TDBVendorOp_SQLServerCE *>(VendorOp))
        return dpSQLServerCE;
    if (dynamic_cast<const TDBVendorOp_PostgreSQL *>(VendorOp))
        return dpPostgreSQL;
    if (dynamic_cast<const TDBVendorOp_MySQL *>(VendorOp))
        return dpMySQL;
    if (dynamic_cast<const TDBVendorOp_SQLite *>(VendorOp))
        return dpSQLite;
    if (dynamic_cast<const TDBVendorOp_IB_FB *>(VendorOp))
        return dpFirebird;
    return dpOther;
}

// One generation: the list being built and the names it needs.
class TDesignTable::TBuild
{
public:
    explicit TBuild(const TDesignTable &Owner)
        : d(Owner)
        , c(*Owner.m_Connection)
        , product(Owner.Product())
        , N(Owner.m_Entity->PName())
        , T(Owner.m_sTempFullTableName)
        , O(Owner.m_sOrgFullTableName)
    {
        // Splits the final name into schema S and bare name B, for statements that take the two
        // apart or accept no schema.
        c.SepalateFullObjectName(N, S, B);
    }

    void Run();

    TDesignDDLList lines;

private:
    // Adds an empty line and a "-- title" line, both with the flags and stage of a new
    // TDesignDDLLine, and then remembers the title. Each Add that follows stamps it on its
    // statement, so Stage has to come before the first Add of a stage.
    void Stage(const QString &sTitle)
    {
        TDesignDDLLine line;
        lines.append(line);
        line.sText = QStringLiteral("-- ") + sTitle;
        lines.append(line);
        sStage = sTitle;
    }
    // Returns the new entry inside the list, so that the caller can attach undo or restore
    // statements. Use the reference before the next append, which may move the entries.
    TDesignDDLLine &Add(const QString &sSql, int nFlags, const QString &sObject = QString())
    {
        TDesignDDLLine line;
        line.sText = sSql;
        line.nFlags = nFlags;
        line.sStage = sStage;
        line.sObject = sObject;
        lines.append(line);
        return lines.last();
    }
    // The statements that make the table whole again in a rebuild: they stop
    // the run where it can go back, else their errors are only recorded.
    int AfterFlags() const
    {
        // A PostgreSQL rebuild gets dfNewTableFilled alone and stops at an error. An Oracle
        // rebuild, or a plain create on whatever product, also gets dfContinueOnError.
        return !O.isEmpty() && d.CanGoBack() ? dfNewTableFilled : dfNewTableFilled | dfContinueOnError;
    }
    // MySQL triggers name their table without its database: they are made in
    // it, and the session goes back after.
    QStringList InSchema(const QString &sSchema, const QStringList &ssSql) const
    {
        // With the trigger in "sales" and the session in "main", the list becomes use sales, the
        // statements, use main. It comes back unchanged for other products, when either schema is
        // empty, or when both are the same.
        if (product != dpMySQL || sSchema.isEmpty() || d.m_sSessionSchema.isEmpty() || sSchema == d.m_sSessionSchema)
            return ssSql;
        return QStringList { QStringLiteral("use ") + c.SafedIdentifier(sSchema) } + ssSql
            + QStringList { QStringLiteral("use ") + c.SafedIdentifier(d.m_sSessionSchema) };
    }
    QString Literal(const QString &s) const
    {
        return c.VendorOp() ? c.VendorOp()->QuoteSqlString(s) : u'\'' + EscapeSqlQuote(s) + u'\'';
    }

    QString ProductName() const
    {
        // The name only goes into the message of an error about to be raised, so a failure to read
        // it is logged and a general phrase used instead of hiding that error.
        try {
            return c.GetRDBMSName();
        } catch (const std::exception &e) {
            c.Logger().Write(QStringLiteral("Product name : ") + QString::fromUtf8(e.what()));
            return QStringLiteral("This database");
        }
    }
    void CopyRows();
    void DropForeignKeys();
    QString ConstraintName(const QString &sFkName) const;
    QString AddForeignKey(const TFKInfo &Fk) const;
    void DropOrgTriggers();
    QStringList OrgTriggerStatements(const TDesignOrgTrigger &Trigger) const;
    void DropDependents();
    QString OldTableName() const;
    void Swap();
    void Rename();
    void RenameIdentitySequences();
    void OtherStatements();
    QString FurtherObjectName(const QString &sSql) const;
    void MakeDependents();
    void SetSerialSequences();
    void Indexes();
    void PrimaryKey();
    void Comments();
    void Checks();
    void ForeignKeys();

    // References, not copies: the table design and its connection must outlive the build.
    // CreateDDL keeps the build as a local variable, so they do.
    const TDesignTable &d;
    TKqExConnection &c;
    const TDesignProduct product;
    // N is the table's final name, T the name it is created under and O the old table's name,
    // empty for a plain create. When T equals N the new table already has its final name, and no
    // rename or swap is made.
    const QString N;
    const QString T;
    const QString O;
    QString S;
    QString B;
    QString sStage;
};

TDesignProduct TDesignTable::Product() const
{
    return DesignProductOf(m_Connection->VendorOp());
}

// Tells whether a rebuild that stops half way can be taken back, which decides in AfterFlags
// whether an error stops the run. PostgreSQL and SQLite can roll back table changes in a
// transaction. MySQL commits at each such statement, so its entries carry undo and restore
// statements.
bool TDesignTable::CanGoBack() const
{
    const TDesignProduct product = Product();
    return product == dpPostgreSQL || product == dpSQLite || product == dpMySQL;
}

// Works in two passes: it cuts the text at commas outside quotes and parentheses, then parts each
// piece into a column name and what follows it. "lower(a), b desc" gives the expression "lower(a)"
// and the name "b" with the suffix " desc". Empty text gives one empty expression entry, not an
// empty list.
QList<TIndexColumn> SplitIndexColumns(const QString &sColumns, const QStringList &ssColumnNames, QChar qs, QChar qe)
{
    // A null or blank start character means the connection has no quote character of its own; the
    // common quotes are still recognised.
    const bool bQuoteChar = !qs.isSpace() && !qs.isNull();
    QStringList ssItems;
    QString sItem;
    // A comma counts as a separator only at depth 0, so "coalesce(a, b), c" gives two items, not
    // three.
    int nDepth = 0;
    QChar quote;
    for (const QChar ch : sColumns) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'"' || ch == u'`' || ch == u'\'' || (bQuoteChar && ch == qs)) {
            // Remembers the character that closes the quote, not the one that opened it: after "["
            // the scan waits for "]", and "[a,b],c" is cut only at the second comma.
            quote = bQuoteChar && ch == qs ? qe : ch;
        } else if (ch == u'(') {
            ++nDepth;
        } else if (ch == u')') {
            --nDepth;
        } else if (ch == u',' && nDepth == 0) {
            ssItems << sItem;
            sItem.clear();
            continue;
        }
        sItem += ch;
    }
    ssItems << sItem;

    // Tells a key prefix from a function call: in "name(10)" the "(10)" is a suffix of the column,
    // while the "(a)" in "lower(a)" is not and makes the entry an expression.
    static const QRegularExpression prefixLength(QStringLiteral("^\\(\\s*\\d+\\s*\\)"));
    // What may follow a column name: nothing, a blank and words (a sort
    // order, a collation, an operator class), or a prefix length.
    const auto isSuffix = [](const QString &sRest) {
        return sRest.isEmpty() || sRest.at(0).isSpace() || prefixLength.match(sRest).hasMatch();
    };
    QList<TIndexColumn> entries;
    for (const QString &sRaw : ssItems) {
        const QString sEntry = sRaw.trimmed();
        TIndexColumn entry;
        const QChar first = sEntry.isEmpty() ? QChar() : sEntry.at(0);
        if ((bQuoteChar && first == qs) || first == u'"') {
            // A quoted name; a doubled closing quote stays inside it.
            const QChar close = bQuoteChar && first == qs ? qe : QChar(u'"');
            qsizetype i = 1;
            // Steps over a doubled closing quote and stops at a single one. For "a""b" desc the
            // index goes 1, 2, 4, 5, which gives the name a"b and the suffix " desc". If no
            // closing quote comes, the rest of the entry is the name and the suffix is empty.
            while (i < sEntry.size() && (sEntry.at(i) != close || (i + 1 < sEntry.size() && sEntry.at(i + 1) == close)))
                i += sEntry.at(i) == close ? 2 : 1;
            entry.sName = sEntry.mid(1, i - 1).replace(QString(2, close), QString(close));
            entry.sSuffix = sEntry.mid(i + 1);
        } else {
            // The longest column name the entry starts with, blanks and all.
            for (const QString &sColumn : ssColumnNames) {
                // With the columns "order" and "order date", the entry "order date desc" fits
                // both, as a blank may start a suffix. The longer one wins and leaves " desc".
                // Case is ignored in the match, but the name keeps the entry's own spelling.
                if (sColumn.size() > entry.sName.size() && sEntry.startsWith(sColumn, Qt::CaseInsensitive)
                    && isSuffix(sEntry.mid(sColumn.size()))) {
                    entry.sName = sEntry.left(sColumn.size());
                    entry.sSuffix = sEntry.mid(sColumn.size());
                }
            }
            // No known column fits, so the leading run of letters, digits, "_", "$" and "#" is
            // taken as the name.
            if (entry.sName.isEmpty()) {
                qsizetype nEnd = 0;
                while (nEnd < sEntry.size()
                    && (sEntry.at(nEnd).isLetterOrNumber() || sEntry.at(nEnd) == u'_' || sEntry.at(nEnd) == u'$'
                        || sEntry.at(nEnd) == u'#'))
                    ++nEnd;
                entry.sName = sEntry.left(nEnd);
                entry.sSuffix = sEntry.mid(nEnd);
            }
        }
        // In "a+b" the scan finds the name "a", but "+b" is no valid suffix, so the whole entry is
        // kept as an expression. Quoting just its first word would change its meaning.
        if (entry.sName.isEmpty() || !isSuffix(entry.sSuffix)) {
            entry.bExpression = true;
            entry.sName = sEntry;
            entry.sSuffix.clear();
        }
        entries << entry;
    }
    return entries;
}

// Column lists of keys and indexes: each name quoted, what follows it (a
// sort order, a prefix length) kept, an expression written as it stands.
static QString QuoteColumnList(TKqExConnection &Connection, const QString &sColumns, const TEREntity &Entity)
{
    QStringList names;
    for (const TERAttribute *Attribute : Entity.Attributes())
        names << Attribute->PName;
    // The splitter takes single characters, so an empty quote string is passed as a null
    // character, which switches that kind of quoting off.
    const QString qs = Connection.QuoteCharStart();
    const QString qe = Connection.QuoteCharEnd();
    QStringList quoted;
    for (const TIndexColumn &Entry :
        SplitIndexColumns(sColumns, names, qs.isEmpty() ? QChar() : qs.at(0), qe.isEmpty() ? QChar() : qe.at(0)))
        quoted << (Entry.bExpression ? Entry.sName : Connection.SafedIdentifier(Entry.sName) + Entry.sSuffix);
    return quoted.join(u',');
}

// The key columns in key order; raises for positions that do not run from 0
// without gaps.
static QStringList KeyColumns(const TEREntity &Entity)
{
    // One null placeholder is made for each key column, so the list's size is the limit for
    // positions. Of two key columns, positions 0 and 2 raise because 2 is out of range, and 0 and
    // 0 raise because the slot is taken. Once every column has a slot of its own, no gap can be
    // left.
    QStringList names;
    for (const TERAttribute *Attribute : Entity.Attributes()) {
        if (Attribute->KeyIdx >= 0)
            names << QString();
    }
    for (const TERAttribute *Attribute : Entity.Attributes()) {
        if (Attribute->KeyIdx < 0)
            continue;
        // The message adds 1 to the position, since it counts from 1 while KeyIdx counts from 0.
        if (Attribute->KeyIdx >= names.size() || !names.at(Attribute->KeyIdx).isNull())
            throw EVelqError(QStringLiteral("The key positions of the columns must run from 1 without gaps: %1 (%2)")
                                 .arg(Attribute->PName)
                                 .arg(Attribute->KeyIdx + 1));
        names[Attribute->KeyIdx] = Attribute->PName;
    }
    return names;
}

std::unique_ptr<TDesignDDLList> TDesignTable::CreateDDL(QString &sError) const
{
    sError.clear();
    try {
        // The list leaves the build only after Run has finished. If a stage raises, the statements
        // made so far are dropped with the build, and the caller gets null and the error text, not
        // a partial script.
        TBuild build(*this);
        build.Run();
        return std::make_unique<TDesignDDLList>(std::move(build.lines));
    } catch (const std::exception &e) {
        const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
        sError = pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
        return nullptr;
    }
}

void TDesignTable::TBuild::Run()
{
    // Checked before the first statement, because Indexes looks only for the types 2 and 1 and
    // would write another number as a plain index.
    for (int i = 0; i < d.m_Entity->IndexCount(); ++i) {
        const TERIndex *Index = d.m_Entity->GetIndex(i);
        if (Index->Type < 0 || Index->Type > 2)
            throw EVelqError(QStringLiteral("The index %1 has the unknown type %2 (0 index, 1 unique index, 2 unique "
                                            "constraint).")
                                 .arg(Index->Name)
                                 .arg(Index->Type));
    }
    Stage(kTitleCreate);
    // MySQL and SQLite get the primary key inside CREATE TABLE; for the others PrimaryKey adds it
    // after the rows are in. The reference is used just below, before CopyRows appends more
    // entries.
    TDesignDDLLine &create = Add(d.MakeCreateTable(T, product == dpMySQL || product == dpSQLite), dfOrgTableKept, T);
    const bool bUndo = !O.isEmpty() && product == dpMySQL;
    if (bUndo)
        create.sUndo = QStringLiteral("drop table ") + T;
    if (!O.isEmpty()) {
        CopyRows();
        if (product == dpMySQL) {
            // The old table goes last: until then a stopped run puts it back.
            if (T != N)
                Swap();
        } else {
            // Foreign keys and dependent objects go first because either can block the drop of the
            // old table. The drop in turn frees the name that Rename gives to the new table.
            DropForeignKeys();
            DropDependents();
            Stage(kTitleDrop);
            Add(d.MakeDropTable(O), dfOrgTableKept | dfTempTableExists, O);
            if (T != N)
                Rename();
        }
        // Comes after the swap or rename, because its statements address the table by its final
        // name.
        SetSerialSequences();
    }
    Indexes();
    PrimaryKey();
    Comments();
    Checks();
    if (bUndo) {
        // A foreign key made again comes back with its index last: the old
        // keys go as late as they can, so that a run stopped before puts
        // them back untouched.
        OtherStatements();
        DropForeignKeys();
        ForeignKeys();
    } else {
        ForeignKeys();
        OtherStatements();
    }
    MakeDependents();
    if (bUndo) {
        // After a swap the old table is found under its "$$old_" name, otherwise still under O.
        // The new table is complete by now, so a failed drop only leaves the old one behind and
        // does not stop the run.
        Stage(kTitleDrop);
        Add(d.MakeDropTable(T != N ? OldTableName() : O), dfNewTableFilled | dfContinueOnError,
            T != N ? OldTableName() : O);
    }
}

void TDesignTable::TBuild::CopyRows()
{
    // Without a value list there is nothing to select from the old table, and the rows of a
    // temporary table are not carried over.
    if (d.m_ssOldValues.isEmpty() || d.m_bTemporary)
        return;
    Stage(kTitleCopy);
    QStringList columns;
    QStringList values;
    // Each entry pairs a new column with an expression over the old table. "id=id" and
    // "name=upper(nm)" end as an insert into (id, name) that selects id, upper(nm). Only the
    // column names are quoted; the expressions go in as they stand and may use the alias org.
    for (const QString &sEntry : d.m_ssOldValues) {
        QString sName, sValue;
        SplitEntry(sEntry, sName, sValue);
        columns << c.SafedIdentifier(sName);
        values << sValue;
    }
    // SQL Server refuses explicit values for an identity column unless IDENTITY_INSERT is on. A
    // session can have it on for one table at a time, so it is switched off right after the
    // insert.
    bool bIdentity = false;
    if (product == dpSQLServer) {
        for (const TERAttribute *Attribute : d.m_Entity->Attributes())
            bIdentity = bIdentity || Attribute->DataType.contains(QLatin1String("IDENTITY"), Qt::CaseInsensitive);
    }
    const int nFlags = dfOrgTableKept | dfTempTableExists;
    if (bIdentity)
        Add(QStringLiteral("SET IDENTITY_INSERT ") + T + QStringLiteral(" ON"), nFlags, T);
    // PostgreSQL takes the old values of a column that always makes its own
    // only when told to.
    bool bOverriding = false;
    if (product == dpPostgreSQL) {
        for (const TERAttribute *Attribute : d.m_Entity->Attributes())
            bOverriding = bOverriding || IsIdentityOption(Attribute->Option, true);
    }
    Add((product == dpOracle ? QStringLiteral("insert /*+ APPEND */ into ") : QStringLiteral("insert into ")) + T + u'('
            + columns.join(QLatin1String(", ")) + u')'
            + (bOverriding ? QStringLiteral(" overriding system value") : QString()) + kCrLf
            + QStringLiteral("  select ") + values.join(QLatin1String(", ")) + QStringLiteral(" from ") + O
            + QStringLiteral(" org"),
        nFlags, T);
    if (bIdentity)
        Add(QStringLiteral("SET IDENTITY_INSERT ") + T + QStringLiteral(" OFF"), nFlags, T);
    // The new identity sequences go on where the old ones were.
    for (const TDesignIdentity &Identity : d.m_lstIdentities) {
        if (product == dpPostgreSQL && d.m_Entity->GetAttributeByName(Identity.sColumn))
            Add(QStringLiteral("select setval(pg_get_serial_sequence(") + Literal(T) + QStringLiteral(", ")
                    + Literal(Identity.sColumn) + QStringLiteral("), last_value, is_called) from ")
                    + Identity.sOldSequence,
                nFlags, Identity.sSequenceName);
    }
}

void TDesignTable::TBuild::DropForeignKeys()
{
    // SQLite cannot drop a constraint; the old table's own keys go with it.
    if (product == dpSQLite)
        return;
    // Either list may be null, which counts as empty.
    const auto count = [](const TFKList *List) {
        return List ? List->Count() : 0;
    };
    if (count(d.m_OrgFkList) + count(d.m_OrgFkPkList) == 0)
        return;
    Stage(kTitleDropFk);
    for (const TFKList *List : { d.m_OrgFkList, d.m_OrgFkPkList }) {
        for (qsizetype i = 0; i < count(List); ++i) {
            const auto Fk = List->GetFkInfo(i);
            // After the swap the old table's own keys are on it under its
            // new name.
            const QString sTable = c.SafedFullObjectName(Fk->FkSchemaName, Fk->FkTableName);
            // Only the old table's own keys moved with it in the swap; a key of another table is
            // still on that table. The name must be the one Swap gave, so both take it from
            // OldTableName.
            const bool bSwapped = product == dpMySQL && T != N && List == d.m_OrgFkList;
            TDesignDDLLine &drop = Add(QStringLiteral("alter table ")
                    + (bSwapped ? OldTableName() : sTable)
                    // MariaDB drops only check constraints by DROP CONSTRAINT.
                    + (product == dpMySQL ? QStringLiteral("\r  drop foreign key ")
                                          : QStringLiteral("\r  drop constraint "))
                    + ConstraintName(Fk->FkName),
                (product == dpMySQL ? AfterFlags() : dfOrgTableKept | dfTempTableExists) | dfIgnoreError,
                ConstraintName(Fk->FkName));
            // MySQL cannot roll back the drop, so the entry carries the statement that makes the
            // key again.
            if (product == dpMySQL)
                drop.ssRestore << AddForeignKey(*Fk);
        }
    }
}

// MySQL's catalog in schema mode names a foreign key with its database.
QString TDesignTable::TBuild::ConstraintName(const QString &sFkName) const
{
    if (product != dpMySQL)
        return c.SafedIdentifier(sFkName);
    QString sSchema, sName;
    // A catalog name "shop.fk_a" is cut down to "fk_a", since the drop and add clauses take the
    // constraint's name without a database.
    c.SepalateFullObjectName(sFkName, sSchema, sName);
    return c.SafedIdentifier(sName);
}

// A foreign key as the catalog read it, made again.
QString TDesignTable::TBuild::AddForeignKey(const TFKInfo &Fk) const
{
    return QStringLiteral("alter table ") + c.SafedFullObjectName(Fk.FkSchemaName, Fk.FkTableName)
        + QStringLiteral("\r  add constraint ") + ConstraintName(Fk.FkName) + QStringLiteral(" foreign key (")
        + c.SafedIdentifierCommaText(Fk.FkColumns) + QStringLiteral(")\r  references ")
        + c.SafedFullObjectName(Fk.PkSchemaName, Fk.PkTableName) + u'(' + c.SafedIdentifierCommaText(Fk.PkColumns)
        + QStringLiteral(")\r") + RuleClause(Fk.DeleteRule, QStringLiteral("  on delete "))
        + RuleClause(Fk.UpdateRule, QStringLiteral("  on update "));
}

// Trigger names are the database's: the old table's triggers go before the
// new ones are made, and come back when the run stops.
void TDesignTable::TBuild::DropOrgTriggers()
{
    for (const TDesignOrgTrigger &Trigger : d.m_lstOrgTriggers) {
        // A trigger with no source text could not be made again on the way back, so it is not
        // dropped here.
        if (Trigger.sSource.trimmed().isEmpty())
            continue;
        TDesignDDLLine &drop
            = Add(QStringLiteral("drop trigger ") + c.SafedFullObjectName(Trigger.sSchema, Trigger.sName), AfterFlags(),
                Trigger.sName);
        // After a swap, the swap's reversal brings them back.
        if (T == N)
            drop.ssRestore = OrgTriggerStatements(Trigger);
    }
}

// An old trigger made again as the server kept it.
QStringList TDesignTable::TBuild::OrgTriggerStatements(const TDesignOrgTrigger &Trigger) const
{
    // The drop with "if exists" comes first, so that the create works whether or not a trigger of
    // that name is there at that moment.
    return QStringList { QStringLiteral("drop trigger if exists ")
        + c.SafedFullObjectName(Trigger.sSchema, Trigger.sName) }
    + InSchema(Trigger.sSchema, { Trigger.sSource });
}

void TDesignTable::TBuild::DropDependents()
{
    if (d.m_lstDependents.isEmpty())
        return;
    Stage(kTitleDropDependents);
    // Dropped from last to first, and made again by MakeDependents from first to last. If the list
    // holds view v1 and then v2 built on it, v2 goes before v1 and comes back after it.
    for (qsizetype i = d.m_lstDependents.size() - 1; i >= 0; --i)
        Add(d.m_lstDependents.at(i).sDrop, dfOrgTableKept | dfTempTableExists, d.m_lstDependents.at(i).sName);
}

void TDesignTable::TBuild::MakeDependents()
{
    if (d.m_lstDependents.isEmpty())
        return;
    Stage(kTitleDependents);
    for (const TDesignDependent &Dependent : d.m_lstDependents) {
        for (const QString &sSql : Dependent.ssCreate)
            Add(sSql, AfterFlags(), Dependent.sName);
    }
}

QString TDesignTable::TBuild::OldTableName() const
{
    QString os, ot;
    c.SepalateFullObjectName(O, os, ot);
    // "shop.orders" becomes "$$old_orders" in the same schema. Swap, DropForeignKeys and the final
    // drop all rely on getting the same name from here.
    return c.SafedFullObjectName(os, QStringLiteral("$$old_") + ot);
}

// MySQL swaps both tables in one statement: the old one keeps its rows under
// a name of its own until the new one is complete.
void TDesignTable::TBuild::Swap()
{
    Stage(kTitleRename);
    const QString sOld = OldTableName();
    // MySQL carries out the renames from left to right, so the old table must move away first to
    // free its name. With orders as old and final name and tmp as the temporary one, orders
    // becomes $$old_orders and then tmp becomes orders. The undo statement runs the two the other
    // way round.
    Add(QStringLiteral("rename table ") + O + QStringLiteral(" to ") + sOld + QStringLiteral(", ") + T
            + QStringLiteral(" to ") + N,
        dfOrgTableKept | dfTempTableExists, N)
        .sUndo
        = QStringLiteral("rename table ") + N + QStringLiteral(" to ") + T + QStringLiteral(", ") + sOld
        + QStringLiteral(" to ") + O;
    // The server writes the table's new name into its triggers' statements
    // when it is renamed: renamed back, they are made again as they were.
    for (const TDesignOrgTrigger &Trigger : d.m_lstOrgTriggers) {
        // The last entry is still the rename added above, as nothing is appended in this loop.
        if (!Trigger.sSource.trimmed().isEmpty())
            lines.last().ssRestore << OrgTriggerStatements(Trigger);
    }
}

void TDesignTable::TBuild::OtherStatements()
{
    // With nothing further to run, the old triggers are not dropped one by one either, as no new
    // trigger needs their names.
    if (d.m_ssOptionalDDLList.isEmpty())
        return;
    Stage(kTitleOther);
    DropOrgTriggers();
    // The whole list is wrapped once, so the "use" statements become entries of their own and are
    // flagged like the rest.
    const QStringList ssSql = InSchema(S, d.m_ssOptionalDDLList);
    for (const QString &sSql : ssSql)
        Add(sSql, AfterFlags(), FurtherObjectName(sSql));
}

// What a further statement makes: a trigger's name, a grant's grantee.
QString TDesignTable::TBuild::FurtherObjectName(const QString &sSql) const
{
    static const QRegularExpression trigger(
        QStringLiteral("\\btrigger\\s+(?:if\\s+not\\s+exists\\s+)?(\\S+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression grant(
        QStringLiteral("^\\s*grant\\s.*\\sto\\s+(.+)$"), QRegularExpression::CaseInsensitiveOption);
    // Grants are tested first because "trigger" is also a privilege: "grant trigger on t to app"
    // gives "app" here, while the trigger pattern would give "on".
    if (const auto match = grant.match(sSql); match.hasMatch())
        return match.captured(1).trimmed();
    if (const auto match = trigger.match(sSql); match.hasMatch())
        return match.captured(1);
    // Other statements are labelled by their first line, cut to 60 characters.
    return sSql.section(u'\r', 0, 0).section(u'\n', 0, 0).left(60);
}

void TDesignTable::TBuild::Rename()
{
    const int nFlags = dfTempTableExists;
    QString sSql;
    switch (product) {
    case dpOracle:
    case dpPostgreSQL:
    case dpSQLite:
        // The new name goes in without a schema: the table stays in its own, and these products
        // accept none after "rename to".
        sSql = QStringLiteral("alter table ") + T + QStringLiteral(" rename to ") + c.SafedIdentifier(B);
        break;
    case dpDB2:
        sSql = QStringLiteral("rename table ") + T + QStringLiteral(" to ") + c.SafedIdentifier(B);
        break;
    case dpSQLServer:
        // sp_rename takes both names as strings. The new one must be bare, as a schema or quotes
        // in it would become part of the table's name.
        sSql = QStringLiteral("EXEC sp_rename ") + Literal(T) + QStringLiteral(", ") + Literal(B) + u';';
        break;
    case dpMySQL:
        sSql = QStringLiteral("alter table ") + T + QStringLiteral(" rename to ") + N;
        break;
    case dpFirebird:
        // No rename: the final table is made again and filled from the
        // temporary one, which is dropped last.
        Stage(kTitleRename);
        Add(d.MakeCreateTable(N, false), dfTempTableExists);
        {
            QStringList columns;
            for (const TERAttribute *Attribute : d.m_Entity->Attributes())
                columns << c.SafedIdentifier(Attribute->PName);
            Add(QStringLiteral("insert into ") + N + u'(' + columns.join(QLatin1String(", ")) + u')' + kCrLf
                    + QStringLiteral("  select ") + columns.join(QLatin1String(", ")) + QStringLiteral(" from ") + T,
                dfTempTableExists);
        }
        // The rows are in the final table by now, so a failure here leaves only a spare table and
        // need not stop the run.
        Add(d.MakeDropTable(T), dfNewTableFilled | dfContinueOnError);
        return;
    case dpSQLServerCE:
    case dpOther:
        // Raised while the list is being built, so CreateDDL returns no script at all and no old
        // table is dropped for a rename that cannot follow.
        throw EVelqError(QStringLiteral("%1 cannot rename a table: rebuild it under a new name.").arg(ProductName()));
    }
    Stage(kTitleRename);
    Add(sSql, nFlags, N);
    if (product != dpPostgreSQL)
        return;
    // PostgreSQL names a serial column's sequence after the table it was created with. For the
    // temporary name tmp1, the final name orders and the column id, tmp1_id_seq becomes
    // orders_id_seq.
    QString ts, tb;
    c.SepalateFullObjectName(T, ts, tb);
    for (const TERAttribute *Attribute : d.m_Entity->Attributes()) {
        if (IsSerialType(Attribute->DataType))
            Add(QStringLiteral("alter sequence ")
                    + c.SafedFullObjectName(ts, tb + u'_' + Attribute->PName + QStringLiteral("_seq"))
                    + QStringLiteral(" rename to ")
                    + c.SafedIdentifier(B + u'_' + Attribute->PName + QStringLiteral("_seq")),
                nFlags, B + u'_' + Attribute->PName + QStringLiteral("_seq"));
    }
    RenameIdentitySequences();
}

// An identity sequence made with the new table is named after the temporary
// name; it takes the old one's name, which the old table freed.
void TDesignTable::TBuild::RenameIdentitySequences()
{
    for (const TDesignIdentity &Identity : d.m_lstIdentities) {
        const TERAttribute *Attribute = d.m_Entity->GetAttributeByName(Identity.sColumn);
        // A column that was removed, or is no longer an identity column, has no new sequence to
        // rename.
        if (!Attribute || !IsIdentityOption(Attribute->Option, false))
            continue;
        // ALTER SEQUENCE takes no expression as a name, so a DO block looks up the sequence's
        // present name and builds the statement. The lookup uses the final table name and
        // therefore has to follow the table's rename.
        Add(QStringLiteral("do $velq$ begin execute format('alter sequence %s rename to %I', pg_get_serial_sequence(")
                + Literal(N) + QStringLiteral(", ") + Literal(Identity.sColumn) + QStringLiteral("), ")
                + Literal(Identity.sSequenceName) + QStringLiteral("); end $velq$"),
            dfTempTableExists, Identity.sSequenceName);
    }
}

// The sequences of serial columns start at 1 in the new table: rows copied
// with their values would collide with the next inserts.
void TDesignTable::TBuild::SetSerialSequences()
{
    if (product != dpPostgreSQL || d.m_bTemporary)
        return;
    for (const QString &sEntry : d.m_ssOldValues) {
        QString sName, sValue;
        SplitEntry(sEntry, sName, sValue);
        const TERAttribute *Attribute = d.m_Entity->GetAttributeByName(sName);
        if (!Attribute || !IsSerialType(Attribute->DataType))
            continue;
        const QString sColumn = c.SafedIdentifier(sName);
        // If the highest copied value is 41, the sequence is set to 42 with is_called false, and
        // the next insert gets 42. An empty table gives 0 + 1, so it starts at 1. The column goes
        // in unquoted as a string, because pg_get_serial_sequence takes that argument literally,
        // but quoted inside max().
        Add(QStringLiteral("select setval(pg_get_serial_sequence(") + Literal(N) + QStringLiteral(", ") + Literal(sName)
                + QStringLiteral("), coalesce(max(") + sColumn + QStringLiteral("), 0) + 1, false) from ") + N,
            AfterFlags(), sName);
    }
}

void TDesignTable::TBuild::Indexes()
{
    if (d.m_Entity->IndexCount() == 0)
        return;
    // These products place an index in its table's schema and take its name without one; for the
    // others the name is qualified with S.
    const bool bBareName = product == dpSQLServer || product == dpPostgreSQL || product == dpMySQL;
    // SQLite names the schema on the index, never on its table.
    const QString sOn = product == dpSQLite ? c.SafedIdentifier(B) : N;
    bool bStage = false;
    for (int i = 0; i < d.m_Entity->IndexCount(); ++i) {
        const TERIndex *Index = d.m_Entity->GetIndex(i);
        const QString sColumns = QuoteColumnList(c, Index->Attributes, *d.m_Entity);
        QString sSql;
        if (Index->Type == 2) {
            if (product == dpSQLite)
                continue; // inside CREATE TABLE
            sSql = product == dpMySQL ? QStringLiteral("alter table ") + N + QStringLiteral(" add unique ")
                    + c.SafedIdentifier(Index->Name) + u'(' + sColumns + QStringLiteral(") ") + Index->Option
                                      : QStringLiteral("alter table ") + N + QStringLiteral(" add constraint ")
                    + c.SafedIdentifier(Index->Name) + QStringLiteral(" unique (") + sColumns + QStringLiteral(") ")
                    + Index->Option;
        } else {
            const QString sName = bBareName ? c.SafedIdentifier(Index->Name) : c.SafedFullObjectName(S, Index->Name);
            sSql = (Index->Type == 1 ? QStringLiteral("create unique index ") : QStringLiteral("create index ")) + sName
                + QStringLiteral(" on ") + sOn;
            if (product == dpPostgreSQL) {
                // The option holds what PostgreSQL writes around the column
                // list: the access method before it, the rest (INCLUDE,
                // WITH, TABLESPACE, WHERE) after it.
                static const QRegularExpression method(
                    QStringLiteral("^\\s*using\\s+(\\w+)\\s*"), QRegularExpression::CaseInsensitiveOption);
                // "using btree where a > 0" on column a ends as: using btree(a) where a > 0. The
                // method is cut off and written before the columns, and the rest goes after them.
                // Trimming first keeps the match length right as the cutting point.
                QString sOption = Index->Option.trimmed();
                if (const auto match = method.match(sOption); match.hasMatch()) {
                    sSql += QStringLiteral(" using ") + match.captured(1);
                    sOption = sOption.mid(match.capturedLength()).trimmed();
                }
                sSql += u'(' + sColumns + u')' + (sOption.isEmpty() ? QString() : u' ' + sOption);
            } else
                sSql += u'(' + sColumns + u')';
        }
        // The title waits for the first statement actually written, so an SQLite table with
        // nothing but unique constraints gets no empty stage.
        if (!bStage)
            Stage(kTitleIndex);
        bStage = true;
        Add(sSql, AfterFlags(), Index->Name);
    }
}

void TDesignTable::TBuild::PrimaryKey()
{
    // For these two the key is already part of CREATE TABLE, and adding it again would fail.
    if (product == dpMySQL || product == dpSQLite)
        return;
    const QStringList keys = KeyColumns(*d.m_Entity);
    if (keys.isEmpty())
        return;
    Stage(kTitlePk);
    const QString sColumns = QuoteColumnList(c, ERColumnList::Join(keys), *d.m_Entity);
    // Without a stored name the server picks one, and the entry is labelled with the table's name
    // instead.
    Add(QStringLiteral("alter table ") + N
            + (d.m_sPkName.isEmpty() ? QStringLiteral("  add primary key (")
                                     : QStringLiteral("  add constraint ") + c.SafedIdentifier(d.m_sPkName)
                        + QStringLiteral(" primary key ("))
            + sColumns + u')',
        AfterFlags(), d.m_sPkName.isEmpty() ? N : d.m_sPkName);
}

void TDesignTable::TBuild::Comments()
{
    const int nFlags = AfterFlags();
    switch (product) {
    case dpOracle:
    case dpDB2:
    case dpPostgreSQL:
    case dpFirebird:
        Stage(kTitleComment);
        // Written for the table and each column even when the comment is empty, unlike the SQL
        // Server branch, which skips columns without one.
        Add(QStringLiteral("comment on table ") + N + QStringLiteral(" is ") + Literal(d.m_Entity->Comment), nFlags, N);
        for (const TERAttribute *Attribute : d.m_Entity->Attributes())
            Add(QStringLiteral("comment on column ") + N + u'.' + c.SafedIdentifier(Attribute->PName)
                    + QStringLiteral(" is ") + Literal(Attribute->Comment),
                nFlags, Attribute->PName);
        return;
    case dpSQLServer:
    case dpSQLServerCE: {
        Stage(kTitleComment);
        // The procedure takes names as string values, so schema and table go in bare, as in
        // N'SCHEMA', N'dbo', N'TABLE', N'orders'. The N before each literal marks it as Unicode.
        const QString sTarget
            = QStringLiteral("N'SCHEMA', N") + Literal(S) + QStringLiteral(", N'TABLE', N") + Literal(B);
        Add(QStringLiteral("EXECUTE sp_addextendedproperty N'MS_Description', N") + Literal(d.m_Entity->Comment)
                + QStringLiteral(", ") + sTarget + QStringLiteral(", NULL, NULL"),
            nFlags, N);
        for (const TERAttribute *Attribute : d.m_Entity->Attributes()) {
            if (!Attribute->Comment.isEmpty())
                Add(QStringLiteral("EXECUTE sp_addextendedproperty N'MS_Description', N") + Literal(Attribute->Comment)
                        + QStringLiteral(", ") + sTarget + QStringLiteral(", N'COLUMN', N") + Literal(Attribute->PName),
                    nFlags, Attribute->PName);
        }
        return;
    }
    // MySQL lands here because its comments are written into CREATE TABLE by MakeCreateTable and
    // OptionColumn.
    default:
        return;
    }
}

void TDesignTable::TBuild::Checks()
{
    // SQLite has its checks inside CREATE TABLE already.
    if (d.m_ssCheckList.isEmpty() || product == dpSQLite)
        return;
    Stage(kTitleCheck);
    // "ck_qty=qty>=0" is split at its first "=", so the constraint ck_qty gets the whole condition
    // qty>=0.
    for (const QString &sEntry : d.m_ssCheckList) {
        QString sName, sCondition;
        SplitEntry(sEntry, sName, sCondition);
        Add(QStringLiteral("alter table ") + N + QStringLiteral(" add constraint ") + c.SafedIdentifier(sName)
                + QStringLiteral("\r  check (") + sCondition + u')',
            AfterFlags(), sName);
    }
}

void TDesignTable::TBuild::ForeignKeys()
{
    if (!d.m_ERDocument || product == dpSQLite)
        return;
    bool bStage = false;
    // Covers each relation in the document, so keys that other tables hold on this one are made as
    // well. The stage title is added only once a relation is found.
    for (TERObject *Object : d.m_ERDocument->Objects()) {
        const auto *Relation = dynamic_cast<const TERRelation *>(Object);
        if (!Relation)
            continue;
        if (!bStage)
            Stage(kTitleFk);
        bStage = true;
        // Side 2 of a relation holds the key and side 1 is the table it refers to. Names and
        // column lists go in as the relation holds them, without SafedIdentifier, so they must
        // already be quoted where that is needed.
        TDesignDDLLine &added
            = Add(QStringLiteral("alter table ") + Relation->EntityPName2() + QStringLiteral("\r  add constraint ")
                    + Relation->PName + QStringLiteral("  foreign key (") + Relation->Attributes2
                    + QStringLiteral(")\r  references ") + Relation->EntityPName1() + u'(' + Relation->Attributes1
                    + QStringLiteral(")\r") + RuleClause(Relation->FkOnDeleteOption, QStringLiteral("  on delete "))
                    + RuleClause(Relation->FkOnUpdateOption, QStringLiteral("  on update ")),
                AfterFlags(), Relation->PName);
        // Another table's key to the new one goes before the tables are
        // swapped back.
        if (product == dpMySQL && !O.isEmpty() && Relation->EntityPName2() != N)
            added.sUndo = QStringLiteral("alter table ") + Relation->EntityPName2()
                + QStringLiteral(" drop foreign key ") + Relation->PName;
    }
}

QString TDesignTable::OptionColumn(const TERAttribute &Attribute) const
{
    // Only MySQL takes the comment within the column definition; the products that take separate
    // statements get them from Comments.
    if (Product() != dpMySQL || Attribute.Comment.isEmpty())
        return QString();
    return QStringLiteral("comment ") + m_Connection->VendorOp()->QuoteSqlString(Attribute.Comment);
}

QString TDesignTable::MakeCreateTable(const QString &sFullTableName, bool bPk) const
{
    TKqExConnection &c = *m_Connection;
    const TDesignProduct product = Product();
    QStringList lines;
    lines << (m_bTemporary ? QStringLiteral("create global temporary table ") : QStringLiteral("create table "))
            + sFullTableName + QStringLiteral(" (");
    bool bFirst = true;
    for (const TERAttribute *Attribute : m_Entity->Attributes()) {
        // The first column starts with blanks and everything after it with a comma, so keys and
        // constraints can be added below without a look at what comes last.
        QString sLine = (bFirst ? QStringLiteral("  ") : QStringLiteral("  , ")) + c.SafedIdentifier(Attribute->PName)
            + u' ' + Attribute->DataType;
        bFirst = false;
        if (!Attribute->DefaultValue.isEmpty())
            sLine += QStringLiteral(" default ") + Attribute->DefaultValue;
        if (Attribute->NotNull)
            sLine += QStringLiteral(" not null");
        if (!Attribute->Option.isEmpty())
            sLine += u' ' + Attribute->Option;
        const QString sOption = OptionColumn(*Attribute);
        if (!sOption.isEmpty())
            sLine += u' ' + sOption;
        lines << sLine;
    }
    if (bPk) {
        const QStringList keys = KeyColumns(*m_Entity);
        if (!keys.isEmpty())
            lines << QStringLiteral("  , primary key (") + QuoteColumnList(c, ERColumnList::Join(keys), *m_Entity)
                    + u')';
    }
    if (product == dpSQLite) {
        // SQLite adds no constraint to an existing table: unique and check
        // constraints and the table's own foreign keys are part of it.
        for (int i = 0; i < m_Entity->IndexCount(); ++i) {
            const TERIndex *Index = m_Entity->GetIndex(i);
            if (Index->Type == 2)
                lines << QStringLiteral("  , constraint ") + c.SafedIdentifier(Index->Name)
                        + QStringLiteral(" unique (") + QuoteColumnList(c, Index->Attributes, *m_Entity) + u')';
        }
        for (const QString &sEntry : m_ssCheckList) {
            QString sName, sCondition;
            SplitEntry(sEntry, sName, sCondition);
            lines << QStringLiteral("  , constraint ") + c.SafedIdentifier(sName) + QStringLiteral(" check (")
                    + sCondition + u')';
        }
        if (m_ERDocument) {
            for (TERObject *Object : m_ERDocument->Objects()) {
                const auto *Relation = dynamic_cast<const TERRelation *>(Object);
                // Only keys held by this table belong in its definition. The test uses the
                // design's own name, since sFullTableName may be the temporary one.
                if (!Relation || Relation->EntityPName2() != m_Entity->PName())
                    continue;
                QString sRules = RuleClause(Relation->FkOnDeleteOption, QStringLiteral("  on delete "))
                    + RuleClause(Relation->FkOnUpdateOption, QStringLiteral("  on update "));
                // RuleClause ends each rule with a CR, which would break this single line; line
                // ends are added when the lines are joined below.
                sRules.remove(u'\r');
                lines << QStringLiteral("  , constraint ") + Relation->PName + QStringLiteral(" foreign key (")
                        + Relation->Attributes2 + QStringLiteral(") references ") + Relation->EntityPName1() + u'('
                        + Relation->Attributes1 + u')' + sRules;
            }
        }
    }
    // Nothing but indentation is put before this text, so one that adds a further item must bring
    // its own comma.
    if (!m_sInnerOption.isEmpty())
        lines << QStringLiteral("  ") + m_sInnerOption;
    lines << QStringLiteral(")");
    QString sOuter = m_sOuterOption;
    // The table comment is written even when empty, and the outer option follows on a line of its
    // own.
    if (product == dpMySQL)
        sOuter = QStringLiteral("  comment=") + c.VendorOp()->QuoteSqlString(m_Entity->Comment)
            + (m_sOuterOption.isEmpty() ? QString() : kCrLf + m_sOuterOption);
    if (!sOuter.isEmpty())
        lines << sOuter;
    QString sText;
    for (const QString &sLine : lines)
        sText += sLine + kCrLf;
    return sText;
}

QString TDesignTable::MakeDropTable(const QString &sFullTableName) const
{
    switch (Product()) {
    case dpOracle:
        // Also removes the foreign keys of other tables that refer to this one, without which
        // Oracle would refuse the drop.
        return QStringLiteral("drop table ") + sFullTableName + QStringLiteral(" cascade constraints");
    case dpMySQL:
        // MySQL accepts the word cascade but does nothing with it, so foreign keys that refer to
        // the table must be gone before this runs.
        return QStringLiteral("drop table ") + sFullTableName + QStringLiteral(" cascade");
    case dpPostgreSQL:
        // Without cascade: what hangs on the old table is dropped and made
        // again by the rebuild itself; anything else stops the drop, and the
        // run goes back instead of losing it.
    default:
        return QStringLiteral("drop table ") + sFullTableName;
    }
}
