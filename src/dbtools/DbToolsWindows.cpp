/*
 * Gives the main window the means to open the database tool windows, as factories and callbacks it
 * can call later. RegisterDbToolsWindows is the entry point: it registers two document factories,
 * then the dialogs, the object tools and the query builder. The last two each fill a struct of
 * callables and move it into the main window. Callbacks that need the concrete main window capture
 * a pointer found by dynamic_cast and leave out that part of their work when it is null.
 */
#include "core/ShellServices.h"
#include "dbtools/ConnectionStatus.h"
#include "dbtools/DbToolsDialogs.h"
#include "dbtools/frmActiveQueryBuilder.h"
#include "dbtools/frmChangeCurrentSchema.h"
#include "dbtools/frmCompareSchema.h"
#include "dbtools/frmDesignTable.h"
#include "dbtools/frmConnectionStatus.h"
#include "dbtools/frmEditComment.h"
#include "dbtools/frmObjectSource.h"
#include "dbtools/frmSqlStoredProc.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <QPointer>

#include <memory>

namespace {

// The first table node of the connection named exactly so, favourites left
// out, shows the comment.
void ShowTreeComment(
    TfrmSqlEx &MainWindow, TKqExConnection &Connection, const QString &sFullTableName, const QString &sComment)
{
    // Used as a stack whose top is the front. Children are pushed last to first, so with children
    // A and B the front becomes A, and A's own children come before B.
    std::vector<TDBTreeNode *> pending { MainWindow.TreeModel().Root() };
    while (!pending.empty()) {
        TDBTreeNode *pNode = pending.front();
        pending.erase(pending.begin());
        auto *pTable = dynamic_cast<TSqlExItemTB *>(pNode->Data());
        if (pTable && pTable->Connection() == &Connection && pTable->ItemName() == sFullTableName
            && !pTable->IsFavorites()) {
            pTable->SetComment(sComment);
            MainWindow.DatabaseTreeView()->viewport()->update();
            return;
        }
        // Depth first, in the tree's order.
        for (int i = pNode->Count() - 1; i >= 0; --i)
            pending.insert(pending.begin(), pNode->Item(i));
    }
}

void RegisterObjectTools(IMainWindowService &MainWindow)
{
    IMainWindowService::TObjectToolWindows windows;
    windows.ObjectSource = [](TKqExConnection &Connection) {
        const auto dialog = std::make_unique<TfrmObjectSource>(PopupParent(nullptr));
        dialog->m_TargetConnection = &Connection;
        dialog->exec();
    };
    windows.ChangeCurrentSchema = [](TKqExConnection &Connection) {
        TfrmChangeCurrentSchema dialog(PopupParent(nullptr));
        return dialog.ShowModalEx(Connection);
    };
    // One window for the whole run, made on first use and owned by the main
    // window.
    auto status = std::make_shared<QPointer<TfrmConnectionStatus>>();
    // Null when the service is not a TfrmSqlEx; the callbacks below test it before they use it.
    auto *pMain = dynamic_cast<TfrmSqlEx *>(&MainWindow);
    // Copies of this callback share one QPointer through the shared_ptr, so they see the same
    // window. The QPointer turns null when the window is deleted, and the next call then makes a
    // new one.
    windows.ConnectionStatus = [status, pMain] {
        if (!*status && pMain) {
            *status
                = new TfrmConnectionStatus(std::make_unique<TMainWindowConnectionSource>(pMain->Connections()), pMain);
            CenterDialog(**status, pMain, true);
        }
        // Reached for a new window and for one already open, which may be hidden or behind others.
        if (*status) {
            (*status)->show();
            (*status)->raise();
            (*status)->activateWindow();
        }
    };
    windows.CompareSchema = [pMain](const QString &sDatabaseName) {
        if (pMain)
            (new TfrmCompareSchema(*pMain))->ShowEx(sDatabaseName, sDatabaseName);
    };
    windows.EditComment = [pMain](TKqExConnection &Connection, const QString &sFullTableName) {
        TfrmEditComment dialog(PopupParent(nullptr));
        // Set before the dialog runs, so that a comment it reports as written also appears in the
        // tree.
        if (pMain)
            dialog.OnWritten = [pMain](TKqExConnection &Written, const QString &sName, const QString &sComment) {
                ShowTreeComment(*pMain, Written, sName, sComment);
            };
        return dialog.ShowModalEx(Connection, sFullTableName);
    };
    windows.EditTableComments = [](TKqExConnection &Connection, const QString &sSchemaName) {
        TfrmEditTableComments dialog(PopupParent(nullptr));
        return dialog.ShowModalEx(Connection, sSchemaName);
    };
    MainWindow.RegisterObjectToolWindows(std::move(windows));
}

// The editor window's forms, one per database name, are its children and
// go with it.
bool DesignEditorQuery(
    QWidget *pOwner, QWidget *pEditor, TKqExConnection &Connection, const QString &sDatabaseName, QString &sSql)
{
    // Tags a form with its database name, by which a later call for the same owner finds it again.
    static const char *const kDatabaseProperty = "velqQueryBuilderDatabase";
    // Holds the form when there is no owner to keep it, and frees it on each way out, an exception
    // included.
    std::unique_ptr<TfrmActiveQueryBuilder> pOwnerless;
    TfrmActiveQueryBuilder *pForm = nullptr;
    if (pOwner) {
        for (TfrmActiveQueryBuilder *pChild :
            pOwner->findChildren<TfrmActiveQueryBuilder *>(QString(), Qt::FindDirectChildrenOnly))
            if (pChild->property(kDatabaseProperty).toString() == sDatabaseName)
                pForm = pChild;
        if (!pForm) {
            pForm = new TfrmActiveQueryBuilder(pOwner);
            pForm->setProperty(kDatabaseProperty, sDatabaseName);
        }
    } else {
        pOwnerless = std::make_unique<TfrmActiveQueryBuilder>();
        pForm = pOwnerless.get();
    }
    // A form found again still holds what its last use left, so connection, statement and page are
    // set on each call.
    pForm->SetConnection(&Connection);
    pForm->SetSQL(sSql);
    pForm->SetActivePage(aqbapDesigner);
    // The editor's candidates serve the SQL page while the form is shown.
    const auto *pSource = qobject_cast<TCodeAssistEditor *>(pEditor);
    pForm->memoSql->SetOnCodeListup(pSource ? pSource->OnCodeListup() : TCodeListupEvent());
    int nResult = mrCancel;
    // An owned form outlives this call, so the editor's callback is taken off it whether exec
    // returns or throws. Otherwise the form could call into an editor that is gone.
    try {
        nResult = pForm->exec();
    } catch (...) {
        pForm->memoSql->SetOnCodeListup({});
        throw;
    }
    pForm->memoSql->SetOnCodeListup({});
    // The caller's statement changes on OK and is left as it was on a cancel.
    if (nResult != mrOk)
        return false;
    sSql = pForm->SQL();
    return true;
}

void RegisterQueryBuilder(IMainWindowService &MainWindow)
{
    IMainWindowService::TQueryBuilderWindows windows;
    windows.DesignQuery = DesignEditorQuery;
    windows.ClearQueryBuilder = [] { ClearSharedERQueryBuilder(); };
    MainWindow.RegisterQueryBuilderWindows(std::move(windows));
}

} // namespace

void RegisterDbToolsWindows(IMainWindowService &MainWindow)
{
    MainWindow.RegisterDocumentFactory(
        QStringLiteral("stored procedure launcher"), [] { return new TfrmSqlStoredProc(); });
    MainWindow.RegisterDocumentFactory(QStringLiteral("design table"), [] { return new TfrmDesignTable(); });
    RegisterDbToolsDialogs(MainWindow);
    RegisterObjectTools(MainWindow);
    RegisterQueryBuilder(MainWindow);
}
