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

// "name=value" split at the first "=".
void SplitEntry(const QString &sEntry, QString &sName, QString &sValue)
{
    const qsizetype n = sEntry.indexOf(u'=');
    sName = n < 0 ? sEntry : sEntry.left(n);
    sValue = n < 0 ? QString() : sEntry.mid(n + 1);
}

bool IsSerialType(const QString &sDataType)
{
    return sDataType.compare(QLatin1String("Serial"), Qt::CaseInsensitive) == 0
        || sDataType.compare(QLatin1String("Bigserial"), Qt::CaseInsensitive) == 0;
}

} // namespace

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
        c.SepalateFullObjectName(N, S, B);
    }

    void Run();

    TDesignDDLList lines;

private:
    void Stage(const QString &sTitle)
    {
        lines.append({ QString(), 0 });
        lines.append({ QStringLiteral("-- ") + sTitle, 0 });
    }
    void Add(const QString &sSql, int nFlags) { lines.append({ sSql, nFlags }); }
    QString Literal(const QString &s) const
    {
        return c.VendorOp() ? c.VendorOp()->QuoteSqlString(s) : u'\'' + EscapeSqlQuote(s) + u'\'';
    }

    QString ProductName() const
    {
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
    void Rename();
    void SetSerialSequences();
    void Indexes();
    void PrimaryKey();
    void Comments();
    void Checks();
    void ForeignKeys();

    const TDesignTable &d;
    TKqExConnection &c;
    const TDesignProduct product;
    const QString N;
    const QString T;
    const QString O;
    QString S;
    QString B;
};

TDesignProduct TDesignTable::Product() const
{
    return DesignProductOf(m_Connection->VendorOp());
}

// Column lists of keys and indexes: each name quoted, a sort suffix kept.
static QString QuoteColumnList(TKqExConnection &Connection, const QString &sColumns)
{
    QStringList quoted;
    for (const QString &sEntry : ERColumnList::Split(sColumns)) {
        const QString sTrimmed = sEntry.trimmed();
        const qsizetype nBlank = sTrimmed.lastIndexOf(u' ');
        const QString sSuffix = nBlank < 0 ? QString() : sTrimmed.mid(nBlank + 1);
        if (sSuffix.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0
            || sSuffix.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0)
            quoted << Connection.SafedIdentifier(sTrimmed.left(nBlank).trimmed()) + u' ' + sSuffix;
        else
            quoted << Connection.SafedIdentifier(sTrimmed);
    }
    return quoted.join(u',');
}

// The key columns in key order; raises for positions that do not run from 0
// without gaps.
static QStringList KeyColumns(const TEREntity &Entity)
{
    QStringList names;
    for (const TERAttribute *Attribute : Entity.Attributes()) {
        if (Attribute->KeyIdx >= 0)
            names << QString();
    }
    for (const TERAttribute *Attribute : Entity.Attributes()) {
        if (Attribute->KeyIdx < 0)
            continue;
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
    for (int i = 0; i < d.m_Entity->IndexCount(); ++i) {
        const TERIndex *Index = d.m_Entity->GetIndex(i);
        if (Index->Type < 0 || Index->Type > 2)
            throw EVelqError(QStringLiteral("The index %1 has the unknown type %2 (0 index, 1 unique index, 2 unique "
                                            "constraint).")
                                 .arg(Index->Name)
                                 .arg(Index->Type));
    }
    Stage(kTitleCreate);
    Add(d.MakeCreateTable(T, product == dpMySQL || product == dpSQLite), dfOrgTableKept);
    if (!O.isEmpty()) {
        CopyRows();
        DropForeignKeys();
        Stage(kTitleDrop);
        Add(d.MakeDropTable(O), dfOrgTableKept | dfTempTableExists);
        if (T != N)
            Rename();
        SetSerialSequences();
    }
    Indexes();
    PrimaryKey();
    Comments();
    Checks();
    ForeignKeys();
    if (!d.m_ssOptionalDDLList.isEmpty()) {
        Stage(kTitleOther);
        for (const QString &sSql : d.m_ssOptionalDDLList)
            Add(sSql, dfNewTableFilled | dfContinueOnError);
    }
}

void TDesignTable::TBuild::CopyRows()
{
    if (d.m_ssOldValues.isEmpty() || d.m_bTemporary)
        return;
    Stage(kTitleCopy);
    QStringList columns;
    QStringList values;
    for (const QString &sEntry : d.m_ssOldValues) {
        QString sName, sValue;
        SplitEntry(sEntry, sName, sValue);
        columns << c.SafedIdentifier(sName);
        values << sValue;
    }
    bool bIdentity = false;
    if (product == dpSQLServer) {
        for (const TERAttribute *Attribute : d.m_Entity->Attributes())
            bIdentity = bIdentity || Attribute->DataType.contains(QLatin1String("IDENTITY"), Qt::CaseInsensitive);
    }
    const int nFlags = dfOrgTableKept | dfTempTableExists;
    if (bIdentity)
        Add(QStringLiteral("SET IDENTITY_INSERT ") + T + QStringLiteral(" ON"), nFlags);
    Add((product == dpOracle ? QStringLiteral("insert /*+ APPEND */ into ") : QStringLiteral("insert into ")) + T + u'('
            + columns.join(QLatin1String(", ")) + u')' + kCrLf + QStringLiteral("  select ")
            + values.join(QLatin1String(", ")) + QStringLiteral(" from ") + O + QStringLiteral(" org"),
        nFlags);
    if (bIdentity)
        Add(QStringLiteral("SET IDENTITY_INSERT ") + T + QStringLiteral(" OFF"), nFlags);
}

void TDesignTable::TBuild::DropForeignKeys()
{
    // SQLite cannot drop a constraint; the old table's own keys go with it.
    if (product == dpSQLite)
        return;
    const auto count = [](const TFKList *List) {
        return List ? List->Count() : 0;
    };
    if (count(d.m_OrgFkList) + count(d.m_OrgFkPkList) == 0)
        return;
    Stage(kTitleDropFk);
    for (const TFKList *List : { d.m_OrgFkList, d.m_OrgFkPkList }) {
        for (qsizetype i = 0; i < count(List); ++i) {
            const auto Fk = List->GetFkInfo(i);
            Add(QStringLiteral("alter table ")
                    + c.SafedFullObjectName(Fk->FkSchemaName, Fk->FkTableName)
                    // MariaDB drops only check constraints by DROP CONSTRAINT.
                    + (product == dpMySQL ? QStringLiteral("\r  drop foreign key ")
                                          : QStringLiteral("\r  drop constraint "))
                    + ConstraintName(Fk->FkName),
                dfOrgTableKept | dfTempTableExists | dfIgnoreError);
        }
    }
}

// MySQL's catalog in schema mode names a foreign key with its database.
QString TDesignTable::TBuild::ConstraintName(const QString &sFkName) const
{
    if (product != dpMySQL)
        return c.SafedIdentifier(sFkName);
    QString sSchema, sName;
    c.SepalateFullObjectName(sFkName, sSchema, sName);
    return c.SafedIdentifier(sName);
}

void TDesignTable::TBuild::Rename()
{
    const int nFlags = dfTempTableExists;
    QString sSql;
    switch (product) {
    case dpOracle:
    case dpPostgreSQL:
    case dpSQLite:
        sSql = QStringLiteral("alter table ") + T + QStringLiteral(" rename to ") + c.SafedIdentifier(B);
        break;
    case dpDB2:
        sSql = QStringLiteral("rename table ") + T + QStringLiteral(" to ") + c.SafedIdentifier(B);
        break;
    case dpSQLServer:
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
        Add(d.MakeDropTable(T), dfNewTableFilled | dfContinueOnError);
        return;
    case dpSQLServerCE:
    case dpOther:
        throw EVelqError(QStringLiteral("%1 cannot rename a table: rebuild it under a new name.").arg(ProductName()));
    }
    Stage(kTitleRename);
    Add(sSql, nFlags);
    if (product != dpPostgreSQL)
        return;
    QString ts, tb;
    c.SepalateFullObjectName(T, ts, tb);
    for (const TERAttribute *Attribute : d.m_Entity->Attributes()) {
        if (IsSerialType(Attribute->DataType))
            Add(QStringLiteral("alter sequence ")
                    + c.SafedFullObjectName(ts, tb + u'_' + Attribute->PName + QStringLiteral("_seq"))
                    + QStringLiteral(" rename to ")
                    + c.SafedIdentifier(B + u'_' + Attribute->PName + QStringLiteral("_seq")),
                nFlags);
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
        Add(QStringLiteral("select setval(pg_get_serial_sequence(") + Literal(N) + QStringLiteral(", ") + Literal(sName)
                + QStringLiteral("), coalesce(max(") + sColumn + QStringLiteral("), 0) + 1, false) from ") + N,
            dfNewTableFilled | dfContinueOnError);
    }
}

void TDesignTable::TBuild::Indexes()
{
    if (d.m_Entity->IndexCount() == 0)
        return;
    const bool bBareName = product == dpSQLServer || product == dpPostgreSQL || product == dpMySQL;
    // SQLite names the schema on the index, never on its table.
    const QString sOn = product == dpSQLite ? c.SafedIdentifier(B) : N;
    bool bStage = false;
    for (int i = 0; i < d.m_Entity->IndexCount(); ++i) {
        const TERIndex *Index = d.m_Entity->GetIndex(i);
        const QString sColumns = QuoteColumnList(c, Index->Attributes);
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
                + QStringLiteral(" on ") + sOn + u'(' + sColumns + u')';
        }
        if (!bStage)
            Stage(kTitleIndex);
        bStage = true;
        Add(sSql, dfNewTableFilled | dfContinueOnError);
    }
}

void TDesignTable::TBuild::PrimaryKey()
{
    if (product == dpMySQL || product == dpSQLite)
        return;
    const QStringList keys = KeyColumns(*d.m_Entity);
    if (keys.isEmpty())
        return;
    Stage(kTitlePk);
    const QString sColumns = QuoteColumnList(c, ERColumnList::Join(keys));
    Add(QStringLiteral("alter table ") + N
            + (d.m_sPkName.isEmpty() ? QStringLiteral("  add primary key (")
                                     : QStringLiteral("  add constraint ") + c.SafedIdentifier(d.m_sPkName)
                        + QStringLiteral(" primary key ("))
            + sColumns + u')',
        dfNewTableFilled | dfContinueOnError);
}

void TDesignTable::TBuild::Comments()
{
    const int nFlags = dfNewTableFilled | dfContinueOnError;
    switch (product) {
    case dpOracle:
    case dpDB2:
    case dpPostgreSQL:
    case dpFirebird:
        Stage(kTitleComment);
        Add(QStringLiteral("comment on table ") + N + QStringLiteral(" is ") + Literal(d.m_Entity->Comment), nFlags);
        for (const TERAttribute *Attribute : d.m_Entity->Attributes())
            Add(QStringLiteral("comment on column ") + N + u'.' + c.SafedIdentifier(Attribute->PName)
                    + QStringLiteral(" is ") + Literal(Attribute->Comment),
                nFlags);
        return;
    case dpSQLServer:
    case dpSQLServerCE: {
        Stage(kTitleComment);
        const QString sTarget
            = QStringLiteral("N'SCHEMA', N") + Literal(S) + QStringLiteral(", N'TABLE', N") + Literal(B);
        Add(QStringLiteral("EXECUTE sp_addextendedproperty N'MS_Description', N") + Literal(d.m_Entity->Comment)
                + QStringLiteral(", ") + sTarget + QStringLiteral(", NULL, NULL"),
            nFlags);
        for (const TERAttribute *Attribute : d.m_Entity->Attributes()) {
            if (!Attribute->Comment.isEmpty())
                Add(QStringLiteral("EXECUTE sp_addextendedproperty N'MS_Description', N") + Literal(Attribute->Comment)
                        + QStringLiteral(", ") + sTarget + QStringLiteral(", N'COLUMN', N") + Literal(Attribute->PName),
                    nFlags);
        }
        return;
    }
    default:
        return;
    }
}

void TDesignTable::TBuild::Checks()
{
    if (d.m_ssCheckList.isEmpty() || product == dpSQLite)
        return;
    Stage(kTitleCheck);
    for (const QString &sEntry : d.m_ssCheckList) {
        QString sName, sCondition;
        SplitEntry(sEntry, sName, sCondition);
        Add(QStringLiteral("alter table ") + N + QStringLiteral(" add constraint ") + c.SafedIdentifier(sName)
                + QStringLiteral("\r  check (") + sCondition + u')',
            dfNewTableFilled | dfContinueOnError);
    }
}

// The rule clause of a foreign key ("" for none), each line ended by CR.
static QString RuleClause(const QString &sRule, const QString &sClause)
{
    if (sRule.isEmpty())
        return QString();
    return (StartsWithOnClause(sRule) ? QStringLiteral("  ") : sClause) + sRule + u'\r';
}

void TDesignTable::TBuild::ForeignKeys()
{
    if (!d.m_ERDocument || product == dpSQLite)
        return;
    bool bStage = false;
    for (TERObject *Object : d.m_ERDocument->Objects()) {
        const auto *Relation = dynamic_cast<const TERRelation *>(Object);
        if (!Relation)
            continue;
        if (!bStage)
            Stage(kTitleFk);
        bStage = true;
        Add(QStringLiteral("alter table ") + Relation->EntityPName2() + QStringLiteral("\r  add constraint ")
                + Relation->PName + QStringLiteral("  foreign key (") + Relation->Attributes2
                + QStringLiteral(")\r  references ") + Relation->EntityPName1() + u'(' + Relation->Attributes1
                + QStringLiteral(")\r") + RuleClause(Relation->FkOnDeleteOption, QStringLiteral("  on delete "))
                + RuleClause(Relation->FkOnUpdateOption, QStringLiteral("  on update ")),
            dfNewTableFilled | dfContinueOnError);
    }
}

QString TDesignTable::OptionColumn(const TERAttribute &Attribute) const
{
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
            lines << QStringLiteral("  , primary key (") + QuoteColumnList(c, ERColumnList::Join(keys)) + u')';
    }
    if (product == dpSQLite) {
        // SQLite adds no constraint to an existing table: unique and check
        // constraints and the table's own foreign keys are part of it.
        for (int i = 0; i < m_Entity->IndexCount(); ++i) {
            const TERIndex *Index = m_Entity->GetIndex(i);
            if (Index->Type == 2)
                lines << QStringLiteral("  , constraint ") + c.SafedIdentifier(Index->Name)
                        + QStringLiteral(" unique (") + QuoteColumnList(c, Index->Attributes) + u')';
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
                if (!Relation || Relation->EntityPName2() != m_Entity->PName())
                    continue;
                QString sRules = RuleClause(Relation->FkOnDeleteOption, QStringLiteral("  on delete "))
                    + RuleClause(Relation->FkOnUpdateOption, QStringLiteral("  on update "));
                sRules.remove(u'\r');
                lines << QStringLiteral("  , constraint ") + Relation->PName + QStringLiteral(" foreign key (")
                        + Relation->Attributes2 + QStringLiteral(") references ") + Relation->EntityPName1() + u'('
                        + Relation->Attributes1 + u')' + sRules;
            }
        }
    }
    if (!m_sInnerOption.isEmpty())
        lines << QStringLiteral("  ") + m_sInnerOption;
    lines << QStringLiteral(")");
    QString sOuter = m_sOuterOption;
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
        return QStringLiteral("drop table ") + sFullTableName + QStringLiteral(" cascade constraints");
    case dpPostgreSQL:
    case dpMySQL:
        return QStringLiteral("drop table ") + sFullTableName + QStringLiteral(" cascade");
    default:
        return QStringLiteral("drop table ") + sFullTableName;
    }
}
