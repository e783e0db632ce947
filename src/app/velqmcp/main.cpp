#include "mcp/bridge/McpStdioServer.h"
#include "mcp/bridge/VelqMcpInstanceSelector.h"
#include "mcp/bridge/VelqMcpTools.h"
#include "mcp/protocol/VelqMcpProtocol.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <fcntl.h>

namespace {

void PrintHelp(QTextStream &out)
{
    out << "Usage: velqmcp [--workspace=<name>] [--all-tools]\n"
           "MCP server over standard input and output that forwards tool calls\n"
           "to a running Velq.\n\n"
           "  --workspace=<name>  only instances of that workspace\n"
           "  --all-tools         offer every tool without activation\n"
           "  --version           print the version and exit\n"
           "  --help              print this text and exit\n";
}

// A failure before or around the server: one line on standard error, which
// is not the MCP channel.
void ReportFatal(const QString &sClass, const QString &sMessage)
{
    std::fprintf(stderr, "%s: %s\n", sClass.toLocal8Bit().constData(), sMessage.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    // Standard input is the transport: a descriptor 0 that is not open would
    // soon be taken by some file the program opens.
    if (::fcntl(0, F_GETFD) == -1) {
        ReportFatal(QStringLiteral("EVelqError"), QStringLiteral("standard input is not open"));
        return 1;
    }
    // A client that goes away must end writes with an error, not the process.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velqmcp"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELQ_VERSION));

    const QStringList args = QCoreApplication::arguments().mid(1);
    QString sWorkspace;
    bool bAllTools = false;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--version")) {
            QTextStream(stdout) << "velqmcp " << QCoreApplication::applicationVersion() << "\n";
            return 0;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            QTextStream out(stdout);
            PrintHelp(out);
            return 0;
        }
        if (arg.startsWith(QLatin1String("--workspace="), Qt::CaseInsensitive))
            sWorkspace = arg.mid(12);
        else if (arg.compare(QLatin1String("--all-tools"), Qt::CaseInsensitive) == 0)
            bAllTools = true;
    }

    int nExitCode = 0;
    try {
        TVelqMcpInstanceSelector::GetInstance().SetWorkspaceFilter(sWorkspace);
        TVelqMcpToolGate::SetEnabled(!bAllTools);
        TMcpStdioServer server;
        TVelqMcpServerConfigurator::ConfigureServer(server);
        server.StartServerAndWait();
    } catch (const std::exception &e) {
        ReportFatal(McpExceptionClassName(e), McpExceptionMessage(e));
        nExitCode = 1;
    }
    TVelqMcpInstanceSelector::ReleaseInstance();
    return nExitCode;
}
