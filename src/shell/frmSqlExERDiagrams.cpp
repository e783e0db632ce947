// Diagrams from a database: the database menu's "ER図" submenu and the
// diagram windows that reverse engineering makes.
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "shell/DocumentStub.h"
#include "shell/frmSqlEx.h"

#include <QMenu>

namespace {

const QString kERReverseCaption = QStringLiteral("ER図のリバース生成(&E)...");

} // namespace

void TfrmSqlEx::SetupERMenu(QMenu *pMenu)
{
    QMenu *menuDBER = pMenu->addMenu(QStringLiteral("ER図"));
    menuDBER->setObjectName(QStringLiteral("menuDBER"));
    QAction *menuDBERReverse = menuDBER->addAction(kERReverseCaption);
    menuDBERReverse->setObjectName(QStringLiteral("menuDBERReverse"));
    connect(menuDBERReverse, &QAction::triggered, this, [this] { GuardHandler([this] { ERReverseCommand(); }); });
    // Its place in the submenu of other sources comes from the menu's rows.
    QAction *menuDBERReverseOtherCybozuKintone
        = menuDBER->addAction(QStringLiteral("Cybozu kintone (キントーン) のアプリをER図として生成 ..."));
    menuDBERReverseOtherCybozuKintone->setObjectName(QStringLiteral("menuDBERReverseOtherCybozuKintone"));
    connect(menuDBERReverseOtherCybozuKintone, &QAction::triggered, this, [this] {
        GuardHandler([this] {
            if (m_ERReverseFromKintoneWindow)
                m_ERReverseFromKintoneWindow();
        });
    });
}

void TfrmSqlEx::ERReverseCommand()
{
    const QString sDatabaseName = SelectedDatabaseName();
    if (sDatabaseName.isEmpty() || !m_ERReverseWindow)
        return;
    m_ERReverseWindow(sDatabaseName);
}

QWidget *TfrmSqlEx::NewERDocumentWindow(const QStringList &ssDocument, const QString &sUndoCaption)
{
    if (m_ERDocumentWindow)
        return m_ERDocumentWindow(ssDocument, sUndoCaption);
    // No diagram window is registered: the kind's stub keeps the text and
    // its modified flag, so the session backup carries the new diagram.
    TfrmKqMdiClientBase *pDocument = NewEREditor(false);
    pDocument->SetEditorText(ssDocument.join(QLatin1Char('\n')));
    if (auto *pStub = qobject_cast<TfrmDocumentStub *>(pDocument))
        pStub->SetModified(true);
    GlobalLogger().Write(QStringLiteral("No diagram window registered; the new diagram is kept as text: ")
        + sUndoCaption);
    return pDocument;
}
