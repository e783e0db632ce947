/*
 * Tests the database tree's favourites and table history and the object pane against real servers.
 * The fixture makes a schema of its own through a second connection, opens the main window on the
 * same server and expands the tree down to the tables. Tests then select a node, trigger an item
 * of its pop-up by name and compare three places: the tree, the stored settings and the questions
 * asked. The pane tests select nodes and read the properties, source and notes shown. The last two
 * start without that schema and check that driver rows reveal no password.
 */
#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "settings/Settings.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/DocumentStub.h"
#include "core/VelqError.h"
#include "shell/ObjectInfo.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/odbc/KqOdbcConnectionProvider.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ValueListEditor.h"

#include "MainWindowServerFixture.h"
#include "support/LogCapture.h"
#include "support/PopupShot.h"
#include "support/TestServers.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Finds a child by its text, with or without a logical name behind it: "orders" matches "orders"
// and "orders (受注)" but not "orders2". The first match wins. A null parent gives null, so calls
// can be nested without a check in between.
TDBTreeNode *Child(TDBTreeNode *pParent, const QString &sText)
{
    for (int i = 0; pParent && i < pParent->Count(); ++i)
        if (pParent->Item(i)->Text() == sText || pParent->Item(i)->Text().startsWith(sText + QStringLiteral(" (")))
            return pParent->Item(i);
    return nullptr;
}

// The children's texts in tree order; a null folder gives an empty list.
QStringList Texts(const TDBTreeNode *pFolder)
{
    QStringList ss;
    for (int i = 0; pFolder && i < pFolder->Count(); ++i)
        ss << pFolder->Item(i)->Text();
    return ss;
}

// An open dialog answering one file.
class TAnsweringOpenDialog : public TOpenTextFileDialog
{
public:
    // Left empty, it makes Execute return false, as when the user cancels.
    QString sAnswer;
    bool Execute(QWidget *) override
    {
        FileName = sAnswer;
        return !sAnswer.isEmpty();
    }
};

// A PostgreSQL database "pg" with a schema of two tables (one with a
// comment), connected in the main window and opened down to its tables.
class Favorites : public MainWindowServerFixture
{
protected:
    // Uses ASSERT, which leaves only this function, so a caller must test HasFatalFailure() before
    // it goes on with the nodes set here.
    void Start(const velqtest::TServerInfo &Pg)
    {
        m_sDefinition = velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Pg);
        // The process id keeps runs that share a server at the same time out of each other's
        // schema.
        m_sSchema = QStringLiteral("h168_%1").arg(QCoreApplication::applicationPid());
        // A connection apart from the main window's, so the schema can be made and dropped
        // whatever state the window's own connection is in.
        m_Check = Outside(m_sDefinition);
        // A former process with the same id may have ended without cleaning up.
        m_Check->ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
        m_Check->ExecuteSQL(QStringLiteral("create schema %1").arg(m_sSchema));
        m_Check->ExecuteSQL(QStringLiteral("create table %1.orders (id int primary key, note text)").arg(m_sSchema));
        m_Check->ExecuteSQL(QStringLiteral("comment on table %1.orders is '受注'").arg(m_sSchema));
        m_Check->ExecuteSQL(QStringLiteral("create table %1.items (id int)").arg(m_sSchema));
        m_Check->ExecuteSQL(
            QStringLiteral("create function %1.one() returns int language sql as 'select 1'").arg(m_sSchema));
        TfrmSqlEx &window = StartWindow({ { QStringLiteral("pg"), m_sDefinition } }, {}, true);
        // The tables' comments show as their logical names.
        GlobalOption().GenDBTreeShowTableComment = true;
        m_pDB = window.DatabaseTree().FindItemDB(QStringLiteral("pg"));
        // Children are loaded as a node is expanded, so this goes from the top down: the schema
        // can be looked up only after the database is open, and its folders only after the schema
        // is.
        ASSERT_TRUE(window.ExpandNode(m_pDB->GetTreeNode()));
        m_pSchemaNode = Child(m_pDB->GetTreeNode(), m_sSchema);
        ASSERT_TRUE(m_pSchemaNode);
        ASSERT_TRUE(window.ExpandNode(m_pSchemaNode));
        ASSERT_TRUE(window.ExpandNode(Child(m_pSchemaNode, QStringLiteral("テーブル"))));
        ASSERT_TRUE(window.ExpandNode(Child(m_pSchemaNode, QStringLiteral("ストアドプロシージャ"))));
    }
    void TearDown() override
    {
        // Null in the tests that don't call Start; they have no schema to drop.
        if (m_Check)
            m_Check->ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
        m_Check.reset();
        MainWindowServerFixture::TearDown();
    }
    // Looked up anew at each call, and null when the folder or the table is not there.
    TDBTreeNode *Table(const char *pName) const
    {
        return Child(Child(m_pSchemaNode, QStringLiteral("テーブル")), QString::fromLatin1(pName));
    }
    TDBTreeNode *FavoritesFolder() const { return m_pDB->FavoritesNode(); }
    // Reads the favourites of pg straight from the settings, as name=value lines, so a test sees
    // what was saved and not what the tree shows. Sorting goes by character code, which fixes the
    // order for comparisons: capitals, then small letters, then Japanese names.
    static QStringList Stored()
    {
        const auto settings = CreateSettings(DataSourceFavoritesKeyPath(QStringLiteral("pg")), true);
        QStringList ssNames;
        settings->GetValueNames(ssNames);
        QStringList ss;
        for (const QString &sName : ssNames)
            ss << sName + u'=' + settings->ReadString(sName);
        ss.sort();
        return ss;
    }
    // Selects the node first, because the menu's items depend on the selection. Returns the names
    // of the items offered; with the default empty trigger the menu is only looked at.
    QStringList Popup(TDBTreeNode *pNode, const char *pTrigger = "")
    {
        m_Window->TreeModel().Select(pNode);
        return PopupAndTrigger(pTrigger);
    }

    QString m_sDefinition;
    QString m_sSchema;
    // Stays null unless Start ran.
    std::unique_ptr<TKqExConnection> m_Check;
    // Set by Start and owned by the window's tree, like the schema node below, so both are invalid
    // once the window is gone.
    TSqlExItemDB *m_pDB = nullptr;
    TDBTreeNode *m_pSchemaNode = nullptr;
};

// The object pane's controls, shown from the View menu.
struct TPane
{
    // Finds the controls by object name. One that is missing is left null, so a test has to check
    // the pointers before relying on them.
    explicit TPane(TfrmSqlEx &Window)
        : pPages(Window.findChild<QTabWidget *>(QStringLiteral("pageObjectInfo")))
        , pRows(Window.findChild<TValueListEditor *>(QStringLiteral("vlstObjectProperties")))
        , pSource(Window.findChild<TCodeAssistEditor *>(QStringLiteral("memoObjectSource")))
        , pWarning(Window.findChild<QLabel *>(QStringLiteral("lbWarningSource")))
    {
    }
    QPushButton *Button(TfrmSqlEx &Window, const char *pName) const
    {
        return Window.findChild<QPushButton *>(QLatin1String(pName));
    }
    QTabWidget *pPages;
    TValueListEditor *pRows;
    TCodeAssistEditor *pSource;
    QLabel *pWarning;
};

void SaveWindowShot(QWidget &Window, const QString &sFileName)
{
    // Without the variable nothing is grabbed or written.
    if (qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
        return;
    // Pending layout and painting have to run first, or the picture would show the state before.
    QApplication::processEvents();
    Window.grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + u'/' + sFileName);
}

// The two notes beside the source: this one when a source was generated, the next when there is
// none to show.
const QString kGenerated = QStringLiteral("※生成されたソースは元のソースとは完全に一致しない場合があります。");
const QString kNoSource
    = QStringLiteral("※データベースの種類やバージョン・オブジェクトの種類によってはソースを表示出来ない事があります。");

} // namespace

TEST_F(Favorites, AddRenameAndDeleteFromThePopup)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Start(pg);
    // Start's own asserts end Start alone; without this check the test would go on with null
    // nodes.
    ASSERT_FALSE(HasFatalFailure());
    // The full name the tree keeps for the table, which is also what a favourite stores as its
    // target.
    const QString sOrders = Table("orders")->Data()->ItemName();
    const QString sItems = Table("items")->Data()->ItemName();

    // A table with a logical name: always asked, proposing "comment (name)".
    m_Fake.InputAnswers = { QStringLiteral("受注") };
    EXPECT_TRUE(Popup(Table("orders"), "popmenuDBAddFavorites").contains(QStringLiteral("popmenuDBAddFavorites")));
    ASSERT_EQ(m_Fake.InputBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.InputBoxCalls[0].sText, QStringLiteral("受注 (") + sOrders + u')');
    // A favourite is stored under its chosen name with its type and target as value, here TABLE
    // and the full table name.
    EXPECT_EQ(Stored(), QStringList { QStringLiteral("受注=TABLE,") + sOrders });
    ASSERT_EQ(Texts(FavoritesFolder()), QStringList { QStringLiteral("受注") });
    EXPECT_EQ(FavoritesFolder()->Item(0)->ImageIndex(), kImgTable);

    // A new name is still asked; a taken one is refused and asked again;
    // Cancel stores nothing.
    m_Fake.InputBoxCalls.clear();
    // The first answer is the name already taken, so the question comes again and the second
    // answer, Cancel, ends it. Two input boxes and one message are expected.
    m_Fake.InputAnswers = { QStringLiteral("受注"), std::nullopt };
    Popup(Table("items"), "popmenuDBAddFavorites");
    EXPECT_EQ(m_Fake.InputBoxCalls.size(), 2u);
    // This table has no comment, so its plain name is proposed, without brackets.
    EXPECT_EQ(m_Fake.InputBoxCalls[0].sText, sItems);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("すでにその名前のお気に入りが存在します。") });
    EXPECT_EQ(Stored().size(), 1);

    // A schema: "SC" with its placeholder child; a file: "name (folder)".
    m_Fake.InputAnswers = { QStringLiteral("sc") };
    Popup(m_pSchemaNode, "popmenuDBAddFavorites");
    QTemporaryDir files;
    const QString sFile = files.filePath(QStringLiteral("q.sql"));
    auto *pDialog = new TAnsweringOpenDialog;
    pDialog->sAnswer = sFile;
    // The window takes over the dialog and deletes it; the local pointer is only there to set the
    // answer.
    m_Window->FileOpenDialog.reset(pDialog);
    m_Fake.InputBoxCalls.clear();
    m_Fake.InputAnswers = { QStringLiteral("file") };
    // On the folder itself only a file can be added, as there is no object under the cursor to
    // make a favourite of.
    const QStringList ssFolderItems = Popup(FavoritesFolder(), "popmenuDBAddFavoritesFile");
    EXPECT_TRUE(ssFolderItems.contains(QStringLiteral("popmenuDBAddFavoritesFile")));
    EXPECT_FALSE(ssFolderItems.contains(QStringLiteral("popmenuDBAddFavorites")));
    ASSERT_EQ(m_Fake.InputBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.InputBoxCalls[0].sText, QStringLiteral("q.sql (") + files.path() + u')');
    EXPECT_EQ(Stored(), (QStringList { QStringLiteral("file=FILE,") + sFile, QStringLiteral("sc=SC,") + m_sSchema,
                            QStringLiteral("受注=TABLE,") + sOrders }));
    TDBTreeNode *pSchemaFavorite = Child(FavoritesFolder(), QStringLiteral("sc"));
    ASSERT_TRUE(pSchemaFavorite);
    EXPECT_EQ(pSchemaFavorite->ImageIndex(), kImgSchema);
    // The placeholder makes the schema expandable before its contents have been loaded.
    EXPECT_EQ(Texts(pSchemaFavorite), QStringList { QStringLiteral("#dummy") });
    EXPECT_EQ(Child(FavoritesFolder(), QStringLiteral("file"))->ImageIndex(), kImgFileFavorite);

    // A procedure: "SP".
    TDBTreeNode *pProcedure = Child(m_pSchemaNode, QStringLiteral("ストアドプロシージャ"))->Item(0);
    const QString sProcedure = pProcedure->Data()->ItemName();
    m_Fake.InputAnswers = { QStringLiteral("sp") };
    Popup(pProcedure, "popmenuDBAddFavorites");
    EXPECT_EQ(Child(FavoritesFolder(), QStringLiteral("sp"))->ImageIndex(), kImgProcValid);
    EXPECT_TRUE(Stored().contains(QStringLiteral("sp=SP,") + sProcedure));
    // Answers the question that deleting asks. The procedure's favourite goes again so that the
    // later comparisons deal with three entries.
    m_Fake.Answers = { IDYES };
    Popup(Child(FavoritesFolder(), QStringLiteral("sp")), "popmenuDBDelFavorites");
    // Every change rebuilds the folder.
    pSchemaFavorite = Child(FavoritesFolder(), QStringLiteral("sc"));
    ASSERT_TRUE(pSchemaFavorite);

    // On a favourite: rename and delete, no add.
    const QStringList ssFavoriteItems = Popup(pSchemaFavorite);
    EXPECT_TRUE(ssFavoriteItems.contains(QStringLiteral("popmenuDBRenameFavorites")));
    EXPECT_TRUE(ssFavoriteItems.contains(QStringLiteral("popmenuDBDelFavorites")));
    EXPECT_FALSE(ssFavoriteItems.contains(QStringLiteral("popmenuDBAddFavorites")));
    SavePopupShot(*m_Window->TreeMenu(), *m_Window, QStringLiteral("tree-menu-favorite.png"));

    // Renaming keeps type and target; another case of a name is taken.
    m_Fake.MessageBoxCalls.clear();
    // "SC" differs from the favourite's own name only in case and is still refused, so the
    // question is asked twice and "Schema" is taken.
    m_Fake.InputAnswers = { QStringLiteral("SC"), QStringLiteral("Schema") };
    Popup(pSchemaFavorite, "popmenuDBRenameFavorites");
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("すでにその名前のお気に入りが存在します。") });
    // Read through the pointer from before the renaming, so this also expects the node to be kept
    // and given its new text.
    EXPECT_EQ(pSchemaFavorite->Text(), QStringLiteral("Schema"));
    m_Fake.InputAnswers = { QStringLiteral("File2") };
    Popup(Child(FavoritesFolder(), QStringLiteral("file")), "popmenuDBRenameFavorites");
    // Only the part before the equals sign has changed; types and targets are the same as before
    // the renaming.
    EXPECT_EQ(Stored(), (QStringList { QStringLiteral("File2=FILE,") + sFile, QStringLiteral("Schema=SC,") + m_sSchema,
                            QStringLiteral("受注=TABLE,") + sOrders }));

    // Deleting asks; No keeps it, Yes removes; the last leaves an empty folder.
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDNO };
    Popup(Child(FavoritesFolder(), QStringLiteral("受注")), "popmenuDBDelFavorites");
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("受注 をお気に入りから削除しますか？") });
    EXPECT_EQ(Stored().size(), 3);
    // One answer for each round, as every deletion asks. The names are converted from UTF-8
    // because one of them is Japanese, which Latin-1 would garble.
    for (const char *pName : { "受注", "Schema", "File2" }) {
        m_Fake.Answers = { IDYES };
        Popup(Child(FavoritesFolder(), QString::fromUtf8(pName)), "popmenuDBDelFavorites");
    }
    EXPECT_TRUE(Stored().isEmpty());
    // The folder has to survive its last entry, or there would be nowhere to add a file from.
    ASSERT_TRUE(FavoritesFolder());
    EXPECT_EQ(FavoritesFolder()->Count(), 0);
}

TEST_F(Favorites, HistoryRemovalAsksAndRefreshesTheFolder)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Start(pg);
    ASSERT_FALSE(HasFatalFailure());
    TKqExConnection *pConnection = m_pDB->Connection();
    const QString sOrders = Table("orders")->Data()->ItemName();
    const QString sItems = Table("items")->Data()->ItemName();
    // One entry with a logical name and one without, to cover both forms in which the history is
    // kept.
    pConnection->AddTableHistory(sOrders, QStringLiteral("受注"));
    pConnection->AddTableHistory(sItems, QString());
    // The table editor's call, through the seam.
    ShellServices().MainWindow().RefreshTableHistory(QStringLiteral("PG"));
    TDBTreeNode *pFolder = m_pDB->TableHistoryNode();
    ASSERT_EQ(pFolder->Count(), 2);

    TDBTreeNode *pEntry = Child(pFolder, sItems);
    ASSERT_TRUE(pEntry);
    const QStringList ssItems = Popup(pEntry);
    EXPECT_TRUE(ssItems.contains(QStringLiteral("popmenuDBRemoveTableHistory")));
    EXPECT_TRUE(ssItems.contains(QStringLiteral("popmenuDBRemoveTableHistoryAll")));
    // No has to leave both entries in place before Yes removes one.
    m_Fake.Answers = { IDNO };
    Popup(pEntry, "popmenuDBRemoveTableHistory");
    EXPECT_EQ(pFolder->Count(), 2);
    m_Fake.Answers = { IDYES };
    Popup(pEntry, "popmenuDBRemoveTableHistory");
    EXPECT_EQ(m_Fake.MessageTexts().last(), sItems + QStringLiteral(" をテーブル履歴から削除しますか？"));
    // The folder is read through the same pointer as before, so a refresh may replace the entries
    // but must keep the folder node.
    EXPECT_EQ(Texts(pFolder), QStringList { sOrders });
    // The connection keeps each entry as name=logical name, so the tree and the list behind it are
    // checked separately.
    EXPECT_EQ(pConnection->CreateTableHistory(), QStringList { sOrders + QStringLiteral("=受注") });

    m_Fake.Answers = { IDYES };
    Popup(pFolder->Item(0), "popmenuDBRemoveTableHistoryAll");
    EXPECT_EQ(m_Fake.MessageTexts().last(), QStringLiteral("全てのテーブル履歴を削除しますか？"));
    EXPECT_EQ(pFolder->Count(), 0);
    EXPECT_TRUE(pConnection->CreateTableHistory().isEmpty());
}

TEST_F(Favorites, ObjectPaneShowsPropertiesSourcesAndDriverRows)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Start(pg);
    ASSERT_FALSE(HasFatalFailure());
    TfrmSqlEx &window = *m_Window;
    const TPane pane(window);
    ASSERT_TRUE(pane.pPages && pane.pRows && pane.pSource && pane.pWarning);
    auto *pView = window.findChild<QAction *>(QStringLiteral("menuViewPropertyAndSourceVisible"));
    ASSERT_TRUE(pView);
    // The menu item toggles, so a pane that is already open is closed first. The trigger that
    // follows then shows it whatever state was restored at the start.
    if (window.DatabasePropertyVisible())
        pView->trigger();
    pView->trigger();
    ASSERT_TRUE(window.DatabasePropertyVisible());
    TKqExConnection *pConnection = m_pDB->Connection();
    const QString sOrders = Table("orders")->Data()->ItemName();

    // A table: the rows of its properties, through the selection's timer.
    pane.pPages->setCurrentIndex(0);
    // The expected rows come from the connection itself, since their contents depend on the
    // server. An empty list is ruled out, or two empty results would count as a match.
    const QStringList ssExpected = pConnection->CreateExtendProperty(sOrders, QStringLiteral("TABLE"));
    ASSERT_FALSE(ssExpected.isEmpty());
    window.TreeModel().Select(Table("orders"));
    // The pane follows the selection through a timer, so the rows are awaited for up to ten
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(pane.pRows->Strings(), ssExpected, 10000);
    SaveWindowShot(window, QStringLiteral("object-pane-properties.png"));
    // The source page fills as it is shown.
    pane.pPages->setCurrentIndex(1);
    EXPECT_TRUE(pane.pSource->text().contains(QStringLiteral("orders"))) << pane.pSource->text().toStdString();
    EXPECT_EQ(pane.pWarning->text(), kGenerated);
    SaveWindowShot(window, QStringLiteral("object-pane-source.png"));

    // The buttons: copy, a new SQL editor with the text, and formatting with
    // double quotes.
    const QString sSource = pane.pSource->text();
    QTest::mouseClick(pane.Button(window, "btObjectSource_Copy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sSource);
    // Also the index of the tab that the button is about to add.
    const int nTabs = window.TabWindowCount();
    QTest::mouseClick(pane.Button(window, "btObjectSource_ToSqlEditor"), Qt::LeftButton);
    ASSERT_EQ(window.TabWindowCount(), nTabs + 1);
    auto *pEditor = dynamic_cast<TfrmDocumentStub *>(window.TabWindow(nTabs));
    ASSERT_TRUE(pEditor);
    // The stub's first call shows that the editor was opened new, with a connection, and with
    // exactly the pane's text.
    EXPECT_EQ(pEditor->Calls().value(0), QStringLiteral("ShowNew connection ") + sSource);
    GlobalOption().SqlFormatQuoteOption = sfqoDoubleQuote;
    // The Japanese column name is there to be quoted.
    const QString sPlain = QStringLiteral("select id, 備考 from orders");
    pane.pSource->setText(sPlain);
    QTest::mouseClick(pane.Button(window, "btObjectSource_Format"), Qt::LeftButton);
    // Compares with the formatter run on the same options. The next check looks for the quoted
    // name itself, so that the test does not merely compare the formatter with itself.
    EXPECT_EQ(pane.pSource->text(), FormatSqlText(sPlain, ObjectSourceFormatOptions(GlobalOption(), pConnection)));
    EXPECT_TRUE(pane.pSource->text().contains(QStringLiteral("\"備考\""))) << pane.pSource->text().toStdString();

    // A history entry of a table that is gone: its type is asked for, and
    // no source shows the second note.
    pConnection->AddTableHistory(m_sSchema + QStringLiteral(".gone"), QString());
    window.RefreshTableHistory(QStringLiteral("pg"));
    TDBTreeNode *pGone = m_pDB->TableHistoryNode()->Item(0);
    window.TreeModel().Select(pGone);
    // Fills the pane directly, without waiting for the selection's timer.
    window.ShowObjectInfo(true);
    EXPECT_TRUE(pane.pSource->text().isEmpty());
    EXPECT_EQ(pane.pWarning->text(), kNoSource);
    // The server knows no such object, so the type stays empty even after it was asked for.
    EXPECT_EQ(pGone->Data()->StoredObjectType(), QString());

    // A folder shows nothing; a busy connection shows nothing at once.
    window.TreeModel().Select(Child(m_pSchemaNode, QStringLiteral("テーブル")));
    window.ShowObjectInfo(true);
    EXPECT_TRUE(pane.pSource->text().isEmpty());
    window.TreeModel().Select(Table("orders"));
    {
        // Marks the connection as busy for this block only. The pane must not query it meanwhile,
        // and must not keep showing an earlier source either.
        const TKqBusyGuard busy(pConnection->BusyState());
        window.ShowObjectInfo(true);
    }
    EXPECT_TRUE(pane.pSource->text().isEmpty());

    // The database node: its driver, first the provider, never a secret.
    pane.pPages->setCurrentIndex(0);
    window.TreeModel().Select(m_pDB->GetTreeNode());
    window.ShowObjectInfo(true);
    const QStringList ssRows = pane.pRows->Strings();
    ASSERT_FALSE(ssRows.isEmpty());
    EXPECT_EQ(ssRows.first(), QStringLiteral("ProviderName=PostgreSQL"));
    EXPECT_TRUE(ssRows.contains(QStringLiteral("port=%1").arg(pg.Port()))) << ssRows.join(u' ').toStdString();
    // The part before the first equals sign is the property's name: "port=1234" gives "port".
    // Names are checked for secret properties and whole rows for the password itself, in case it
    // turns up under a harmless name.
    for (const QString &sRow : ssRows) {
        EXPECT_FALSE(IsSecretPropertyName(sRow.section(u'=', 0, 0))) << sRow.toStdString();
        EXPECT_FALSE(sRow.contains(pg.Password())) << sRow.toStdString();
    }
    // Ctrl+C over both columns of three rows.
    pane.pRows->SetSelection({ 0, 1, 1, 3 });
    QTest::keyClick(pane.pRows, Qt::Key_C, Qt::ControlModifier);
    // Rows are parted by line feeds and columns by tabs.
    const QStringList ssCopied = QGuiApplication::clipboard()->text().split(u'\n');
    ASSERT_EQ(ssCopied.size(), 3);
    EXPECT_EQ(ssCopied[0], QStringLiteral("ProviderName\tPostgreSQL"));

    // The pane's close button hides it.
    QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    EXPECT_FALSE(window.DatabasePropertyVisible());

    // A catalog call that fails leaves the pane empty and is logged.
    pView->trigger();
    pane.pPages->setCurrentIndex(0);
    // A table whose catalog answers are not cached yet.
    window.TreeModel().Select(Table("items"));
    // Asks the window's connection for its server process. The separate connection then ends that
    // process, so the next catalog call of the window fails while m_Check can still clean up the
    // schema.
    const QString sBackend = pConnection->Query1(QStringLiteral("select pg_backend_pid()"));
    m_Check->ExecuteSQL(QStringLiteral("select pg_terminate_backend(%1)").arg(sBackend));
    // Begins after the connection was cut, so that it catches what the reload logs.
    TLogCapture log;
    window.ReloadObjectInfo();
    EXPECT_TRUE(pane.pRows->Strings().isEmpty());
    const QStringList ssErrors = log.Lines(QStringLiteral("E"));
    EXPECT_TRUE(!ssErrors.isEmpty() && ssErrors.last().startsWith(QStringLiteral("オブジェクト情報の取得に失敗しました。")))
        << ssErrors.join(u'\n').toStdString();
}

TEST_F(Favorites, OdbcDriverRowsHoldNoPassword)
{
    VELQ_TEST_SERVER(odbc, velqtest::kOdbcPostgres);
    // The registration is global, so the former provider is kept to be put back below.
    const TKqConnectionProviderFactory previous = RegisterOdbcConnectionProvider();
    WriteDataSource(QStringLiteral("odbcpg"),
        QStringLiteral("__ConnectionType=ODBC;DataSource=%1;UserName=%2;Password=%3;SavePassword=True")
            .arg(odbc.Value(QStringLiteral("dsn")), odbc.User(), odbc.Password()));
    TfrmSqlEx &window = StartWindow({});
    try {
        ASSERT_TRUE(window.OpenDatabase(QStringLiteral("odbcpg"), false, true));
    } catch (const EVelqAbort &) {
        // FAIL() returns from the test at once, so the provider has to be put back before it.
        RegisterConnectionProvider(cpkOdbc, previous);
        // The abort carries no text for the user; the reason is in the last SQL error shown, if
        // there was one.
        FAIL() << (m_Fake.SqlErrorCalls.empty() ? std::string() : m_Fake.SqlErrorCalls.back().sError.toStdString());
    }
    const TPane pane(window);
    pane.pPages->setCurrentIndex(0);
    window.ShowObjectInfo(true);
    const QStringList ssRows = pane.pRows->Strings();
    // Put back as soon as the rows are copied, ahead of the checks; nothing below needs the
    // connection.
    RegisterConnectionProvider(cpkOdbc, previous);
    EXPECT_TRUE(ssRows.contains(QStringLiteral("DSN=") + odbc.Value(QStringLiteral("dsn")))) << ssRows.join(u' ').toStdString();
    // The value is the server's own, so only the presence of the row is checked.
    EXPECT_TRUE(std::any_of(ssRows.begin(), ssRows.end(), [](const QString &s) { return s.startsWith(QLatin1String("DBMS Name=")); }));
    for (const QString &sRow : ssRows) {
        // A row is judged by its property name here and by its full text below, so a password
        // inside a longer value is found as well.
        EXPECT_FALSE(IsSecretPropertyName(sRow.section(u'=', 0, 0))) << sRow.toStdString();
        EXPECT_FALSE(sRow.contains(odbc.Password())) << sRow.toStdString();
    }
}

TEST_F(Favorites, MySqlDriverRowsBeginWithTheProviderAndHoldNoPassword)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // Uses StartWindow directly: this test reads only the driver's rows and needs no schema, so
    // m_Check stays null and TearDown drops nothing.
    TfrmSqlEx &window = StartWindow({ { QStringLiteral("my"), velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my) } }, {}, true);
    const TPane pane(window);
    pane.pPages->setCurrentIndex(0);
    window.ShowObjectInfo(true);
    const QStringList ssRows = pane.pRows->Strings();
    // Has to stop the test here, because first() must not be called on an empty list.
    ASSERT_FALSE(ssRows.isEmpty());
    EXPECT_EQ(ssRows.first(), QStringLiteral("ProviderName=MySQL"));
    for (const QString &sRow : ssRows) {
        EXPECT_FALSE(IsSecretPropertyName(sRow.section(u'=', 0, 0))) << sRow.toStdString();
        EXPECT_FALSE(sRow.contains(my.Password())) << sRow.toStdString();
    }
}
