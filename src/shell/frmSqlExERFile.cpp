// A registered database without a diagram file: the question what to do,
// assigning an existing file, and storing a reverse-engineered one as the
// database's diagram.
#include "core/Logger.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "settings/Settings.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/frmSqlEx.h"

namespace {

const QString kERDValue = QStringLiteral("ERD");

// The connection reads the file as its diagram, then the database keeps it
// for its next connect. A file that does not load leaves the previous
// diagram attached and the stored name as it was.
void StoreERDocument(TKqExConnection &Connection, const QString &sDatabaseName, const QString &sFileName)
{
    const QString sOld = Connection.ERFileName();
    try {
        Connection.LoadERObjects(sFileName);
    } catch (...) {
        try {
            Connection.LoadERObjects(sOld);
        } catch (const std::exception &e) {
            GlobalLogger().Write(QStringLiteral("The previous diagram could not be reloaded: ") + QString::fromUtf8(e.what()));
            Connection.LoadERObjects(QString());
        }
        throw;
    }
    CreateSettings(DataSourceParamsKeyPath(sDatabaseName))->WriteString(kERDValue, sFileName);
}

} // namespace

TERFileAction TfrmSqlEx::ShowERFileAction()
{
    if (m_ERFileActionDialog)
        return m_ERFileActionDialog();
    return IMainWindowService::ShowERFileAction();
}

QString TfrmSqlEx::ShowCreateDDLDialog(TERDocument &Document, const TRegistUndo &RegistUndo, bool bCreateSqlEditor)
{
    if (m_CreateDDLDialog)
        return m_CreateDDLDialog(Document, RegistUndo, bCreateSqlEditor);
    return IMainWindowService::ShowCreateDDLDialog(Document, RegistUndo, bCreateSqlEditor);
}

bool TfrmSqlEx::AssignERDocument(TKqExConnection &Connection, const QString &sDatabaseName)
{
    EROpenDialog->FileName = Connection.ERFileName();
    if (!EROpenDialog->Execute(this))
        return false;
    StoreERDocument(Connection, sDatabaseName, EROpenDialog->FileName);
    treeDatabase->viewport()->update();
    return true;
}

void TfrmSqlEx::ChooseERFile(TSqlExItem &Item)
{
    const QString sDatabaseName = Item.DatabaseName();
    if (!Item.Connection())
        return;
    // The question and the dialogs after it are modal: the node and its
    // connection are not relied on past them, the connection is looked up
    // by the database's name.
    switch (ShowERFileAction()) {
    case eraAssign:
        if (TKqExConnection *pConnection = GetConnection(sDatabaseName))
            AssignERDocument(*pConnection, sDatabaseName);
        break;
    case eraReverse: {
        if (!m_ERReverseWindow)
            return;
        auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(m_ERReverseWindow(sDatabaseName));
        if (!pDocument)
            return;
        pDocument->Save();
        const QString sFileName = pDocument->GetFileName();
        TKqExConnection *pConnection = GetConnection(sDatabaseName);
        if (sFileName.isEmpty() || !pConnection)
            return;
        StoreERDocument(*pConnection, sDatabaseName, sFileName);
        treeDatabase->viewport()->update();
        break;
    }
    case eraNoAction:
        break;
    }
}
