/*
 * Tests the statement dialog inside the main window, against a PostgreSQL server. The fixture
 * creates a schema with one table, registers the server as a data source, opens it in the window
 * and finds the table's node in the tree. One test goes through the tree's context menu to a new
 * editor, the other through a drop on an existing editor, and that one also runs the generated
 * statements. Menus and dialogs block their caller, so each answer is scheduled on a timer before
 * the call that opens them.
 */
#include "core/DataSet.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "dbtools/frmCreateSQL.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/SqlQueryFormat.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/ShellFixture.h"
#include "shell/SqlExItem.h"
#include "shell/frmLogin.h"
#include "shell/frmSqlEx.h"
#include "sql/KqExParameters.h"
#include "sql/SqlTextQueries.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

// The main window of the workspace "Dev" with a PostgreSQL database "pg"
// holding, in a schema of the test's own, emp: a key, a second index with a
// descending column, and comments.
class CreateSqlMainWindow : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Set after the base fixture, and ending in the same workspace name, Dev, that Start
        // passes on the command line.
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
        // The previous provider is kept so that TearDown can put it back; the registration is
        // global.
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        // Each test gets a schema of its own. The name is in lower case because PostgreSQL folds
        // unquoted names that way, and TableNode compares the tree's text with it exactly.
        m_sSchema = QStringLiteral("velq_csql_")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
    }
    void TearDown() override
    {
        if (m_pConnection)
            m_pConnection->ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
        m_Window.reset();
        QApplication::processEvents();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }

    // Prepares the server and the window; each test calls it first, as the rest relies on m_Window
    // and m_pConnection. It returns void because the ASSERT macros need that.
    void Start(const velqtest::TServerInfo &Server)
    {
        const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server);
        {
            // A separate connection, confined to this block, so the table exists before the window
            // reads the catalog.
            TKqExConnection setup;
            setup.SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + sDefinition);
            setup.Connect();
            // The drop comes first, so a schema left by an aborted run does not make the create
            // fail. The descending index column and the comments are what the dialog is later
            // expected to show.
            for (const QString &sSql : {
                     QStringLiteral("drop schema if exists %1 cascade"),
                     QStringLiteral("create schema %1"),
                     QStringLiteral("create table %1.emp (id integer primary key, name text, hired date)"),
                     QStringLiteral("create index emp_name on %1.emp (name desc, id)"),
                     QStringLiteral("comment on table %1.emp is 'Employees'"),
                     QStringLiteral("comment on column %1.emp.id is 'Employee no'"),
                     QStringLiteral("comment on column %1.emp.name is 'Name'"),
                 })
                setup.ExecuteSQL(sSql.arg(m_sSchema));
        }
        WriteDataSource(
            QStringLiteral("pg"), QStringLiteral("__ConnectionType=Internal;SavePassword=True;") + sDefinition);
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        // The document types are registered before the database is opened and before any editor is
        // asked for.
        RegisterSqlQueryDocument(*m_Window);
        RegisterDbToolsWindows(*m_Window);
        m_Window->resize(1200, 760);
        m_Window->show();
        QApplication::processEvents();
        GlobalOption().GenTempSaveLoadSession = false;
        // Answers the login form at once; a real one would block the test.
        m_Window->OnShowLoginForm = [](TfrmLogin &) {
            return int(mrOk);
        };
        ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("pg"), false, false));
        m_pConnection = m_Window->GetConnection(QStringLiteral("pg"));
        ASSERT_NE(m_pConnection, nullptr);
    }

    // The node of the test's table, found by expanding only the test's schema.
    TDBTreeNode *TableNode()
    {
        // A depth-first walk with its own stack. It returns null when the table is not found,
        // which the callers check.
        std::vector<TDBTreeNode *> pending { m_Window->TreeModel().Root() };
        while (!pending.empty()) {
            TDBTreeNode *pNode = pending.back();
            pending.pop_back();
            if (dynamic_cast<TSqlExItemTB *>(pNode->Data()) && pNode->Text().contains(QLatin1String("emp")))
                return pNode;
            // Other schemas are passed over before they are expanded, so their contents are never
            // loaded and a table with a similar name there cannot match.
            if (dynamic_cast<TSqlExItemSC *>(pNode->Data()) && pNode->Text() != m_sSchema)
                continue;
            // Children are loaded on demand, so a node has to be expanded before its count is
            // read.
            if (pNode->HasChildren() && !pNode->Expanded())
                m_Window->ExpandNode(pNode);
            for (int i = 0; i < pNode->Count(); ++i)
                pending.push_back(pNode->Item(i));
        }
        return nullptr;
    }

    // Runs Work on the statement dialog once it is shown modally.
    void OnDialog(const std::function<void(TfrmCreateSQL &)> &Work)
    {
        // The timer keeps firing inside the dialog's own event loop. It looks every 10 ms, as the
        // moment the dialog appears is not known beforehand.
        auto *pPoll = new QTimer(m_Window.get());
        QObject::connect(pPoll, &QTimer::timeout, m_Window.get(), [pPoll, Work] {
            auto *pDialog = qobject_cast<TfrmCreateSQL *>(QApplication::activeModalWidget());
            if (!pDialog)
                return;
            // The timer is stopped before Work runs, so events processed inside Work cannot start
            // it a second time. deleteLater only schedules the deletion, so the call to stop is
            // still valid.
            pPoll->deleteLater();
            pPoll->stop();
            Work(*pDialog);
        });
        pPoll->start(10);
    }

    // The combos as opening fills them: the empty entry, then the key and
    // the second index; entry 1 chosen.
    static void ExpectIndexEntries(TfrmCreateSQL &Dialog)
    {
        QStringList ssWhere;
        QStringList ssOrder;
        for (int i = 0; i < Dialog.cbWhereColumns->count(); ++i)
            ssWhere << Dialog.cbWhereColumns->itemText(i);
        for (int i = 0; i < Dialog.cbOrderBy->count(); ++i)
            ssOrder << Dialog.cbOrderBy->itemText(i);
        // The condition list drops the direction and the sort list keeps it: the index on name
        // desc, id gives "name,id" in one and "name desc,id" in the other.
        EXPECT_EQ(ssWhere, (QStringList { QString(), QStringLiteral("id"), QStringLiteral("name,id") }));
        EXPECT_EQ(ssOrder, (QStringList { QString(), QStringLiteral("id"), QStringLiteral("name desc,id") }));
        EXPECT_EQ(Dialog.cbWhereColumns->currentIndex(), 1);
        EXPECT_EQ(Dialog.cbOrderBy->currentIndex(), 1);
        EXPECT_EQ(Dialog.ltColumns->count(), 3);
    }

    // Saves a picture only when the variable names a directory, so an ordinary run writes no file.
    static void SaveShot(QWidget &Widget, const QString &sFileName)
    {
        const QString sDir = qEnvironmentVariable("VELQ_SHOT_DIR");
        if (!sDir.isEmpty()) {
            EXPECT_TRUE(Widget.grab().save(sDir + u'/' + sFileName));
        }
    }

    std::unique_ptr<TfrmSqlEx> m_Window;
    // Obtained from the window and not owned here; it must not be used after m_Window is reset.
    TKqExConnection *m_pConnection = nullptr;
    QString m_sSchema;
    TKqConnectionProviderFactory m_PreviousNative;
};

} // namespace

// The tree's "SQLの生成..." on a table node: the dialog, then a new SQL
// editor on the connection with the formatted statements.
TEST_F(CreateSqlMainWindow, TreeCommandOpensAnEditorWithTheStatements)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Start(pg);
    TDBTreeNode *pNode = TableNode();
    ASSERT_NE(pNode, nullptr);
    // The menu command works on the selected node, so the selection is made before the menu is
    // requested.
    m_Window->TreeModel().Select(pNode);
    const QString sTable = pNode->Data()->ItemName();
    const int nDocuments = m_Window->TabWindowCount();

    QString sDialogSql;
    // Queued before the menu is requested, because the pop-up blocks in its own event loop, and
    // that loop is what runs this function.
    QTimer::singleShot(0, m_Window.get(), [&] {
        auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(pMenu);
        // The action is looked up first and triggered only after the menu has been closed, so the
        // dialog does not open under a pop-up.
        QAction *pItem = pMenu->findChild<QAction *>(QStringLiteral("popmenuDBCreateQuery"));
        pMenu->close();
        ASSERT_TRUE(pItem);
        EXPECT_EQ(pItem->text(), QStringLiteral("SQLの生成..."));
        OnDialog([&](TfrmCreateSQL &Dialog) {
            EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("SQLを作成 - ") + sTable);
            ExpectIndexEntries(Dialog);
            Dialog.txTableAlias->setText(QStringLiteral("e"));
            SaveShot(Dialog, QStringLiteral("create-sql.png"));
            Dialog.btOk->click();
            // The text is copied out while the dialog still exists; btOk has just filled it.
            sDialogSql = Dialog.SQL;
        });
        pItem->trigger();
    });
    emit m_Window->DatabaseTreeView()->customContextMenuRequested(QPoint(4, 4));

    // The new document comes last, so the old count is also its index below.
    ASSERT_EQ(m_Window->TabWindowCount(), nDocuments + 1) << m_Fake.MessageTexts().join(u'\n').toStdString();
    auto *pEditor = qobject_cast<TfrmSqlQuery *>(m_Window->TabWindow(nDocuments));
    ASSERT_NE(pEditor, nullptr);
    // The formatted text counts as a change: the caption marks it.
    EXPECT_EQ(pEditor->windowTitle(), QStringLiteral("Query - ") + sTable + QStringLiteral(" *"));
    EXPECT_EQ(pEditor->TabConnection(), m_pConnection);
    EXPECT_TRUE(
        sDialogSql.startsWith(QStringLiteral("--*DataTitle 'Employees'\r\n--*CaptionFromComment\r\nSELECT e.id")))
        << sDialogSql.toStdString();
    // The editor holds the text as the formatter lays it out.
    EXPECT_EQ(pEditor->memoSql->text(), TfrmSqlQuery::FormatSql(sDialogSql, m_pConnection));
    // Shows that the formatter really changed the text; otherwise the comparison above would hold
    // even without formatting.
    EXPECT_NE(pEditor->memoSql->text(), sDialogSql);
}

// The drop pop-up's "SQL文の貼り付け(&S)..." shows the same dialog; the
// four statements it writes run on the server with bound parameters, with
// either marker.
TEST_F(CreateSqlMainWindow, DropPopupStatementsRunWithBoundParameters)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Start(pg);
    TDBTreeNode *pNode = TableNode();
    ASSERT_NE(pNode, nullptr);
    const QString sTable = pNode->Data()->ItemName();
    auto *pEditor = qobject_cast<TfrmSqlQuery *>(m_Window->NewSqlEditor(m_pConnection));
    ASSERT_NE(pEditor, nullptr);
    // The pop-up after the drop is replaced by nothing, so the drop returns at once. The test
    // triggers the menu's action itself further down.
    pEditor->OnPopupMenu = [](QMenu &, const QPoint &) {
    };
    QMimeData mime;
    // The node travels as its address written in decimal, which works only within one process and
    // while the tree keeps the node.
    mime.setData(QStringLiteral("application/x-velq-dbtreenode"), QByteArray::number(quintptr(pNode)));
    QWidget *pViewport = pEditor->memoSql->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pViewport, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pViewport, &drop);

    // While a statement runs, the catalog refuses: the error reaches the
    // caller before the dialog shows.
    bool bRunEnded = false;
    // Keeps the connection busy for about a second. The callback records the end in a local
    // variable, which the loop below waits on.
    m_pConnection->ExecuteSQLAsync(QStringLiteral("select pg_sleep(1)"), nullptr,
        [&](TKqExConnection &, std::int32_t, const QString &, std::unique_ptr<TDataSet>, quint32, quint32) {
            bRunEnded = true;
        });
    {
        // A dialog that showed after all is closed, so the test cannot hang.
        QTimer::singleShot(3000, m_Window.get(), [] {
            if (QWidget *pModal = QApplication::activeModalWidget())
                pModal->close();
        });
        TfrmCreateSQL busy(nullptr);
        EXPECT_THROW(busy.ShowModalEx(m_pConnection, sTable), TKqDBException);
        EXPECT_FALSE(busy.isVisible());
    }
    // Events are pumped until the statement has ended, because the dialog cannot read the catalog
    // while the connection is busy. The limit of 20 seconds keeps a lost callback from hanging the
    // test.
    QElapsedTimer timer;
    timer.start();
    while (!bRunEnded && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(bRunEnded);

    // The order matters at the end: the second pass leaves @ as the stored marker, which the
    // settings check expects.
    for (const bool bAtmark : { false, true }) {
        SCOPED_TRACE(bAtmark ? "@" : ":");
        QString sSql;
        OnDialog([&](TfrmCreateSQL &Dialog) {
            ExpectIndexEntries(Dialog);
            // The three kinds are ticked in each pass, as a new dialog starts with only SELECT
            // checked.
            for (QCheckBox *pKind : { Dialog.ckSqlInsert, Dialog.ckSqlUpdate, Dialog.ckSqlDelete })
                pKind->setChecked(true);
            Dialog.txTableAlias->setText(QStringLiteral("e"));
            (bAtmark ? Dialog.rbParamMaker_Atmark : Dialog.rbParamMaker_Collon)->setChecked(true);
            Dialog.btOk->click();
            sSql = Dialog.SQL;
        });
        // Emptied so that the DELETE found below comes from this pass and not from the one before.
        pEditor->memoSql->setText(QString());
        // Returns only after the function queued by OnDialog has pressed OK, so sSql is filled by
        // the next line.
        pEditor->popmenuDropTable_SqlStatement->trigger();
        QApplication::processEvents();
        ASSERT_FALSE(sSql.isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
        EXPECT_TRUE(pEditor->memoSql->text().contains(QLatin1String("DELETE"), Qt::CaseInsensitive));

        // The statements in the order a row needs them: in, read, change, out.
        QStringList ssStatements = sSql.split(QStringLiteral("; "));
        ASSERT_EQ(ssStatements.size(), 4);
        ssStatements.move(1, 0);
        const QVariantMap values { { QStringLiteral("id"), 7 }, { QStringLiteral("name"), QStringLiteral("Ann") },
            { QStringLiteral("hired"), QDate(2024, 4, 1) } };
        for (int i = 0; i < ssStatements.size(); ++i) {
            QString sStatement = ssStatements[i];
            if (bAtmark) {
                EXPECT_FALSE(sStatement.contains(QLatin1String(":id")));
                // The expression below looks for a colon, so the @ form is converted first, using
                // the quoting rules of this connection.
                sStatement = ConvertAtParamToColon(sStatement, SqlFormatQuoteRules(m_pConnection));
            }
            TKqExParameters params;
            const QRegularExpression marker(QStringLiteral(":(\\w+)"));
            for (auto it = marker.globalMatch(sStatement); it.hasNext();) {
                const QString sName = it.next().captured(1);
                // The types follow the three columns of the table: id is an integer, hired is a
                // date, and name is text.
                const TFieldType type = sName == QLatin1String("id") ? ftInteger
                    : sName == QLatin1String("hired")                ? ftDate
                                                                     : ftString;
                // A name that occurs more than once in a statement is added only once.
                if (!params.ParamByName(sName))
                    params.AddParam(sName, type, 0, values.value(sName), pdInput);
            }
            if (sStatement.contains(QLatin1String("SELECT "))) {
                const std::unique_ptr<TDataSet> rows = m_pConnection->CreateResultSet(sStatement, &params);
                EXPECT_EQ(rows->RecordCount(), 1) << sStatement.toStdString();
            } else {
                // The result is the number of rows affected; 1 shows that the bound values matched
                // exactly the inserted row.
                EXPECT_EQ(m_pConnection->ExecuteSQL(sStatement, &params), 1) << sStatement.toStdString();
            }
        }
    }
    // The choices were kept; the statement kinds too, though never read back.
    const std::unique_ptr<TSettings> settings = CreateSettings(TfrmCreateSQL::SettingsKey(), false);
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("ParameterMarker"), -1), 1);
    EXPECT_TRUE(settings->ReadBool(QStringLiteral("CreateSqlDelete"), false));
    // A fresh dialog takes the marker from the settings but starts with its own default kinds, so
    // DELETE is unticked although it was stored as true.
    TfrmCreateSQL again(nullptr);
    EXPECT_TRUE(again.rbParamMaker_Atmark->isChecked());
    EXPECT_TRUE(again.ckSqlSelect->isChecked());
    EXPECT_FALSE(again.ckSqlDelete->isChecked());
}
