/*
 * Reads catalog entries and turns them into ready SQL text for a later rebuild; nothing is dropped
 * or created here. LoadDesignDependents and LoadDesignIdentities query the PostgreSQL catalog,
 * LoadDesignTriggers uses MySQL's show create trigger. For the dependents, a recursive query finds
 * the views, PostgreSQLView writes the statements for each one, and the collected oids then select
 * the rules. All of this has to run while the old table still exists under its name, since the
 * lookups start from that name.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TriggerList.h"
#include "dbtools/DesignTableLoad.h"
#include "sql/SqlTextQueries.h"

// The objects that hang on a table being rebuilt, read from the catalog so
// that the rebuild can make them again.

namespace {

// Makes an SQL string literal, for comment texts and for the name inside a regclass cast.
QString Literal(const QString &s)
{
    return u'\'' + EscapeSqlQuote(s) + u'\'';
}

// pg_get_viewdef and pg_get_ruledef end their text with a semicolon. It has to go because
// PostgreSQLView appends a "with data" clause after the query. Trimming comes first, so that a
// line break after the semicolon does not hide it.
QString WithoutSemicolon(QString sSql)
{
    sSql = sSql.trimmed();
    if (sSql.endsWith(u';'))
        sSql.chop(1);
    return sSql;
}

// One relation that depends on the table, as pg_class has it.
struct TRelation
{
    // Kept as text, since it is only pasted into further queries.
    QString sOid;
    // Already quoted and schema-qualified by the query, so it goes into statements as it is.
    QString sName;
    // The relkind letter: "m" is a materialized view, anything else is treated as a plain view.
    QString sKind;
};

// Grants of a relation (and of its columns) to others than its owner.
QStringList PostgreSQLGrants(TKqExConnection &c, const QString &sOid, const QString &sName)
{
    QStringList grants;
    // The first half reads the grants on the relation, the second those on single columns. Its
    // fourth field is null for the former, which is how the loop tells them apart. A grantee of 0
    // stands for PUBLIC, which has no role name to look up. A relation without an access list
    // yields no rows.
    const std::unique_ptr<TDataSet> Rows = c.CreateResultSet(
        QStringLiteral("select a.privilege_type, case when a.grantee = 0 then 'PUBLIC' else "
                       "quote_ident(pg_get_userbyid(a.grantee)) end, a.is_grantable, null from pg_catalog.pg_class r, "
                       "aclexplode(r.relacl) a where r.oid = %1 and a.grantee <> r.relowner union all select "
                       "a.privilege_type, case when a.grantee = 0 then 'PUBLIC' else "
                       "quote_ident(pg_get_userbyid(a.grantee)) end, a.is_grantable, quote_ident(t.attname) from "
                       "pg_catalog.pg_class r join pg_catalog.pg_attribute t on t.attrelid = r.oid, "
                       "aclexplode(t.attacl) a where r.oid = %1 and a.grantee <> r.relowner order by 4 nulls first, 2, "
                       "1")
            .arg(sOid));
    for (; !Rows->Eof(); Rows->Next()) {
        const QString sColumn
            = Rows->Fields(3)->IsNull() ? QString() : QStringLiteral(" (") + Rows->Fields(3)->AsString() + u')';
        // A row of SELECT, bob, true and price on view public.v becomes: grant SELECT (price) on
        // public.v to bob with grant option.
        grants << QStringLiteral("grant ") + Rows->Fields(0)->AsString() + sColumn + QStringLiteral(" on ") + sName
                + QStringLiteral(" to ") + Rows->Fields(1)->AsString()
                + (Rows->Fields(2)->AsBoolean() ? QStringLiteral(" with grant option") : QString());
    }
    return grants;
}

// Builds the drop statement and the list that makes the view again. The create statement comes
// first because the comments, owner, indexes, triggers and grants after it all name the view.
TDesignDependent PostgreSQLView(TKqExConnection &c, const TRelation &View)
{
    const bool bMaterialized = View.sKind == QLatin1String("m");
    const QString sKind = bMaterialized ? QStringLiteral("materialized view") : QStringLiteral("view");
    // Options come joined by commas, fit to go between the brackets of a with clause. A view in
    // the database's default tablespace has reltablespace 0, which matches no pg_tablespace row,
    // so that field is null and no tablespace clause is written.
    const std::unique_ptr<TDataSet> Row = c.CreateResultSet(
        QStringLiteral(
            "select pg_get_viewdef(r.oid), array_to_string(r.reloptions, ', '), r.relispopulated, "
            "obj_description(r.oid, 'pg_class'), quote_ident(pg_get_userbyid(r.relowner)), "
            "pg_get_userbyid(r.relowner) = current_user, (select quote_ident(spcname) from "
            "pg_catalog.pg_tablespace where oid = r.reltablespace) from pg_catalog.pg_class r where r.oid = ")
        + View.sOid);
    TDesignDependent dependent;
    dependent.sName = View.sName;
    // There is no cascade, so the drop fails while another view still reads this one.
    dependent.sDrop = QStringLiteral("drop ") + sKind + u' ' + View.sName;
    const QString sOptions = Row->Fields(1)->AsString();
    // A materialized view gets "with data" only if it was populated before; otherwise it is made
    // unfilled again.
    dependent.ssCreate << QStringLiteral("create ") + sKind + u' ' + View.sName
            + (sOptions.isEmpty() ? QString() : QStringLiteral(" with (") + sOptions + u')')
            + (bMaterialized && !Row->Fields(6)->IsNull() ? QStringLiteral(" tablespace ") + Row->Fields(6)->AsString()
                                                          : QString())
            + QStringLiteral(" as\r") + WithoutSemicolon(Row->Fields(0)->AsString())
            + (bMaterialized
                    ? (Row->Fields(2)->AsBoolean() ? QStringLiteral(" with data") : QStringLiteral(" with no data"))
                    : QString());
    if (!Row->Fields(3)->IsNull())
        dependent.ssCreate << QStringLiteral("comment on ") + sKind + u' ' + View.sName + QStringLiteral(" is ")
                + Literal(Row->Fields(3)->AsString());
    // A new view belongs to the user who creates it, so the owner is set only where it was someone
    // else.
    if (!Row->Fields(5)->AsBoolean())
        dependent.ssCreate << QStringLiteral("alter ") + sKind + u' ' + View.sName + QStringLiteral(" owner to ")
                + Row->Fields(4)->AsString();
    // Positive attnum values leave out the system columns; columns without a comment give no row.
    const std::unique_ptr<TDataSet> Columns = c.CreateResultSet(
        QStringLiteral("select quote_ident(attname), col_description(attrelid, attnum) from pg_catalog.pg_attribute "
                       "where attrelid = %1 and attnum > 0 and not attisdropped and col_description(attrelid, attnum) "
                       "is not null order by attnum")
            .arg(View.sOid));
    for (; !Columns->Eof(); Columns->Next())
        dependent.ssCreate << QStringLiteral("comment on column ") + View.sName + u'.' + Columns->Fields(0)->AsString()
                + QStringLiteral(" is ") + Literal(Columns->Fields(1)->AsString());
    // Indexes of a materialized view and triggers of a view go with it.
    const std::unique_ptr<TDataSet> Others = c.CreateResultSet(
        QStringLiteral("select pg_get_indexdef(indexrelid) from pg_catalog.pg_index where indrelid = %1 union all "
                       "select pg_get_triggerdef(oid) from pg_catalog.pg_trigger where tgrelid = %1 and not "
                       "tgisinternal")
            .arg(View.sOid));
    // Both functions return a complete create statement, so the text is taken unchanged. Internal
    // triggers are left out because the server makes them itself.
    for (; !Others->Eof(); Others->Next())
        dependent.ssCreate << Others->Fields(0)->AsString();
    dependent.ssCreate << PostgreSQLGrants(c, View.sOid, View.sName);
    return dependent;
}

} // namespace

// The cast lets the server resolve the name to the table's oid: "public"."item" becomes
// '"public"."item"'::regclass. A name that does not exist makes the query fail rather than return
// no rows.
QString DesignRegClass(const QString &sFullTableName)
{
    return Literal(sFullTableName) + QStringLiteral("::regclass");
}

// The result is in creation order: views by depth, then rules, which may sit on those views. Drops
// therefore have to run from the end of the list backwards.
QList<TDesignDependent> LoadDesignDependents(TKqExConnection &Connection, const QString &sOrgFullTableName)
{
    TKqExConnection &c = Connection;
    const QString sTable = DesignRegClass(sOrgFullTableName);
    // Views over views are made after the ones they read.
    const std::unique_ptr<TDataSet> Views = c.CreateResultSet(
        QStringLiteral("with recursive dep(oid, depth) as (select r.ev_class, 1 from pg_catalog.pg_depend d join "
                       "pg_catalog.pg_rewrite r on r.oid = d.objid where d.classid = 'pg_catalog.pg_rewrite'::regclass "
                       "and d.refclassid = 'pg_catalog.pg_class'::regclass and d.refobjid = %1 and r.ev_class <> "
                       "d.refobjid and r.rulename = '_RETURN' union all select r.ev_class, dep.depth + 1 from dep join "
                       "pg_catalog.pg_depend d on d.refobjid = dep.oid and d.classid = "
                       "'pg_catalog.pg_rewrite'::regclass and d.refclassid = 'pg_catalog.pg_class'::regclass join "
                       "pg_catalog.pg_rewrite r on r.oid = d.objid where r.ev_class <> dep.oid and r.rulename = "
                       "'_RETURN' and dep.depth < 100) select dep.oid, quote_ident(n.nspname) || '.' || "
                       "quote_ident(v.relname), v.relkind from dep join pg_catalog.pg_class v on v.oid = dep.oid join "
                       "pg_catalog.pg_namespace n on n.oid = v.relnamespace group by dep.oid, n.nspname, v.relname, "
                       "v.relkind order by max(dep.depth), dep.oid")
            .arg(sTable));
    QList<TDesignDependent> dependents;
    // Starts with the table itself, so the rules query covers it too and its "in" list is never
    // empty. With two views it reads like: '"public"."item"'::regclass, 16402, 16410.
    QStringList ssOids { sTable };
    for (; !Views->Eof(); Views->Next()) {
        const TRelation view { Views->Fields(0)->AsString(), Views->Fields(1)->AsString(),
            Views->Fields(2)->AsString() };
        ssOids << view.sOid;
        dependents << PostgreSQLView(c, view);
    }
    // Rules of the table and its views, and rules elsewhere that name them.
    const std::unique_ptr<TDataSet> Rules = c.CreateResultSet(
        QStringLiteral("select quote_ident(r.rulename), quote_ident(n.nspname) || '.' || quote_ident(t.relname), "
                       "pg_get_ruledef(r.oid) from pg_catalog.pg_rewrite r join pg_catalog.pg_class t on t.oid = "
                       "r.ev_class join pg_catalog.pg_namespace n on n.oid = t.relnamespace where r.rulename <> "
                       "'_RETURN' and (r.ev_class in (%1) or exists (select 1 from pg_catalog.pg_depend d where "
                       "d.classid = 'pg_catalog.pg_rewrite'::regclass and d.objid = r.oid and d.refclassid = "
                       "'pg_catalog.pg_class'::regclass and d.refobjid in (%1))) order by r.oid")
            .arg(ssOids.join(QLatin1String(", "))));
    for (; !Rules->Eof(); Rules->Next()) {
        TDesignDependent rule;
        // A rule name is unique only within its table, so drop rule needs the "on" part as well.
        rule.sName = Rules->Fields(0)->AsString() + QStringLiteral(" on ") + Rules->Fields(1)->AsString();
        rule.sDrop = QStringLiteral("drop rule ") + rule.sName;
        rule.ssCreate << WithoutSemicolon(Rules->Fields(2)->AsString());
        dependents << rule;
    }
    return dependents;
}

// The sequence of an identity column hangs on it with dependency type 'i'. The sequence of a
// serial column has another type and is not returned. The column name comes back unquoted, the
// sequence both quoted with its schema and bare.
QList<TDesignIdentity> LoadDesignIdentities(TKqExConnection &Connection, const QString &sOrgFullTableName)
{
    const std::unique_ptr<TDataSet> Rows = Connection.CreateResultSet(
        QStringLiteral("select a.attname, quote_ident(n.nspname) || '.' || quote_ident(s.relname), s.relname from "
                       "pg_catalog.pg_attribute a join pg_catalog.pg_depend d on d.refobjid = a.attrelid and "
                       "d.refobjsubid = a.attnum and d.classid = 'pg_catalog.pg_class'::regclass and d.deptype = 'i' "
                       "join pg_catalog.pg_class s on s.oid = d.objid and s.relkind = 'S' join pg_catalog.pg_namespace "
                       "n on n.oid = s.relnamespace where a.attrelid = ")
        + DesignRegClass(sOrgFullTableName) + QStringLiteral(" and a.attidentity <> '' and not a.attisdropped"));
    QList<TDesignIdentity> identities;
    for (; !Rows->Eof(); Rows->Next())
        identities << TDesignIdentity { Rows->Fields(0)->AsString(), Rows->Fields(1)->AsString(),
            Rows->Fields(2)->AsString() };
    return identities;
}

// Sends one further query per trigger, as the list is used only for the schema and the name.
QList<TDesignOrgTrigger> LoadDesignTriggers(TKqExConnection &Connection, const QString &sOrgFullTableName)
{
    QList<TDesignOrgTrigger> triggers;
    const std::unique_ptr<TTriggerList> list = Connection.CreateTriggerList(sOrgFullTableName);
    for (qsizetype i = 0; i < list->Count(); ++i) {
        const auto info = list->GetTriggerInfo(i);
        TDesignOrgTrigger trigger { info->SchemaName, info->TriggerName, QString() };
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet(
            QStringLiteral("show create trigger ") + Connection.SafedFullObjectName(trigger.sSchema, trigger.sName));
        // The field is looked up by name because the statement returns several others beside it.
        // Without a row or that field the trigger is still listed, with an empty source.
        if (!dataSet->Eof())
            if (const TField *pField = dataSet->FindField(QStringLiteral("SQL Original Statement")))
                trigger.sSource = pField->AsString();
        triggers << trigger;
    }
    return triggers;
}
