/*
 * Gives the AI pane tests a SQL editor on a SQLite file, with the selected persona pointing at a
 * local HTTP server that streams OpenAI-style answers. SetUp replaces the global persona list and
 * TearDown restores it after the editor is gone. A test stores the display mode, sets the server's
 * handler, calls Editor, shows the pane, and then reaches it through Pane. WaitIdle pumps events
 * until the running request has ended.
 */
#pragma once

#include "ai/AiAssistant.h"
#include "ai/ui/frAiAssistant.h"
#include "editor/SqlQueryWindowFixture.h"
#include "settings/AiPersona.h"
#include "settings/Settings.h"
#include "shell/KqMdiClientBase.h"
#include "support/FakeHttpServer.h"
#include "support/SettingsSandbox.h"
#include "support/WebEngineTestSetUp.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QTest>

// A SQL editor window over a SQLite database, its AI pane made by the real
// maker, a fake OpenAI endpoint as the selected assistant, and private
// settings. The seam's ShowAiAssistant reaches the editor's pane as the main
// window does.
class AiPaneTest : public SqlQueryWindowTest
{
protected:
    void SetUp() override
    {
        SqlQueryWindowTest::SetUp();
        m_Sandbox.emplace();
        RegisterAiServices();
        RegisterAiAssistantPane(m_Shell);
        // Stands in for the main window: a question raised elsewhere, such as in the SQL error
        // dialog, arrives here with its form and is passed on to that form's pane. Forms of other
        // types are ignored.
        m_Shell.OnShowAiAssistant = [](QWidget *pForm, const QString &sQuestion) {
            if (auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(pForm))
                pDocument->ShowAiAssistant(sQuestion, true);
        };
        TKqOption &option = GlobalOption();
        m_bAiEnabled = option.AiEnabled;
        option.AiEnabled = true;
        // The member is empty here, so the swap both saves the real personas and clears the list
        // for the fake one.
        m_SavedPersonas.swap(option.AiPersonaList);
        auto persona = std::make_unique<TAiPersona>();
        persona->Name = QStringLiteral("fake");
        persona->Service = QStringLiteral("OpenAI");
        persona->ApiKey = QStringLiteral("sk-test");
        persona->Url = m_Server.Url(QStringLiteral("/v1"));
        persona->Model = QStringLiteral("m1");
        option.SetAiSelectedPersona(persona.get());
        option.AiPersonaList.push_back(std::move(persona));
    }

    void TearDown() override
    {
        // The editor is destroyed first because its pane writes its settings when it goes; that
        // write has to land in the sandbox, and the persona it uses must still exist.
        m_Window.reset();
        TKqOption &option = GlobalOption();
        option.SetAiSelectedPersona(nullptr);
        option.AiPersonaList.swap(m_SavedPersonas);
        option.AiEnabled = m_bAiEnabled;
        m_Sandbox.reset();
        SqlQueryWindowTest::TearDown();
    }

    // Stores the display mode the pane reads when it is made.
    static void StoreMarkdown(bool bMarkdown)
    {
        CreateSettings(velqtest::TSettingsSandbox::Root() + QStringLiteral("AiAssistant"))
            ->WriteBool(QStringLiteral("Markdown"), bMarkdown);
    }

    // A test calls this once and keeps the reference: the create statement has no "if not exists"
    // that would allow a second run on the same file.
    TfrmSqlQuery &Editor()
    {
        TKqExConnection &connection = Open(QStringLiteral("aidb"),
            QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("ai.db")));
        connection.ExecuteSQL(QStringLiteral("create table item (id integer primary key, name varchar(20))"));
        return Window(connection);
    }

    // The pane must have been shown before, since the frame pointer is dereferenced. The cast is
    // to a reference, so a frame of another type throws std::bad_cast instead of giving null.
    static TfrAiAssistant &Pane(TfrmSqlQuery &Editor)
    {
        return dynamic_cast<TfrAiAssistant &>(*Editor.AiAssistantFrame());
    }

    // An OpenAI stream of the pieces, 10 ms apart, with token counts.
    static velqtest::TFakeHttpReply Answer(const QStringList &ssPieces, int nFirstDelayMs = 10)
    {
        QList<QByteArray> lines;
        for (const QString &sPiece : ssPieces) {
            QJsonObject delta { { QStringLiteral("content"), sPiece } };
            QJsonObject choice { { QStringLiteral("delta"), delta } };
            QJsonObject chunk { { QStringLiteral("choices"), QJsonArray { choice } } };
            // Compact JSON keeps each chunk on one line, as an event-stream data field ends at the
            // line break. Two pieces "a" and "b" give four lines: two deltas, the usage chunk with
            // empty choices, and [DONE].
            lines << "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact);
        }
        lines << R"(data: {"choices":[],"usage":{"prompt_tokens":12,"completion_tokens":34,"total_tokens":46}})";
        lines << "data: [DONE]";
        velqtest::TFakeHttpReply reply = velqtest::TFakeHttpReply::Stream(lines, 10);
        // Replaces the delay of the first line alone; a large value keeps the pane busy with
        // nothing received yet.
        reply.Pieces.first().nDelayMs = nFirstDelayMs;
        return reply;
    }

    static void WaitIdle(const TfrAiAssistant &Pane, int nMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (Pane.Busy() && timer.elapsed() < nMs)
            QTest::qWait(10);
        // A timeout is recorded as a fatal failure but leaves just this helper, so the calling
        // test goes on to its next line.
        ASSERT_FALSE(Pane.Busy());
    }

    velqtest::FakeHttpServer m_Server;
    // Optional so that its life runs from SetUp to TearDown, inside that of the base fixture's
    // set-up, instead of spanning the whole fixture object.
    std::optional<velqtest::TSettingsSandbox> m_Sandbox;
    std::vector<std::unique_ptr<TAiPersona>> m_SavedPersonas;
    bool m_bAiEnabled = false;
};
