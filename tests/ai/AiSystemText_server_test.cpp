/*
 * Checks whole AI prompts built from a real PostgreSQL catalog, along with the embedding requests
 * and progress reports that building them causes. A test calls Open() to make its schema, then one
 * of the prompt builders; Definitions() cuts out the table part so that it can be compared line by
 * line. Open() has to come first, because it records the schema and connection that TearDown()
 * uses for the drop. Given a question and more than ten tables, a prompt holds only a ranked part
 * of them.
 */
#include "AiCatalogTestSupport.h"
#include "AiTestSupport.h"
#include "ai/AiLogicalName.h"
#include "ai/AiSystemText.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QFileInfo>

using velqtest::AiErrorOf;

namespace {

// %1 takes the RDBMS name and %2 the current schema. The lines end in CR LF as in the prompt
// itself; a bare LF would fail the whole-text comparisons.
const QString kHead = QStringLiteral("You are a SQL specialist.\r\n"
                                     "Database is %1 .\r\n"
                                     "current schema is `%2`.\r\n"
                                     "Note that you can omit the current schema when writing SQL.\r\n"
                                     "Please reply answer markdown format.\r\n");

// Prompts over a live PostgreSQL database in a schema of the test's own
// (tests of this file run side by side on one server), made current.
class AiSystemTextPgTest : public velqtest::AiCatalogTest
{
protected:
    // The drop runs before the base fixture's teardown, while the connection can still be used.
    // m_pConnection is null if Open() was not called or Connect() threw, and then there is nothing
    // to drop.
    void TearDown() override
    {
        if (m_pConnection) {
            try {
                m_pConnection->ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
            } catch (const std::exception &) {
                // Left for the next run's set-up to drop.
            }
        }
        AiCatalogTest::TearDown();
    }

    // The schema made afresh with the statements ("%1" is the schema) and
    // made current.
    TKqExConnection &Open(const velqtest::TServerInfo &Server, const QString &sSchema, const QStringList &Statements)
    {
        // The schema name is stored before connecting, but m_pConnection only after Connect() has
        // returned. A failed connect thus leaves TearDown() nothing to do, while a failing
        // statement further down still gets its schema dropped.
        m_sSchema = sSchema;
        TKqExConnection &connection
            = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server));
        connection.Connect();
        m_pConnection = &connection;
        connection.ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(sSchema));
        connection.ExecuteSQL(QStringLiteral("create schema %1").arg(sSchema));
        // arg() replaces each %1 in a statement, so one may name the schema several times. The
        // search path is set only after this loop, so the statements have to qualify their names.
        for (const QString &sSql : Statements)
            connection.ExecuteSQL(sSql.arg(sSchema));
        connection.ExecuteSQL(QStringLiteral("set search_path to ") + sSchema);
        connection.Query1(QStringLiteral("select 1"));
        return connection;
    }

    // Gives the prefix plus a number from 0 to 99999 taken from the test's name. qHash() without a
    // seed argument uses seed 0, not the per-process one, so a repeated run of the same build
    // arrives at the same name and Open() drops what the last run left.
    QString TestSchema(const char *pPrefix) const
    {
        const QString sTest = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        return QStringLiteral("%1%2").arg(QString::fromLatin1(pPrefix)).arg(qHash(sTest) % 100000);
    }

    // Shortens BuildSystemText() for a prompt without a reply line or extra text. The flags are in
    // another order than in the function called: here bDescriptive comes before the index and key
    // flags, there it follows them. Swapped booleans would still compile.
    QString Build(TKqExConnection &Connection, const QStringList &Names, bool bSavingTokens, bool bDescriptive = true,
        bool bWithIndex = false, bool bWithFk = false, const QString &sQuestion = QString(),
        const TAiSystemTextProgressEvent &OnProgress = {})
    {
        bool bAbort = false;
        return BuildSystemText(Connection, &Names, bSavingTokens, sQuestion, bWithIndex, bWithFk, bDescriptive, false,
            false, QString(), bAbort, OnProgress);
    }

    // The lines between the fences.
    static QStringList Definitions(const QString &sPrompt)
    {
        // The first and last fence bound the part, so a prompt without definitions, where both
        // searches give -1, returns an empty list. Empty lines between tables stay as empty
        // strings and count in size comparisons.
        QStringList lines = sPrompt.split(QStringLiteral("\r\n"));
        const qsizetype nStart = lines.indexOf(QStringLiteral("```"));
        const qsizetype nEnd = lines.lastIndexOf(QStringLiteral("```"));
        return nStart >= 0 && nEnd > nStart ? lines.mid(nStart + 1, nEnd - nStart - 1) : QStringList();
    }

    TKqExConnection *m_pConnection = nullptr;
    QString m_sSchema;
};

} // namespace

TEST_F(AiSystemTextPgTest, GoldenPrompts)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg, QStringLiteral("aip"),
        { QStringLiteral("create table %1.emp(id integer NOT NULL PRIMARY KEY, name character varying(20), "
                         "created timestamp)"),
            QStringLiteral("comment on column %1.emp.name is '氏名'") });
    const QStringList names { QStringLiteral("aip.emp") };
    const QString sHead = kHead.arg(connection.GetRDBMSName(), QStringLiteral("aip"));
    const QString sBelow = QStringLiteral("Below are the table definitions.\r\n\r\n```\r\n");

    // The column comment 氏名 is absent because this is a descriptive prompt, which leaves out short
    // name-like comments. The next call passes bDescriptive as false and gets it.
    EXPECT_EQ(Build(connection, names, true),
        sHead + sBelow + QStringLiteral("emp(id int:PK REQUIRED, name string, created timestamp)\r\n```\r\n"));

    bool bAbort = false;
    EXPECT_EQ(BuildSystemText(connection, &names, true, QString(), false, false, false, true, false,
                  QStringLiteral("extra"), bAbort, {}),
        sHead + QStringLiteral("Please reply answer only.\r\n") + sBelow
            + QStringLiteral(
                "emp(id int:PK REQUIRED, name string /*氏名*/, created timestamp)\r\n```\r\n\r\nextra\r\n"));

    // The DDL form qualifies the table name and writes the column comment after a tab, even in a
    // descriptive prompt. The type declared as "timestamp" comes out with its precision and time
    // zone clause.
    EXPECT_EQ(Build(connection, names, false),
        sHead + sBelow
            + QStringLiteral("CREATE TABLE aip.emp (\r\n"
                             "  id integer NOT NULL\r\n"
                             "  , name varchar(20)\t-- 氏名\r\n"
                             "  , created timestamp(6) without time zone\r\n"
                             "  , PRIMARY KEY (id)\r\n"
                             ");\r\n\r\n\r\n```\r\n"));

    // A shared name in other quoting and case finds the same entry.
    EXPECT_EQ(Definitions(Build(connection, { QStringLiteral("\"AIP\".\"EMP\"") }, true)),
        QStringList { QStringLiteral("emp(id int:PK REQUIRED, name string, created timestamp)") });

    bool bNoAbort = false;
    // A null list means no table part at all, so neither the "Below are" line nor the fences
    // appear. The question "q" has nothing to be ranked against, and no embedding request follows.
    EXPECT_EQ(BuildSystemText(connection, nullptr, true, QStringLiteral("q"), false, false, true, false, true,
                  QString(), bNoAbort, {}),
        sHead + QStringLiteral("Please reply answer and description.\r\n"));
    EXPECT_TRUE(m_Server.Requests().isEmpty());
}

// The logical-name dialog sends the compact answer-only prompt.
TEST_F(AiSystemTextPgTest, LogicalNamePromptIsTheAnswerOnlyPrompt)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg, TestSchema("ailn"),
        { QStringLiteral("create table %1.emp(id integer NOT NULL PRIMARY KEY, name character varying(20), "
                         "created timestamp)"),
            QStringLiteral("comment on column %1.emp.name is '氏名'") });
    bool bAbort = false;
    EXPECT_EQ(BuildAiLogicalNameSystemText(connection, { m_sSchema + QStringLiteral(".emp") }, bAbort, {}),
        kHead.arg(connection.GetRDBMSName(), m_sSchema) + QStringLiteral("Please reply answer only.\r\n")
            + QStringLiteral("Below are the table definitions.\r\n\r\n```\r\n"
                             "emp(id int:PK REQUIRED, name string /*氏名*/, created timestamp)\r\n```\r\n"));
}

TEST_F(AiSystemTextPgTest, ViewsPartitionsIndexesAndKeys)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString s = TestSchema("aiq");
    TKqExConnection &connection = Open(pg, s,
        { QStringLiteral("create table %1.dept(id int primary key, name varchar(10))"),
            QStringLiteral("comment on column %1.dept.name is 'Dept name, as shown'"),
            QStringLiteral("create table %1.emp(id int primary key, dept_id int references %1.dept(id), "
                           "code varchar(5) unique, note text)"),
            QStringLiteral("create index emp_note on %1.emp(note)"),
            QStringLiteral("create view %1.v(a, b) as select id, name from %1.dept"),
            QStringLiteral("create table %1.meas(id int, at date) partition by range(at)"),
            QStringLiteral("create table %1.meas_2026 partition of %1.meas for values from ('2026-01-01') to "
                           "('2027-01-01')") });

    // A partition writes nothing and reports no progress.
    std::vector<TAiSystemTextProgress> reports;
    const auto record = [&](bool &, const TAiSystemTextProgress &Progress) {
        reports.push_back(Progress);
    };
    EXPECT_TRUE(
        Definitions(Build(connection, { s + QStringLiteral(".meas_2026") }, true, true, true, true, QString(), record))
            .isEmpty());
    EXPECT_TRUE(reports.empty());

    // The partition stands between two written entries so that a stray separator for it would
    // show: one empty line is expected between emp and the view.
    const QStringList names { s + QStringLiteral(".emp"), s + QStringLiteral(".meas_2026"), s + QStringLiteral(".v"),
        s + QStringLiteral(".dept") };
    // The primary key's index gets no line, since the column already carries :PK. The comment on
    // dept.name stays in a descriptive prompt because its comma marks it as an explanation.
    EXPECT_EQ(Definitions(Build(connection, names, true, true, true, true)),
        (QStringList { QStringLiteral("emp(id int:PK REQUIRED, dept_id int, code string, note text)"),
            QStringLiteral("UNIQUE INDEX(code)"), QStringLiteral("INDEX(note)"),
            QStringLiteral("FK(dept_id)->%1.dept(id)").arg(s), QString(), QStringLiteral("VIEW v(a int, b string)"),
            QString(), QStringLiteral("dept(id int:PK REQUIRED, name string /*Dept name, as shown*/)") }));

    const QStringList ddl = Definitions(Build(connection, names, false, true, true, true));
    const QString sDdl = ddl.join(QStringLiteral("\n"));
    SCOPED_TRACE(sDdl.toStdString());
    EXPECT_TRUE(sDdl.contains(QStringLiteral("CREATE UNIQUE INDEX emp_code_key ON %1.emp(code);").arg(s)));
    EXPECT_TRUE(sDdl.contains(QStringLiteral("CREATE INDEX emp_note ON %1.emp(note);").arg(s)));
    EXPECT_TRUE(
        sDdl.contains(QStringLiteral("ALTER TABLE %1.emp ADD FOREIGN KEY (dept_id) REFERENCES %1.dept(id);").arg(s)));
    EXPECT_TRUE(sDdl.contains(QStringLiteral("CREATE VIEW %1.v(a,b) AS").arg(s)));
    EXPECT_FALSE(sDdl.contains(QStringLiteral("meas")));
    // The view gets neither index nor key lines; both lists end with an empty line.
    EXPECT_EQ(ddl.mid(0, 6),
        (QStringList { QStringLiteral("CREATE TABLE %1.emp (").arg(s), QStringLiteral("  id integer NOT NULL"),
            QStringLiteral("  , dept_id integer"), QStringLiteral("  , code varchar(5)"),
            QStringLiteral("  , note text"), QStringLiteral("  , PRIMARY KEY (id)") }));
}

TEST_F(AiSystemTextPgTest, RankingWritesTheMostSimilarTables)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString s = TestSchema("air");
    QStringList statements;
    QStringList names;
    NumberedTables(60, s, QStringLiteral("id int primary key, v# int"), statements, names);
    TKqExConnection &connection = Open(pg, s, statements);
    // Counts non-empty lines, which equals the number of tables only in the compact form without
    // index and key lines.
    const auto tableLines = [](const QStringList &Lines) {
        return std::count_if(Lines.begin(), Lines.end(), [](const QString &sLine) { return !sLine.isEmpty(); });
    };

    // Ten tables: all written, no embedding work.
    EXPECT_EQ(
        tableLines(Definitions(Build(connection, names.mid(0, 10), true, true, false, false, QStringLiteral("q")))),
        10);
    EXPECT_TRUE(m_Server.Requests().isEmpty());

    std::vector<TAiSystemTextProgress> reports;
    const auto record = [&](bool &, const TAiSystemTextProgress &Progress) {
        reports.push_back(Progress);
    };
    // The eleventh table starts the ranking. Progress then takes two steps per table, one for its
    // definition and one for its embedding, so Max is 2 * 11 = 22.
    const QString sPrompt = Build(connection, names.mid(0, 11), true, true, false, false, QStringLiteral("q"), record);
    EXPECT_EQ(tableLines(Definitions(sPrompt)), 10);
    ASSERT_FALSE(reports.empty());
    for (const TAiSystemTextProgress &report : reports)
        EXPECT_EQ(report.Max, 22);
    EXPECT_EQ(reports.back().Position, 22);
    EXPECT_TRUE(EmbeddedTexts().contains(QStringLiteral("q")));
    // The ranking embeds the DDL form of each table, with its index list
    // (here only the primary key, which still ends the list with an empty
    // line).
    EXPECT_TRUE(EmbeddedTexts().contains(QStringLiteral("CREATE TABLE %1.t1 (\r\n  id integer NOT NULL\r\n"
                                                        "  , v1 integer\r\n  , PRIMARY KEY (id)\r\n);\r\n\r\n\r\n")
                                             .arg(s)));
    EXPECT_TRUE(QFileInfo::exists(TEmbeddingManager::GetInstance().CacheFileName(Folder())));

    // The best entries come first.
    const QStringList definitions = Definitions(sPrompt);
    // Ten table lines with nine empty lines between them.
    EXPECT_EQ(definitions.size(), 19);

    // Half of 25, rounded down, is 12; 60 tables give 30, the upper limit.
    EXPECT_EQ(
        tableLines(Definitions(Build(connection, names.mid(0, 25), true, true, false, false, QStringLiteral("q")))),
        12);
    EXPECT_EQ(tableLines(Definitions(Build(connection, names, true, true, false, false, QStringLiteral("q")))), 30);
    // CREATE TABLE, two columns, PRIMARY KEY and the closing bracket make five lines a table, 150
    // in all.
    EXPECT_EQ(
        tableLines(Definitions(Build(connection, names, false, true, false, false, QStringLiteral("q")))), 30 * 5);
}

TEST_F(AiSystemTextPgTest, CancelDuringARankedBuildStillSavesTheCache)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString s = TestSchema("ais");
    QStringList statements;
    QStringList names;
    NumberedTables(11, s, QStringLiteral("id int"), statements, names);
    TKqExConnection &connection = Open(pg, s, statements);
    const QString sFile = TEmbeddingManager::GetInstance().CacheFileName(Folder());
    // Cancelled at the end of the tables, then in the embedding half.
    for (const qint32 nAt : { 11, 12 }) {
        SCOPED_TRACE(nAt);
        // Without the removal, the second round would pass on the file that the first one wrote.
        QFile::remove(sFile);
        const auto cancel = [&](bool &bAbort, const TAiSystemTextProgress &Progress) {
            if (Progress.Position >= nAt)
                bAbort = true;
        };
        // The cancel surfaces as an exception; a build that ran to its end would give "(no error)"
        // here.
        EXPECT_EQ(AiErrorOf([&] { Build(connection, names, true, true, false, false, QStringLiteral("q"), cancel); }),
            AiQuestionCancelledText());
        EXPECT_TRUE(QFileInfo::exists(sFile));
    }
}
