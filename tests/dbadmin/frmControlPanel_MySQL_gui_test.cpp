/*
 * Drives the MySQL control panel and its dialogs against a fake server and fake shell services. A
 * test scripts answers or failures by statement text, opens a panel that reads them, then checks
 * the grids, pages, recorded SQL and message boxes. Order matters: answers must be in place before
 * the panel opens, and recorded statements are cleared after the load so that only a command's own
 * SQL is left to compare. The second fixture derives from the first, does that clearing itself and
 * adds helpers that fill in modal dialogs while they are open.
 */
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "dbadmin/ControlPanelFakeRows.h"
#include "dbadmin/ModalDialogDriver.h"
#include "dbadmin/panel/frmControlPanel_MySQL.h"
#include "dbadmin/panel/frmControlPanel_MySQL_ChangePrivileges.h"
#include "dbadmin/panel/frmControlPanel_MySQL_CreateDatabase.h"
#include "dbadmin/panel/frmControlPanel_MySQL_CreateUser.h"
#include "settings/KqOption.h"
#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"
#include "support/OptionRestorer.h"
#include "ui/components/ImageControls.h"
#include "ui/components/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Member order matters here. m_Vendor comes before m_Connection, which is built from its address,
// and m_Panel comes last, so it is destroyed first, while the connection it was opened on still
// exists.
class frmControlPanel_MySQL : public ::testing::Test
{
protected:
    frmControlPanel_MySQL()
        : m_Vendor(false)
        , m_Connection(&m_Vendor)
    {
        // This name is the first part of the caption that the first test expects, "mdb : 管理者ツール".
        Conn().SetDatabaseName(QStringLiteral("mdb"));
    }
    TKqExConnection &Conn() { return m_Connection.Connection(); }
    TFakeVendorServer &Server() { return m_Connection.Server(); }
    // A new panel over the fake server, read as it opens.
    TfrmControlPanel_MySQL &Open()
    {
        // The assignment destroys the previous panel, so a reference returned by an earlier Open()
        // dangles after the next call.
        m_Panel = std::make_unique<TfrmControlPanel_MySQL>();
        // A fixed size gives the grids the same room in each run, which matters to the test that
        // counts painted pixels.
        m_Panel->resize(1000, 500);
        m_Panel->ShowNew(&Conn(), QString());
        return *m_Panel;
    }
    // indexOf() gives -1 for a widget that is not a tab. QTabWidget does not delete a page it
    // removes, so the sheet pointer can still be asked about afterwards.
    bool HasPage(QWidget *pPage) const { return m_Panel->PageControl1->indexOf(pPage) >= 0; }
    void ShowPage(QWidget *pPage)
    {
        m_Panel->PageControl1->setCurrentWidget(pPage);
        // One pass may post further events, such as layout or paint requests; the second pass
        // gives those a chance to run before a grid is examined.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Scripts a single user row whose only privilege column is Select_priv. Call it before Open(),
    // since the panel fills its user grid while opening.
    void AnswerUsers(const QString &sUser, const QString &sHost)
    {
        Server().AnswerQuery(QStringLiteral("mysql.user"),
            Texts({ QStringLiteral("Host"), QStringLiteral("User"), QStringLiteral("Select_priv") },
                { { sHost, sUser, QStringLiteral("Y") } }));
    }

    TOptionRestorer m_Options;
    TFakeShellServices m_Fake;
    TDBVendorOp_MySQL m_Vendor;
    TFakeVendorConnection m_Connection;
    std::unique_ptr<TfrmControlPanel_MySQL> m_Panel;
};

} // namespace

// A page whose query fails is taken out of the tabs and no message box appears. The second half
// opens another panel with authors now answered, to show that the page comes back and that a later
// failure of contributors alone does not remove it.
TEST_F(frmControlPanel_MySQL, PagesWhoseLoadFailsLeaveTheWindowWithoutAMessage)
{
    Server().AnswerQuery(QStringLiteral("show engines"),
        Texts({ QStringLiteral("Engine"), QStringLiteral("Support"), QStringLiteral("Comment") },
            { { QStringLiteral("InnoDB"), QStringLiteral("DEFAULT"), QStringLiteral("rows") } }));
    // This shorter text also covers "show plugins". The panel tries both spellings, as the checks
    // below show, so both have to fail before the page goes.
    Server().FailOn(QStringLiteral("show plugin"), QStringLiteral("unknown statement"));
    Server().FailOn(QStringLiteral("show authors"), QStringLiteral("unknown statement"));
    TfrmControlPanel_MySQL &Panel = Open();

    EXPECT_EQ(Panel.Caption(), QStringLiteral("mdb : 管理者ツール"));
    // Nine buttons take their pictures from the main window's loader.
    QStringList ssPictures;
    // Each load is flattened to "button:module/item", for example "btCreateUser:Common/plus", so
    // that a button paired with the wrong picture fails the lookup.
    for (const auto &Load : m_Fake.PictureLoads)
        ssPictures << Load.pButton->objectName() + QLatin1Char(':') + Load.sModuleName + QLatin1Char('/')
                + Load.sItemName;
    EXPECT_EQ(ssPictures.size(), 9);
    for (const char *pExpected :
        { "btCreateUser:Common/plus", "btDropDatabase:Common/minus", "btReloadDatabases:Common/reload",
            "btReloadProcessList:Common/reload", "btChangePrivilegesForDB:Common/edit" })
        EXPECT_TRUE(ssPictures.contains(QLatin1String(pExpected))) << pExpected;
    // Without the transaction columns: the fixed column, engine, support, comment.
    ASSERT_EQ(Panel.gridEngines->ColCount(), 4);
    EXPECT_EQ(Panel.gridEngines->Rows(1),
        (QStringList { QString(), QStringLiteral("InnoDB"), QStringLiteral("DEFAULT"), QStringLiteral("rows") }));
    // Cells takes the column first, then the row. Row 0 is the heading, and it carries the panel's
    // Japanese text instead of the server's column name "Comment".
    EXPECT_EQ(Panel.gridEngines->Cells(3, 0), QStringLiteral("コメント"));
    EXPECT_TRUE(Server().Sqls().contains(QStringLiteral("show plugins")));
    EXPECT_TRUE(Server().Sqls().contains(QStringLiteral("show plugin")));
    EXPECT_TRUE(HasPage(Panel.sheetEngines));
    EXPECT_FALSE(HasPage(Panel.sheetPlugins));
    EXPECT_FALSE(HasPage(Panel.sheetAuthors));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());

    // Authors read by position; failing contributors keep the page.
    Server().AnswerQuery(QStringLiteral("show authors"),
        Texts({ QStringLiteral("N"), QStringLiteral("L"), QStringLiteral("C") },
            { { QStringLiteral("Ann"), QStringLiteral("Oslo"), QStringLiteral("parser") } }));
    // The new answer for "show authors" takes the place of the failure set earlier, so only
    // contributors fail for the second panel.
    Server().FailOn(QStringLiteral("show contributors"), QStringLiteral("unknown statement"));
    // This destroys the first panel; Panel must not be used below this line.
    TfrmControlPanel_MySQL &Second = Open();
    ASSERT_TRUE(HasPage(Second.sheetAuthors));
    EXPECT_EQ(Second.gridAuthors->Rows(1),
        (QStringList { QString(), QStringLiteral("Ann"), QStringLiteral("Oslo"), QStringLiteral("parser") }));
    // Switching to contributors runs the failing query. The author's row is cleared and only the
    // heading row is left, hence a RowCount of 1, while the page stays.
    Second.rbShowContributors->click();
    EXPECT_TRUE(HasPage(Second.sheetAuthors));
    EXPECT_EQ(Second.gridAuthors->RowCount(), 1);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

// Uses the general panel directly and not the fixture's Open(), so m_Panel stays null here and
// HasPage() or ShowPage() would dereference a null pointer.
TEST_F(frmControlPanel_MySQL, WithoutAConnectionTheCaptionSaysSo)
{
    TfrmControlPanel Panel;
    Panel.SetConnection(nullptr);
    EXPECT_EQ(Panel.Caption(), QStringLiteral("(Unconnected) : 管理者ツール"));
    EXPECT_EQ(Panel.GetWindowType(), QStringLiteral("control panel"));
    Panel.SetConnection(&Conn());
    EXPECT_EQ(Panel.TabConnection(), &Conn());
    // Another connection's closing leaves the panel; its own closes it.
    TFakeVendorConnection Other(&m_Vendor);
    Panel.show();
    Panel.ConnectionClosing(Other.Connection());
    EXPECT_TRUE(Panel.isVisible());
    Panel.ConnectionClosing(Conn());
    EXPECT_FALSE(Panel.isVisible());
    // The panel also has to drop its pointer, or it would keep referring to a connection that is
    // going away.
    EXPECT_EQ(Panel.Connection(), nullptr);
}

// A summary lists the privilege columns holding Y and becomes "All privileges" when none holds N.
// Grant_priv is kept out of it and shown as a separate "Yes" for users. The third user has Select,
// Insert and Grant at Y but Update at N, which gives "Select,Insert" and "Yes".
TEST_F(frmControlPanel_MySQL, PrivilegeSummariesAndTheGrantFlag)
{
    const QString Y = QStringLiteral("Y");
    const QString N = QStringLiteral("N");
    // max_questions is 0 in each row, and the first user still gets "All privileges", so a column
    // that is not a privilege must not count against the summary.
    Server().AnswerQuery(QStringLiteral("select * from mysql.user"),
        Texts({ QStringLiteral("Host"), QStringLiteral("User"), QStringLiteral("Select_priv"),
                  QStringLiteral("Insert_priv"), QStringLiteral("Grant_priv"), QStringLiteral("Update_priv"),
                  QStringLiteral("max_questions") },
            { { QStringLiteral(" % "), QStringLiteral(" every "), Y, Y, Y, Y, QStringLiteral("0") },
                { QStringLiteral("h"), QStringLiteral("none"), N, N, N, N, QStringLiteral("0") },
                { QStringLiteral("h"), QStringLiteral("some"), Y, Y, Y, N, QStringLiteral("0") } }));
    // For d1 the grant column is N and the other two are Y, which still makes "All privileges".
    // For d2 the grant column is Y and Insert is N, which leaves just "Select". The answer has Db
    // before User, while the grid shows User before Db.
    Server().AnswerQuery(QStringLiteral("select * from mysql.db"),
        Texts({ QStringLiteral("Host"), QStringLiteral("Db"), QStringLiteral("User"), QStringLiteral("Select_priv"),
                  QStringLiteral("Grant_priv"), QStringLiteral("Insert_priv") },
            { { QStringLiteral("%"), QStringLiteral("d1"), QStringLiteral("every"), Y, N, Y },
                { QStringLiteral("%"), QStringLiteral("d2"), QStringLiteral("some"), Y, Y, N } }));
    TfrmControlPanel_MySQL &Panel = Open();

    // Names as the server holds them, blanks and all.
    const QList<QStringList> Users = {
        { QString(), QStringLiteral(" % "), QStringLiteral(" every "), QStringLiteral("All privileges"),
            QStringLiteral("Yes"), QString() },
        { QString(), QStringLiteral("h"), QStringLiteral("none"), QString(), QString(), QString() },
        { QString(), QStringLiteral("h"), QStringLiteral("some"), QStringLiteral("Select,Insert"),
            QStringLiteral("Yes"), QString() },
    };
    // Three users plus the heading row. The assertion stops the test before the loop reads rows
    // that do not exist.
    ASSERT_EQ(Panel.gridUsers->RowCount(), 4);
    for (int i = 0; i < Users.size(); ++i)
        EXPECT_EQ(Panel.gridUsers->Rows(i + 1), Users.at(i)) << i;
    // The grant column of a database's privileges never counts.
    ASSERT_EQ(Panel.gridUsersForDB->RowCount(), 3);
    EXPECT_EQ(Panel.gridUsersForDB->Rows(1),
        (QStringList { QString(), QStringLiteral("%"), QStringLiteral("every"), QStringLiteral("d1"),
            QStringLiteral("All privileges") }));
    EXPECT_EQ(Panel.gridUsersForDB->Rows(2),
        (QStringList {
            QString(), QStringLiteral("%"), QStringLiteral("some"), QStringLiteral("d2"), QStringLiteral("Select") }));
}

// Checks text colours by counting pixels of an exact colour in a painted cell. The default engine
// takes the keyword colour, an unsupported engine and a disabled plugin take grey, and the
// window's own process takes blue.
TEST_F(frmControlPanel_MySQL, RowColoursFollowSupportStatusAndTheOwnProcess)
{
    // The option keeps red in the lowest byte: 0x0000C0 has 0xC0, or 192, there and so matches
    // QColor(192, 0, 0). Reading it as RGB would give blue.
    GlobalOption().SqlEditorKeywordColor = 0x0000C0;
    const QColor Keyword(192, 0, 0);
    const QColor Grey(127, 135, 143);
    const QColor Blue(0, 65, 255);
    Server().AnswerQuery(QStringLiteral("show engines"),
        Texts({ QStringLiteral("Engine"), QStringLiteral("Support"), QStringLiteral("Comment"),
                  QStringLiteral("Transactions"), QStringLiteral("XA"), QStringLiteral("Savepoints") },
            { { QStringLiteral("MEMORY"), QStringLiteral("YES"), QStringLiteral("HHHH"), QStringLiteral("NO"),
                  QStringLiteral("NO"), QStringLiteral("NO") },
                { QStringLiteral("InnoDB"), QStringLiteral("DEFAULT"), QStringLiteral("HHHH"), QStringLiteral("YES"),
                    QStringLiteral("YES"), QStringLiteral("YES") },
                { QStringLiteral("BLACKHOLE"), QStringLiteral("NO"), QStringLiteral("HHHH"), QString(), QString(),
                    QString() } }));
    Server().AnswerQuery(QStringLiteral("show plugins"),
        Texts({ QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Type") },
            { { QStringLiteral("WWWW"), QStringLiteral("ACTIVE"), QStringLiteral("ENGINE") },
                { QStringLiteral("WWWW"), QStringLiteral("DISABLED"), QStringLiteral("ENGINE") } }));
    Server().AnswerQuery(QStringLiteral("show full processlist"),
        Texts({ QStringLiteral("Id"), QStringLiteral("User"), QStringLiteral("db") },
            { { QStringLiteral("3"), QStringLiteral("MMMM"), QStringLiteral("d") },
                { QStringLiteral("7"), QStringLiteral("MMMM"), QStringLiteral("d") } }));
    // The session id is 7, so the second process row is the panel's own and the one with id 3 is
    // not.
    Server().AnswerQuery(
        QStringLiteral("connection_id()"), Texts({ QStringLiteral("id") }, { { QStringLiteral("7") } }));
    TfrmControlPanel_MySQL &Panel = Open();
    EXPECT_EQ(Panel.MyConnectionId(), 7);
    // The fixed column plus the six answered ones. The first test gets 4 from the same grid
    // because its answer has no transaction columns.
    EXPECT_EQ(Panel.gridEngines->ColCount(), 7);
    // db is the third column of the answer but lands in grid column 4, so values are placed by
    // column name and a column absent from the answer leaves its place empty instead of shifting
    // the rest.
    EXPECT_EQ(Panel.gridProcessList->Cells(4, 2), QStringLiteral("d"));

    const struct
    {
        TStringGrid *pGrid;
        QWidget *pPage;
        int nRow;
        QColor Color;
        // Whether the colour should appear at all. The false cases matter as much as the true
        // ones: without them, a grid painting each row in the special colour would pass.
        bool bDrawn;
    } cases[] = {
        { Panel.gridEngines, Panel.sheetEngines, 2, Keyword, true },
        { Panel.gridEngines, Panel.sheetEngines, 3, Grey, true },
        { Panel.gridEngines, Panel.sheetEngines, 1, Grey, false },
        { Panel.gridEngines, Panel.sheetEngines, 1, Keyword, false },
        { Panel.gridPlugins, Panel.sheetPlugins, 2, Grey, true },
        { Panel.gridPlugins, Panel.sheetPlugins, 1, Grey, false },
        { Panel.gridProcessList, Panel.sheetProcessList, 2, Blue, true },
        { Panel.gridProcessList, Panel.sheetProcessList, 1, Blue, false },
    };
    for (const auto &c : cases) {
        // The page has to be the current tab before its grid is painted, because a grid on a
        // hidden page may not have been laid out yet.
        ShowPage(c.pPage);
        // Column 2: never the current cell, which keeps the selection's look.
        EXPECT_EQ(PixelsOf(*c.pGrid, 2, c.nRow, c.Color) > 0, c.bDrawn)
            << c.pGrid->objectName().toStdString() << " row " << c.nRow << " " << c.pGrid->width() << "x"
            << c.pGrid->height();
    }
}

// Read-only is enforced twice: the buttons that change something are disabled, and the handler
// itself returns without asking or sending. Reloading only reads, so those buttons stay enabled.
TEST_F(frmControlPanel_MySQL, ReadOnlyDisablesTheChangingCommandsAndSendsNothing)
{
    Conn().SetIsReadOnly(true);
    AnswerUsers(QStringLiteral("u"), QStringLiteral("%"));
    TfrmControlPanel_MySQL &Panel = Open();
    for (QPushButton *pButton : { Panel.btCreateDatabase, Panel.btDropDatabase, Panel.btCreateUser, Panel.btDropUser,
             Panel.btChangePrivileges, Panel.btChangePrivilegesForDB, Panel.btKillProcess })
        EXPECT_FALSE(pButton->isEnabled()) << pButton->objectName().toStdString();
    for (QPushButton *pButton : { Panel.btReloadDatabases, Panel.btReloadStatus, Panel.btReloadProcessList })
        EXPECT_TRUE(pButton->isEnabled()) << pButton->objectName().toStdString();
    // Proves that there is a user to drop; on an empty grid, sending nothing would show nothing
    // about the read-only check.
    ASSERT_EQ(Panel.gridUsers->Cells(2, 1), QStringLiteral("u"));

    Server().ClearStatements();
    // Consenting answers are queued on purpose. If the handler did ask, it would get a yes and go
    // on, and the checks below would catch both the question and the statement.
    m_Fake.Answers = { IDOK, IDYES };
    // Called directly because click() on a disabled button does nothing and would never reach the
    // handler's own check.
    Panel.btDropUserClick();
    EXPECT_TRUE(Server().Sqls().isEmpty());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

// Walks through the points at which a command may stop, in turn: its own process, a malformed id,
// a cancelled question, an open transaction and a server error. The statement list is cleared once
// after opening, so the emptiness check further down covers the first four together.
TEST_F(frmControlPanel_MySQL, CommandsRefuseOrStopBeforeSending)
{
    Server().AnswerQuery(QStringLiteral("show full processlist"),
        Texts({ QStringLiteral("Id") }, { { QStringLiteral("7") }, { QStringLiteral("x7") } }));
    Server().AnswerQuery(
        QStringLiteral("connection_id()"), Texts({ QStringLiteral("id") }, { { QStringLiteral("7") } }));
    AnswerUsers(QStringLiteral("o'b\\x"), QStringLiteral("%"));
    TfrmControlPanel_MySQL &Panel = Open();
    Server().ClearStatements();

    // The window's own process, and an id that is no number.
    Panel.gridProcessList->SetRow(1);
    // Row 1 holds id 7, the same as connection_id(), so the command explains itself in a message
    // box.
    Panel.btKillProcessClick();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("自分自身のプロセスは強制終了できません。") });
    Panel.gridProcessList->SetRow(2);
    // "x7" must be rejected as a whole, not cut down to the digits in it, which would name the
    // window's own process.
    EXPECT_THROW(Panel.btKillProcessClick(), EVelqError);

    // A cancelled question ends silently.
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDCANCEL };
    Panel.btDropUserClick();
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);

    // Dropping would commit the transaction another window holds.
    Server().bInTransaction = true;
    m_Fake.MessageBoxCalls.clear();
    try {
        Panel.btDropUserClick();
        // Reached only when the call returns normally. Without it, a missing refusal would pass
        // unnoticed, since the check on the text sits in the catch block.
        ADD_FAILURE() << "no refusal";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("トランザクション中"))) << e.Message().toStdString();
    }
    // The transaction check comes before the confirmation question, so the user is not asked about
    // something that will be refused anyway.
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    Server().bInTransaction = false;
    EXPECT_TRUE(Server().Sqls().isEmpty());

    // A failing statement ends the command: no flush, no reload.
    Server().FailOn(QStringLiteral("DROP USER"), QStringLiteral("denied"));
    m_Fake.Answers = { IDOK };
    EXPECT_THROW(Panel.btDropUserClick(), EVelqError);
    // The literals are written for the session's SQL mode, read first.
    EXPECT_EQ(Server().Sqls(),
        QStringList({ QStringLiteral("select @@session.sql_mode"), QStringLiteral("DROP USER 'o''b\\\\x'@'%'") }));
}

namespace {

// The MySQL window's dialogs over a fake server.
class frmControlPanel_MySQLDialogs : public frmControlPanel_MySQL
{
protected:
    // These answers are set before any test body runs. User u has Select but neither Grant nor
    // Process, and velq is the database the dialogs can offer.
    frmControlPanel_MySQLDialogs()
    {
        Server().AnswerQuery(QStringLiteral("mysql.user"),
            Texts({ QStringLiteral("Host"), QStringLiteral("User"), QStringLiteral("Select_priv"),
                      QStringLiteral("Grant_priv"), QStringLiteral("Process_priv") },
                { { QStringLiteral("%"), QStringLiteral("u"), QStringLiteral("Y"), QStringLiteral("N"),
                    QStringLiteral("N") } }));
        Server().AnswerQuery(
            QStringLiteral("show databases"), Texts({ QStringLiteral("Database") }, { { QStringLiteral("velq") } }));
    }
    // The version text decides how a user is created: one GRANT with the password in it, or a
    // create user followed by a GRANT.
    void AnswerVersion(const QString &sVersion)
    {
        Server().AnswerQuery(
            QStringLiteral("select version()"), Texts({ QStringLiteral("version()") }, { { sVersion } }));
    }
    // Hides the base method, which is not virtual, so the qualified call is needed to avoid
    // endless recursion. Clearing the statements afterwards leaves Sqls() with only what the
    // command under test sends.
    TfrmControlPanel_MySQL &Open()
    {
        frmControlPanel_MySQL::Open();
        Server().ClearStatements();
        return *m_Panel;
    }
    // Act works on the dialog while Click is still waiting in the modal loop. The result tells
    // whether a TDialog appeared, so tests also use it with an empty Act to prove that none did.
    template<class TDialog>
    bool WithDialog(const std::function<void()> &Click, const std::function<void(TDialog &)> &Act)
    {
        return DriveModalDialog<TDialog>(Click, Act);
    }
    // Needs an open panel. It fills in values that pass the dialog's checks, lets Edit change
    // them, then presses OK. The host is left at its default, which the statements show as '%',
    // and the quote in o'x makes each expected statement test the escaping too.
    void CreateUser(const QString &sPassword, const std::function<void(TfrmControlPanel_MySQL_CreateUser &)> &Edit)
    {
        EXPECT_TRUE(WithDialog<TfrmControlPanel_MySQL_CreateUser>([this] { m_Panel->btCreateUser->click(); },
            [&](TfrmControlPanel_MySQL_CreateUser &Dialog) {
                Dialog.txUserName->setText(QStringLiteral("o'x"));
                Dialog.txPassword->setText(sPassword);
                Dialog.txPassword2->setText(sPassword);
                // Tests pass {} when they have nothing to change, and calling an empty
                // std::function would throw std::bad_function_call.
                if (Edit)
                    Edit(Dialog);
                Dialog.btOk->click();
            }));
    }
};

} // namespace

// Failing to read the character sets must not block the command: the dialog still opens and the
// statement goes out with no character set or collation clause.
TEST_F(frmControlPanel_MySQLDialogs, WithoutCharacterSetsBothListsAreOffAndTheDatabaseIsStillCreated)
{
    Server().FailOn(QStringLiteral("show character set"), QStringLiteral("denied"));
    TfrmControlPanel_MySQL &Panel = Open();
    EXPECT_TRUE(WithDialog<TfrmControlPanel_MySQL_CreateDatabase>([&] { Panel.btCreateDatabase->click(); },
        [](TfrmControlPanel_MySQL_CreateDatabase &Dialog) {
            EXPECT_FALSE(Dialog.cbCharset->isEnabled());
            EXPECT_FALSE(Dialog.cbCollation->isEnabled());
            EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("frmControlPanel_MySQL_CreateDatabase"));
            Dialog.txDatabaseName->setText(QStringLiteral("d1"));
            Dialog.btOk->click();
        }));
    EXPECT_TRUE(Server().Sqls().contains(QStringLiteral("create database d1")));
    // value(0) gives an empty string when no message was shown, so the test fails here with a
    // comparison and does not stop on an index out of range.
    EXPECT_EQ(m_Fake.MessageTexts().value(0), QStringLiteral("データベース(d1)を作成しました。"));
}

TEST_F(frmControlPanel_MySQLDialogs, CreateUserChecksKeepTheDialogOpenAndSendNothing)
{
    TfrmControlPanel_MySQL &Panel = Open();
    // Each case breaks one rule and keeps the other fields acceptable, so the expected message can
    // come only from that rule. In the third, "a" against "b" trips the confirmation check while
    // user and host are filled in.
    const struct
    {
        QString sUser;
        QString sPassword;
        QString sConfirm;
        QString sHost;
        QString sMessage;
    } Cases[] = {
        { QString(), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("*"),
            QStringLiteral("ユーザー名を入力してください。") },
        { QStringLiteral("u"), QString(), QString(), QStringLiteral("*"),
            QStringLiteral("パスワードを入力してください。") },
        { QStringLiteral("u"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("*"),
            QStringLiteral("パスワードとパスワード確認が一致していません。") },
        { QStringLiteral("u"), QStringLiteral("a"), QStringLiteral("a"), QString(),
            QStringLiteral("ホストを入力してください。") },
    };
    for (const auto &Case : Cases) {
        // Both records start afresh for each case, otherwise the exact comparison of messages
        // would see those of the case before.
        m_Fake.MessageBoxCalls.clear();
        Server().ClearStatements();
        EXPECT_TRUE(WithDialog<TfrmControlPanel_MySQL_CreateUser>([&] { Panel.btCreateUser->click(); },
            [&](TfrmControlPanel_MySQL_CreateUser &Dialog) {
                Dialog.txUserName->setText(Case.sUser);
                Dialog.txPassword->setText(Case.sPassword);
                Dialog.txPassword2->setText(Case.sConfirm);
                Dialog.cbHost->setEditText(Case.sHost);
                Dialog.btOk->click();
                // Read inside the callback, straight after OK: a dialog that had accepted the
                // input would already be hidden here.
                EXPECT_TRUE(Dialog.isVisible());
            }));
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList { Case.sMessage });
        // Other statements may be sent while the dialog is prepared, so only the two that would
        // create the user are forbidden.
        for (const QString &sSql : Server().Sqls())
            EXPECT_FALSE(sSql.contains(QStringLiteral("GRANT")) || sSql.contains(QStringLiteral("create user")))
                << sSql.toStdString();
    }
}

// A version that cannot be read, such as "abc", is handled like the old 4.1.22: the account,
// password, privilege and grant option all travel in a single GRANT.
TEST_F(frmControlPanel_MySQLDialogs, OldOrUnknownVersionsSendOneGrantIdentifiedBy)
{
    for (const QString &sVersion : { QStringLiteral("4.1.22"), QStringLiteral("abc") }) {
        AnswerVersion(sVersion);
        Open();
        CreateUser(QStringLiteral("pw"), [](TfrmControlPanel_MySQL_CreateUser &Dialog) {
            Dialog.ckWithGrantOption->setChecked(true);
            // Index 3 of the privilege list is SELECT, as the expected statement shows; reordering
            // the list breaks this test.
            Dialog.cbPrivileges->setCurrentIndex(3);
        });
        // Keeps just the statements that change accounts. An extra create user would still be
        // caught, while reads made along the way are ignored.
        QStringList ssSent;
        for (const QString &sSql : Server().Sqls())
            if (sSql.startsWith(QStringLiteral("GRANT")) || sSql.startsWith(QStringLiteral("create user")))
                ssSent << sSql;
        EXPECT_EQ(ssSent,
            QStringList { QStringLiteral("GRANT SELECT ON *.* TO 'o''x'@'%' IDENTIFIED BY 'pw' WITH GRANT OPTION") })
            << sVersion.toStdString();
    }
}

// With this version the user is created first and granted privileges second. When the second step
// fails, the first is not undone: no drop, flush or reload follows.
TEST_F(frmControlPanel_MySQLDialogs, AFailingGrantKeepsTheCreatedUserAndReloadsNothing)
{
    AnswerVersion(QStringLiteral("10.11.6-MariaDB"));
    Open();
    Server().FailOn(QStringLiteral("GRANT"), QStringLiteral("denied"));
    m_Fake.MessageBoxCalls.clear();
    CreateUser(QStringLiteral("pw"),
        [](TfrmControlPanel_MySQL_CreateUser &Dialog) { Dialog.cbDatabase->setCurrentText(QStringLiteral("velq")); });
    const QStringList ssSent = Server().Sqls();
    const qsizetype nCreate = ssSent.indexOf(QStringLiteral("create user 'o''x'@'%' identified by 'pw'"));
    // Stops when create user is missing. An index of -1 would make mid(0) return the whole list,
    // and the next failure would be misleading.
    ASSERT_GE(nCreate, 0) << ssSent.join(u'\n').toStdString();
    // Compares everything after create user, so any clean-up or reload statement sent after the
    // failed GRANT would show up as a difference.
    EXPECT_EQ(ssSent.mid(nCreate + 1), QStringList { QStringLiteral("GRANT ALL PRIVILEGES ON velq.* TO 'o''x'@'%'") })
        << ssSent.join(u'\n').toStdString();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageTexts().at(0).contains(QStringLiteral("denied")));
    // The message passes on the server's reason but must not show the password that was typed in.
    EXPECT_FALSE(m_Fake.MessageTexts().at(0).contains(QStringLiteral("pw")));
}

TEST_F(frmControlPanel_MySQLDialogs, ReadOnlyOpensNoDialogAndSendsNothing)
{
    Conn().SetIsReadOnly(true);
    TfrmControlPanel_MySQL &Panel = Open();
    // A row is selected so that a missing privileges dialog is due to read-only and not to an
    // empty selection.
    Panel.gridUsers->SetRow(1);
    EXPECT_FALSE(WithDialog<TfrmControlPanel_MySQL_ChangePrivileges>(
        [&] { Panel.gridUsersDblClick(); }, [](TfrmControlPanel_MySQL_ChangePrivileges &) {}));
    EXPECT_FALSE(WithDialog<TfrmControlPanel_MySQL_CreateUser>(
        [&] { Panel.btCreateUserClick(); }, [](TfrmControlPanel_MySQL_CreateUser &) {}));
    // Creating a database ends with EVelqAbort, while the other handlers here simply return;
    // callers have to expect both.
    EXPECT_THROW(Panel.btCreateDatabaseClick(), EVelqAbort);
    Panel.btChangePrivilegesClick();
    Panel.btChangePrivilegesForDBClick();
    EXPECT_TRUE(Server().Sqls().isEmpty());
}

// The refusal takes two forms. Creating a database throws before its dialog appears, whereas the
// user and privilege dialogs open normally and report the refusal in a message box when OK is
// pressed.
TEST_F(frmControlPanel_MySQLDialogs, AnOpenTransactionMakesTheCommandsRefuse)
{
    TfrmControlPanel_MySQL &Panel = Open();
    Server().bInTransaction = true;
    Server().ClearStatements();
    EXPECT_THROW(Panel.btCreateDatabaseClick(), EVelqError);
    EXPECT_TRUE(Server().Sqls().isEmpty());

    m_Fake.MessageBoxCalls.clear();
    CreateUser(QStringLiteral("pw"), {});
    Panel.gridUsers->SetRow(1);
    EXPECT_TRUE(WithDialog<TfrmControlPanel_MySQL_ChangePrivileges>([&] { Panel.btChangePrivileges->click(); },
        [](TfrmControlPanel_MySQL_ChangePrivileges &Dialog) {
            // User u starts with Select only, so checking everything gives the dialog real changes
            // to send; otherwise it could stay silent for lack of work.
            Dialog.btCheckAll->click();
            Dialog.btOk->click();
        }));
    for (const QString &sSql : Server().Sqls())
        EXPECT_TRUE(sSql.startsWith(QStringLiteral("select")) || sSql.startsWith(QStringLiteral("show")))
            << sSql.toStdString();
    // One box for the user dialog and one for the privileges dialog. The refusal of create
    // database came before the list was cleared and is not counted.
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    for (const QString &sText : m_Fake.MessageTexts())
        EXPECT_TRUE(sText.contains(QStringLiteral("トランザクション中"))) << sText.toStdString();
    // The refused commands must leave the transaction open, neither committed nor rolled back.
    EXPECT_TRUE(Server().bInTransaction);
}

TEST_F(frmControlPanel_MySQLDialogs, ACancelledProductionQuestionEndsSilently)
{
    // The leading semicolon separates the new entry from whatever the connection string ends with.
    // Marking the connection as production is what brings up the extra question.
    Conn().SetConnectionString(Conn().ConnectionString() + QStringLiteral(";__DatabaseType=production;"));
    TfrmControlPanel_MySQL &Panel = Open();
    // One cancel for each of the two commands below.
    m_Fake.Answers = { IDCANCEL, IDCANCEL };
    // Before the database dialog shows; after the user dialog closed.
    EXPECT_FALSE(WithDialog<TfrmControlPanel_MySQL_CreateDatabase>(
        [&] { Panel.btCreateDatabase->click(); }, [](TfrmControlPanel_MySQL_CreateDatabase &) {}));
    CreateUser(QStringLiteral("pw"), {});
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    // The second button is the default, so pressing Enter without reading the question cancels the
    // command.
    for (const auto &Call : m_Fake.MessageBoxCalls)
        EXPECT_EQ(Call.nFlags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    for (const QString &sSql : Server().Sqls())
        EXPECT_FALSE(sSql.contains(QStringLiteral("create")) || sSql.contains(QStringLiteral("GRANT")))
            << sSql.toStdString();
}

// Privileges and character set names go into the SQL as bare words and cannot be quoted like a
// user name, so typed text has to be checked instead. With this version create user is sent before
// the GRANT, so the privilege text must be checked before either statement, or a user would be
// left behind without privileges.
TEST_F(frmControlPanel_MySQLDialogs, AKeywordTextFailingItsCheckIsNamedAndNothingIsSent)
{
    AnswerVersion(QStringLiteral("10.11.6-MariaDB"));
    // At least one character set is answered here, so that the list has something to offer, unlike
    // in the test where this query fails.
    Server().AnswerQuery(
        QStringLiteral("show character set"), Texts({ QStringLiteral("Charset") }, { { QStringLiteral("utf8mb4") } }));
    TfrmControlPanel_MySQL &Panel = Open();
    CreateUser(QStringLiteral("pw"), [](TfrmControlPanel_MySQL_CreateUser &Dialog) {
        Dialog.cbPrivileges->setCurrentText(QStringLiteral("SELECT ON *.* TO x; --"));
    });
    EXPECT_TRUE(WithDialog<TfrmControlPanel_MySQL_CreateDatabase>([&] { Panel.btCreateDatabase->click(); },
        [](TfrmControlPanel_MySQL_CreateDatabase &Dialog) {
            // Starts with a name from the list but carries on with a clause of its own, so
            // matching only the beginning would let it through.
            Dialog.cbCharset->setCurrentText(QStringLiteral("utf8mb4 collate x"));
            Dialog.btOk->click();
        }));
    const QStringList ssTexts = m_Fake.MessageTexts();
    ASSERT_EQ(ssTexts.size(), 2);
    // Each message repeats the rejected text, so the user can tell which field was wrong.
    EXPECT_TRUE(ssTexts.at(0).contains(QStringLiteral("SELECT ON *.* TO x; --"))) << ssTexts.at(0).toStdString();
    EXPECT_TRUE(ssTexts.at(1).contains(QStringLiteral("utf8mb4 collate x"))) << ssTexts.at(1).toStdString();
    for (const QString &sSql : Server().Sqls())
        EXPECT_FALSE(sSql.contains(QStringLiteral("create")) || sSql.contains(QStringLiteral("GRANT")))
            << sSql.toStdString();
}
