#pragma once

#include <QString>

#include <functional>
#include <vector>

// How a start-up step's failure is handled.
enum TStartupStepKind
{
    sskNormal,      // shown with the step's name; start-up goes on
    sskFatal,       // shown; start-up ends (the window closes at its first showing)
    sskRethrow,     // shown, then raised again: the main window cannot be created
    sskMessageOnly, // only the error's own message is shown; start-up goes on
    sskNoEndLine,   // like sskNormal, but no end line is logged
};

struct TStartupStep
{
    QString sName;
    std::function<void()> Run;
    TStartupStepKind Kind = sskNormal;
};

// The text of a failed step: "起動シーケンス "<name>" でエラーが発生しました。 :",
// the message, two carriage returns and the stack trace (none is kept here).
QString StartupStepErrorText(const QString &sName, const QString &sMessage);

// Runs the steps in order, each guarded on its own: a failure is shown
// through fnShow (a silent abort shows nothing). After each step fnStop is
// asked whether start-up must end (a fatal step's failure calls fnFatal
// first); if so the run returns false at once. Otherwise the line
// "起動シーケンス "<name>" の終了" is logged unless the kind says not to.
bool RunStartupSteps(const std::vector<TStartupStep> &steps, const std::function<void(const QString &)> &fnShow,
                     const std::function<void()> &fnFatal, const std::function<bool()> &fnStop);
