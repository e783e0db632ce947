/*
 * Writes the views, then what each relationship needs in the database: possibly an index on the
 * parent's referenced columns, and after it the foreign key. Objects are taken in the order the
 * run holds them. The name and column sets in m_Run link the steps: each index or key written is
 * recorded there, so that later ones neither reuse its name nor repeat an index. A modelling error
 * found while writing a foreign key ends the whole script.
 */
#include "core/DelimitedText.h"
#include "er/generate/ERCreateDDL.h"
#include "er/generate/ERCreateDDLRun.h"
#include "er/generate/ERNameFormat.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "sql/SqlScanner.h"

// The view section and the relationship section: indexes on referenced
// parent columns, and foreign keys.

namespace {

// True when the columns are the key or its leading part, in key order.
bool IsLeadingKeyColumns(const QString &sKey, const QString &sColumns)
{
    // For the key "A,B,C" the columns "a,b" pass, while "B" fails at the first position and "A,C"
    // at the second. Order counts because an index serves only a leading run of its columns.
    const QStringList keys = ReadDelimitedText(sKey, u',', false);
    const QStringList columns = ReadDelimitedText(sColumns, u',', false);
    if (columns.size() > keys.size())
        return false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(keys.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

void TERCreateDDL::OutputViews()
{
    QStringList &lines = m_Run->Lines;
    const TRDBMSType Type = Document->RDBMSType();
    for (TERObject *Object : std::as_const(m_Run->Objects)) {
        auto *View = dynamic_cast<TERView *>(Object);
        if (!View || !Chosen(View))
            continue;
        // Comes before the NoDDL test, so a chosen view that writes no statement still has its
        // columns rebuilt.
        View->UpdateAttribute();
        if (View->NoDDL)
            continue;
        const QString sView = Quote(View->PName());
        const bool bMaterialized = View->MaterializedView;
        // Only these two types get the materialized syntax. Db2 has its own branch below, and on
        // the other types a materialized view is written as a plain one.
        const bool bMaterializedView = bMaterialized && (Type == rtOracle || Type == rtPostgreSQL);
        if (Document->GenerateComment())
            lines << CommentLine(View->LName());
        if (Document->GenerateDropTableStatement()) {
            // The drop has to name the same kind of object as the create below, hence the same
            // three cases.
            QString sDrop = QStringLiteral("drop view ");
            if (bMaterialized && Type == rtDB2)
                sDrop = QStringLiteral("drop table ");
            else if (bMaterializedView)
                sDrop = QStringLiteral("drop materialized view ");
            lines << KeywordText(sDrop)
                    + (Document->DropTableIfExists() ? KeywordText(QStringLiteral("if exists ")) : QString()) + sView
                    + Separator()
                  << QString();
        }
        // "Data initially deferred" leaves the new table empty, so a "refresh table" statement
        // follows to fill it. The create is ended here by its own separator, the refresh by the
        // one shared with the other branch.
        if (bMaterialized && Type == rtDB2) {
            lines << KeywordText(QStringLiteral("create table ")) + sView + KeywordText(QStringLiteral(" as ("))
                  << View->Query << KeywordText(QStringLiteral(")"))
                  << KeywordText(QStringLiteral(" data initially deferred"))
                  << KeywordText(QStringLiteral(" refresh deferred"))
                  << KeywordText(QStringLiteral(" maintained by system"))
                  << KeywordText(QStringLiteral(" enable query optimization")) << Separator() << QString()
                  << KeywordText(QStringLiteral("refresh table ")) + sView;
        } else {
            lines << KeywordText(bMaterializedView ? QStringLiteral("create materialized view ")
                                                   : QStringLiteral("create view "))
                    + sView + KeywordText(QStringLiteral(" as "))
                  << View->Query;
        }
        lines << Separator() << QString();
    }
}

void TERCreateDDL::OutputRelations()
{
    for (TERObject *Object : std::as_const(m_Run->Objects)) {
        auto *Relation = dynamic_cast<TERRelation *>(Object);
        if (!Relation || !Chosen(Relation))
            continue;
        TEREntity *Parent = Relation->Entity1();
        TEREntity *Child = Relation->Entity2();
        if (!Parent || !Child || Relation->NoDDL)
            continue;
        // Decided by its own option alone, so the index can be written when foreign keys are
        // turned off.
        if (Document->FKParentIndex())
            OutputParentIndex(*Relation, *Parent);
        if (!Parent->NoDDL && !Child->NoDDL && !dynamic_cast<TERView *>(Parent) && !dynamic_cast<TERView *>(Child)
            && Document->CreateFk())
            OutputForeignKey(*Relation, *Parent, *Child);
    }
}

void TERCreateDDL::OutputParentIndex(const TERRelation &Relation, const TEREntity &Parent)
{
    // With at most one parent row per child, the referenced columns identify a parent row, so the
    // index can be unique.
    const bool bUnique = Relation.RelationType1 == rtZeroOne || Relation.RelationType1 == rtOne;
    // Parent "orders" with "id,no" gives "ORDERS,ID,NO". Case is ignored but column order is not:
    // "no,id" is a different index.
    const QString sKey = (Parent.PName() + u',' + Relation.Attributes1).toUpper();
    // As with the table's own indexes, a unique index is left out only after
    // a unique one on the same columns.
    if ((bUnique ? m_Run->UniqueIndexedColumns : m_Run->IndexedColumns).contains(sKey))
        return;
    // The primary key's own index already serves a search on its leading columns.
    if (IsLeadingKeyColumns(Parent.GetPk(), Relation.Attributes1))
        return;
    // On Oracle and Db2 the index name carries the table's schema: for "sales.orders" the default
    // pattern gives sales.orders_IX1 there and orders_IX1 elsewhere, before quoting.
    const QString sPrefix = IsOracleOrDB2() ? SchemaPrefix(Parent.PName()) : QString();
    const QString sObjectName = ObjectNamePart(Parent.PName());
    const QString sName = FirstFreeName(
        [&](int n) {
            return QuoteGenerated(sPrefix + FormatNamePattern(Document->DefaultIndexName(), { sObjectName, qint64(n) }));
        },
        m_Run->IndexNames);
    m_Run->Lines << KeywordText(bUnique ? QStringLiteral("create unique index ") : QStringLiteral("create index "))
            + sName
                 << KeywordText(QStringLiteral("  on ")) + Quote(Parent.PName()) + u'('
            + QuoteColumns(Relation.Attributes1) + u')' + Separator()
                 << QString();
    m_Run->IndexNames.insert(sName.toUpper());
    // A unique index goes into both sets, since it also makes a later plain one on these columns
    // needless; a plain index is no substitute for a unique one.
    m_Run->IndexedColumns.insert(sKey);
    if (bUnique)
        m_Run->UniqueIndexedColumns.insert(sKey);
}

void TERCreateDDL::OutputForeignKey(TERRelation &Relation, TEREntity &Parent, TEREntity &Child)
{
    // The checks run before the cardinality test, so a relationship with wrong columns raises an
    // error even if it would write no foreign key.
    CheckColumns(Parent, Relation.Attributes1, &Relation);
    CheckColumns(Child, Relation.Attributes2, &Relation);
    if (Relation.Attributes1.isEmpty() && Relation.Attributes2.isEmpty())
        FailWith(&Relation,
            QStringLiteral("リレーションシップのアトリビュート（列）が設定されていません。(%1 - %2)")
                .arg(Parent.LName(), Child.LName()));
    // A foreign key needs a parent end that is unique. "One" always qualifies, "zero or one" only
    // while the document does not restrict keys to "one"; other cardinalities end here without a
    // statement.
    if (!(Relation.RelationType1 == rtOne
            || (Relation.RelationType1 == rtZeroOne && !Document->CreateFK_ParentCard1Only())))
        return;
    const QString sChild = Quote(Child.PName());
    QString sName;
    if (!Relation.PName.isEmpty())
        sName = Quote(Relation.PName);
    else {
        // The schema is dropped because a constraint belongs to its table's schema. For child
        // "sales.lines" with lines_FK1 already taken, the default pattern goes on to lines_FK2.
        const QString sObjectName = ObjectNamePart(Child.PName());
        sName = FirstFreeName(
            [&](int n) {
                return QuoteGenerated(FormatNamePattern(Document->DefaultFkName(), { sObjectName, qint64(n) }));
            },
            m_Run->FkNames);
    }
    QString sRules;
    // The relationship's own rule wins over the document's, and with neither the clause is left
    // out. A bare "cascade" gets sClause in front, giving "  on delete cascade"; a rule that
    // already starts with its "on" clause is only indented, so the words are not doubled.
    const auto addRule = [&](const QString &sOwn, const QString &sDocument, const QString &sClause) {
        const QString sRule = sOwn.isEmpty() ? sDocument : sOwn;
        if (sRule.isEmpty())
            return;
        sRules += StartsWithOnClause(sRule) ? QStringLiteral("\r  ") + sRule : QStringLiteral("\r") + sClause + sRule;
    };
    addRule(Relation.FkOnDeleteOption, Document->FkOnDeleteOption(), QStringLiteral("  on delete "));
    addRule(Relation.FkOnUpdateOption, Document->FkOnUpdateOption(), QStringLiteral("  on update "));
    m_Run->Lines << KeywordText(QStringLiteral("alter table ")) + sChild
                 << KeywordText(QStringLiteral("  add constraint ")) + sName
            + KeywordText(QStringLiteral(" foreign key (")) + QuoteColumns(Relation.Attributes2) + u')'
            + KeywordText(QStringLiteral(" references ")) + Quote(Parent.PName()) + u'('
            + QuoteColumns(Relation.Attributes1) + u')' + KeywordText(sRules) + Separator()
                 << QString();
    // Names given by the user are recorded as well, so that a generated name later in the run
    // avoids them.
    m_Run->FkNames.insert(sName.toUpper());
}
