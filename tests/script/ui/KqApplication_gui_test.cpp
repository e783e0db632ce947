/*
 * Runs scripts against the global application object of a main window and checks its constants,
 * argument checks, stored parameters and caption. Outcome yields a script's output for direct
 * comparison, while Run also yields the errors. The parameter test fills the program's own store
 * from C++ and reads it back through the script, so it empties the store before and after.
 */
#include "ScriptWindowFixture.h"

#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "core/VersionId.h"
#include "sql/ParamManager.h"

#include "support/QtPrinters.h"

namespace {

class KqApplication : public ScriptWindowFixture
{
};

} // namespace

// The constants are the positions of the names in their enumerations; the
// calls that take no window answer without one.
TEST_F(KqApplication, ConstantsAndWindowlessCalls)
{
    // The spelling psB3andscape is the name scripts see, and psB3Landscape is undefined. With no
    // window open the count is 0, so both -1 and the count itself are out of range and give null.
    // The number passed to formatSql is taken as text.
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var a = application;
        println([a.rtOneUpper, a.vmAttribute, a.psB4Landscape, a.psB4Portrait, a.psB3andscape, a.psB3Portrait,
            a.ftOraInterval, a.lmReverseKO, a.stWindow, a.lttFillDiamond, a.taRightBottom, a.vfIDEF1X, a.emGradation,
            typeof a.ftLongWord, typeof a.psB3Landscape, typeof a.lmAuto].join(','));
        println(JSON.stringify(a.formatSql(123)), ' ', a.getMDIChildWindow(-1), ' ',
            a.getMDIChildWindow(a.getMDIChildCount()), ' ', a.getActiveWindow(), ' ', a.getMDIChildCount());
        println(a.dbTree === a.dbTree, ' ', String(a.dbTree), ' ', String(a));
        var d = a.newERDocument();
        println(d.pages.length, ' ', d.pages[0].paperSize);
    )JS")),
        QStringLiteral("4,2,2,3,6,7,41,6,12,6,8,1,1,undefined,undefined,number\n"
                       "\"123\\r\" null null null 0\n"
                       "true [object KqDBTree] [object KqApplication]\n"
                       "1 4\n"));
}

// A call without its argument fails with the type error at the script's line.
TEST_F(KqApplication, MissingArgumentsAreTypeErrorsAtTheirLine)
{
    // The bracketed parts are the method, the argument's position counted from 1, and the expected
    // type.
    const struct
    {
        const char *pCall;
        const char *pError;
    } Cases[] = {
        { "application.formatSql()", "[KqApplication.formatSql], [1], [String]" },
        { "application.formatSqlLine()", "[KqApplication.formatSqlLine], [1], [String]" },
        { "application.getMDIChildWindow()", "[KqApplication.getMDIChildWindow], [1], [Number]" },
    };
    for (const auto &c : Cases) {
        // The call stands on the third line, between two prints: "a" must appear and "b" must not,
        // since the error ends the script.
        const velqtest::TScriptOutcome outcome
            = Run(QStringLiteral("var x = 1;\nprint('a');\n%1;\nprint('b');").arg(QLatin1String(c.pCall)));
        EXPECT_EQ(outcome.sOutput, QStringLiteral("a")) << c.pCall;
        ASSERT_EQ(outcome.Errors.size(), 1) << c.pCall;
        EXPECT_EQ(outcome.Errors[0].first, 3) << c.pCall;
        EXPECT_EQ(outcome.Errors[0].second, QStringLiteral("引数の型が違います。 ") + QLatin1String(c.pError));
    }
}

// The stored parameters as record objects: an empty name skipped, values by
// type, NULL as null.
TEST_F(KqApplication, ParametersAreRecordsOfTheStore)
{
    TParamManager &params = GetParamManager();
    params.Clear();
    EXPECT_EQ(Outcome(QStringLiteral("println(JSON.stringify(application.getParameters()));")), QStringLiteral("[]\n"));
    params.AddParam(QStringLiteral("n"), ftInteger, false, QStringLiteral("42"));
    // The nameless entry takes no index: five are added, four are returned, and p[1] is "d".
    params.AddParam(QString(), ftString, false, QStringLiteral("hidden"));
    // DateToStr writes the text, so the test fixes no date format of its own. The script adds 1 to
    // getMonth() because JavaScript months start at 0.
    params.AddParam(QStringLiteral("d"), ftDate, false, DateToStr(EncodeDate(2024, 2, 29)));
    params.AddParam(QStringLiteral("z"), ftString, true, QString());
    // Adding 1 in the script tells a number from a text: 1.5 gives 2.5, whereas "1.5" would give
    // "1.51".
    params.AddParam(QStringLiteral("f"), ftBCD, false, QStringLiteral("1.5"));
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var p = application.getParameters();
        println(p.length);
        println(p[0].name, ' ', p[0].type, ' ', p[0].isNull, ' ', p[0].value, ' ', typeof p[0].value);
        var d = p[1].value;
        println(p[1].name, ' ', p[1].type, ' ', d instanceof Date, ' ', d.getFullYear(), '-', d.getMonth() + 1, '-', d.getDate());
        println(p[2].name, ' ', p[2].isNull, ' ', p[2].value === null);
        println(p[3].value + 1);
    )JS")),
        QStringLiteral("4\nn 3 false 42 number\nd 9 true 2024-2-29\nz true true\n2.5\n"));
    params.Clear();
}

// name and version rebuild the caption; versionId is the comparable key.
TEST_F(KqApplication, NameAndVersionSetTheCaption)
{
    // Read before the scripts run, to show that setting the name leaves the version alone.
    const QString sVersion = m_Window->Version();
    EXPECT_EQ(Outcome(QStringLiteral("application.name = 'X'; println(application.name);")), QStringLiteral("X\n"));
    EXPECT_EQ(m_Window->windowTitle(), QStringLiteral("X Version ") + sVersion);
    EXPECT_EQ(Outcome(QStringLiteral("application.version = '2.10.3'; println(application.versionId);")),
        VersionId(QStringLiteral("2.10.3")) + QLatin1Char('\n'));
    // The name X was set by the earlier script and must survive into this one, as both act on the
    // same window.
    EXPECT_EQ(m_Window->windowTitle(), QStringLiteral("X Version 2.10.3"));
}
