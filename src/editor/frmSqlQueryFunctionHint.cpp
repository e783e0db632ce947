// The SQL editor window's function hint: the parameters of the routine (or
// the columns of the INSERT) whose argument list holds the caret.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/KqExConnection.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QComboBox>

void TfrmSqlQuery::ShowFunctionHint()
{
    ShowFunctionHint(memoSql->SelStart());
}

void TfrmSqlQuery::ShowFunctionHint(int nPosition)
{
    const QString sDatabase = cmbDatabase->currentText();
    if (sDatabase.isEmpty()) {
        cmbDatabase->setFocus();
        AppMessageBox(QStringLiteral("SQL入力支援機能を使うにはデータベースを指定してください。"), MB_OK | MB_ICONWARNING);
        return;
    }
    if (!m_pHost->OpenDatabase(sDatabase))
        return;
    TKqExConnection *pConnection = Connection();
    if (!pConnection) {
        AppMessageBox(QStringLiteral("データベースが見つかりません。"), MB_OK | MB_ICONWARNING);
        cmbDatabase->setFocus();
        return;
    }
    ShowConnectionFunctionHint(*pConnection, memoSql->text(), nPosition, m_MultiSqlSeparator);
}
