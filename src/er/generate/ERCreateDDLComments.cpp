/*
 * Attaches the logical names and comment texts of the chosen tables, views and columns to the
 * database objects themselves. There is one method per syntax, and both append to the line list of
 * the current run, so m_Run must exist before either is called. Both skip objects marked NoDDL,
 * and write nothing at all when the document's comment option is off.
 */
#include "er/generate/ERCreateDDL.h"
#include "er/generate/ERCreateDDLRun.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"

// Database comments: "comment on" statements (Oracle, Db2, PostgreSQL) and
// extended properties (SQL Server). MySQL writes its comments inside create
// table.

void TERCreateDDL::OutputComments()
{
    if (!Document->GenerateCommentStatement())
        return;
    QStringList &lines = m_Run->Lines;
    const TRDBMSType Type = Document->RDBMSType();
    for (TERObject *Object : std::as_const(m_Run->Objects)) {
        auto *Entity = dynamic_cast<TEREntity *>(Object);
        if (!Entity || !Chosen(Entity) || Entity->NoDDL)
            continue;
        const QString sEntity = Quote(Entity->PName());
        const QString sText = CommentText(Entity->LName(), Entity->Comment);
        if (!sText.isEmpty()) {
            // Oracle and Db2 comment on a plain view with the table form, so that wording is the
            // default. A materialized view on Db2 keeps it too, because there it is created as a
            // table.
            QString sWords = QStringLiteral("comment on table ");
            if (const auto *View = dynamic_cast<const TERView *>(Entity)) {
                if (View->MaterializedView && Type != rtDB2)
                    sWords = QStringLiteral("comment on materialized view ");
                else if (!View->MaterializedView && Type == rtPostgreSQL)
                    sWords = QStringLiteral("comment on view ");
            }
            lines << KeywordText(sWords) + sEntity + KeywordText(QStringLiteral(" is '")) + Literal(sText) + u'\''
                    + Separator();
        }
        // A column with no text still gets its statement, with an empty literal, whereas the
        // table's own statement is left out.
        for (const TERAttribute *Attribute : Entity->DDLAttributeList())
            // The column name is one name, as in create table: "a.b" is no
            // schema-qualified name here.
            lines << KeywordText(QStringLiteral("comment on column ")) + sEntity + u'.'
                    + SafedIdentifier(Attribute->PName, m_Run->sQuoteStart, m_Run->sQuoteEnd, false)
                    + KeywordText(QStringLiteral(" is '")) + Literal(CommentText(Attribute->LName, Attribute->Comment))
                    + u'\'' + Separator();
        lines << QString();
    }
}

void TERCreateDDL::OutputSqlServerComments()
{
    if (!Document->GenerateCommentStatement())
        return;
    QStringList &lines = m_Run->Lines;
    // SQL Server 2000 has no schemas apart from users, so the owner is addressed at level USER.
    const QString sLevel0 = Document->RDBMSType() == rtSQLServer2000 ? QStringLiteral("USER") : QStringLiteral("SCHEMA");
    // Document order here, whatever order the other sections follow.
    for (int i = 0; i < Document->Count(); ++i) {
        auto *Entity = dynamic_cast<TEREntity *>(Document->GetObj(i));
        if (!Entity || !Chosen(Entity) || Entity->NoDDL)
            continue;
        const bool bView = dynamic_cast<const TERView *>(Entity) != nullptr;
        const qsizetype nDot = Entity->PName().indexOf(u'.');
        // Without a dot the schema is dbo: "orders" gives dbo and orders, "sales.orders" gives
        // sales and orders.
        const QString sSchema = nDot < 0 ? QStringLiteral("dbo") : Entity->PName().left(nDot);
        const QString sTable = nDot < 0 ? Entity->PName() : Entity->PName().mid(nDot + 1);
        // Begins by closing the literal that holds the text and ends inside the literal that holds
        // the table name. Whatever follows sTarget must therefore start with a closing quote, as
        // both uses below do.
        const QString sTarget = QStringLiteral("', N'") + sLevel0 + QStringLiteral("', N'") + Literal(sSchema)
            + QStringLiteral("', N'") + (bView ? QStringLiteral("VIEW") : QStringLiteral("TABLE"))
            + QStringLiteral("', N'") + Literal(sTable);
        const QString sText = CommentText(Entity->LName(), Entity->Comment);
        // The two nulls fill the level 2 arguments, which name a column in the statements further
        // down.
        if (!sText.isEmpty())
            lines << KeywordText(QStringLiteral("execute"))
                    + QStringLiteral(" sp_addextendedproperty N'MS_Description', N'") + Literal(sText) + sTarget
                    + KeywordText(QStringLiteral("', null, null")) + Separator();
        for (const TERAttribute *Attribute : bView ? Entity->ShowAttributeList() : Entity->DDLAttributeList()) {
            const QString sColumnText = CommentText(Attribute->LName, Attribute->Comment);
            if (sColumnText.isEmpty())
                continue;
            lines << KeywordText(QStringLiteral("execute"))
                    + QStringLiteral(" sp_addextendedproperty N'MS_Description', N'") + Literal(sColumnText) + sTarget
                    + QStringLiteral("', N'COLUMN', N'") + Literal(Attribute->PName) + u'\'' + Separator();
        }
        lines << QString();
    }
}
