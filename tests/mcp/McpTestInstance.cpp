// velq_mcp_test_instance --fixture=<json> [--log=<file>] [--workspace=<name>]
//     [--caption=<text>] [--program-folder=<dir>]
//     [--connection=<name>:<definition>] [--sql-permission=<0..2>]
// Runs the MCP service with handlers that answer from the fixture: a member
// named after a pipe method holds its canned result, "errors" maps method
// names to the message a handler raises, "connected" lists the connected
// connection names. With a connection, the SQL methods run on it through the
// SQL runner (permission 2, all SQL, unless given). Each request line is
// appended to the log file. Prints "ready" once the service is started, and
// stops when its standard input ends.

#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "mcp/service/VelqMcpService.h"
#include "mcp/service/VelqMcpSqlRunner.h"
#include "settings/KqOption.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <thread>

namespace {

// Read in main before CannedHandlers, which looks here to decide what to install. The handlers
// read it on each call, and the setters and OnOpenSqlEditor change it while the service runs.
TMcpJson g_Fixture;

// Returns the text after "name=", or an empty string when the argument is absent. If it is given
// twice the last one counts. Later equals signs stay in the value, which a connection definition
// may need.
QString Arg(const QStringList &args, const QString &sName)
{
    QString sValue;
    for (const QString &arg : args)
        if (arg.startsWith(sName + QLatin1Char('=')))
            sValue = arg.mid(sName.size() + 1);
    return sValue;
}

void RaiseIfFailing(const char *szMethod)
{
    const TMcpJson &error = g_Fixture[QStringLiteral("errors")][QString::fromLatin1(szMethod)];
    // Only a string makes the method fail; with no entry for it the handler goes on.
    if (error.IsString())
        throw EVelqError(error.ToString());
}

// An entry under "errors" wins over the canned result. The reference points into g_Fixture and is
// meant to be used at once.
const TMcpJson &Canned(const char *szMethod)
{
    RaiseIfFailing(szMethod);
    return g_Fixture[QString::fromLatin1(szMethod)];
}

// Looks at the method's own member and not at "errors". A method that is installed only if Has
// finds it therefore needs a member of its own even when the test wants it to fail.
bool Has(const char *szMethod)
{
    return g_Fixture.Contains(QString::fromLatin1(szMethod));
}

QString Str(const TMcpJson &json, const char *szMember)
{
    return json[QString::fromLatin1(szMember)].ToString();
}

bool Bool(const TMcpJson &json, const char *szMember)
{
    return json[QString::fromLatin1(szMember)].ToBool();
}

QStringList Strings(const TMcpJson &json)
{
    QStringList ss;
    for (const TMcpJson &item : json.Items())
        ss.append(item.ToString());
    return ss;
}

// Copies the tree depth first and keeps the order of the fixture. The callback decides where a new
// node goes: at the top level it adds to the list, and for "children" it adds below the node just
// made.
void FillNodes(const TMcpJson &items, const std::function<TVelqMcpExplainNode *()> &create)
{
    for (const TMcpJson &item : items.Items()) {
        TVelqMcpExplainNode *node = create();
        node->Text = Str(item, "text");
        FillNodes(item[QStringLiteral("children")], [node] { return node->CreateChild(); });
    }
}

// Text values that the setters change and the getters read back.
void SetCannedText(const char *szMethod, const QString &sText)
{
    // Comes first so that a failing setter leaves the old text in place.
    RaiseIfFailing(szMethod);
    g_Fixture.Insert(QString::fromLatin1(szMethod), sText);
}

// A handler whose member is absent from the fixture is left unset. That is decided once, here:
// text stored later changes what an installed getter returns but does not install a getter.
TVelqMcpHandlers CannedHandlers()
{
    TVelqMcpHandlers h;
    h.OnCollectInfo = [](TVelqMcpInstance &inst) {
        inst.SetAppShortName(QStringLiteral("Velq"));
        inst.SetVersion(QStringLiteral("1.0"));
        inst.Connections() = Strings(g_Fixture[QStringLiteral("connected")]);
    };
    // One factory serves both connection lists. The lambda keeps only the pointer to the method
    // name, which is sound because the callers pass string literals.
    auto connections = [](const char *szMethod) -> TVelqMcpCollectConnectionsProc {
        if (!Has(szMethod))
            return nullptr;
        return [szMethod](QStringList &names, QStringList &strings) {
            names = Strings(Canned(szMethod)[QStringLiteral("names")]);
            strings = Strings(Canned(szMethod)[QStringLiteral("connectionStrings")]);
        };
    };
    h.OnCollectConnections = connections("listConnections");
    h.OnCollectActiveConnections = connections("listActiveConnections");
    // Like the other collectors below, it ignores the connection and schema of the request and
    // gives the same rows each time.
    if (Has("listSchemas"))
        h.OnCollectSchemas = [](const QString &, QStringList &list) { list = Strings(Canned("listSchemas")); };
    if (Has("getCurrentSchema"))
        h.OnGetCurrentSchema = [](const QString &) { return Canned("getCurrentSchema").ToString(); };
    if (Has("getConnectionInfo"))
        h.OnCollectConnectionInfo = [](const QString &, TVelqMcpConnectionInfo &info) {
            const TMcpJson &c = Canned("getConnectionInfo");
            info.Dbms = Str(c, "dbms");
            info.Version = Str(c, "version");
            info.CurrentSchema = Str(c, "currentSchema");
        };
    if (Has("openSqlEditor"))
        h.OnOpenSqlEditor = [](const QString &, const QString &sql) {
            // The editor's text becomes the active window's text before the canned answer is
            // looked up, so it is changed even when openSqlEditor is set to raise an error.
            g_Fixture.Insert(QStringLiteral("getActiveWindowText"), sql);
            return Canned("openSqlEditor").ToString();
        };
    auto value = [](const char *szMethod) -> TVelqMcpGetValueProc {
        if (!Has(szMethod))
            return nullptr;
        return [szMethod] { return Canned(szMethod).ToString(); };
    };
    h.OnGetCurrentConnection = value("getCurrentConnection");
    h.OnGetActiveWindowType = value("getActiveWindowType");
    h.OnGetActiveWindowText = value("getActiveWindowText");
    h.OnGetErSource = value("getErSource");
    // Stores under the getter's name, so that the next read returns the new text. An error entry
    // for getActiveWindowText therefore makes the setter fail too.
    h.OnSetActiveWindowText = [](const QString &s) { SetCannedText("getActiveWindowText", s); };
    h.OnSetErSource = [](const QString &s) { SetCannedText("getErSource", s); };
    // Accepts a patch without applying it: the text that getErSource returns does not change.
    h.OnPatchErSource = [](const QString &) { RaiseIfFailing("patchErSource"); };
    if (Has("listTables"))
        h.OnCollectTables = [](const QString &, const QString &, TVelqMcpTableInfoList &list) {
            for (const TMcpJson &t : Canned("listTables").Items()) {
                TVelqMcpTableInfo *info = list.CreateTable();
                info->Name = Str(t, "name");
                info->SchemaName = Str(t, "schemaName");
                info->ObjectType = Str(t, "objectType");
                info->Comment = Str(t, "comment");
            }
        };
    if (Has("listTableColumns"))
        h.OnCollectColumns = [](const QString &, const QString &, const QString &, TVelqMcpColumnInfoList &list) {
            for (const TMcpJson &c : Canned("listTableColumns").Items()) {
                TVelqMcpColumnInfo *info = list.CreateColumn();
                info->Name = Str(c, "name");
                info->DataType = Str(c, "dataType");
                info->NotNull = Bool(c, "notNull");
                info->IsPrimaryKey = Bool(c, "isPrimaryKey");
            }
        };
    if (Has("listIndexes"))
        h.OnCollectIndexes = [](const QString &, const QString &, const QString &, TVelqMcpIndexInfoList &list) {
            for (const TMcpJson &c : Canned("listIndexes").Items()) {
                TVelqMcpIndexInfo *info = list.CreateIndex();
                info->Name = Str(c, "name");
                info->IsUnique = Bool(c, "isUnique");
                // The fixture gives the columns of an index as an array of names, unlike a foreign
                // key, whose pkColumns and fkColumns are one string each.
                for (const TMcpJson &col : c[QStringLiteral("columns")].Items())
                    info->CreateIndexColumn()->Name = col.ToString();
            }
        };
    if (Has("listForeignKeys"))
        h.OnCollectForeignKeys = [](const QString &, const QString &, const QString &, TVelqMcpForeignKeyInfoList &list) {
            for (const TMcpJson &c : Canned("listForeignKeys").Items()) {
                TVelqMcpForeignKeyInfo *info = list.CreateForeignKey();
                info->Name = Str(c, "name");
                info->PkTableName = Str(c, "pkTableName");
                info->PkColumns = Str(c, "pkColumns");
                info->FkTableName = Str(c, "fkTableName");
                info->FkColumns = Str(c, "fkColumns");
            }
        };
    if (Has("getExplain"))
        h.OnCollectExplain = [](const QString &, const QString &, TVelqMcpExplainNodeList &nodes) {
            // The top level is an array of nodes, so a plan may have more than one root.
            FillNodes(Canned("getExplain"), [&nodes] { return nodes.CreateNode(); });
        };
    if (Has("getSqlError"))
        h.OnCollectSqlError = [](TVelqMcpSqlErrorInfo &info) {
            const TMcpJson &e = Canned("getSqlError");
            info.HasError = Bool(e, "hasError");
            info.ErrorMessage = Str(e, "errorMessage");
            info.Sql = Str(e, "sql");
            info.Caption = Str(e, "caption");
        };
    return h;
}

// The connection the SQL methods run on, named as the requests name it.
struct TSqlConnection
{
    QString sName;
    // Null unless --connection was given; OnStartSql then refuses every request.
    std::shared_ptr<TKqExConnection> Connection;
};

void ConnectForSql(TSqlConnection &Sql, const QString &sArg)
{
    // Splits at the first colon, so the definition may hold more of them: "db:host:1" gives the
    // name db and the definition host:1. Without a colon the position is -1, and both the name and
    // the definition become the whole argument.
    const qsizetype nColon = sArg.indexOf(QLatin1Char(':'));
    Sql.sName = sArg.left(nColon);
    Sql.Connection = std::make_shared<TKqExConnection>();
    Sql.Connection->SetDatabaseName(Sql.sName);
    Sql.Connection->SetConnectionString(sArg.mid(nColon + 1));
    // A failure here throws to main, which prints the message and ends before the service starts.
    Sql.Connection->Connect();
}

} // namespace

// The order matters: the fixture is read before the handlers are chosen, the handlers are complete
// before the service gets them, and the connection is open before the service starts. Shutdown
// runs the other way round.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QFile fixture(Arg(args, QStringLiteral("--fixture")));
    // Without a readable fixture the instance still starts, with an empty object and so without
    // the optional handlers.
    if (fixture.open(QIODevice::ReadOnly))
        g_Fixture = TMcpJson::Parse(fixture.readAll());
    else
        g_Fixture = TMcpJson::Object();

    TVelqMcpService &service = TVelqMcpService::GetInstance();
    const QString sLog = Arg(args, QStringLiteral("--log"));
    if (!sLog.isEmpty()) {
        service.SetRequestObserver([sLog](const QByteArray &xbLine) {
            // One lock for all calls of the observer, so that two requests logged at the same time
            // do not mix their lines.
            static QMutex lock;
            QMutexLocker locker(&lock);
            // Opened and closed for each line, so a test can read complete lines while the
            // instance is still running.
            QFile log(sLog);
            if (log.open(QIODevice::Append))
                log.write(xbLine + '\n');
        });
    }
    const QString sFolder = Arg(args, QStringLiteral("--program-folder"));
    if (!sFolder.isEmpty())
        service.SetProgramFolder(sFolder);
    TVelqMcpHandlers handlers = CannedHandlers();
    const QString sWorkspace = Arg(args, QStringLiteral("--workspace"));
    const QString sCaption = Arg(args, QStringLiteral("--caption"));
    // A copy of the handler, because the next statement replaces it; the new one calls this copy
    // and then adds the workspace and the caption.
    const auto collect = handlers.OnCollectInfo;
    handlers.OnCollectInfo = [collect, sWorkspace, sCaption](TVelqMcpInstance &inst) {
        collect(inst);
        inst.SetWorkspace(sWorkspace);
        inst.SetCaption(sCaption);
    };
    TKqNativeConnectionProvider::Register();
    // Held in main so that the installed list stays alive until after the service has been
    // released.
    const std::unique_ptr<TDBVendorOpList> vendors = TDBVendorOpList::CreateDefault();
    vendors->Install();
    // OnStartSql holds a reference to this variable, so it has to outlive the service's use of the
    // handlers.
    TSqlConnection sql;
    const QString sPermission = Arg(args, QStringLiteral("--sql-permission"));
    // A value that is not a number becomes 0 through toInt; only a missing or empty argument gives
    // 2.
    GlobalOption().McpSqlPermission = static_cast<TMcpSqlPermission>(sPermission.isEmpty() ? 2 : sPermission.toInt());
    handlers.OnStartSql = [&sql](TVelqMcpSqlExecution &Execution) {
        // The name must match exactly, case included. The fixture's "connected" list plays no part
        // here.
        if (!sql.Connection || Execution.Connection != sql.sName)
            throw EVelqMcpConnectionError(QStringLiteral("接続 \"%1\" は接続されていません。").arg(Execution.Connection));
        TVelqMcpSqlRunner::Start(sql.Connection, Execution);
    };
    service.SetHandlers(handlers);
    try {
        // Connecting comes before Start, so "ready" also tells the test that the database
        // connection works.
        if (const QString sConnection = Arg(args, QStringLiteral("--connection")); !sConnection.isEmpty())
            ConnectForSql(sql, sConnection);
        service.Start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered; without the flush a test waiting for "ready" could wait until
    // the process ends.
    std::fflush(stdout);
    // The test ends the instance by closing its standard input.
    std::thread stdinWatch([&app] {
        while (std::fgetc(stdin) != EOF) {
        }
        // Queued, so that quit runs in the application's thread. It also covers input that ends
        // before exec has begun: the call waits in the queue, where a direct quit would be lost.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int rc = app.exec();
    // A thread must be joined before its object is destroyed, or the program is terminated. The
    // join returns only once the input has ended.
    stdinWatch.join();
    // The service goes before the connection, since its handlers still refer to sql.
    TVelqMcpService::ReleaseInstance();
    sql.Connection.reset();
    return rc;
}
