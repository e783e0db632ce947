#pragma once

#include <QString>
#include <QStringList>

// What the Oracle administration window's user, role and session pages and
// its user and role dialogs send, apart from the widgets. Names read from
// the server reach the builders already quoted by the connection's rules.

namespace OracleUserSql {
// The users; the user class (common or local) only above version 11.
QString Users(int nVersion);
inline const QString UserLabels = QStringLiteral(
    "USERNAME=ユーザー名,USER_ID=ユーザーID,ACCOUNT_STATUS=ステータス,DEFAULT_TABLESPACE=デフォルト表領域,"
    "TEMPORARY_TABLESPACE=一時表領域,USER_CLASS=種別,CREATED=作成日時,PROFILE=プロファイル");
inline const QString Roles = QStringLiteral("select ROLE, PASSWORD_REQUIRED from DBA_ROLES order by ROLE");
inline const QString RoleLabels = QStringLiteral("ROLE=ロール,PASSWORD_REQUIRED=パスワード要求");
inline const QString RolePrivs = QStringLiteral("select GRANTEE, GRANTED_ROLE, ADMIN_OPTION as \"Admin option\", "
                                                "DEFAULT_ROLE as \"Default role\" from DBA_ROLE_PRIVS");
inline const QString RolePrivLabels
    = QStringLiteral("GRANTEE=ユーザー名,GRANTED_ROLE=ロール名,ADMIN_OPTION=Admin option,DEFAULT_ROLE=Default role");
inline const QString SysPrivs
    = QStringLiteral("select GRANTEE, PRIVILEGE, ADMIN_OPTION as \"Admin option\" from DBA_SYS_PRIVS");
inline const QString SysPrivLabels
    = QStringLiteral("GRANTEE=ユーザー名,PRIVILEGE=システム権限,ADMIN_OPTION=Admin option");
// The object privileges; the hierarchy option from version 9.
QString TabPrivs(int nVersion);
inline const QString TabPrivLabels
    = QStringLiteral("GRANTEE=ユーザー名,OWNER=オーナー,TABLE_NAME=テーブル名,GRANTOR=付与ユーザー,"
                     "PRIVILEGE=オブジェクト権限,GRANTABLE=Grant option,HIERARCHY=Hierarchy option");
inline const QString RoleNames = QStringLiteral("select ROLE from DBA_ROLES");
inline const QString SystemPrivilegeNames = QStringLiteral("select NAME from SYSTEM_PRIVILEGE_MAP order by NAME");
inline const QStringList ObjectPrivileges = { QStringLiteral("ALL"), QStringLiteral("INSERT"), QStringLiteral("SELECT"),
    QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("ALTER"), QStringLiteral("DEBUG"),
    QStringLiteral("INDEX"), QStringLiteral("REFERENCES"), QStringLiteral("ON COMMIT REFRESH"),
    QStringLiteral("FLASHBACK"), QStringLiteral("EXECUTE"), QStringLiteral("DEQUEUE"), QStringLiteral("UNDER"),
    QStringLiteral("QUERY REWRITE"), QStringLiteral("READ"), QStringLiteral("WRITE"), QStringLiteral("MERGE VIEW") };

// The sessions: with the statements' texts from version 10, without the
// background processes unless asked, in the sort order when there is one.
QString Sessions(int nVersion, bool bShowBackground, const QString &sSortKey);
inline const QString SessionLabels = QStringLiteral(
    "SID=SID,SERIAL#=シリアル№,USERNAME=ユーザー名,STATUS=状態,SERVER=サーバーモード,SCHEMANAME=スキーマ名,"
    "OSUSER=OSユーザー,PROCESS=プロセス,MACHINE=マシン,TERMINAL=端末,PROGRAM=プログラム,TYPE=タイプ,"
    "LOGON_TIME=ログイン時刻,SQL_TEXT=実行中SQL,PREV_SQL_TEXT=直前のSQL");
QString KillSession(int nSid, int nSerial);

// The user and role dialogs' lookups.
inline const QString DialogTableSpaces
    = QStringLiteral("select TABLESPACE_NAME, CONTENTS from DBA_TABLESPACES where CONTENTS <> 'UNDO'");
QString UserTableSpaces(const QString &sUserName);
QString RolePasswordRequired(const QString &sRoleName);
} // namespace OracleUserSql

// The sort key after a double click on a column title: the field name, or
// the field name with " desc" when the key already is the field name.
QString OracleNextSortKey(const QString &sSortKey, const QString &sFieldName);

// A privilege typed or chosen by the user: only letters, blanks and "_";
// raises EVelqError otherwise.
QString OraclePrivilegeWord(const QString &sPrivilege);

// The grant and revoke statements; names come quoted.
QString OracleGrantRole(const QString &sRole, const QString &sUser);
QString OracleRevokeRole(const QString &sRole, const QString &sUser);
QString OracleGrantSysPriv(const QString &sPrivilege, const QString &sGrantee, bool bWithAdminOption);
QString OracleRevokeSysPriv(const QString &sPrivilege, const QString &sGrantee);
QString OracleGrantTabPriv(
    const QString &sPrivilege, const QString &sObject, const QString &sGrantee, bool bWithGrantOption);
QString OracleRevokeTabPriv(const QString &sPrivilege, const QString &sObject, const QString &sGrantee);
// Dropping a user with its objects, and a role. The name goes in double
// quotes as the server stores it.
QString OracleDropUser(const QString &sName);
QString OracleDropRole(const QString &sName);
QString OracleQuotedName(const QString &sName);

// One statement and the secrets (as they stand in it) that the connection
// masks wherever it records statement texts.
struct TOracleSecretStatement
{
    QString sSql;
    QStringList ssSecrets;
};

// What the user dialog gathers; the tablespaces come quoted (empty: none).
struct TOracleUserSpec
{
    bool bAlter = false;
    QString sName;
    QString sPassword;
    QString sPasswordConfirm;
    QString sDefaultTableSpace;
    QString sTemporaryTableSpace;
};
// Raises EVelqError for a missing or unconfirmed password and for a name or
// password holding a double quote.
TOracleSecretStatement OracleUserStatement(const TOracleUserSpec &Spec);

struct TOracleRoleSpec
{
    bool bAlter = false;
    QString sName;
    bool bPasswordRequired = false;
    QString sPassword;
    QString sPasswordConfirm;
};
TOracleSecretStatement OracleRoleStatement(const TOracleRoleSpec &Spec);
