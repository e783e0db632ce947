/*
 * Exercises the database tree's context menu and the commands behind it through a real main
 * window, mostly on a workspace whose database is SQLite. A test connects the database node,
 * expands it down to its table and view folders, selects a node in the tree model, and then either
 * reads the menu that pops up or calls the window's command method. The tree commands act on the
 * selected node, so the selection has to come first. File choices come from a scripted dialog and
 * message texts are collected by a fake, so nothing waits for a user. One test runs on a
 * PostgreSQL server instead, with a fixture of its own.
 */
#include "shell/frmSqlEx.h"

#include "core/EncodingList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/NamedList.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/Settings.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "transfer/ExpImpSettings.h"
#include "ui/components/ValueListEditor.h"

#include "MainWindowServerFixture.h"
#include "ShellFixture.h"
#include "support/PopupShot.h"
#include "support/ScriptedSaveDialog.h"
#include "support/TestServers.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Finds a direct child by caption. A caption with a bracketed suffix also matches: "テーブル" finds
// "テーブル (3)", while "employee" does not find "employee_list". The first match wins, and null means
// there is none.
TDBTreeNode *Child(TDBTreeNode *pParent, const QString &sText)
{
    // The null test sits in the loop condition so that lookups can be nested: a missing folder
    // gives a null result for the object below it instead of a crash.
    for (int i = 0; pParent && i < pParent->Count(); ++i)
        if (pParent->Item(i)->Text() == sText || pParent->Item(i)->Text().startsWith(sText + QStringLiteral(" (")))
            return pParent->Item(i);
    return nullptr;
}

// The visible items of a menu and its submenus in order: object name, " off"
// when disabled, " on" when checked.
QStringList VisibleItems(const QMenu &Menu)
{
    QStringList ssItems;
    for (QAction *pAction : Menu.actions()) {
        if (pAction->isSeparator() || !pAction->isVisible())
            continue;
        // An entry that opens a submenu is listed under the object name of that menu; the loop
        // does not descend into it.
        const QString sName = pAction->menu() ? pAction->menu()->objectName() : pAction->objectName();
        // The suffixes are added in a fixed order, so a disabled and checked item would read "name
        // off on". The expected lists in the tests depend on this exact spelling.
        ssItems << sName + (pAction->isEnabled() ? QString() : QStringLiteral(" off"))
                + (pAction->isChecked() ? QStringLiteral(" on") : QString());
    }
    return ssItems;
}

// The search is recursive, so actions inside submenus are found too. A missing action gives an
// empty caption, which fails the comparison instead of crashing. The text is whatever the last
// pop-up left there, so the menu must have been opened on the node in question first.
QString Caption(const QMenu &Menu, const char *pName)
{
    const auto *pAction = Menu.findChild<QAction *>(QLatin1String(pName));
    return pAction ? pAction->text() : QString();
}

QByteArray ReadAll(const QString &sPath)
{
    // Opened without the text flag, so line ends arrive as they were written and tests can check
    // for "\r\n". A file that cannot be opened reads as empty.
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main window on the "Sample" workspace's SQLite database.
class TreeMenu : public ShellFixture
{
protected:
    // The native driver must be registered before the window is built, because the window loads
    // the workspace's database while it starts. A failed assertion in here makes the test
    // framework skip the test body.
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Registering hands back the factory that was in place, which TearDown needs in order to
        // restore it.
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Sample") }, false);
        m_Window->show();
        m_pDB = m_Window->DatabaseTree().FindItemDB(QStringLiteral("Sample"));
        ASSERT_TRUE(m_pDB);
    }
    void TearDown() override
    {
        // The window goes first, while the driver and the base fixture it relies on still exist.
        // The node pointers held by the fixture dangle from here on.
        m_Window.reset();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }
    // Brings the tree to the state most tests start from: database open, schema known, table and
    // view folders filled. A failed assertion returns from this method only, so a test that must
    // not go on has to ask HasFatalFailure afterwards.
    void Connect()
    {
        ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("Sample"), false, true));
        ASSERT_TRUE(m_Window->ExpandNode(m_pDB->GetTreeNode()));
        TDBTreeNode *pDbNode = m_pDB->GetTreeNode();
        // The database node also has children that are no schemas, such as "ER図" and "お気に入り", so
        // the type of the node's data decides and not its position. The loop ends at the first
        // schema found.
        for (int i = 0; !m_pSchema && i < pDbNode->Count(); ++i)
            if (dynamic_cast<TSqlExItemSC *>(pDbNode->Item(i)->Data()))
                m_pSchema = pDbNode->Item(i);
        ASSERT_TRUE(m_pSchema);
        ASSERT_TRUE(m_Window->ExpandNode(m_pSchema));
        // Object looks for tables and views among the children of these two folders, so both have
        // to be expanded before it is used.
        for (const char *pFolder : { "テーブル", "ビュー" })
            ASSERT_TRUE(m_Window->ExpandNode(Child(m_pSchema, QString::fromUtf8(pFolder))));
    }
    // Gives null when either the folder or the object is missing. The folder caption is read as
    // UTF-8 and the object name as Latin-1, so Japanese text fits only the first argument.
    TDBTreeNode *Object(const char *pFolder, const char *pName)
    {
        return Child(Child(m_pSchema, QString::fromUtf8(pFolder)), QString::fromLatin1(pName));
    }
    // Opens the pop-up over the node as a right click does and answers its
    // visible items; a timer closes it.
    QStringList Popup(TDBTreeNode *pNode)
    {
        // The menu is set up for the selected node and not for the point clicked, so the fixed
        // position passed with the signal below does not matter.
        m_Window->TreeModel().Select(pNode);
        QStringList ssItems;
        // Must be queued before the signal is sent: the open menu runs its own event loop, in
        // which this timer fires, reads the items and closes the menu so that the emit can return.
        // The lambda writes to a local by reference, which works because it runs before this
        // method ends.
        QTimer::singleShot(0, m_Window.get(), [&] {
            auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_EQ(pMenu, m_Window->TreeMenu());
            ssItems = VisibleItems(*pMenu);
            pMenu->close();
        });
        emit m_Window->DatabaseTreeView()->customContextMenuRequested(QPoint(4, 4));
        return ssItems;
    }

    // Owns the window and with it the tree, so the two pointers below are valid only while it
    // lives.
    std::unique_ptr<TfrmSqlEx> m_Window;
    TSqlExItemDB *m_pDB = nullptr;
    // Null until Connect has found the schema; Object depends on it.
    TDBTreeNode *m_pSchema = nullptr;
    TKqConnectionProviderFactory m_PreviousNative;
};

// What follows the open and close entries while the database is not connected. On a connected
// database the same names appear with others between them, so those lists are spelled out
// separately.
const QStringList kAlways { "popmenuDBCopy", "popmenuDBAi", "popmenuDBReload", "popmenuDBAddDatabase",
    "popmenuDBPropertyAndSourceVisible" };

} // namespace

// Works in two phases, first without and then with a connection, and the first has to come first
// because Connect changes what the menu offers. The lists are compared whole, so a new, missing or
// moved menu item fails here.
TEST_F(TreeMenu, ItemsOnEveryKindOfNode)
{
    // The model's own root is not the node wanted; its first child is the one that holds the
    // database nodes.
    TDBTreeNode *pRoot = m_Window->TreeModel().Root()->GetFirstChild();
    TDBTreeNode *pGroup = pRoot->AddChild(QStringLiteral("group"));
    const QStringList ssClosed = QStringList { "popmenuDBOpen off", "popmenuDBClose off" } + kAlways;
    EXPECT_EQ(Popup(pRoot), ssClosed);
    EXPECT_EQ(Popup(pGroup), ssClosed);
    // The caption depends on the node of the last pop-up: a group shows the plain text, while the
    // database node popped up next puts "データベース " in front of it.
    EXPECT_EQ(Caption(*m_Window->TreeMenu(), "popmenuDBOpen"), QStringLiteral("開く(&O)"));
    EXPECT_EQ(Popup(m_pDB->GetTreeNode()), QStringList({ "popmenuDBOpen", "popmenuDBClose off" }) + kAlways);
    EXPECT_EQ(Caption(*m_Window->TreeMenu(), "popmenuDBOpen"), QStringLiteral("データベース を開く(&O)"));
    // Without a connection the caption names no database; after connecting, the same item ends in
    // "- Sample".
    EXPECT_EQ(Caption(*m_Window->TreeMenu(), "popmenuDBTranStartCommit"),
        QStringLiteral("トランザクションの開始/コミット(&T)"));

    Connect();
    TDBTreeNode *pDbNode = m_pDB->GetTreeNode();
    // The common end of the connected lists. The last item shows up only once connected, and is
    // checked because all schemas are being listed.
    const QStringList ssTail { "popmenuDBReload", "popmenuDBAddDatabase", "popmenuDBPropertyAndSourceVisible",
        "popmenuDBEnumAllSchema on" };
    const QStringList ssTable = QStringList { "popmenuDBOpen", "popmenuDBClose off", "popmenuTableWithCondition",
                                    "popmenuDBCopy", "popmenuDBOpenSource", "popmenuTableExportCsv",
                                    "popmenuTableImportCsv", "popmenuDBBatchExport", "popmenuDBBatchImport",
                                    "popmenuDBTableSpecification", "popmenuDBTableSpecificationCSV",
                                    "popmenuDBCreateQuery", "popmenuDBAi", "popmenuDBAddFavorites" }
        + ssTail;
    // The designer item belongs directly after the source item. That one has index 4 in ssTable,
    // so the insertion goes to index 5, in front of the CSV export.
    QStringList ssDesignedTable = ssTable;
    ssDesignedTable.insert(ssTable.indexOf(QStringLiteral("popmenuDBOpenSource")) + 1,
        QStringLiteral("popmenuTableDesigin off"));
    // The nodes are looked up while this table is built, so it has to stand after Connect. Only
    // the database node itself has an enabled close item.
    const std::vector<std::pair<TDBTreeNode *, QStringList>> cases {
        { pDbNode,
            QStringList { "popmenuDBOpen", "popmenuDBClose", "popmenuDBCopy", "popmenuDBOpenSource",
                "popmenuShowOpenTableWindow", "popmenuImportWithCreateTable off", "popmenuDBBatchExport",
                "popmenuDBBatchImport", "popmenuDBTableSpecification", "popmenuDBTableSpecificationCSV",
                "popmenuDBDataPump", "popmenuDBCompareSchema",
                "popmenuDBObjectSource", "popmenuDBAi", "popmenuDBERReverse", "popmenuDBERAssign",
                "popmenuDBTranStartCommit", "popmenuDBReloadCurrent" }
                + ssTail },
        { m_pSchema,
            QStringList { "popmenuDBOpen", "popmenuDBClose off", "popmenuDBChangeCurrentSchema", "popmenuDBCopy",
                "popmenuDBOpenSource", "popmenuDBDataPump", "popmenuDBCompareSchema", "popmenuDBAi",
                "popmenuDBAddFavorites",
                "popmenuDBReloadSchema" }
                + ssTail },
        // SQLite is no designer product: the table's designer item is off,
        // and a view has none.
        { Object("テーブル", "employee"), ssDesignedTable },
        { Object("ビュー", "employee_list"), ssTable },
        { Child(pDbNode, QStringLiteral("ER図")),
            QStringList { "popmenuDBOpen", "popmenuDBClose off", "popmenuDBCopy", "popmenuDBOpenSource", "popmenuDBAi",
                "popmenuDBERAssign" }
                + ssTail },
        { Child(pDbNode, QStringLiteral("お気に入り")),
            QStringList { "popmenuDBOpen", "popmenuDBClose off", "popmenuDBCopy", "popmenuDBOpenSource",
                "popmenuDBAi", "popmenuDBAddFavoritesFile" }
                + ssTail },
    };
    for (const auto &[pNode, ssExpected] : cases) {
        // A failed lookup leaves a null node in the table, and the caption read next would
        // dereference it.
        ASSERT_TRUE(pNode);
        SCOPED_TRACE(pNode->Text().toStdString());
        EXPECT_EQ(Popup(pNode), ssExpected);
    }
    // The loop ended on the favourites node, so the menu has to be opened on the database again
    // before its captions are read.
    Popup(pDbNode);
    EXPECT_EQ(Caption(*m_Window->TreeMenu(), "popmenuDBTranStartCommit"),
        QStringLiteral("トランザクションの開始 - Sample(&T)"));
    EXPECT_EQ(Caption(*m_Window->TreeMenu(), "popmenuDBReloadCurrent"),
        QStringLiteral("データベース情報の再読み込み - Sample"));
    SavePopupShot(*m_Window->TreeMenu(), *m_Window, QStringLiteral("tree-menu-database.png"));
    // The picture is taken of the menu as last set up, so a pop-up on the right node precedes each
    // shot.
    Popup(m_pSchema);
    SavePopupShot(*m_Window->TreeMenu(), *m_Window, QStringLiteral("tree-menu-schema.png"));
    Popup(Object("テーブル", "employee"));
    SavePopupShot(*m_Window->TreeMenu(), *m_Window, QStringLiteral("tree-menu-table.png"));
}

// The steps share one window and one list of messages, so their order counts: message 0 comes from
// the missing source, message 1 from the schema favourite. The closing count of 2 shows that the
// reloads added none.
TEST_F(TreeMenu, CopySourceAndSchemaCommands)
{
    Connect();
    TDBTreeNode *pDbNode = m_pDB->GetTreeNode();
    TDBTreeNode *pRoot = m_Window->TreeModel().Root()->GetFirstChild();
    // This node gets no data item, so its caption is what the copy command has to fall back on.
    TDBTreeNode *pGroup = pRoot->AddChild(QStringLiteral("group"));
    QClipboard *pClipboard = QGuiApplication::clipboard();
    // The ER node without a diagram has an empty item name: nothing copied.
    for (const auto &[pNode, sExpected] : std::vector<std::pair<TDBTreeNode *, QString>> {
             { Object("テーブル", "employee"), QStringLiteral("employee") },
             { pGroup, QStringLiteral("group") },
             { Child(pDbNode, QStringLiteral("ER図")), QStringLiteral("group") } }) {
        // The rows depend on their order. The third expects "group" because the clipboard must
        // still hold what the second row put there.
        m_Window->TreeModel().Select(pNode);
        m_Window->TreeCopyCommand();
        EXPECT_EQ(pClipboard->text(), sExpected);
    }

    // A view's source opens in an editor; an object without source shows
    // the message and opens nothing.
    const int nDocuments = m_Window->TabWindowCount();
    m_Window->TreeModel().Select(Object("ビュー", "employee_list"));
    m_Window->OpenSourceCommand();
    // Asserted because the next line uses the old count as an index: with one tab open before, the
    // new one is at index 1.
    ASSERT_EQ(m_Window->TabWindowCount(), nDocuments + 1);
    EXPECT_EQ(m_Window->TabWindow(nDocuments)->Caption(), QStringLiteral("Source - \"employee_list\""));
    m_Window->TreeModel().Select(Child(pDbNode, QStringLiteral("ER図")));
    m_Window->OpenSourceCommand();
    EXPECT_EQ(m_Window->TabWindowCount(), nDocuments + 1);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("ソースを取得できませんでした。") });

    // A schema favourite: its parent is no database node.
    TKqExConnection *pConnection = m_pDB->Connection();
    // Kept so that the refused change further down can be shown to have left the connection's
    // schema alone.
    const QString sCurrent = pConnection->GetCurrentSchema();
    TDBTreeNode *pFavorite = Child(pDbNode, QStringLiteral("お気に入り"))
                                 ->AddChild(QStringLiteral("other"), kImgSchema,
                                     std::make_unique<TSqlExItemSC>(nullptr, m_Window.get(), QStringLiteral("Sample"),
                                         pConnection, QStringLiteral("other")));
    m_Window->TreeModel().Select(pFavorite);
    m_Window->TreeChangeCurrentSchemaCommand();
    // Reading with value() gives an empty text when there is no second message, so a missing
    // message fails the check instead of running past the list.
    EXPECT_EQ(m_Fake.MessageTexts().value(1), QStringLiteral("Database node not found."));
    EXPECT_EQ(pConnection->GetCurrentSchema(), sCurrent);

    // Reloading the schema rebuilds its folders and marks the current one.
    m_Window->TreeModel().Select(m_pSchema);
    m_Window->ReloadSchemaCommand();
    // m_pSchema is used again after the reload, so the command has to rebuild what is below the
    // node and keep the node itself.
    EXPECT_TRUE(Child(m_pSchema, QStringLiteral("テーブル")));
    // The mark is expected only if the sample's schema is the current one. Names are compared
    // without regard to case.
    if (pConnection->GetCurrentSchema().compare(m_pSchema->Data()->ItemName(), Qt::CaseInsensitive) == 0) {
        EXPECT_EQ(m_pSchema->Data()->GetComment(), QStringLiteral("<カレントスキーマ> "));
    }

    // All schemas off and on again: the database node is rebuilt each time.
    const bool bAll = pConnection->EnumAllSchema();
    // The command toggles the setting, so two runs bring it back to its start: from true it goes
    // to false and then to true. The schema nodes are among the children being rebuilt, so
    // m_pSchema must not be used after this.
    for (const bool bExpected : { !bAll, bAll }) {
        m_Window->TreeModel().Select(pDbNode);
        m_Window->EnumAllSchemaCommand();
        EXPECT_EQ(pConnection->EnumAllSchema(), bExpected);
        EXPECT_TRUE(Child(pDbNode, QStringLiteral("ER図")));
    }
    EXPECT_EQ(m_Fake.MessageTexts().size(), 2);
}

// Three exports go through one scripted dialog to one file: one that works, one that fails while
// reading the table, and one that is cancelled. The last two are judged by comparing the file with
// the bytes the first one left.
TEST_F(TreeMenu, TableExportWritesTheChosenEncodingAndKeepsAnEarlierFileOnFailure)
{
    Connect();
    QTemporaryDir files;
    auto *pDialog = new TScriptedTextDialog();
    // The window takes ownership of the dialog. The raw pointer stays usable for adding choices
    // and reading offers as long as the window keeps this dialog.
    m_Window->CsvSaveDialog.reset(pDialog);
    const QString sFile = files.filePath(QStringLiteral("employee.csv"));
    // One choice is added before each export command. The path is picked independently of the
    // table, which is why department's rows end up in employee.csv.
    pDialog->Choices.push_back(TScriptedTextDialog::TChoice { sFile, QStringLiteral("Shift_JIS") });
    m_Window->TreeModel().Select(Object("テーブル", "department"));
    m_Window->TableExportCsvCommand();
    ASSERT_EQ(pDialog->Offers.size(), 1u);
    // The suggested name comes from the selected node, not from the path the script then chooses.
    EXPECT_EQ(pDialog->Offers[0].sFileName, QStringLiteral("department.csv"));
    const TEncoding *pShiftJis = GetEncodingByName(QStringLiteral("Shift_JIS"));
    ASSERT_TRUE(pShiftJis);
    const QString sText = pShiftJis->GetString(ReadAll(sFile));
    // Decoding with the chosen encoding proves the bytes were written in it, as the Japanese text
    // would not survive otherwise. Numbers are written bare, texts in quotes, and lines end in CR
    // LF.
    EXPECT_TRUE(sText.contains(QStringLiteral("10,\"営業部\",\"東京\"\r\n"))) << sText.toStdString();
    // The setting stores the display name of the encoding and not the short name used to look it
    // up.
    EXPECT_EQ(CreateSettings(ExpImpKeyPath())->ReadString(QStringLiteral("EncodingName"), QString()),
        GetEncodingDisplayName(pShiftJis));

    // The next export offers the stored encoding; a failing one raises and
    // leaves the earlier file as it was.
    TDBTreeNode *pMissing = Child(m_pSchema, QStringLiteral("テーブル"))
                                ->AddChild(QStringLiteral("gone"), kImgTable,
                                    std::make_unique<TSqlExItemTB>(nullptr, m_Window.get(), QStringLiteral("Sample"),
                                        m_pDB->Connection(), QStringLiteral("gone")));
    // The check above found a row in the file, so this copy is not empty and an emptied file would
    // be noticed.
    const QByteArray before = ReadAll(sFile);
    pDialog->Choices.push_back(TScriptedTextDialog::TChoice { sFile, QString() });
    // The node exists only in the tree; the database has no table of that name, so reading it
    // fails.
    m_Window->TreeModel().Select(pMissing);
    EXPECT_ANY_THROW(m_Window->TableExportCsvCommand());
    // The offer is recorded even though the export then fails, because the dialog is shown before
    // the table is read.
    EXPECT_EQ(pDialog->Offers.back().nEncodingIndex, IndexOfEncoding(pShiftJis));
    EXPECT_EQ(ReadAll(sFile), before);
    // Cancelled: nothing written.
    pDialog->Choices.push_back(std::nullopt);
    // A different table is selected, so a write despite the cancelled dialog would change the
    // file's content.
    m_Window->TreeModel().Select(Object("テーブル", "employee"));
    m_Window->TableExportCsvCommand();
    EXPECT_EQ(ReadAll(sFile), before);
}

namespace {

// Adds nothing, but gives the server test a suite of its own: the tests of one suite must share
// one fixture class, and this one does not need the SQLite set-up.
class TreeMenuPg : public MainWindowServerFixture
{
};

} // namespace

// Checks that names are quoted when the export builds its query. PostgreSQL folds unquoted names
// to lower case, so "Id" would not be found, and "select" is a reserved word.
TEST_F(TreeMenuPg, TableExportOrdersByAMixedCaseKey)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg);
    // The process id keeps runs that share a server apart: process 4711 works on TreeExport_4711.
    const QString sTable = QStringLiteral("TreeExport_%1").arg(QCoreApplication::applicationPid());
    // A connection apart from the window's, used to create, fill and drop the table.
    const auto Check = Outside(sDefinition);
    Check->ExecuteSQL(QStringLiteral("create table \"%1\" (\"Id\" int primary key, \"select\" text)").arg(sTable));
    // Inserted in descending order, so that output in insertion order would differ from the
    // expected order by key.
    Check->ExecuteSQL(QStringLiteral("insert into \"%1\" values (2, 'b'), (1, 'a')").arg(sTable));
    TfrmSqlEx &Window = StartWindow({ { QStringLiteral("pg"), sDefinition } }, {}, true);
    TSqlExItemDB *pDB = Window.DatabaseTree().FindItemDB(QStringLiteral("pg"));
    ASSERT_TRUE(Window.ExpandNode(pDB->GetTreeNode()));
    // Only the table part is quoted, as in public."TreeExport_4711", because only it has
    // upper-case letters.
    const QString sFullName = QStringLiteral("public.\"%1\"").arg(sTable);
    TDBTreeNode *pNode = pDB->GetTreeNode()->AddChild(sTable, kImgTable,
        std::make_unique<TSqlExItemTB>(nullptr, &Window, QStringLiteral("pg"), pDB->Connection(), sFullName));
    QTemporaryDir files;
    auto *pDialog = new TScriptedTextDialog();
    Window.CsvSaveDialog.reset(pDialog);
    const QString sFile = files.filePath(QStringLiteral("out.csv"));
    pDialog->Choices.push_back(TScriptedTextDialog::TChoice { sFile, QStringLiteral("UTF-8N") });
    Window.TreeModel().Select(pNode);
    Window.TableExportCsvCommand();
    // Dropped before the checks, so that a failed assertion below does not leave the table on the
    // server.
    Check->ExecuteSQL(QStringLiteral("drop table \"%1\"").arg(sTable));
    ASSERT_EQ(pDialog->Offers.size(), 1u);
    // The quotes of the full name are left out of the suggested file name, since Windows does not
    // allow them there.
    EXPECT_EQ(pDialog->Offers[0].sFileName, QStringLiteral("public.") + sTable + QStringLiteral(".csv"));
    EXPECT_EQ(QString::fromUtf8(ReadAll(sFile)), QStringLiteral("\"Id\",\"select\"\r\n1,\"a\"\r\n2,\"b\"\r\n"));
}

// Calls the seven CSV writers directly, without menu or dialog, and compares the header line of
// each file. Only the column list is also checked for a data row.
TEST_F(TreeMenu, TableInformationCsvMembersWriteTheirFiles)
{
    Connect();
    // An assertion that failed inside Connect has only left Connect, so the test has to stop
    // itself here before it uses the nodes.
    ASSERT_FALSE(HasFatalFailure());
    TKqExConnection &connection = *m_pDB->Connection();
    TNamedList tables;
    tables.AddObject(Object("テーブル", "employee")->Data()->ItemName(), nullptr);
    QTemporaryDir files;
    using TWriter = void (TfrmSqlEx::*)(
        TKqExConnection &, const TNamedList &, const QString &, TDBCommentMode, const TEncoding *);
    const struct
    {
        // The writers share one signature, so a pointer to member lets a single loop call them
        // all.
        TWriter Writer;
        const char *pHeader;
    } cases[] = {
        { &TfrmSqlEx::OutputTableTableInfoCSV, "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,LOGICAL_NAME,TABLE_TYPE,DESCRIPTION,TAG" },
        { &TfrmSqlEx::OutputTableColumnInfoCSV,
            "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,LOGICAL_NAME,ORDINAL_POSITION,COLUMN_DEFAULT,IS_NULLABLE,"
            "DATA_TYPE,KEY_POSITION,DESCRIPTION" },
        { &TfrmSqlEx::OutputTableIndexInfoCSV,
            "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,INDEX_NAME,COLUMNS,IS_PRIMARY_KEY,UNIQUE,CREATE_OPTION" },
        { &TfrmSqlEx::OutputTableConstraintsInfoCSV,
            "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,CONSTRAINT_NAME,CONSTRAINT_TYPE,CONSTRAINT_CONTENTS" },
        { &TfrmSqlEx::OutputTableFkInfoCSV,
            "CONSTRAINT_CATALOG,CONSTRAINT_SCHEMA,CONSTRAINT_NAME,TABLE_SCHEMA,TABLE_NAME,COLUMNS,CARDINARITY,"
            "REFERENCED_TABLE_SCHEMA,REFERENCED_TABLE_NAME,REFERENCED_COLUMNS,UPDATE_RULE,DELETE_RULE" },
        { &TfrmSqlEx::OutputTableTriggerInfoCSV,
            "TRIGGER_CATALOG,TRIGGER_SCHEMA,TRIGGER_NAME,EVENT_MANIPULATION,EVENT_OBJECT_CATALOG,EVENT_OBJECT_SCHEMA,"
            "EVENT_OBJECT_TABLE,ACTION_ORDER,ACTION_CONDITION,ACTION_ORIENTATION,ACTION_TIMING,"
            "ACTION_REFERENCE_OLD_TABLE,ACTION_REFERENCE_NEW_TABLE,ACTION_REFERENCE_OLD_ROW,"
            "ACTION_REFERENCE_NEW_ROW,CREATED,UPDATE_COLUMN_NAMES" },
        { &TfrmSqlEx::OutputTableRDBMSInfoCSV,
            "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,PROPERTIE_NAME,PROPERTIE_VALUE" },
    };
    int n = 0;
    for (const auto &c : cases) {
        // Files are numbered by their place in the table above, so f1.csv is the second entry, the
        // column list. The check after the loop relies on that place.
        const QString sFile = files.filePath(QStringLiteral("f%1.csv").arg(n++));
        (m_Window.get()->*c.Writer)(connection, tables, sFile, cmLNameAndComment, GetEncodingByName(QStringLiteral("UTF-8N")));
        const QByteArray text = ReadAll(sFile);
        // Compares raw bytes from the start of the file, so a byte order mark or a different line
        // end after the header would fail.
        EXPECT_TRUE(text.startsWith(QByteArray(c.pHeader) + "\r\n")) << c.pHeader;
    }
    // The columns of the sample's table are listed under its name.
    EXPECT_TRUE(ReadAll(files.filePath(QStringLiteral("f1.csv"))).contains(",employee,")) << "columns";
}

// Expects rows of the form "Name=Value" with the provider in front. The place of the option is
// left open.
TEST_F(TreeMenu, SQLiteDatabaseNodeListsItsProviderThenItsOptions)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    m_Window->findChild<QTabWidget *>(QStringLiteral("pageObjectInfo"))->setCurrentIndex(0);
    // The expansion's move of the selection to the current schema is done.
    QTest::qWait(100);
    // Selected only after the wait above, because the delayed move to the current schema would
    // otherwise replace this selection.
    m_Window->TreeModel().Select(m_pDB->GetTreeNode());
    m_Window->ShowObjectInfo(true);
    const QStringList ssRows = m_Window->findChild<TValueListEditor *>(QStringLiteral("vlstObjectProperties"))->Strings();
    // Guards the access to the first row and asks for at least one option besides the provider.
    ASSERT_GE(ssRows.size(), 2);
    EXPECT_EQ(ssRows.first(), QStringLiteral("ProviderName=SQLite"));
    EXPECT_TRUE(ssRows.contains(QStringLiteral("UseUnicode=True"))) << ssRows.join(u' ').toStdString();
}
