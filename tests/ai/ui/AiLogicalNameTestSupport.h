/*
 * Sets up what the logical-name dialog tests share: private settings, a recording shell, and a
 * local HTTP server posing as the OpenAI service of the selected persona. The constructor swaps
 * the global persona list and AI switch for its own and the destructor swaps them back, so one
 * instance must live as long as the dialogs under test. AnswerWith decides what the server
 * replies, and LastRequestTexts shows what the program sent. TModalWatch serves tests which expect
 * that a window does not come up.
 */
#pragma once

#include "ai/AiAssistant.h"
#include "settings/AiPersona.h"
#include "settings/KqOption.h"
#include "support/FakeHttpServer.h"
#include "support/FakeShellServices.h"
#include "support/SettingsSandbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The logical-name dialogs' world: private settings, the recording shell
// fake, and a fake OpenAI endpoint as the one selected persona.
class TAiLogicalNameWorld
{
public:
    TAiLogicalNameWorld()
    {
        RegisterAiServices();
        TKqOption &option = GlobalOption();
        m_bAiEnabled = option.AiEnabled;
        option.AiEnabled = true;
        // Swapping with the empty member saves the user's list and empties the option's in one
        // step, which leaves the fake persona as the single entry.
        m_SavedPersonas.swap(option.AiPersonaList);
        auto persona = std::make_unique<TAiPersona>();
        persona->Name = QStringLiteral("fake");
        persona->Service = QStringLiteral("OpenAI");
        persona->ApiKey = QStringLiteral("sk-test");
        persona->Url = m_Server.Url(QStringLiteral("/v1"));
        persona->Model = QStringLiteral("m1");
        // The raw pointer stays valid after the move below, since moving a unique_ptr does not
        // move the object it owns.
        option.SetAiSelectedPersona(persona.get());
        option.AiPersonaList.push_back(std::move(persona));
    }
    ~TAiLogicalNameWorld()
    {
        TKqOption &option = GlobalOption();
        // The selection is cleared before the swap: afterwards the fake persona sits in
        // m_SavedPersonas and dies with this object, and the option must not keep pointing at it.
        option.SetAiSelectedPersona(nullptr);
        option.AiPersonaList.swap(m_SavedPersonas);
        option.AiEnabled = m_bAiEnabled;
    }

    // An unstreamed chat-completions answer with token counts, after
    // nDelayMs.
    static velqtest::TFakeHttpReply Answer(const QString &sText, int nDelayMs = 0)
    {
        const QJsonObject message { { QStringLiteral("role"), QStringLiteral("assistant") },
            { QStringLiteral("content"), sText } };
        const QJsonObject body {
            { QStringLiteral("choices"), QJsonArray { QJsonObject { { QStringLiteral("message"), message } } } },
            { QStringLiteral("usage"),
                QJsonObject { { QStringLiteral("prompt_tokens"), 12 }, { QStringLiteral("completion_tokens"), 34 } } }
        };
        velqtest::TFakeHttpReply reply = velqtest::TFakeHttpReply::Body(QJsonDocument(body).toJson());
        // The delay sits on the reply's first piece, which holds the answer back and keeps the
        // request running long enough for a test to stop it or close the dialog.
        reply.Pieces.first().nDelayMs = nDelayMs;
        return reply;
    }
    void AnswerWith(const QString &sText, int nDelayMs = 0)
    {
        // The text and delay are captured by value because the handler runs for requests that
        // arrive after this call has returned.
        m_Server.SetHandler([sText, nDelayMs](const velqtest::TFakeHttpRequest &) { return Answer(sText, nDelayMs); });
    }
    // Every text of the last request's body, in order.
    QStringList LastRequestTexts() const
    {
        const QList<velqtest::TFakeHttpRequest> requests = m_Server.Requests();
        QStringList texts;
        // Walks the JSON depth first; a std::function is used so the lambda can call itself.
        // toArray and toObject give empty containers for other kinds of value, so a string or
        // number ends the descent. QJsonObject iterates in key order, not in sending order:
        // {"model":"m1","messages":[{"role":"user","content":"hi"}]} gives hi, user, m1.
        std::function<void(const QJsonValue &)> collect = [&](const QJsonValue &Value) {
            if (Value.isString())
                texts << Value.toString();
            for (const QJsonValue &item : Value.toArray())
                collect(item);
            for (const QJsonValue &item : Value.toObject())
                collect(item);
        };
        if (!requests.isEmpty())
            collect(requests.last().Json().object());
        return texts;
    }

    // Processes events until bDone holds (false after nMs).
    static bool WaitUntil(const std::function<bool()> &bDone, int nMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!bDone() && timer.elapsed() < nMs)
            QTest::qWait(10);
        // Asked once more after the loop, so a condition that came true during the last wait still
        // counts.
        return bDone();
    }

    // Writes a picture when VELQ_SCREENSHOT_DIR is set and does nothing otherwise, so normal runs
    // leave no files behind.
    static void SaveShot(QWidget &Window, const QString &sName)
    {
        const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (!sDir.isEmpty())
            Window.grab().save(sDir + u'/' + sName);
    }

    // Declared first so that it is built before, and destroyed after, the shell and the server;
    // the settings are private for their whole life.
    velqtest::TSettingsSandbox m_Sandbox;
    TFakeShellServices m_Shell;
    velqtest::FakeHttpServer m_Server;

private:
    std::vector<std::unique_ptr<TAiPersona>> m_SavedPersonas;
    bool m_bAiEnabled = false;
};

// Counts and cancels every modal window of type T that comes up while the
// watch lives.
template<class T> class TModalWatch
{
public:
    TModalWatch()
    {
        // Polling works because the timer keeps firing inside the nested event loop of a modal
        // window. A window that stayed active after reject would be counted again on the next
        // tick.
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            if (auto *pDialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
                ++nSeen;
                pDialog->reject();
            }
        });
        m_Timer.start(10);
    }
    int nSeen = 0;

private:
    QTimer m_Timer;
};
