/*
 * Starts, commits and rolls back transactions on the database selected in the tree, and builds the
 * menu items and toolbar controls for that. The menu items, their shortcuts and the node buttons
 * all end in the same two click handlers, which look up the connection afresh, check its state and
 * ask before a transaction is ended. Those handlers work on the tree's selection, so a node button
 * has to select its node first. Captions and enabled states are worked out when the menu opens,
 * but the handlers do not rely on them.
 */
#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/KqExConnection.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExConnections.h"
#include "shell/TransactionList.h"
#include "shell/frmTransactionList.h"

#include <QMenu>
#include <QToolButton>

// The transaction commands of the Database menu, the tree's pop-up and node
// buttons, the transaction list window and the toolbar's in-transaction mark.

namespace {

const QString kSelectDatabase = QStringLiteral("データベースを選択してください");

} // namespace

void TfrmSqlEx::CreateTransactionControls()
{
    btnTransactionList = new QToolButton(pnlToolbar);
    btnTransactionList->setObjectName(QStringLiteral("btnTransactionList"));
    btnTransactionList->setToolTip(QStringLiteral("トランザクションの管理"));
    btnTransactionList->setText(QStringLiteral("Tx"));
    btnTransactionList->setAutoRaise(true);
    btnTransactionList->setFixedSize(24, 22);
    connect(btnTransactionList, &QToolButton::clicked, this,
        [this] { GuardHandler([this] { menuDBTransactionListClick(); }); });
    shapeInTransaction = new QWidget(pnlToolbar);
    shapeInTransaction->setObjectName(QStringLiteral("shapeInTransaction"));
    shapeInTransaction->setFixedSize(10, 10);
    // A plain QWidget paints no background of its own accord; with auto-fill on, the Window colour
    // set below becomes the mark.
    shapeInTransaction->setAutoFillBackground(true);
    QPalette Mark = shapeInTransaction->palette();
    Mark.setColor(QPalette::Window, QColor(255, 40, 0));
    shapeInTransaction->setPalette(Mark);
    // Stays hidden until HeartBeatTick finds a connection in a transaction.
    shapeInTransaction->hide();
}

TfrmTransactionList *TfrmSqlEx::ShowTransactionList(std::optional<QPoint> TopLeft)
{
    auto *pList = new TfrmTransactionList(*this);
    // Without a given position the window's top left corner goes to the mark's bottom left corner.
    // This works for a hidden mark too, since PlaceToolbarControls moves it whether it shows or
    // not.
    pList->move(TopLeft ? *TopLeft : shapeInTransaction->mapToGlobal(QPoint(0, shapeInTransaction->height())));
    pList->show();
    return pList;
}

TfrmTransactionList *TfrmSqlEx::menuDBTransactionListClick()
{
    return ShowTransactionList(std::nullopt);
}

TSqlExItemDB *TfrmSqlEx::SelectedItemDB() const
{
    // Climbs from the selected node to the nearest database item, so a selected table or schema
    // finds its own database. The result is null without a model, without a selection, or for a
    // node above the databases.
    for (const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr; pNode; pNode = pNode->Parent())
        if (auto *pDB = dynamic_cast<TSqlExItemDB *>(pNode->Data()))
            return pDB;
    return nullptr;
}

QString TfrmSqlEx::SelectedTransactionDatabase(const TKqExConnection &Connection) const
{
    // The registered name of the tree's branch; the connection carries the same.
    const TSqlExItemDB *pDB = SelectedItemDB();
    return pDB ? pDB->DatabaseName() : Connection.DatabaseName();
}

// One command with two meanings: an open transaction is committed after a question, otherwise a
// new one begins, with a connect first where the tree has a database item.
void TfrmSqlEx::menuDBTranStartCommitClick()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    TSqlExItemDB *pDB = SelectedItemDB();
    // A selected database that is not connected yet connects first.
    if (!pConnection && !pDB) {
        AppMessageBox(kSelectDatabase, MB_OK | MB_ICONSTOP);
        return;
    }
    if (pConnection && pConnection->IsReadOnly())
        return;
    if (pConnection && pConnection->Connected() && pConnection->InTransaction()) {
        const QString sDatabase = SelectedTransactionDatabase(*pConnection);
        if (ConfirmEndTransaction(true, sDatabase))
            CommitTrans(sDatabase);
        return;
    }
    if (pDB) {
        pDB->Connect(true, QString(), QString());
        // Read again from the item, because the pointer taken before Connect may have been null.
        pConnection = pDB->Connection();
    }
    // The login may have chosen a read-only connection.
    if (!pConnection || pConnection->IsReadOnly())
        return;
    BeginTrans(SelectedTransactionDatabase(*pConnection));
}

void TfrmSqlEx::menuDBTranRollbackClick()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pConnection) {
        AppMessageBox(kSelectDatabase, MB_OK | MB_ICONSTOP);
        return;
    }
    // Connected is tested first, so a closed connection is not asked for its transaction state.
    if (!pConnection->Connected() || !pConnection->InTransaction()) {
        AppMessageBox(QStringLiteral("トランザクション中ではありません"), MB_OK | MB_ICONSTOP);
        return;
    }
    const QString sDatabase = SelectedTransactionDatabase(*pConnection);
    if (ConfirmEndTransaction(false, sDatabase))
        RollbackTrans(sDatabase);
}

// nKind is 0 for start, 1 for commit and 2 for rollback, as the button connections in
// CreateTreeControls pass it.
void TfrmSqlEx::NodeButtonTransaction(int nKind)
{
    // Kept as a local copy, because the command below can change the member. After the command the
    // copy is compared with the member before it is used again.
    TDBTreeNode *pNode = m_SpeedButtonTargetNode;
    auto *pDB = pNode ? dynamic_cast<TSqlExItemDB *>(pNode->Data()) : nullptr;
    if (!pDB)
        return;
    m_TreeModel->Select(pNode);
    if (nKind != 0)
        GlobalLogger().WriteDebug(nKind == 1 ? QStringLiteral("TfrmSqlEx.btTransCommitClick()")
                                             : QStringLiteral("TfrmSqlEx.btTransRollbackClick()"));
    TKqExConnection *pConnection = pDB->Connection();
    // Through the menu commands, so a commit or rollback asks as they do.
    GuardHandler([&] {
        // The state must fit the button: kind 0 needs no open transaction, kinds 1 and 2 need one.
        // Without this test a commit pressed after the transaction had ended would begin a new
        // one, since the start and commit command picks its action by the state. With kind 1 and
        // no transaction, false == true fails and nothing runs.
        if (pConnection && pConnection->InTransaction() == (nKind != 0)) {
            if (nKind == 2)
                menuDBTranRollbackClick();
            else
                menuDBTranStartCommitClick();
        }
    });
    // The command may have rebuilt the node (a dropped connection).
    if (m_SpeedButtonTargetNode == pNode)
        SetupSpeedButton(pNode);
}

void TfrmSqlEx::SetupTransactionMenu(QMenu *pMenu)
{
    pMenu->addSeparator();
    QAction *menuDBTransactionList = pMenu->addAction(QStringLiteral("トランザクションの管理..."));
    menuDBTransactionList->setObjectName(QStringLiteral("menuDBTransactionList"));
    menuDBTransactionList->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    connect(menuDBTransactionList, &QAction::triggered, this,
        [this] { GuardHandler([this] { menuDBTransactionListClick(); }); });
    // The first caption comes from the same function as the later updates, here for the state
    // without a connection.
    menuDBTranStartCommit = pMenu->addAction(TransactionMenuState(false, {}, false, false).sStartCommit);
    menuDBTranStartCommit->setObjectName(QStringLiteral("menuDBTranStartCommit"));
    menuDBTranStartCommit->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F9));
    connect(menuDBTranStartCommit, &QAction::triggered, this,
        [this] { GuardHandler([this] { menuDBTranStartCommitClick(); }); });
    menuDBTranRollback = pMenu->addAction(TransactionMenuState(false, {}, false, false).sRollback);
    menuDBTranRollback->setObjectName(QStringLiteral("menuDBTranRollback"));
    menuDBTranRollback->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    connect(menuDBTranRollback, &QAction::triggered, this,
        [this] { GuardHandler([this] { menuDBTranRollbackClick(); }); });
    connect(pMenu, &QMenu::aboutToShow, this, [this] { UpdateTransactionMenu(); });
    // The shortcuts work with the menu closed; the commands check for
    // themselves what the captions tell while it is open.
    connect(pMenu, &QMenu::aboutToHide, this, [this] {
        // A disabled QAction does not answer its shortcut, so what UpdateTransactionMenu switched
        // off is switched on again here.
        menuDBTranStartCommit->setEnabled(true);
        menuDBTranRollback->setEnabled(true);
    });
}

void TfrmSqlEx::UpdateTransactionMenu()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    // Guards the uses of pConnection below: with a null or closed connection the && stops before
    // the pointer is used, and the menu gets the unconnected state.
    const bool bConnected = pConnection && pConnection->Connected();
    const TTransactionMenuState State = TransactionMenuState(bConnected, bConnected ? SelectedDatabaseName() : QString(),
        bConnected && pConnection->InTransaction(), bConnected && pConnection->IsReadOnly());
    menuDBTranStartCommit->setText(State.sStartCommit);
    menuDBTranStartCommit->setEnabled(State.bStartCommitEnabled);
    menuDBTranRollback->setText(State.sRollback);
    menuDBTranRollback->setEnabled(State.bRollbackEnabled);
}

