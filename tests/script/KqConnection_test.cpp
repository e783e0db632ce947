/*
 * Checks the connection object that scripts see, by running short JavaScript sources and comparing
 * what they print or the error they end with. Most tests share a fixture whose fake server holds a
 * canned table list and a canned one-row result, so no real database is involved there. One test
 * leaves the script engine out and calls a member directly after the connection is destroyed, and
 * another runs against a real SQLite file.
 */
#include "ScriptConnectionTest.h"
#include "core/DataSet.h"
#include "db/connection/TableList.h"
#include "script/KqResultSet.h"
#include "script/ScriptErrors.h"
#include "support/FakeVendorConnection.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"

using namespace KqScript;
using velqtest::RunScript;
using velqtest::ScriptConnectionTest;
using velqtest::TScriptOutcome;

namespace {

class KqConnectionFakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Builds a fresh list at each call and hands it over to the caller. The entries differ in
        // what the filters look at: HR and hr differ only by case, V_EMP sets the first flag,
        // SYS.T sets the fourth, LOOSE has no schema, and HRX merely begins with HR, so a prefix
        // match would show up as an extra name.
        m_Fake.Server().OnTableList = [](const QString &) {
            auto list = std::make_unique<TTableList>();
            list->AddTableInfo(QStringLiteral("HR.EMP"), QStringLiteral("HR"), QStringLiteral("EMP"), false, false,
                false, false, true);
            list->AddTableInfo(QStringLiteral("hr.V_EMP"), QStringLiteral("hr"), QStringLiteral("V_EMP"), true, false,
                false, false, true);
            list->AddTableInfo(QStringLiteral("SYS.T"), QStringLiteral("SYS"), QStringLiteral("T"), false, false,
                false, true, true);
            list->AddTableInfo(
                QStringLiteral("LOOSE"), QString(), QStringLiteral("LOOSE"), false, false, false, false, true);
            list->AddTableInfo(QStringLiteral("HRX.A"), QStringLiteral("HRX"), QStringLiteral("A"), false, false,
                false, false, true);
            return list;
        };
        // Both "select 1 from rows" and "select * from rows" get this single row. Its string holds
        // a quote to exercise the CSV escaping, and its last field is null.
        m_Fake.Server().AnswerQuery(QStringLiteral("from rows"),
            TCannedResult()
                .Column(QStringLiteral("n"), ftInteger)
                .Column(QStringLiteral("s"), ftString, 20)
                .Column(QStringLiteral("t"), ftString, 20)
                .Row({ 1, QStringLiteral("a\"b"), QVariant() }));
        m_Runner.ImportObject(QStringLiteral("c"),
            [this] { return MakeJObject<TKqConnection>(&m_Fake.Connection()); });
    }

    TScriptOutcome Run(const QString &sSource) { return RunScript(m_Runner, sSource); }

    // Members are destroyed in reverse order, so the runner, whose factory captures this fixture
    // and hands out the fake's connection, goes before the fake does.
    TFakeVendorConnection m_Fake;
    TKqScriptRunner m_Runner;
};

} // namespace

TEST_F(KqConnectionFakeTest, TableListsFilterBySchemaAndFlags)
{
    // 'hr' matches HR and hr but not HRX, so schemas compare as whole names without regard to
    // case. With null and both flags false, V_EMP and SYS.T drop out, and LOOSE comes first with
    // its empty schema. An empty string and a missing argument both filter nothing, hence 5 and 5.
    const TScriptOutcome outcome = Run(QStringLiteral(R"JS(
        println(c.getTableList('hr').join(','));
        println(c.getTableList(null, false, false).join(','));
        println(c.getTableList('').length, ' ', c.getTableList().length);
    )JS"));
    EXPECT_EQ(outcome.Error(), QString());
    EXPECT_EQ(outcome.sOutput, QStringLiteral("HR.EMP,hr.V_EMP\nLOOSE,HR.EMP,HRX.A\n5 5\n"));
}

TEST_F(KqConnectionFakeTest, WrongArgumentsFailWithTheirTexts)
{
    // An empty sError does not mean success: the loop still demands exactly one error, whose text
    // must then be empty. Passing undefined explicitly fails as a wrong type, although leaving the
    // argument out is accepted in the test above. A field addressed by index is still named in the
    // message, so index 0 gives n.
    const struct
    {
        const char *pCall;
        QString sError;
    } cases[] = {
        { "c.getTableList(1)", ScriptText::ArgumentType(QStringLiteral("Connection.getTableList"), 1, QStringLiteral("String")) },
        { "c.getTableList(undefined)", ScriptText::ArgumentType(QStringLiteral("Connection.getTableList"), 1, QStringLiteral("String")) },
        { "c.getTableListEx('hr', 'yes')", ScriptText::ArgumentType(QStringLiteral("Connection.getTableListEx"), 2, QStringLiteral("boolean")) },
        { "c.getTableList('hr', true, 0)", ScriptText::ArgumentType(QStringLiteral("Connection.getTableList"), 3, QStringLiteral("boolean")) },
        { "c.getTableColumnList()", ScriptText::ArgumentType(QStringLiteral("Connection.getTableColumnList"), 1, QStringLiteral("String")) },
        { "c.getSource('x', 1)", ScriptText::ArgumentType(QStringLiteral("Connection.getSource"), 2, QStringLiteral("String")) },
        { "c.executeQuery()", ScriptText::TooFewArguments() },
        { "c.execute()", ScriptText::TooFewArguments() },
        { "c.executeQuery('select 1', [1])", QString() },
        { "c.executeQuery('select 1', [{ name: 'd', type: 9, value: 'today' }])", QString() },
        { "c.executeQuery('select 1', [{ name: 'd', type: 9, value: {} }])", QStringLiteral("Invalid class typecast") },
        { "c.executeQuery('select 1 from rows').getFieldValue()", ScriptText::TooFewArguments() },
        { "c.executeQuery('select 1 from rows').setFieldValue('s')", ScriptText::TooFewArguments() },
        { "c.executeQuery('select 1 from rows').setFieldValue('s', undefined)", ScriptText::FieldAssign(QStringLiteral("s"), QStringLiteral("undefined")) },
        { "c.executeQuery('select 1 from rows').setFieldValue(0, NaN)", ScriptText::FieldAssign(QStringLiteral("n"), QStringLiteral("NaN")) },
        { "c.executeQuery('select 1 from rows').isNull()", ScriptText::ArgumentType(QStringLiteral("ResultSet.isNull"), 1, QStringLiteral("Number|String")) },
        { "c.executeQuery('select 1 from rows').getFieldName()", ScriptText::ArgumentType(QStringLiteral("ResultSet.getFieldName"), 1, QStringLiteral("Number")) },
        { "c.executeQuery('select 1 from rows').getFieldValue('missing')", QStringLiteral("Field 'missing' not found") },
    };
    for (const auto &c : cases) {
        // The leading newline moves the call to the second line, so the 2 in the expected pair
        // shows that the error carries the real script line.
        const TScriptOutcome outcome = Run(QStringLiteral("\n") + QString::fromUtf8(c.pCall));
        // This has to be an ASSERT, because calling first() on an empty list is not allowed.
        ASSERT_EQ(outcome.Errors.size(), 1) << c.pCall;
        EXPECT_EQ(outcome.Errors.first(), qMakePair(2, c.sError)) << c.pCall;
    }
}

TEST_F(KqConnectionFakeTest, ResultSetFieldsAndCsvLine)
{
    // The quote mark is a global option, so the restorer has to exist before the assignment below
    // changes it.
    TOptionRestorer restorer;
    GlobalOption().IEQuotateMark = qmDouble;
    // The index 1.5 and an index equal to the field count give undefined instead of an error.
    // After edit(), null clears s, an object is stored as its String() form, and the text '7'
    // lands in the integer field as 7.
    const TScriptOutcome outcome = Run(QStringLiteral(R"JS(
        var rs = c.executeQuery('select * from rows');
        println(rs.toCsvRecord());
        println(rs.getFieldValue(1.5), ' ', rs.getFieldValue(0), ' ', rs.getFieldValue('s'), ' ', rs.getFieldName(rs.getFieldCount()));
        println(rs.getFieldName(1), ' ', rs.getFieldType('n'), ' ', rs.getFieldSize(1), ' ', rs.getFieldRequired(0), ' ', rs.getRecordCount());
        rs.edit(); rs.setFieldValue('s', null); rs.setFieldValue('t', c); rs.setFieldValue(0, '7'); rs.post();
        println(rs.isNull('s'), ' ', rs.getFieldValue('t'), ' ', rs.getFieldValue(0), ' ', rs.toCsvRecord());
        println(rs.setFieldValue(true, 1), ' ', rs.eof());
    )JS"));
    EXPECT_EQ(outcome.Error(), QString());
    // In the CSV line the string a"b is quoted with its inner quote doubled, the number stays
    // bare, and the null field leaves nothing after its comma.
    EXPECT_EQ(outcome.sOutput,
        QStringLiteral("1,\"a\"\"b\",\n"
                       "undefined 1 a\"b undefined\n"
                       "s 3 20 false 1\n"
                       "true [object KqConnection] 7 7,,\"[object KqConnection]\"\n"
                       "undefined false\n"));
}

TEST(KqConnection, AGoneConnectionGivesTheInvalidAccessText)
{
    auto fake = std::make_unique<TFakeVendorConnection>();
    // The object is made while the connection lives and then outlives it, so the call below has to
    // notice that its target is gone.
    const TJObjectPtr connection = MakeJObject<TKqConnection>(&fake->Connection());
    fake.reset();
    // The member is looked up by name and invoked from C++ with no script engine in between, so
    // the failure arrives as an EScriptError that can be caught here.
    const TJObject::TMember &member = connection->Member(connection->FindMember(QStringLiteral("getSchemaName")));
    try {
        member.Method({});
        FAIL() << "the call ran";
    } catch (const EScriptError &e) {
        EXPECT_EQ(e.Message(), ScriptText::InvalidAccess());
    }
}

TEST_F(ScriptConnectionTest, SQLiteRoundTrip)
{
    TKqExConnection &connection = NewConnection(
        QStringLiteral("ProviderName=sqlite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("script.db")));
    connection.Connect();
    // The script leaves the table sc_t behind with three rows, which the count in the second
    // script relies on.
    const TScriptOutcome outcome = RunOn(connection, RoundTripScript(QStringLiteral("sc_t")));
    EXPECT_EQ(outcome.Error(), QString());
    EXPECT_EQ(outcome.sOutput, RoundTripOutput());
    // Names come quoted only where SQL needs it, whatever their case.
    connection.ExecuteSQL(QStringLiteral("create table \"Mixed Case\" (n integer)"));
    // Order has no unusual character but is an SQL keyword, so it needs quotes just as the name
    // with a space does.
    connection.ExecuteSQL(QStringLiteral("create table \"Order\" (n integer)"));
    // The name property is the form usable in SQL and tableName the bare one, as in "Order"/Order.
    // Sorting puts the quoted names first, since the quote character precedes letters. The last
    // statement pastes a listed name straight into a query.
    const TScriptOutcome names = RunOn(connection, QStringLiteral(R"JS(
        println(c.getTableList(null).sort().join('|'));
        println(c.getTableListEx('').map(function (t) { return t.name + '/' + t.tableName; }).sort().join('|'));
        println(c.executeQuery('select count(*) from ' + c.getTableList(null).filter(function (n) { return /sc_t/.test(n); })[0])
            .getFieldValue(0));
    )JS"));
    EXPECT_EQ(names.Error(), QString());
    EXPECT_EQ(names.sOutput, QStringLiteral("\"Mixed Case\"|\"Order\"|sc_t\n\"Mixed Case\"/Mixed Case|\"Order\"/Order|sc_t/sc_t\n3\n"));
}
