#pragma once

#include "ai/AiAssistant.h"
#include "ai/AiExecuteThread.h"
#include "ai/AiServiceMessages.h"

#include "support/FakeHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <climits>

namespace velqtest {

// One row of a provider's table: what the caller asks, what the fake server
// answers, and what must arrive there and come back.
struct TAiProviderCase
{
    enum TOp
    {
        opChat,
        opEmbed,
        opEmbedList,
        opModels
    };
    static constexpr qint32 kAny = INT_MIN;

    const char *pName = "";
    TOp Op = opChat;
    // "%1" stands for the fake server's "http://127.0.0.1:<port>".
    QString sUrl {};
    QString sModel = QStringLiteral("m1");
    QString sKey {};
    qint32 nMaxTokens = 0;
    QString sReasoning {};
    QString sSystem {};
    // Alternating user and answer texts, the user first; the inputs of an
    // embedding call.
    QStringList Texts = { QStringLiteral("q1") };
    bool bStream = false;
    TFakeHttpReply Reply = TFakeHttpReply::Body("{}");

    // Expected. An empty Target means no request may reach the server.
    QByteArray Method = "POST";
    QByteArray Target {};
    // A header expected with that value; an empty value: the header is absent.
    QList<QPair<QByteArray, QByteArray>> Headers {};
    QByteArray Json {}; // the request body as JSON; empty: not checked
    QString sResult {}; // the answer, "1,2|3" for vectors, "a,b" for models
    qint32 nIn = kAny;
    qint32 nOut = kAny;
    qint32 nTotal = kAny;
    QString sError {}; // the raised message; empty: success expected
    QStringList Deltas {}; // the streamed pieces; empty: not checked
    QStringList Models {}; // the list before ListModels
};

// One report of a request thread, with the conversation's size then.
struct TAiThreadReport
{
    TAiExecuteEventKind Kind;
    QString sDelta;
    TAiServiceResponse Response;
    qint32 nMessages;
};

// Starts the request and runs the event loop until the thread has deleted
// itself; OnReport may act on each report as it arrives.
QList<TAiThreadReport> RunRequest(TAiExecuteThread *pThread,
                                  const std::function<void(TAiExecuteThread *, const TAiThreadReport &)> &OnReport = {});

// Runs one row against the service on the server and checks it.
void RunAiProviderCase(TAiService &Service, FakeHttpServer &Server, const TAiProviderCase &Case);

// A reply of server-sent text cut at the given byte offsets (lines split
// across chunks).
TFakeHttpReply SplitReply(const QByteArray &Body, const QList<int> &Cuts);

// A fake command first on PATH for the test's lifetime: prints sOutput and
// exits with nExit.
class TFakeCommand
{
public:
    TFakeCommand(const QString &sName, const QString &sOutput, int nExit);
    ~TFakeCommand();
    TFakeCommand(const TFakeCommand &) = delete;
    TFakeCommand &operator=(const TFakeCommand &) = delete;

private:
    QTemporaryDir m_Dir;
    QByteArray m_OldPath;
};

} // namespace velqtest
