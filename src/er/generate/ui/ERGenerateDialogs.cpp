/*
 * Connects the main window's diagram commands to the dialogs that carry them out. Registration
 * only stores callbacks; each one creates its dialog on the stack when called, runs it modally and
 * copies the result out before the dialog is destroyed. The callbacks capture nothing, so they
 * depend on no object that must be kept alive.
 */
#include "er/generate/ui/ERGenerateDialogs.h"

#include "core/ShellServices.h"
#include "er/generate/ui/ERGenerateHost.h"
#include "er/generate/ui/frmERCreateDDL.h"
#include "er/generate/ui/frmEREstimateRelation.h"
#include "er/generate/ui/frmERReverse.h"
#include "er/generate/ui/frmERReverseFromKintone.h"
#include "er/generate/ui/frmERSync.h"
#include "ui/components/ColorBox.h"
#include "ui/components/ModalResult.h"

void RegisterERGenerateDialogs(IMainWindowService &MainWindow)
{
    MainWindow.RegisterERReverseWindow([](const QString &sDatabaseName) {
        // The temporary host lives until the end of this statement, which covers the whole modal
        // run inside ShowERReverse.
        return ShowERReverse(sDatabaseName, *MainWindowERGenerateHost());
    });
    MainWindow.RegisterERReverseFromKintoneWindow([]() -> QWidget * {
        TfrmERReverseFromKintone Dialog(PopupParent(nullptr));
        return Dialog.exec() == mrOk ? Dialog.m_frmER : nullptr;
    });
    MainWindow.RegisterCreateDDLDialog(
        [](TERDocument &Document, const IMainWindowService::TRegistUndo &RegistUndo, bool bCreateSqlEditor) {
            TfrmERCreateDDL Dialog(PopupParent(nullptr));
            Dialog.m_bCreateSqlEditor = bCreateSqlEditor;
            Dialog.ShowModal_CreateDDL(&Document, RegistUndo);
            // The modal result is not looked at: only a run of MakeScript fills m_sDDL, so a
            // cancelled dialog returns it as it was at the start.
            return Dialog.m_sDDL;
        });
    IMainWindowService::TERToolDialogs ToolDialogs;
    ToolDialogs.ERSync = [](QWidget *pOwner, TKqExConnection *pConnection, TERDocument &Document,
                             const IMainWindowService::TRegistUndo &RegistUndo) {
        TfrmERSync Dialog(pOwner);
        return Dialog.ShowModalERSync(pConnection, &Document, RegistUndo);
    };
    ToolDialogs.EREstimateRelation = [](QWidget *, TColor &Color) {
        TfrmEREstimateRelation Dialog(PopupParent(nullptr));
        if (Dialog.exec() != mrOk)
            return false;
        // Written only after OK, so the caller's colour is untouched when the dialog is cancelled.
        Color = Dialog.cbEstimateRelationColor->Selected();
        return true;
    };
    MainWindow.RegisterERToolDialogs(std::move(ToolDialogs));
}

QWidget *ShowERReverse(const QString &sDatabaseName, IERGenerateHost &Host)
{
    TKqExConnection *pConnection = Host.GetConnection(sDatabaseName);
    // OpenDatabase reports only success or failure, so the connection has to be fetched again
    // after it.
    if (!pConnection && Host.OpenDatabase(sDatabaseName))
        pConnection = Host.GetConnection(sDatabaseName);
    if (!pConnection)
        return nullptr;
    TfrmERReverse Dialog(PopupParent(nullptr));
    Dialog.m_TargetConnection = pConnection;
    return Dialog.exec() == mrOk ? Dialog.m_frmER : nullptr;
}
