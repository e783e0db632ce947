// Registering and editing databases from the main window: the database
// menu and the tree's pop-up menu open the definition dialogs.
#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/VelqError.h"
#include "db/connection/DataSourceStore.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/SqlExItem.h"

#include <QMenu>

namespace {

struct TProductEntry
{
    const char16_t *pProduct;
    const char16_t *pCaption;
};

constexpr TProductEntry kProducts[] = {
    { u"PostgreSQL", u"PostgreSQL / Amazon Redshift ..." },
    { u"MySQL", u"MySQL / MariaDB ..." },
    { u"SQLite", u"SQLite ..." },
    { u"Access", u"Access ..." },
};

bool IsStored(const QString &sName)
{
    return !ReadDataSource(sName, false, false).isEmpty();
}

// The proposal with "\\" made "/", and "_2" .. "_99" added when the name is
// taken; empty when all of them are.
QString ProposeName(QString sName)
{
    sName.replace(u'\\', u'/');
    if (!IsStored(sName))
        return sName;
    for (int n = 2; n <= 99; ++n) {
        const QString sTry = sName + u'_' + QString::number(n);
        if (!IsStored(sTry))
            return sTry;
    }
    return QString();
}

} // namespace

void TfrmSqlEx::SetupDefinitionMenu(QMenu *pMenu)
{
    QMenu *menuDBNew = pMenu->addMenu(QStringLiteral("データベースの登録(&N)"));
    menuDBNew->setObjectName(QStringLiteral("menuDBNewDefinition"));
    for (const TProductEntry &entry : kProducts) {
        const QString sProduct = QString::fromUtf16(entry.pProduct);
        QAction *pAction = menuDBNew->addAction(QString::fromUtf16(entry.pCaption));
        pAction->setObjectName(QStringLiteral("menuDBNew") + sProduct);
        connect(pAction, &QAction::triggered, this,
            [this, sProduct] { GuardHandler([&] { AddDatabaseDefinition(sProduct); }); });
    }
    QAction *menuDBEditDefinition = pMenu->addAction(QStringLiteral("データベースの登録内容の編集(&E)..."));
    menuDBEditDefinition->setObjectName(QStringLiteral("menuDBEditDefinition"));
    connect(menuDBEditDefinition, &QAction::triggered, this,
        [this] { GuardHandler([this] { EditDatabaseDefinition(SelectedDatabaseName()); }); });
    connect(pMenu, &QMenu::aboutToShow, this,
        [this, menuDBEditDefinition] { menuDBEditDefinition->setEnabled(!SelectedDatabaseName().isEmpty()); });
}

void TfrmSqlEx::ShowTreeMenu(const QPoint &Pos)
{
    QMenu menu(this);
    const QString sName = SelectedDatabaseName();
    QAction *pEdit = menu.addAction(QStringLiteral("データベースの登録内容の編集(&E)..."));
    pEdit->setEnabled(!sName.isEmpty());
    connect(pEdit, &QAction::triggered, this, [this, sName] { GuardHandler([&] { EditDatabaseDefinition(sName); }); });
    QMenu *menuNew = menu.addMenu(QStringLiteral("データベースの登録(&N)"));
    for (const TProductEntry &entry : kProducts) {
        const QString sProduct = QString::fromUtf16(entry.pProduct);
        connect(menuNew->addAction(QString::fromUtf16(entry.pCaption)), &QAction::triggered, this,
            [this, sProduct] { GuardHandler([&] { AddDatabaseDefinition(sProduct); }); });
    }
    menu.exec(treeDatabase->viewport()->mapToGlobal(Pos));
}

QString TfrmSqlEx::SelectedDatabaseName() const
{
    const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    const TSqlExItem *pItem = pNode ? pNode->Data() : nullptr;
    return pItem ? pItem->DatabaseName() : QString();
}

void TfrmSqlEx::AddDatabaseDefinition(const QString &sProduct)
{
    if (!m_DefinitionEditor)
        throw EVelqError(QStringLiteral("Unknown connection data."));
    QString sDefinition;
    QString sProposal;
    if (!m_DefinitionEditor(sProduct, sDefinition, sProposal))
        return;
    QString sName = ProposeName(sProposal);
    for (;;) {
        if (!ShellServices().MessageBoxes().InputBox(
                QStringLiteral("Kq:SQL Dv-4 で識別するデータベース別名を入力"), QStringLiteral("データベース別名"), sName, false))
            return;
        if (sName.contains(u'\\'))
            AppMessageBox(QStringLiteral("登録するデータベース名には \\ を使うことはできません。"), MB_OK | MB_ICONEXCLAMATION);
        else if (IsStored(sName))
            AppMessageBox(QStringLiteral("同じ名前のデータベースがすでに登録されています。"), MB_OK | MB_ICONEXCLAMATION);
        else if (!sName.isEmpty())
            break;
    }
    WriteDataSource(sName, sDefinition);
    ReloadDB();
    UpdateDatabaseTreeColor();
}

void TfrmSqlEx::EditDatabaseDefinition(const QString &sDatabaseName)
{
    if (sDatabaseName.isEmpty() || !m_DefinitionEditor)
        return;
    QString sDefinition = ReadDataSource(sDatabaseName, false, true);
    if (sDefinition.isEmpty())
        throw EVelqError(QStringLiteral("Unknown connection data."));
    QString sProposal;
    if (!m_DefinitionEditor(QString(), sDefinition, sProposal))
        return;
    WriteDataSource(sDatabaseName, sDefinition);
    ReloadDB();
    UpdateDatabaseTreeColor();
}
