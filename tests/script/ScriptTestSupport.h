#pragma once

#include "script/KqScriptRunner.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <gtest/gtest.h>

namespace velqtest {

// What one run of a script told its runner.
struct TScriptOutcome
{
    bool bDone = false;
    QString sOutput;
    // (line, text) of each error reported.
    QList<QPair<int, QString>> Errors;

    // The one error's text, or "" when the run reported none.
    QString Error() const { return Errors.isEmpty() ? QString() : Errors.first().second; }
};

// Runs sSource on Runner and waits for its end, serving its main-thread calls.
inline TScriptOutcome RunScript(KqScript::TKqScriptRunner &Runner, const QString &sSource, int nTimeoutMs = 60000)
{
    TScriptOutcome outcome;
    QObject context;
    QObject::connect(&Runner, &KqScript::TKqScriptRunner::OnStdout, &context,
        [&](const QString &sText) { outcome.sOutput += sText; });
    QObject::connect(&Runner, &KqScript::TKqScriptRunner::OnError, &context,
        [&](int nLine, const QString &sText) { outcome.Errors.append({ nLine, sText }); });
    Runner.Run(sSource);
    outcome.bDone = Runner.WaitForDone(nTimeoutMs);
    EXPECT_TRUE(outcome.bDone) << "the script did not end: " << sSource.toStdString();
    return outcome;
}

} // namespace velqtest
