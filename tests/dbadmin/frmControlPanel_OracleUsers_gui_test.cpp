/*
 * Works the user-and-role page and the session page of the Oracle control panel against a fake
 * server with canned rows. The current row of a dataset decides which user, role or session a
 * button acts on, so the tests move that row, fill in the choosers, click, and compare the SQL
 * that was sent. Answers are registered before the panel is opened. The session fixture builds on
 * the user fixture, so its panel can show both pages. Statements, message boxes and queued answers
 * are shared fixture state and are cleared before a step that checks them.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/MessageBoxFlags.h"
#include "dbadmin/ModalDialogDriver.h"
#include "dbadmin/OracleControlPanelFixture.h"
#include "dbadmin/UserInput.h"
#include "dbadmin/panel/OracleUserStatements.h"
#include "dbadmin/panel/frmControlPanel_Oracle_CreateRole.h"
#include "dbadmin/panel/frmControlPanel_Oracle_CreateUser.h"
#include "ui/components/ImageControls.h"
#include "ui/components/KVDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The common beginning of the session query; the filter and the sort order are appended to it. The
// left joins keep sessions without a current or previous statement. V$SQL can hold several rows
// for one SQL_ID, one for each child cursor, and distinct folds the equal rows that result.
const QString SessionsFrom10 = QStringLiteral(
    "select distinct \r\n  S.SID\r\n  , S.SERIAL#\r\n  , S.USERNAME\r\n  , S.MACHINE\r\n  , S.STATUS\r\n  , "
    "S.SERVER\r\n  , S.SCHEMANAME\r\n  , S.OSUSER\r\n  , S.PROGRAM\r\n  , S.TYPE\r\n  , S.LOGON_TIME\r\n  , "
    "Q1.SQL_TEXT as SQL_TEXT\r\n  , Q2.SQL_TEXT as PREV_SQL_TEXT\r\nfrom\r\n  v$session S\r\n  left join V$SQL "
    "Q1\r\n    on Q1.SQL_ID = S.SQL_ID\r\n  left join V$SQL Q2\r\n    on Q2.SQL_ID = S.PREV_SQL_ID\r\n");

// Confirmed covers the buttons that ask one question. The drops ask two and therefore queue their
// answers themselves.
class frmControlPanel_OracleUsers : public frmControlPanel_Oracle
{
protected:
    // Users SCOTT and o'x, roles DBA and R1 (R1 asks a password), and their
    // privileges.
    void ServeUsers(const char *sVersion = "19.0.0.0.0")
    {
        Serve(sVersion, QStringLiteral("FALSE"));
        // The leading blanks and the line break pick the query that lists the users. The lookup of
        // a single user is written on one line and gets its own answer further down.
        Server().AnswerQuery(QStringLiteral("  DBA_USERS\r\n"),
            Texts({ "USERNAME", "USER_ID", "ACCOUNT_STATUS", "DEFAULT_TABLESPACE", "TEMPORARY_TABLESPACE" },
                { { "SCOTT", "100", "OPEN", "USERS", "TEMP" }, { "o'x", "101", "OPEN", "UNDOTBS1", "TEMP" } }));
        Server().AnswerQuery(
            OracleUserSql::Roles, Texts({ "ROLE", "PASSWORD_REQUIRED" }, { { "DBA", "NO" }, { "R1", "YES" } }));
        // The rows of both users come in one answer. Showing only those of the current user is
        // left to the panel, and the different roles make it visible whether it does.
        Server().AnswerQuery(OracleUserSql::RolePrivs,
            Texts({ "GRANTEE", "GRANTED_ROLE", "Admin option", "Default role" },
                { { "SCOTT", "CONNECT", "NO", "YES" }, { "o'x", "RESOURCE", "NO", "YES" } }));
        Server().AnswerQuery(OracleUserSql::SysPrivs,
            Texts({ "GRANTEE", "PRIVILEGE", "Admin option" },
                { { "SCOTT", "CREATE TABLE", "NO" }, { "R1", "CREATE VIEW", "NO" } }));
        Server().AnswerQuery(QStringLiteral("from DBA_TAB_PRIVS"),
            Texts({ "GRANTEE", "OWNER", "TABLE_NAME", "GRANTOR", "PRIVILEGE", "GRANTABLE", "HIERARCHY" },
                { { "SCOTT", "HR", "my tab", "HR", "SELECT", "NO", "NO" } }));
        Server().AnswerQuery(OracleUserSql::RoleNames, Texts({ "ROLE" }, { { "DBA" }, { "R1" } }));
        Server().AnswerQuery(
            OracleUserSql::SystemPrivilegeNames, Texts({ "NAME" }, { { "CREATE SESSION" }, { "CREATE TABLE" } }));
        // UNDOTBS1 is missing on purpose: o'x has it as default tablespace, and the alter dialog
        // must cope with a value that its list does not offer.
        Server().AnswerQuery(OracleUserSql::DialogTableSpaces,
            Texts({ "TABLESPACE_NAME", "CONTENTS" },
                { { "SYSTEM", "PERMANENT" }, { "USERS", "PERMANENT" }, { "TEMP", "TEMPORARY" } }));
        Server().AnswerQuery(QStringLiteral("from DBA_USERS where USERNAME="),
            Texts({ "DEFAULT_TABLESPACE", "TEMPORARY_TABLESPACE" }, { { "UNDOTBS1", "TEMP" } }));
        Server().AnswerQuery(
            OracleUserSql::RolePasswordRequired(QStringLiteral("R1")), Texts({ "PASSWORD_REQUIRED" }, { { "YES" } }));
    }
    TfrmControlPanel_Oracle &OpenUsers()
    {
        TfrmControlPanel_Oracle &Panel = Open();
        ShowPage(Panel.sheetUserAndRole);
        return Panel;
    }
    // Walks the whole dataset and leaves it on its first row. Used on the users or roles it would
    // change the selection and with it the privilege grids, so the tests call it on privilege data
    // only.
    static QStringList Column(TDataSet *pDataSet, const QString &sField)
    {
        QStringList ss;
        for (pDataSet->First(); !pDataSet->Eof(); pDataSet->Next())
            ss << pDataSet->FieldByName(sField)->AsString();
        pDataSet->First();
        return ss;
    }
    // Runs the click with one OK answer and gives the changes it sent.
    QStringList Confirmed(QPushButton *pButton)
    {
        // Cleared first, so that the result holds the changes of this click alone. The message
        // boxes are cleared too, which lets the caller read the question at index 0.
        Server().ClearStatements();
        m_Shell.MessageBoxCalls.clear();
        m_Shell.Answers = { IDOK };
        pButton->click();
        return Changes();
    }
};

} // namespace

// Checks which rows the privilege grids show as the selection moves between users and roles, what
// a reload keeps, and how the user query differs between versions 19 and 11.
TEST_F(frmControlPanel_OracleUsers, ListsFollowTheSelectionAndTheUserClassByVersion)
{
    ServeUsers();
    TfrmControlPanel_Oracle &Panel = OpenUsers();
    EXPECT_TRUE(Sent().contains(OracleUserSql::Users(19)));
    EXPECT_TRUE(OracleUserSql::Users(19).contains(QStringLiteral(
        "\r\n  , case when COMMON='YES' then '共通ユーザー' else 'ローカルユーザー' end as USER_CLASS\r\n")));
    EXPECT_TRUE(Sent().contains(OracleUserSql::TabPrivs(19)));
    EXPECT_EQ(Panel.DataUsers()->FieldByName(QStringLiteral("USERNAME"))->DisplayLabel(), QStringLiteral("ユーザー名"));
    // The grid already belongs to one user or role, so the grantee column would repeat the same
    // name in each row; it is hidden but stays in the data.
    EXPECT_FALSE(Panel.DataSysPrivs()->FieldByName(QStringLiteral("GRANTEE"))->Visible());

    // The privilege grids show the current user's rows, then the role's.
    EXPECT_EQ(Column(Panel.DataRolePrivs(), QStringLiteral("GRANTED_ROLE")), QStringList { QStringLiteral("CONNECT") });
    // Moves from SCOTT to o'x. Nothing else is called, so the privileges have to follow the row by
    // themselves: CONNECT gives way to RESOURCE.
    Panel.DataUsers()->Next();
    EXPECT_EQ(
        Column(Panel.DataRolePrivs(), QStringLiteral("GRANTED_ROLE")), QStringList { QStringLiteral("RESOURCE") });
    EXPECT_TRUE(Panel.cmbRoles->isEnabled());
    Panel.pageUserRoleSelect->setCurrentIndex(1);
    // Moves from DBA to R1, the only role with a system privilege in the canned rows.
    Panel.DataRoles()->Next();
    EXPECT_EQ(Column(Panel.DataSysPrivs(), QStringLiteral("PRIVILEGE")), QStringList { QStringLiteral("CREATE VIEW") });
    // On the role tab the role chooser and its button are closed. Going back to the user tab must
    // open them again.
    EXPECT_FALSE(Panel.cmbRoles->isEnabled());
    EXPECT_FALSE(Panel.btAddRole->isEnabled());
    Panel.pageUserRoleSelect->setCurrentIndex(0);
    EXPECT_TRUE(Panel.btAddRole->isEnabled());

    // A reload keeps the row and fills the choosers only once.
    const qsizetype nRoles = Panel.cmbRoles->count();
    // Cleared so that the query for the role names, which the first load has sent, would be
    // noticed if the reload sent it again.
    Server().ClearStatements();
    Panel.btReloadUsers->click();
    // Row numbers count from 1, so 2 is o'x, where the Next above has left the users.
    EXPECT_EQ(Panel.DataUsers()->RecNo(), 2);
    EXPECT_EQ(Panel.cmbRoles->count(), nRoles);
    EXPECT_FALSE(Sent().contains(OracleUserSql::RoleNames));
    Shoot(Panel, QStringLiteral("ControlPanel_Oracle_Users"));

    ServeUsers("11.2.0.4.0");
    OpenUsers();
    EXPECT_TRUE(Sent().contains(OracleUserSql::Users(11)));
    // The user class is built from the COMMON column, which version 11 does not have, so the older
    // query must do without it.
    EXPECT_FALSE(OracleUserSql::Users(11).contains(QLatin1String("USER_CLASS")));
    EXPECT_TRUE(m_Shell.MessageTexts().isEmpty()) << m_Shell.MessageTexts().join(u'|').toStdString();
}

// Goes through the grant and revoke buttons and looks at how each part of a statement is treated:
// names are quoted where needed, while privileges are checked and sent as they are.
TEST_F(frmControlPanel_OracleUsers, GrantsAndRevokesQuoteTheirNamesAndAskWithoutIcon)
{
    ServeUsers();
    TfrmControlPanel_Oracle &Panel = OpenUsers();

    // An empty chooser asks for a choice and sends nothing.
    Server().ClearStatements();
    // Nothing has been chosen yet, so the warning has to come before any question or statement.
    Panel.btAddRole->click();
    EXPECT_TRUE(Changes().isEmpty());
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).sText, QStringLiteral("ロールまたは権限を選択してください。"));
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).nFlags, 48);

    Panel.cmbRoles->setCurrentText(QStringLiteral("DBA"));
    EXPECT_EQ(Confirmed(Panel.btAddRole), QStringList { QStringLiteral("grant DBA to SCOTT") });
    EXPECT_EQ(
        m_Shell.MessageBoxCalls.at(0).sText, QStringLiteral("SCOTT ユーザーに DBA ロールを与えてよろしいですか？"));
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).nFlags, 1);
    // Only the privileges are read again.
    EXPECT_TRUE(Sent().contains(OracleUserSql::RolePrivs));
    EXPECT_FALSE(Sent().contains(OracleUserSql::Users(19)));
    // CONNECT is a reserved word: the role's name is quoted.
    EXPECT_EQ(Confirmed(Panel.btDelRole), QStringList { QStringLiteral("revoke \"CONNECT\" from SCOTT") });

    // A text of the form owner.name is taken as two names. Both are plain here, so SCOTT.EMP goes
    // out without quotes.
    Panel.cmbTableList->setCurrentText(QStringLiteral("SCOTT.EMP"));
    Panel.cmbTabPrivs->setCurrentText(QStringLiteral("SELECT"));
    Panel.ckWithGrantOption->setChecked(true);
    EXPECT_EQ(Confirmed(Panel.btAddTabPriv),
        QStringList { QStringLiteral("grant SELECT on SCOTT.EMP to SCOTT with grant option") });
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).sText,
        QStringLiteral("SCOTT に SCOTT.EMP の SELECT 権限を与えてよろしいですか？"));
    Panel.ckWithGrantOption->setChecked(false);
    // This text is no pair of plain names, so it is quoted as a whole. The semicolon becomes part
    // of one identifier, and the statement stays a single grant.
    Panel.cmbTableList->setCurrentText(QStringLiteral("x; drop y"));
    EXPECT_EQ(Confirmed(Panel.btAddTabPriv), QStringList { QStringLiteral("grant SELECT on \"x; drop y\" to SCOTT") });
    // The revoke takes its object and privilege from the current row of the privilege grid. The
    // chooser still holds the text from above and must have no influence. Only the name with the
    // space is quoted, not its owner HR.
    EXPECT_EQ(
        Confirmed(Panel.btDelTabPriv), QStringList { QStringLiteral("revoke SELECT on HR.\"my tab\" from SCOTT") });
    // A typed privilege that is more than words is refused.
    Panel.cmbTabPrivs->setCurrentText(QStringLiteral("SELECT on x to y--"));
    // A privilege consists of keywords and cannot be put in quotes the way a name can, so a text
    // that is more than words has to be turned away instead.
    EXPECT_TRUE(Confirmed(Panel.btAddTabPriv).isEmpty());
    EXPECT_TRUE(m_Shell.MessageTexts().last().contains(QStringLiteral("権限には")));

    Panel.DataUsers()->Next();
    Panel.cmbSysPrivs->setCurrentText(QStringLiteral("CREATE SESSION"));
    // The tool tip repeats the chosen text, so a long privilege can be read even where the box is
    // too narrow.
    EXPECT_EQ(Panel.cmbSysPrivs->toolTip(), QStringLiteral("CREATE SESSION"));
    Panel.ckWithAdminOption->setChecked(true);
    // Inside double quotes the apostrophe of o'x stays single. It is doubled only in string
    // literals, as in the lookup of the dialog test.
    EXPECT_EQ(Confirmed(Panel.btAddSysPrivs),
        QStringList { QStringLiteral("grant CREATE SESSION to \"o'x\" with admin option") });

    // Cancel sends nothing; the rows stay where they were.
    Server().ClearStatements();
    m_Shell.Answers = { IDCANCEL };
    Panel.btAddSysPrivs->click();
    EXPECT_TRUE(Sent().isEmpty());
    // The users still stand on row 2 after the grant before, which read the privileges again, and
    // after the cancelled one.
    EXPECT_EQ(Panel.DataUsers()->RecNo(), 2);
}

// An editable combo box normally completes typed text to a matching item. Here that would turn a
// grant on EMP into one on EMP_HIST.
TEST_F(frmControlPanel_OracleUsers, TypedObjectsAndPrivilegesAreSentAsTyped)
{
    ServeUsers();
    Server().AnswerQuery(QStringLiteral("_TABLES where"),
        Texts({ "OBJECT_NAME", "OWNER", "OBJECT_TYPE", "STATUS", "TABLESPACE_NAME" },
            { { "EMP_HIST", "SCOTT", "TABLE", "VALID", "USERS" } }));
    TfrmControlPanel_Oracle &Panel = OpenUsers();
    // Both lists must hold a longer item that begins with the typed text, or there would be
    // nothing to complete and the test would prove nothing. Hence the assertions before the
    // typing.
    ASSERT_GE(Panel.cmbTableList->findText(QStringLiteral("SCOTT.EMP_HIST")), 0);
    ASSERT_GE(Panel.cmbTabPrivs->findText(QStringLiteral("MERGE VIEW")), 0);
    // Each typed text begins an item of its list; neither is completed.
    velqtest::Type(Panel.cmbTableList->lineEdit(), QStringLiteral("SCOTT.EMP"));
    velqtest::Type(Panel.cmbTabPrivs->lineEdit(), QStringLiteral("MERGE"));
    EXPECT_EQ(Panel.cmbTableList->currentText(), QStringLiteral("SCOTT.EMP"));
    EXPECT_EQ(Panel.cmbTabPrivs->currentText(), QStringLiteral("MERGE"));
    EXPECT_EQ(Confirmed(Panel.btAddTabPriv), QStringList { QStringLiteral("grant MERGE on SCOTT.EMP to SCOTT") });
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).sText,
        QStringLiteral("SCOTT に SCOTT.EMP の MERGE 権限を与えてよろしいですか？"));
}

// Takes the user and role dialogs through refused input, creation and alteration, then drops a
// user with an error from the server and a role without one.
TEST_F(frmControlPanel_OracleUsers, UserAndRoleDialogsCreateAlterAndDrop)
{
    ServeUsers();
    TfrmControlPanel_Oracle &Panel = OpenUsers();

    // A new user: the name upper-cased as typed, the password masked in the log.
    QStringList ssDefaults;
    ASSERT_TRUE(DriveModalDialog<TfrmControlPanel_Oracle_CreateUser>([&] { Panel.btCreateUser->click(); },
        [&](TfrmControlPanel_Oracle_CreateUser &Dialog) {
            for (int i = 0; i < Dialog.cmbDefaultTablespace->count(); ++i)
                ssDefaults << Dialog.cmbDefaultTablespace->itemText(i);
            // No tablespace is chosen beforehand, so a default tablespace gets into the statement
            // only if the user picks one.
            EXPECT_EQ(Dialog.cmbDefaultTablespace->currentIndex(), -1);
            QTest::keyClicks(Dialog.txUserName, QStringLiteral("scot"));
            // The cursor goes to 3, inside SCOT, and one more letter is typed there. After the
            // text is turned to upper case the cursor must stand at 4; if it jumped to the end it
            // would be at 5.
            Dialog.txUserName->setCursorPosition(3);
            QTest::keyClicks(Dialog.txUserName, QStringLiteral("t"));
            EXPECT_EQ(Dialog.txUserName->text(), QStringLiteral("SCOTT"));
            EXPECT_EQ(Dialog.txUserName->cursorPosition(), 4);
            // The dialog checks in steps: first a missing password, then one that differs from its
            // confirmation. Either message leaves it open with the input in place.
            Dialog.btOk->click();
            EXPECT_EQ(m_Shell.MessageTexts().last(), QStringLiteral("パスワードが入力されていません"));
            Dialog.txPassword->setText(QStringLiteral("tiger"));
            Dialog.txPasswordConfirm->setText(QStringLiteral("tigre"));
            Dialog.btOk->click();
            EXPECT_EQ(m_Shell.MessageTexts().last(), QStringLiteral("パスワードとパスワード確認が一致していません"));
            EXPECT_TRUE(Dialog.isVisible());
            Dialog.txPasswordConfirm->setText(QStringLiteral("tiger"));
            Dialog.cmbDefaultTablespace->setCurrentText(QStringLiteral("USERS"));
            Dialog.cmbTemporaryTablespace->setCurrentText(QStringLiteral("TEMP"));
            Shoot(Dialog, QStringLiteral("ControlPanel_Oracle_CreateUser"));
            // Cleared right before the last OK, so the statements recorded are those of the
            // creation and the reload that follows it.
            Server().ClearStatements();
            Dialog.btOk->click();
        }));
    // TEMP is missing because this box offers permanent tablespaces only; the temporary one has a
    // box of its own.
    EXPECT_EQ(ssDefaults, (QStringList { QStringLiteral("SYSTEM"), QStringLiteral("USERS") }));
    const QStringList ssCreated = Changes();
    // Asserted because first() must not be called on an empty list.
    ASSERT_FALSE(ssCreated.isEmpty());
    EXPECT_EQ(ssCreated.first(),
        QStringLiteral(
            "create user \"SCOTT\" identified by \"tiger\" default tablespace USERS temporary tablespace TEMP"));
    EXPECT_TRUE(Sent().contains(OracleUserSql::Users(19)));
    // The server received the real password, as the statement above shows. The log has to carry
    // the stars instead, and the bare word must not turn up in any other line either.
    const QString sLog = m_Fake->LogLines().join(u'\n');
    EXPECT_TRUE(sLog.contains(QLatin1String("identified by \"********\""))) << sLog.toStdString();
    EXPECT_FALSE(sLog.contains(QLatin1String("tiger")));

    // Altering o'x, whose undo tablespace is not listed: no password, no default clause.
    Panel.DataUsers()->Next();
    Server().ClearStatements();
    ASSERT_TRUE(DriveModalDialog<TfrmControlPanel_Oracle_CreateUser>([&] { Panel.btAlterUser->click(); },
        [&](TfrmControlPanel_Oracle_CreateUser &Dialog) {
            // The name identifies the user to be altered, so it can be read but not changed.
            EXPECT_TRUE(Dialog.txUserName->isReadOnly());
            EXPECT_EQ(Dialog.txUserName->text(), QStringLiteral("o'x"));
            // UNDOTBS1 is not among the offered tablespaces, so the box stays without a selection.
            // The statement then has no default tablespace clause and the user keeps the present
            // one.
            EXPECT_EQ(Dialog.cmbDefaultTablespace->currentIndex(), -1);
            EXPECT_EQ(Dialog.cmbTemporaryTablespace->currentText(), QStringLiteral("TEMP"));
            EXPECT_FALSE(Dialog.lbMessage->text().isEmpty());
            Dialog.btOk->click();
        }));
    // In the lookup the name is a string literal, so its apostrophe is doubled. The alter
    // statement below has it as an identifier, with a single one.
    EXPECT_TRUE(Sent().contains(
        QStringLiteral("select DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE from DBA_USERS where USERNAME='o''x'")));
    // An empty password is allowed when altering and means no change, so no identified clause is
    // sent. Creating a user refuses it.
    EXPECT_EQ(Changes().value(0), QStringLiteral("alter user \"o'x\" temporary tablespace TEMP"));

    // Roles: without a password, and a changed one that asks a password.
    Panel.pageUserRoleSelect->setCurrentIndex(1);
    Server().ClearStatements();
    DriveModalDialog<TfrmControlPanel_Oracle_CreateRole>([&] { Panel.btCreateRole->click(); },
        [&](TfrmControlPanel_Oracle_CreateRole &Dialog) {
            EXPECT_FALSE(Dialog.txPassword->isEnabled());
            QTest::keyClicks(Dialog.txRoleName, QStringLiteral("r1"));
            Shoot(Dialog, QStringLiteral("ControlPanel_Oracle_CreateRole"));
            Dialog.btOk->click();
        });
    // The name is typed as "r1" and sent in upper case, as with users. The unticked password box
    // becomes "not identified".
    EXPECT_EQ(Changes().value(0), QStringLiteral("create role \"R1\" not identified"));
    // The last role is R1, the one that asks a password.
    Panel.DataRoles()->Last();
    Server().ClearStatements();
    DriveModalDialog<TfrmControlPanel_Oracle_CreateRole>([&] { Panel.btAlterRole->click(); },
        [&](TfrmControlPanel_Oracle_CreateRole &Dialog) {
            EXPECT_TRUE(Dialog.ckPasswordRequired->isChecked());
            EXPECT_TRUE(Dialog.txPassword->isEnabled());
            // The box is ticked from the role's present state, but the password itself is not
            // filled in. It has to be typed anew, which is why OK alone is refused.
            EXPECT_TRUE(Dialog.txPassword->text().isEmpty());
            Dialog.btOk->click();
            EXPECT_EQ(m_Shell.MessageTexts().last(), QStringLiteral("パスワードが入力されていません"));
        });
    EXPECT_TRUE(Changes().isEmpty());

    // Drops ask twice, hold back server messages and reload also after a failure.
    Panel.pageUserRoleSelect->setCurrentIndex(0);
    // The alter step left the users on o'x, so the row is put back to SCOTT before the drop.
    Panel.DataUsers()->First();
    Server().FailOn(
        QStringLiteral("drop user"), QStringLiteral("ORA-01940: cannot drop a user that is currently connected"));
    // Set by the callback while the drop statement arrives, as the flag for server messages is
    // back on when the click returns.
    bool bQuiet = false;
    Server().OnReceive = [&](const TFakeStatement &Statement) {
        if (Statement.sSql.startsWith(QLatin1String("drop")))
            bQuiet = !Conn().ReceiveInfoMessage();
    };
    Server().ClearStatements();
    m_Shell.MessageBoxCalls.clear();
    m_Shell.Answers = { IDOK, IDOK };
    Panel.btDropUser->click();
    // The callback refers to the local bQuiet and is not needed for the role drop below, so it is
    // removed here.
    Server().OnReceive = nullptr;
    EXPECT_EQ(Changes(), QStringList { QStringLiteral("drop user \"SCOTT\" cascade") });
    EXPECT_TRUE(bQuiet);
    EXPECT_TRUE(Conn().ReceiveInfoMessage());
    EXPECT_TRUE(Sent().contains(OracleUserSql::Users(19)));
    // Two questions and the error from the server make three. The count is asserted because the
    // next lines read the second and the third by index.
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 3u);
    EXPECT_TRUE(m_Shell.MessageBoxCalls.at(1).sText.endsWith(QStringLiteral("本当によろしいですか？(2/2)。")));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.at(2).sText.contains(QLatin1String("ORA-01940")));
    Panel.pageUserRoleSelect->setCurrentIndex(1);
    // The first role is DBA. No failure is registered for "drop role", so this drop goes through.
    Panel.DataRoles()->First();
    m_Shell.Answers = { IDOK, IDOK };
    Server().ClearStatements();
    Panel.btDropRole->click();
    EXPECT_EQ(Changes(), QStringList { QStringLiteral("drop role \"DBA\"") });
}

namespace {

// Adds the canned sessions to the users and their privileges, so a test can visit the user page
// and the session page on one panel.
class frmControlPanel_OracleSessions : public frmControlPanel_OracleUsers
{
protected:
    // The three rows are an ordinary session, the window's own one and a background process, one
    // for each way a row can be treated.
    void ServeSessions(const char *sVersion = "19.0.0.0.0")
    {
        ServeUsers(sVersion);
        // The window's own session is 57.
        Server().AnswerQuery(QStringLiteral("from\r\n  v$session S"),
            Texts({ "SID", "SERIAL#", "USERNAME", "MACHINE", "STATUS", "SERVER", "SCHEMANAME", "OSUSER", "PROGRAM",
                      "TYPE" },
                { { "12", "345", "SCOTT", "pc1", "ACTIVE", "DEDICATED", "SCOTT", "u", "sqlplus", "USER" },
                    { "57", "9", "SYSTEM", "pc2", "ACTIVE", "DEDICATED", "SYSTEM", "u", "velq", "USER" },
                    { "2", "1", "", "db", "ACTIVE", "DEDICATED", "SYS", "oracle", "PMON", "BACKGROUND" } }));
    }
    // Picks the session queries out of everything sent, so that their number and order can be
    // checked whatever other statements go with them.
    QStringList SessionQueries() const
    {
        QStringList ss;
        for (const QString &sSql : Sent())
            if (sSql.contains(QLatin1String("v$session S")))
                ss << sSql;
        return ss;
    }
    // Clicks the title in row 0. The grid may have leading columns that belong to no field; their
    // number is the difference of the two counts. With one such column, data column 4 is grid
    // column 5.
    void ClickTitle(TKVDBGrid &Grid, int nDataCol)
    {
        const QPoint At = Grid.CellRect(nDataCol + (Grid.ColCount() - Grid.Columns()->Count()), 0).center();
        QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, At);
    }
};

} // namespace

// Covers the session page from loading and sorting to row colours and ending a session. Later
// steps build on the sort key and the background box set by earlier ones.
TEST_F(frmControlPanel_OracleSessions, EveryVisitQueriesSortsByTitleAndMarksOwnAndBackgroundRows)
{
    ServeSessions();
    TfrmControlPanel_Oracle &Panel = Open();
    Server().ClearStatements();
    ShowPage(Panel.sheetSession);
    ShowPage(Panel.sheetInstance);
    ShowPage(Panel.sheetSession);
    const QString sFirst = SessionsFrom10 + QStringLiteral(" where TYPE <> 'BACKGROUND'  order by SID, SERIAL#");
    // Two visits with another page in between must give two equal queries, so sessions are never
    // shown from an earlier visit.
    EXPECT_EQ(SessionQueries(), (QStringList { sFirst, sFirst }));
    // The count is that of the rows received. The canned answer holds the background row whatever
    // the filter says, hence 3.
    EXPECT_EQ(Panel.lbSessionCount->text(), QStringLiteral("セッション数 : 3"));
    EXPECT_EQ(Panel.DataSession()->FieldByName(QStringLiteral("SERIAL#"))->DisplayLabel(), QStringLiteral("シリアル№"));

    Server().ClearStatements();
    Panel.ckSession_ShowBackgroundProcess->click();
    // Ticking the box removes the whole where clause and queries at once.
    EXPECT_EQ(SessionQueries(), QStringList { SessionsFrom10 + QStringLiteral(" order by SID, SERIAL#") });

    // Double clicks on the STATUS title: ascending, descending, ascending.
    QStringList ssKeys;
    for (int i = 0; i < 3; ++i) {
        // The time of the last click is set back, so that the first click of a round is not paired
        // with the second click of the round before.
        Panel.m_nGridSessionClickTime = 0;
        // Data column 4 is STATUS, counted from 0 after SID, SERIAL#, USERNAME and MACHINE. The
        // two clicks in quick succession make the double click.
        ClickTitle(*Panel.gridSession, 4);
        ClickTitle(*Panel.gridSession, 4);
        ssKeys << Panel.m_sGridSessionSortKey;
    }
    EXPECT_EQ(
        ssKeys, (QStringList { QStringLiteral("STATUS"), QStringLiteral("STATUS desc"), QStringLiteral("STATUS") }));
    // The chosen key takes the place of the default order "SID, SERIAL#" instead of being put in
    // front of it.
    EXPECT_TRUE(SessionQueries().last().endsWith(QLatin1String(" order by STATUS")));
    // One click alone does not sort.
    Panel.m_nGridSessionClickTime = 0;
    // Cleared so that a query caused by the single click on SERIAL# would be the only one in the
    // list.
    Server().ClearStatements();
    ClickTitle(*Panel.gridSession, 1);
    EXPECT_TRUE(SessionQueries().isEmpty());

    // The own session red-orange, the background one grey.
    QApplication::processEvents();
    // Row 0 holds the titles. The data rows therefore are 1 for SCOTT, 2 for the own session and 3
    // for the background process.
    const int nFirstDataRow = 1;
    // The added 3 is the data column MACHINE, behind any leading columns of the grid.
    const int nCol = Panel.gridSession->ColCount() - Panel.gridSession->Columns()->Count() + 3;
    EXPECT_GT(PixelsOf(*Panel.gridSession, nCol, nFirstDataRow + 1, QColor(0xFF, 0x28, 0x00)), 0);
    EXPECT_GT(PixelsOf(*Panel.gridSession, nCol, nFirstDataRow + 2, QColor(0x7F, 0x87, 0x8F)), 0);
    // The ordinary row is checked too, since colouring every row would satisfy the two checks
    // above.
    EXPECT_EQ(PixelsOf(*Panel.gridSession, nCol, nFirstDataRow, QColor(0xFF, 0x28, 0x00)), 0);
    Shoot(Panel, QStringLiteral("ControlPanel_Oracle_Sessions"));

    // Ending a session asks nothing; the own one is refused.
    Panel.m_sGridSessionSortKey = QStringLiteral("SID, SERIAL#");
    // The sort key was put back to the default first, so this reload returns the page to its usual
    // order before sessions are ended.
    Panel.btReloadSession->click();
    Panel.DataSession()->First();
    Server().ClearStatements();
    m_Shell.MessageBoxCalls.clear();
    Panel.btKillSession->click();
    // The server wants SID and SERIAL# together, joined by a comma: 12 and 345 from the first row.
    EXPECT_EQ(Changes(), QStringList { QStringLiteral("alter system kill session '12,345'") });
    // One query after the kill shows that the list was read again, once.
    EXPECT_EQ(SessionQueries().size(), 1);
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
    // Moves to session 57, the window's own. The refusal must come before anything is sent, so not
    // even a reload is expected.
    Panel.DataSession()->Next();
    Server().ClearStatements();
    Panel.btKillSession->click();
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(m_Shell.MessageTexts().value(0), QStringLiteral("自分自身のプロセスは強制終了できません。"));
}

// A read-only connection has to close every control that could change users, roles, privileges or
// sessions, the choosers and option boxes included.
TEST_F(frmControlPanel_OracleSessions, ReadOnlyConnectionDisablesUserRoleAndSessionChanges)
{
    ServeSessions();
    // Set before the panel is opened, so the pages are loaded with the restriction already in
    // force.
    Conn().SetIsReadOnly(true);
    TfrmControlPanel_Oracle &Panel = OpenUsers();
    ShowPage(Panel.sheetSession);
    Panel.pageUserRoleSelect->setCurrentIndex(1);
    // The list mixes buttons, combo boxes and check boxes. Its type is spelled out because the
    // compiler cannot deduce a common one from different widget classes.
    for (QWidget *pControl : std::initializer_list<QWidget *> { Panel.btCreateUser, Panel.btAlterUser, Panel.btDropUser,
             Panel.btCreateRole, Panel.btAlterRole, Panel.btDropRole, Panel.cmbRoles, Panel.btAddRole, Panel.btDelRole,
             Panel.cmbSysPrivs, Panel.ckWithAdminOption, Panel.btAddSysPrivs, Panel.btDelSysPrivs, Panel.cmbTableList,
             Panel.cmbTabPrivs, Panel.ckWithGrantOption, Panel.btAddTabPriv, Panel.btDelTabPriv, Panel.btKillSession })
        EXPECT_FALSE(pControl->isEnabled()) << pControl->objectName().toStdString();
}
