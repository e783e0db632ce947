/*
 * Runs the table designer inside a real main window against PostgreSQL, MariaDB, SQLite and
 * Firebird, then asks the server what the run left. The fixture's Start opens the window on one
 * connection and keeps m_pConnection, m_sDatabase and m_sSchema for the helpers; OpenTable finds a
 * table in the tree and triggers the pop-up's item. Answers to message boxes are queued in m_Fake
 * before a run is triggered, because the boxes come up within that call. What a test creates on a
 * shared server is listed in m_ssCleanUp and dropped in TearDown while the connection still
 * exists.
 */
#include "core/MessageBoxFlags.h"
#include "core/SecureRandom.h"
#include "db/connection/KqExConnection.h"
#include "dbtools/frDesignTableOption.h"
#include "dbtools/frmDesignTable.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/MainWindowServerFixture.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FirebirdTestDatabase.h"
#include "support/TestServers.h"
#include "ui/components/CtrlGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

// The table design window as the main window opens it from the Database menu
// and the tree's pop-up, on the throwaway servers: what it loads, what it
// checks and what its runs leave behind.

namespace {

// The second message of a successful run; the first is the confirmation.
const QString kSucceeded = QStringLiteral("テーブル構造の変更に成功しました。");

class DesignTableMainWindow : public MainWindowServerFixture
{
protected:
    // The order matters. The clean-up statements need the connection, which comes from the main
    // window, so they run before the base class takes the window down. The Firebird database goes
    // last, when nothing is connected to it any more.
    void TearDown() override
    {
        for (const QString &sSql : m_ssCleanUp) {
            // Each statement has its own try block, so one that fails does not keep the later ones
            // from running.
            try {
                if (m_pConnection)
                    m_pConnection->ExecuteSQL(sSql);
            } catch (const std::exception &) {
                // Never made.
            }
        }
        MainWindowServerFixture::TearDown();
        m_Firebird.reset();
    }
    void Start(const QString &sName, const QString &sDefinition)
    {
        StartWindow({ { sName, sDefinition } }, [](TfrmSqlEx &Window) {
            // Failed runs and the DDL button open their script in a query editor, so that document
            // type is registered along with the design window.
            RegisterSqlQueryDocument(Window);
            RegisterDbToolsWindows(Window);
            Window.resize(1200, 760);
        });
        // The pointer is borrowed from the main window and is valid only as long as that window
        // lives.
        m_pConnection = m_Window->GetConnection(sName);
        ASSERT_NE(m_pConnection, nullptr);
        m_sDatabase = sName;
        SelectDatabase();
    }
    // PostgreSQL with a schema of the test's own holding org, emp (3 rows)
    // and task; false when the server is missing.
    bool StartPostgreSQL()
    {
        // A missing server counts as a failure only where servers are required. Otherwise the
        // caller gets false and returns early, and the test passes without having checked
        // anything.
        const auto pg = velqtest::FindServer(velqtest::kPostgres);
        if (!pg) {
            if (velqtest::ServersRequired())
                ADD_FAILURE() << "test server missing";
            return false;
        }
        Start(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *pg));
        // The random suffix keeps runs that share a server out of each other's schema.
        m_sSchema = QStringLiteral("dt_") + QString::number(SecureRandom(1 << 30));
        // Queued before the schema is created, so a set-up that breaks off halfway is cleaned up
        // too. Cascade takes the tables, the view and the trigger function along.
        m_ssCleanUp << QStringLiteral("drop schema %1 cascade").arg(m_sSchema);
        const QString S = m_sSchema;
        // The order follows the references: org before emp, emp before task, the function before
        // its trigger. Each "%1" becomes the schema name. The odd names are deliberate: "Code" and
        // "FkOrg" need quotes to keep their case, and "1ck" begins with a digit.
        for (const QString &sSql : {
                 QStringLiteral("create schema %1"),
                 QStringLiteral("create table %1.org (id integer primary key, name text)"),
                 QStringLiteral("create table %1.emp (id integer not null, \"Code\" varchar(10) default 'x' not null, "
                                "org_id integer, boss_id integer, price numeric(10,2), "
                                "constraint emp_pk primary key (id), constraint emp_code_uq unique (\"Code\"), "
                                "constraint ck_price check (price > 0), constraint \"1ck\" check (price < 100000), "
                                "constraint \"FkOrg\" foreign key (org_id) references %1.org(id) on delete cascade, "
                                "constraint fk_boss foreign key (boss_id) references %1.emp(id))"),
                 QStringLiteral("create index emp_org_ix on %1.emp(org_id)"),
                 QStringLiteral("alter table %1.emp set (fillfactor=70)"),
                 QStringLiteral("comment on table %1.emp is 'employees'"),
                 QStringLiteral("comment on column %1.emp.price is 'the price'"),
                 QStringLiteral("create table %1.task (id integer primary key, "
                                "emp_id integer constraint fk_task_emp references %1.emp(id))"),
                 QStringLiteral("create view %1.emp_view as select id from %1.emp"),
                 QStringLiteral("create function %1.trg_f() returns trigger language plpgsql as "
                                "'begin return new; end'"),
                 QStringLiteral("create trigger emp_trg before insert on %1.emp for each row execute function "
                                "%1.trg_f()"),
                 QStringLiteral("insert into %1.org values (1, 'a'), (2, 'b')"),
                 QStringLiteral("insert into %1.emp values (1, 'A', 1, null, 10), (2, 'B', 2, 1, 20), "
                                "(3, 'C', 1, 1, 30)"),
                 QStringLiteral("insert into %1.task values (1, 2)") })
            m_pConnection->ExecuteSQL(sSql.arg(S));
        return true;
    }
    // Puts the selection back on the database node, from where the tests use the Database menu to
    // create a table.
    void SelectDatabase()
    {
        m_Window->TreeModel().Select(m_Window->DatabaseTree().FindItemDB(m_sDatabase)->GetTreeNode());
    }
    // The first node below pNode that Match accepts, expanding on the way;
    // only the test's schema is opened.
    TDBTreeNode *Find(TDBTreeNode *pNode, const std::function<bool(TDBTreeNode &)> &Match, int nDepth)
    {
        // The match is tried before the depth is checked, so nodes at the last level are still
        // compared. With a depth of 7 from the root, nodes up to seven levels below it can be
        // found.
        if (Match(*pNode))
            return pNode;
        // A schema node with another name ends the search in that branch before it is expanded,
        // which saves loading foreign schemas on a shared server. The comparison ignores case.
        if (nDepth == 0
            || (dynamic_cast<TSqlExItemSC *>(pNode->Data())
                && pNode->Text().compare(m_sSchema, Qt::CaseInsensitive) != 0))
            return nullptr;
        // Expanding can add children, so Count() is read after it.
        if (pNode->HasChildren() && !pNode->Expanded())
            m_Window->ExpandNode(pNode);
        for (int i = 0; i < pNode->Count(); ++i) {
            if (TDBTreeNode *pFound = Find(pNode->Item(i), Match, nDepth - 1))
                return pFound;
        }
        return nullptr;
    }
    // Selects the table node of that name (as the item names it).
    bool SelectTable(const QString &sItemName)
    {
        TDBTreeNode *pNode = Find(
            m_Window->TreeModel().Root(),
            [&](TDBTreeNode &Node) {
                auto *pItem = dynamic_cast<TSqlExItemTB *>(Node.Data());
                // The same table can also hang under the favourites; those nodes are passed over
                // so that the one in the schema is selected.
                return pItem && !pItem->IsFavorites() && pItem->ItemName() == sItemName;
            },
            7);
        if (!pNode)
            return false;
        m_Window->TreeModel().Select(pNode);
        return true;
    }
    // The pop-up's rules for the selected node; the item when it is shown.
    QAction *TreeItem(const char *pName)
    {
        // Applies the pop-up's rules to the current selection, so it has to run before visibility
        // is read. A hidden item comes back as null, while a visible but disabled one is returned;
        // the SQLite test depends on that difference.
        m_Window->popmenuDBPopup();
        auto *pMenu = m_Window->findChild<QMenu *>(QStringLiteral("popmenuDB"));
        QAction *pAction = pMenu ? pMenu->findChild<QAction *>(QLatin1String(pName)) : nullptr;
        return pAction && pAction->isVisible() ? pAction : nullptr;
    }
    QAction *MenuItem(const char *pName)
    {
        // Updates the menu's state first. Unlike TreeItem this returns hidden or disabled actions
        // as well, so the caller checks isEnabled() itself.
        m_Window->menuDBClick();
        return m_Window->findChild<QAction *>(QLatin1String(pName));
    }
    TfrmDesignTable *DesignWindow() const
    {
        // Searches from the last tab backwards, so with two design windows open the one in the
        // later tab is returned.
        for (int i = m_Window->TabWindowCount() - 1; i >= 0; --i) {
            if (auto *pDesign = qobject_cast<TfrmDesignTable *>(m_Window->TabWindow(i)))
                return pDesign;
        }
        return nullptr;
    }
    // Opens the window on a table through the tree's pop-up.
    TfrmDesignTable *OpenTable(const QString &sItemName)
    {
        // Failures are recorded here with their reason and null is returned, so a caller has to
        // check the pointer before using it.
        if (!SelectTable(sItemName)) {
            ADD_FAILURE() << "no node " << sItemName.toStdString();
            return nullptr;
        }
        QAction *pItem = TreeItem("popmenuTableDesigin");
        if (!pItem || !pItem->isEnabled()) {
            ADD_FAILURE() << "no designer item";
            return nullptr;
        }
        pItem->trigger();
        return DesignWindow();
    }
    // Runs the window's DDL, confirming it, and expects the success.
    void RunAndSucceed(TfrmDesignTable &Window)
    {
        // Dropping earlier calls makes the positions count from this run: 0 is the confirmation, 1
        // the result.
        m_Fake.MessageBoxCalls.clear();
        m_Fake.Answers = { IDOK, IDOK };
        Window.menuDesignTableRun->trigger();
        ASSERT_EQ(m_Fake.MessageTexts().size(), 2) << m_Fake.MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(m_Fake.MessageTexts().at(1), kSucceeded);
    }
    QList<TfrmSqlQuery *> Editors() const { return m_Window->findChildren<TfrmSqlQuery *>(); }
    // Puts the schema in place of each "%1" and gives the query's single value as text.
    QString Q1(const QString &sSql) { return m_pConnection->Query1(sSql.arg(m_sSchema)); }
    static QStringList Row(TCtrlGrid *pGrid, int nRow)
    {
        // Column 0 holds the row number and is left out, so list position 0 is grid column 1.
        QStringList ss;
        for (int c = 1; c < pGrid->ColCount(); ++c)
            ss << pGrid->Cells(c, nRow);
        return ss;
    }
    static int FindRow(TCtrlGrid *pGrid, const QString &sName)
    {
        // Compares column 1 exactly, case included, from row 1 on. As row 0 is the header, a hit
        // is always above 0 and -1 means the name is not there.
        for (int r = 1; r < pGrid->RowCount(); ++r)
            if (pGrid->Cells(1, r) == sName)
                return r;
        return -1;
    }
    static void Shot(QWidget &Window, const char *pszName)
    {
        // Pictures are saved only when the variable names a directory; in an ordinary run this
        // does nothing.
        const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (!sScreens.isEmpty()) {
            EXPECT_TRUE(Window.grab().save(sScreens + u'/' + QLatin1String(pszName)));
        }
    }

    // Not owned. A test that destroys the main window itself has to set this to null, or TearDown
    // would use a dangling pointer.
    TKqExConnection *m_pConnection = nullptr;
    QString m_sDatabase;
    // Also steers Find, which opens no schema node except the one with this name.
    QString m_sSchema;
    QStringList m_ssCleanUp;
    // Has to outlive the connection to its file, hence a fixture member and not a local of the
    // test.
    std::unique_ptr<velqtest::TFirebirdTestDatabase> m_Firebird;
};

} // namespace

// A table loads as its catalog says: key positions from 1, defaults, the
// comments, "org." + the quoted name to carry over, the key's index left
// out, a unique constraint once and as type 2, no check named from a digit,
// foreign keys both ways (the table's key on itself only among its own) and
// the trigger's source. The view has no designer item.
TEST_F(DesignTableMainWindow, PostgreSQLTableLoadsFromTheTreesPopup)
{
    if (!StartPostgreSQL())
        return;
    ASSERT_TRUE(SelectTable(m_sSchema + QStringLiteral(".emp_view")));
    // Null here means that the item is hidden for a view, not merely disabled.
    EXPECT_EQ(TreeItem("popmenuTableDesigin"), nullptr);

    TfrmDesignTable *pWindow = OpenTable(m_sSchema + QStringLiteral(".emp"));
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->Mode(), dmModify);
    EXPECT_EQ(pWindow->GetWindowType(), QStringLiteral("design table"));
    EXPECT_EQ(pWindow->Caption(), QStringLiteral("テーブル設計（再作成） - ") + m_sSchema + QStringLiteral(".emp"));
    EXPECT_EQ(pWindow->cmbSchemaList->currentText(), m_sSchema);
    EXPECT_EQ(pWindow->txTableName->text(), QStringLiteral("emp"));
    EXPECT_EQ(pWindow->txTableComment->text(), QStringLiteral("employees"));
    EXPECT_EQ(pWindow->txPkName->text(), QStringLiteral("emp_pk"));
    EXPECT_FALSE(pWindow->ckTemporary->isEnabled());

    TCtrlGrid *pColumns = pWindow->gridColumns;
    // The header and the five columns id, Code, org_id, boss_id and price.
    ASSERT_EQ(pColumns->RowCount(), 6);
    // Column 4 holds the position in the key, 5 the default, 7 the comment and 8 the value to
    // carry over. The "org" in column 8 is the alias a rebuild gives the old table, here emp; it
    // has nothing to do with the test's own table org.
    EXPECT_EQ(Row(pColumns, 1),
        (QStringList { QStringLiteral("id"), QStringLiteral("integer"), QStringLiteral("1"), QStringLiteral("1"),
            QString(), QString(), QString(), QStringLiteral("org.id") }));
    // The name cell keeps the plain mixed-case name, while the carry-over expression two lines
    // further on has to quote it to be valid SQL.
    EXPECT_EQ(pColumns->Cells(1, 2), QStringLiteral("Code"));
    // Only the beginning is compared, because PostgreSQL reports such a default with a type cast
    // behind it.
    EXPECT_TRUE(pColumns->Cells(5, 2).startsWith(QLatin1String("'x'"))) << pColumns->Cells(5, 2).toStdString();
    EXPECT_EQ(pColumns->Cells(8, 2), QStringLiteral("org.\"Code\""));
    EXPECT_EQ(pColumns->Cells(4, 2), QString());
    EXPECT_EQ(pColumns->Cells(7, 5), QStringLiteral("the price"));
    EXPECT_EQ(pColumns->Cells(0, 5), QStringLiteral("5"));

    TCtrlGrid *pIndex = pWindow->gridIndex;
    EXPECT_EQ(FindRow(pIndex, QStringLiteral("emp_pk")), -1);
    const int nUnique = FindRow(pIndex, QStringLiteral("emp_code_uq"));
    ASSERT_GT(nUnique, 0);
    EXPECT_EQ(pIndex->Cells(2, nUnique), QStringLiteral("2"));
    // PostgreSQL backs a unique constraint with an index of the same name, so it could be listed
    // twice. The loop counts the rows to show that it is not.
    int nUniqueRows = 0;
    for (int r = 1; r < pIndex->RowCount(); ++r)
        nUniqueRows += pIndex->Cells(1, r) == QLatin1String("emp_code_uq") ? 1 : 0;
    EXPECT_EQ(nUniqueRows, 1);
    const int nIndex = FindRow(pIndex, QStringLiteral("emp_org_ix"));
    ASSERT_GT(nIndex, 0);
    // Type 0 is the plain index, against type 2 for the unique constraint above.
    EXPECT_EQ(Row(pIndex, nIndex),
        (QStringList { QStringLiteral("emp_org_ix"), QStringLiteral("0"), QStringLiteral("org_id"), QString() }));

    ASSERT_EQ(pWindow->gridCheck->RowCount(), 2);
    EXPECT_EQ(pWindow->gridCheck->Cells(1, 1), QStringLiteral("ck_price"));

    TCtrlGrid *pFk = pWindow->gridFk;
    // Constraint names in this grid are already quoted where they need it, so the search text
    // contains the quotes.
    const int nFkOrg = FindRow(pFk, QStringLiteral("\"FkOrg\""));
    ASSERT_GT(nFkOrg, 0);
    // Column 5 is the delete rule. The foreign key has no update rule of its own, and that cell
    // stays empty.
    EXPECT_EQ(Row(pFk, nFkOrg),
        (QStringList { QStringLiteral("\"FkOrg\""), QStringLiteral("org_id"), m_sSchema + QStringLiteral(".org"),
            QStringLiteral("id"), QStringLiteral("CASCADE"), QString() }));
    EXPECT_GT(FindRow(pFk, QStringLiteral("fk_boss")), 0);
    TCtrlGrid *pFkPk = pWindow->gridFkPk;
    // The header and fk_task_emp. The key fk_boss, by which emp refers to itself, would make a
    // third row if it were listed here too.
    ASSERT_EQ(pFkPk->RowCount(), 2);
    // Seen from emp: its own column comes first, then the referring table and that table's column.
    // The two rule columns are left out of the comparison.
    EXPECT_EQ(Row(pFkPk, 1).mid(0, 4),
        (QStringList { QStringLiteral("fk_task_emp"), QStringLiteral("id"), m_sSchema + QStringLiteral(".task"),
            QStringLiteral("emp_id") }));

    ASSERT_EQ(pWindow->listTrigger->count(), 1);
    ASSERT_EQ(pWindow->TriggerSources().size(), 1);
    EXPECT_TRUE(pWindow->TriggerSources().at(0).startsWith(QLatin1String("CREATE TRIGGER emp_trg")))
        << pWindow->TriggerSources().at(0).toStdString();
    auto *pFrame = qobject_cast<TfrDesignTableOption_PostgreSQL *>(pWindow->OptionFrameWidget());
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->txFillfactor->text(), QStringLiteral("70"));
    // The table lies in the default tablespace, so the box stays empty and the clause below names
    // none.
    EXPECT_EQ(pFrame->cmbTableSpace->currentText(), QString());
    // Clauses from the frame break their lines with single CRs.
    EXPECT_EQ(pWindow->OptionFrame()->GetOuterOption(), QStringLiteral("  with (\r    fillfactor=70\r  )\r"));

    Shot(*m_Window, "designtable-columns.png");
    pWindow->pageMain->setCurrentWidget(pWindow->sheetIndex);
    Shot(*m_Window, "designtable-index.png");
    pWindow->pageMain->setCurrentWidget(pWindow->sheetOption);
    Shot(*m_Window, "designtable-option.png");
    pWindow->pageMain->setCurrentWidget(pWindow->sheetTrigger);
    pWindow->listTrigger->setCurrentRow(0);
    // Selecting a row in code does not emit itemClicked, and it is the click that loads the source
    // into the editor.
    emit pWindow->listTrigger->itemClicked(pWindow->listTrigger->item(0));
    EXPECT_TRUE(pWindow->memoTrigger->isEnabled());
    EXPECT_EQ(pWindow->memoTrigger->text(), pWindow->TriggerSources().at(0));
    Shot(*m_Window, "designtable-trigger.png");
}

// A rebuild keeps the rows, the keys on both sides (a mixed-case one too),
// the trigger and the comments, and turns the window to the new table.
TEST_F(DesignTableMainWindow, PostgreSQLRebuildKeepsRowsAndKeys)
{
    if (!StartPostgreSQL())
        return;
    TfrmDesignTable *pWindow = OpenTable(m_sSchema + QStringLiteral(".emp"));
    ASSERT_NE(pWindow, nullptr);
    // A column more, filled from an expression over the old table.
    TCtrlGrid *pColumns = pWindow->gridColumns;
    // The header, the five existing columns and the new one in row 6.
    pColumns->SetRowCount(7);
    // The expression is evaluated for each old row, so the row with id 2 gets "n2", which is
    // checked after the rebuild.
    for (const auto &[nCol, sText] : std::initializer_list<std::pair<int, QString>> {
             { 1, QStringLiteral("note") }, { 2, QStringLiteral("text") }, { 8, QStringLiteral("'n' || org.id") } })
        pColumns->SetCells(nCol, 6, sText);
    // A trigger left without a source would be lost: the run asks first.
    pWindow->pageMain->setCurrentWidget(pWindow->sheetTrigger);
    pWindow->listTrigger->setCurrentRow(0);
    emit pWindow->listTrigger->itemClicked(pWindow->listTrigger->item(0));
    const QString sSource = pWindow->memoTrigger->text();
    pWindow->memoTrigger->setText(QString());
    // OK to the rebuild, then Cancel to the question about the trigger. With exactly two messages
    // there was no success message, so the run ended at the question.
    m_Fake.Answers = { IDOK, IDCANCEL };
    pWindow->menuDesignTableRun->trigger();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2) << m_Fake.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(m_Fake.MessageTexts().at(1),
        QStringLiteral("次のトリガーはソースを取得できないため、テーブルの再作成で失われます。よろしいですか？\r\r")
            + m_sSchema + QStringLiteral(".emp_trg"));
    // With its source back the trigger can be made again and the question does not return, so the
    // next run has two messages, the second being the success.
    pWindow->memoTrigger->setText(sSource);
    m_Fake.MessageBoxCalls.clear();

    m_Fake.Answers = { IDOK, IDOK };
    pWindow->menuDesignTableRun->trigger();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2) << m_Fake.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(m_Fake.MessageTexts().at(0).startsWith(QStringLiteral("テーブル構造を変更（削除して再作成）")))
        << m_Fake.MessageTexts().at(0).toStdString();
    // The view on the table is named, and made again.
    EXPECT_TRUE(m_Fake.MessageTexts().at(0).endsWith(
        QStringLiteral("\r\r次のオブジェクトはテーブルに依存しているため、削除して再作成されます。\r") + m_sSchema
        + QStringLiteral(".emp_view")))
        << m_Fake.MessageTexts().at(0).toStdString();
    // The flags also carry the button set, so the icon bits are masked out before comparing.
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(0).nFlags & MB_ICONMASK, int(MB_ICONWARNING));
    EXPECT_EQ(m_Fake.MessageTexts().at(1), kSucceeded);
    // The view can be queried and sees all three rows, which shows that it was made again over the
    // new table.
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from %1.emp_view")), QStringLiteral("3"));
    EXPECT_EQ(pWindow->Mode(), dmModify);
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from %1.emp")), QStringLiteral("3"));
    EXPECT_EQ(Q1(QStringLiteral("select note from %1.emp where id = 2")), QStringLiteral("n2"));
    // All six names have to be there after the rebuild. 'FkOrg' is compared with its capitals, so
    // lost quoting would make the count 5, and fk_task_emp belongs to task, which shows that keys
    // from other tables were restored.
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from pg_constraint c join pg_namespace n on n.oid = c.connamespace "
                                "where n.nspname = '%1' and c.conname in ('FkOrg', 'fk_boss', 'fk_task_emp', "
                                "'emp_pk', 'emp_code_uq', 'ck_price')")),
        QStringLiteral("6"));
    // The cast resolves the name to the table that now bears it, so a trigger on any other table
    // would not count.
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from pg_trigger where tgname = 'emp_trg' and tgrelid = "
                                "'%1.emp'::regclass")),
        QStringLiteral("1"));
    EXPECT_EQ(Q1(QStringLiteral("select obj_description('%1.emp'::regclass, 'pg_class')")), QStringLiteral("employees"));
    // The fill factor came from the option frame, so this follows the value from the catalog
    // through the frame and back to the catalog.
    EXPECT_EQ(Q1(QStringLiteral("select array_to_string(reloptions, ',') from pg_class where oid = '%1.emp'::regclass")),
        QStringLiteral("fillfactor=70"));
}

// A run that copies no rows says how many it would lose; Cancel runs
// nothing. A failing index does not stop the run: the summary, then the
// script with its separators, the run from the caret on and the error above
// the statement.
TEST_F(DesignTableMainWindow, PostgreSQLLostRowsAreAskedForAndAFailingIndexIsReported)
{
    if (!StartPostgreSQL())
        return;
    TfrmDesignTable *pWindow = OpenTable(m_sSchema + QStringLiteral(".org"));
    ASSERT_NE(pWindow, nullptr);
    // With no carry-over value in any row there is nothing to copy, so the two rows of org would
    // be lost; the question has to contain that 2.
    for (int r = 1; r < pWindow->gridColumns->RowCount(); ++r)
        pWindow->gridColumns->SetCells(8, r, QString());
    m_Fake.Answers = { IDOK, IDCANCEL };
    pWindow->menuDesignTableRun->trigger();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2);
    EXPECT_TRUE(m_Fake.MessageTexts().at(1).contains(QLatin1String(" 2 "))) << m_Fake.MessageTexts().at(1).toStdString();
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from %1.org")), QStringLiteral("2"));

    // A new table whose index takes a name the schema has already.
    SelectDatabase();
    QAction *pCreate = MenuItem("menuDBCreateTable");
    ASSERT_NE(pCreate, nullptr);
    ASSERT_TRUE(pCreate->isEnabled());
    pCreate->trigger();
    TfrmDesignTable *pNew = DesignWindow();
    ASSERT_NE(pNew, nullptr);
    // DesignWindow looks from the last tab on; this makes sure that it found the new window and
    // not the one for org.
    ASSERT_NE(pNew, pWindow);
    EXPECT_EQ(pNew->Mode(), dmCreate);
    EXPECT_EQ(pNew->gridColumns->ColCount(), 8);
    pNew->cmbSchemaList->setCurrentText(m_sSchema);
    pNew->txTableName->setText(QStringLiteral("newt"));
    pNew->gridColumns->SetCells(1, 1, QStringLiteral("id"));
    pNew->gridColumns->SetCells(2, 1, QStringLiteral("integer"));
    // In PostgreSQL tables and indexes share one set of names within a schema. The existing table
    // org therefore makes this index fail, while the table itself can be created.
    pNew->gridIndex->SetCells(1, 1, QStringLiteral("org"));
    pNew->gridIndex->SetCells(3, 1, QStringLiteral("id"));
    const int nEditors = int(Editors().size());
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK, IDOK };
    pNew->menuDesignTableRun->trigger();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2) << m_Fake.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(m_Fake.MessageTexts().at(0), QStringLiteral("テーブルを作成してよろしいですか？"));
    // The summary of a run that went to its end with errors, in place of the success message.
    EXPECT_TRUE(m_Fake.MessageTexts().at(1).startsWith(QStringLiteral("DDLの実行がすべて終了しましたが")))
        << m_Fake.MessageTexts().at(1).toStdString();
    // The table exists although its index failed, so the window now edits it in modify mode, and
    // the query below finds it empty.
    EXPECT_EQ(pNew->Mode(), dmModify);
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from %1.newt")), QStringLiteral("0"));
    ASSERT_EQ(int(Editors().size()), nEditors + 1);
    TfrmSqlQuery *pEditor = Editors().last();
    EXPECT_EQ(pEditor->RunOption(), roCaretAfter);
    EXPECT_EQ(pEditor->SqlSeparator(), mssSlash);
    QString sText = pEditor->memoSql->text();
    // CRLF has to be replaced before the single CR. The other way round, each CRLF would become
    // two line breaks and the line offsets below would be wrong.
    sText.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const QStringList ssLines = sText.split(u'\n');
    const qsizetype nStatement = ssLines.indexOf(QStringLiteral("create index org on ") + m_sSchema
        + QStringLiteral(".newt(id)"));
    // The lines one and two above the statement are read next. The check also catches -1, which is
    // what indexOf gives when the statement is missing.
    ASSERT_GT(nStatement, 2) << sText.toStdString();
    EXPECT_EQ(ssLines.at(nStatement - 2), QStringLiteral("-- ↓このSQLでエラーが発生しました。"));
    EXPECT_TRUE(ssLines.at(nStatement - 1).startsWith(QStringLiteral("/* エラーメッセージ : ")))
        << ssLines.at(nStatement - 1).toStdString();
    // The separator stands alone on the line after the statement, in keeping with the editor's
    // mssSlash setting.
    EXPECT_EQ(ssLines.at(nStatement + 1), QStringLiteral("/"));
}

// A bad type: a rebuild leaves the old table and only asks whether to show
// the DDL; a creation shows the error with the statement and no script. A
// name taken for the temporary table stops the generation.
TEST_F(DesignTableMainWindow, PostgreSQLStopsReportWhatIsLeft)
{
    if (!StartPostgreSQL())
        return;
    TfrmDesignTable *pWindow = OpenTable(m_sSchema + QStringLiteral(".org"));
    ASSERT_NE(pWindow, nullptr);
    // Row 2 is the column name of org and cell 2 its type, so creating the new table is the step
    // that fails.
    pWindow->gridColumns->SetCells(2, 2, QStringLiteral("no_such_type"));
    const int nEditors = int(Editors().size());
    m_Fake.Answers = { IDOK, IDNO };
    pWindow->menuDesignTableRun->trigger();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2) << m_Fake.MessageTexts().join(u'|').toStdString();
    // The new table is first built as "$$org". PostgreSQL does not allow an unquoted name to begin
    // with a dollar sign, hence the quotes in the message.
    EXPECT_TRUE(m_Fake.MessageTexts().at(1).startsWith(
        QStringLiteral("テーブル構造の変更中にエラーが発生しました。DDLを表示しますか？\r\r・エラーが発生した処理: "
                       "新テーブルの作成 - ")
        + m_sSchema + QStringLiteral(".\"$$org\"\r\r")))
        << m_Fake.MessageTexts().at(1).toStdString();
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(1).nFlags & MB_TYPEMASK, int(MB_YESNO));
    // The answer was No, so no script was opened.
    EXPECT_EQ(int(Editors().size()), nEditors);
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from %1.org")), QStringLiteral("2"));
    // Counts the tables left under a temporary name; the old table must still be there with its
    // two rows.
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from pg_tables where schemaname = '%1' and tablename like '$$%'")),
        QStringLiteral("0"));
    // A stop after the new table was made leaves no temporary table either.
    pWindow->gridColumns->SetCells(2, 2, QStringLiteral("text"));
    // The type is valid again but the carry-over expression is not, so the new table is created
    // and the run stops at the copying insert.
    pWindow->gridColumns->SetCells(8, 2, QStringLiteral("org.no_such_column"));
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK, IDYES };
    pWindow->menuDesignTableRun->trigger();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2) << m_Fake.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(m_Fake.MessageTexts().at(1).contains(QStringLiteral("no_such_column")));
    // Yes: the script, with the statement that stopped the run selected.
    ASSERT_EQ(int(Editors().size()), nEditors + 1);
    TfrmSqlQuery *pEditor = Editors().last();
    EXPECT_EQ(pEditor->RunOption(), roCaretAfter);
    const QString sSelected = pEditor->memoSql->SelText();
    EXPECT_TRUE(sSelected.startsWith(QStringLiteral("insert into ") + m_sSchema + QStringLiteral(".\"$$org\"")))
        << sSelected.toStdString();
    // The second "org" is the alias to which the carry-over expressions refer.
    EXPECT_TRUE(sSelected.endsWith(QStringLiteral(" from ") + m_sSchema + QStringLiteral(".org org")))
        << sSelected.toStdString();
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from pg_tables where schemaname = '%1' and tablename like '$$%'")),
        QStringLiteral("0"));
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from %1.org")), QStringLiteral("2"));

    // A plain generation runs the whole script.
    m_Fake.MessageBoxCalls.clear();
    // Generating the DDL asks nothing and runs nothing; it adds one more editor to the one opened
    // by the Yes above.
    QTest::mouseClick(pWindow->btDDL, Qt::LeftButton);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'|').toStdString();
    ASSERT_EQ(int(Editors().size()), nEditors + 2);
    // A script made by request is to run from its beginning, whereas the script of a stopped run
    // starts at the caret.
    EXPECT_EQ(Editors().last()->RunOption(), roAll);
    EXPECT_TRUE(Editors().last()->memoSql->text().contains(QStringLiteral("のレイアウト変更")));

    // Generating probes the temporary name.
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1.\"$$org\" (id integer)").arg(m_sSchema));
    m_Fake.MessageBoxCalls.clear();
    QTest::mouseClick(pWindow->btDDL, Qt::LeftButton);
    ASSERT_EQ(m_Fake.MessageTexts().size(), 1);
    EXPECT_EQ(m_Fake.MessageTexts().at(0),
        QStringLiteral("テンポラリとして利用するテーブル名がすでに存在します。DDLを生成できません - ") + m_sSchema
            + QStringLiteral(".\"$$org\""));

    SelectDatabase();
    MenuItem("menuDBCreateTable")->trigger();
    TfrmDesignTable *pNew = DesignWindow();
    ASSERT_NE(pNew, pWindow);
    pNew->cmbSchemaList->setCurrentText(m_sSchema);
    pNew->txTableName->setText(QStringLiteral("badt"));
    pNew->gridColumns->SetCells(1, 1, QStringLiteral("id"));
    pNew->gridColumns->SetCells(2, 1, QStringLiteral("no_such_type"));
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK };
    pNew->menuDesignTableRun->trigger();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2);
    const QString sReport = m_Fake.MessageTexts().at(1);
    // The text for a creation differs from the one for a rebuild: it offers no script and includes
    // the failing statement itself.
    EXPECT_TRUE(sReport.startsWith(QStringLiteral("テーブル構造の作成中にエラーが発生しました。\r\r")));
    EXPECT_TRUE(sReport.contains(QLatin1String("no_such_type"))) << sReport.toStdString();
    // The statement comes last, its line breaks as single CRs.
    EXPECT_TRUE(sReport.endsWith(
        QStringLiteral("\r\rcreate table ") + m_sSchema + QStringLiteral(".badt (\r  id no_such_type\r)\r")))
        << QString(sReport).replace(u'\r', QLatin1String("<CR>")).toStdString();
    EXPECT_EQ(int(Editors().size()), nEditors + 2);
    // Nothing was created, so the window stays in create mode and the user can correct the type
    // and run again.
    EXPECT_EQ(pNew->Mode(), dmCreate);
}

// A validation fault brings its page and cell forward with the message and
// runs nothing; on a read-only connection the run does nothing; a catalog
// error while opening leaves no window.
TEST_F(DesignTableMainWindow, FaultsAndReadOnlyRunNothing)
{
    if (!StartPostgreSQL())
        return;
    TfrmDesignTable *pWindow = OpenTable(m_sSchema + QStringLiteral(".org"));
    ASSERT_NE(pWindow, nullptr);
    pWindow->gridIndex->SetCells(1, 1, QStringLiteral("ix"));
    // The column list is checked entry by entry: id exists, so the message names only nosuch.
    pWindow->gridIndex->SetCells(3, 1, QStringLiteral("id, nosuch"));
    // Starting from the trigger page makes the jump to the index page visible.
    pWindow->pageMain->setCurrentWidget(pWindow->sheetTrigger);
    m_Fake.Answers = { IDOK };
    pWindow->menuDesignTableRun->trigger();
    // The single message is the fault, so the checks come before the confirmation and no question
    // follows.
    ASSERT_EQ(m_Fake.MessageTexts().size(), 1);
    EXPECT_EQ(m_Fake.MessageTexts().at(0),
        QStringLiteral("インデックスで指定されたカラムはカラム一覧に存在しません。 - 1 行目(nosuch)"));
    EXPECT_EQ(pWindow->pageMain->currentWidget(), pWindow->sheetIndex);
    EXPECT_EQ(pWindow->gridIndex->Row(), 1);
    EXPECT_EQ(pWindow->gridIndex->Col(), 3);
    pWindow->close();
    // Lets the closing finish before the same table is opened again.
    QApplication::processEvents();

    m_pConnection->SetIsReadOnly(true);
    TfrmDesignTable *pReadOnly = OpenTable(m_sSchema + QStringLiteral(".org"));
    ASSERT_NE(pReadOnly, nullptr);
    // The table can still be looked at on a read-only connection; only running is off. The menu
    // action is triggered separately, since the state of the button says nothing about it.
    EXPECT_FALSE(pReadOnly->btRun->isEnabled());
    m_Fake.MessageBoxCalls.clear();
    pReadOnly->menuDesignTableRun->trigger();
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    // Has to be switched back, because TearDown drops the schema over this same connection.
    m_pConnection->SetIsReadOnly(false);
    pReadOnly->close();
    QApplication::processEvents();

    ASSERT_TRUE(SelectTable(m_sSchema + QStringLiteral(".org")));
    const int nWindows = m_Window->TabWindowCount();
    // The item is fetched before the connection is reserved, so that the failure comes from
    // opening the window and not from the pop-up.
    QAction *pItem = TreeItem("popmenuTableDesigin");
    ASSERT_NE(pItem, nullptr);
    {
        // The reservation lasts to the end of the block. While it is held the window cannot read
        // the catalog, which is the error wanted here.
        const TKqBusyReservation busy = m_pConnection->ReserveBusy();
        pItem->trigger();
    }
    QApplication::processEvents();
    // Counted after the event loop has run, so a window that is only waiting to be deleted would
    // not distort the number.
    EXPECT_EQ(m_Window->TabWindowCount(), nWindows);
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
}

// Esc while the rebuild waits for a lock stops it: the old table stays and
// the question of the stop comes.
TEST_F(DesignTableMainWindow, EscStopsTheRun)
{
    if (!StartPostgreSQL())
        return;
    TfrmDesignTable *pWindow = OpenTable(m_sSchema + QStringLiteral(".org"));
    ASSERT_NE(pWindow, nullptr);
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // The lock has to be held by another session, since a session does not wait for its own locks.
    // An access exclusive lock conflicts with every other use of the table, reading included.
    const auto locker = Outside(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    locker->BeginTrans();
    locker->ExecuteSQL(QStringLiteral("lock table %1.org in access exclusive mode").arg(m_sSchema));
    m_Fake.Answers = { IDOK, IDNO };
    // Esc once the run waits for the lock.
    QTimer poll;
    // The run is started by a call that returns only at its end, so Esc has to come from a timer
    // firing while the run waits. The poll asks pg_locks over the locking session, which is idle
    // and free to answer.
    QObject::connect(&poll, &QTimer::timeout, m_Window.get(), [&] {
        if (locker->Query1(QStringLiteral("select count(*) from pg_locks where not granted and relation = "
                                          "'%1.org'::regclass")
                    .arg(m_sSchema))
            != QLatin1String("0")) {
            // The timer is stopped before the key is sent, so that Esc goes out once.
            poll.stop();
            QTest::keyClick(m_Window.get(), Qt::Key_Escape);
        }
    });
    poll.start(100);
    pWindow->menuDesignTableRun->trigger();
    // Has to come before the row count at the end, which would otherwise wait for the same lock.
    locker->RollbackTrans();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2) << m_Fake.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(m_Fake.MessageTexts().at(1).startsWith(
        QStringLiteral("テーブル構造の変更中にエラーが発生しました。DDLを表示しますか？")));
    EXPECT_EQ(Q1(QStringLiteral("select count(*) from %1.org")), QStringLiteral("2"));
}

// MariaDB: the key's PRIMARY index gives no row and the key-name box is off;
// the engines are those the server supports, the collations all of them.
TEST_F(DesignTableMainWindow, MariaDBLoadsWithoutThePrimaryIndex)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // Set before the connection is opened, so the window loads with foreign keys turned on.
    GlobalOption().MySqlUsingForeignKey = true;
    Start(QStringLiteral("my"), velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my));
    const QString sTable = QStringLiteral("dt_") + QString::number(SecureRandom(1 << 30));
    // There is no schema of the test's own here. The index and the trigger belong to the table, so
    // dropping it removes everything.
    m_ssCleanUp << QStringLiteral("drop table ") + sTable;
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (id int primary key, name varchar(20), "
                                             "unique key %1_uq (name)) engine=InnoDB")
                                  .arg(sTable));
    m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 values (1, 'a'), (2, 'b')").arg(sTable));
    m_pConnection->ExecuteSQL(QStringLiteral("create trigger %1_trg before insert on %1 for each row "
                                             "set new.name = coalesce(new.name, 'none')")
                                  .arg(sTable));
    const QString sDatabase = m_pConnection->Query1(QStringLiteral("select database()"));
    // Find is limited to this name; the database takes the place of the schema in the tree.
    m_sSchema = sDatabase;
    // The tree names the table with its database in schema mode.
    m_Window->ReloadDB();
    // Without a schema list the tree shows the bare table name, otherwise database and table
    // together. The server's setting decides which, so the test asks the connection.
    const QString sItem
        = m_pConnection->CreateSchemaList().isEmpty() ? sTable : m_pConnection->SafedFullObjectName(sDatabase, sTable);
    TfrmDesignTable *pWindow = OpenTable(sItem);
    ASSERT_NE(pWindow, nullptr);
    ASSERT_EQ(pWindow->listTrigger->count(), 1);
    EXPECT_TRUE(pWindow->TriggerSources().at(0).contains(QStringLiteral("coalesce(new.name, 'none')")));
    // MySQL and MariaDB call every primary key PRIMARY, so a name could not be kept.
    EXPECT_FALSE(pWindow->txPkName->isEnabled());
    EXPECT_EQ(FindRow(pWindow->gridIndex, QStringLiteral("PRIMARY")), -1);
    auto *pFrame = qobject_cast<TfrDesignTableOption_MySQL *>(pWindow->OptionFrameWidget());
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->cmbEngine->currentText(), QStringLiteral("InnoDB"));
    const auto engines = m_pConnection->CreateResultSet(QStringLiteral("show engines"));
    int nSupported = 0;
    // Each engine whose support is anything but NO adds one, so YES and DEFAULT both count.
    for (; !engines->Eof(); engines->Next())
        nSupported += engines->FieldByName(QStringLiteral("Support"))->AsString().compare(
                          QLatin1String("NO"), Qt::CaseInsensitive) != 0;
    // The box has one entry more than there are supported engines, and the collation box is
    // likewise one longer than the catalog's list.
    EXPECT_EQ(pFrame->cmbEngine->count(), nSupported + 1);
    EXPECT_EQ(pFrame->cmbCollate->count(),
        m_pConnection->Query1(QStringLiteral("select count(*) from information_schema.collations")).toInt() + 1);
    EXPECT_FALSE(pFrame->cmbCollate->currentText().isEmpty());

    RunAndSucceed(*pWindow);
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from ") + sTable), QStringLiteral("2"));
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from information_schema.triggers where "
                                                   "event_object_table = '%1'")
                                        .arg(sTable)),
        QStringLiteral("1"));
}

// SQLite has no designer in the menu; Firebird rebuilds on the base frame.
TEST_F(DesignTableMainWindow, SQLiteHasNoDesignerAndFirebirdRebuilds)
{
    {
        // The directory lives as long as this block, so the window that has the file open is
        // destroyed before the block ends.
        QTemporaryDir dir;
        Start(QStringLiteral("lite"),
            QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + dir.filePath(QStringLiteral("t.sqlite3")));
        QAction *pCreate = MenuItem("menuDBCreateTable");
        ASSERT_NE(pCreate, nullptr);
        EXPECT_FALSE(pCreate->isEnabled());
        m_pConnection->ExecuteSQL(QStringLiteral("create table t1 (id integer)"));
        m_pConnection->ExecuteSQL(QStringLiteral("insert into t1 values (1)"));
        // The body contains a semicolon of its own, so the trigger's source has to be handled as
        // one statement. Its update matches no row and leaves the data alone.
        m_pConnection->ExecuteSQL(
            QStringLiteral("create trigger t1_trg after insert on t1 begin update t1 set id = id where 0; end"));
        m_Window->ReloadDB();
        // The name of the tree's schema node for SQLite, which Find needs in order to go below it.
        m_sSchema = QStringLiteral("<default>");
        ASSERT_TRUE(SelectTable(QStringLiteral("\"t1\"")));
        QAction *pDesign = TreeItem("popmenuTableDesigin");
        // The item is shown but disabled, while for a PostgreSQL view it is hidden.
        ASSERT_NE(pDesign, nullptr);
        EXPECT_FALSE(pDesign->isEnabled());
        // Opened as the table editor opens it, the rebuild keeps rows and
        // trigger.
        auto *pLite = qobject_cast<TfrmDesignTable *>(m_Window->OpenDesignTable(m_pConnection, QStringLiteral("t1")));
        ASSERT_NE(pLite, nullptr);
        ASSERT_EQ(pLite->listTrigger->count(), 1);
        RunAndSucceed(*pLite);
        EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from t1")), QStringLiteral("1"));
        EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from sqlite_master where type = 'trigger'")),
            QStringLiteral("1"));
        // Destroys the window, and with it the connection to the file, so the directory can be
        // removed and Start can open a second window.
        m_Window.reset();
        QApplication::processEvents();
        // The connection went with the window; Start sets the pointer again for Firebird.
        m_pConnection = nullptr;
    }
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    // Firebird folds unquoted names to upper case, so the table is opened as EMP below and the
    // trigger is looked up as EMP_BI.
    const char *const setup[] = { "create table emp (id integer not null primary key, name varchar(20))",
        "insert into emp values (1, 'a')", "insert into emp values (2, 'b')",
        "create trigger emp_bi for emp before insert as begin end" };
    m_Firebird = std::make_unique<velqtest::TFirebirdTestDatabase>(fb.Value(QStringLiteral("dir")),
        fb.Host() + u'/' + QString::number(fb.Port()) + u':', fb.User(), fb.Password(), std::begin(setup),
        std::end(setup));
    Start(QStringLiteral("fb"),
        QLatin1String("ProviderName=Interbase;Database=") + m_Firebird->File() + QLatin1String(";UserName=")
            + fb.User() + QLatin1String(";Password=") + fb.Password() + QLatin1String(";ServerName=") + fb.Host()
            + QLatin1String(";Port=") + QString::number(fb.Port()));
    auto *pWindow = qobject_cast<TfrmDesignTable *>(m_Window->OpenDesignTable(m_pConnection, QStringLiteral("EMP")));
    ASSERT_NE(pWindow, nullptr);
    // The class is compared exactly, since a qobject_cast to the base would also accept a frame
    // derived from it.
    EXPECT_EQ(pWindow->OptionFrameWidget()->metaObject(), &TfrDesignTableOption_Base::staticMetaObject);
    ASSERT_EQ(pWindow->gridColumns->RowCount(), 3);
    ASSERT_EQ(pWindow->listTrigger->count(), 1);
    RunAndSucceed(*pWindow);
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from emp")), QStringLiteral("2"));
    // Trigger type 1 is "before insert" in Firebird's catalog, so the count shows that the trigger
    // kept its timing and belongs to the new table.
    EXPECT_EQ(m_pConnection->Query1(
                  QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_name = 'EMP_BI' and "
                                 "rdb$trigger_type = 1 and rdb$relation_name = 'EMP'")),
        QStringLiteral("1"));
    EXPECT_EQ(pWindow->Mode(), dmModify);
}
