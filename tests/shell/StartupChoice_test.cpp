/*
 * Checks the way from the command line to the window caption: ExecuteParamWorkspace picks the
 * value after the switch, ParseWorkspaceParam splits it into a name and a portable flag, and
 * DecorateCaption turns those two into caption text.
 */
#include "shell/StartupChoice.h"

#include "core/VelqError.h"

#include <gtest/gtest.h>

TEST(StartupChoice, FindsTheWorkspaceSwitch)
{
    // The program name goes first, as it does in a real argument list.
    const auto param = [](std::initializer_list<const char *> args) {
        QStringList ssArgs { QStringLiteral("velq") };
        for (const char *p : args)
            ssArgs << QString::fromUtf8(p);
        return ExecuteParamWorkspace(ssArgs);
    };
    EXPECT_EQ(param({ "/WORKSPACE", "Dev" }), QStringLiteral("Dev"));
    EXPECT_EQ(param({ "a.sql", "/workspace", "Dev:p" }), QStringLiteral("Dev:p"));
    // A switch with nothing after it gives an empty string instead of reading past the end. When
    // the switch is repeated, the first one wins.
    EXPECT_EQ(param({ "/SETDB", "/WORKSPACE" }), QString());
    EXPECT_EQ(param({ "/WORKSPACE" }), QString());
    EXPECT_EQ(param({ "/EXIT", "/WORKSPACE", "A", "/WORKSPACE", "B" }), QStringLiteral("A"));
}

TEST(StartupChoice, ParsesNameAndMode)
{
    struct TCase
    {
        const char *pParam;
        const char *pWorkspace;
        bool bPortable;
    };
    // The part after the colon selects the mode, and without it the mode is not portable. A bare
    // ":p" is valid: the name is empty and the flag is set.
    const TCase cases[] { { "Dev", "Dev", false }, { "Dev:p", "Dev", true },       { "Dev:Portable", "Dev", true },
                          { "Dev:r", "Dev", false }, { "Dev:REGISTRY", "Dev", false }, { ":p", "", true } };
    for (const TCase &c : cases) {
        const TWorkspaceParam param = ParseWorkspaceParam(QString::fromUtf8(c.pParam));
        EXPECT_EQ(param.sWorkspace, QString::fromUtf8(c.pWorkspace)) << c.pParam;
        EXPECT_EQ(param.bPortable, c.bPortable) << c.pParam;
    }
    try {
        ParseWorkspaceParam(QStringLiteral("Dev:X"));
        // Without this line, a call that returned normally would let the test pass.
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ワークスペースの指定が正しくありません。(/Workspace <Workspace[:Portable]>)"));
    }
}

TEST(StartupChoice, DecoratesTheCaption)
{
    const QString sCaption = QStringLiteral("Kq");
    EXPECT_EQ(DecorateCaption(sCaption, QStringLiteral("W"), true), QStringLiteral("<W> Kq"));
    EXPECT_EQ(DecorateCaption(sCaption, QStringLiteral("W"), false), QStringLiteral("[W] Kq"));
    // With no workspace name, portable mode is spelled out behind the caption, and the other mode
    // leaves the caption unchanged.
    EXPECT_EQ(DecorateCaption(sCaption, QString(), true), QStringLiteral("Kq <Portable>"));
    EXPECT_EQ(DecorateCaption(sCaption, QString(), false), sCaption);
}
