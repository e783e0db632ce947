#pragma once

#include "support/FakeHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <functional>

// A chat-completions answer of the fake AI endpoint with token counts 12
// and 34, sent after nDelayMs.
inline velqtest::TFakeHttpReply ERAiAnswer(const QString &sText, int nDelayMs = 0)
{
    const QJsonObject Message { { QStringLiteral("role"), QStringLiteral("assistant") },
        { QStringLiteral("content"), sText } };
    const QJsonObject Body { { QStringLiteral("choices"),
                                 QJsonArray { QJsonObject { { QStringLiteral("message"), Message } } } },
        { QStringLiteral("usage"),
            QJsonObject { { QStringLiteral("prompt_tokens"), 12 }, { QStringLiteral("completion_tokens"), 34 } } } };
    velqtest::TFakeHttpReply Reply = velqtest::TFakeHttpReply::Body(QJsonDocument(Body).toJson());
    Reply.Pieces.first().nDelayMs = nDelayMs;
    return Reply;
}

// Processes events (the AI thread's reports and its own deletion) until
// Done holds; false after nMs.
inline bool ERAiWaitUntil(const std::function<bool()> &Done, int nMs = 20000)
{
    QElapsedTimer Timer;
    Timer.start();
    while (!Done() && Timer.elapsed() < nMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside a running loop the thread's deletion waits for this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return Done();
}
