/*
 * Works the tablespace and other-files pages of the Oracle control panel through their real
 * widgets, against a fake server that gives canned answers. A test registers its answers, opens
 * the panel, selects a tree node and clicks, then compares the SQL that arrived, the message boxes
 * shown and the state of the widgets. Answers have to be registered before the panel is opened,
 * because the page has already sent its queries when OpenStorage returns. Recorded statements,
 * recorded message boxes and queued answers live in the fixture and pile up, so a step clears what
 * it is about to check.
 */
#include "core/MessageBoxFlags.h"
#include "dbadmin/ModalDialogDriver.h"
#include "dbadmin/OracleControlPanelFixture.h"
#include "dbadmin/UserInput.h"
#include "dbadmin/panel/frmControlPanel_Oracle_AddDataFile.h"
#include "dbadmin/panel/frmControlPanel_Oracle_CreateTableSpace.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ValueListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>

namespace {

// The tablespace query as the server receives it from version 9 on, and
// before.
const QString TableSpacesFrom9 = QStringLiteral(
    "select\r\n  TS.TABLESPACE_NAME\r\n  , TS.STATUS\r\n  , TS.CONTENTS\r\n  , TS.LOGGING\r\n  , TS.BLOCK_SIZE\r\n  , "
    "TS.EXTENT_MANAGEMENT\r\n  , TS.INITIAL_EXTENT\r\n  , TS.NEXT_EXTENT\r\n  , TS.MIN_EXTENTS\r\n  , "
    "TS.MAX_EXTENTS\r\n  , round(DF.TS_BYTES / 1024 / 1024, 0) as TS_MBYTES\r\n  , round(FS.FREE_BYTES / 1024 / "
    "1024, 0) as FREE_MBYTES\r\n  , round((DF.TS_BYTES - FS.FREE_BYTES) / DF.TS_BYTES * 100, 2) as USAGE_RATE "
    "\r\nfrom\r\n  DBA_TABLESPACES TS \r\n  left join ( \r\n    select TABLESPACE_NAME, sum(BYTES) as FREE_BYTES "
    "from DBA_FREE_SPACE group by TABLESPACE_NAME\r\n  ) FS \r\n    on FS.TABLESPACE_NAME = TS.TABLESPACE_NAME \r\n  "
    "left join ( \r\n    select TABLESPACE_NAME, sum(BYTES) as TS_BYTES from DBA_DATA_FILES group by "
    "TABLESPACE_NAME\r\n  ) DF \r\n    on DF.TABLESPACE_NAME = TS.TABLESPACE_NAME \r\norder by\r\n  "
    "TABLESPACE_NAME\r\n");
// This form has no BLOCK_SIZE column and joins with commas and a where clause. It therefore drops
// a tablespace that lacks a row in either sum, where the left joins of the newer form keep it with
// empty sizes. Both texts are compared whole with what was sent, so spaces before a line break and
// every \r\n count.
const QString TableSpacesBefore9 = QStringLiteral(
    "select\r\n  TS.TABLESPACE_NAME\r\n  , TS.STATUS\r\n  , TS.CONTENTS\r\n  , TS.LOGGING\r\n  , "
    "TS.EXTENT_MANAGEMENT\r\n  , TS.INITIAL_EXTENT\r\n  , TS.NEXT_EXTENT\r\n  , TS.MIN_EXTENTS\r\n  , "
    "TS.MAX_EXTENTS\r\n  , round(DF.TS_BYTES / 1024 / 1024, 0) as TS_MBYTES\r\n  , round(FS.FREE_BYTES / 1024 / "
    "1024, 0) as FREE_MBYTES\r\n  , round((DF.TS_BYTES - FS.FREE_BYTES) / DF.TS_BYTES * 100, 2) as USAGE_RATE "
    "\r\nfrom\r\n  DBA_TABLESPACES TS\r\n  , (select TABLESPACE_NAME, sum(BYTES) as FREE_BYTES from DBA_FREE_SPACE "
    "group by TABLESPACE_NAME) FS\r\n  , (select TABLESPACE_NAME, sum(BYTES) as TS_BYTES from DBA_DATA_FILES group "
    "by TABLESPACE_NAME) DF \r\nwhere\r\n  FS.TABLESPACE_NAME = TS.TABLESPACE_NAME \r\n  and DF.TABLESPACE_NAME = "
    "TS.TABLESPACE_NAME \r\norder by\r\n  TABLESPACE_NAME\r\n");
// The union asks the data files and the temp files for the same name, so the one statement serves
// both kinds of tablespace. The closing order by sorts the whole union. The name stands in both
// halves, and both must change together.
const QString UsersFiles = QStringLiteral(
    "select FILE_NAME, TABLESPACE_NAME, round(BYTES / 1024 / 1024, 0) as MBYTES, BLOCKS, STATUS, AUTOEXTENSIBLE, "
    "round(MAXBYTES / 1024 / 1024, 0) as MAXMBYTES, MAXBLOCKS from DBA_DATA_FILES where TABLESPACE_NAME = "
    "'USERS'\r\nunion all\r\nselect FILE_NAME, TABLESPACE_NAME, round(BYTES / 1024 / 1024, 0) as MBYTES, BLOCKS, "
    "STATUS, AUTOEXTENSIBLE, round(MAXBYTES / 1024 / 1024, 0) as MAXMBYTES, MAXBLOCKS from DBA_TEMP_FILES where "
    "TABLESPACE_NAME = 'USERS' order by TABLESPACE_NAME, FILE_NAME\r\n");

// Just the part of the queried columns that the tests look at. The rows in ServeStorage give their
// values in this order.
const QStringList TableSpaceColumns
    = { "TABLESPACE_NAME", "STATUS", "CONTENTS", "TS_MBYTES", "FREE_MBYTES", "USAGE_RATE" };
// MBYTES is the column behind the size note of a file node, such as "100MB".
const QStringList FileColumns = { "FILE_NAME", "TABLESPACE_NAME", "MBYTES", "STATUS" };

// Select and BarPixels work on m_Panel, so a panel has to be open before either is called. Node
// takes the tree as an argument and also serves the other-files page.
class frmControlPanel_OracleStorage : public frmControlPanel_Oracle
{
protected:
    // Four tablespaces: USERS half used, the temporary TEMP without a rate,
    // "my ts" offline with a rate that is no number, and the undo one.
    void ServeStorage(const char *sVersion = "19.0.0.0.0")
    {
        // The answers that follow are found by a piece of the SQL text. A test may register the
        // same piece again afterwards to replace the rows, as the reserved-word test does with
        // ORDER.
        Serve(sVersion, QStringLiteral("FALSE"));
        // This piece occurs in the query for version 9 on and in the older one, so the same four
        // rows answer both.
        Server().AnswerQuery(QStringLiteral("from DBA_FREE_SPACE group by"),
            Texts(TableSpaceColumns,
                { { "USERS", "ONLINE", "PERMANENT", "100", "48", "52" }, { "TEMP", "ONLINE", "TEMPORARY", "", "", "" },
                    { "my ts", "OFFLINE", "PERMANENT", "10", "1", "n/a" },
                    { "UNDOTBS1", "ONLINE", "UNDO", "50", "40", "20" } }));
        // The piece is taken from the first half of the union, and the quoted name at its end
        // keeps the answers for USERS and TEMP apart.
        Server().AnswerQuery(QStringLiteral("DBA_DATA_FILES where TABLESPACE_NAME = 'USERS'"),
            Texts(FileColumns, { { "/u01/users01.dbf", "USERS", "100", "AVAILABLE" } }));
        // The apostrophe in the file name makes the resize test prove that it is doubled in SQL
        // literals. The empty MBYTES gives a file node without a size note.
        Server().AnswerQuery(QStringLiteral("DBA_DATA_FILES where TABLESPACE_NAME = 'TEMP'"),
            Texts(FileColumns, { { "/u01/t'1.dbf", "TEMP", "", "ONLINE" } }));
    }
    TfrmControlPanel_Oracle &OpenStorage()
    {
        TfrmControlPanel_Oracle &Panel = Open();
        ShowPage(Panel.sheetTableSpace);
        return Panel;
    }
    // Searches the first column at every depth, so it finds tablespaces and the files below them
    // alike. With duplicate texts the first match wins. No match gives null, which a caller must
    // check before using the item.
    QTreeWidgetItem *Node(QTreeWidget *pTree, const QString &sText)
    {
        const QList<QTreeWidgetItem *> Items = pTree->findItems(sText, Qt::MatchExactly | Qt::MatchRecursive);
        return Items.isEmpty() ? nullptr : Items.first();
    }
    // The assertion leaves this helper only, not the test that called it. A missing node is
    // recorded as a failure with its text, and the test then goes on with the old selection.
    void Select(const QString &sText)
    {
        QTreeWidgetItem *pItem = Node(m_Panel->treeTableSpace, sText);
        ASSERT_NE(pItem, nullptr) << sText.toStdString();
        m_Panel->treeTableSpace->setCurrentItem(pItem);
    }
    // Counts the pixels in the bar's colour inside the node's row. The viewport is grabbed instead
    // of the whole tree because visualItemRect gives viewport coordinates, so the header would
    // otherwise shift the rectangle. The node must be visible, as a hidden item has no valid
    // rectangle.
    int BarPixels(const QString &sNode)
    {
        QTreeWidget *pTree = m_Panel->treeTableSpace;
        const QImage Image = pTree->viewport()->grab().toImage();
        return PixelsIn(Image, pTree->visualItemRect(Node(pTree, sNode)), QColor(0xBB, 0xDD, 0xBB));
    }
};

} // namespace

// Follows one panel from its first load through selection to a reload, then opens the page again
// for version 8.1.7 to see the older query.
TEST_F(frmControlPanel_OracleStorage, TableSpaceTreeByVersionWithNotesBarsAndReselection)
{
    ServeStorage();
    TfrmControlPanel_Oracle &Panel = OpenStorage();
    EXPECT_TRUE(Sent().contains(TableSpacesFrom9));
    EXPECT_TRUE(Sent().contains(UsersFiles));
    QTreeWidget *pTree = Panel.treeTableSpace;
    // TEMP has neither sizes nor a rate and still gets its node. The count is asserted because the
    // loop below reads four items by index.
    ASSERT_EQ(pTree->topLevelItemCount(), 4);
    QStringList ssComments;
    for (int i = 0; i < 4; ++i)
        ssComments << TfrmControlPanel_Oracle::NodeObject(pTree->topLevelItem(i))->Comment;
    // A note marks what departs from an ordinary tablespace. USERS is ONLINE and PERMANENT and
    // gets none, while "my ts" is PERMANENT too but is noted for its status. The order is that of
    // the answered rows.
    EXPECT_EQ(ssComments,
        (QStringList {
            QString(), QStringLiteral("<TEMPORARY>"), QStringLiteral("<OFFLINE>"), QStringLiteral("<UNDO>") }));
    const TCPObjectProperties *pFile
        = TfrmControlPanel_Oracle::NodeObject(Node(pTree, QStringLiteral("/u01/users01.dbf")));
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->ObjectType, QStringLiteral("DATAFILE"));
    // The note is the MBYTES value with its unit: "100" becomes "100MB".
    EXPECT_EQ(pFile->Comment, QStringLiteral("100MB"));
    // With MBYTES empty the whole note stays empty; a bare "MB" would fail here.
    EXPECT_EQ(TfrmControlPanel_Oracle::NodeObject(Node(pTree, QStringLiteral("/u01/t'1.dbf")))->Comment, QString());

    // The first tablespace is selected, its labelled properties shown.
    EXPECT_EQ(pTree->currentItem()->text(0), QStringLiteral("USERS"));
    // The grid holds its rows as label=value. The USAGE_RATE of 52 appears under its Japanese
    // label, not under the column name.
    EXPECT_TRUE(Panel.vleTableSpaceProperties->Strings().contains(QStringLiteral("使用率(%)=52")));
    EXPECT_EQ(Panel.vleTableSpaceProperties->TitleCaptions(),
        (QStringList { QStringLiteral("プロパティ"), QStringLiteral("値") }));

    // The bar is drawn for a numeric rate only.
    EXPECT_GT(BarPixels(QStringLiteral("USERS")), 0);
    // TEMP has an empty rate and "my ts" has "n/a". Neither can be read as a number, and both must
    // leave the row without a bar, while the 52 of USERS draws one.
    EXPECT_EQ(BarPixels(QStringLiteral("TEMP")), 0);
    EXPECT_EQ(BarPixels(QStringLiteral("my ts")), 0);

    // The buttons follow the kind of the selected node.
    const auto enabled = [&Panel] {
        // Writes one digit for each button, 1 for enabled, in the order of the list: online,
        // offline, read only, read write, drop, add data file, resize, add tablespace. The
        // expected strings below depend on that order, so a button added in the middle shifts them
        // all.
        QString s;
        for (QPushButton *pButton : { Panel.btTableSpaceOnline, Panel.btTableSpaceOffline, Panel.btTableSpaceReadonly,
                 Panel.btTableSpaceReadWrite, Panel.btTableSpaceDel, Panel.btTableSpaceAddDataFile,
                 Panel.btDataFileResize, Panel.btTableSpaceAdd })
            s += pButton->isEnabled() ? u'1' : u'0';
        return s;
    };
    // On a tablespace everything but the resize is open, hence the single 0 in seventh place.
    EXPECT_EQ(enabled(), QStringLiteral("11111101"));
    Select(QStringLiteral("/u01/users01.dbf"));
    // On a data file only the resize and the creation of a new tablespace remain.
    EXPECT_EQ(enabled(), QStringLiteral("00000011"));
    pTree->setCurrentItem(nullptr);
    // Without a current node only the creation is left, since it needs no selection.
    EXPECT_EQ(enabled(), QStringLiteral("00000001"));
    Shoot(Panel, QStringLiteral("ControlPanel_Oracle_TableSpaces"));

    // A reload selects the node of the same text again.
    Select(QStringLiteral("/u01/users01.dbf"));
    Panel.btReloadTableSpace->click();
    // The current item is asked for again after the reload instead of keeping the pointer from
    // before, because a reload may replace the items. The next check reads the node's object too,
    // so that a node with the right text but no data behind it is noticed.
    EXPECT_EQ(pTree->currentItem()->text(0), QStringLiteral("/u01/users01.dbf"));
    EXPECT_EQ(TfrmControlPanel_Oracle::NodeObject(pTree->currentItem())->Name, QStringLiteral("/u01/users01.dbf"));

    ServeStorage("8.1.7.0.0");
    OpenStorage();
    // The statements were not cleared in this test, so the list may still hold the newer query.
    // The older text differs from it, so only the second panel can satisfy this check.
    EXPECT_TRUE(Sent().contains(TableSpacesBefore9));
    EXPECT_TRUE(m_Shell.MessageTexts().isEmpty()) << m_Shell.MessageTexts().join(u'|').toStdString();
}

// Takes each state button through its full course: question, change with server messages held
// back, messages on again, reload. Cancel and a failing statement are the two ways in which the
// reload has to stay away.
TEST_F(frmControlPanel_OracleStorage, StateChangesQuoteNamesAskAndHoldBackServerMessages)
{
    ServeStorage();
    TfrmControlPanel_Oracle &Panel = OpenStorage();
    // Being atomic, the counter stays right even if the callback runs on another thread than the
    // test.
    std::atomic<int> nQuietChanges { 0 };
    // The flag is read at the moment the statement arrives. Reading it after the click would be
    // too late, since by then it is switched on again.
    Server().OnReceive = [&](const TFakeStatement &Statement) {
        if (Statement.sSql.startsWith(QLatin1String("alter")) || Statement.sSql.startsWith(QLatin1String("drop")))
            nQuietChanges += Conn().ReceiveInfoMessage() ? 0 : 1;
    };
    // The table takes its button pointers from the open panel, so it can only be built after
    // OpenStorage. "my ts" needs quotes for its space and its lower case, while USERS goes out
    // bare.
    const struct
    {
        const char *sNode;
        QPushButton *pButton;
        const char *sSql;
    } Cases[] = {
        { "USERS", Panel.btTableSpaceOnline, "alter tablespace USERS online" },
        { "my ts", Panel.btTableSpaceOnline, "alter tablespace \"my ts\" online" },
        { "USERS", Panel.btTableSpaceOffline, "alter tablespace USERS offline" },
        { "USERS", Panel.btTableSpaceReadonly, "alter tablespace USERS read only" },
        { "USERS", Panel.btTableSpaceReadWrite, "alter tablespace USERS read write" },
    };
    for (const auto &Case : Cases) {
        Select(QString::fromUtf8(Case.sNode));
        // Cleared after the selection, so that whatever is recorded from here on was caused by the
        // click.
        Server().ClearStatements();
        m_Shell.MessageBoxCalls.clear();
        m_Shell.Answers = { IDOK };
        Case.pButton->click();
        EXPECT_EQ(Changes(), QStringList { QString::fromUtf8(Case.sSql) });
        // The tablespace query among the sent statements shows that the tree was read again after
        // the change.
        EXPECT_TRUE(Sent().contains(TableSpacesFrom9)) << Case.sSql;
        ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
        // The question names the tablespace as the user knows it: "my ts" followed by a space,
        // without the quotes that the SQL needs.
        EXPECT_TRUE(m_Shell.MessageBoxCalls.at(0).sText.startsWith(QString::fromUtf8(Case.sNode) + u' '));
        EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).nFlags, 33);
    }
    // Each of the five rows above sends one alter statement. A single one that arrived with
    // messages still on would leave the count at 4.
    EXPECT_EQ(nQuietChanges, 5);
    EXPECT_TRUE(Conn().ReceiveInfoMessage());

    // Drop asks twice; Cancel on the second sends nothing.
    Select(QStringLiteral("USERS"));
    Server().ClearStatements();
    m_Shell.MessageBoxCalls.clear();
    m_Shell.Answers = { IDOK, IDCANCEL };
    Panel.btTableSpaceDel->click();
    // All statements are checked here, not just the changes, so a cancelled drop must not even
    // cause a reload.
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(m_Shell.MessageTexts(),
        (QStringList { QStringLiteral("USERS テーブルスペースを削除します。よろしいですか？(1/2)。"),
            QStringLiteral("USERS テーブルスペースを削除します。本当によろしいですか？(2/2)。") }));
    m_Shell.Answers = { IDOK, IDOK };
    // The statements need no clearing before this click, because the cancelled attempt left the
    // list empty.
    Panel.btTableSpaceDel->click();
    EXPECT_EQ(Changes(), QStringList { QStringLiteral("drop tablespace USERS including contents and datafiles") });

    // A failure is shown, the messages come back and nothing is reloaded.
    Select(QStringLiteral("USERS"));
    // The piece "offline" fits the alter statement but not the tablespace query. A reload would
    // therefore succeed and be recorded. USERS can still be selected after the drop because the
    // canned rows do not change.
    Server().FailOn(
        QStringLiteral("offline"), QStringLiteral("ORA-01541: system tablespace cannot be brought offline"));
    Server().ClearStatements();
    m_Shell.Answers = { IDOK };
    Panel.btTableSpaceOffline->click();
    // Comparing the complete list proves two things at once: the failing statement did go out, and
    // no query followed it.
    EXPECT_EQ(Sent(), QStringList { QStringLiteral("alter tablespace USERS offline") });
    EXPECT_TRUE(m_Shell.MessageTexts().last().contains(QLatin1String("ORA-01541")));
    EXPECT_TRUE(Conn().ReceiveInfoMessage());
    // The callback refers to a local counter of this test, so it is taken away before that counter
    // goes out of scope.
    Server().OnReceive = nullptr;
}

// A resize first looks up whether the tablespace is temporary, then reads the file's size, offers
// it in an input box, and sends a statement only if the answer is a valid size that differs from
// the offer.
TEST_F(frmControlPanel_OracleStorage, ResizeAsksTheSizeAndSendsOnlyAChangedValidOne)
{
    ServeStorage();
    TfrmControlPanel_Oracle &Panel = OpenStorage();
    // The answer TEMPORARY decides two things further on: the size is read from DBA_TEMP_FILES,
    // and the statement says tempfile.
    Server().AnswerQuery(QStringLiteral("select CONTENTS from DBA_TABLESPACES where TABLESPACE_NAME = 'TEMP'"),
        OneValue(QStringLiteral("TEMPORARY")));
    // The apostrophe of t'1.dbf is doubled inside the SQL literal. The size comes in bytes:
    // 104857600 / 1024 / 1024 = 100, which the input box offers as "100M".
    Server().AnswerQuery(QStringLiteral("select BYTES from DBA_TEMP_FILES where FILE_NAME = '/u01/t''1.dbf'"),
        OneValue(QStringLiteral("104857600")));
    Select(QStringLiteral("/u01/t'1.dbf"));

    // The four answers are a new size, the size already offered, no answer at all, and a size with
    // a word behind it. Only the first may reach the server, and only the last brings up a
    // message.
    const struct
    {
        std::optional<QString> Answer;
        const char *sSent;
        const char *sMessage;
    } Cases[] = {
        { QStringLiteral("200M"), "alter database tempfile '/u01/t''1.dbf' resize 200M", "" },
        { QStringLiteral("100M"), "", "" },
        { std::nullopt, "", "" },
        { QStringLiteral("200M reuse"), "", "はサイズとして正しくありません" },
    };
    for (const auto &Case : Cases) {
        // Selected anew for each case, since the successful resize reloads the tree.
        Select(QStringLiteral("/u01/t'1.dbf"));
        Server().ClearStatements();
        m_Shell.MessageBoxCalls.clear();
        m_Shell.InputBoxCalls.clear();
        m_Shell.InputAnswers = { Case.Answer };
        Panel.btDataFileResize->click();
        ASSERT_EQ(m_Shell.InputBoxCalls.size(), 1u);
        EXPECT_EQ(m_Shell.InputBoxCalls.at(0).sText, QStringLiteral("100M"));
        EXPECT_EQ(m_Shell.InputBoxCalls.at(0).sMessage, QStringLiteral("データファイルのサイズを変更します。"));
        // An empty sSent stands for "nothing is sent". The test looks at its first character,
        // which is the terminating zero in that case.
        EXPECT_EQ(Changes(), *Case.sSent ? QStringList { QString::fromUtf8(Case.sSent) } : QStringList()) << Case.sSent;
        // The tree is read again exactly when a statement was sent, so an unchanged, missing or
        // refused size leaves it alone.
        EXPECT_EQ(Sent().contains(TableSpacesFrom9), *Case.sSent != 0);
        // value(0) gives an empty text when no message was shown, so the check fails cleanly
        // instead of reading past the end.
        if (*Case.sMessage)
            EXPECT_TRUE(m_Shell.MessageTexts().value(0).contains(QString::fromUtf8(Case.sMessage)));
        else
            EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
    }

    // A file whose size cannot be read is refused before asking.
    Server().AnswerQuery(
        QStringLiteral("from DBA_TEMP_FILES where FILE_NAME"), TCannedResult().Column(QStringLiteral("BYTES")));
    // The answer just registered has a BYTES column but no row, so the lookup succeeds without
    // giving a size. Its piece of SQL also fits the query answered at the top of the test, and the
    // newer answer is the one that counts.
    Select(QStringLiteral("/u01/t'1.dbf"));
    Server().ClearStatements();
    m_Shell.InputBoxCalls.clear();
    Panel.btDataFileResize->click();
    EXPECT_TRUE(m_Shell.InputBoxCalls.empty());
    // The last message is read because the refused size from the loop above may still be in the
    // list.
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().sText,
        QStringLiteral("データファイルのサイズが取得できません。OFFLINEになっている可能性があります。"));
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().nFlags, 0);
    EXPECT_TRUE(Changes().isEmpty());
}

// Checks how the other-files tree is put together from several separate queries, and that the
// archived logs are read only on request. The end of the test covers an instance without
// archive-log mode.
TEST_F(frmControlPanel_OracleStorage, OtherFilesGroupsSpfileArchivedLogsAndLogSwitch)
{
    ServeStorage();
    Server().AnswerQuery(OracleStorageSql::ControlFiles, Texts({ "STATUS", "NAME" }, { { "", "/u01/control01.ctl" } }));
    // Three members in two groups: group 1 must get two children and group 2 one.
    Server().AnswerQuery(OracleStorageSql::LogFiles,
        Texts({ "GROUP#", "STATUS", "MEMBER" },
            { { "1", "", "/u01/redo01a.log" }, { "1", "", "/u01/redo01b.log" }, { "2", "", "/u01/redo02.log" } }));
    // Only group 1 gets a details row, so group 2 shows what happens when that lookup brings
    // nothing.
    Server().AnswerQuery(QStringLiteral("where \"GROUP#\" = 1"),
        Texts({ "GROUP#", "BYTES", "STATUS" }, { { "1", "52428800", "CURRENT" } }));
    // The parameter exists but its VALUE is empty. It still has to give a child node, whose text
    // is then empty.
    Server().AnswerQuery(OracleStorageSql::Spfile, Texts({ "NAME", "VALUE" }, { { "spfile", "" } }));
    // Registered from the start although the first load must not ask for it. That way a query sent
    // too early would show up as a node as well.
    Server().AnswerQuery(OracleStorageSql::ArchivedLogs, Texts({ "RECID", "NAME" }, { { "1", "/arch/1_1.arc" } }));
    // An instance in archive-log mode.
    Server().AnswerQuery(
        OracleAdminSql::Instance, Texts({ "INSTANCE_NAME", "LOG_MODE" }, { { "orcl", "ARCHIVELOG" } }));
    TfrmControlPanel_Oracle &Panel = Open();
    ShowPage(Panel.sheetOtherFiles);
    QTreeWidget *pTree = Panel.treeOtherFiles;

    QTreeWidgetItem *pGroup1 = Node(pTree, QStringLiteral("グループ : 1"));
    ASSERT_NE(pGroup1, nullptr);
    ASSERT_NE(TfrmControlPanel_Oracle::NodeObject(pGroup1), nullptr);
    // The note joins size and status: 52428800 / 1024 / 1024 = 50, hence "50MB <CURRENT>".
    EXPECT_EQ(TfrmControlPanel_Oracle::NodeObject(pGroup1)->Comment, QStringLiteral("50MB <CURRENT>"));
    EXPECT_EQ(pGroup1->childCount(), 2);
    QTreeWidgetItem *pGroup2 = Node(pTree, QStringLiteral("グループ : 2"));
    ASSERT_NE(pGroup2, nullptr);
    // Without details the group node carries no object, yet it keeps its member. Code that walks
    // this tree has to expect a null object.
    EXPECT_EQ(TfrmControlPanel_Oracle::NodeObject(pGroup2), nullptr);
    EXPECT_EQ(pGroup2->childCount(), 1);
    QTreeWidgetItem *pSpfile = Node(pTree, QStringLiteral("SPFILE (サーバーパラメータファイル)"));
    ASSERT_NE(pSpfile, nullptr);
    ASSERT_EQ(pSpfile->childCount(), 1);
    EXPECT_EQ(pSpfile->child(0)->text(0), QString());
    EXPECT_EQ(TfrmControlPanel_Oracle::NodeObject(pSpfile->child(0))->ObjectType, QStringLiteral("SPFILE"));
    EXPECT_EQ(Node(pTree, QStringLiteral("アーカイブログファイル")), nullptr);
    // Checked in addition to the missing node, since the query might have been sent and its rows
    // thrown away.
    EXPECT_FALSE(Sent().contains(OracleStorageSql::ArchivedLogs));

    // The member's properties fill the grid.
    pTree->setCurrentItem(Node(pTree, QStringLiteral("/u01/redo02.log")));
    EXPECT_TRUE(Panel.vleOtherFilesProperties->Strings().contains(QStringLiteral("MEMBER=/u01/redo02.log")));

    ASSERT_TRUE(Panel.chkShowArchiveLog->isEnabled());
    Panel.chkShowArchiveLog->click();
    // Ticking the box is enough to load the archived logs; no reload button is pressed.
    ASSERT_NE(Node(pTree, QStringLiteral("アーカイブログファイル")), nullptr);
    EXPECT_EQ(TfrmControlPanel_Oracle::NodeObject(Node(pTree, QStringLiteral("/arch/1_1.arc")))->ObjectType,
        QStringLiteral("ARCHIVE_LOG"));
    Shoot(Panel, QStringLiteral("ControlPanel_Oracle_OtherFiles"));

    // The log switch asks nothing and reloads.
    Server().ClearStatements();
    m_Shell.MessageBoxCalls.clear();
    Panel.btLogSwitch->click();
    // The switch has to come first in the list, so that the queries after it see the new state of
    // the logs.
    EXPECT_EQ(Sent().value(0), QStringLiteral("alter system switch logfile"));
    EXPECT_TRUE(Sent().contains(OracleStorageSql::ControlFiles));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());

    // Without archive-log mode each visit unchecks and disables the box.
    Serve("19.0.0.0.0", QStringLiteral("FALSE"));
    TfrmControlPanel_Oracle &NoArchive = Open();
    // The box is enabled and ticked by hand before each visit, so a result left over from the
    // first visit cannot satisfy the second. Going to the instance page in between makes the next
    // ShowPage a real visit.
    for (int i = 0; i < 2; ++i) {
        NoArchive.chkShowArchiveLog->setEnabled(true);
        NoArchive.chkShowArchiveLog->setChecked(true);
        ShowPage(NoArchive.sheetOtherFiles);
        EXPECT_FALSE(NoArchive.chkShowArchiveLog->isChecked());
        EXPECT_FALSE(NoArchive.chkShowArchiveLog->isEnabled());
        ShowPage(NoArchive.sheetInstance);
    }
}

// DriveModalDialog takes the click that opens the dialog and a function that works on the dialog
// while it is open. Its result tells whether the dialog appeared, which the last step uses.
TEST_F(frmControlPanel_OracleStorage, TableSpaceDialogsBuildTheirStatementsAndKeepInputsOnFailure)
{
    ServeStorage();
    // The two cache sizes decide which block sizes are offered. 16M makes 16K available, while 0
    // keeps 8K out of the list, so the box holds the default and 16K.
    Server().AnswerQuery(QStringLiteral("'db_16k_cache_size'"), OneValue(QStringLiteral("16M")));
    Server().AnswerQuery(QStringLiteral("'db_8k_cache_size'"), OneValue(QStringLiteral("0")));
    TfrmControlPanel_Oracle &Panel = OpenStorage();

    // Defaults: the golden statement, OK closing only after it ran.
    Server().FailOn(
        QStringLiteral("create tablespace"), QStringLiteral("ORA-01119: error in creating database file"), true);
    // The failure registered above applies to one statement only, as its last argument asks. The
    // first OK meets the error and leaves the dialog open; the second sends the same statement
    // again and closes it.
    bool bStayed = false;
    QStringList ssBlockSizes;
    ASSERT_TRUE(DriveModalDialog<TfrmControlPanel_Oracle_CreateTableSpace>([&] { Panel.btTableSpaceAdd->click(); },
        [&](TfrmControlPanel_Oracle_CreateTableSpace &Dialog) {
            for (int i = 0; i < Dialog.cmbBlockSize->count(); ++i)
                ssBlockSizes << Dialog.cmbBlockSize->itemText(i);
            // No default file destination has been answered yet, so there is nothing to base
            // Oracle-managed files on.
            EXPECT_FALSE(Dialog.DataFile->ckUsingOMF->isEnabled());
            EXPECT_FALSE(Dialog.grpTemporary->isEnabled());
            Dialog.txTableSpaceName->setText(QStringLiteral("TS1"));
            Dialog.DataFile->txDataFileName->setText(QStringLiteral("/u01/ts1.dbf"));
            Shoot(Dialog, QStringLiteral("ControlPanel_Oracle_CreateTableSpace"));
            Dialog.btOk->click();
            // Read inside the function, between the two clicks, because the dialog is closed by
            // the time DriveModalDialog returns.
            bStayed = Dialog.isVisible() && Dialog.txTableSpaceName->text() == QStringLiteral("TS1");
            Dialog.btOk->click();
            EXPECT_FALSE(Dialog.isVisible());
        }));
    EXPECT_TRUE(bStayed);
    EXPECT_EQ(ssBlockSizes, (QStringList { QStringLiteral("(デフォルト)"), QStringLiteral("16K") }));
    // The last change is compared because the failed attempt is recorded too and carries the same
    // text.
    EXPECT_EQ(Changes().last(),
        QStringLiteral("create tablespace TS1 datafile '/u01/ts1.dbf' size 100M reuse autoextend on next 1M maxsize "
                       "unlimited extent management local autoallocate segment space management auto online"));
    EXPECT_TRUE(m_Shell.MessageTexts().last().contains(QLatin1String("ORA-01119")));

    // A temporary tablespace: block size back to the default, a group.
    Server().ClearStatements();
    DriveModalDialog<TfrmControlPanel_Oracle_CreateTableSpace>([&] { Panel.btTableSpaceAdd->click(); },
        [&](TfrmControlPanel_Oracle_CreateTableSpace &Dialog) {
            // Index 1 is the 16K entry. Choosing the temporary type at index 2 must put the block
            // size back to the default at 0, and the statement below accordingly has no block
            // size.
            Dialog.cmbBlockSize->setCurrentIndex(1);
            Dialog.cmbTableSpaceType->setCurrentIndex(2);
            EXPECT_EQ(Dialog.cmbBlockSize->currentIndex(), 0);
            EXPECT_FALSE(Dialog.ckOnline->isEnabled());
            EXPECT_TRUE(Dialog.grpTemporary->isEnabled());
            Dialog.txTableSpaceName->setText(QStringLiteral("temp2"));
            Dialog.DataFile->txDataFileName->setText(QStringLiteral("/u01/temp2.dbf"));
            // Without auto-extension the size limit means nothing, so its field is disabled and
            // the whole autoextend clause is left out of the statement.
            Dialog.DataFile->ckDataFileAutoExtend->setChecked(false);
            EXPECT_FALSE(Dialog.DataFile->txDataFileMaxSize->isEnabled());
            Dialog.txTableSpaceGroupName->setText(QStringLiteral("TG"));
            Dialog.btOk->click();
        });
    EXPECT_EQ(Changes(),
        QStringList { QStringLiteral("create temporary tablespace temp2 tempfile '/u01/temp2.dbf' size "
                                     "100M reuse tablespace group TG") });

    // A size that is no size is refused, nothing is sent, the dialog stays.
    Server().ClearStatements();
    DriveModalDialog<TfrmControlPanel_Oracle_CreateTableSpace>([&] { Panel.btTableSpaceAdd->click(); },
        [&](TfrmControlPanel_Oracle_CreateTableSpace &Dialog) {
            Dialog.txTableSpaceName->setText(QStringLiteral("TS1"));
            // The text begins with a valid size, so a check of the beginning alone would let the
            // extra word through into the SQL.
            Dialog.DataFile->txDataFileInitSize->setText(QStringLiteral("100M reuse"));
            Dialog.btOk->click();
            EXPECT_TRUE(Dialog.isVisible());
        });
    EXPECT_TRUE(Changes().isEmpty());
    EXPECT_TRUE(m_Shell.MessageTexts().last().contains(QStringLiteral("初期サイズ")));

    // With a default file destination both dialogs start on OMF.
    Server().AnswerQuery(OracleStorageSql::DbCreateFileDest, OneValue(QStringLiteral("/u01/oradata")));
    Server().ClearStatements();
    DriveModalDialog<TfrmControlPanel_Oracle_CreateTableSpace>([&] { Panel.btTableSpaceAdd->click(); },
        [&](TfrmControlPanel_Oracle_CreateTableSpace &Dialog) {
            // The file destination answered above ticks the box and disables the file name. The
            // statement then has neither a datafile clause nor the size and autoextend parts that
            // belong to it.
            EXPECT_TRUE(Dialog.DataFile->ckUsingOMF->isChecked());
            EXPECT_FALSE(Dialog.DataFile->txDataFileName->isEnabled());
            Dialog.txTableSpaceName->setText(QStringLiteral("TS1"));
            Dialog.btOk->click();
        });
    EXPECT_EQ(Changes(),
        QStringList { QStringLiteral(
            "create tablespace TS1 extent management local autoallocate segment space management auto online") });
    Select(QStringLiteral("TEMP"));
    Server().ClearStatements();
    DriveModalDialog<TfrmControlPanel_Oracle_AddDataFile>([&] { Panel.btTableSpaceAddDataFile->click(); },
        [&](TfrmControlPanel_Oracle_AddDataFile &Dialog) {
            EXPECT_TRUE(Dialog.DataFile->ckUsingOMF->isChecked());
            EXPECT_EQ(Dialog.TableSpaceName(), QStringLiteral("TEMP"));
            // Whether the tablespace is temporary comes from the selected node, and it turns "add
            // datafile" into "add tempfile" in the statement.
            EXPECT_TRUE(Dialog.Temporary());
            // The user can leave Oracle-managed files again, which opens the file name for typing.
            Dialog.DataFile->ckUsingOMF->setChecked(false);
            EXPECT_TRUE(Dialog.DataFile->txDataFileName->isEnabled());
            Dialog.DataFile->txDataFileName->setText(QStringLiteral("/u01/temp02.dbf"));
            Shoot(Dialog, QStringLiteral("ControlPanel_Oracle_AddDataFile"));
            Dialog.btOk->click();
        });
    EXPECT_EQ(Changes(),
        QStringList { QStringLiteral("alter tablespace TEMP add tempfile '/u01/temp02.dbf' size 100M "
                                     "reuse autoextend on next 1M maxsize unlimited") });

    // A failed lookup stops the opening.
    Server().FailOn(OracleStorageSql::DbCreateFileDest, QStringLiteral("ORA-00942: table or view does not exist"));
    // False means that no dialog appeared, so the empty function is never run. The failure
    // registered above takes precedence over the earlier answer for the same query.
    EXPECT_FALSE(DriveModalDialog<TfrmControlPanel_Oracle_CreateTableSpace>(
        [&] { Panel.btTableSpaceAdd->click(); }, [](TfrmControlPanel_Oracle_CreateTableSpace &) {}));
    EXPECT_TRUE(m_Shell.MessageTexts().last().contains(QLatin1String("ORA-00942")));
}

TEST_F(frmControlPanel_OracleStorage, ReadOnlyConnectionDisablesEveryStorageChange)
{
    ServeStorage();
    // Set before the panel is opened, so that the pages load with the restriction already in
    // force.
    Conn().SetIsReadOnly(true);
    TfrmControlPanel_Oracle &Panel = OpenStorage();
    ShowPage(Panel.sheetOtherFiles);
    for (QPushButton *pButton : { Panel.btTableSpaceAdd, Panel.btTableSpaceAddDataFile, Panel.btTableSpaceDel,
             Panel.btTableSpaceOnline, Panel.btTableSpaceOffline, Panel.btTableSpaceReadonly,
             Panel.btTableSpaceReadWrite, Panel.btDataFileResize, Panel.btLogSwitch })
        EXPECT_FALSE(pButton->isEnabled()) << pButton->objectName().toStdString();
    // Up to here a tablespace was selected, on which the resize is disabled anyway. With a data
    // file selected, the read-only connection is the only reason left.
    Select(QStringLiteral("/u01/users01.dbf"));
    EXPECT_FALSE(Panel.btDataFileResize->isEnabled());
}

// ORDER is a valid name only inside quotes. The test sends it through create, offline, add data
// file and drop, since each of them builds its own statement.
TEST_F(frmControlPanel_OracleStorage, ATableSpaceNamedByAReservedWordIsQuotedInEveryCommand)
{
    ServeStorage();
    // Replaces the four usual rows with ORDER alone by registering the same piece of SQL again.
    Server().AnswerQuery(QStringLiteral("from DBA_FREE_SPACE group by"),
        Texts(TableSpaceColumns, { { "ORDER", "ONLINE", "PERMANENT", "100", "48", "52" } }));
    TfrmControlPanel_Oracle &Panel = OpenStorage();

    // Typed in lower case it names ORDER, as a bare name would.
    const auto create = [&] {
        DriveModalDialog<TfrmControlPanel_Oracle_CreateTableSpace>(
            [&] { QTest::mouseClick(Panel.btTableSpaceAdd, Qt::LeftButton); },
            [&](TfrmControlPanel_Oracle_CreateTableSpace &Dialog) {
                // The text goes in through the keyboard. Lower-case "order" must come out as
                // "ORDER": quoting keeps the case as it is, so it has to be folded to upper case
                // before the quotes are put on.
                velqtest::Type(Dialog.txTableSpaceName, QStringLiteral("order"));
                velqtest::Type(Dialog.DataFile->txDataFileName, QStringLiteral("/u01/order.dbf"));
                QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
            });
    };
    // The dialog takes its tablespace from the selected node, so only the file name is typed here.
    const auto addFile = [&] {
        DriveModalDialog<TfrmControlPanel_Oracle_AddDataFile>(
            [&] { QTest::mouseClick(Panel.btTableSpaceAddDataFile, Qt::LeftButton); },
            [&](TfrmControlPanel_Oracle_AddDataFile &Dialog) {
                velqtest::Type(Dialog.DataFile->txDataFileName, QStringLiteral("/u01/order2.dbf"));
                QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
            });
    };
    // Gives back a function to be run later. Button and answers are copied into it because the
    // parameters are gone once press returns, and the answers are queued right before the click
    // that uses them.
    const auto press = [&](QPushButton *pButton, const std::deque<int> &Answers) {
        return [this, pButton, Answers] {
            m_Shell.Answers = Answers;
            QTest::mouseClick(pButton, Qt::LeftButton);
        };
    };
    const struct
    {
        // The entries are lambdas of different types, which std::function brings into one table.
        std::function<void()> Act;
        const char *sStart;
    } Cases[] = {
        { create, "create tablespace \"ORDER\" datafile '/u01/order.dbf' " },
        { press(Panel.btTableSpaceOffline, { IDOK }), "alter tablespace \"ORDER\" offline" },
        { addFile, "alter tablespace \"ORDER\" add datafile '/u01/order2.dbf' " },
        { press(Panel.btTableSpaceDel, { IDOK, IDOK }), "drop tablespace \"ORDER\" including contents and datafiles" },
    };
    for (const auto &Case : Cases) {
        // Selected again for each case because the commands reload the tree. The canned rows keep
        // ORDER there even after the drop.
        Select(QStringLiteral("ORDER"));
        Server().ClearStatements();
        Case.Act();
        // Asserted so that at(0) below has something to read. Only the beginning of the statement
        // is compared; the clauses after the file name are covered by the dialog test.
        ASSERT_EQ(Changes().size(), 1) << Case.sStart;
        EXPECT_TRUE(Changes().at(0).startsWith(QString::fromUtf8(Case.sStart))) << Changes().at(0).toStdString();
    }
}
