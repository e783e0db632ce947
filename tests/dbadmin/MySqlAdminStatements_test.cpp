/*
 * Covers the functions that turn MySQL system rows into list entries and build the SQL for
 * creating databases and users and for changing privileges. Result rows are made by hand and
 * statements are compared as text, so no server takes part. Values that belong in string literals
 * pass through a quoting function handed to the builders, while names and keywords that cannot be
 * quoted that way are checked and refused with EVelqError. A statement that carries a password
 * also lists it as a secret.
 */
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "dbadmin/panel/MySqlAdminStatements.h"

#include <gtest/gtest.h>

namespace {

// Supplies the vendor's real string quoting plus two shorthands, one for building result rows and
// one for reducing statements to their SQL.
class MySqlAdminStatements : public ::testing::Test
{
protected:
    TDBVendorOp_MySQL m_Vendor { false };
    // The lambda captures this, so it must not outlive the fixture. With it, a single quote and a
    // backslash are each doubled inside a literal, as the expected texts below show.
    TMySqlQuote m_Quote = [this](const QString &s) {
        return m_Vendor.QuoteSqlString(s);
    };

    // Each inner list is one row, with its values in the order of ssColumns.
    static TPanelRows Rows(const QStringList &ssColumns, const std::vector<QStringList> &Values)
    {
        return { ssColumns, Values };
    }
    // Drops ssSecrets, so a test that cares about masking has to look at the statements
    // themselves.
    static QStringList Texts(const std::vector<TMySqlStatement> &Statements)
    {
        QStringList ss;
        for (const TMySqlStatement &Statement : Statements)
            ss << Statement.sSql;
        return ss;
    }
};

} // namespace

TEST_F(MySqlAdminStatements, CharsetListStartsEmptySortsWithoutCaseAndChoosesUtf8)
{
    // A case-sensitive sort would put Big5 and UTF8 ahead of ascii. The input is out of order so
    // that the sorting shows.
    const QStringList ssItems = MySqlCharsetItems(Rows({ QStringLiteral("Charset"), QStringLiteral("Description") },
        { { QStringLiteral("utf8mb4"), QStringLiteral("x") }, { QStringLiteral("Big5"), QString() },
            { QStringLiteral("UTF8"), QString() }, { QStringLiteral("ascii"), QString() } }));
    EXPECT_EQ(ssItems,
        QStringList({ QString(), QStringLiteral("ascii"), QStringLiteral("Big5"), QStringLiteral("UTF8"),
            QStringLiteral("utf8mb4") }));
    // Index 3 is UTF8: the name is matched whole and without case, so the neighbouring utf8mb4 is
    // not taken for it.
    EXPECT_EQ(MySqlDefaultCharsetIndex(ssItems), 3);
    // A server with utf8mb3 only starts on the empty entry.
    EXPECT_EQ(MySqlDefaultCharsetIndex({ QString(), QStringLiteral("utf8mb3"), QStringLiteral("utf8mb4") }), 0);
}

TEST_F(MySqlAdminStatements, CollationsOfTheCharsetWithItsDefaultSelected)
{
    const TPanelRows Collations
        = Rows({ QStringLiteral("Collation"), QStringLiteral("Charset"), QStringLiteral("Default") },
            { { QStringLiteral("latin1_bin"), QStringLiteral("latin1"), QString() },
                { QStringLiteral("utf8mb4_bin"), QStringLiteral("utf8mb4"), QString() },
                { QStringLiteral("utf8mb4_general_ci"), QStringLiteral("utf8mb4"), QStringLiteral("Yes") },
                { QStringLiteral("utf8mb4_unicode_ci"), QStringLiteral("utf8mb4"), QString() } });
    // The charset is compared without case, so UTF8MB4 finds the three utf8mb4 rows and leaves
    // latin1_bin out. The selection is 2 because the empty entry holds index 0, utf8mb4_bin index
    // 1, and the row marked Yes comes next.
    const TMySqlCollations Of = MySqlCollationItems(Collations, QStringLiteral("UTF8MB4"));
    EXPECT_EQ(Of.ssItems,
        QStringList({ QString(), QStringLiteral("utf8mb4_bin"), QStringLiteral("utf8mb4_general_ci"),
            QStringLiteral("utf8mb4_unicode_ci") }));
    EXPECT_EQ(Of.nSelected, 2);
    // Without a charset there is nothing to filter by, so just the empty entry remains and is
    // selected.
    const TMySqlCollations None = MySqlCollationItems(Collations, QString());
    EXPECT_EQ(None.ssItems, QStringList({ QString() }));
    EXPECT_EQ(None.nSelected, 0);
}

TEST_F(MySqlAdminStatements, CreateDatabaseAddsOnlyCheckedClauses)
{
    // The database name arrives already quoted and is inserted as it stands. Doing the backquotes
    // is the caller's part, which is why a plain d stays plain below.
    EXPECT_EQ(MySqlCreateDatabaseSql(
                  QStringLiteral("`new``db`"), QStringLiteral("utf8mb4"), QStringLiteral("utf8mb4_general_ci")),
        QStringLiteral("create database `new``db` charset utf8mb4 collate utf8mb4_general_ci"));
    EXPECT_EQ(MySqlCreateDatabaseSql(QStringLiteral("d"), QString(), QString()), QStringLiteral("create database d"));
    // Charset and collation go into the statement without quotes, so a value with a space,
    // semicolon or backquote has to be refused.
    for (const auto &[sCharset, sCollation] : { std::pair { QStringLiteral("utf8; drop database x"), QString() },
             std::pair { QString(), QStringLiteral("a b") }, std::pair { QStringLiteral("utf8`"), QString() } }) {
        // A plain EXPECT_THROW could not look at the message, which must name the refused value.
        // One half of each pair is empty, so joining the two gives exactly that value.
        try {
            MySqlCreateDatabaseSql(QStringLiteral("d"), sCharset, sCollation);
            ADD_FAILURE() << sCharset.toStdString() << sCollation.toStdString();
        } catch (const EVelqError &e) {
            EXPECT_TRUE(ExceptionMessage(e).contains(sCharset + sCollation)) << ExceptionMessage(e).toStdString();
        }
    }
}

TEST_F(MySqlAdminStatements, CreateUserQuotesLiteralsSendsStarHostAsPercentAndMasksThePassword)
{
    // The quote and the trailing backslash in these values would end or escape the literal if they
    // were copied unquoted.
    TMySqlNewUser User { QStringLiteral("o'x"), QStringLiteral("p'a\\ss\\"), QStringLiteral("SELECT"),
        QStringLiteral("velq"), false, QStringLiteral("*") };
    // Version 10 takes the two-statement form: the account is created with its password first,
    // then the privileges are granted to it. The host * becomes %, MySQL's wildcard for any host.
    const std::vector<TMySqlStatement> Five = MySqlCreateUserStatements(User, 10, m_Quote);
    EXPECT_EQ(Texts(Five),
        QStringList({ QStringLiteral("create user 'o''x'@'%' identified by 'p''a\\\\ss\\\\'"),
            QStringLiteral("GRANT SELECT ON velq.* TO 'o''x'@'%'") }));
    // The secret is the quoted literal exactly as it appears in the SQL, not the typed password,
    // so it can be found in the statement text. The GRANT carries no password and therefore no
    // secret.
    EXPECT_EQ(Five.at(0).ssSecrets, QStringList({ QStringLiteral("'p''a\\\\ss\\\\'") }));
    EXPECT_TRUE(Five.at(1).ssSecrets.isEmpty());

    User.sDatabaseTarget = QStringLiteral("*");
    User.bGrantOption = true;
    User.sHost = QStringLiteral("localhost");
    User.sPrivileges = QStringLiteral("SELECT,INSERT, CREATE_TMP");
    // Version 4 and the negative version -1 both take the older form, where a single GRANT also
    // sets the password through IDENTIFIED BY.
    for (const int nVersion : { 4, -1 }) {
        const std::vector<TMySqlStatement> Old = MySqlCreateUserStatements(User, nVersion, m_Quote);
        ASSERT_EQ(Old.size(), 1u);
        EXPECT_EQ(Old.at(0).sSql,
            QStringLiteral("GRANT SELECT,INSERT, CREATE_TMP ON *.* TO 'o''x'@'localhost' IDENTIFIED BY "
                           "'p''a\\\\ss\\\\' WITH GRANT OPTION"));
        EXPECT_EQ(Old.at(0).ssSecrets, Five.at(0).ssSecrets);
    }
    // The privilege list is inserted unquoted, so it is refused if it holds more than names,
    // commas and spaces. An empty list, or one made of separators alone, is refused as well, since
    // GRANT needs a privilege.
    for (const QString &sBad : { QStringLiteral("SELECT; DROP TABLE t"), QStringLiteral("SELECT ON *.* TO x--"),
             QString(), QStringLiteral(" , ") }) {
        User.sPrivileges = sBad;
        EXPECT_THROW(MySqlCreateUserStatements(User, 10, m_Quote), EVelqError) << sBad.toStdString();
    }
}

TEST_F(MySqlAdminStatements, PrivilegeKeywords)
{
    // The general rule is upper case with underscores turned into spaces, as in Lock_tables.
    // Create_tmp_table, Show_db, Repl_slave and Repl_client do not follow it, because their column
    // names differ from the SQL keywords.
    const std::pair<const char *, const char *> Cases[] = {
        { "Select", "SELECT" },
        { "Create_tmp_table", "CREATE TEMPORARY TABLES" },
        { "Show_db", "SHOW DATABASES" },
        { "Repl_slave", "REPLICATION SLAVE" },
        { "Repl_client", "REPLICATION CLIENT" },
        { "Lock_tables", "LOCK TABLES" },
        { "Create_routine", "CREATE ROUTINE" },
        { "Delete_history", "DELETE HISTORY" },
    };
    for (const auto &[pItem, pKeyword] : Cases)
        EXPECT_EQ(MySqlPrivilegeKeyword(QLatin1String(pItem)), QLatin1String(pKeyword)) << pItem;
    // The result goes into GRANT and REVOKE unquoted, so an item with other characters throws
    // instead of being converted.
    EXPECT_THROW(MySqlPrivilegeKeyword(QStringLiteral("Select ON *.* TO x; --")), EVelqError);
}

TEST_F(MySqlAdminStatements, PrivilegeItemsReadTheRowAndChangesGrantAndRevoke)
{
    // Columns ending in _priv become items, apart from Grant_priv, which is reported through
    // bGrant. Host, User and max_questions yield no items.
    const TPanelRows Row = Rows(
        { QStringLiteral("Host"), QStringLiteral("User"), QStringLiteral("Select_priv"), QStringLiteral("Insert_priv"),
            QStringLiteral("Grant_priv"), QStringLiteral("Process_priv"), QStringLiteral("max_questions") },
        { { QStringLiteral("%"), QStringLiteral("o'x"), QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("N"),
            QStringLiteral("N"), QStringLiteral("0") } });
    // Starts as true so that the check for false proves the N in Grant_priv was read.
    bool bGrant = true;
    const std::vector<TMySqlPrivilegeItem> Before = MySqlPrivilegeItems(Row, 0, bGrant);
    EXPECT_FALSE(bGrant);
    ASSERT_EQ(Before.size(), 3u);
    EXPECT_EQ(Before.at(0).sName, QStringLiteral("Select"));
    EXPECT_TRUE(Before.at(0).bChecked);
    EXPECT_EQ(Before.at(2).sName, QStringLiteral("Process"));
    EXPECT_FALSE(Before.at(2).bChecked);

    // One privilege is cleared and another set, so the comparison of the two lists must give one
    // REVOKE and one GRANT, in that order, with Process left alone. The flush comes last, after
    // the changes it applies to.
    std::vector<TMySqlPrivilegeItem> After = Before;
    After.at(0).bChecked = false;
    After.at(1).bChecked = true;
    EXPECT_EQ(Texts(MySqlChangePrivilegeStatements(QStringLiteral("o'x"), QStringLiteral("%"),
                  QStringLiteral("`my db`"), Before, false, After, false, m_Quote)),
        QStringList({ QStringLiteral("REVOKE SELECT ON `my db`.* FROM 'o''x'@'%'"),
            QStringLiteral("GRANT INSERT ON `my db`.* TO 'o''x'@'%'"), QStringLiteral("flush privileges") }));

    // A target of * is written as *.*, and a newly set grant option rides on the GRANT that is
    // sent anyway.
    After = Before;
    After.at(2).bChecked = true;
    EXPECT_EQ(Texts(MySqlChangePrivilegeStatements(QStringLiteral("o'x"), QStringLiteral("%"), QStringLiteral("*"),
                  Before, false, After, true, m_Quote)),
        QStringList({ QStringLiteral("GRANT PROCESS ON *.* TO 'o''x'@'%' WITH GRANT OPTION"),
            QStringLiteral("flush privileges") }));
    // The grant option alone, both ways; nothing changed sends nothing.
    EXPECT_EQ(Texts(MySqlChangePrivilegeStatements(
                  QStringLiteral("u"), QStringLiteral("h"), QStringLiteral("*"), Before, false, Before, true, m_Quote)),
        QStringList(
            { QStringLiteral("GRANT USAGE ON *.* TO 'u'@'h' WITH GRANT OPTION"), QStringLiteral("flush privileges") }));
    // Taking the option away needs a REVOKE of its own. Giving it alone goes through USAGE, which
    // in MySQL stands for no privileges.
    EXPECT_EQ(Texts(MySqlChangePrivilegeStatements(
                  QStringLiteral("u"), QStringLiteral("h"), QStringLiteral("*"), Before, true, Before, false, m_Quote)),
        QStringList({ QStringLiteral("REVOKE GRANT OPTION ON *.* FROM 'u'@'h'"), QStringLiteral("flush privileges") }));
    // With no difference even the flush is left out, so the caller gets an empty list.
    EXPECT_TRUE(MySqlChangePrivilegeStatements(
        QStringLiteral("u"), QStringLiteral("h"), QStringLiteral("*"), Before, true, Before, true, m_Quote)
                    .empty());
}

TEST_F(MySqlAdminStatements, PrivilegeRowSelectQuotesItsValues)
{
    // An empty database name selects the global row in mysql.user. A given name switches to
    // mysql.db and adds the Db condition.
    EXPECT_EQ(MySqlPrivilegeRowSql(QStringLiteral("o'x"), QStringLiteral("%"), QString(), m_Quote),
        QStringLiteral("select * from mysql.user where Host = '%' and User = 'o''x'"));
    // The backslash at the end of the host is doubled; otherwise it would escape the closing quote
    // and pull the rest of the condition into the literal.
    EXPECT_EQ(MySqlPrivilegeRowSql(QStringLiteral("u"), QStringLiteral("h\\"), QStringLiteral("d'b"), m_Quote),
        QStringLiteral("select * from mysql.db where Host = 'h\\\\' and User = 'u' and Db = 'd''b'"));
}
