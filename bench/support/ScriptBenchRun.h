#pragma once

// Set-ups of the script host benchmarks: the one application object of the
// benchmark program, and a run served to its end.

#include "script/KqScriptRunner.h"

#include <QCoreApplication>
#include <QObject>

#include <benchmark/benchmark.h>

#include <memory>

namespace velqbench {

inline void EnsureScriptApplication()
{
    static int argc = 1;
    static char name[] = "velq_bench_script";
    static char *argv[] = { name, nullptr };
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);
}

// Runs the script and serves the run until it ends; an error or a run that
// does not end skips the benchmark with the reason.
inline void RunToEnd(KqScript::TKqScriptRunner &Runner, const QString &sSource, benchmark::State &State)
{
    QString sError;
    QObject context;
    QObject::connect(
        &Runner, &KqScript::TKqScriptRunner::OnError, &context, [&](int, const QString &s) { sError = s; });
    Runner.Run(sSource);
    if (!Runner.WaitForDone(120000))
        State.SkipWithError("the script did not end");
    else if (!sError.isEmpty())
        State.SkipWithError(sError.toUtf8().constData());
}

} // namespace velqbench
