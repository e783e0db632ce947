/*
 * Gives the main window a set of functions that open the database tool dialogs or format an SQL
 * editor, so callers can go through IMainWindowService. The lambdas capture nothing, and each
 * dialog is built for one call and destroyed when it returns, so results must be copied out before
 * then.
 */
#include "dbtools/DbToolsDialogs.h"

#include "core/ShellServices.h"
#include "dbtools/frmCreateSQL.h"
#include "dbtools/frmCreateSourceString.h"
#include "dbtools/frmInputTableAlias.h"
#include "dbtools/frmSoftDeleteDisabler.h"
#include "editor/frmSqlQuery.h"
#include "ui/components/ModalResult.h"

#include <QLineEdit>

#include <memory>

void RegisterDbToolsDialogs(IMainWindowService &MainWindow)
{
    IMainWindowService::TDbToolsDialogs dialogs;
    dialogs.CreateSqlStatement
        = [](QWidget *pParent, TKqExConnection *pConnection, const QString &sFullTableName, QString &sSql) {
              const auto dialog = std::make_unique<TfrmCreateSQL>(PopupParent(pParent));
              // sSql is written only after OK; otherwise the caller's text stays as it was.
              if (dialog->ShowModalEx(pConnection, sFullTableName) != mrOk)
                  return false;
              sSql = dialog->SQL;
              return true;
          };
    dialogs.FormatSqlEditor = [](QWidget *pDocument) {
        // The cast gives null for a null pointer or another kind of document, and the call then
        // does nothing.
        if (auto *pEditor = qobject_cast<TfrmSqlQuery *>(pDocument))
            pEditor->FormatSql();
    };
    dialogs.ShowCreateSourceString = [](QWidget *pOwner, const QString &sSql) {
        TfrmCreateSourceString dialog(PopupParent(pOwner));
        return dialog.ShowModalEx(sSql);
    };
    dialogs.ShowSoftDeleteDisabler
        = [](QString &sCondition, TKqExConnection *pConnection, const QString &sFullTableName, TDataSet *pDataSet) {
              TfrmSoftDeleteDisabler dialog(PopupParent(nullptr));
              dialog.m_Connection = pConnection;
              dialog.m_sFullTableName = sFullTableName;
              dialog.m_DataSet = pDataSet;
              // The condition travels both ways through sCondition, which is replaced only after
              // OK.
              dialog.SetCondition(sCondition);
              if (dialog.exec() != mrOk)
                  return false;
              sCondition = dialog.Condition();
              return true;
          };
    dialogs.InputTableAlias = [](QWidget *pParent, const QString &sContents, QString &sAlias) {
        TfrmInputTableAlias dialog(PopupParent(pParent));
        dialog.ShowModalEx(sContents);
        // The alias is copied whatever the outcome, so a caller must check the returned result
        // before using it.
        sAlias = dialog.txTableAlias->text();
        return dialog.m_bResult;
    };
    MainWindow.RegisterDbToolsDialogs(std::move(dialogs));
}
