/*
 * Builds the texts of Oracle administration statements and sends nothing itself. The dictionary
 * queries adapt to the version number they are given, and names compared as data go through
 * OracleLiteral. The grant and revoke builders paste in names as they come, while the drop
 * statements and the two dialog statements take raw names and add the double quotes themselves.
 * Dialog input is checked while the text is built, so a bad name or password raises EVelqError
 * before a statement is returned, and a password written into a statement is also listed among its
 * secrets.
 */
#include "dbadmin/panel/OracleUserStatements.h"

#include "core/VelqError.h"
#include "dbadmin/panel/OracleStorageStatements.h"

namespace {

// Oracle names and quoted passwords cannot hold a double quote: quoting
// could not keep one inside.
void CheckNoDoubleQuote(const QString &sText, const QString &sWhat)
{
    if (sText.contains(u'"'))
        throw EVelqError(QStringLiteral("%1に「\"」は使用できません").arg(sWhat));
}

// bRequired governs only the empty case: two empty fields pass when it is false, but a password
// typed in just one of them still fails the comparison.
void CheckPasswords(const QString &sPassword, const QString &sConfirm, bool bRequired)
{
    if (bRequired && sPassword.isEmpty())
        throw EVelqError(QStringLiteral("パスワードが入力されていません"));
    if (sPassword != sConfirm)
        throw EVelqError(QStringLiteral("パスワードとパスワード確認が一致していません"));
    CheckNoDoubleQuote(sPassword, QStringLiteral("パスワード"));
}

QString NameOfDialog(const QString &sName, const QString &sWhat)
{
    if (sName.isEmpty())
        throw EVelqError(QStringLiteral("%1が入力されていません").arg(sWhat));
    CheckNoDoubleQuote(sName, sWhat);
    // Quoting keeps the case as typed: scott becomes "scott", which Oracle holds apart from SCOTT.
    return u'"' + sName + u'"';
}

} // namespace

QString OracleUserSql::Users(int nVersion)
{
    QStringList ss = { QStringLiteral("select"), QStringLiteral("  USERNAME"), QStringLiteral("  , USER_ID"),
        QStringLiteral("  , ACCOUNT_STATUS"), QStringLiteral("  , DEFAULT_TABLESPACE"),
        QStringLiteral("  , TEMPORARY_TABLESPACE") };
    // DBA_USERS has COMMON only from version 12 on; naming it on version 11 would make the whole
    // query fail.
    if (nVersion > 11)
        ss << QStringLiteral(
            "  , case when COMMON='YES' then '共通ユーザー' else 'ローカルユーザー' end as USER_CLASS");
    ss << QStringLiteral("  , CREATED") << QStringLiteral("  , PROFILE") << QStringLiteral("from")
       << QStringLiteral("  DBA_USERS") << QStringLiteral("order by") << QStringLiteral("  USERNAME");
    return ss.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QString OracleUserSql::TabPrivs(int nVersion)
{
    // Both forms give the same seven columns, so TabPrivLabels fits whichever version answers.
    return nVersion >= 9
        ? QStringLiteral(
            "select GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE, HIERARCHY from DBA_TAB_PRIVS")
        : QStringLiteral(
            "select GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE, '' as HIERARCHY from DBA_TAB_PRIVS");
}

QString OracleUserSql::Sessions(int nVersion, bool bShowBackground, const QString &sSortKey)
{
    // V$SQL can hold several rows for one SQL_ID, one per child cursor, so the joins below may
    // repeat a session; distinct folds the rows that come out equal.
    QString s = QStringLiteral("select distinct \r\n"
                               "  S.SID\r\n"
                               "  , S.SERIAL#\r\n"
                               "  , S.USERNAME\r\n"
                               "  , S.MACHINE\r\n"
                               "  , S.STATUS\r\n"
                               "  , S.SERVER\r\n"
                               "  , S.SCHEMANAME\r\n"
                               "  , S.OSUSER\r\n"
                               "  , S.PROGRAM\r\n"
                               "  , S.TYPE\r\n"
                               "  , S.LOGON_TIME\r\n");
    // Left joins keep a session that has no current or previous statement; its text columns are
    // then NULL.
    if (nVersion >= 10)
        s += QStringLiteral("  , Q1.SQL_TEXT as SQL_TEXT\r\n"
                            "  , Q2.SQL_TEXT as PREV_SQL_TEXT\r\n"
                            "from\r\n"
                            "  v$session S\r\n"
                            "  left join V$SQL Q1\r\n"
                            "    on Q1.SQL_ID = S.SQL_ID\r\n"
                            "  left join V$SQL Q2\r\n"
                            "    on Q2.SQL_ID = S.PREV_SQL_ID\r\n");
    else
        s += QStringLiteral("from\r\n"
                            "  v$session S");
    // The leading blank matters: the text for versions below 10 ends right after the alias S, with
    // no line break.
    if (!bShowBackground)
        s += QLatin1String(" where TYPE <> 'BACKGROUND' ");
    // The key is pasted in as it stands, so it must be a column name, with or without " desc", as
    // OracleNextSortKey gives it.
    if (!sSortKey.isEmpty())
        s += QLatin1String(" order by ") + sSortKey;
    return s;
}

// Oracle reuses session numbers, so the serial number is needed to hit the session that was
// listed: 12 and 345 give '12,345'.
QString OracleUserSql::KillSession(int nSid, int nSerial)
{
    return QStringLiteral("alter system kill session '%1,%2'").arg(nSid).arg(nSerial);
}

QString OracleUserSql::UserTableSpaces(const QString &sUserName)
{
    return QStringLiteral("select DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE from DBA_USERS where USERNAME=")
        + OracleLiteral(sUserName);
}

QString OracleUserSql::RolePasswordRequired(const QString &sRoleName)
{
    return QStringLiteral("select PASSWORD_REQUIRED from DBA_ROLES where ROLE=") + OracleLiteral(sRoleName);
}

// Repeated calls toggle the order: SID gives "SID desc", which no longer equals the field name, so
// the next call gives SID again.
QString OracleNextSortKey(const QString &sSortKey, const QString &sFieldName)
{
    return sSortKey == sFieldName ? sFieldName + QLatin1String(" desc") : sFieldName;
}

// The word goes into the statement unquoted, so this check is what keeps other syntax out of it: "
// create session " comes back trimmed, while "SELECT, INSERT" raises at the comma.
QString OraclePrivilegeWord(const QString &sPrivilege)
{
    const QString sWord = sPrivilege.trimmed();
    for (const QChar c : sWord)
        if (!c.isLetter() && c != u' ' && c != u'_')
            throw EVelqError(QStringLiteral("権限には英字、空白、「_」のみ指定できます: %1").arg(sPrivilege));
    return sWord;
}

QString OracleGrantRole(const QString &sRole, const QString &sUser)
{
    return QLatin1String("grant ") + sRole + QLatin1String(" to ") + sUser;
}

QString OracleRevokeRole(const QString &sRole, const QString &sUser)
{
    return QLatin1String("revoke ") + sRole + QLatin1String(" from ") + sUser;
}

QString OracleGrantSysPriv(const QString &sPrivilege, const QString &sGrantee, bool bWithAdminOption)
{
    return QLatin1String("grant ") + OraclePrivilegeWord(sPrivilege) + QLatin1String(" to ") + sGrantee
        + (bWithAdminOption ? QLatin1String(" with admin option") : QLatin1String(""));
}

QString OracleRevokeSysPriv(const QString &sPrivilege, const QString &sGrantee)
{
    return QLatin1String("revoke ") + OraclePrivilegeWord(sPrivilege) + QLatin1String(" from ") + sGrantee;
}

// SELECT, "HR"."EMP" and "SCOTT" with the option give: grant SELECT on "HR"."EMP" to "SCOTT" with
// grant option. Only the privilege is checked here.
QString OracleGrantTabPriv(
    const QString &sPrivilege, const QString &sObject, const QString &sGrantee, bool bWithGrantOption)
{
    return QLatin1String("grant ") + OraclePrivilegeWord(sPrivilege) + QLatin1String(" on ") + sObject
        + QLatin1String(" to ") + sGrantee
        + (bWithGrantOption ? QLatin1String(" with grant option") : QLatin1String(""));
}

QString OracleRevokeTabPriv(const QString &sPrivilege, const QString &sObject, const QString &sGrantee)
{
    return QLatin1String("revoke ") + OraclePrivilegeWord(sPrivilege) + QLatin1String(" on ") + sObject
        + QLatin1String(" from ") + sGrantee;
}

// Doubles inner quotes instead of rejecting them, unlike NameOfDialog: a"b becomes "a""b". The
// name must come raw, since one already quoted would get its quotes doubled.
QString OracleQuotedName(const QString &sName)
{
    QString s = sName;
    s.replace(u'"', QLatin1String("\"\""));
    return u'"' + s + u'"';
}

QString OracleDropUser(const QString &sName)
{
    // Without cascade Oracle refuses to drop a user that still owns objects.
    return QLatin1String("drop user ") + OracleQuotedName(sName) + QLatin1String(" cascade");
}

QString OracleDropRole(const QString &sName)
{
    return QLatin1String("drop role ") + OracleQuotedName(sName);
}

TOracleSecretStatement OracleUserStatement(const TOracleUserSpec &Spec)
{
    // Only a new user must have a password. This check runs before the one on the name, so with
    // both wrong the password's message is raised.
    CheckPasswords(Spec.sPassword, Spec.sPasswordConfirm, !Spec.bAlter);
    TOracleSecretStatement Statement;
    Statement.sSql = (Spec.bAlter ? QLatin1String("alter user ") : QLatin1String("create user "))
        + NameOfDialog(Spec.sName, QStringLiteral("ユーザー名"));
    // Altering with an empty password leaves the clause out, and the user keeps the current
    // password.
    if (!Spec.bAlter || !Spec.sPassword.isEmpty()) {
        Statement.sSql += QLatin1String(" identified by \"") + Spec.sPassword + u'"';
        // The password stands in the statement exactly as typed, since CheckPasswords has ruled
        // out double quotes; the secret therefore matches the text to be masked.
        Statement.ssSecrets << Spec.sPassword;
    }
    if (!Spec.sDefaultTableSpace.isEmpty())
        Statement.sSql += QLatin1String(" default tablespace ") + Spec.sDefaultTableSpace;
    if (!Spec.sTemporaryTableSpace.isEmpty())
        Statement.sSql += QLatin1String(" temporary tablespace ") + Spec.sTemporaryTableSpace;
    return Statement;
}

TOracleSecretStatement OracleRoleStatement(const TOracleRoleSpec &Spec)
{
    // Without a required password both password fields are ignored, even when they differ.
    if (Spec.bPasswordRequired)
        CheckPasswords(Spec.sPassword, Spec.sPasswordConfirm, true);
    TOracleSecretStatement Statement;
    Statement.sSql = (Spec.bAlter ? QLatin1String("alter role ") : QLatin1String("create role "))
        + NameOfDialog(Spec.sName, QStringLiteral("ロール名"));
    // Altering a role to "not identified" takes away a password it had.
    if (Spec.bPasswordRequired) {
        Statement.sSql += QLatin1String(" identified by \"") + Spec.sPassword + u'"';
        Statement.ssSecrets << Spec.sPassword;
    } else
        Statement.sSql += QLatin1String(" not identified");
    return Statement;
}
