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
    const QStringList ssKeys = c.GetTablePrimaryKey(O).split(u',', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < columns->Count(); ++i) {
        const auto column = columns->GetColumnInfo(i);
        const QString &sName = column->Name();
        const qsizetype nKey = ssKeys.indexOf(sName);
        const bool bRowVersion = Product == dpSQLServer
            && (column->DataType().compare(QLatin1String("rowversion"), Qt::CaseInsensitive) == 0
                || column->DataType().compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0);
        d.lstColumns.append({ sName, column->DataType(),
            column->IsNotNull() ? QStringLiteral("1") : QStringLiteral("0"),
            nKey >= 0 ? QString::number(nKey + 1) : QString(), column->DefalutValue(), QString(),
            comments ? comments->Get(sName) : QString(),
            bRowVersion ? QString() : QStringLiteral("org.") + c.SafedIdentifier(sName) });
        d.ssOldColumns << QStringLiteral("org.") + sName;
    }
}

void ReadIndexes(TKqExConnection &c, TDesignProduct Product, const QString &O, TDesignTableDefinition &d)
{
    const std::unique_ptr<TIndexList> indexes = c.CreateIndexList(O);
    const std::unique_ptr<TConstraintList> constraints = c.CreateConstraintList(O);
    QStringList ssUnique;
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
        if (Product == dpMySQL && sName == QLatin1String("PRIMARY")) {
            d.bPkNameEnabled = false;
            continue;
        }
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
            if (Product == dpPostgreSQL && !sName.isEmpty() && sName.at(0) >= u'0' && sName.at(0) <= u'9')
                continue;
            d.lstChecks.append({ sName, info->ConstraintContents });
        }
    }
    if (Product == dpMySQL)
        d.sPkName.clear();
}

void ReadForeignKeys(TKqExConnection &c, const QString &O, TDesignTableDefinition &d)
{
    // Names and columns go through the quoting, so a mixed-case key is made
    // again under its own name.
    const auto quotedName = [&](const QString &sName) { return c.SafedIdentifier(sName); };
    const auto quotedColumns = [&](const QString &sColumns) { return c.SafedIdentifierCommaText(sColumns); };
    d.OrgFkList = std::make_shared<TFKList>();
    d.OrgFkPkList = std::make_shared<TFKList>();
    const std::unique_ptr<TFKList> own = c.CreateFkList(QString(), O);
    for (qsizetype i = 0; i < own->Count(); ++i) {
        const auto fk = own->GetFkInfo(i);
        if (fk->FkSchemaName != d.sSchema || fk->FkTableName != d.sTableName)
            continue;
        d.lstFks.append({ quotedName(fk->FkName), quotedColumns(fk->FkColumns),
            c.SafedFullObjectName(fk->PkSchemaName, fk->PkTableName), quotedColumns(fk->PkColumns), fk->DeleteRule,
            fk->UpdateRule });
        d.OrgFkList->AddFkInfo(fk->FkName, fk->PkSchemaName, fk->PkTableName, fk->PkColumns, fk->FkSchemaName,
            fk->FkTableName, fk->FkColumns, fk->DeleteRule, fk->UpdateRule);
    }
    const std::unique_ptr<TFKList> referencing = c.CreateFkList(O, QString());
    for (qsizetype i = 0; i < referencing->Count(); ++i) {
        const auto fk = referencing->GetFkInfo(i);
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
    const std::unique_ptr<TDataSet> dataSet
        = c.CreateResultSet(QStringLiteral("select name, sql from sqlite_master where type = 'trigger' and tbl_name = ")
            + Literal(d.sTableName) + QStringLiteral(" order by name"));
    for (; !dataSet->Eof(); dataSet->Next()) {
        d.ssTriggerNames << dataSet->Fields(0)->AsString();
        d.ssTriggerSources << dataSet->Fields(1)->AsString();
    }
}

// The events of a Firebird trigger type; empty for one not known here.
QString FirebirdTriggerType(int nType)
{
    static const QHash<int, QString> types { { 1, QStringLiteral("BEFORE INSERT") },
        { 2, QStringLiteral("AFTER INSERT") }, { 3, QStringLiteral("BEFORE UPDATE") },
        { 4, QStringLiteral("AFTER UPDATE") }, { 5, QStringLiteral("BEFORE DELETE") },
        { 6, QStringLiteral("AFTER DELETE") }, { 17, QStringLiteral("BEFORE INSERT OR UPDATE") },
        { 18, QStringLiteral("AFTER INSERT OR UPDATE") }, { 25, QStringLiteral("BEFORE INSERT OR DELETE") },
        { 26, QStringLiteral("AFTER INSERT OR DELETE") }, { 27, QStringLiteral("BEFORE UPDATE OR DELETE") },
        { 28, QStringLiteral("AFTER UPDATE OR DELETE") }, { 113, QStringLiteral("BEFORE INSERT OR UPDATE OR DELETE") },
        { 114, QStringLiteral("AFTER INSERT OR UPDATE OR DELETE") } };
    return types.value(nType);
}

void ReadFirebirdTriggers(TKqExConnection &c, TDesignTableDefinition &d)
{
    const std::unique_ptr<TDataSet> dataSet = c.CreateResultSet(
        QStringLiteral("select trim(rdb$trigger_name), rdb$trigger_type, rdb$trigger_sequence, rdb$trigger_inactive, "
                       "rdb$trigger_source from rdb$triggers where rdb$relation_name = ")
        + Literal(d.sTableName)
        + QStringLiteral(" and coalesce(rdb$system_flag, 0) = 0 order by rdb$trigger_sequence, rdb$trigger_name"));
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sName = dataSet->Fields(0)->AsString();
        const QString sType = FirebirdTriggerType(dataSet->Fields(1)->AsString().toInt());
        const QString sBody = dataSet->Fields(4)->AsString();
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
    const std::unique_ptr<TTriggerList> triggers = c.CreateTriggerList(O);
    for (qsizetype i = 0; i < triggers->Count(); ++i) {
        const auto trigger = triggers->GetTriggerInfo(i);
        QString sSource;
        if (Product == dpPostgreSQL) {
            // The product's object source has no trigger text; without one
            // the rebuild would drop the trigger silently.
            const QString sSchema
                = trigger->TargetSchemaName.isEmpty() ? c.GetCurrentSchema() : trigger->TargetSchemaName;
            sSource = c.Query1(QStringLiteral("select pg_get_triggerdef(t.oid) from pg_catalog.pg_trigger t inner join "
                                              "pg_catalog.pg_class c on c.oid = t.tgrelid inner join "
                                              "pg_catalog.pg_namespace ns on ns.oid = c.relnamespace where ns.nspname = ")
                + Literal(sSchema) + QStringLiteral(" and c.relname = ") + Literal(trigger->TargetTableName)
                + QStringLiteral(" and t.tgname = ") + Literal(trigger->TriggerName));
        } else if (Product == dpMySQL) {
            // Likewise: the server keeps the whole statement.
            const std::unique_ptr<TDataSet> dataSet
                = c.CreateResultSet(QStringLiteral("show create trigger ") + triggers->TriggerList().Strings(i));
            if (!dataSet->Eof())
                if (const TField *pField = dataSet->FindField(QStringLiteral("SQL Original Statement")))
                    sSource = pField->AsString();
        } else
            sSource = c.GetSource(triggers->TriggerList().Strings(i), QStringLiteral("TRIGGER"), QStringLiteral("0"));
        d.ssTriggerSources << sSource;
        d.ssTriggerNames << triggers->TriggerList().Strings(i);
    }
}

} // namespace

TDesignRuleLists DesignRuleLists(TDesignProduct Product, bool bNewTable)
{
    TDesignRuleLists lists;
    if (bNewTable) {
        const auto phrases = [](const QString &sWord) {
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
        lists.bUpdateColumn = false;
        break;
    case dpDB2:
        lists.ssDeleteRules = ssAll;
        lists.ssUpdateRules = { QString(), QStringLiteral("NO ACTION"), QStringLiteral("RESTRICT") };
        break;
    default:
        lists.ssDeleteRules = ssAll;
        lists.ssUpdateRules = ssAll;
    }
    return lists;
}

TDesignTableDefinition LoadDesignTable(TKqExConnection &Connection, const QString &sOrgFullTableName)
{
    TKqExConnection &c = Connection;
    const TDesignProduct product = DesignProductOf(c.VendorOp());
    const QString &O = sOrgFullTableName;
    TDesignTableDefinition d;
    c.SepalateFullObjectName(O, d.sSchema, d.sTableName);
    ReadTemporary(c, product, d);
    if (c.VendorOp()) {
        if (const auto comments = c.VendorOp()->CreateTableCommentList(c, d.sSchema))
            d.sTableComment = comments->Get(O);
    }
    ReadColumns(c, product, O, d);
    ReadIndexes(c, product, O, d);
    ReadForeignKeys(c, O, d);
    ReadTriggers(c, product, O, d);
    return d;
}
