#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velqmcp"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELQ_VERSION));

    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (const QString &arg : args) {
        if (arg == QLatin1String("--version")) {
            out << "velqmcp " << QCoreApplication::applicationVersion() << "\n";
            return 0;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            PrintHelp(out);
            return 0;
        }
    }
    QTextStream err(stderr);
    err << "velqmcp: the MCP server is not built yet\n";
    return 1;
}
