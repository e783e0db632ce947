/*
 * Builds the database tree from registered definitions and ODBC sources and compares its shape as
 * indented text. A test registers names, sets the tree options, calls CreateDatabaseTree and then
 * looks up items by name. The options are read on each build, so changing one takes effect only
 * after another call. Most tests replace OdbcDataSources with an empty list to keep the machine's
 * own sources out; the ODBC test uses ini files of its own instead. The last test covers the
 * sample database, both when it is made and when it cannot be.
 */
#include "shell/DatabaseTree.h"

#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "shell/DBTreeImages.h"
#include "shell/SampleDatabase.h"

#include "DatabaseTreeFixture.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>

namespace {

// The tree below a node as indented lines: text, "*" for an expanded node,
// "#" for a node with data.
QStringList Outline(const TDBTreeNode *pNode, int nDepth = 0)
{
    QStringList ssLines;
    for (int i = 0; i < pNode->Count(); ++i) {
        const TDBTreeNode *pChild = pNode->Item(i);
        if (pChild->Text().isEmpty() && !pChild->Data())
            continue; // the placeholder of an unopened database
        // Two spaces per level, then the marks: an expanded group prod at depth 1 gives "  prod*",
        // and a database a below it gives "    a#".
        ssLines << QString(nDepth * 2, QLatin1Char(' ')) + pChild->Text() + (pChild->Expanded() ? QStringLiteral("*") : QString())
                       + (pChild->Data() ? QStringLiteral("#") : QString());
        ssLines << Outline(pChild, nDepth + 1);
    }
    return ssLines;
}

// Has to return void, because ASSERT_TRUE leaves the function without a value. The file is closed
// on return, so its contents are there for the next reader.
void WriteFile(const QString &sFileName, const QByteArray &Text)
{
    QFile file(sFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Text);
}

// Sets an environment variable for the length of a scope and then restores it, unsetting it if it
// was not set before. Only the pointer to the name is kept, so the name must outlive the object;
// the tests pass literals.
class TEnvironmentValue
{
public:
    // The initializers read the old state before the body overwrites it.
    TEnvironmentValue(const char *pName, const QString &sValue) : m_pName(pName), m_bSet(qEnvironmentVariableIsSet(pName)), m_Old(qgetenv(pName))
    {
        qputenv(pName, sValue.toUtf8());
    }
    ~TEnvironmentValue()
    {
        if (m_bSet)
            qputenv(m_pName, m_Old);
        else
            qunsetenv(m_pName);
    }

private:
    const char *m_pName;
    bool m_bSet;
    QByteArray m_Old;
};

} // namespace

TEST_F(DatabaseTreeTest, GroupsNamesBySlashAndOpensGroupsToTheOpenLevel)
{
    // Covers the odd forms: "/x" has an empty group part and stays a plain node, "prod" is both a
    // database and a group, and "Prod/c" joins the group prod despite its capital.
    for (const char *pName : { "prod/a", "dev", "prod/b", "/x", "prod", "deep/mid/leaf", "Prod/c" })
        Register(QString::fromUtf8(pName));
    GlobalOption().GenDBTreeUsingSubTree = true;
    // Level 2 opens the outer groups deep and prod but leaves mid, one step further down, closed.
    GlobalOption().GenDBTreeOpenLevel = 2;
    TRecordingTreeHost host;
    TDatabaseTree tree(host, host.Model);
    tree.OdbcDataSources = [](bool, bool) { return QStringList(); };
    tree.CreateDatabaseTree();

    // "/" sorts below every character, so a group's members stay together;
    // a database named like a group stands beside the group.
    EXPECT_EQ(Outline(host.Model.Root()),
              QStringList({ QStringLiteral("データベース"), QStringLiteral("  /x#"), QStringLiteral("  deep*"),
                            QStringLiteral("    mid"), QStringLiteral("      leaf#"), QStringLiteral("  dev#"),
                            QStringLiteral("  prod#"), QStringLiteral("  prod*"), QStringLiteral("    a#"),
                            QStringLiteral("    b#"), QStringLiteral("    c#") }));
    ASSERT_EQ(tree.ItemDBs().size(), 7u);
    EXPECT_EQ(tree.ItemDBs().front().first, QStringLiteral("/x"));
    // Lookup ignores case, while the item keeps the spelling it was registered with.
    TSqlExItemDB *pItem = tree.FindItemDB(QStringLiteral("PROD/C"));
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->DatabaseName(), QStringLiteral("Prod/c"));
    EXPECT_EQ(pItem->GetTreeNode()->ImageIndex(), kImgDatabase);
    EXPECT_EQ(pItem->GetTreeNode()->Count(), 1); // the placeholder

    // Zero means no limit, so mid is now expanded as well.
    GlobalOption().GenDBTreeOpenLevel = 0;
    tree.CreateDatabaseTree();
    EXPECT_TRUE(Outline(host.Model.Root()).contains(QStringLiteral("    mid*")));

    // Without grouping every name is a plain node.
    GlobalOption().GenDBTreeUsingSubTree = false;
    tree.CreateDatabaseTree();
    // The seven names hang directly below the top node, the slashes being part of their text.
    EXPECT_EQ(host.Model.Root()->Item(0)->Count(), 7);
}

TEST_F(DatabaseTreeTest, OdbcSourcesAreListedOnceBesideRegisteredOnes)
{
    const QString sDir = m_Dir.filePath(QStringLiteral("odbc"));
    QDir().mkpath(sDir);
    // The driver library does not exist, so the sources must be listed from the ini files without
    // loading it. A source may name its driver by the entry in odbcinst.ini or by the library
    // path. NoSuchDrv matches neither, and its source is left out.
    WriteFile(sDir + QStringLiteral("/odbcinst.ini"), "[FakeDrv]\nDriver=/nowhere/libfakeodbc.so\n");
    WriteFile(sDir + QStringLiteral("/odbc.ini"), "[sysdsn]\nDriver=FakeDrv\n[x]\nDriver=FakeDrv\n");
    WriteFile(sDir + QStringLiteral("/user.ini"),
              "[byname]\nDriver=FakeDrv\n[bylibrary]\nDriver=/nowhere/libfakeodbc.so\n[missing]\nDriver=NoSuchDrv\n");
    // unixODBC looks for odbcinst.ini and the system odbc.ini in the ODBCSYSINI folder and reads
    // the user's sources from the ODBCINI file. Both variables stay set until the test ends, since
    // the tree build below reads them too.
    const TEnvironmentValue sys("ODBCSYSINI", sDir);
    const TEnvironmentValue user("ODBCINI", sDir + QStringLiteral("/user.ini"));

    // The first argument asks for system sources and the second for user sources.
    EXPECT_EQ(EnumODBC(false, true), QStringList({ QStringLiteral("byname"), QStringLiteral("bylibrary") }));
    EXPECT_EQ(EnumODBC(true, false), QStringList({ QStringLiteral("sysdsn"), QStringLiteral("x") }));
    EXPECT_TRUE(EnumODBC(false, false).isEmpty());

    // Registered under the same name as the system source x, so that the tree has a duplicate to
    // deal with.
    Register(QStringLiteral("ODBC/x"));
    Register(QStringLiteral("local"));
    // The two switches are stored below the key of the definitions and let the tree add system and
    // user sources to the ODBC group.
    const auto odbc = CreateSettings(DataSourcesKeyPath() + QStringLiteral("\\ODBC"));
    odbc->WriteBool(QStringLiteral("EnumOdbc_Sys"), true);
    odbc->WriteBool(QStringLiteral("EnumOdbc_User"), true);
    GlobalOption().GenDBTreeUsingSubTree = true;
    GlobalOption().GenDBTreeOpenLevel = 0;
    TRecordingTreeHost host;
    TDatabaseTree tree(host, host.Model);
    tree.CreateDatabaseTree();
    // The registered x comes first, followed by the found sources in name order. The found x is
    // dropped because the group already has one.
    EXPECT_EQ(Outline(host.Model.Root()),
              QStringList({ QStringLiteral("データベース"), QStringLiteral("  local#"), QStringLiteral("  ODBC*"),
                            QStringLiteral("    x#"), QStringLiteral("    bylibrary#"), QStringLiteral("    byname#"),
                            QStringLiteral("    sysdsn#") }));
    TSqlExItemDB *pAuto = tree.FindItemDB(QStringLiteral("ODBC/sysdsn"));
    ASSERT_NE(pAuto, nullptr);
    EXPECT_TRUE(pAuto->IsAutoODBC());
    // A source that was only found has no definition of its own, so its item name is empty
    // although it can be looked up by its path.
    EXPECT_TRUE(pAuto->ItemName().isEmpty());
    EXPECT_FALSE(tree.FindItemDB(QStringLiteral("ODBC/x"))->IsAutoODBC());

    EXPECT_EQ(tree.EnumDatabase(false), QStringList({ QStringLiteral("local"), QStringLiteral("ODBC/x") }));
    // This list appends the found sources without comparing them with the registered ones, so
    // ODBC/x appears twice here but once in the tree.
    EXPECT_EQ(tree.EnumDatabase(true),
              QStringList({ QStringLiteral("local"), QStringLiteral("ODBC/x"), QStringLiteral("ODBC/bylibrary"),
                            QStringLiteral("ODBC/byname"), QStringLiteral("ODBC/sysdsn"), QStringLiteral("ODBC/x") }));
}

TEST_F(DatabaseTreeTest, ColourComesFromTheDefinitionAndSurvivesABadValue)
{
    const QString sBase = QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=x");
    Register(QStringLiteral("red"), sBase + QStringLiteral(";__Color=255"));
    Register(QStringLiteral("plain"), sBase);
    TRecordingTreeHost host;
    TDatabaseTree tree(host, host.Model);
    tree.OdbcDataSources = [](bool, bool) { return QStringList(); };
    tree.CreateDatabaseTree();
    // The decimal text 255 becomes the colour value; a definition without the entry gives clNone.
    EXPECT_EQ(tree.FindItemDB(QStringLiteral("red"))->Color(), 255);
    EXPECT_EQ(tree.FindItemDB(QStringLiteral("plain"))->Color(), clNone);

    Register(QStringLiteral("red"), sBase + QStringLiteral(";__Color=crimson"));
    // Without this the update could read the old definition from the cache, and the check for 255
    // would prove nothing about the bad value.
    ClearDataSourceCache();
    tree.UpdateDatabaseTreeColor();
    EXPECT_EQ(tree.FindItemDB(QStringLiteral("red"))->Color(), 255);
}

TEST_F(DatabaseTreeTest, ARebuildKeepsTheConnectionsOfTheNodes)
{
    Register(QStringLiteral("db"));
    TRecordingTreeHost host;
    TDatabaseTree tree(host, host.Model);
    tree.OdbcDataSources = [](bool, bool) { return QStringList(); };
    tree.CreateDatabaseTree();
    TKqExConnection connection;
    // The address alone matters here; the connection is not opened.
    tree.FindItemDB(QStringLiteral("db"))->SetConnection(&connection);
    tree.CreateDatabaseTree();
    // The item is looked up again because the build makes new nodes. The connection is carried
    // over by name, and the different case shows that this lookup ignores it too.
    EXPECT_EQ(tree.FindItemDB(QStringLiteral("DB"))->Connection(), &connection);
}

TEST_F(DatabaseTreeTest, SampleDatabaseIsMadeCompleteOrNotAtAll)
{
    // The folder needs its closing slash, as the file name is appended to it directly.
    const QString sFolder = m_Dir.filePath(QStringLiteral("data")) + QLatin1Char('/');
    QDir().mkpath(sFolder);
    CreateSampleDatabase(sFolder);
    const QString sFile = sFolder + QStringLiteral("sample.sqlite3");
    ASSERT_TRUE(QFile::exists(sFile));
    // The ".creating" name belongs to the unfinished file, so none may remain once the database is
    // complete.
    EXPECT_FALSE(QFile::exists(sFile + QStringLiteral(".creating")));
    EXPECT_EQ(ReadDataSource(QStringLiteral("Sample"), false, false),
              QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=") + sFile);

    TKqExConnection connection;
    // Connects through the stored definition instead of the file name, which tests the
    // registration along with the contents.
    connection.SetConnectionString(ReadDataSource(QStringLiteral("Sample"), false, false));
    connection.Connect();
    const std::unique_ptr<TTableList> tables = connection.CreateTableList(QString(), false, true);
    QStringList ssNames;
    for (qsizetype i = 0; i < tables->Count(); ++i)
        ssNames << tables->GetTableInfo(i)->TableName;
    ssNames.sort();
    EXPECT_EQ(ssNames, QStringList({ QStringLiteral("department"), QStringLiteral("employee"),
                                     QStringLiteral("employee_list"), QStringLiteral("project") }));
    // A Japanese value shows that the text survives being written and read back, and the count of
    // 8 shows that employee_list returns rows.
    EXPECT_EQ(connection.Query1(QStringLiteral("select dept_name from department where dept_id = 20")),
              QStringLiteral("開発部"));
    EXPECT_EQ(connection.Query1(QStringLiteral("select count(*) from employee_list")), QStringLiteral("8"));
    connection.Disconnect();

    // A folder that cannot hold the file: nothing is left, nothing registered.
    DeleteDataSource(QStringLiteral("Sample"));
    ClearDataSourceCache();
    // Neither folder of this path exists, so the file cannot be created. The checks after the
    // throw look for both the final and the unfinished name and for a leftover definition.
    const QString sMissing = m_Dir.filePath(QStringLiteral("missing/folder")) + QLatin1Char('/');
    EXPECT_THROW(CreateSampleDatabase(sMissing), EVelqError);
    EXPECT_FALSE(QFile::exists(sMissing + QStringLiteral("sample.sqlite3")));
    EXPECT_FALSE(QFile::exists(sMissing + QStringLiteral("sample.sqlite3.creating")));
    EXPECT_TRUE(ReadDataSource(QStringLiteral("Sample"), false, false).isEmpty());
}
