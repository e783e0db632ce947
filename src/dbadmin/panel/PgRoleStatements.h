#pragma once

#include "core/DateTimeUtils.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The statements of the PostgreSQL role dialog and the administration
// window's catalog texts, built as text before anything runs. Values reach
// the SQL only as literals of the quoting function handed in (the vendor's
// QuoteSqlString); role names as identifiers in double quotes.

using TSqlQuote = std::function<QString(const QString &)>;

// A role name as an identifier: in double quotes, inner ones doubled.
QString PgQuotedRoleName(const QString &sName);

// What the dialog's first two pages hold.
struct TPgRoleAttributes
{
    bool bLogin = false;
    bool bSuperuser = false;
    bool bCreateDb = false;
    bool bCreateRole = false;
    bool bInherit = false;
    bool bReplication = false;
    qint64 nConnectionLimit = -1;
    // Set while the expiry box is checked.
    std::optional<TDateTime> ValidUntil;
    QString sPassword;
};

// One statement and the secrets (as they stand in it) that the connection
// masks wherever it records statement texts.
struct TPgRoleStatement
{
    QString sSql;
    QStringList ssSecrets;
};

// One item of either membership list: a role name, checked for membership,
// marked for the admin option.
struct TPgRoleItem
{
    QString sName;
    bool bChecked = false;
    bool bAdmin = false;
};

// The current membership of role sTo in role sFrom.
enum TPgGrant
{
    pgNone = 0,
    pgMember = 1,
    pgAdmin = 2,
};
using TPgCheckGrants = std::function<TPgGrant(const QString &sFrom, const QString &sTo)>;

// The attribute lines, each "  ..." ended by CR LF; bAlter writes an unset
// expiry as 'infinity' (a new role gets no expiry line). The password line
// only for a password; its literal is the statement's secret.
QString PgRoleAttributeBlock(
    const TPgRoleAttributes &Attributes, bool bAlter, const TSqlQuote &Quote, QStringList *pSecrets = nullptr);

// CREATE ROLE, then the grants of the checked items: of each role of
// Roles to the new role, of the new role to each role of RolesTo.
std::vector<TPgRoleStatement> PgCreateRoleStatements(const QString &sName, const TPgRoleAttributes &Attributes,
    const std::vector<TPgRoleItem> &Roles, const std::vector<TPgRoleItem> &RolesTo, const TSqlQuote &Quote);

// The rename when the name changed, ALTER ROLE under the new name, the
// revokes, then the grants that bring the memberships to the lists. Every
// membership is looked up (CheckGrants) while the list is built, under the
// old name: nothing has been renamed yet.
std::vector<TPgRoleStatement> PgUpdateRoleStatements(const QString &sOldName, const QString &sNewName,
    const TPgRoleAttributes &Attributes, const std::vector<TPgRoleItem> &Roles, const std::vector<TPgRoleItem> &RolesTo,
    const TPgCheckGrants &CheckGrants, const TSqlQuote &Quote);

// Catalog texts of the dialog.
// Every role but sExcept ("User name", "Login"), in name order.
QString PgRoleListSql(const QString &sExcept, const TSqlQuote &Quote);
// The role's own row of pg_roles.
QString PgRoleSql(const QString &sName, const TSqlQuote &Quote);
// The memberships of a role: bOfMember lists the roles sName belongs to,
// else its members; role_name, member_name and admin_option per row.
QString PgMembershipSql(const QString &sName, bool bOfMember, const TSqlQuote &Quote);
// The membership of sTo in sFrom.
QString PgCheckGrantsSql(const QString &sFrom, const QString &sTo, const TSqlQuote &Quote);
// The count of roles named sName.
QString PgRoleCountSql(const QString &sName, const TSqlQuote &Quote);

// Catalog texts of the window.
// Every parameter, or those of one category, by name.
QString PgParametersSql(const QString &sCategory, const TSqlQuote &Quote);
extern const char *const kPgStatisticsSql;
extern const char *const kPgRolesSql;
extern const char *const kPgSessionsSql;
