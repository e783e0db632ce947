/*
 * Runs TCommandLine against a fake host that writes down each request as a short string, so a test
 * compares one list to check both what was done and in which order. A command line is read twice:
 * ExecuteParamNoFile handles the switches that change definitions or connect, and
 * ExecuteParamOpenFile handles file names and editor requests. Each pass has to step over what
 * belongs to the other, and many cases mix both kinds for that reason. The last test covers
 * BlankSecrets, which works on the raw argument memory instead of a parsed line.
 */
#include "shell/CommandLine.h"

#include "core/VelqError.h"

#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// A store of definitions and a record of every other call, in order.
class TFakeHost : public ICommandLineHost
{
public:
    std::map<QString, QString> Store;
    QStringList Calls;
    // These three choose the branch under test. OpenMailslot returning true makes the file pass
    // open files here; false makes it hand them on through SendOpenFile. The other two let a send
    // or a connect fail without an exception.
    bool bMailslotActive = true;
    bool bSendSucceeds = true;
    bool bConnectSucceeds = true;

    // Reads are not recorded, so they need no entry in the expected lists. An unknown name gives
    // an empty string, which is also what an empty definition gives.
    QString ReadDataSource(const QString &sName) override
    {
        const auto it = Store.find(sName);
        return it == Store.end() ? QString() : it->second;
    }
    void WriteDataSource(const QString &sName, const QString &sConnectionString) override
    {
        Store[sName] = sConnectionString;
        Calls << QStringLiteral("write ") + sName;
    }
    void DeleteDataSource(const QString &sName) override
    {
        Store.erase(sName);
        Calls << QStringLiteral("delete ") + sName;
    }
    void DeleteAllDataSources() override
    {
        Store.clear();
        Calls << QStringLiteral("delete all");
    }
    void ReloadDB() override { Calls << QStringLiteral("reload"); }
    bool OpenDatabase(const QString &sName, const QString &sUser, const QString &sPassword) override
    {
        Calls << QStringLiteral("open %1 [%2] [%3]").arg(sName, sUser, sPassword);
        return bConnectSucceeds;
    }
    void OpenFile(const QString &sFileName) override
    {
        // Throws before anything is recorded, so a failed open leaves no "file" entry. An empty
        // file passes, as only its existence counts.
        if (!QFile::exists(sFileName))
            throw EFileError(QStringLiteral("The file cannot be read: ") + sFileName);
        Calls << QStringLiteral("file ") + sFileName;
    }
    void NewSqlEditor() override { Calls << QStringLiteral("new sql"); }
    // Not recorded, so the expected lists begin with what the pass does after it has this answer.
    bool OpenMailslot() override { return bMailslotActive; }
    bool SendOpenFile(const QString &sFileName) override
    {
        Calls << QStringLiteral("send ") + sFileName;
        return bSendSucceeds;
    }
    void ShowMessage(const QString &sText) override { Calls << QStringLiteral("message ") + sText; }
    void Exit(int nExitCode) override { Calls << QStringLiteral("exit %1").arg(nExitCode); }
};

TCommandLine Line(std::initializer_list<const char *> args)
{
    // The program name fills the first place, as in a real argument list, so the arguments of a
    // test start at index 1.
    QStringList ss { QStringLiteral("velq") };
    for (const char *p : args)
        ss << QString::fromUtf8(p);
    return TCommandLine(ss);
}

struct TPassResult
{
    QStringList Calls;
    QString sError;
    bool bLoadError = false;
    bool bTempLoad = false;
};

// Clears the calls but not the Store, so later runs on the same host see the definitions left by
// earlier ones. The calls are copied after the catch, which keeps those made before an error, and
// the two flags hold whatever was set up to then.
TPassResult RunSwitchPass(TFakeHost &host, std::initializer_list<const char *> args)
{
    TPassResult result;
    host.Calls.clear();
    try {
        Line(args).ExecuteParamNoFile(host, result.bLoadError, result.bTempLoad);
    } catch (const EVelqError &e) {
        result.sError = e.Message();
    }
    result.Calls = host.Calls;
    return result;
}

} // namespace

TEST(CommandLine, SwitchPassRunsDefinitionsAndConnectsInOrder)
{
    TFakeHost host;
    // The reload stands between the write and the open, so the tree knows MyDb before the
    // connection is asked for. The next case changes no definition and so has no reload.
    EXPECT_EQ(RunSwitchPass(host, { "/ADDDB", "MyDb=x", "/CONNECT", "MyDb" }).Calls,
              (QStringList { "write MyDb", "reload", "open MyDb [] []" }));
    EXPECT_EQ(RunSwitchPass(host, { "/connect", "db1" }).Calls, (QStringList { "open db1 [] []" }));
    // Only the first "=" separates the name: "X=a=b" stores "a=b" under X.
    EXPECT_EQ(RunSwitchPass(host, { "/SETDB", "X=a=b" }).Calls, (QStringList { "write X", "reload" }));
    EXPECT_EQ(host.Store["X"], QStringLiteral("a=b"));

    // X is still stored from the case above, so /ADDDB succeeds only because /DELALLDB ran first.
    // Two changes share one reload, and /EXIT is reported through bLoadError instead of a call to
    // the host's Exit.
    const TPassResult replaced = RunSwitchPass(host, { "/DELALLDB", "/ADDDB", "X=y", "/EXIT" });
    EXPECT_EQ(replaced.Calls, (QStringList { "delete all", "write X", "reload" }));
    EXPECT_TRUE(replaced.bLoadError);
    EXPECT_EQ(host.Store.size(), 1u);

    // Nothing here may run: /DELALLDB follows /E and /DELDB follows /WORKSPACE, so both are taken
    // as values, not as switches. The definition of X surviving shows that the delete did not
    // happen.
    EXPECT_EQ(RunSwitchPass(host, { "/E", "/DELALLDB", "a.sql", "/WORKSPACE", "/DELDB" }).Calls, QStringList());
    EXPECT_EQ(host.Store.size(), 1u);
    EXPECT_TRUE(RunSwitchPass(host, { "/NORESTORESESSION", "/RESTORESESSION" }).bTempLoad);
    EXPECT_TRUE(RunSwitchPass(host, { "/SaveStyleImageOnly", "Fusion", "/DELALLDB" }).Calls.isEmpty());
    EXPECT_EQ(host.Store.size(), 1u);
}

TEST(CommandLine, ConnectAsSplitsUserPasswordAndDatabase)
{
    struct TCase
    {
        const char *pArgument;
        const char *pExpected;
    };
    // The first "@" ends the user part and "/" splits that part. "a/b@c@d" gives user a, password
    // b and database c@d; without "@" the whole argument is the database.
    for (const TCase &c : { TCase { "scott/tiger@orcl", "open orcl [scott] [tiger]" },
                            TCase { "scott@orcl", "open orcl [scott] []" }, TCase { "orcl", "open orcl [] []" },
                            TCase { "a/b@c@d", "open c@d [a] [b]" } }) {
        TFakeHost host;
        EXPECT_EQ(RunSwitchPass(host, { "/CONNECTAS", c.pArgument }).Calls, QStringList { c.pExpected });
    }
    // A connect that returns false ends the pass, so the /DELALLDB behind it leaves no entry.
    TFakeHost failing;
    failing.bConnectSucceeds = false;
    const TPassResult failed = RunSwitchPass(failing, { "/CONNECT", "a", "/DELALLDB" });
    EXPECT_EQ(failed.Calls, QStringList { "open a [] []" });
}

TEST(CommandLine, ABadSwitchShowsItsMessageAndEndsThePass)
{
    struct TCase
    {
        std::initializer_list<const char *> args;
        const char *pError;
    };
    // The first two cases end with /DELALLDB as a tripwire: had the pass gone on after the error,
    // "delete all" would be recorded and Old would be gone from the Store.
    for (const TCase &c :
         { TCase { { "/ADDDB", "Old=y", "/DELALLDB" }, "Old はすでに存在します。" },
           TCase { { "/ADDDB", "NoEqual", "/DELALLDB" }, "/AddDBパラメータにエラーがあります。(/AddDB <DBName>=<ConnectionString>)" },
           TCase { { "/SETDB" }, "/SetDBパラメータにエラーがあります。(/SetDB <DBName>=<ConnectionString>)" },
           TCase { { "/DELDB" }, "/DelDBパラメータにエラーがあります。(/DelDB <DBName>)" } }) {
        TFakeHost host;
        host.Store["Old"] = QStringLiteral("x");
        const TPassResult result = RunSwitchPass(host, c.args);
        EXPECT_EQ(result.sError, QString::fromUtf8(c.pError));
        EXPECT_TRUE(result.Calls.isEmpty()) << result.Calls.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(host.Store.size(), 1u);
        EXPECT_FALSE(result.bLoadError);
    }
    // What changed before the bad switch still reaches the tree.
    TFakeHost host;
    // The second /ADDDB fails on the A that the first one has just stored, yet the reload is still
    // made once.
    EXPECT_EQ(RunSwitchPass(host, { "/ADDDB", "A=x", "/ADDDB", "A=y" }).Calls, (QStringList { "write A", "reload" }));
    // An unknown name is a file name for the file pass, not a switch.
    EXPECT_TRUE(RunSwitchPass(host, { "/FOO" }).sError.isEmpty());
}

TEST(CommandLine, FilePassOpensHereOrHandsFilesOn)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.sql"));
    const QString b = dir.filePath(QStringLiteral("b.sql"));
    for (const QString &s : { a, b }) {
        QFile f(s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Line receives bare pointers, so the UTF-8 bytes need named owners that live as long as the
    // calls below.
    const QByteArray ba = a.toUtf8(), bb = b.toUtf8();

    TFakeHost here;
    // /E lets the file after it open as usual, while /CONNECT takes x.sql as its value. No such
    // file exists, so opening it by mistake would add a message to the list.
    EXPECT_TRUE(Line({ ba.constData(), "/NEWSQL", "/E", bb.constData(), "/CONNECT", "x.sql" }).ExecuteParamOpenFile(here));
    EXPECT_EQ(here.Calls, (QStringList { "file " + a, "new sql", "file " + b }));

    here.Calls.clear();
    EXPECT_FALSE(Line({ "/FOO", "/WORKSPACE", "W" }).ExecuteParamOpenFile(here));
    EXPECT_EQ(here.Calls, QStringList { QStringLiteral("message パラメータが正しくありません : /FOO") });

    // With the mailslot held elsewhere, both files are sent on and this process ends with code 0.
    TFakeHost second;
    second.bMailslotActive = false;
    Line({ ba.constData(), bb.constData() }).ExecuteParamOpenFile(second);
    EXPECT_EQ(second.Calls, (QStringList { "send " + a, "send " + b, "exit 0" }));

    second.Calls.clear();
    // /NEWSQL needs an editor in this process, so no exit follows even though the file was sent.
    Line({ ba.constData(), "/NEWSQL" }).ExecuteParamOpenFile(second);
    EXPECT_EQ(second.Calls, (QStringList { "send " + a, "new sql" }));

    second.Calls.clear();
    second.bSendSucceeds = false;
    // Each failed send falls back to opening the file here, which gives two entries per file: send
    // and open for a.sql, send and message for missing.sql. The error of the second file is shown
    // by the pass and does not reach the caller.
    Line({ ba.constData(), "missing.sql" }).ExecuteParamOpenFile(second);
    ASSERT_EQ(second.Calls.size(), 4);
    EXPECT_EQ(second.Calls[1], "file " + a);
    EXPECT_TRUE(second.Calls[3].startsWith(QStringLiteral("message The file cannot be read: missing.sql")));

    // /SaveStyleImageOnly turns the file pass off as well: a.sql exists but is not opened. The
    // image name comes from the style name, with the space turned into an underscore.
    TFakeHost style;
    EXPECT_FALSE(Line({ "/SaveStyleImageOnly", "Fusion", ba.constData() }).ExecuteParamOpenFile(style));
    EXPECT_TRUE(style.Calls.isEmpty());
    EXPECT_EQ(Line({ "/SaveStyleImageOnly", "Windows10 Dark" }).StyleImageFileName(), QStringLiteral("Windows10_Dark.png"));
}

TEST(CommandLine, PasswordsAreBlankedInTheArgumentMemory)
{
    // Writable arrays, not literals, because BlankSecrets overwrites the characters in place. The
    // text keeps its length: "tiger" becomes five stars and "secret" six. In the quoted pair the
    // semicolon belongs to the value, so "a;b" becomes three stars. The last argument looks like a
    // login but follows no connect switch and stays as it is.
    char program[] = "velq";
    char connectAs[] = "/connectas";
    char user[] = "scott/tiger@orcl";
    char addDB[] = "/ADDDB";
    char definition[] = "X=__ConnectionType=Internal;User=u;Password=secret;\"PWD=a;b\";Server=h";
    char setDB[] = "/SETDB";
    char noPassword[] = "Y=Server=h";
    char file[] = "a/b@c.sql";
    char *argv[] = { program, connectAs, user, addDB, definition, setDB, noPassword, file };
    TCommandLine::BlankSecrets(8, argv);
    EXPECT_STREQ(user, "scott/*****@orcl");
    EXPECT_STREQ(definition, "X=__ConnectionType=Internal;User=u;Password=******;\"PWD=***\";Server=h");
    EXPECT_STREQ(noPassword, "Y=Server=h");
    EXPECT_STREQ(file, "a/b@c.sql");
}
