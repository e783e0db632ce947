/*
 * Runs the rows of the provider tests and drives request threads to their end. RunAiProviderCase
 * turns a row into one service call on the fake server, then checks the error, the result and the
 * request that arrived. RunRequest pumps the event loop while a TAiExecuteThread works and gathers
 * its reports. The remaining helpers prepare input: a reply cut into pieces, and a command that is
 * found first on PATH.
 */
#include "AiProvider_fixture.h"

#include "AiTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

namespace velqtest {

namespace {

// QString::number writes six significant digits, so the float 0.1 appears as "0.1" and the
// expected text needs no rounding noise.
QString VectorsText(const TAiEmbeddingVectors &Vectors)
{
    QStringList parts;
    for (const TAiEmbeddingVector &vector : Vectors) {
        QStringList numbers;
        for (float f : vector)
            numbers << QString::number(f);
        parts << numbers.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

void RunAiProviderCase(TAiService &Service, FakeHttpServer &Server, const TAiProviderCase &Case)
{
    SCOPED_TRACE(Case.pName);
    // The server is shared between rows, so only requests from this index on belong to the current
    // one.
    const qsizetype nBefore = Server.Requests().size();
    Server.SetHandler([&](const TFakeHttpRequest &) { return Case.Reply; });
    TAiParam param;
    param.m_sApiKey = Case.sKey;
    // QString::arg warns about a text without a place marker, so a fixed URL is passed on
    // untouched.
    param.m_sUrl = Case.sUrl.contains(QLatin1String("%1")) ? Case.sUrl.arg(Server.Url()) : Case.sUrl;
    param.m_sModel = Case.sModel;
    param.m_nMaxTokens = Case.nMaxTokens;
    param.m_sReasoning = Case.sReasoning;

    QString sResult;
    TAiServiceResponse response;
    QStringList deltas;
    const QString sError = AiErrorOf([&]() {
        switch (Case.Op) {
        case TAiProviderCase::opChat: {
            TAiServiceMessages messages;
            messages.SetSystemMessage(Case.sSystem);
            // Even positions are the user's: q1, a1, q2 become user, model, user.
            for (qsizetype i = 0; i < Case.Texts.size(); ++i)
                messages.AddMessage(i % 2 == 0 ? amrUser : amrAiModel, Case.Texts[i]);
            // Stays empty unless the row streams, and Chat then receives an empty function.
            TAiExecuteProgressEvent progress;
            if (Case.bStream)
                progress = [&](TAiService &Sender, const QString &sDelta, const TAiServiceResponse &Response, bool &) {
                    EXPECT_EQ(&Sender, &Service);
                    deltas << sDelta;
                    // The response already includes the new piece: after "a" and "b" it reads
                    // "ab", which ends with "b".
                    EXPECT_TRUE(Response.ResponseMessage.endsWith(sDelta));
                };
            response = Service.Chat(messages, param, progress);
            sResult = response.ResponseMessage;
            break;
        }
        case TAiProviderCase::opEmbed:
            // Wrapped in a list of one, so that both embedding calls share a formatter. Without
            // any text, value(0) yields an empty string.
            sResult = VectorsText({ Service.Embedding(Case.Texts.value(0), param) });
            break;
        case TAiProviderCase::opEmbedList:
            sResult = VectorsText(Service.Embedding(Case.Texts, param));
            break;
        case TAiProviderCase::opModels: {
            // The list goes in already filled with the row's Models, so a row can show what
            // happens to names that were there before.
            QStringList models = Case.Models;
            Service.ListModels(param, models);
            sResult = models.join(QLatin1Char(','));
            break;
        }
        }
    });
    // AiErrorOf reports "(no error)" when nothing was raised, so an unexpected error and a missing
    // one both fail here.
    EXPECT_EQ(sError, Case.sError.isEmpty() ? QStringLiteral("(no error)") : Case.sError);
    if (Case.sError.isEmpty()) {
        EXPECT_EQ(sResult, Case.sResult);
    }
    if (Case.nIn != TAiProviderCase::kAny) {
        EXPECT_EQ(response.InputTokens, Case.nIn);
    }
    if (Case.nOut != TAiProviderCase::kAny) {
        EXPECT_EQ(response.OutputTokens, Case.nOut);
    }
    if (Case.nTotal != TAiProviderCase::kAny) {
        EXPECT_EQ(response.TotalTokens, Case.nTotal);
    }
    if (!Case.Deltas.isEmpty()) {
        EXPECT_EQ(deltas, Case.Deltas);
    }

    const QList<TFakeHttpRequest> requests = Server.Requests().mid(nBefore);
    if (Case.Target.isEmpty()) {
        EXPECT_TRUE(requests.isEmpty()) << requests.value(0).Target.toStdString();
        return;
    }
    // Exactly one request is allowed, so a hidden retry fails the row too.
    ASSERT_EQ(requests.size(), 1);
    const TFakeHttpRequest &request = requests.first();
    EXPECT_EQ(request.Method, Case.Method);
    EXPECT_EQ(request.Target, Case.Target);
    for (const auto &header : Case.Headers) {
        if (header.second.isEmpty()) {
            EXPECT_FALSE(request.HasHeader(header.first)) << header.first.toStdString();
        } else {
            EXPECT_EQ(request.Header(header.first), header.second) << header.first.toStdString();
        }
    }
    if (!Case.Json.isEmpty()) {
        // Comparing parsed documents ignores spacing and key order. The null check catches a
        // typing error in the row itself.
        const QJsonDocument expected = QJsonDocument::fromJson(Case.Json);
        EXPECT_FALSE(expected.isNull()) << "bad expected JSON";
        EXPECT_EQ(request.Json(), expected) << request.Body.toStdString();
    }
}

QList<TAiThreadReport> RunRequest(TAiExecuteThread *pThread,
                                  const std::function<void(TAiExecuteThread *, const TAiThreadReport &)> &OnReport)
{
    QList<TAiThreadReport> reports;
    QElapsedTimer clock;
    clock.start();
    pThread->SetOnExecuteEvent([&](TAiExecuteThread *pSender, TAiExecuteThread *pThis, TAiExecuteEventKind Kind,
                                   const QString &sDelta, const TAiServiceResponse &Response) {
        EXPECT_EQ(pSender, pThis);
        // Reports have to arrive on the main thread, which is why the loop below must keep
        // processing events.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        reports.append({ Kind, sDelta, Response, pThis->Messages() ? pThis->Messages()->Count() : -1 });
        if (OnReport)
            OnReport(pThis, reports.last());
    });
    // Becomes null when the thread object is destroyed, which reveals the self-deletion without
    // touching a dead pointer. It is taken before start, while the object surely exists.
    QPointer<TAiExecuteThread> guard(pThread);
    pThread->start();
    // The limit of 60 seconds turns a hanging request into a test failure.
    while (guard && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents does not deliver deferred deletions when called outside a running event
        // loop. Without this call a deleteLater would stay pending and the loop would run to its
        // limit.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(guard.isNull()) << "the thread did not delete itself";
    return reports;
}

TFakeHttpReply SplitReply(const QByteArray &Body, const QList<int> &Cuts)
{
    TFakeHttpReply reply = TFakeHttpReply::Stream({});
    int nFrom = 0;
    // Offsets count from the start of Body and must ascend: "abcdef" with cuts 2 and 5 becomes
    // "ab", "cde" and "f".
    for (int nCut : Cuts) {
        reply.Pieces.append({ Body.mid(nFrom, nCut - nFrom), 20 });
        nFrom = nCut;
    }
    reply.Pieces.append({ Body.mid(nFrom), 20 });
    return reply;
}

TFakeCommand::TFakeCommand(const QString &sName, const QString &sOutput, int nExit) : m_OldPath(qgetenv("PATH"))
{
    QFile script(m_Dir.filePath(sName));
    if (script.open(QIODevice::WriteOnly)) {
        QByteArray text = "#!/bin/sh\nprintf '%s' '";
        // Inside single quotes the shell takes everything literally except the quote itself, so
        // each one closes the string, adds an escaped quote and reopens it. Passing the text as an
        // argument of '%s' keeps percent signs in it from being read as formats.
        text += sOutput.toUtf8().replace('\'', "'\\''");
        text += "'\nexit " + QByteArray::number(nExit) + "\n";
        script.write(text);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The old PATH stays behind the new folder, so other commands are still found.
    qputenv("PATH", m_Dir.path().toUtf8() + ':' + m_OldPath);
}

TFakeCommand::~TFakeCommand()
{
    // Each object restores the PATH it found, so several may overlap as long as they are destroyed
    // in reverse order, as local variables are.
    qputenv("PATH", m_OldPath);
}

} // namespace velqtest
