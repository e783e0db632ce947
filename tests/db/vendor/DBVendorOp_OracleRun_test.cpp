/*
 * Runs the Oracle vendor operations against a fake server and checks both what they send and what
 * they make of the replies: error positions, DBMS_OUTPUT lines, size texts and explain plans. The
 * tests script the fake with FailOn, AnswerQuery or AnswerExecute, make the call, and then read
 * back the statements the fake recorded. Replies are found by a piece of the SQL text, so the
 * script has to be in place before the call. Oracle() comes before the scripting, because checks
 * on the first, last or absent statement need a log without earlier cases.
 */
#include "support/OracleFake.h"
#include "core/DataSet.h"
#include "core/VelqError.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/KqDBException.h"
#include "db/connection/SqlErrorInfo.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kProbe = QStringLiteral("begin if (false) then ");

// A message handler that only needs to be there.
void Handler(TKqExConnection &, const TKqInfoMessage &, TKqEventStatus &) { }

} // namespace

TEST_F(OracleFakeTest, ErrorPositionsFromLineAndColumn)
{
    const struct
    {
        const char *sSql;
        const char *sMessage;
        const char *sProbeMessage; // null: the probe succeeds
        int nPosition;
        // The merge and create rows set a probe message but expect no probe, so one sent by
        // mistake shows up in the log. Semicolons inside a plain literal or a comment do not
        // prevent probing, as the last row shows.
        bool bProbed;
    } cases[] = {
        { "select 1\r\nfrom dual", "ORA-06550: line 2, column 6:\nPL/SQL: ORA-00942", nullptr, 16, false },
        { "select * from T", "ORA-00942: table or view does not exist",
            "ORA-06550: line 1, column 30:\nPL/SQL: ORA-00942: table or view does not exist", 8, true },
        { "select * from T", "ORA-00942", "ORA-06550: line 1, column 22:\nPL/SQL: ORA-00942", -1, true },
        { "select * from T", "ORA-00942", "ORA-06550: line 1, column 30:\nPLS-00428: an INTO clause is expected", -1,
            true },
        { "select * from T", "ORA-00942", nullptr, -1, true },
        { "/* why */ -- so\r\n  with x as (select 1 from dual) select * from y", "ORA-00942",
            "ORA-06550: line 2, column 48:\nPL/SQL: ORA-00942", 17 + 48, true },
        { "merge into T using U on (1=1)", "ORA-00942", "ORA-06550: line 1, column 30:", -1, false },
        { "create table T (A int)", "ORA-00955", "ORA-06550: line 1, column 30:", -1, false },
        { "begin null; end;", "ORA-06550: line 1, column 7:\nPLS-00201", nullptr, 7, false },
        { "select 1", "ORA-06550: line 1, column 50:", nullptr, 10, false },
        { "a\r\nbc", "ORA-06550: line 2", nullptr, 4, false },
        { "a\r\nbc", "ORA-06550: line 3, column 1:", nullptr, -1, false },
        { "a\r\nbc", "ORA-06550: column 1:", nullptr, -1, false },
        { "select 1\r\nfrom dual", "ORA-06550: 行2、列6:\nPL/SQL: ORA-00942", nullptr, 16, false },
        // Nothing that could end the probe's block early is probed.
        { "select 1 from dual; drop table T", "ORA-00911", "ORA-06550: line 1, column 30:", -1, false },
        { "select q'[;]' from dual", "ORA-00942", "ORA-06550: line 1, column 30:", -1, false },
        { "select ';' -- ;\r\nfrom T", "ORA-00942", "ORA-06550: line 2, column 6:", 17 + 6, true },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        // Without a rule the fake accepts the probe, and a probe that compiles gives no position,
        // hence the -1 in that row.
        if (c.sProbeMessage)
            fake.Server().FailOn(kProbe, QString::fromUtf8(c.sProbeMessage));
        EXPECT_EQ(
            m_VendorOp.ErrorMessageToPos(Conn(), QString::fromUtf8(c.sSql), QString::fromUtf8(c.sMessage)), c.nPosition)
            << c.sSql << " / " << c.sMessage;
        const QStringList ssProbes = fake.Server().Sqls().filter(kProbe);
        EXPECT_EQ(!ssProbes.isEmpty(), c.bProbed) << c.sSql;
        if (c.bProbed) {
            // The statement must go into the wrapper unchanged, since trimming or reformatting
            // would move the columns the position is worked out from.
            EXPECT_EQ(ssProbes.first(), kProbe + QString::fromUtf8(c.sSql) + QLatin1String("; end if; end;"));
        }
    }
}

// The position lookup sends a second statement, which fails as well. The last error must still
// describe the first one and take nothing but the position from the probe.
TEST_F(OracleFakeTest, FailedStatementKeepsItsOwnErrorRecord)
{
    TFakeVendorConnection &fake = Oracle();
    fake.Server().FailOn(QStringLiteral("from T"), QStringLiteral("ORA-00942: table or view does not exist"));
    // The probe also contains "from T", so both rules fit it. This one has to win, because the
    // expected position comes from its column.
    fake.Server().FailOn(kProbe, QStringLiteral("ORA-06550: line 1, column 36:\nPL/SQL: ORA-00942"));
    EXPECT_THROW(Conn().CreateResultSet(QStringLiteral("select * from T")), std::exception);
    const TSqlErrorInfo &error = Conn().GetLastError();
    EXPECT_EQ(error.Sql, QStringLiteral("select * from T"));
    EXPECT_TRUE(error.ErrorMessage.contains(QLatin1String("ORA-00942: table or view")));
    EXPECT_FALSE(error.ErrorMessage.contains(QLatin1String("ORA-06550")));
    // The probe's column less the wrapper: 36 - 22 = 14.
    EXPECT_EQ(error.Position, 14);
    // Line and Col stay unset, as the message for the statement itself named neither.
    EXPECT_EQ(error.Line, -1);
    EXPECT_EQ(error.Col, -1);
}

// Status 0 means a line was fetched: the call returns true and overwrites the message. With status
// 1, or when the statement fails, it returns false and leaves the caller's text alone.
TEST_F(OracleFakeTest, DbmsOutputLinesAndTheMessageHandler)
{
    const QString sCall = QStringLiteral("begin DBMS_OUTPUT.GET_LINE(:pData, :pStat); end;");
    const struct
    {
        // Output values by parameter name. A null pData with status 0 still counts as a line and
        // reads "NULL". The third case has data but status 1, which shows that the status decides.
        QVariantMap Out;
        bool bFails;
        bool bLine;
        const char *sMessage;
    } cases[] = {
        { { { QStringLiteral("pStat"), 0 }, { QStringLiteral("pData"), QStringLiteral("hello") } }, false, true,
            "hello" },
        { { { QStringLiteral("pStat"), 0 }, { QStringLiteral("pData"), QVariant() } }, false, true, "NULL" },
        { { { QStringLiteral("pStat"), 1 }, { QStringLiteral("pData"), QStringLiteral("x") } }, false, false, "kept" },
        { {}, true, false, "kept" },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        // Set before the call, so that the check afterwards shows the handler is still there, even
        // when the statement fails.
        Conn().SetOnInfoMessage(&Handler);
        if (c.bFails)
            fake.Server().FailOn(sCall, QStringLiteral("ORA-04068"));
        else
            fake.Server().AnswerExecute(sCall, 0, c.Out);
        // A marker that no answer contains, to tell an untouched message from a written one.
        QString sMessage = QStringLiteral("kept");
        EXPECT_EQ(m_VendorOp.DbmsOutputGetLine(Conn(), sMessage), c.bLine);
        EXPECT_EQ(sMessage, QLatin1String(c.sMessage));
        EXPECT_TRUE(Conn().OnInfoMessage());
        const TFakeStatement statement = fake.Server().Statements().back();
        EXPECT_EQ(statement.sSql, sCall);
        // ASSERT rather than EXPECT, because the checks below index into Params.
        ASSERT_EQ(statement.Params.size(), 2U);
        EXPECT_EQ(statement.Params[0].Size, 32767);
        EXPECT_EQ(statement.Params[0].Direction, pdOutput);
        EXPECT_EQ(statement.Params[1].DataType, ftInteger);
    }
}

// PlanSize moves to the next unit when the number reaches 1048576, not 1024. So 1048575 stays in
// bytes, 1048576 becomes 1024 Kbytes, and 2000000 / 1024 = 1953.1 is shown as 1953.
TEST_F(OracleFakeTest, PlanSizesStepByKilobytes)
{
    const struct
    {
        // 5LL << 40 is divided down to 5 * 1024 = 5120 Gbytes. 5LL << 52 would still be 5 << 22
        // Gbytes, which is over the limit, so it goes on to 5 * 4096 = 20480 Tbytes.
        qint64 nBytes;
        const char *sText;
    } cases[] = { { 532, "532 bytes" }, { 1048575, "1048575 bytes" }, { 1048576, "1024 Kbytes" },
        { 2000000, "1953 Kbytes" }, { 5LL << 40, "5120 Gbytes" }, { 5LL << 52, "20480 Tbytes" } };
    for (const auto &c : cases)
        EXPECT_EQ(TDBVendorOp_Oracle::PlanSize(c.nBytes), QLatin1String(c.sText));
}

namespace {

// Builds the reply to the plan query. Row values must follow the order of the column names;
// bAllColumns = false leaves out the last three columns, as an older plan table would.
TCannedResult PlanRows(std::initializer_list<QVariantList> Rows, bool bAllColumns = true)
{
    TCannedResult result;
    for (const char *sName : { "OPERATION", "ID", "PARENT_ID", "OPTIONS", "OBJECT_OWNER", "OBJECT_NAME", "OBJECT_TYPE",
             "CARDINALITY", "BYTES", "TIME" })
        result.Column(QLatin1String(sName));
    if (bAllColumns) {
        for (const char *sName : { "TEMP_SPACE", "ACCESS_PREDICATES", "OBJECT_ALIAS" })
            result.Column(QLatin1String(sName));
    }
    // Cuts a row to the ten columns that exist; a row of ten values passes unchanged.
    for (const QVariantList &row : Rows)
        result.Row(bAllColumns ? row : row.mid(0, 10));
    return result;
}

} // namespace

// GetExplain writes the plan under a statement id, reads the rows back and deletes them. ID and
// PARENT_ID shape the tree, and the object columns feed the list of table accesses.
TEST_F(OracleFakeTest, PlanRowsBecomeNodesAndTableAccesses)
{
    TFakeVendorConnection &fake = Oracle();
    fake.Server().AnswerQuery(QStringLiteral("from   PLAN_TABLE"),
        PlanRows({ { "SELECT STATEMENT Cost = 4", 0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 14,
                       532, 1, QVariant(), QVariant(), QVariant() },
            { "NESTED LOOPS ", 1, 0, QVariant(), QVariant(), QVariant(), QVariant(), 14, 2000000, QVariant(),
                QVariant(), QVariant(), QVariant() },
            { "TABLE ACCESS ", 2, 1, "BY INDEX ROWID", "SCOTT", "EMP", "TABLE", 14, 532, 1, QVariant(), QVariant(),
                "E@SEL$1" },
            { "INDEX ", 3, 2, "RANGE SCAN", "SCOTT", "EMP_IX", "INDEX", 14, QVariant(), 1, QVariant(), "\"E\".\"ID\"=1",
                QVariant() },
            { "INDEX ", 4, 1, "UNIQUE SCAN", "SCOTT", "DEPT_PK", "INDEX (UNIQUE)", 1, QVariant(), 1, "10", QVariant(),
                QVariant() } }));
    // DEPT_PK has no table access above it, so its table comes from the dictionary. EMP_IX sits
    // below the access to EMP and is added to that entry.
    fake.Server().AnswerQuery(QStringLiteral("_INDEXES where OWNER = 'SCOTT' and INDEX_NAME = 'DEPT_PK'"),
        TextRows({ "TABLE_OWNER", "TABLE_NAME" }, { { "SCOTT", "DEPT" } }));
    Conn().SetOnInfoMessage(&Handler);
    TExplainTree tree;
    TExplainInfo info;
    info.SetUseTableInfo(true);
    ASSERT_TRUE(m_VendorOp.GetExplain(Conn(), QStringLiteral("select * from EMP"), tree, info));
    ASSERT_EQ(tree.Count(), 5);
    EXPECT_EQ(tree.GetItem(0)->Text(), QStringLiteral("SELECT STATEMENT Cost = 4"));
    // Missing values leave their separators behind: no object between the first tabs, and a null
    // TIME before "sec.".
    EXPECT_EQ(tree.GetItem(1)->Text(), QStringLiteral("NESTED LOOPS \t \t14 rows (1953 Kbytes) \t sec. \t"));
    EXPECT_EQ(tree.GetItem(2)->Text(),
        QStringLiteral("TABLE ACCESS BY INDEX ROWID \t (SCOTT.EMP E@SEL$1) \t14 rows (532 bytes) \t1 sec. \t"));
    EXPECT_EQ(tree.GetItem(3)->Text(),
        QStringLiteral("INDEX RANGE SCAN \t (SCOTT.EMP_IX) \t14 rows \t1 sec. \t\"E\".\"ID\"=1 \t"));
    // A null BYTES drops the bracketed size. The 10 after the time is TEMP_SPACE.
    EXPECT_EQ(
        tree.GetItem(4)->Text(), QStringLiteral("INDEX UNIQUE SCAN \t (SCOTT.DEPT_PK) \t1 rows \t1 sec. \t10 \t"));
    EXPECT_EQ(tree.GetItem(3)->Parent(), tree.GetItem(2));
    EXPECT_EQ(tree.GetItem(4)->Parent(), tree.GetItem(1));
    ASSERT_EQ(info.TableAccessList().size(), 2);
    EXPECT_EQ(info.TableAccessList()[0]->TableName, QStringLiteral("SCOTT.EMP"));
    EXPECT_EQ(info.TableAccessList()[0]->TableAlias, QStringLiteral("E@SEL$1"));
    EXPECT_EQ(info.TableAccessList()[0]->IndexNames, QStringList { QStringLiteral("SCOTT.EMP_IX") });
    EXPECT_EQ(info.TableAccessList()[1]->TableName, QStringLiteral("SCOTT.DEPT"));
    EXPECT_EQ(info.TableAccessList()[1]->IndexNames, QStringList { QStringLiteral("SCOTT.DEPT_PK") });
    EXPECT_EQ(info.MarkTokens(),
        QStringList({ QStringLiteral("TABLE ACCESS FULL"), QStringLiteral("MAT_VIEW ACCESS FULL") }));
    EXPECT_TRUE(Conn().OnInfoMessage());

    const QStringList ssSqls = CatalogSqls();
    const QString sExplain = ssSqls.first();
    ASSERT_TRUE(sExplain.startsWith(QLatin1String("explain plan set statement_id = 'Velq.")));
    // The id is made during the call, so it is cut out of the first statement. The query and the
    // delete must use the same one, or they would touch the rows of another plan.
    const QString sId = sExplain.section(u'\'', 1, 1);
    EXPECT_EQ(
        sExplain, QLatin1String("explain plan set statement_id = '") + sId + QLatin1String("' for select * from EMP"));
    EXPECT_TRUE(ssSqls[1].endsWith(
        QLatin1String("from   PLAN_TABLE  where STATEMENT_ID = '") + sId + QLatin1String("' order by ID")));
    EXPECT_EQ(ssSqls.last(), QLatin1String("delete from PLAN_TABLE where statement_id = '") + sId + u'\'');

    // A plan table without the newer columns still gives a plan.
    TFakeVendorConnection &old = Oracle();
    old.Server().AnswerQuery(QStringLiteral("from   PLAN_TABLE"),
        PlanRows(
            { { "SELECT STATEMENT Cost = 2", 0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 1, 2, 1 },
                { "TABLE ACCESS ", 1, 0, "FULL", "SCOTT", "EMP", "TABLE", 14, 532, 1 } },
            false));
    TExplainTree oldTree;
    TExplainInfo oldInfo;
    ASSERT_TRUE(m_VendorOp.GetExplain(Conn(), QStringLiteral("select * from EMP"), oldTree, oldInfo));
    EXPECT_EQ(oldTree.GetItem(1)->Text(),
        QStringLiteral("TABLE ACCESS FULL \t (SCOTT.EMP) \t14 rows (532 bytes) \t1 sec. \t"));
    // oldInfo did not ask for table information, and its list stays empty although the plan has a
    // table access.
    EXPECT_TRUE(oldInfo.TableAccessList().isEmpty());
}

TEST_F(OracleFakeTest, PlanFailuresRemoveTheRowsAndKeepTheHandler)
{
    const QString sEmpty = QStringLiteral(
        "パラメータ付きのSQLで実行計画を取得する場合は、ADOではなく「OCI接続」または「直接接続」を利用して下さい。");
    const struct
    {
        // The three spaces match the plan query as it is written. The delete has a single space
        // there, so this rule does not make it fail too.
        const char *sFailing; // null: an empty plan
        // If the explain statement itself fails, no rows were written and there is nothing to
        // delete.
        bool bDeletes;
    } cases[] = { { "explain plan", false }, { "from   PLAN_TABLE", true }, { nullptr, true } };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        Conn().SetOnInfoMessage(&Handler);
        if (c.sFailing)
            fake.Server().FailOn(QLatin1String(c.sFailing), QStringLiteral("ORA-00942"));
        TExplainTree tree;
        TExplainInfo info;
        try {
            m_VendorOp.GetExplain(Conn(), QStringLiteral("select * from T"), tree, info);
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_EQ(ExceptionMessage(e).contains(sEmpty), !c.sFailing) << ExceptionMessage(e).toStdString();
        }
        EXPECT_EQ(CatalogSqls().last().startsWith(QLatin1String("delete from PLAN_TABLE")), c.bDeletes);
        EXPECT_TRUE(Conn().OnInfoMessage());
    }

    // An undefined parameter stops the request before anything is sent.
    const TSqlParameterMode saved = GlobalOption().SqlParameterMode;
    GlobalOption().SqlParameterMode = spmCollon;
    Oracle();
    TExplainTree tree;
    TExplainInfo info;
    EXPECT_THROW(m_VendorOp.GetExplain(Conn(), QStringLiteral("select :no_such_parameter_xyz from dual"), tree, info),
        std::exception);
    GlobalOption().SqlParameterMode = saved;
    EXPECT_TRUE(CatalogSqls().isEmpty());
}
