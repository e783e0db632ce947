/*
 * Checks the helpers for connection names and values: quoting, the sort order of names with
 * folders, and the search for MySQL drivers in ODBC ini files. The helpers are free functions
 * called with plain strings, and the ini files are written to a temporary folder, so the machine's
 * own ODBC setup plays no part.
 */
#include "shell/ConnectionNames.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Quoting doubles inner quotes, and unquoting needs a quote at both ends. A single quote character
// or an unclosed "ab therefore comes back unchanged.
TEST(ConnectionNames, QuotesAndUnquotesValues)
{
    const QString sPlain = QStringLiteral("a\"b");
    const QString sQuoted = QStringLiteral("\"a\"\"b\"");
    EXPECT_EQ(QuoteConnectionValue(sPlain), sQuoted);
    EXPECT_EQ(UnquoteConnectionValue(sQuoted), sPlain);
    EXPECT_EQ(QuoteConnectionValue(QString()), QStringLiteral("\"\""));
    EXPECT_EQ(UnquoteConnectionValue(QStringLiteral("\"")), QStringLiteral("\""));
    EXPECT_EQ(UnquoteConnectionValue(QStringLiteral("\"ab")), QStringLiteral("\"ab"));
    EXPECT_EQ(UnquoteConnectionValue(QStringLiteral("\"\"")), QString());
}

TEST(ConnectionNames, FolderNamesSortTogetherInTheSubTree)
{
    QStringList ssNames { QStringLiteral("proda"), QStringLiteral("prod-a"), QStringLiteral("prod/a") };
    const auto sorted = [&](bool bSubTree) {
        QStringList ssResult = ssNames;
        std::sort(ssResult.begin(), ssResult.end(),
                  [&](const QString &a, const QString &b) { return CompareConnectionNames(a, b, bSubTree) < 0; });
        return ssResult;
    };
    // In plain character order "-" comes before "/", which would put prod-a ahead of prod/a. The
    // subtree order ranks "/" lowest, so the members of a folder stay together.
    EXPECT_EQ(sorted(true),
              (QStringList { QStringLiteral("prod/a"), QStringLiteral("prod-a"), QStringLiteral("proda") }));
    EXPECT_EQ(sorted(false).first(), QStringLiteral("prod-a"));
    EXPECT_EQ(CompareConnectionNames(QStringLiteral("ABC"), QStringLiteral("abc"), false), 0);
    EXPECT_LT(CompareConnectionNameItems(ssNames, 1, 0), 0);
}

TEST(ConnectionNames, FindsMySqlDriversInUserThenSystemIni)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &sName, const QByteArray &text) {
        QFile file(dir.filePath(sName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString sUser = write(QStringLiteral("user.ini"), "; mine\n[Shop]\nDriver = MariaDB\n[Pg]\nDriver=PostgreSQL\n");
    const QString sSystem =
        write(QStringLiteral("odbc.ini"), "[shop]\nDriver=/usr/lib/libmyodbc8w.so\n[Legacy]\ndriver=MySQL ODBC 8.0\n");
    // Shop is decided by the user file, and Legacy is found only in the system file, under a
    // lower-case key. A missing ini file counts as one without entries.
    EXPECT_TRUE(IsMySqlOdbcDataSource(QStringLiteral("Shop"), sUser, sSystem));
    EXPECT_TRUE(IsMySqlOdbcDataSource(QStringLiteral("Legacy"), sUser, sSystem));
    EXPECT_FALSE(IsMySqlOdbcDataSource(QStringLiteral("Pg"), sUser, sSystem));
    EXPECT_FALSE(IsMySqlOdbcDataSource(QStringLiteral("Missing"), sUser, dir.filePath(QStringLiteral("none.ini"))));
}
