/*
 * Builds the SQL texts for MySQL databases, accounts and privileges and turns result rows into
 * list entries; it runs nothing itself. The session's SQL mode comes first, because
 * MySqlLiteralQuote makes from it the quoting function that the account statements take. For a
 * privilege change, the row fetched with MySqlPrivilegeRowSql becomes items through
 * MySqlPrivilegeItems, and MySqlChangePrivilegeStatements compares the items before and after
 * editing. Statements come back in the order in which they must run.
 */
#include "dbadmin/panel/MySqlAdminStatements.h"

#include "core/Utils.h"
#include "core/VelqError.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A keyword text a statement splices in: one that fails the pattern stops
// the statement before anything is sent.
QString Checked(const QString &sText, const QRegularExpression &Pattern, const QString &sWhat)
{
    if (!Pattern.match(sText).hasMatch())
        throw EVelqError(QStringLiteral("%1 is not valid: %2").arg(sWhat, sText));
    return sText;
}

// A blank, quote or semicolon fails the match, and so does an empty text; callers therefore skip
// the check for an omitted name.
const QRegularExpression &PlainName()
{
    static const QRegularExpression Pattern(QStringLiteral("^[A-Za-z0-9_]+$"));
    return Pattern;
}

// "*" becomes "*.*"; any other text must already be a quoted identifier, as it is only extended by
// ".*".
QString Target(const QString &sDatabaseTarget)
{
    return sDatabaseTarget == QLatin1String("*") ? QStringLiteral("*.*") : sDatabaseTarget + QStringLiteral(".*");
}

QString Keywords(const std::vector<QString> &Items)
{
    QStringList ss;
    for (const QString &sItem : Items)
        ss << MySqlPrivilegeKeyword(sItem);
    return ss.join(QStringLiteral(", "));
}

} // namespace

QString MySqlSessionSqlModeSql()
{
    return QStringLiteral("select @@session.sql_mode");
}

TMySqlQuote MySqlLiteralQuote(const QString &sSqlMode)
{
    // The mode is a comma-separated list, so it is compared item by item. An empty mode leaves
    // backslash escapes on.
    const bool bBackslashEscapes
        = !sSqlMode.split(u',').contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    // The flag is fixed when the function is made; after a change of the session's SQL mode a new
    // quoting function is needed.
    return [bBackslashEscapes](const QString &sValue) {
        return u'\'' + EscapeSqlString(sValue, bBackslashEscapes) + u'\'';
    };
}

QStringList MySqlCharsetItems(const TPanelRows &Rows)
{
    QStringList ss { QString() };
    for (int nRow = 0; nRow < int(Rows.Rows.size()); ++nRow)
        ss << Rows.Value(nRow, QStringLiteral("Charset"));
    // The empty text sorts before every other, so it stays at index 0, the index
    // MySqlDefaultCharsetIndex falls back to.
    std::stable_sort(ss.begin(), ss.end(),
        [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return ss;
}

int MySqlDefaultCharsetIndex(const QStringList &ssCharsets)
{
    for (int i = 0; i < ssCharsets.size(); ++i)
        if (ssCharsets.at(i).compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

TMySqlCollations MySqlCollationItems(const TPanelRows &Rows, const QString &sCharset)
{
    TMySqlCollations Result;
    Result.ssItems << QString();
    for (int nRow = 0; nRow < int(Rows.Rows.size()); ++nRow) {
        if (Rows.Value(nRow, QStringLiteral("Charset")).compare(sCharset, Qt::CaseInsensitive) != 0)
            continue;
        Result.ssItems << Rows.Value(nRow, QStringLiteral("Collation"));
        // The index is that of the entry just appended: if the first match is the default, the
        // list holds two entries and nSelected is 1.
        if (!Rows.Value(nRow, QStringLiteral("Default")).isEmpty())
            Result.nSelected = int(Result.ssItems.size()) - 1;
    }
    return Result;
}

// The name is spliced in as it comes, so the caller must have quoted it. A character set or
// collation that fails its check throws, and no statement is returned.
QString MySqlCreateDatabaseSql(const QString &sQuotedName, const QString &sCharset, const QString &sCollation)
{
    QString sSql = QStringLiteral("create database ") + sQuotedName;
    if (!sCharset.isEmpty())
        sSql += QStringLiteral(" charset ") + Checked(sCharset, PlainName(), QStringLiteral("The character set"));
    if (!sCollation.isEmpty())
        sSql += QStringLiteral(" collate ") + Checked(sCollation, PlainName(), QStringLiteral("The collation"));
    return sSql;
}

QString MySqlAccountHost(const QString &sHost)
{
    // Only a host that is exactly "*" is translated; "10.*" stays as typed.
    return sHost == QLatin1String("*") ? QStringLiteral("%") : sHost;
}

QString MySqlAccount(const QString &sUser, const QString &sHost, const TMySqlQuote &Quote)
{
    return Quote(sUser) + u'@' + Quote(sHost);
}

std::vector<TMySqlStatement> MySqlCreateUserStatements(
    const TMySqlNewUser &User, int nMajorVersion, const TMySqlQuote &Quote)
{
    // Letters, blanks, underscores and commas with at least one letter: "SELECT, INSERT" passes,
    // while an empty text, a lone comma or a column list in parentheses throws.
    static const QRegularExpression PrivilegesText(QStringLiteral("^[A-Za-z_ ,]*[A-Za-z][A-Za-z_ ,]*$"));
    const QString sPrivileges = Checked(User.sPrivileges, PrivilegesText, QStringLiteral("The privileges text"));
    const QString sAccount = MySqlAccount(User.sUser, MySqlAccountHost(User.sHost), Quote);
    // This is the finished literal, quotes included, and the same text goes into the secrets, so
    // that it matches what stands in the statement.
    const QString sPassword = Quote(User.sPassword);
    const QString sGrant = QStringLiteral("GRANT ") + sPrivileges + QStringLiteral(" ON ")
        + Target(User.sDatabaseTarget) + QStringLiteral(" TO ") + sAccount;
    const QString sGrantOption = User.bGrantOption ? QStringLiteral(" WITH GRANT OPTION") : QString();
    if (nMajorVersion < 5)
        return { { sGrant + QStringLiteral(" IDENTIFIED BY ") + sPassword + sGrantOption, { sPassword } } };
    // The account has to exist before the GRANT names it. That second statement carries no
    // password and so lists no secret.
    return {
        { QStringLiteral("create user ") + sAccount + QStringLiteral(" identified by ") + sPassword, { sPassword } },
        { sGrant + sGrantOption, {} },
    };
}

QString MySqlPrivilegeKeyword(const QString &sItem)
{
    static const QRegularExpression ItemName(QStringLiteral("^[A-Za-z][A-Za-z_]*$"));
    // Called for its exception alone; the returned text is the item itself.
    Checked(sItem, ItemName, QStringLiteral("The privilege"));
    const std::pair<const char *, const char *> Special[] = {
        { "create_tmp_table", "CREATE TEMPORARY TABLES" },
        { "show_db", "SHOW DATABASES" },
        { "repl_slave", "REPLICATION SLAVE" },
        { "repl_client", "REPLICATION CLIENT" },
    };
    // These names are looked up first because the general rule would give a wrong keyword:
    // "Create_tmp_table" would turn into "CREATE TMP TABLE".
    for (const auto &[pItem, pKeyword] : Special)
        if (sItem.compare(QLatin1String(pItem), Qt::CaseInsensitive) == 0)
            return QLatin1String(pKeyword);
    // "Lock_tables" becomes "LOCK TABLES".
    return sItem.toUpper().replace(u'_', u' ');
}

std::vector<TMySqlPrivilegeItem> MySqlPrivilegeItems(const TPanelRows &Rows, int nRow, bool &bGrant)
{
    bGrant = false;
    std::vector<TMySqlPrivilegeItem> Items;
    for (const QString &sColumn : Rows.ssColumns) {
        const bool bYes = Rows.Value(nRow, sColumn) == QLatin1String("Y");
        // Grant_priv also ends in "_priv", so it must be caught before the suffix test or it would
        // appear as an ordinary item.
        if (sColumn.compare(QLatin1String("Grant_priv"), Qt::CaseInsensitive) == 0)
            bGrant = bYes;
        else if (sColumn.endsWith(QLatin1String("_priv"), Qt::CaseInsensitive))
            Items.push_back({ sColumn.chopped(5), bYes });
    }
    return Items;
}

std::vector<TMySqlStatement> MySqlChangePrivilegeStatements(const QString &sUser, const QString &sHost,
    const QString &sDatabaseTarget, const std::vector<TMySqlPrivilegeItem> &Before, bool bGrantBefore,
    const std::vector<TMySqlPrivilegeItem> &After, bool bGrantAfter, const TMySqlQuote &Quote)
{
    // Names are compared with their case, and a name missing from Before counts as not held.
    const auto held = [&Before](const QString &sName) {
        for (const TMySqlPrivilegeItem &Item : Before)
            if (Item.sName == sName)
                return Item.bChecked;
        return false;
    };
    std::vector<QString> Revoked;
    std::vector<QString> Granted;
    // Only items listed in After are compared, so a privilege that appears in Before alone is left
    // untouched. With Select held before and only Insert checked after, Insert is granted and
    // Select revoked.
    for (const TMySqlPrivilegeItem &Item : After) {
        if (Item.bChecked && !held(Item.sName))
            Granted.push_back(Item.sName);
        else if (!Item.bChecked && held(Item.sName))
            Revoked.push_back(Item.sName);
    }
    const QString sOn = QStringLiteral(" ON ") + Target(sDatabaseTarget);
    const QString sAccount = MySqlAccount(sUser, sHost, Quote);
    std::vector<TMySqlStatement> Result;
    if (!Revoked.empty())
        Result.push_back(
            { QStringLiteral("REVOKE ") + Keywords(Revoked) + sOn + QStringLiteral(" FROM ") + sAccount, {} });
    if (bGrantBefore && !bGrantAfter)
        Result.push_back({ QStringLiteral("REVOKE GRANT OPTION") + sOn + QStringLiteral(" FROM ") + sAccount, {} });
    const bool bAddGrantOption = bGrantAfter && !bGrantBefore;
    if (!Granted.empty() || bAddGrantOption) {
        // GRANT needs at least one privilege. When only the grant option is added, USAGE fills the
        // place, as it stands for no privileges: "GRANT USAGE ON *.* TO ... WITH GRANT OPTION".
        const QString sItems = Granted.empty() ? QStringLiteral("USAGE") : Keywords(Granted);
        Result.push_back({ QStringLiteral("GRANT ") + sItems + sOn + QStringLiteral(" TO ") + sAccount
                + (bAddGrantOption ? QStringLiteral(" WITH GRANT OPTION") : QString()),
            {} });
    }
    if (!Result.empty())
        Result.push_back({ QStringLiteral("flush privileges"), {} });
    return Result;
}

QString MySqlPrivilegeRowSql(
    const QString &sUser, const QString &sHost, const QString &sDatabase, const TMySqlQuote &Quote)
{
    // Host and user are compared as stored, without the translation of "*" by MySqlAccountHost.
    const QString sWhere
        = QStringLiteral(" where Host = ") + Quote(sHost) + QStringLiteral(" and User = ") + Quote(sUser);
    if (sDatabase.isEmpty())
        return QStringLiteral("select * from mysql.user") + sWhere;
    // The database is a string literal here, so this takes the bare name and not the identifier
    // form that Target expects.
    return QStringLiteral("select * from mysql.db") + sWhere + QStringLiteral(" and Db = ") + Quote(sDatabase);
}
