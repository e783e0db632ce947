/*
 * Checks how GetSource rebuilds the DDL of a database object from scripted replies. Depending on
 * type, server version and kind of connection, the text comes from DBMS_METADATA, from dictionary
 * rows that get a create clause added, or from a block whose output is fetched line by line. The
 * tests set the replies, call GetSource with a name and a type, and compare the text and often the
 * recorded SQL. Where several replies fit the same SQL, the one set last wins, so a test can go on
 * with one connection; Oracle() starts over with an empty log.
 */
#include "support/OracleFake.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kGetLine = QStringLiteral("DBMS_OUTPUT.GET_LINE");

// The buffer hands out the lines in order, then reports it is empty.
void QueueOutput(TFakeVendorServer &Server, const QStringList &ssLines)
{
    // Goes in first so that it is what remains when the lines are used up.
    Server.AnswerExecute(kGetLine, 0, { { QStringLiteral("pStat"), 1 } });
    // Backwards, because the newest answer is served first. For lines a and b the answers are
    // added as status 1, b, a and served as a, b, status 1. The final true marks an answer that is
    // used up by one call; without that the first line would come back forever.
    for (auto it = ssLines.rbegin(); it != ssLines.rend(); ++it)
        Server.AnswerExecute(kGetLine, 0, { { QStringLiteral("pStat"), 0 }, { QStringLiteral("pData"), *it } }, true);
}

} // namespace

// Covers the choice between DBMS_METADATA and the dictionary, and the tidying of the text: outer
// blanks go, \n becomes \r\n, and the ALTER TRIGGER line that get_ddl adds after a trigger is cut
// off.
TEST_F(OracleFakeTest, MetadataServesFromVersionNineAndTriggersLoseTheirStateLine)
{
    // A version that cannot be read as a number is treated like an old one: the view text comes
    // from DBA_VIEWS and DBMS_METADATA is not asked.
    for (const char *sVersion : { "8.1.7.0.0", "x" }) {
        TFakeVendorConnection &fake = Oracle(sVersion);
        fake.Server().AnswerQuery(
            QStringLiteral("select text from DBA_VIEWS"), OneValue(QStringLiteral(" select 1 from dual ")));
        EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("SCOTT.V"), QStringLiteral("VIEW"), QString()),
            QStringLiteral("select 1 from dual"));
        EXPECT_TRUE(fake.Server().Sqls().filter(QStringLiteral("dbms_metadata")).isEmpty()) << sVersion;
        EXPECT_EQ(
            CatalogSqls().last(), QStringLiteral("select text from DBA_VIEWS where OWNER='SCOTT' and VIEW_NAME='V'"));
    }

    TFakeVendorConnection &fake = Oracle();
    fake.Server().AnswerQuery(QStringLiteral("dbms_metadata.get_ddl"),
        OneValue(QStringLiteral("\n  CREATE OR REPLACE TRIGGER \"SCOTT\".\"T\"\n  BEFORE INSERT ON \"SCOTT\".\"EMP\"\n"
                                "BEGIN NULL; END;\nALTER TRIGGER \"SCOTT\".\"T\" ENABLE\n")));
    // The name is given in lower case but asked for as 'T' and 'SCOTT': it is split at the dot and
    // put in upper case.
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("scott.t"), QStringLiteral("TRIGGER"), QString()),
        QStringLiteral("CREATE OR REPLACE TRIGGER \"SCOTT\".\"T\"\r\n  BEFORE INSERT ON \"SCOTT\".\"EMP\"\r\n"
                       "BEGIN NULL; END;\r\n"));
    EXPECT_EQ(CatalogSqls().last(),
        QStringLiteral("select dbms_metadata.get_ddl('TRIGGER', 'T', 'SCOTT') as TEXT from DUAL"));

    // A refusal falls back to the dictionary; names and types are quoted.
    TFakeVendorConnection &refusing = Oracle();
    refusing.Server().FailOn(QStringLiteral("dbms_metadata"), QStringLiteral("ORA-31603"));
    refusing.Server().AnswerQuery(
        QStringLiteral("_SOURCE where"), TextRows({ "TEXT" }, { { "TYPE o IS OBJECT (A NUMBER);\n" } }));
    // Without an owner in the name, SCOTT is used. The quote in o'k is doubled in both statements,
    // as it would otherwise end the literal.
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("o'k"), QStringLiteral("TYPE"), QString()),
        QStringLiteral("CREATE OR REPLACE TYPE o IS OBJECT (A NUMBER);\r\n"));
    const QStringList ssSqls = CatalogSqls();
    EXPECT_EQ(ssSqls[0], QStringLiteral("select dbms_metadata.get_ddl('TYPE', 'O''K', 'SCOTT') as TEXT from DUAL"));
    EXPECT_EQ(ssSqls.last(),
        QStringLiteral(
            "select TEXT from DBA_SOURCE where OWNER='SCOTT' and NAME='O''K' and TYPE='TYPE' order by LINE"));
}

// Dictionary source starts at the object keyword, so the create clause has to be put in front. It
// follows the case of the first word: "package" gets "create or replace", "PACKAGE" gets "CREATE
// OR REPLACE". Java source gets "create" alone.
TEST_F(OracleFakeTest, StoredSourcesGetTheirCreateClauseByCase)
{
    const struct
    {
        const char *sType;
        // The blanks before the line break in "package p is  \n" are dropped, and the break
        // becomes \r\n.
        const char *sFirstLine;
        const char *sText;
        // A function is looked up under both PROCEDURE and FUNCTION; the other types are looked up
        // under their own name.
        const char *sTypeFilter;
    } cases[] = {
        { "PACKAGE", "package p is  \n", "create or replace package p is\r\nend;\r\n", "TYPE='PACKAGE'" },
        { "PACKAGE", "PACKAGE P IS\n", "CREATE OR REPLACE PACKAGE P IS\r\nend;\r\n", "TYPE='PACKAGE'" },
        { "FUNCTION", "function f return number is\n", "create or replace function f return number is\r\nend;\r\n",
            "TYPE in ('PROCEDURE', 'FUNCTION')" },
        { "JAVA SOURCE", "public class A {\n", "create public class A {\r\nend;\r\n", "TYPE='JAVA SOURCE'" },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        // Makes the Java case fall through to the dictionary after its metadata request; the other
        // types do not get as far as this rule.
        fake.Server().FailOn(QStringLiteral("dbms_metadata"), QStringLiteral("ORA-31603"));
        fake.Server().AnswerQuery(
            QStringLiteral("_SOURCE where"), TextRows({ "TEXT" }, { { QLatin1String(c.sFirstLine) }, { "end;\n" } }));
        EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("SCOTT.P"), QLatin1String(c.sType), QString()),
            QLatin1String(c.sText));
        EXPECT_TRUE(CatalogSqls().last().contains(QLatin1String(c.sTypeFilter))) << c.sType;
        // Routines and packages never ask DBMS_METADATA.
        EXPECT_EQ(fake.Server().Sqls().filter(QStringLiteral("dbms_metadata")).isEmpty(),
            QLatin1String(c.sType) != QLatin1String("JAVA SOURCE"));
    }
    // With no source rows the result is an empty string, not a create clause on its own.
    Oracle();
    EXPECT_EQ(
        m_VendorOp.GetSource(Conn(), QStringLiteral("SCOTT.NONE"), QStringLiteral("PROCEDURE"), QString()), QString());
}

// Here the DDL is not read as a query result. A block puts it into a variable and prints it in
// pieces of 60 characters, which are then fetched and joined.
TEST_F(OracleFakeTest, BlockOutputComesBackWhole)
{
    TFakeVendorConnection &fake = Oracle("19.0.0.0.0", true);
    // 300 equal characters make five full pieces of 60. Since put_line ends each piece, the pieces
    // must be joined without a break; any break left in would make the result differ.
    const QString sDdl = QString(300, u'x');
    QueueOutput(
        fake.Server(), { sDdl.mid(0, 60), sDdl.mid(60, 60), sDdl.mid(120, 60), sDdl.mid(180, 60), sDdl.mid(240) });
    Conn().SetOnInfoMessage([](TKqExConnection &, const TKqInfoMessage &, TKqEventStatus &) {});
    EXPECT_EQ(
        m_VendorOp.GetSource(Conn(), QStringLiteral("SCOTT.T"), QStringLiteral("MATERIALIZED VIEW"), QString()), sDdl);
    EXPECT_TRUE(Conn().OnInfoMessage());
    const QString sBlock = CatalogSqls().first();
    // The type "MATERIALIZED VIEW" is passed to get_ddl with an underscore.
    EXPECT_TRUE(sBlock.contains(QLatin1String(
        "  select dbms_metadata.get_ddl('MATERIALIZED_VIEW', 'T', 'SCOTT') as TEXT into ddl from DUAL;\r\n")));
    // substr counts from 1, hence n + 1. The length and the step must both be 60, or characters
    // would be lost or repeated.
    EXPECT_TRUE(
        sBlock.contains(QLatin1String("   dbms_output.put_line(substr(ddl, n + 1, 60));\r\n  \tn := n + 60;\r\n")));
    EXPECT_TRUE(sBlock.endsWith(QLatin1String("end;\r\n")));

    // A view over ODBC reads its query through the same kind of block.
    TFakeVendorConnection &view = Oracle("8.1.7.0.0", true);
    // The blank at the end of the first piece must survive, or the text would read "select 1from
    // dual".
    QueueOutput(view.Server(), { QStringLiteral("select 1 "), QStringLiteral("from dual") });
    // The view keeps the name as it was asked for, without an owner, while the dictionary query
    // fills in SCOTT.
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("V"), QStringLiteral("VIEW"), QString()),
        QStringLiteral("CREATE OR REPLACE VIEW V AS \r\nselect 1 from dual"));
    EXPECT_TRUE(CatalogSqls().first().contains(
        QLatin1String("  select text into ddl from DBA_VIEWS where OWNER='SCOTT' and VIEW_NAME='V';\r\n")));
}

// These texts are put together from single dictionary columns. A sequence is named as asked for,
// in upper case, while synonyms and links take their owner from the row.
TEST_F(OracleFakeTest, SequenceSynonymAndLinkTexts)
{
    TFakeVendorConnection &fake = Oracle("8.1.7.0.0");
    // CYCLE_FLAG N adds no line at all, whereas ORDER_FLAG N gives NOORDER and a cache size of 0
    // gives NOCACHE.
    fake.Server().AnswerQuery(QStringLiteral("_SEQUENCES"),
        TextRows({ "MIN_VALUE", "MAX_VALUE", "INCREMENT_BY", "CYCLE_FLAG", "ORDER_FLAG", "CACHE_SIZE" },
            { { "1", "9999", "1", "N", "N", 0 } }));
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("scott.s"), QStringLiteral("SEQUENCE"), QString()),
        QStringLiteral("CREATE SEQUENCE SCOTT.S\r\n  INCREMENT BY 1\r\n  MINVALUE 1\r\n  MAXVALUE 9999\r\n  NOORDER\r\n"
                       "  NOCACHE\r\n"));
    fake.Server().AnswerQuery(QStringLiteral("_SEQUENCES"),
        TextRows({ "MIN_VALUE", "MAX_VALUE", "INCREMENT_BY", "CYCLE_FLAG", "ORDER_FLAG", "CACHE_SIZE" },
            { { "1", "9", "2", "Y", "Y", 20 } }));
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("S"), QStringLiteral("SEQUENCE"), QString()),
        QStringLiteral("CREATE SEQUENCE S\r\n  INCREMENT BY 2\r\n  MINVALUE 1\r\n  MAXVALUE 9\r\n  CYCLE\r\n  ORDER\r\n"
                       "  CACHE 20\r\n"));

    fake.Server().AnswerQuery(QStringLiteral("_synonyms where"),
        TextRows({ "OWNER", "SYNONYM_NAME", "TABLE_OWNER", "TABLE_NAME", "DB_LINK" },
            { { "PUBLIC", "E", "HR", "EMP", "LNK" } }));
    // PUBLIC becomes a keyword in front of SYNONYM and is not repeated as the owner of E. The link
    // is appended with @, and the next case shows that a null link leaves no @ behind.
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("public.e"), QStringLiteral("SYNONYM"), QString()),
        QStringLiteral("CREATE OR REPLACE PUBLIC SYNONYM E\r\n  FOR HR.EMP@LNK"));
    fake.Server().AnswerQuery(QStringLiteral("_synonyms where"),
        TextRows({ "OWNER", "SYNONYM_NAME", "TABLE_OWNER", "TABLE_NAME", "DB_LINK" },
            { { "SCOTT", "E", "HR", "EMP", QVariant() } }));
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("e"), QStringLiteral("SYNONYM"), QString()),
        QStringLiteral("CREATE OR REPLACE SYNONYM SCOTT.E\r\n  FOR HR.EMP"));

    const struct
    {
        // Values for OWNER, DB_LINK, USERNAME and HOST. A named user gets a masked password, as
        // the query does not read one; CURRENT_USER takes no IDENTIFIED BY. A null user or host
        // drops its clause, and a quote in the host is doubled.
        QVariantList Row;
        const char *sText;
    } links[] = {
        { { "PUBLIC", "LNK", "SCOTT", "orcl" },
            "CREATE PUBLIC DATABASE LINK LNK\r  CONNECT TO SCOTT IDENTIFIED BY ******** \r  USING 'orcl'\r" },
        { { "SCOTT", "LNK", "CURRENT_USER", "it's" },
            "CREATE DATABASE LINK SCOTT.LNK\r  CONNECT TO CURRENT_USER\r  USING 'it''s'\r" },
        { { "SCOTT", "LNK", QVariant(), QVariant() }, "CREATE DATABASE LINK SCOTT.LNK\r" },
    };
    for (const auto &l : links) {
        fake.Server().AnswerQuery(
            QStringLiteral("_DB_LINKS where"), TextRows({ "OWNER", "DB_LINK", "USERNAME", "HOST" }, { l.Row }));
        EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("LNK"), QStringLiteral("DATABASE LINK"), QString()),
            QLatin1String(l.sText));
    }
    EXPECT_EQ(CatalogSqls().last(),
        QStringLiteral(
            "select OWNER, DB_LINK, USERNAME, HOST from DBA_DB_LINKS where OWNER = 'SCOTT' and DB_LINK = 'LNK'"));
}

// Scheduler objects are written as calls to DBMS_SCHEDULER, with the arguments built from the
// columns of one row.
TEST_F(OracleFakeTest, SchedulerBlocks)
{
    TFakeVendorConnection &fake = Oracle();
    // The null PROGRAM_ACTION leaves its argument out. Numbers and TRUE are written without
    // quotes, and the quote in the comment is doubled.
    fake.Server().AnswerQuery(QStringLiteral("_SCHEDULER_PROGRAMS"),
        TextRows(
            { "OWNER", "PROGRAM_NAME", "PROGRAM_TYPE", "PROGRAM_ACTION", "NUMBER_OF_ARGUMENTS", "ENABLED", "COMMENTS" },
            { { "SCOTT", "P", "PLSQL_BLOCK", QVariant(), 0, "TRUE", "it's" } }));
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("SCOTT.P"), QStringLiteral("PROGRAM"), QString()),
        QStringLiteral("begin \r  DBMS_SCHEDULER.CREATE_PROGRAM(\r    program_name => 'SCOTT.P', \r    program_type => "
                       "'PLSQL_BLOCK', \r    number_of_arguments => 0, \r    enabled => TRUE, \r    comments => "
                       "'it''s'\r  );\rend;"));

    const QStringList ssWindow = { "WINDOW_NAME", "RESOURCE_PLAN", "SCHEDULE_OWNER", "SCHEDULE_NAME", "START_DATE",
        "REPEAT_INTERVAL", "END_DATE", "DURATION", "WINDOW_PRIORITY", "COMMENTS" };
    TCannedResult window;
    for (const QString &sColumn : ssWindow)
        window.Column(sColumn);
    // The values must follow the order of ssWindow. Null plan, schedule and comment columns are
    // left out of the call, but a null END_DATE is written as "end_date => null".
    window.Row({ "W", QVariant(), QVariant(), QVariant(), "01-JAN-24", "FREQ=DAILY", QVariant(), "+000 04:00:00", "LOW",
        QVariant() });
    // The reply is tied to the owner test 'SYS' = 'SYS', so the request for SCOTT.W below does not
    // match it and gets an empty text.
    fake.Server().AnswerQuery(QStringLiteral("where   'SYS' = 'SYS'  and WINDOW_NAME"), window);
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("SYS.W"), QStringLiteral("WINDOW"), QString()),
        QStringLiteral("begin \r  DBMS_SCHEDULER.CREATE_WINDOW(\r    window_name => 'SYS.W', \r    start_date => "
                       "'01-JAN-24', \r    repeat_interval => 'FREQ=DAILY', \r    end_date => null, \r    duration => "
                       "'+000 04:00:00', \r    window_priority => 'LOW'\r  );\rend;"));
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("SCOTT.W"), QStringLiteral("WINDOW"), QString()), QString());
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("J"), QStringLiteral("JOB"), QString()), QString());
    EXPECT_TRUE(CatalogSqls().last().endsWith(QLatin1String("_SCHEDULER_JOBS where   OWNER = ''  and JOB_NAME = 'J'")));

    // DBMS_SCHEDULER came with Oracle 10, so a 9.2 server must not be asked. A row is on offer all
    // the same; the empty result and the empty log show that no query went out.
    TFakeVendorConnection &old = Oracle("9.2.0.1.0");
    old.Server().AnswerQuery(QStringLiteral("_SCHEDULER_PROGRAMS"), TextRows({ "OWNER" }, { { "SCOTT" } }));
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("SCOTT.P"), QStringLiteral("PROGRAM"), QString()), QString());
    EXPECT_TRUE(CatalogSqls().isEmpty());
}
