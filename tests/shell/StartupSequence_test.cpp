/*
 * Runs RunStartupSteps over small steps that record their names and throw on request, to show how
 * each kind treats an error. The runner reports through callbacks: one shows a text, one requests
 * the stop and one tells whether a stop was requested.
 */
#include "shell/StartupSequence.h"

#include "core/VelqError.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

[[noreturn]] void Fail()
{
    throw EVelqError(QStringLiteral("boom"));
}

} // namespace

TEST(StartupSequence, GuardsEachStepByItsKind)
{
    QStringList ssShown;
    QStringList ssRan;
    bool bStop = false;
    const auto show = [&](const QString &sText) { ssShown << sText; };
    const auto step = [&](const char *pName, TStartupStepKind kind, bool bFail) {
        const QString sName = QString::fromUtf8(pName);
        // The name and the fail flag are captured by value because the step runs after this helper
        // has returned. Only the shared list is held by reference.
        return TStartupStep { sName,
                              [&ssRan, sName, bFail] {
                                  ssRan << sName;
                                  if (bFail)
                                      Fail();
                              },
                              kind };
    };
    TLogCapture log;
    // Steps a and b fail but the run goes on, with b showing the bare message. Step d aborts
    // without showing anything, and it is absent from ssRan because its lambda records nothing.
    // The fatal e is shown, f no longer runs and the result is false.
    const bool bDone = RunStartupSteps(
        { step("a", sskNormal, true), step("b", sskMessageOnly, true), step("c", sskNoEndLine, false),
          { QStringLiteral("d"), [] { throw EVelqAbort(); } }, step("e", sskFatal, true), step("f", sskNormal, false) },
        show, [&] { bStop = true; }, [&] { return bStop; });
    EXPECT_FALSE(bDone);
    EXPECT_EQ(ssRan, (QStringList { "a", "b", "c", "e" }));
    EXPECT_EQ(ssShown, (QStringList { StartupStepErrorText("a", "boom"), "boom", StartupStepErrorText("e", "boom") }));
    EXPECT_EQ(StartupStepErrorText("a", "boom"), QStringLiteral("起動シーケンス \"a\" でエラーが発生しました。 :boom\r\r"));
    QStringList ssEnds;
    for (const QString &sLine : log.Lines(QStringLiteral("I")))
        ssEnds << sLine;
    // The end line is written even after a failure or an abort, as a, b and d show. The kind of c
    // suppresses it, and the fatal e gets none.
    EXPECT_EQ(ssEnds, (QStringList { "起動シーケンス \"a\" の終了", "起動シーケンス \"b\" の終了", "起動シーケンス \"d\" の終了" }));

    // A step that must stop the creation raises again after it is shown.
    ssShown.clear();
    EXPECT_THROW(RunStartupSteps({ step("g", sskRethrow, true), step("h", sskNormal, false) }, show, [] {},
                                 [] { return false; }),
                 EVelqError);
    EXPECT_EQ(ssShown, QStringList { StartupStepErrorText("g", "boom") });
}
