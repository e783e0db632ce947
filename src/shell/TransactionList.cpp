/*
 * Decides, without touching a widget, what the transaction list and the start, commit and rollback
 * commands show, from plain flags and sizes the caller passes in. No function keeps state between
 * calls. Only ConfirmEndTransaction reaches outside: it reads the options and puts up the message
 * box with the text CommitQuestion or RollbackQuestion builds.
 */
#include "shell/TransactionList.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "settings/KqOption.h"
#include "shell/ConnectionNames.h"

#include <algorithm>

QStringList SortTransactionListNames(QStringList ssNames, bool bUsingSubTree)
{
    // Names that compare equal keep the order they came in.
    std::stable_sort(ssNames.begin(), ssNames.end(), [bUsingSubTree](const QString &a, const QString &b) {
        return CompareConnectionNames(a, b, bUsingSubTree) < 0;
    });
    return ssNames;
}

TTransactionButtons TransactionButtonsFor(bool bHasLine, bool bInTransaction, bool bReadOnly)
{
    if (!bHasLine)
        return {};
    // In a transaction on a read-only connection only rollback is left.
    return { !bInTransaction && !bReadOnly, bInTransaction && !bReadOnly, bInTransaction };
}

QSize TransactionListSize(
    int nWidestNameWidth, int nInTransactionWidth, int nButtonWidth, int nLineHeight, int nLineCount)
{
    // 20 lines of height 16 give 16 * 15 + 16 / 4 = 244.
    const int nLines = std::min(nLineCount, kTransactionListMaxLines);
    return { nWidestNameWidth + nInTransactionWidth + 4 * nButtonWidth, nLineHeight * nLines + nLineHeight / 4 };
}

QString CommitQuestion(const QString &sDatabaseName)
{
    return QStringLiteral("コミットしますか？ - %1").arg(sDatabaseName);
}

QString RollbackQuestion(const QString &sDatabaseName)
{
    return QStringLiteral("ロールバックしますか？ - %1").arg(sDatabaseName);
}

bool ConfirmEndTransaction(bool bCommit, const QString &sDatabaseName)
{
    const bool bAsk = bCommit ? GlobalOption().GenTransCommitConfirm : GlobalOption().GenTransRollbackConfirm;
    // With the option off no box appears and the answer is true at once.
    return !bAsk
        || AppMessageBox(bCommit ? CommitQuestion(sDatabaseName) : RollbackQuestion(sDatabaseName),
               MB_YESNO | MB_ICONQUESTION)
        == IDYES;
}

TTransactionMenuState TransactionMenuState(
    bool bConnected, const QString &sDatabaseName, bool bInTransaction, bool bReadOnly)
{
    if (!bConnected)
        return { QStringLiteral("トランザクションの開始/コミット(&T)"), false,
            QStringLiteral("トランザクションのロールバック(&R)"), false };
    // One item serves both start and commit, so its caption has to follow the transaction state.
    const QString sStartCommit = bInTransaction ? QStringLiteral("トランザクションのコミット - %1(&T)")
                                                : QStringLiteral("トランザクションの開始 - %1(&T)");
    return { sStartCommit.arg(sDatabaseName), !bReadOnly,
        QStringLiteral("トランザクションのロールバック - %1(&R)").arg(sDatabaseName), bInTransaction };
}
