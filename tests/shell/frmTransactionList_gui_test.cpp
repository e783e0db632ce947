/*
 * Runs transactions on real connections through the three ways the window offers: the pop-up list,
 * the menu commands and the buttons on a tree node. Most tests use SQLite files in a temporary
 * folder; one uses a PostgreSQL server to see a commit from outside. In the list, a line is
 * hovered to bring up its buttons, one is clicked, and the list must then be fetched again because
 * an action replaces it. Answers to confirmations are queued in m_Fake before the click that asks.
 */
#include "core/MessageBoxFlags.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/MainWindowServerFixture.h"
#include "shell/SqlExConnections.h"
#include "shell/frmTransactionList.h"

#include "support/LogCapture.h"
#include "support/TestServers.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TransactionListTest : public MainWindowServerFixture
{
protected:
    QString Sqlite(const QString &sName) const
    {
        // The folder is empty at first, so connecting has to create the file.
        return QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(sName + QStringLiteral(".db"));
    }
    TfrmSqlEx &StartSqlite(const QStringList &ssNames)
    {
        QList<std::pair<QString, QString>> Databases;
        // A slash in a name would point to a subfolder that does not exist, so "a/y" gets the file
        // a_y.db. The name is copied first because replace() changes the string it is called on.
        for (const QString &sName : ssNames)
            Databases.append({ sName, Sqlite(QString(sName).replace(QLatin1Char('/'), QLatin1Char('_'))) });
        return StartWindow(Databases);
    }
    // The list window on the screen now (an action replaces it by a fresh one).
    static TfrmTransactionList *List()
    {
        QApplication::processEvents();
        // processEvents() leaves out deleteLater() requests made at this loop level, so they are
        // delivered explicitly. Without it a replaced list would live on and the check that the
        // old one is gone would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget *pWidget : QApplication::topLevelWidgets())
            if (auto *pList = qobject_cast<TfrmTransactionList *>(pWidget); pList && pList->isVisible())
                return pList;
        // Reached when no list is visible; callers check for null before they use the result.
        return nullptr;
    }
    static QStringList Lines(const TfrmTransactionList &List)
    {
        QStringList ssLines;
        for (int i = 0; i < List.ltConnection->count(); ++i)
            ssLines << List.ltConnection->item(i)->text();
        return ssLines;
    }
    // Moves the mouse over a line, as the user points at it.
    static void Hover(TfrmTransactionList &List, int nRow)
    {
        QWidget *pViewport = List.ltConnection->viewport();
        const QRect Rect = List.ltConnection->visualItemRect(List.ltConnection->item(nRow));
        // Points 5 pixels inside the right end of the line, at half its height.
        QTest::mouseMove(pViewport, QPoint(Rect.right() - 5, Rect.center().y()));
        QApplication::processEvents();
        // Offscreen, a synthetic move reaches the viewport only with a button state.
        if (List.ltConnection->currentRow() != nRow)
            List.HoverLine(nRow);
    }
    // As the desktop delivers it: the second press comes before the double-click.
    static void DoubleClick(QWidget *pWidget, const QPoint &Pos)
    {
        QTest::mouseClick(pWidget, Qt::LeftButton, {}, Pos);
        QTest::mousePress(pWidget, Qt::LeftButton, {}, Pos);
        QMouseEvent Double(QEvent::MouseButtonDblClick, Pos, pWidget->mapToGlobal(Pos), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(pWidget, &Double);
        QTest::mouseRelease(pWidget, Qt::LeftButton, {}, Pos);
    }
    // Sums up the buttons on offer in three places: "S--" for a line that can start a transaction,
    // "-CR" for one inside a transaction, "---" for no choice at all.
    static QString Buttons(const TfrmTransactionList &List)
    {
        return QString::fromLatin1("%1%2%3")
            .arg(List.btTransStart->isVisible() ? 'S' : '-')
            .arg(List.btTransCommit->isVisible() ? 'C' : '-')
            .arg(List.btTransRollback->isVisible() ? 'R' : '-');
    }
    void Select(const QString &sName) { m_Window->DatabaseTree().FindItemDB(sName)->SelectNode(); }

    QTemporaryDir m_Files;
};

} // namespace

TEST_F(TransactionListTest, ListFromTheToolbarStartsCommitsAndRollsBack)
{
    // Named in reverse, so that the order lite-a, lite-b below proves the sorting.
    TfrmSqlEx &Window = StartSqlite({ QStringLiteral("lite-b"), QStringLiteral("lite-a") });
    QTest::mouseClick(Window.TransactionListButton(), Qt::LeftButton);
    // QPointer turns null when the widget is destroyed, which is how the replacement of the list
    // is noticed.
    QPointer<TfrmTransactionList> pList = List();
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(Lines(*pList), (QStringList { QStringLiteral("lite-a"), QStringLiteral("lite-b") }));
    const int nLine = pList->LineHeight();
    // One line height for each connection plus a quarter of one: two lines of 20 pixels would give
    // 45.
    EXPECT_EQ(pList->height(), 2 * nLine + nLine / 4);
    // Under the toolbar's in-transaction mark.
    QWidget *pMark = Window.InTransactionMark();
    EXPECT_EQ(pList->pos(), pMark->mapToGlobal(QPoint(0, pMark->height())));

    Hover(*pList, 0);
    EXPECT_EQ(Buttons(*pList), QStringLiteral("S--"));
    const QRect Line = pList->ltConnection->visualItemRect(pList->ltConnection->item(0));
    // The button is a square that leaves one pixel free above and below: a line of 20 pixels gets
    // a button of 18 by 18.
    EXPECT_EQ(pList->btTransStart->geometry(), QRect(pList->btTransStart->x(), Line.top() + 1, Line.height() - 2, Line.height() - 2));
    EXPECT_LT(pList->btTransStart->x(), pList->btTransCommit->x());
    EXPECT_LT(pList->btTransCommit->x(), pList->btTransRollback->x());

    const QPoint Pos = pList->pos();
    QTest::mouseClick(pList->btTransStart, Qt::LeftButton);
    TKqExConnection *pA = Window.GetConnection(QStringLiteral("lite-a"));
    EXPECT_TRUE(pA->InTransaction());
    // Replaced in place by a fresh list.
    QPointer<TfrmTransactionList> pOld = pList;
    // List() also carries out the pending deletion, so it has to run before pOld is checked.
    pList = List();
    EXPECT_TRUE(pOld.isNull());
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->pos(), Pos);
    Hover(*pList, 0);
    EXPECT_EQ(Buttons(*pList), QStringLiteral("-CR"));
    Hover(*pList, 1);
    EXPECT_EQ(Buttons(*pList), QStringLiteral("S--"));

    // Declining keeps the transaction; the question keeps the list open.
    GlobalOption().GenTransCommitConfirm = true;
    GlobalOption().GenTransRollbackConfirm = true;
    bool bOpenWhileAsked = false;
    m_Fake.OnMessageBox = [&](const auto &) {
        // What a focus change would do while the question is up.
        QEvent Deactivate(QEvent::ActivationChange);
        // Imitates the loss of focus to the question box. The list must stay visible and busy
        // meanwhile, since the action that asked still belongs to it.
        QApplication::sendEvent(pList, &Deactivate);
        bOpenWhileAsked = pList && pList->isVisible() && pList->Busy();
    };
    Hover(*pList, 0);
    m_Fake.Answers = { IDNO };
    QTest::mouseClick(pList->btTransCommit, Qt::LeftButton);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("コミットしますか？ - lite-a"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(bOpenWhileAsked);
    EXPECT_TRUE(pA->InTransaction());
    // The hook refers to locals of this test and would run again at the next question, so it is
    // taken out once its result is checked.
    m_Fake.OnMessageBox = nullptr;

    // A double-click on a line in a transaction asks to commit too.
    pList = List();
    ASSERT_NE(pList, nullptr);
    Hover(*pList, 0);
    m_Fake.Answers = { IDYES };
    const QRect First = pList->ltConnection->visualItemRect(pList->ltConnection->item(0));
    DoubleClick(pList->ltConnection->viewport(), QPoint(First.right() - 5, First.center().y()));
    // The second question of the test. value() gives an empty string if there is none, so a
    // missing question fails the comparison instead of reading past the end.
    EXPECT_EQ(m_Fake.MessageTexts().value(1), QStringLiteral("コミットしますか？ - lite-a"));
    EXPECT_FALSE(pA->InTransaction());

    // Rollback likewise: No keeps, Yes rolls back.
    Window.BeginTrans(QStringLiteral("lite-a"));
    // SQLite undoes table creation with the transaction, so the count in sqlite_master at the end
    // tells whether the rollback really reached the database.
    pA->ExecuteSQL(QStringLiteral("create table t (x int)"));
    // No comes first because it must leave the transaction open for the second round; Yes then
    // ends it.
    for (const int nAnswer : { IDNO, IDYES }) {
        pList = List();
        ASSERT_NE(pList, nullptr);
        Hover(*pList, 0);
        m_Fake.Answers = { nAnswer };
        QTest::mouseClick(pList->btTransRollback, Qt::LeftButton);
        EXPECT_EQ(m_Fake.MessageTexts().back(), QStringLiteral("ロールバックしますか？ - lite-a"));
        EXPECT_EQ(pA->InTransaction(), nAnswer == IDNO);
    }
    EXPECT_EQ(pA->Query1(QStringLiteral("select count(*) from sqlite_master where name = 't'")), QStringLiteral("0"));
}

TEST_F(TransactionListTest, SizeFollowsTheLines)
{
    TfrmSqlEx &Window = StartSqlite({});
    TfrmTransactionList *pList = Window.menuDBTransactionListClick();
    EXPECT_EQ(pList->ltConnection->count(), 0);
    EXPECT_EQ(Buttons(*pList), QStringLiteral("---"));
    // Without connections just the extra quarter line remains as height, and no button is shown.
    EXPECT_EQ(pList->height(), pList->LineHeight() / 4);
    pList->close();
}

TEST_F(TransactionListTest, TwentyConnectionsShowFifteenLinesAndScroll)
{
    // The pair is picked for its order: '-' sorts before '/' as a character, so a plain sort puts
    // a-x first, while sorting by subtree puts a/y first.
    QStringList ssNames { QStringLiteral("a-x"), QStringLiteral("a/y") };
    // Adds db00 to db17, padded to two digits, for 20 connections in all.
    for (int i = 0; i < 18; ++i)
        ssNames << QStringLiteral("db%1").arg(i, 2, 10, QLatin1Char('0'));
    TfrmSqlEx &Window = StartSqlite(ssNames);
    GlobalOption().GenDBTreeUsingSubTree = true;
    TfrmTransactionList *pList = Window.menuDBTransactionListClick();
    EXPECT_EQ(pList->ltConnection->count(), 20);
    // The height stops growing at 15 lines; with a line of 20 pixels that is 305. The other five
    // are reached by scrolling.
    EXPECT_EQ(pList->height(), 15 * pList->LineHeight() + pList->LineHeight() / 4);
    EXPECT_GT(pList->ltConnection->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(Lines(*pList).mid(0, 2), (QStringList { QStringLiteral("a/y"), QStringLiteral("a-x") }));
    pList->close();

    GlobalOption().GenDBTreeUsingSubTree = false;
    // Opened again after the option changed, so that the new list is built in the other order.
    pList = Window.menuDBTransactionListClick();
    EXPECT_EQ(Lines(*pList).mid(0, 2), (QStringList { QStringLiteral("a-x"), QStringLiteral("a/y") }));
    pList->close();
}

TEST_F(TransactionListTest, CommandsReportWhatIsMissing)
{
    // Written before the window starts, so the tree knows the entry, but it is not among the
    // connections opened at the start.
    WriteDataSource(QStringLiteral("later"), QStringLiteral("__ConnectionType=Internal;SavePassword=True;") + Sqlite(QStringLiteral("later")));
    TfrmSqlEx &Window = StartSqlite({ QStringLiteral("lite") });
    Window.TreeModel().Select(nullptr);
    auto *pMenu = Window.findChild<QMenu *>(QStringLiteral("menuDB"));
    ASSERT_NE(pMenu, nullptr);
    auto *pStartCommit = Window.findChild<QAction *>(QStringLiteral("menuDBTranStartCommit"));
    auto *pRollback = Window.findChild<QAction *>(QStringLiteral("menuDBTranRollback"));
    EXPECT_EQ(pStartCommit->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F9));
    EXPECT_EQ(pRollback->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F10));

    // Nothing selected.
    Window.menuDBTranStartCommitClick();
    Window.menuDBTranRollbackClick();
    EXPECT_EQ(m_Fake.MessageTexts(),
        (QStringList { QStringLiteral("データベースを選択してください"), QStringLiteral("データベースを選択してください") }));
    // Text and enabled state are set when the menu is about to show, so the signal is needed
    // before each look at them.
    emit pMenu->aboutToShow();
    EXPECT_EQ(pStartCommit->text(), QStringLiteral("トランザクションの開始/コミット(&T)"));
    EXPECT_FALSE(pStartCommit->isEnabled());

    // Rollback outside a transaction.
    m_Fake.MessageBoxCalls.clear();
    Select(QStringLiteral("lite"));
    Window.menuDBTranRollbackClick();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("トランザクション中ではありません") });
    EXPECT_FALSE(Window.GetConnection(QStringLiteral("lite"))->InTransaction());
    emit pMenu->aboutToShow();
    EXPECT_EQ(pStartCommit->text(), QStringLiteral("トランザクションの開始 - lite(&T)"));
    EXPECT_FALSE(pRollback->isEnabled());

    // A selected database not connected yet connects with the login dialog, then starts.
    int nLogins = 0;
    // Stands in for the login dialog and accepts at once; the counter shows that exactly one login
    // was asked for.
    Window.OnShowLoginForm = [&](TfrmLogin &) {
        ++nLogins;
        return int(mrOk);
    };
    Select(QStringLiteral("later"));
    EXPECT_EQ(Window.GetConnection(QStringLiteral("later")), nullptr);
    Window.menuDBTranStartCommitClick();
    EXPECT_EQ(nLogins, 1);
    ASSERT_NE(Window.GetConnection(QStringLiteral("later")), nullptr);
    EXPECT_TRUE(Window.GetConnection(QStringLiteral("later"))->InTransaction());
    emit pMenu->aboutToShow();
    EXPECT_EQ(pStartCommit->text(), QStringLiteral("トランザクションのコミット - later(&T)"));
    EXPECT_TRUE(pRollback->isEnabled());
    // The shortcuts stay armed once the menu closes.
    emit pMenu->aboutToHide();
    // Qt ignores the shortcut of a disabled action, so what the menu disables for display must not
    // last after it closes. Whether a command is possible is then decided when it runs.
    EXPECT_TRUE(pStartCommit->isEnabled());
}

TEST_F(TransactionListTest, NodeButtonsLogAskAndShowAFailure)
{
    TfrmSqlEx &Window = StartSqlite({ QStringLiteral("lite") });
    TSqlExItemDB *pItem = Window.DatabaseTree().FindItemDB(QStringLiteral("lite"));
    auto *pStart = Window.DatabaseTreeView()->findChild<QToolButton *>(QStringLiteral("btTransStart"));
    auto *pCommit = Window.DatabaseTreeView()->findChild<QToolButton *>(QStringLiteral("btTransCommit"));
    auto *pRollback = Window.DatabaseTreeView()->findChild<QToolButton *>(QStringLiteral("btTransRollback"));
    // The buttons are shared by the nodes of the tree, so they are first set up for this one; the
    // clicks below act on it.
    Window.SetupSpeedButton(pItem->GetTreeNode());
    pStart->click();
    TKqExConnection *pConnection = Window.GetConnection(QStringLiteral("lite"));
    EXPECT_TRUE(pConnection->InTransaction());
    EXPECT_EQ(pItem->NodeImageIndex(), int(dbiInTransaction));

    GlobalOption().GenTransCommitConfirm = true;
    GlobalOption().GenTransRollbackConfirm = true;
    // Started after the first click, so it holds only what the two declined actions log.
    TLogCapture Log;
    m_Fake.Answers = { IDNO, IDNO };
    pCommit->click();
    pRollback->click();
    EXPECT_EQ(m_Fake.MessageTexts(),
        (QStringList { QStringLiteral("コミットしますか？ - lite"), QStringLiteral("ロールバックしますか？ - lite") }));
    EXPECT_TRUE(pConnection->InTransaction());
    const QStringList ssDebug = Log.Lines(QStringLiteral("D"));
    EXPECT_TRUE(ssDebug.contains(QStringLiteral("TfrmSqlEx.btTransCommitClick()")));
    EXPECT_TRUE(ssDebug.contains(QStringLiteral("TfrmSqlEx.btTransRollbackClick()")));

    // A commit refused by a busy connection is shown; the transaction stays.
    GlobalOption().GenTransCommitConfirm = false;
    m_Fake.MessageBoxCalls.clear();
    {
        // Holds the connection as busy until the end of the block, so the commit inside it is
        // refused. The click after the block meets a free connection and goes through.
        const TKqBusyReservation Busy = pConnection->ReserveBusy();
        pCommit->click();
    }
    // Confirmation is off at this point, so the one message must be the error of the refused
    // commit.
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(pConnection->InTransaction());
    EXPECT_EQ(pItem->NodeImageIndex(), int(dbiInTransaction));
    pCommit->click();
    EXPECT_FALSE(pConnection->InTransaction());
    EXPECT_EQ(pItem->NodeImageIndex(), int(dbiConnected));
}

TEST_F(TransactionListTest, PostgresCommitIsSeenElsewhereAndReadOnlyOffersNoStart)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg);
    // A second connection outside the window. It sees just what has been committed, which makes it
    // the witness for the transaction.
    const auto Check = Outside(sDefinition);
    // A table of this process, so parallel runs on one server never meet.
    const QString sTable = QStringLiteral("tx_list_rows_%1").arg(QCoreApplication::applicationPid());
    // Process ids are reused, so a table of an earlier run that ended too soon may still be there.
    Check->ExecuteSQL(QStringLiteral("drop table if exists ") + sTable);
    Check->ExecuteSQL(QStringLiteral("create table %1 (x int)").arg(sTable));
    TfrmSqlEx &Window = StartWindow({ { QStringLiteral("pg"), sDefinition } });
    // The second connects read-only through its login dialog.
    WriteDataSource(QStringLiteral("pg-ro"), QStringLiteral("__ConnectionType=Internal;SavePassword=True;") + sDefinition);
    // The entry was written after the window had started, so the tree has to load the data sources
    // again before it can be opened.
    Window.ReloadDB();
    Window.OnShowLoginForm = [](TfrmLogin &Login) {
        // The dialog's choice is what makes this connection read-only; its definition is the same
        // as that of pg.
        Login.SetIsReadOnly(true);
        return int(mrOk);
    };
    ASSERT_TRUE(Window.OpenDatabase(QStringLiteral("pg-ro"), true, false));
    ASSERT_TRUE(Window.GetConnection(QStringLiteral("pg-ro"))->IsReadOnly());

    TfrmTransactionList *pList = Window.menuDBTransactionListClick();
    ASSERT_EQ(Lines(*pList), (QStringList { QStringLiteral("pg"), QStringLiteral("pg-ro") }));
    Hover(*pList, 1);
    // A read-only connection is listed, but it is offered no start and so no commit or rollback
    // either.
    EXPECT_EQ(Buttons(*pList), QStringLiteral("---"));
    Hover(*pList, 0);
    QTest::mouseClick(pList->btTransStart, Qt::LeftButton);
    TKqExConnection *pPg = Window.GetConnection(QStringLiteral("pg"));
    pPg->ExecuteSQL(QStringLiteral("insert into %1 values (1)").arg(sTable));
    // The row is inserted but not committed, and PostgreSQL does not show it to other connections;
    // after the commit the same query must give 1.
    EXPECT_EQ(Check->Query1(QStringLiteral("select count(*) from ") + sTable), QStringLiteral("0"));

    GlobalOption().GenTransCommitConfirm = true;
    m_Fake.Answers = { IDYES };
    // Starting the transaction replaced the list, so the old pointer must not be used again.
    pList = List();
    ASSERT_NE(pList, nullptr);
    Hover(*pList, 0);
    QTest::mouseClick(pList->btTransCommit, Qt::LeftButton);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("コミットしますか？ - pg") });
    EXPECT_EQ(Check->Query1(QStringLiteral("select count(*) from ") + sTable), QStringLiteral("1"));
    // The commit brings up a fresh list too, which is closed here so that it does not stay open at
    // the end of the test.
    ASSERT_NE(List(), nullptr);
    List()->close();
    Check->ExecuteSQL(QStringLiteral("drop table ") + sTable);
}
