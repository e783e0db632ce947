// The database tree's favourites and table-history commands.
#include "core/AppMessageBox.h"
#include "db/connection/KqExConnection.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/FavoritesStore.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <QFileInfo>

namespace {

// The type word a favourite of the node's kind is stored with; empty for a
// node that cannot be one.
QString FavoriteTypeOf(const TSqlExItem *pItem)
{
    // The casts are tried in turn and the first match decides the word. A null item fails each of
    // them and ends with the empty string, so callers may pass a missing selection.
    if (dynamic_cast<const TSqlExItemTB *>(pItem))
        return QStringLiteral("TABLE");
    if (dynamic_cast<const TSqlExItemSP *>(pItem))
        return QStringLiteral("SP");
    if (dynamic_cast<const TSqlExItemSC *>(pItem))
        return QStringLiteral("SC");
    if (dynamic_cast<const TSqlExItemFile *>(pItem))
        return QStringLiteral("FILE");
    return QString();
}

// Only IDYES counts as consent; with another answer the callers leave the stored data alone.
bool AskedYes(const QString &sQuestion)
{
    return AppMessageBox(sQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace

void TfrmSqlEx::AddFavoritesCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    TSqlExItem *pItem = pNode ? pNode->Data() : nullptr;
    const QString sType = FavoriteTypeOf(pItem);
    // An empty type also covers a missing item, which is why pItem can be dereferenced below.
    // Files are left out here because AddFavoritesFileCommand adds them with a path and a caption
    // of its own.
    if (sType.isEmpty() || sType == QLatin1String("FILE"))
        return;
    AddFavorites(SelectedDatabaseConnection(), TFavoritesStore::ProposedName(pItem->GetComment(), pItem->ItemName()),
        sType, pItem->ItemName(), true);
}

void TfrmSqlEx::AddFavoritesFileCommand()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    // The connection is tested first, so the file dialog does not open when there is no database
    // to keep the favourite for.
    if (!pConnection || !FileOpenDialog->Execute(this))
        return;
    const QFileInfo file(FileOpenDialog->FileName);
    // For C:/sql/a.sql the shown name is "a.sql (C:/sql)", while the stored item name is the full
    // path. Files of the same name in different folders therefore stay distinguishable.
    AddFavorites(pConnection, file.fileName() + QStringLiteral(" (") + file.absolutePath() + u')', QStringLiteral("FILE"),
        file.absoluteFilePath(), true);
}

void TfrmSqlEx::RenameFavoritesCommand()
{
    TDBTreeNode *pNode = m_TreeModel->Selected();
    auto *pItem = pNode ? dynamic_cast<TSqlExSubItem *>(pNode->Data()) : nullptr;
    const QString sType = FavoriteTypeOf(pItem);
    if (!pItem || !pItem->IsFavorites() || sType.isEmpty())
        return;
    // The node's text serves as the old name. An empty answer means there is no new name to show,
    // and the node keeps its text.
    const QString sName = TFavoritesStore(pItem->DatabaseName()).Rename(pNode->Text(), sType, pItem->ItemName());
    // The folder keeps its order until it is next rebuilt.
    if (!sName.isEmpty())
        pNode->SetText(sName);
}

void TfrmSqlEx::DelFavoritesCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    auto *pItem = pNode ? dynamic_cast<TSqlExSubItem *>(pNode->Data()) : nullptr;
    // The question comes last in the condition, so it appears only for a node that really is a
    // favourite.
    if (!pItem || !pItem->IsFavorites() || !AskedYes(QStringLiteral("%1 をお気に入りから削除しますか？").arg(pNode->Text())))
        return;
    TFavoritesStore(pItem->DatabaseName()).Delete(pNode->Text());
    // The list is rebuilt after the store has changed, so the deleted entry disappears from the
    // tree.
    if (TSqlExItemDB *pDB = SelectedItemDB())
        pDB->SetupFavoritesList();
}

void TfrmSqlEx::RemoveTableHistoryCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    auto *pItem = pNode ? dynamic_cast<TSqlExSubItem *>(pNode->Data()) : nullptr;
    // The connection holds the history, so without one there is nothing to remove and no question
    // is asked.
    TKqExConnection *pConnection = pItem ? pItem->Connection() : nullptr;
    if (!pConnection || !pItem->IsTableHistory()
        || !AskedYes(QStringLiteral("%1 をテーブル履歴から削除しますか？").arg(pNode->Text())))
        return;
    pConnection->RemoveTableHistory(pNode->Text());
    if (TSqlExItemDB *pDB = SelectedItemDB())
        pDB->SetupTableHistory();
}

// The selected node only has to pass IsTableHistory; its own text plays no part, because all
// entries of the connection go.
void TfrmSqlEx::RemoveTableHistoryAllCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    auto *pItem = pNode ? dynamic_cast<TSqlExSubItem *>(pNode->Data()) : nullptr;
    TKqExConnection *pConnection = pItem ? pItem->Connection() : nullptr;
    if (!pConnection || !pItem->IsTableHistory() || !AskedYes(QStringLiteral("全てのテーブル履歴を削除しますか？")))
        return;
    pConnection->RemoveTableHistoryAll();
    if (TSqlExItemDB *pDB = SelectedItemDB())
        pDB->SetupTableHistory();
}

// Finds the database by name, so it also serves one that is not selected. A name the tree does not
// hold changes nothing.
void TfrmSqlEx::RefreshTableHistory(const QString &sDatabaseName)
{
    if (TSqlExItemDB *pDB = m_DatabaseTree->FindItemDB(sDatabaseName))
        pDB->SetupTableHistory();
}
