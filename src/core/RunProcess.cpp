#include "core/RunProcess.h"

#include <QProcess>

int RunProcessAndCapture(const QStringList &Arguments, QString &sOutput)
{
    sOutput.clear();
    if (Arguments.isEmpty() || Arguments.first().isEmpty())
        return -1;

    QProcess process;
    process.setProgram(Arguments.first());
    process.setArguments(Arguments.mid(1));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return -1;

    QByteArray output;
    // Read as it comes, so a program that writes more than a pipe holds never
    // blocks on a full pipe.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(-1);
        output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    sOutput = QString::fromUtf8(output);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

int RunProcessAndCapture(const QString &sCommandLine, QString &sOutput)
{
    return RunProcessAndCapture(QProcess::splitCommand(sCommandLine), sOutput);
}
