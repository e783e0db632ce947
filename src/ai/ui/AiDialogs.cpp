/*
 * Gives the main window service a set of callbacks, so that code holding only the service can open
 * the AI dialogs. Most callbacks build the form on the stack, run it modally and turn its result
 * into a plain return value.
 */
#include "ai/ui/AiDialogs.h"

#include "ai/ui/frmAILogicalName.h"
#include "ai/ui/frmAiModifySQL.h"
#include "ai/ui/frmAiPersona.h"
#include "ai/ui/frmERAI.h"
#include "ai/ui/frmERAILogicalName.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "ui/components/ModalResult.h"

namespace {

// The form works on the caller's entry through a pointer, which stays valid because exec returns
// before the reference goes away.
template<typename TForm> bool EditAiSetting(QWidget *pOwner, TAiPersona &Entry, const QStringList &NameList)
{
    TForm form(pOwner);
    form.m_AiEntry = &Entry;
    form.m_ssNameList = NameList;
    return form.exec() == mrOk;
}

} // namespace

void RegisterAiDialogs(IMainWindowService &MainWindow)
{
    IMainWindowService::TAiDialogs dialogs;
    dialogs.EditAiPersona = EditAiSetting<TfrmAiPersona>;
    dialogs.EditAiEmbedding = EditAiSetting<TfrmAiEmbedding>;
    dialogs.AiModifySql = [](QWidget *pOwner, const QString &sSql, QString &sUserMessage) {
        TfrmAiModifySQL form(pOwner);
        if (form.ShowModal(sSql) != mrOk)
            return false;
        // Written only after OK, so a cancelled dialog leaves the caller's text as it was.
        sUserMessage = form.UserMessage();
        return true;
    };
    dialogs.AiLogicalName = [](QWidget *pOwner, TKqExConnection &Connection) {
        TfrmAILogicalName::Execute(Connection, pOwner);
    };
    dialogs.ERAiLogicalName = [](QWidget *pOwner, TERDocument &Document) {
        TfrmERAILogicalName form(pOwner);
        return form.ShowModalEx(Document) == mrOk ? IDOK : IDCANCEL;
    };
    dialogs.ERAi = [](QWidget *pOwner, QString &sUserMessage) {
        TfrmERAI form(pOwner);
        if (form.exec() != mrOk)
            return false;
        sUserMessage = form.UserMessage();
        return true;
    };
    MainWindow.RegisterAiDialogs(std::move(dialogs));
}
