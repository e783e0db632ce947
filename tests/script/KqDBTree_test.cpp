/*
 * Checks the tree object that tells scripts what is selected in the database tree. The object is
 * made without any reference to the shell, yet its answers follow the fields of the fake shell
 * services that each test constructs first, so changing those fields between runs changes what the
 * same script prints.
 */
#include "ScriptTestSupport.h"
#include "script/KqDBTree.h"
#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"
#include "support/QtPrinters.h"

using namespace KqScript;
using velqtest::RunScript;

TEST(KqDBTree, AnswersTheTreesSelectionAtEveryCall)
{
    TFakeShellServices shell;
    TFakeVendorConnection fake;
    fake.Connection().SetDatabaseName(QStringLiteral("fakedb"));
    TKqScriptRunner runner;
    runner.ImportObject(QStringLiteral("tree"), [] { return MakeJObject<TKqDBTree>(); });
    // The probe passes a surplus argument to the second call to show that it is ignored, and
    // reloads once per run.
    const QString sProbe = QStringLiteral(R"JS(
        var a = tree.getSelectedDatabaseConnection(), b = tree.getSelectedDatabaseConnection(1);
        println(typeof a, ' ', a === b, ' ', String(a), ' ', tree.getSelectedDatabaseName(), ' ', typeof tree.getSelectedItemName(),
            ' ', tree.getSelectedItemName());
        tree.reload();
    )JS");

    // With nothing selected, a === b is true only because both are undefined. The database name is
    // null here, while the item name is undefined.
    EXPECT_EQ(RunScript(runner, sProbe).sOutput, QStringLiteral("undefined true undefined null undefined undefined\n"));
    shell.pSelectedConnection = &fake.Connection();
    shell.SelectedItem = QStringLiteral("HR.EMP");
    EXPECT_EQ(RunScript(runner, sProbe).sOutput,
        QStringLiteral("object false [object KqConnection] fakedb string HR.EMP\n"));
    // Two runs of the probe make two reloads. In the second run a === b was false, so each call
    // makes a new connection object.
    EXPECT_EQ(shell.nReloadDBCount, 2);
    // The object stays bound to its connection when the selection changes.
    EXPECT_EQ(RunScript(runner, QStringLiteral(R"JS(
        var c = tree.getSelectedDatabaseConnection();
        tree.reload();
        print(c.extractTableName('HR.EMP'));
    )JS")).sOutput, QStringLiteral("EMP"));
}

// Object.keys, for-in and Object.entries see a host object's members.
TEST(KqDBTree, ListsItsMembersToTheScript)
{
    TFakeShellServices shell;
    TKqScriptRunner runner;
    runner.ImportObject(QStringLiteral("tree"), [] { return MakeJObject<TKqDBTree>(); });
    // The for-in loop appends a comma after each name, hence the trailing comma in the second
    // expected line. The descriptor has to carry a plain value of type function, not a getter.
    const velqtest::TScriptOutcome outcome = RunScript(runner, QStringLiteral(R"JS(
        var s = '';
        for (var k in tree)
            s += k + ',';
        println(Object.keys(tree).join(','));
        println(s);
        println(Object.entries(tree).length, ' ', typeof Object.getOwnPropertyDescriptor(tree, 'reload').value);
    )JS"));
    EXPECT_EQ(outcome.Error(), QString());
    // The order of the names is part of the expectation, for both Object.keys and for-in.
    const QString sMembers
        = QStringLiteral("getSelectedDatabaseConnection,getSelectedDatabaseName,getSelectedItemName,reload");
    EXPECT_EQ(outcome.sOutput, sMembers + u'\n' + sMembers + QStringLiteral(",\n4 function\n"));
}
