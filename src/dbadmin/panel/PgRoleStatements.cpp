/*
 * Builds the SQL texts for PostgreSQL roles, memberships, settings, sessions and statistics,
 * without running them. Creating or updating a role gives a list of statements whose order
 * matters: the role is created or renamed first, and the membership changes follow. The update
 * compares the wanted memberships with the present ones, asked through CheckGrants, and adds
 * grants and revokes for the differences. Role names are double-quoted where they are identifiers
 * and passed through Quote where they are compared as data.
 */
#include "dbadmin/panel/PgRoleStatements.h"

#include "core/Utils.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Line(const QString &sText)
{
    return QStringLiteral("  ") + sText + kCrLf;
}

// Writes the attribute out in both states, LOGIN or NOLOGIN, so an ALTER ROLE also switches off
// what is no longer set.
QString Flag(bool b, const char *pName)
{
    return Line((b ? QString() : QStringLiteral("NO")) + QLatin1String(pName));
}

// sTo becomes a member of sRole; swapping the two reverses the membership.
QString Grant(const QString &sRole, const QString &sTo, bool bAdmin)
{
    return QStringLiteral("GRANT ") + PgQuotedRoleName(sRole) + QStringLiteral(" TO ") + PgQuotedRoleName(sTo)
        + (bAdmin ? QStringLiteral(" WITH ADMIN OPTION") : QString());
}

QString Revoke(const QString &sRole, const QString &sFrom)
{
    return QStringLiteral("REVOKE ") + PgQuotedRoleName(sRole) + QStringLiteral(" FROM ") + PgQuotedRoleName(sFrom);
}

const char *const kMembershipSql
    = "SELECT     am.roleid     , a.rolname AS role_name     , am.member     , m.rolname AS "
      "member_name     , am.admin_option FROM     pg_auth_members am     INNER JOIN "
      "pg_roles a         ON a.oid = am.roleid     INNER JOIN pg_roles m         ON m.oid "
      "= am.member WHERE     ";

} // namespace

// Inner quotes are doubled, so a"b becomes "a""b". Quoting also keeps upper case, which PostgreSQL
// would otherwise fold to lower case.
QString PgQuotedRoleName(const QString &sName)
{
    QString s = sName;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString PgRoleAttributeBlock(
    const TPgRoleAttributes &Attributes, bool bAlter, const TSqlQuote &Quote, QStringList *pSecrets)
{
    QString s = Flag(Attributes.bLogin, "LOGIN") + Flag(Attributes.bSuperuser, "SUPERUSER")
        + Flag(Attributes.bCreateDb, "CREATEDB") + Flag(Attributes.bCreateRole, "CREATEROLE")
        + Flag(Attributes.bInherit, "INHERIT") + Flag(Attributes.bReplication, "REPLICATION")
        + Line(QStringLiteral("CONNECTION LIMIT ") + QString::number(Attributes.nConnectionLimit));
    if (Attributes.ValidUntil)
        s += Line(QStringLiteral("VALID UNTIL '") + DateTimeToIso8601(*Attributes.ValidUntil) + u'\'');
    else if (bAlter)
        s += Line(QStringLiteral("VALID UNTIL 'infinity'"));
    // An empty password leaves the clause out, so altering a role keeps its present password.
    if (!Attributes.sPassword.isEmpty()) {
        const QString sLiteral = Quote(Attributes.sPassword);
        s += Line(QStringLiteral("PASSWORD ") + sLiteral);
        // The secret is the quoted literal, not the typed password, because that is the form in
        // which it stands in the statement.
        if (pSecrets)
            *pSecrets << sLiteral;
    }
    return s;
}

std::vector<TPgRoleStatement> PgCreateRoleStatements(const QString &sName, const TPgRoleAttributes &Attributes,
    const std::vector<TPgRoleItem> &Roles, const std::vector<TPgRoleItem> &RolesTo, const TSqlQuote &Quote)
{
    // The first element is made beforehand so that the attribute block can add its secrets to the
    // same statement. It must stay first, as the grants after it name the new role.
    std::vector<TPgRoleStatement> Result(1);
    Result[0].sSql = QStringLiteral("CREATE ROLE ") + PgQuotedRoleName(sName) + QStringLiteral(" WITH ") + kCrLf
        + PgRoleAttributeBlock(Attributes, false, Quote, &Result[0].ssSecrets);
    for (const TPgRoleItem &Item : Roles)
        if (Item.bChecked)
            Result.push_back({ Grant(Item.sName, sName, Item.bAdmin), {} });
    // The opposite direction: here the new role is what is granted, and the checked roles become
    // its members.
    for (const TPgRoleItem &Item : RolesTo)
        if (Item.bChecked)
            Result.push_back({ Grant(sName, Item.sName, Item.bAdmin), {} });
    return Result;
}

std::vector<TPgRoleStatement> PgUpdateRoleStatements(const QString &sOldName, const QString &sNewName,
    const TPgRoleAttributes &Attributes, const std::vector<TPgRoleItem> &Roles, const std::vector<TPgRoleItem> &RolesTo,
    const TPgCheckGrants &CheckGrants, const TSqlQuote &Quote)
{
    std::vector<TPgRoleStatement> Result;
    // The rename comes first, so the statements after it must use the new name.
    if (sNewName != sOldName)
        Result.push_back({ QStringLiteral("ALTER ROLE ") + PgQuotedRoleName(sOldName) + QStringLiteral(" RENAME TO ")
                + PgQuotedRoleName(sNewName),
            {} });
    TPgRoleStatement Alter;
    Alter.sSql = QStringLiteral("ALTER ROLE ") + PgQuotedRoleName(sNewName) + u' ' + kCrLf
        + PgRoleAttributeBlock(Attributes, true, Quote, &Alter.ssSecrets);
    Result.push_back(Alter);

    // Each membership is looked up once: of the edited role in a role of
    // Roles, of a role of RolesTo in the edited role.
    std::vector<TPgGrant> Of;
    std::vector<TPgGrant> To;
    // These lookups run while the list is still being built, before the rename has been sent, so
    // they must ask by the old name. Of and To keep the order of Roles and RolesTo, which lets the
    // loops below pair them by index.
    for (const TPgRoleItem &Item : Roles)
        Of.push_back(CheckGrants(Item.sName, sOldName));
    for (const TPgRoleItem &Item : RolesTo)
        To.push_back(CheckGrants(sOldName, Item.sName));

    const auto revokes = [&Result](const std::vector<TPgRoleItem> &Items, const std::vector<TPgGrant> &Grants,
                             const std::function<QString(const QString &)> &Make) {
        for (size_t i = 0; i < Items.size(); ++i) {
            const TPgRoleItem &Item = Items[i];
            // Revokes in two cases: the item is unchecked but a membership exists, or it is
            // checked without admin while the admin option is held. A plain GRANT does not take
            // that option away, so the membership is revoked whole and granted again below.
            if ((Item.bChecked && !Item.bAdmin && Grants[i] == pgAdmin) || (!Item.bChecked && Grants[i] != pgNone))
                Result.push_back({ Make(Item.sName), {} });
        }
    };
    // All revokes go into the list before the grants; the other way round, a membership just
    // granted again would be lost.
    revokes(Roles, Of, [&sNewName](const QString &sRole) { return Revoke(sRole, sNewName); });
    revokes(RolesTo, To, [&sNewName](const QString &sRole) { return Revoke(sNewName, sRole); });
    for (size_t i = 0; i < Roles.size(); ++i) {
        const TPgRoleItem &Item = Roles[i];
        // Grants only on a difference. Checked without admin and held as pgAdmin gives a revoke
        // above and a plain grant here; checked with admin and held as pgMember gives just the
        // grant with the option; a membership already as wanted gives nothing.
        if (Item.bChecked && Of[i] != (Item.bAdmin ? pgAdmin : pgMember))
            Result.push_back({ Grant(Item.sName, sNewName, Item.bAdmin), {} });
    }
    for (size_t i = 0; i < RolesTo.size(); ++i) {
        const TPgRoleItem &Item = RolesTo[i];
        // A role checked without admin that is already a plain member needs no statement.
        if (Item.bChecked && (Item.bAdmin || To[i] != pgMember))
            Result.push_back({ Grant(sNewName, Item.sName, Item.bAdmin), {} });
    }
    return Result;
}

QString PgRoleListSql(const QString &sExcept, const TSqlQuote &Quote)
{
    // The name is compared with a column here, so it goes in as a string literal and not as a
    // quoted identifier.
    return QStringLiteral("SELECT   r.rolname AS \"User name\"   , r.rolcanlogin AS \"Login\" FROM   pg_roles r WHERE "
                          "  r.rolname <> ")
        + Quote(sExcept) + QStringLiteral(" ORDER BY   r.rolname ");
}

QString PgRoleSql(const QString &sName, const TSqlQuote &Quote)
{
    return QStringLiteral("SELECT * FROM pg_roles WHERE rolname = ") + Quote(sName);
}

// With bOfMember true the name is the member and the rows are the roles it belongs to; with false
// the name is the group and the rows are its members.
QString PgMembershipSql(const QString &sName, bool bOfMember, const TSqlQuote &Quote)
{
    return QLatin1String(kMembershipSql) + (bOfMember ? QStringLiteral("m.rolname = ") : QStringLiteral("a.rolname = "))
        + Quote(sName) + u' ';
}

QString PgCheckGrantsSql(const QString &sFrom, const QString &sTo, const TSqlQuote &Quote)
{
    // Narrows the memberships of sTo to the one in sFrom. The AND can simply be appended because
    // the membership query ends inside its WHERE clause.
    return PgMembershipSql(sTo, true, Quote) + QStringLiteral("    AND a.rolname = ") + Quote(sFrom) + u' ';
}

// Gives one row in either case: 1 when the role exists, 0 when it does not, since role names are
// unique.
QString PgRoleCountSql(const QString &sName, const TSqlQuote &Quote)
{
    return QStringLiteral("SELECT count(*) FROM pg_roles r WHERE r.rolname = ") + Quote(sName);
}

QString PgParametersSql(const QString &sCategory, const TSqlQuote &Quote)
{
    QString s = QStringLiteral("select * from pg_settings");
    // An empty category lists the settings of all categories.
    if (!sCategory.isEmpty())
        s += QStringLiteral(" where category = ") + Quote(sCategory);
    return s + QStringLiteral(" order by name");
}

// A select of scalar subqueries without FROM gives exactly one row, as the sampler needs. The
// aliases decide how TPgPerformanceRing::Store treats a value: those with a leading "_" are
// running totals and are stored as differences, while the "ses:" counts are stored as read.
// Renaming an alias across that line would change what is graphed.
const char *const kPgStatisticsSql
    = "SELECT    (SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE datname = current_database()) AS \"ses:all\"  "
      ", (SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE state = 'active' AND datname = current_database())  "
      "AS \"ses:active\"  , (SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE state = 'idle' AND datname = "
      "current_database())  AS \"ses:idle\"  , (SELECT sum(xact_commit) + sum(xact_rollback) FROM "
      "pg_catalog.pg_stat_database WHERE datname = current_database()) as \"_tran:all\"  , (SELECT sum(xact_commit)   "
      "FROM pg_catalog.pg_stat_database WHERE datname = current_database()) as \"_tran:commit\"  , (SELECT "
      "sum(xact_rollback) FROM pg_catalog.pg_stat_database WHERE datname = current_database()) as \"_tran:rollback\"  "
      ", (SELECT sum(seq_tup_read) FROM pg_catalog.pg_stat_user_tables) AS \"_tup:seq_read\"  , (SELECT "
      "sum(idx_tup_fetch) FROM pg_catalog.pg_stat_user_tables) AS \"_tup:idx_fetch\"  , (SELECT sum(n_tup_ins) FROM "
      "pg_catalog.pg_stat_user_tables) AS \"_tup:insert\"  , (SELECT sum(n_tup_upd) FROM "
      "pg_catalog.pg_stat_user_tables) AS \"_tup:update\"  , (SELECT sum(n_tup_del) FROM "
      "pg_catalog.pg_stat_user_tables) AS \"_tup:delete\"  , (SELECT sum(heap_blks_hit  + idx_blks_hit)  FROM "
      "pg_catalog.pg_statio_user_tables) AS \"_blk:hit\"  , (SELECT sum(heap_blks_read + idx_blks_read) FROM "
      "pg_catalog.pg_statio_user_tables) AS \"_blk:read\"  , (SELECT sum(temp_bytes) / 1024   FROM "
      "pg_catalog.pg_stat_database WHERE datname = current_database()) AS \"_tmp:kbytes\" ";

// The view pg_roles shows asterisks in rolpassword, so no password or hash reaches the list.
const char *const kPgRolesSql
    = "SELECT     r.rolname AS \"User name\"     , r.rolsuper AS \"Super USER\"     , r.rolinherit AS \"Inherit\"     "
      ", r.rolcreaterole AS \"Create role\"     , r.rolcreatedb AS \"Create DB\"     , r.rolcanlogin AS \"Login\"     "
      ", r.rolreplication AS \"Replication\"     , r.rolpassword AS \"Password\"     , r.rolvaliduntil AS \"Valid "
      "until\"     , r.rolbypassrls AS \"Bypass roles\" FROM     pg_roles r ORDER BY     r.rolname";

// Limited to sessions of the connected database, this connection's own among them. For an idle
// session, query holds the last statement it ran.
const char *const kPgSessionsSql
    = "select     sa.pid AS \"PID\"     , sa.usename AS \"User name\"     , sa.application_name AS \"Application\"     "
      ", sa.client_addr AS \"Client address\"     , sa.client_hostname AS \"Client hostname\"     , sa.backend_start "
      "AS \"started at\"     , sa.query AS \"Last query\" from     pg_stat_activity sa where     sa.datname = "
      "current_database() ";
