/*
 * Builds prompts from a small SQLite database and compares their text, both in the short form and
 * as SQL statements. Open creates the tables, and Build fixes the other switches of
 * BuildSystemText, so that tests vary only the names, the token saving and the question. The later
 * tests give eleven names to show which failures stop a prompt, which come before any catalog
 * access, and which are passed over.
 */
#include "AiCatalogTestSupport.h"
#include "AiTestSupport.h"
#include "ai/AiSystemText.h"
#include "support/QtPrinters.h"

using velqtest::AiErrorOf;

namespace {

// Prompts over a SQLite file (no schemas) through the native provider and
// the program's vendor operations.
class AiSystemTextSQLiteTest : public velqtest::AiCatalogTest
{
protected:
    TKqExConnection &Open()
    {
        TKqExConnection &connection = NewConnection(QStringLiteral("ProviderName=sqlite;CreateForce=True;Database=")
            + NativeProviderTest::m_Dir.filePath(QStringLiteral("prompt.db")));
        connection.Connect();
        // emp has a primary key, a foreign key and an index, so each kind of line in the expected
        // prompts has a source.
        for (const char *pSql : {
                 "CREATE TABLE dept (id INTEGER PRIMARY KEY, name VARCHAR(10))",
                 "CREATE TABLE emp (id INTEGER PRIMARY KEY, dept_id INTEGER REFERENCES dept(id), note TEXT)",
                 "CREATE INDEX emp_note ON emp (note)",
             })
            connection.ExecuteSQL(QString::fromLatin1(pSql));
        return connection;
    }

    // Names is a pointer because null and an empty list are both valid input. Either gives a
    // prompt of the heading alone.
    static QString Build(
        TKqExConnection &Connection, const QStringList *Names, bool bSavingTokens, const QString &sQuestion = QString())
    {
        bool bAbort = false;
        return BuildSystemText(
            Connection, Names, bSavingTokens, sQuestion, true, true, true, false, false, QString(), bAbort, {});
    }

    // One more than the ten tables that remain in the ranked prompt of the last test. None of t0
    // to t10 exists in the database.
    static QStringList ElevenNames()
    {
        QStringList names;
        for (int i = 0; i < 11; ++i)
            names << QStringLiteral("t%1").arg(i);
        return names;
    }
};

} // namespace

TEST_F(AiSystemTextSQLiteTest, TablesWithoutSchemas)
{
    TKqExConnection &connection = Open();
    // The product name is taken from the connection, so the comparison does not depend on how it
    // is spelled.
    const QString sHead = QStringLiteral("You are a SQL specialist.\r\nDatabase is ") + connection.GetRDBMSName()
        + QStringLiteral(" .\r\nPlease reply answer markdown format.\r\n");
    EXPECT_EQ(Build(connection, nullptr, true), sHead);
    const QStringList none;
    EXPECT_EQ(Build(connection, &none, true), sHead);

    // A listed table is named as the catalog writes it; a shared name the
    // catalog does not list is written with its own parts.
    const QStringList names { QStringLiteral("EMP"), QStringLiteral("missing") };
    // When saving tokens, a table takes one line with short type names and :PK on the key,
    // followed by its index and foreign key lines.
    EXPECT_EQ(Build(connection, &names, true),
        sHead
            + QStringLiteral("Below are the table definitions.\r\n\r\n```\r\n"
                             "emp(id int:PK, dept_id int, note text)\r\nINDEX(note)\r\nFK(dept_id)->dept(id)\r\n"
                             "\r\nmissing()\r\n```\r\n"));
    // Without saving, the same facts come as complete statements with the types in full, and the
    // unlisted table becomes a CREATE TABLE without columns.
    EXPECT_EQ(Build(connection, &names, false),
        sHead
            + QStringLiteral("Below are the table definitions.\r\n\r\n```\r\n"
                             "CREATE TABLE emp (\r\n  id INTEGER\r\n  , dept_id INTEGER\r\n  , note TEXT\r\n"
                             "  , PRIMARY KEY (id)\r\n);\r\n\r\n"
                             "CREATE INDEX emp_note ON \"emp\"(note);\r\n\r\n"
                             "ALTER TABLE emp ADD FOREIGN KEY (dept_id) REFERENCES dept(id);\r\n\r\n\r\n"
                             "CREATE TABLE missing (\r\n);\r\n\r\n\r\n```\r\n"));
}

TEST_F(AiSystemTextSQLiteTest, RankingChecksComeBeforeTheCatalog)
{
    // Never connected: any catalog question would fail otherwise.
    TKqExConnection &connection = NewConnection(QStringLiteral("ProviderName=sqlite;Database=")
        + NativeProviderTest::m_Dir.filePath(QStringLiteral("none.db")));
    const QStringList names = ElevenNames();

    // With this index no default embedding model is found, and the error has to appear although
    // the connection was never opened.
    GlobalOption().AiDefaultEmbeddingIdx = 3;
    EXPECT_EQ(AiErrorOf([&] { Build(connection, &names, true, QStringLiteral("q")); }),
        QStringLiteral("オプションダイアログの AI 設定で デフォルトEmbedding モデル設定されていません。"));
    // Back to 0, so that the next call gets past the model check and reaches the cache file.
    GlobalOption().AiDefaultEmbeddingIdx = 0;

    // A folder placed at the path of the cache file makes opening that file fail.
    ASSERT_TRUE(QDir().mkpath(TEmbeddingManager::GetInstance().CacheFileName(Folder())));
    EXPECT_TRUE(AiErrorOf([&] {
        Build(connection, &names, true, QStringLiteral("q"));
    }).startsWith(QStringLiteral("Cannot open file")));
    // Both errors have to come before any text is sent out for embedding.
    EXPECT_TRUE(m_Server.Requests().isEmpty());
}

TEST_F(AiSystemTextSQLiteTest, BusyConnectionsAndFailingSavesPassAsTheyAre)
{
    TKqExConnection &connection = Open();
    const QStringList names = ElevenNames();
    {
        // Holds the connection busy until the end of the block. Reading the catalog then fails,
        // and the message must come through unchanged. The second half needs the connection free
        // again.
        const TKqBusyReservation reservation = connection.ReserveBusy();
        EXPECT_EQ(AiErrorOf([&] { Build(connection, &names, true); }), KqConnectionText::BusySql());
    }

    // The cache cannot be written (its folder is a file): the prompt comes all the same.
    QFile blocker(Folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString sPrompt = Build(connection, &names, true, QStringLiteral("q"));
    // Unknown tables are written as "t0()" and so on, so counting the empty brackets counts the
    // tables: ten of the eleven names were kept.
    EXPECT_EQ(sPrompt.count(QStringLiteral("()\r\n")), 10);
    // Confirms that the blocking file was not replaced by a folder, so the prompt really was built
    // without a saved cache.
    EXPECT_FALSE(QFileInfo(Folder()).isDir());
}
