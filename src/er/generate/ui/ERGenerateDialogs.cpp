#include "er/generate/ui/ERGenerateDialogs.h"

#include "core/ShellServices.h"
#include "er/generate/ui/ERGenerateHost.h"
#include "er/generate/ui/frmERCreateDDL.h"
#include "er/generate/ui/frmERReverse.h"
#include "ui/components/ModalResult.h"

void RegisterERGenerateDialogs(IMainWindowService &MainWindow)
{
    MainWindow.RegisterERReverseWindow([](const QString &sDatabaseName) {
        return ShowERReverse(sDatabaseName, *MainWindowERGenerateHost());
    });
    MainWindow.RegisterCreateDDLDialog(
        [](TERDocument &Document, const IMainWindowService::TRegistUndo &RegistUndo, bool bCreateSqlEditor) {
            TfrmERCreateDDL Dialog(PopupParent(nullptr));
            Dialog.m_bCreateSqlEditor = bCreateSqlEditor;
            Dialog.ShowModal_CreateDDL(&Document, RegistUndo);
            return Dialog.m_sDDL;
        });
}

QWidget *ShowERReverse(const QString &sDatabaseName, IERGenerateHost &Host)
{
    TKqExConnection *pConnection = Host.GetConnection(sDatabaseName);
    if (!pConnection && Host.OpenDatabase(sDatabaseName))
        pConnection = Host.GetConnection(sDatabaseName);
    if (!pConnection)
        return nullptr;
    TfrmERReverse Dialog(PopupParent(nullptr));
    Dialog.m_TargetConnection = pConnection;
    return Dialog.exec() == mrOk ? Dialog.m_frmER : nullptr;
}
