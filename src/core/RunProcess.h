#pragma once

#include <QString>
#include <QStringList>

// Runs a program without a shell and without a window and collects what it
// writes to standard output, decoded as UTF-8; standard input and standard
// error stay those of this process. Blocks until the program has ended.
//
// Returns the program's exit code, or -1 when it could not be started or did
// not end normally (a crash); sOutput is cleared first and holds what was
// read, also on failure.
//
// With a time limit (milliseconds, negative: none), a program still running
// then is stopped with everything it started (its process group), and an
// EVelqError naming the program is raised.
int RunProcessAndCapture(const QStringList &Arguments, QString &sOutput, int nTimeoutMs = -1);

// The same for a command line, split into program and arguments by
// QProcess::splitCommand (blanks separate, double quotes group, "" inside
// quotes is one quote). An empty command line cannot be started.
int RunProcessAndCapture(const QString &sCommandLine, QString &sOutput, int nTimeoutMs = -1);
