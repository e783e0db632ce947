#pragma once

#include "dbadmin/panel/ControlPanelRows.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The statements of the MySQL administration window's database, user and
// privilege dialogs, and the lists those dialogs show, built as text before
// anything runs. User, host and password reach the SQL only as literals of
// the quoting function handed in (the vendor's QuoteSqlString); database
// names arrive already quoted as identifiers. Keyword texts spliced into a
// statement (character set, collation, privileges) are checked first: one
// that fails raises an error naming it.

using TMySqlQuote = std::function<QString(const QString &)>;

// The session's SQL mode, as the literals must be written for it.
QString MySqlSessionSqlModeSql();
// String literals for a session of that SQL mode: quotes doubled, and
// backslashes too unless the mode has NO_BACKSLASH_ESCAPES, where a
// backslash is an ordinary character.
TMySqlQuote MySqlLiteralQuote(const QString &sSqlMode);

// One statement and the secrets (as they stand in it) that the connection
// masks wherever it records statement texts.
struct TMySqlStatement
{
    QString sSql;
    QStringList ssSecrets;
};

// The character sets of "show character set" (its Charset column) after one
// empty entry, sorted without regard to case or locale.
QStringList MySqlCharsetItems(const TPanelRows &Rows);
// "utf8" (any case) when the list holds it, else 0 (the empty entry).
int MySqlDefaultCharsetIndex(const QStringList &ssCharsets);

// The collations of sCharset from "show collation" after one empty entry,
// and the index of the last one whose Default is set (0 for none).
struct TMySqlCollations
{
    QStringList ssItems;
    int nSelected = 0;
};
TMySqlCollations MySqlCollationItems(const TPanelRows &Rows, const QString &sCharset);

// "create database <name>" with " charset <c>" and " collate <c>" for the
// texts that are not empty.
QString MySqlCreateDatabaseSql(const QString &sQuotedName, const QString &sCharset, const QString &sCollation);

// What the create-user dialog collected.
struct TMySqlNewUser
{
    QString sUser;
    QString sPassword;
    QString sPrivileges;
    // "*" for every database, else the database name as an identifier.
    QString sDatabaseTarget;
    bool bGrantOption = false;
    QString sHost;
};

// The host as the server takes it: "*" is its any-host wildcard '%'.
QString MySqlAccountHost(const QString &sHost);
// 'user'@'host' by the quoting function, both as they stand.
QString MySqlAccount(const QString &sUser, const QString &sHost, const TMySqlQuote &Quote);

// Servers below major version 5 (or of no numeric version, -1): one GRANT
// ... IDENTIFIED BY; others: CREATE USER, then the GRANT. The host goes
// through MySqlAccountHost; the password literal is each statement's secret.
std::vector<TMySqlStatement> MySqlCreateUserStatements(
    const TMySqlNewUser &User, int nMajorVersion, const TMySqlQuote &Quote);

// The privilege keyword of a "_priv" column's name without that ending:
// upper case, "_" as a blank, except the names whose keyword differs.
QString MySqlPrivilegeKeyword(const QString &sItem);

// One item of the privilege dialog: a "_priv" column without that ending,
// checked when the privilege is held.
struct TMySqlPrivilegeItem
{
    QString sName;
    bool bChecked = false;
};

// The items and grant flag of one row of mysql.user or mysql.db: every
// "_priv" column in result order but Grant_priv, which sets bGrant.
std::vector<TMySqlPrivilegeItem> MySqlPrivilegeItems(const TPanelRows &Rows, int nRow, bool &bGrant);

// The changes from Before to After on *.* (sDatabaseTarget "*") or every
// object of a database: one REVOKE of the items taken away, one GRANT of
// those added, and the grant option by WITH GRANT OPTION or REVOKE GRANT
// OPTION when it changed; then "flush privileges". Nothing when nothing
// changed.
std::vector<TMySqlStatement> MySqlChangePrivilegeStatements(const QString &sUser, const QString &sHost,
    const QString &sDatabaseTarget, const std::vector<TMySqlPrivilegeItem> &Before, bool bGrantBefore,
    const std::vector<TMySqlPrivilegeItem> &After, bool bGrantAfter, const TMySqlQuote &Quote);

// The SELECT of the account's row of mysql.user (empty database) or of its
// database's row of mysql.db.
QString MySqlPrivilegeRowSql(
    const QString &sUser, const QString &sHost, const QString &sDatabase, const TMySqlQuote &Quote);
