#include "core/RunProcess.h"

#include "core/VelqError.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>
#include <unistd.h>

int RunProcessAndCapture(const QStringList &Arguments, QString &sOutput, int nTimeoutMs)
{
    sOutput.clear();
    if (Arguments.isEmpty() || Arguments.first().isEmpty())
        return -1;

    QProcess process;
    process.setProgram(Arguments.first());
    process.setArguments(Arguments.mid(1));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    // A group of its own, so a time-out stops what the program started too.
    process.setChildProcessModifier([] { setpgid(0, 0); });
    const QDeadlineTimer deadline = nTimeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                   : QDeadlineTimer(nTimeoutMs);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return -1;

    QByteArray output;
    // Read as it comes, so a program that writes more than a pipe holds never
    // blocks on a full pipe.
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            const qint64 nPid = process.processId();
            if (nPid > 0)
                ::kill(-static_cast<pid_t>(nPid), SIGKILL);
            process.kill();
            process.waitForFinished(-1);
            sOutput = QString::fromUtf8(output + process.readAllStandardOutput());
            throw EVelqError(QStringLiteral("The command did not end within %1 seconds and was stopped: %2")
                                 .arg(nTimeoutMs / 1000.0)
                                 .arg(Arguments.first()));
        }
        const int nWait = deadline.isForever() ? -1 : static_cast<int>(deadline.remainingTime());
        // A program that closed its output but runs on is waited for, not
        // polled.
        if (!process.waitForReadyRead(nWait))
            process.waitForFinished(nWait);
        output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    sOutput = QString::fromUtf8(output);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

int RunProcessAndCapture(const QString &sCommandLine, QString &sOutput, int nTimeoutMs)
{
    return RunProcessAndCapture(QProcess::splitCommand(sCommandLine), sOutput, nTimeoutMs);
}
