/*
 * Drives the stored procedure window against fakes and checks what its user would see and what
 * reaches the server. One fixture puts canned overload lists behind a fake connection; the other
 * runs the Oracle vendor on a fake server whose replies are chosen by the SQL text. A test lays
 * down its answers first, because the window reads the procedure's parameters while it opens, then
 * triggers menus, buttons or handlers. Results are read back from the widgets, from what m_Fake
 * recorded and from the statements the server collected.
 */
#include "StoredProcFixture.h"

#include "core/DataSet.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/KqDBException.h"
#include "db/connection/SPParamList.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/Toast.h"

#include "support/FakeVendorConnection.h"
#include "support/OracleFake.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QToolButton>
#include <QMenu>

namespace {

const QString kProblem = QStringLiteral("プロシージャに問題があります。");
const QString kBoolean = QStringLiteral("引数または戻り値がBoolean型であるプロシージャ（ファンクション）の実行はサポートされません。");

// The overloads a test lays down, answered for every procedure name.
std::unique_ptr<TSPParamListOverloads> MakeOverloads(
    const std::vector<std::pair<QString, std::vector<std::pair<QString, TFieldType>>>> &Lists)
{
    auto pOverloads = std::make_unique<TSPParamListOverloads>();
    for (const auto &[sId, Params] : Lists) {
        auto pList = std::make_shared<TSPParamList>();
        pList->SetOverloadId(sId);
        for (const auto &[sName, Type] : Params)
            pList->AddParamInfo(sName, Type, QString(), pdInput, false);
        pOverloads->Items().push_back(pList);
    }
    return pOverloads;
}

// Sits on top of whichever vendor class a test needs and replaces only the parameter lookup;
// connection and procedure name are ignored.
template<class TBase> class TCannedVendor : public TBase
{
public:
    std::function<std::unique_ptr<TSPParamListOverloads>()> OnOverloads;
    std::unique_ptr<TSPParamListOverloads> CreateProcedureParameterListAll(TKqExConnection &, const QString &) override
    {
        // Without a callback the result is an empty list, not null, which the test of a procedure
        // without parameter list relies on. The caller owns the result, so the callback has to
        // build a new list each time.
        return OnOverloads ? OnOverloads() : std::make_unique<TSPParamListOverloads>();
    }
};

class StoredProcFake : public StoredProcFixture
{
protected:
    template<class TVendor = TDBVendorOp>
    TKqExConnection &Fake(TCannedVendor<TVendor> &Vendor, const QString &sExtra = QString())
    {
        // sExtra is appended as it is, so it must bring its own leading semicolon, as in
        // ";__ReadOnly=True". A second call replaces m_Conn and destroys the earlier connection;
        // references from the previous call must not be used after that.
        m_Conn = std::make_unique<TFakeVendorConnection>(
            &Vendor, QStringLiteral("__ConnectionType=Internal;ProviderName=Fake") + sExtra);
        m_Conn->Connection().SetDatabaseName(QStringLiteral("fake"));
        return m_Conn->Connection();
    }
    static auto TwoOverloads()
    {
        return [] {
            // One parameter against two, so a switch shows in the number of rows too. ftLargeint
            // is there as a type the type list can't show.
            return MakeOverloads({ { QStringLiteral("1"), { { QStringLiteral("a"), ftInteger } } },
                { QStringLiteral("2"),
                    { { QStringLiteral("x"), ftString }, { QStringLiteral("big"), ftLargeint } } } });
        };
    }

    // Declared before m_Conn, so it is destroyed after the connection that was given its address.
    TCannedVendor<TDBVendorOp> m_Vendor;
    std::unique_ptr<TFakeVendorConnection> m_Conn;
};

} // namespace

TEST_F(StoredProcFake, OverloadsSwitchAndForgetTypedValues)
{
    m_Vendor.OnOverloads = TwoOverloads();
    TKqExConnection &conn = Fake(m_Vendor);
    struct
    {
        // The id asked for selects the overload: "2" is the second entry, index 1. An id that
        // matches none and an empty id both end at index 0 instead of failing.
        const char *pId;
        int nIndex;
    } const cases[] = { { "2", 1 }, { "1", 0 }, { "unknown", 0 }, { "", 0 } };
    for (const auto &c : cases) {
        TfrmSqlStoredProc &window = Open(conn, QStringLiteral("s.p"), QString::fromLatin1(c.pId));
        EXPECT_EQ(window.SPParamListIdx(), c.nIndex) << c.pId;
        EXPECT_EQ(window.GetWindowType(), QStringLiteral("stored procedure launcher"));
        EXPECT_EQ(window.FullStoredProcName(), QStringLiteral("s.p"));
        EXPECT_EQ(window.TabConnection(), &conn);
    }
    TfrmSqlStoredProc &window = Open(conn, QStringLiteral("s.p"), QStringLiteral("1"));
    SetValue(window, 0, QStringLiteral("5"));
    EXPECT_EQ(Values(window), QStringList { "a=5" });
    window.menuStoredProcArgListNext->trigger();
    EXPECT_EQ(window.SPParamListIdx(), 1);
    EXPECT_EQ(Values(window), (QStringList { "x=NULL", "big=NULL" }));
    // A type beyond the list's 22 shows no entry.
    EXPECT_EQ(window.m_cbxParamType[0]->currentText(), QStringLiteral("文字列"));
    EXPECT_EQ(window.m_cbxParamType[1]->currentIndex(), -1);
    // Already on the last overload: another step stays at index 1 and does not wrap round.
    window.menuStoredProcArgListNext->trigger();
    EXPECT_EQ(window.SPParamListIdx(), 1);
    // Back on the first overload the 5 typed before is gone; a switch starts again with NULL.
    window.menuStoredProcArgListPrev->trigger();
    EXPECT_EQ(Values(window), QStringList { "a=NULL" });
    // The menu is never popped up here, so its signal is emitted by hand to let the window refresh
    // the enabled state. At index 0 of two overloads only the step forward is possible.
    window.menuStoredProc->aboutToShow();
    EXPECT_FALSE(window.menuStoredProcArgListPrev->isEnabled());
    EXPECT_TRUE(window.menuStoredProcArgListNext->isEnabled());
}

TEST_F(StoredProcFake, ProcedureWithoutParameterListRaises)
{
    TKqExConnection &conn = Fake(m_Vendor);
    TfrmSqlStoredProc &window = NewWindow();
    try {
        window.ShowEx(&conn, QStringLiteral("s.none"), QString());
        // Reached only when nothing was thrown; without it the check in the handler would be
        // skipped unnoticed.
        ADD_FAILURE() << "opened";
    } catch (const TKqDBException &e) {
        EXPECT_EQ(e.Message(), kProblem);
    }
    EXPECT_FALSE(window.isVisible());
}

// Checks before a run: a read-only connection, a production database the
// user does not confirm and a modified source each leave the procedure
// unrun (the elapsed time stays empty).
TEST_F(StoredProcFake, RunsStopBeforeStarting)
{
    m_Vendor.OnOverloads = TwoOverloads();
    struct
    {
        const char *pName;
        const char *pExtra;
        bool bModified;
        QStringList ssMessages;
    } const cases[] = {
        { "read-only", ";__ReadOnly=True", false, {} },
        { "production", ";__DatabaseType=production", false,
            { QStringLiteral("このデータベースは本番環境（または注意が必要なデータベース）です。実行してもよろしいですか？\r\rfake") } },
        { "modified", "", true, { QStringLiteral("先にソースをデータベースへ反映するか、再読込して変更を破棄してください。") } },
    };
    for (const auto &c : cases) {
        TKqExConnection &conn = Fake(m_Vendor, QString::fromLatin1(c.pExtra));
        if (QByteArray(c.pName) == "read-only")
            conn.SetIsReadOnly(true);
        TfrmSqlStoredProc &window = Open(conn, QStringLiteral("s.p"));
        // Only the read-only case disables the commands. The other two leave them enabled and are
        // stopped inside the run handlers.
        EXPECT_EQ(window.btRun->isEnabled(), !conn.IsReadOnly()) << c.pName;
        EXPECT_EQ(window.menuStoredProcRunQuery->isEnabled(), !conn.IsReadOnly()) << c.pName;
        if (c.bModified)
            window.memoSource->insert(QStringLiteral("-- edited"));
        m_Fake.MessageBoxCalls.clear();
        // One Cancel for each of the two run commands; the production case uses them for its
        // question. What is left over is cleared after the calls so that it can't answer a later
        // box.
        m_Fake.Answers = { IDCANCEL, IDCANCEL };
        // The handlers are called directly: a disabled action ignores trigger(), so the read-only
        // case would otherwise not reach their own check.
        GuardHandler([&] { window.menuStoredProcRunClick(); });
        GuardHandler([&] { window.menuStoredProcRunQueryClick(); });
        m_Fake.Answers.clear();
        EXPECT_FALSE(window.BusySql()) << c.pName;
        EXPECT_TRUE(window.txElapsed->text().isEmpty()) << c.pName;
        // Each run command stops with the message (or silently).
        EXPECT_EQ(m_Fake.MessageTexts(), c.ssMessages + c.ssMessages) << c.pName;
        EXPECT_TRUE(m_Fake.BeginTransCalls.empty());
    }
}

TEST_F(StoredProcFake, AutomaticTransactionStartsBeforeARun)
{
    m_Vendor.OnOverloads = TwoOverloads();
    TKqExConnection &conn = Fake(m_Vendor);
    QWidget main;
    main.resize(400, 300);
    m_Fake.pMainWindow = &main;
    GlobalOption().DBAutoTransactionProcedure = true;
    TfrmSqlStoredProc &window = Open(conn, QStringLiteral("s.p"));
    ASSERT_TRUE(RunAndWait(window, false));
    const QString sText = QStringLiteral("トランザクションを開始しました - [fake]");
    EXPECT_EQ(m_Fake.BeginTransCalls, std::vector<QString> { QStringLiteral("fake") });
    EXPECT_EQ(m_Fake.StatusBarTexts, QStringList { QStringLiteral("0: ") + sText });
    ASSERT_NE(TfrmToast::Instance(), nullptr);
    EXPECT_EQ(TfrmToast::Instance()->Message(), sText);
    EXPECT_FALSE(window.txElapsed->text().isEmpty());
    // The run with a result set starts none.
    ASSERT_TRUE(RunAndWait(window, true));
    EXPECT_EQ(m_Fake.BeginTransCalls.size(), 1u);
    // The toast and the pointer go before the local main widget is destroyed at the end of the
    // test.
    TfrmToast::FreeToast();
    m_Fake.pMainWindow = nullptr;
}

namespace {

// The Oracle vendor on the fake server, its argument catalog answered.
class StoredProcOracle : public TStoredProcFixture<OracleFakeTest>
{
protected:
    TKqExConnection &OracleWithArguments(const TCannedResult &Arguments)
    {
        TFakeVendorServer &server = Oracle().Server();
        Conn().SetDatabaseName(QStringLiteral("ora"));
        // Replies are picked by the SQL text, so these fragments have to follow the vendor's
        // wording, down to the three blanks before ARGUMENT_NAME. They must be laid down before
        // the window opens, since the overloads are built from them.
        server.AnswerQuery(QStringLiteral("select count(*) from DBA_OBJECTS"), OneValue(QStringLiteral("0")));
        server.AnswerQuery(QStringLiteral("select distinct OBJECT_ID"), OneValue(QStringLiteral("1")));
        server.AnswerQuery(QStringLiteral("select   ARGUMENT_NAME"), Arguments);
        return Conn();
    }
};

} // namespace

TEST_F(StoredProcOracle, PackageUnitsBooleanCheckAndDbmsOutput)
{
    // The two rows carry different overload ids and so become two overloads. Only the second takes
    // a BOOLEAN, so one window can show both a run that works and one that is refused.
    TKqExConnection &conn = OracleWithArguments(TextRows(
        { "ARGUMENT_NAME", "PLS_TYPE", "DATA_TYPE", "IN_OUT", "IN_OUT_1", "DEFAULTED", "OVERLOAD", "OVERLOADID" },
        { { "P_ID", "NUMBER", "NUMBER", "IN", "IN", "N", 1, "1" },
            { "P_FLAG", "BOOLEAN", "PL/SQL BOOLEAN", "IN", "IN", "N", 2, "2" } }));
    TFakeVendorServer &server = Server();
    // GET_LINE reports status 1 when no line is left, which ends the reading, and 0 with each
    // line. Later answers are taken before earlier ones, so "second" is laid down ahead of
    // "first", and the standing status 1 is reached once both are used up.
    server.AnswerExecute(QStringLiteral("DBMS_OUTPUT.GET_LINE"), 0, { { QStringLiteral("pStat"), 1 } });
    for (const char *pLine : { "second", "first" })
        server.AnswerExecute(QStringLiteral("DBMS_OUTPUT.GET_LINE"), 0,
            { { QStringLiteral("pData"), QString::fromLatin1(pLine) }, { QStringLiteral("pStat"), 0 } }, true);

    TfrmSqlStoredProc &window = Open(conn, QStringLiteral("SCOTT.PKG.P"));
    ASSERT_EQ(window.OverloadCount(), 2);
    // A packaged procedure has two source units, specification and body. The body, index 1, is the
    // one selected, and its caption leaves out the schema: SCOTT.PKG becomes PKG.
    ASSERT_EQ(window.SourceUnits().size(), 2u);
    EXPECT_EQ(window.SourceUnits()[0]->ObjectType, QStringLiteral("PACKAGE"));
    EXPECT_EQ(window.SourceUnits()[1]->ObjectType, QStringLiteral("PACKAGE BODY"));
    EXPECT_EQ(window.SourceUnits()[1]->ObjectName, QStringLiteral("SCOTT.PKG"));
    EXPECT_EQ(window.SourceProcedureIdx(), 1);
    EXPECT_EQ(window.cmbSourceProcedures->currentText(), QStringLiteral("PKG\t <Package body>"));
    EXPECT_TRUE(window.ckDebug->isEnabled());

    ASSERT_TRUE(RunAndWait(window, false));
    const QStringList ssLines { QStringLiteral("OK    : [ora]: first"), QStringLiteral("OK    : [ora]: second") };
    EXPECT_EQ(QStringList(m_Fake.ConsoleLines.begin(), m_Fake.ConsoleLines.end()), ssLines);
    EXPECT_EQ(QStringList(m_Fake.ConsoleLogLines.begin(), m_Fake.ConsoleLogLines.end()), ssLines);

    // A Boolean parameter stops Run with the message, not the result-set run.
    window.menuStoredProcArgListNext->trigger();
    m_Fake.MessageBoxCalls.clear();
    window.btRun->click();
    EXPECT_FALSE(window.BusySql());
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { kBoolean });
    ASSERT_TRUE(RunAndWait(window, true));
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { kBoolean });
}

// The compile errors of the unit the text creates: ALL_ERRORS of its schema
// (the session's when the text names none), USER_ERRORS without any schema,
// nothing for an anonymous block.
TEST_F(StoredProcOracle, CompileErrorQueryByOwnerAndName)
{
    TKqExConnection &conn = OracleWithArguments(
        TextRows({ "ARGUMENT_NAME", "PLS_TYPE", "DATA_TYPE", "IN_OUT", "IN_OUT_1", "DEFAULTED", "OVERLOAD", "OVERLOADID" },
            { { "P_ID", "NUMBER", "NUMBER", "IN", "IN", "N", 1, "1" } }));
    TfrmSqlStoredProc &window = Open(conn, QStringLiteral("SCOTT.PKG.P"));
    const QString sColumns = QStringLiteral("select LINE as \"行\", POSITION as \"列\", TEXT as \"メッセージ\" from ");
    struct
    {
        // Unquoted names are folded to upper case, so scott is searched as SCOTT. A quoted name
        // keeps its case and has its apostrophe doubled for the literal: "O'Pkg" gives 'O''Pkg'.
        // An empty sQuery means that no error query may be sent.
        const char *pText;
        bool bNoSchema;
        QString sQuery;
    } const cases[] = {
        { "create or replace package body scott.\"O'Pkg\" is", false,
            sColumns + QStringLiteral("ALL_ERRORS where OWNER = 'SCOTT' and NAME = 'O''Pkg' order by SEQUENCE") },
        { "create package pkg as", false,
            sColumns + QStringLiteral("ALL_ERRORS where OWNER = 'SCOTT' and NAME = 'PKG' order by SEQUENCE") },
        { "create package pkg as", true,
            sColumns + QStringLiteral("USER_ERRORS where NAME = 'PKG' order by SEQUENCE") },
        { "begin null; end;", false, QString() },
    };
    for (const auto &c : cases) {
        // Nothing takes this empty answer back, so the case without a schema has to come after the
        // ones that need the session's.
        if (c.bNoSchema)
            Server().AnswerQuery(QStringLiteral("CURRENT_SCHEMA') from dual"), TextRows({ "S" }, {}));
        window.memoSource->setText(QString::fromUtf8(c.pText));
        Server().ClearStatements();
        window.ShowPLSQLError();
        // Matches ALL_ERRORS and USER_ERRORS alike and leaves out the query for the current
        // schema.
        const QStringList ssQueries = Server().Sqls().filter(QStringLiteral("_ERRORS"));
        EXPECT_EQ(ssQueries, c.sQuery.isEmpty() ? QStringList() : QStringList { c.sQuery }) << c.pText;
        EXPECT_FALSE(window.pnlErrorList->isVisibleTo(&window)) << "no rows, no panel";
    }
}

// A CREATE PACKAGE is sent as written without the drop question; when it
// fails, its errors are listed, and a double click leads to the place.
TEST_F(StoredProcOracle, AFailingApplyListsTheErrors)
{
    TKqExConnection &conn = OracleWithArguments(
        TextRows({ "ARGUMENT_NAME", "PLS_TYPE", "DATA_TYPE", "IN_OUT", "IN_OUT_1", "DEFAULTED", "OVERLOAD", "OVERLOADID" },
            { { "P_ID", "NUMBER", "NUMBER", "IN", "IN", "N", 1, "1" } }));
    TfrmSqlStoredProc &window = Open(conn, QStringLiteral("SCOTT.PKG.P"));
    window.pcMain->setCurrentWidget(window.tsSource);
    const QString sText = QStringLiteral("CREATE PACKAGE scott.pkg AS\n  PROCEDURE p;\n  x numbr;\nEND;");
    window.memoSource->setText(sText);
    ASSERT_TRUE(window.memoSource->isModified());
    // Oracle raises this for a unit it stored with compile errors. The window then has to ask
    // ALL_ERRORS for the details.
    Server().FailOn(QStringLiteral("CREATE PACKAGE"), QStringLiteral("ORA-24344: success with compilation error"));
    Server().AnswerQuery(QStringLiteral("from ALL_ERRORS"),
        TextRows({ "行", "列", "メッセージ" }, { { 3, 5, "PLS-00201: identifier 'NUMBR' must be declared" },
                                               { 1, 1, "PL/SQL: Declaration ignored" } }));
    Server().ClearStatements();
    m_Fake.MessageBoxCalls.clear();
    window.btApplySource->click();
    EXPECT_TRUE(Server().Sqls().contains(sText));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u) << "only the error, no question";
    EXPECT_TRUE(m_Fake.MessageTexts().first().contains(QStringLiteral("ORA-24344")));
    EXPECT_TRUE(window.memoSource->isModified());
    ASSERT_TRUE(window.pnlErrorList->isVisibleTo(&window));
    ASSERT_NE(window.ErrorListDataSet(), nullptr);
    EXPECT_EQ(window.ErrorListDataSet()->RecordCount(), 2);
    window.ErrorListDataSet()->First();
    if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty()) {
        window.show();
        QApplication::processEvents();
        window.grab().save(sDir + QStringLiteral("/storedproc-errors.png"));
    }
    window.gridErrorListDblClick();
    // Oracle counts lines and columns from 1, the editor from 0: 3 and 5 become 2 and 4, the n of
    // "numbr" in the text.
    EXPECT_EQ(window.memoSource->Row(), 2);
    EXPECT_EQ(window.memoSource->Col(), 4);
    window.btResultSetClose->click();
    EXPECT_FALSE(window.pnlErrorList->isVisibleTo(&window));
}
