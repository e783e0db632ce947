/*
 * Follows an AI-made change to an ER diagram from the request to the undo step: the two messages
 * sent, the diff taken from the answer, the review, and the loading of the patched lines. A fake
 * host stands in for the window and records what it is asked to do. Some tests call the text
 * functions or ApplyAnswer() directly; those on the fixture send HTTP requests to a fake server,
 * for which persona, program directory and format file must be in place before Start(). An answer
 * that is refused, fails or comes too late must leave the diagram unchanged.
 */
#include "er/editor/ERAiModify.h"

#include "ai/AiAssistant.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "settings/AiPersona.h"
#include "settings/SettingsHost.h"
#include "support/AiPersonaOptions.h"
#include "support/FakeHttpServer.h"
#include "support/FakeShellServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include "ERAiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using velqtest::FakeHttpServer;
using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;

namespace {

// Shown alone when the patched text does not load. After a failed or cancelled request, two
// carriage returns and the error text, which may be empty, follow it.
const QString kFailure = QStringLiteral("AIによるER図の修正に失敗しました。ER図は変更されません。");
const QString kDone = QStringLiteral("AIによるER図の修正を完了しました。");

// The window as the AI change sees it: a document of lines, a review
// answered from the test, and what was done.
class TFakeAiHost : public IERAiModifyHost
{
public:
    QStringList DocumentLines() override { return ssDocument; }
    // Records the lines before it may throw, so a refused load still appears in Loads. The
    // document itself is replaced after the check, as in a load that fails without effect. A line
    // "BROKEN" is the tests' way to ask for that failure.
    void LoadDocumentLines(const QStringList &ssLines) override
    {
        Loads << ssLines;
        if (ssLines.contains(QStringLiteral("BROKEN")))
            throw EVelqError(QStringLiteral("does not load"));
        ssDocument = ssLines;
    }
    void SetModified(bool bValue) override { bModified = bValue; }
    void RegistUndo(const QString &sCaption, bool bValue) override
    {
        Undo << sCaption;
        UndoModified << bValue;
    }
    // The proposal is recorded before Edit overwrites it. Reviews thus holds what the code
    // offered, while Loads shows what the reviewer made of it.
    bool Review(const QStringList &ssOriginal, QStringList &ssPatched) override
    {
        Reviews << std::make_pair(ssOriginal, ssPatched);
        if (Edit)
            ssPatched = *Edit;
        return bAccept;
    }
    void ShowTask(const QString &sText) override
    {
        bTask = true;
        TaskTexts << sText;
    }
    void HideTask() override { bTask = false; }

    // Starting document of each new host. Tests create a temporary host just to read this value as
    // the unchanged state.
    QStringList ssDocument { QStringLiteral("[Manager]"), QStringLiteral("A=1"), QStringLiteral("B=2") };
    bool bAccept = true;
    // Without a value the reviewer leaves the proposed text as it is.
    std::optional<QStringList> Edit;
    QList<QStringList> Loads;
    QList<std::pair<QStringList, QStringList>> Reviews;
    bool bModified = false;
    QStringList Undo;
    QList<bool> UndoModified;
    bool bTask = false;
    QStringList TaskTexts;
};

// A diff turning B=2 into B=3.
const QString kDiff = QStringLiteral("--- a\n+++ b\n@@ -2,2 +2,2 @@\n A=1\n-B=2\n+B=3\n");

TEST(ERAiModify, MessagesAreTheFixedBytes)
{
    // Lines are joined with CRLF, an empty line of the description stays an empty line, and the
    // last line is ended before the closing fence.
    EXPECT_EQ(TERAiModify::SystemMessage({ QStringLiteral("# spec"), QString(), QStringLiteral("end") }),
        QStringLiteral("Please modify the user's ER diagram file according to the ER diagram file format below.\r\n"
                       "Do not make any modifications to the ER diagram file unless instructed by the user.\r\n"
                       "Please use a code block to return the revised ER diagram file in unified Diff format.\r\n"
                       "\r\n"
                       "ER diagram file format.\r\n"
                       "\r\n"
                       "```\r\n"
                       "# spec\r\n"
                       "\r\n"
                       "end\r\n"
                       "```"));
    // The request has to go through untouched: "%s" and "%1" must not be taken as placeholders,
    // and its own line ends stay, even a trailing carriage return.
    const struct
    {
        QString sRequest;
        QString sExpectedStart;
    } cases[] = {
        { QStringLiteral("Add TAG"), QStringLiteral("Add TAG") },
        { QStringLiteral("50% off %s %1"), QStringLiteral("50% off %s %1") },
        { QStringLiteral("two\r\nlines\r"), QStringLiteral("two\r\nlines\r") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TERAiModify::UserMessage(c.sRequest, { QStringLiteral("[Manager]"), QStringLiteral("A=1") }),
            c.sExpectedStart + QStringLiteral("\r\r\nER diagram file to be edited.\r\n\r\n```\r\n[Manager]\r\nA=1\r\n\r\n```"))
            << c.sRequest.toStdString();
}

TEST(ERAiModify, OnlyTheFirstBlockOfTheAnswerReachesTheApplier)
{
    // In the first case the text behind the block comes along too: the closing fence turns into an
    // empty line, and "later" and the second block follow with their fences. A language word after
    // the opening fence is dropped, an unclosed block runs to the end of the answer, and an answer
    // without a fence is used whole, less the blank lines around it.
    const struct
    {
        const char *pszWhat;
        QString sAnswer;
        QStringList ssExpected;
    } cases[] = {
        { "prose around one block", QStringLiteral("Here it is:\n```\n@@ -1 +1 @@\n-a\n+b\n```\nlater\n```\nx\n```\n"),
            { QStringLiteral("@@ -1 +1 @@"), QStringLiteral("-a"), QStringLiteral("+b"), QString(),
                QStringLiteral("later"), QStringLiteral("```"), QStringLiteral("x"), QStringLiteral("```") } },
        { "language word after the fence", QStringLiteral("```diff\r\n+b\r\n```"), { QStringLiteral("+b") } },
        { "no fence: the whole answer", QStringLiteral("\n\n@@ -1 +1 @@\n+b\n\n"),
            { QStringLiteral("@@ -1 +1 @@"), QStringLiteral("+b") } },
        { "block never closed", QStringLiteral("see\n```\n+b\n"), { QStringLiteral("+b") } },
        { "empty", QString(), {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TERAiModify::PatchLines(c.sAnswer), c.ssExpected) << c.pszWhat;
}

TEST(ERAiModify, AnAcceptedAnswerIsOneStepAndTheOthersChangeNothing)
{
    TFakeShellServices Shell;
    const QStringList ssBefore = TFakeAiHost().ssDocument;
    const QStringList ssAfter { QStringLiteral("[Manager]"), QStringLiteral("A=1"), QStringLiteral("B=3") };
    // An answer without a usable diff still opens the review, with the unpatched document as the
    // proposal. When the patched text does not load, two loads are expected: the failing one, then
    // the old lines to restore the diagram.
    const struct
    {
        const char *pszWhat;
        QString sAnswer;
        bool bAccept;
        std::optional<QStringList> Edit;
        TERAiApplyResult Result;
        QStringList ssReviewedPatch;
        QList<QStringList> Loads;
        QStringList ssMessages;
    } cases[] = {
        { "accepted", QStringLiteral("Sure.\n```diff\n") + kDiff + QStringLiteral("```\nDone."), true, std::nullopt,
            aarApplied, ssAfter, { ssAfter }, { kDone } },
        { "edited in the review", kDiff, true, QStringList { QStringLiteral("[Manager]"), QStringLiteral("C=9") },
            aarApplied, ssAfter, { { QStringLiteral("[Manager]"), QStringLiteral("C=9") } }, { kDone } },
        { "review cancelled", kDiff, false, std::nullopt, aarReviewCancelled, ssAfter, {}, {} },
        { "no usable diff", QStringLiteral("I cannot help with that."), false, std::nullopt, aarReviewCancelled,
            ssBefore, {}, {} },
        { "patched text does not load", kDiff, true, QStringList { QStringLiteral("BROKEN") }, aarLoadFailed, ssAfter,
            { { QStringLiteral("BROKEN") }, ssBefore }, { kFailure } },
    };
    for (const auto &c : cases) {
        // The shell is shared by the cases while the host is new for each, so messages of the case
        // before must go.
        Shell.MessageBoxCalls.clear();
        TFakeAiHost Host;
        Host.bAccept = c.bAccept;
        Host.Edit = c.Edit;
        TERAiModify Modify(Host);
        EXPECT_EQ(Modify.ApplyAnswer(c.sAnswer), c.Result) << c.pszWhat;
        // Stops the test here if the count is wrong, since the next lines read element 0.
        ASSERT_EQ(Host.Reviews.size(), 1) << c.pszWhat;
        EXPECT_EQ(Host.Reviews[0].first, ssBefore) << c.pszWhat;
        EXPECT_EQ(Host.Reviews[0].second, c.ssReviewedPatch) << c.pszWhat;
        EXPECT_EQ(Host.Loads, c.Loads) << c.pszWhat;
        EXPECT_EQ(Shell.MessageTexts(), c.ssMessages) << c.pszWhat;
        const bool bApplied = c.Result == aarApplied;
        EXPECT_EQ(Host.Undo, bApplied ? QStringList { QStringLiteral("AIアシスタントによる修正") } : QStringList())
            << c.pszWhat;
        EXPECT_EQ(Host.bModified, bApplied) << c.pszWhat;
        // RegistUndo() fills both lists together, so the empty Undo checked above already covers
        // the other cases.
        if (bApplied) {
            EXPECT_EQ(Host.UndoModified, QList<bool> { true }) << c.pszWhat;
        }
    }
}



// A request's world: the fake shell, one persona on the fake server, and
// the diagram-format description beside the program.
class ERAiModifyRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAiServices();
        TAiPersona &Persona = TAiPersonaOptions::At(0);
        // The address comes from the running server, so it cannot be part of the persona's initial
        // value.
        Persona.Url = m_Server.Url(QStringLiteral("/v1"));
        Persona.ApiKey = QStringLiteral("sk-test");
        // The program directory is a global setting. It is kept here so that TearDown() can put it
        // back for tests that run later.
        m_sProgramDir = SettingsHost().m_sProgramDir;
        SettingsHost().m_sProgramDir = m_Dir.path();
        // Asked for after the directory has been redirected, so that the file is written into the
        // temporary one.
        QFile Spec(TERAiModify::SpecificationFileName());
        ASSERT_TRUE(Spec.open(QIODevice::WriteOnly));
        // The file starts with a UTF-8 byte order mark, which must not reach the AI: the system
        // message expected below begins with the plain heading.
        Spec.write("\xEF\xBB\xBF# 形式\nkey=value\n");
    }
    void TearDown() override
    {
        // Every request has ended before the next test.
        ERAiWaitUntil([] { return false; }, 50);
        SettingsHost().m_sProgramDir = m_sProgramDir;
    }
    // The texts of the last request's messages.
    QStringList SentMessages() const
    {
        // Stays empty when no request arrived, so callers check the size before they index. The
        // first text is the system message, the second the user's.
        QStringList ssTexts;
        const QList<TFakeHttpRequest> Requests = m_Server.Requests();
        if (!Requests.isEmpty())
            for (const QJsonValue &Message : Requests.last().Json().object().value(QStringLiteral("messages")).toArray())
                ssTexts << Message.toObject().value(QStringLiteral("content")).toString();
        return ssTexts;
    }

    TFakeShellServices m_Shell;
    TAiPersonaOptions m_Personas { { QStringLiteral("fake") } };
    FakeHttpServer m_Server;
    QTemporaryDir m_Dir;
    QString m_sProgramDir;
    TFakeAiHost m_Host;
};

TEST_F(ERAiModifyRequest, TheAnswerIsReviewedAppliedAndItsTokensShown)
{
    m_Server.SetHandler([](const TFakeHttpRequest &) { return ERAiAnswer(QStringLiteral("```\n") + kDiff + QStringLiteral("```")); });
    TERAiModify Modify(m_Host);
    Modify.Start(QStringLiteral("Rename %s"));
    // Start() returns while the request is under way; the answer is handled later, while
    // ERAiWaitUntil() waits. The panel must therefore be visible now and gone after the wait.
    EXPECT_TRUE(m_Host.bTask);
    EXPECT_EQ(m_Host.TaskTexts.last(), QStringLiteral("AIに質問中..."));
    ASSERT_TRUE(ERAiWaitUntil([&] { return !Modify.Running(); }));
    EXPECT_FALSE(m_Host.bTask);
    const QStringList ssSent = SentMessages();
    ASSERT_EQ(ssSent.size(), 2);
    EXPECT_EQ(ssSent[0], TERAiModify::SystemMessage({ QStringLiteral("# 形式"), QStringLiteral("key=value") }));
    // Built from a new host's document, because m_Host already holds the changed lines by now
    // while the request carried the old ones.
    EXPECT_EQ(ssSent[1], TERAiModify::UserMessage(QStringLiteral("Rename %s"), TFakeAiHost().ssDocument));
    EXPECT_EQ(m_Host.ssDocument.last(), QStringLiteral("B=3"));
    EXPECT_EQ(m_Host.Undo, QStringList { QStringLiteral("AIアシスタントによる修正") });
    ASSERT_EQ(m_Shell.AiTokens.size(), 1u);
    EXPECT_EQ(m_Shell.AiTokens[0].sModel, QStringLiteral("fake-model"));
    // The model name and both token counts have to agree with the reply that ERAiAnswer() builds.
    EXPECT_EQ(m_Shell.AiTokens[0].nInputTokens, 12);
    EXPECT_EQ(m_Shell.AiTokens[0].nOutputTokens, 34);
}

TEST_F(ERAiModifyRequest, AFailedRequestTellsTheErrorAndChangesNothing)
{
    m_Server.SetHandler(
        [](const TFakeHttpRequest &) { return TFakeHttpReply::Body(R"({"error":{"message":"bad key"}})", 401, "Unauthorized"); });
    TERAiModify Modify(m_Host);
    Modify.Start(QStringLiteral("x"));
    ASSERT_TRUE(ERAiWaitUntil([&] { return !Modify.Running(); }));
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    const TFakeShellServices::TMessageBoxCall &Call = m_Shell.MessageBoxCalls[0];
    EXPECT_TRUE(Call.sText.startsWith(kFailure + QStringLiteral("\r\r"))) << Call.sText.toStdString();
    // The 2 stands for the two carriage returns. A longer text means that some error detail
    // follows, whose wording is left open.
    EXPECT_GT(Call.sText.size(), kFailure.size() + 2) << "the error follows";
    EXPECT_EQ(Call.nFlags, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(m_Host.Reviews.isEmpty());
    EXPECT_TRUE(m_Host.Loads.isEmpty());
    EXPECT_FALSE(m_Host.bTask);
}

TEST_F(ERAiModifyRequest, CancelledOrDetachedRequestsDropTheLateAnswer)
{
    // The first pass cancels the request and keeps the object; the second destroys the object
    // while the request is still running.
    for (const bool bDetach : { false, true }) {
        m_Shell.MessageBoxCalls.clear();
        m_Server.SetHandler([](const TFakeHttpRequest &) { return ERAiAnswer(kDiff, 400); });
        auto Modify = std::make_unique<TERAiModify>(m_Host);
        Modify->Start(QStringLiteral("x"));
        // Fetched before Modify may be destroyed. A QPointer turns null when its object is
        // deleted, so the end of the thread can be awaited without touching Modify.
        QPointer<TAiExecuteThread> Thread = Modify->AiExecuteThread();
        ASSERT_TRUE(Thread);
        if (bDetach)
            Modify.reset(); // the window goes
        else
            Modify->Cancel();
        // After reset() Modify is null, so its state can be asked just in the cancelled pass.
        if (!bDetach) {
            EXPECT_FALSE(m_Host.bTask);
            EXPECT_FALSE(Modify->Running());
        }
        // Checked before the wait: cancelling reports the failure at once, with no error text
        // after the carriage returns, while destroying the object stays silent.
        EXPECT_EQ(m_Shell.MessageTexts(), bDetach ? QStringList() : QStringList { kFailure + QStringLiteral("\r\r") });
        ASSERT_TRUE(ERAiWaitUntil([&] { return Thread.isNull(); })) << "the thread ends by itself";
        // Counted again once the thread is gone, to show that the late answer added no message; it
        // must not open a review or report tokens either.
        EXPECT_EQ(m_Shell.MessageBoxCalls.size(), bDetach ? 0u : 1u);
        EXPECT_TRUE(m_Host.Reviews.isEmpty());
        EXPECT_TRUE(m_Shell.AiTokens.empty());
    }
}

TEST_F(ERAiModifyRequest, NoSpecificationOrNoPersonaSendsNothing)
{
    QFile::remove(TERAiModify::SpecificationFileName());
    TERAiModify Modify(m_Host);
    // The missing file surfaces as an exception out of Start() itself, before anything is sent,
    // and its message must name the file.
    try {
        Modify.Start(QStringLiteral("x"));
        ADD_FAILURE() << "a missing specification raises";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(TERAiModify::SpecificationFileName())) << e.what();
    }
    EXPECT_FALSE(m_Host.bTask) << "the panel goes with the error";
    EXPECT_FALSE(Modify.Running());

    // The same object is started again, so this also shows that the exception did not leave it
    // stuck as running. Without a persona the user gets a message instead of an exception.
    GlobalOption().AiPersonaList.clear();
    Modify.Start(QStringLiteral("x"));
    EXPECT_EQ(m_Shell.MessageTexts(), QStringList { QStringLiteral("AIアシスタントが設定されていません。") });
    // The first attempt may have shown the panel once before it failed. At most one text over both
    // attempts, with the panel hidden, is accepted.
    EXPECT_TRUE(m_Host.TaskTexts.size() <= 1 && !m_Host.bTask);
    EXPECT_FALSE(Modify.Running());
    EXPECT_TRUE(m_Server.Requests().isEmpty());
}

} // namespace
