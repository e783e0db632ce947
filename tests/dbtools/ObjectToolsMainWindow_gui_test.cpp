/*
 * Drives the object tools through the main window: menu actions and the tree's pop-up open them,
 * and the tests check what they show and what reaches the PostgreSQL server. Most tests begin with
 * StartWithTools, which fills m_pConnection and selects the database that the actions work on. A
 * modal dialog holds up the call that opens it, so its answer is queued with WhenModal first and
 * the captured results are read afterwards. Objects named by NewName are dropped in TearDown. The
 * last test needs no server and uses a scripted connection.
 */
#include "core/SecureRandom.h"
#include "db/connection/DataSourceStore.h"
#include "dbtools/ScriptedConnection.h"
#include "dbtools/frmChangeCurrentSchema.h"
#include "dbtools/frmCompareSchema.h"
#include "dbtools/frmConnectionStatus.h"
#include "dbtools/frmEditComment.h"
#include "dbtools/frmObjectSource.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/frmSqlQuery.h"
#include "settings/Settings.h"
#include "sql/editor/CodeAssistEditor.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/MainWindowServerFixture.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "support/TestServers.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"
#include "ui/components/StringGrid.h"
#include "ui/components/ValueListEditor.h"
#include "ui/components/TableListPicker.h"

#include <QComboBox>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

// The object tools as the main window opens them on the selected database:
// the object sources from the Database menu and the tree, the current schema
// and the connection-status window.

namespace {

// The main window of the workspace "Dev" with the PostgreSQL database "Db"
// connected and selected, the SQL editor and the tools registered.
class ObjectToolsMainWindow : public MainWindowServerFixture
{
protected:
    // The drops run before the base class takes its part down, because m_pConnection is a plain
    // pointer obtained from the window.
    void TearDown() override
    {
        // Runs in the order of registration, so a test names a referring table before the one it
        // refers to. When StartWithTools gave up, the list is empty and the null connection is not
        // touched.
        for (const QString &sSql : m_ssCleanUp) {
            // The try block is inside the loop, so one failing drop does not keep the later ones
            // from running.
            try {
                m_pConnection->ExecuteSQL(sSql);
            } catch (const std::exception &) {
                // Never made.
            }
        }
        MainWindowServerFixture::TearDown();
    }
    // False (skipped or failed) without the server.
    bool StartWithTools()
    {
        const auto server = velqtest::FindServer(velqtest::kPostgres);
        if (!server) {
            // A missing server is a failure only where servers are required; otherwise the false
            // return just lets the caller leave its test.
            if (velqtest::ServersRequired())
                ADD_FAILURE() << "test server missing";
            return false;
        }
        StartWindow(
            { { QStringLiteral("Db"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *server) } },
            [](TfrmSqlEx &Window) {
                // The object sources end up in an SQL editor, so that document is registered
                // beside the tools.
                RegisterSqlQueryDocument(Window);
                RegisterDbToolsWindows(Window);
                Window.resize(1100, 700);
            });
        m_pConnection = m_Window->GetConnection(QStringLiteral("Db"));
        SelectDatabase();
        return m_pConnection != nullptr;
    }
    void SelectDatabase()
    {
        // Needs the node "Db" to be in the tree, as the found item is used without a check.
        m_Window->TreeModel().Select(m_Window->DatabaseTree().FindItemDB(QStringLiteral("Db"))->GetTreeNode());
    }
    // A name of the test's own; the statement runs at the end.
    QString NewName(const char *pszPrefix, const QString &sCleanUp)
    {
        // The drop is queued before the caller creates anything, so a test that stops halfway
        // still cleans up. With the number 123, the prefix "os_emp_" and "drop table %1" give
        // "drop table os_emp_123".
        const QString sName = QLatin1String(pszPrefix) + QString::number(SecureRandom(1 << 30));
        m_ssCleanUp << sCleanUp.arg(sName);
        return sName;
    }
    // Gives null when the window has no action of that object name.
    QAction *MenuItem(const char *pName) { return m_Window->findChild<QAction *>(QLatin1String(pName)); }
    static void Shot(QWidget &Window, const char *pszName)
    {
        // Pictures are taken only when the variable names a directory; in an ordinary run this
        // does nothing.
        const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (!sScreens.isEmpty()) {
            EXPECT_TRUE(Window.grab().save(sScreens + u'/' + QLatin1String(pszName)));
        }
    }
    QList<TfrmSqlQuery *> Editors() const { return m_Window->findChildren<TfrmSqlQuery *>(); }

    // Null until StartWithTools has connected; not owned here.
    TKqExConnection *m_pConnection = nullptr;
    QStringList m_ssCleanUp;
};

} // namespace

TEST_F(ObjectToolsMainWindow, ObjectSourcesGoToANewSqlEditor)
{
    if (!StartWithTools())
        return;
    // The child first, so the clean-up drops it before its parent.
    const QString sEmp = NewName("os_emp_", QStringLiteral("drop table %1"));
    const QString sDept = NewName("os_dept_", QStringLiteral("drop table %1"));
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (id int primary key)").arg(sDept));
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (id int primary key, dept_id int)").arg(sEmp));
    // Both names go in with one arg() call, and "%1_fk" makes the key name that is looked for in
    // the script below.
    m_pConnection->ExecuteSQL(
        QStringLiteral("alter table %1 add constraint %1_fk foreign key (dept_id) references %2 (id)")
            .arg(sEmp, sDept));
    ASSERT_TRUE(MenuItem("menuDBObjectSource"));
    ASSERT_TRUE(MenuItem("menuDBStatus"));
    ASSERT_TRUE(MenuItem("menuDBChangeCurrentSchema"));

    // Counted beforehand, so the check below measures the one editor added and does not depend on
    // how many were open.
    const int nEditors = int(Editors().size());
    bool bShown = false;
    // Runs while trigger() below is still waiting for the dialog, which is why capturing the
    // locals by reference works.
    WhenModal<TfrmObjectSource>([&](TfrmObjectSource &dialog) {
        bShown = true;
        // The prefix may also match tables that are not this test's, so the filter merely shortens
        // the list and the loop picks by the full generated names.
        dialog.Picker->txFilter->setText(QStringLiteral("os_"));
        dialog.Picker->Relist();
        // The item texts are searched rather than compared, because a listed name can carry its
        // schema, as "public." does in the script's heading.
        for (int i = 0; i < dialog.Picker->ltTableList->count(); ++i)
            if (dialog.Picker->ltTableList->item(i)->text().contains(sEmp)
                || dialog.Picker->ltTableList->item(i)->text().contains(sDept))
                dialog.Picker->ltTableList->item(i)->setSelected(true);
        EXPECT_EQ(dialog.Picker->SelectedNames().size(), 2);
        Shot(dialog, "object_source.png");
        dialog.btObjectSource->click();
    });
    MenuItem("menuDBObjectSource")->trigger();
    // Without this check a dialog that never opened would go unnoticed, since the expectations
    // inside the callback would not run.
    ASSERT_TRUE(bShown);
    // The button must also have closed the dialog, leaving no modal window over the new editor.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const QList<TfrmSqlQuery *> editors = Editors();
    // Has to hold before back() is used; the new editor is taken to be the last one found.
    ASSERT_EQ(editors.size(), nEditors + 1);
    TfrmSqlQuery *pEditor = editors.back();
    const QString sSql = pEditor->Sql();
    EXPECT_TRUE(sSql.contains(QStringLiteral("-- Table : public.") + sDept)) << sSql.toStdString();
    EXPECT_TRUE(sSql.contains(QStringLiteral("-- Foreign Key : ") + sEmp + QStringLiteral("_fk")));
    // The script ends its blocks with "/", so the editor must split statements at the slash and
    // not at the semicolons inside a source.
    EXPECT_EQ(pEditor->SqlSeparator(), mssSlash);
    QApplication::processEvents();
    Shot(*m_Window, "object_source_editor.png");

    // The tree's pop-up on the database node opens the same dialog.
    SelectDatabase();
    bool bFromTree = false;
    WhenModal<TfrmObjectSource>([&](TfrmObjectSource &dialog) {
        // Compares the connection itself, which shows that the dialog works on the selected
        // database.
        bFromTree = dialog.m_TargetConnection == m_pConnection;
        dialog.btClose->click();
    });
    const QStringList ssItems = PopupAndTrigger("popmenuDBObjectSource");
    EXPECT_TRUE(ssItems.contains(QStringLiteral("popmenuDBObjectSource"))) << ssItems.join(u' ').toStdString();
    EXPECT_TRUE(bFromTree);
    // Covers both ways of opening: neither may have raised a message box.
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'|').toStdString();
}

TEST_F(ObjectToolsMainWindow, CurrentSchemaChangesAndTheDatabaseReloads)
{
    if (!StartWithTools())
        return;
    // No "cascade" is needed, as the test puts nothing into the schema.
    const QString sSchema = NewName("os_sc_", QStringLiteral("drop schema if exists %1"));
    m_pConnection->ExecuteSQL(QStringLiteral("create schema ") + sSchema);

    // What the dialog showed, copied out while it is open, because the checks run after it has
    // closed.
    struct TShown
    {
        QString sCaption;
        QStringList ssSchemas;
        QString sCurrent;
        bool bConsoleQuiet = false;
    };
    // Opens the dialog from the menu and answers it: an empty sChoose cancels, another value is
    // chosen and confirmed. It returns after the dialog has closed, so Shown is filled by then.
    const auto showAndAnswer = [this](TShown &Shown, const QString &sChoose) {
        WhenModal<TfrmChangeCurrentSchema>([this, &Shown, sChoose](TfrmChangeCurrentSchema &dialog) {
            Shown.sCaption = dialog.windowTitle();
            for (int i = 0; i < dialog.cmbSchema->count(); ++i)
                Shown.ssSchemas << dialog.cmbSchema->itemText(i);
            // The marker keeps "nothing chosen" apart from an entry whose text happens to be
            // empty.
            Shown.sCurrent
                = dialog.cmbSchema->currentIndex() < 0 ? QStringLiteral("<none>") : dialog.cmbSchema->currentText();
            // Read while the dialog is up; the test expects true here and false again once the
            // dialog is gone.
            Shown.bConsoleQuiet = m_Window->ConsoleMessageCancel();
            if (sChoose.isEmpty()) {
                dialog.btCancel->click();
                return;
            }
            dialog.cmbSchema->setCurrentText(sChoose);
            Shot(dialog, "change_current_schema.png");
            dialog.btOk->click();
        });
        MenuItem("menuDBChangeCurrentSchema")->trigger();
    };

    TShown shown;
    showAndAnswer(shown, sSchema);
    EXPECT_EQ(shown.sCaption, QStringLiteral("カレントスキーマを変更します - Db"));
    EXPECT_TRUE(shown.ssSchemas.contains(sSchema));
    EXPECT_EQ(shown.sCurrent, QStringLiteral("public"));
    EXPECT_TRUE(shown.bConsoleQuiet);
    EXPECT_FALSE(m_Window->ConsoleMessageCancel());
    EXPECT_EQ(m_pConnection->GetCurrentSchema(), sSchema);
    // The database reloads after the change, and the selection must be on a database node again,
    // since the menu action is triggered once more below. The cast gives null for another kind of
    // item.
    const TDBTreeNode *pSelected = m_Window->TreeModel().Selected();
    ASSERT_TRUE(pSelected);
    EXPECT_TRUE(dynamic_cast<const TSqlExItemDB *>(pSelected->Data()));

    // A current schema the server does not have: none chosen.
    // (The change drops the connection's remembered schema; the path then
    // names the missing schema alone.)
    m_pConnection->SetCurrentSchema(QStringLiteral("velq_no_such_schema"));
    // PostgreSQL accepts a search path naming a schema that does not exist, so this raises no
    // error and leaves the session without a current schema.
    m_pConnection->ExecuteSQL(QStringLiteral("set search_path to velq_no_such_schema"));
    TShown missing;
    // The empty choice cancels, so this round looks at the dialog without changing the schema.
    showAndAnswer(missing, QString());
    EXPECT_EQ(missing.sCurrent, QStringLiteral("<none>"));
}

TEST_F(ObjectToolsMainWindow, ConnectionStatusIsOneKeptWindow)
{
    if (!StartWithTools())
        return;
    // Triggered twice on purpose: the second call must reuse the first window, which the count of
    // one below confirms.
    MenuItem("menuDBStatus")->trigger();
    MenuItem("menuDBStatus")->trigger();
    const QList<TfrmConnectionStatus *> windows = m_Window->findChildren<TfrmConnectionStatus *>();
    ASSERT_EQ(windows.size(), 1);
    TfrmConnectionStatus &status = *windows.front();
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(status.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(status.windowTitle(), QStringLiteral("データベース接続の状況一覧"));
    // The heading row plus one row for the single connection. Cells takes the column first, so (3,
    // 1) is the fourth column of the first data row.
    EXPECT_EQ(status.gridConnectionStatus->RowCount(), 2);
    EXPECT_EQ(status.gridConnectionStatus->Cells(1, 1), QStringLiteral("Db"));
    EXPECT_EQ(status.gridConnectionStatus->Cells(3, 1), QStringLiteral("アイドル"));
    Shot(status, "connection_status_main.png");
}

TEST_F(ObjectToolsMainWindow, SchemaComparisonFromTheMenuAndTheTree)
{
    if (!StartWithTools())
        return;
    const QString a = NewName("cmp_a_", QStringLiteral("drop schema if exists %1 cascade"));
    const QString b = NewName("cmp_b_", QStringLiteral("drop schema if exists %1 cascade"));
    // The two schemas differ in two points: t.id has another type, and only_b is missing from the
    // first. Names go in by replace() because arg() with two values fills markers by rank: in
    // "create schema %2", which has a single marker, it would insert the first name.
    for (const QString &sSql : {
             QStringLiteral("create schema %1"),
             QStringLiteral("create schema %2"),
             QStringLiteral("create table %1.t (id int)"),
             QStringLiteral("create table %2.t (id bigint)"),
             QStringLiteral("create table %2.only_b (id int)"),
             // Enough tables that a cancel meets the walk under way.
             QStringLiteral("do $$ begin for i in 1..40 loop execute format('create table %1.x%s (id int)', i);"
                            " execute format('create table %2.x%s (id int)', i); end loop; end $$"),
         })
        m_pConnection->ExecuteSQL(QString(sSql).replace(QStringLiteral("%1"), a).replace(QStringLiteral("%2"), b));
    // The tables were created by plain SQL, so a list cached earlier would not contain them.
    m_pConnection->ClearTableListCache();

    // This window is not modal: trigger() returns at once, and the window is found among the main
    // window's children.
    MenuItem("menuDBCompareSchema")->trigger();
    QList<TfrmCompareSchema *> windows = m_Window->findChildren<TfrmCompareSchema *>();
    ASSERT_EQ(windows.size(), 1);
    TfrmCompareSchema &compare = *windows.front();
    EXPECT_TRUE(compare.isVisible());
    EXPECT_EQ(compare.windowTitle(), QStringLiteral("スキーマの比較"));
    EXPECT_EQ(compare.cmbDatabase1->currentText(), QStringLiteral("Db"));
    EXPECT_EQ(compare.cmbDatabase2->currentText(), QStringLiteral("Db"));
    // Db is connected already, so its connect button is off; the test on missing connections sees
    // the second side's button on.
    EXPECT_FALSE(compare.btConnection1->isEnabled());
    EXPECT_EQ(compare.cmbSchemaList1->currentText(), QStringLiteral("public"));

    // The same schema on the same connection is refused.
    compare.btCompare->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("スキーマ１とスキーマ２は異なるものを指定してください。") });

    // Cleared before the next step, so the later check sees that step's messages alone.
    m_Fake.MessageBoxCalls.clear();
    compare.cmbSchemaList1->setCurrentText(a);
    compare.cmbSchemaList2->setCurrentText(b);
    compare.btCompare->click();
    // One line for the missing table and one for the differing type. The forty pairs of x tables
    // are alike and add nothing.
    EXPECT_EQ(compare.memoResult->text(),
        QStringLiteral("スキーマ Db.%1 にテーブル only_b が見つかりません。\n"
                       "テーブル Db.%1.t とテーブル Db.%2.t で id のデータ型が異なります。[integer], [bigint]")
            .arg(a, b));
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("比較が完了しました。") });
    Shot(compare, "compare_schema.png");

    // Cancel during the walk: the lines so far stay; Compare is off meanwhile.
    m_Fake.MessageBoxCalls.clear();
    bool bCompareOff = false;
    // Queued before the click and run while the comparison handles events inside it. This is how
    // Cancel gets pressed although click() has not returned; bCompareOff also proves that the
    // timer fired during the walk.
    QTimer::singleShot(0, &compare, [&] {
        bCompareOff = !compare.btCompare->isEnabled() && compare.IsComparing() && compare.btCancel->isVisible();
        compare.btCancel->click();
    });
    compare.btCompare->click();
    EXPECT_TRUE(bCompareOff);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("キャンセルしました。") });
    EXPECT_FALSE(compare.btCancel->isVisible());
    EXPECT_TRUE(compare.btCompare->isEnabled());

    // A close during the walk cancels it, then closes.
    QPointer<TfrmCompareSchema> window(&compare);
    // The same device as for the cancel, but closing the window in the middle of its own
    // comparison.
    QTimer::singleShot(0, &compare, [&compare] { compare.close(); });
    compare.btCompare->click();
    QApplication::processEvents();
    // A deletion deferred outside a running event loop is not carried out by processEvents(), so
    // it is delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The pointer turns null when the window is destroyed; the reference compare must not be used
    // from here on.
    EXPECT_TRUE(window.isNull());

    // From the tree's pop-up on the database node.
    SelectDatabase();
    const QStringList ssItems = PopupAndTrigger("popmenuDBCompareSchema");
    EXPECT_TRUE(ssItems.contains(QStringLiteral("popmenuDBCompareSchema")));
    // The earlier window is gone, so the one counted here is the one opened from the tree.
    EXPECT_EQ(m_Window->findChildren<TfrmCompareSchema *>().size(), 1);
}

// The database lists: a registered database with its colour bar and
// connection state, the driver manager's sources as "ODBC/" entries; a
// database not connected refuses the comparison.
TEST_F(ObjectToolsMainWindow, CompareListsShowColoursOdbcEntriesAndMissingConnections)
{
    // Starts the window itself instead of through StartWithTools, because settings have to be
    // written first and Db gets a colour. m_pConnection stays null, which is harmless as no
    // clean-up is queued.
    const auto server = velqtest::FindServer(velqtest::kPostgres);
    if (!server) {
        if (velqtest::ServersRequired())
            ADD_FAILURE() << "test server missing";
        return;
    }
    // On unixODBC this variable names the file with the user's data sources; the test expects an
    // entry velq_pg there.
    if (qEnvironmentVariableIsEmpty("ODBCINI"))
        GTEST_SKIP() << "no ODBC sources: ODBCINI is not set";
    // Both this setting and the source below are written before StartWindow, so they are in place
    // when the window starts.
    CreateSettings(DataSourcesKeyPath() + QStringLiteral("\\ODBC"))->WriteBool(QStringLiteral("EnumOdbc_User"), true);
    // Registered but not passed to StartWindow, so it serves as the database that is known and not
    // connected.
    WriteDataSource(QStringLiteral("Later"), QStringLiteral("__ConnectionType=Internal;__Color=$0000A000;")
            + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *server));
    StartWindow({ { QStringLiteral("Db"),
                    QStringLiteral("__Color=$000000FF;")
                        + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *server) } },
        [](TfrmSqlEx &Window) {
            RegisterDbToolsWindows(Window);
            Window.resize(1100, 700);
        });
    m_Window->TreeModel().Select(m_Window->DatabaseTree().FindItemDB(QStringLiteral("Db"))->GetTreeNode());
    MenuItem("menuDBCompareSchema")->trigger();
    const QList<TfrmCompareSchema *> windows = m_Window->findChildren<TfrmCompareSchema *>();
    ASSERT_EQ(windows.size(), 1);
    TfrmCompareSchema &compare = *windows.front();
    QStringList ssNames;
    for (int i = 0; i < compare.cmbDatabase1->count(); ++i)
        ssNames << compare.cmbDatabase1->itemText(i);
    EXPECT_TRUE(ssNames.contains(QStringLiteral("Db")) && ssNames.contains(QStringLiteral("Later"))
        && ssNames.contains(QStringLiteral("ODBC/velq_pg")))
        << ssNames.join(u' ').toStdString();

    compare.cmbDatabase1->showPopup();
    QApplication::processEvents();
    // The list view sits in a pop-up window of its own, so a picture of the comparison window
    // would not show the coloured entries.
    QWidget *pPopup = compare.cmbDatabase1->view()->window();
    EXPECT_TRUE(pPopup->isVisible());
    Shot(*pPopup, "compare_schema_databases.png");
    compare.cmbDatabase1->hidePopup();

    // Either side on a database not connected: its own message, no lines.
    const struct
    {
        const char *pszSide1;
        const char *pszSide2;
        // The message is UTF-8 in a plain string and has to be read with fromUtf8, or the Japanese
        // text would not match.
        const char *pszMessage;
    } cases[] = {
        { "Later", "Db", "スキーマ1のデータベースが接続されていません。" },
        { "Db", "Later", "スキーマ2のデータベースが接続されていません。" },
        { "Db", "ODBC/velq_pg", "スキーマ2のデータベースが接続されていません。" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszMessage);
        compare.cmbDatabase1->setCurrentText(QString::fromUtf8(c.pszSide1));
        compare.cmbDatabase2->setCurrentText(QString::fromUtf8(c.pszSide2));
        // Off when side 2 is the connected Db, as in the first row, and on in the two rows where
        // side 2 is not connected.
        EXPECT_EQ(compare.btConnection2->isEnabled(), QString::fromUtf8(c.pszSide2) != QLatin1String("Db"));
        m_Fake.MessageBoxCalls.clear();
        compare.btCompare->click();
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QString::fromUtf8(c.pszMessage) });
        EXPECT_TRUE(compare.memoResult->text().isEmpty());
    }
    compare.close();
}

// The tree's comment items: on a table node the table and column editor,
// whose OK shows the first line on the first node of that table that is not
// a favourite; on a schema node the list of the schema's table comments.
TEST_F(ObjectToolsMainWindow, CommentEditorsFromTheTreeUpdateItsNodes)
{
    // After this the test compares two stores of a comment: the server, which keeps the full text,
    // and the tree nodes, which show its first line.
    if (!StartWithTools())
        return;
    const QString sSchema = NewName("cmt_", QStringLiteral("drop schema if exists %1 cascade"));
    m_pConnection->ExecuteSQL(QStringLiteral("create schema ") + sSchema);
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1.emp (id int)").arg(sSchema));
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1.dept (id int)").arg(sSchema));
    const QString sTable = sSchema + QStringLiteral(".emp");

    // A favourite, then two nodes of the same table, as the tree can show it;
    // at the top, where no database node refills them.
    TDBTreeNode *pDatabase = m_Window->TreeModel().Root();
    // pDatabase holds the root of the tree here. Node 0 becomes the favourite, node 1 is the first
    // ordinary node and node 2 is the one selected; all start with "old", so a change is visible.
    TDBTreeNode *pNodes[3];
    for (int i = 0; i < 3; ++i) {
        pNodes[i] = pDatabase->AddChild(QStringLiteral("emp"), 0,
            std::make_unique<TSqlExItemTB>(nullptr, m_Window.get(), QStringLiteral("Db"), m_pConnection, sTable));
        pNodes[i]->Data()->SetComment(QStringLiteral("old"));
    }
    dynamic_cast<TSqlExItemTB *>(pNodes[0]->Data())->SetIsFavorites(true);
    // The last node is selected on purpose, to show that the update goes by table and not by
    // selection.
    m_Window->TreeModel().Select(pNodes[2]);
    bool bShown = false;
    WhenModal<TfrmEditComment>([&](TfrmEditComment &Dialog) {
        bShown = true;
        // Two lines, so that the full text on the server and the shortened text in the tree can be
        // told apart.
        Dialog.txTableComment->setText(QStringLiteral("Employees\nsecond line"));
        Dialog.btOk->click();
    });
    QStringList ssItems = PopupAndTrigger("popmenuDBEditTableAndColumnComment");
    EXPECT_TRUE(ssItems.contains(QStringLiteral("popmenuDBEditTableAndColumnComment"))) << ssItems.join(u' ').toStdString();
    ASSERT_TRUE(bShown);
    // Asks the server's catalog directly, which keeps this check independent of the dialog and the
    // tree.
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select obj_description('%1'::regclass, 'pg_class')").arg(sTable)),
        QStringLiteral("Employees\nsecond line"));
    // The favourite is passed over, the first ordinary node changes, and the selected third node
    // keeps its old text.
    EXPECT_EQ(pNodes[0]->Data()->GetComment(), QStringLiteral("old"));
    EXPECT_EQ(pNodes[1]->Data()->GetComment(), QStringLiteral("Employees"));
    EXPECT_EQ(pNodes[2]->Data()->GetComment(), QStringLiteral("old"));

    // The schema's list writes every table.
    TDBTreeNode *pSchema = pDatabase->AddChild(sSchema, 0,
        std::make_unique<TSqlExItemSC>(nullptr, m_Window.get(), QStringLiteral("Db"), m_pConnection, sSchema));
    m_Window->TreeModel().Select(pSchema);
    // Reset, because the first dialog left it true and the check below would otherwise pass
    // without the second one.
    bShown = false;
    WhenModal<TfrmEditTableComments>([&](TfrmEditTableComments &Dialog) {
        bShown = true;
        // The entries read name=comment: dept has no comment and ends at the equals sign, while
        // emp shows both lines and not the tree's shortened text.
        EXPECT_EQ(Dialog.vleTableComment->Strings(),
            (QStringList { QStringLiteral("dept="), QStringLiteral("emp=Employees\nsecond line") }));
        // Column 1 holds the comment and row 1 is the first table, dept, as the query below
        // confirms.
        Dialog.vleTableComment->SetCells(1, 1, QStringLiteral("Departments"));
        Dialog.btOk->click();
    });
    ssItems = PopupAndTrigger("popmenuDBEditTableComments");
    EXPECT_TRUE(ssItems.contains(QStringLiteral("popmenuDBEditTableComments"))) << ssItems.join(u' ').toStdString();
    ASSERT_TRUE(bShown);
    EXPECT_EQ(m_pConnection->Query1(
                  QStringLiteral("select obj_description('%1.dept'::regclass, 'pg_class')").arg(sSchema)),
        QStringLiteral("Departments"));
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'|').toStdString();
}

// A schema change the server refuses reaches the caller; the schema stays.
TEST(frmChangeCurrentSchema, AFailingChangeKeepsTheSchema)
{
    TFakeShellServices fake;
    TScriptedDatabase db;
    // Read before the failure is switched on, as the value to compare with at the end.
    const QString sBefore = db.Connection.GetCurrentSchema();
    db.Connection.Failing << QStringLiteral("schema");
    // Index 1, chosen in the callback, is "other", so confirming asks for a change that the
    // connection then refuses.
    db.Connection.Schemas = { QStringLiteral("main"), QStringLiteral("other") };
    TfrmChangeCurrentSchema dialog;
    WhenModal<TfrmChangeCurrentSchema>([](TfrmChangeCurrentSchema &Dialog) {
        Dialog.cmbSchema->setCurrentIndex(1);
        Dialog.btOk->click();
    });
    // The error must pass out of ShowModalEx to the caller instead of ending inside the dialog.
    EXPECT_THROW(dialog.ShowModalEx(db.Connection), EVelqError);
    EXPECT_EQ(db.Connection.GetCurrentSchema(), sBefore);
}
