#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// What the transaction list window and the transaction commands decide
// without a widget: the order of the lines, the buttons over a line, the
// window's size, and the captions of the Database menu's two items.

// The text that follows the name of a connection in a transaction.
inline const QString kInTransactionText = QStringLiteral("(トランザクション中)");
// The list never shows more lines than this; the rest scroll.
inline constexpr int kTransactionListMaxLines = 15;

// The open connections' names in the database tree's order.
QStringList SortTransactionListNames(QStringList ssNames, bool bUsingSubTree);

// The buttons shown over the selected line (none without one): start while
// neither in a transaction nor read-only, commit while in a transaction and
// not read-only, rollback while in a transaction.
struct TTransactionButtons
{
    bool bStart = false;
    bool bCommit = false;
    bool bRollback = false;
    bool operator==(const TTransactionButtons &) const = default;
};
TTransactionButtons TransactionButtonsFor(bool bHasLine, bool bInTransaction, bool bReadOnly);

// The window: room for the widest name, the in-transaction text with five
// blanks and four button columns; as many lines as there are (at most 15)
// and a quarter line more.
QSize TransactionListSize(
    int nWidestNameWidth, int nInTransactionWidth, int nButtonWidth, int nLineHeight, int nLineCount);

// The questions asked before a commit and a rollback.
QString CommitQuestion(const QString &sDatabaseName);
QString RollbackQuestion(const QString &sDatabaseName);
// Asks the question of a commit (or rollback) when its option says so; true
// to go on.
bool ConfirmEndTransaction(bool bCommit, const QString &sDatabaseName);

// The Database menu's start/commit and rollback items for the selected
// connection (bConnected false: none, or not connected).
struct TTransactionMenuState
{
    QString sStartCommit;
    bool bStartCommitEnabled = false;
    QString sRollback;
    bool bRollbackEnabled = false;
};
TTransactionMenuState TransactionMenuState(
    bool bConnected, const QString &sDatabaseName, bool bInTransaction, bool bReadOnly);
