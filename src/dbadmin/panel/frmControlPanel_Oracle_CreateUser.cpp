/*
 * Builds and runs the dialog that creates an Oracle user or alters an existing one. The
 * constructor lays out the edits and lists, Initialize stores the connection and fills the two
 * tablespace lists, and AlterMode, when used, must follow it because it picks entries from those
 * lists. On OK the fields are gathered into one specification, turned into a statement with its
 * secrets, and run. The two free functions at the top set up edits and do not depend on the
 * dialog.
 */
#include "dbadmin/panel/frmControlPanel_Oracle_CreateUser.h"

#include "core/DataSet.h"
#include "core/HandlerGuard.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/ControlPanelRows.h"
#include "dbadmin/panel/OracleUserStatements.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace {

QComboBox *NewList(QWidget *pParent, const QString &sName)
{
    auto *pList = new QComboBox(pParent);
    pList->setObjectName(sName);
    pList->setEditable(false);
    return pList;
}

QString ChosenName(TKqExConnection *pConnection, const QComboBox *pList)
{
    // Index -1 means nothing was picked and gives an empty name; a picked name is passed through
    // the connection's SafedIdentifier before it goes into the specification.
    return pList->currentIndex() < 0 ? QString() : pConnection->SafedIdentifier(pList->currentText());
}

} // namespace

void UpperCaseWhileTyping(QLineEdit *pEdit)
{
    QObject::connect(pEdit, &QLineEdit::textChanged, pEdit, [pEdit](const QString &sText) {
        const QString sUpper = sText.toUpper();
        // The setText below emits textChanged again. On that second pass the text equals its
        // upper-case form, so this test is what ends the recursion.
        if (sUpper == sText || pEdit->isReadOnly())
            return;
        // setText moves the caret to the end, so the position is saved first. Typing "b" inside
        // "AC" gives "AbC" with the caret at 2, and it is put back to 2 in "ABC".
        const int nCaret = pEdit->cursorPosition();
        pEdit->setText(sUpper);
        pEdit->setCursorPosition(nCaret);
    });
}

QLineEdit *NewOraclePasswordEdit(QWidget *pParent, const QString &sName)
{
    auto *pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(sName);
    pEdit->setEchoMode(QLineEdit::Password);
    return pEdit;
}

TfrmControlPanel_Oracle_CreateUser::TfrmControlPanel_Oracle_CreateUser(QWidget *pParent)
    : TAdminDialog(
        QStringLiteral("frmControlPanel_Oracle_CreateUser"), QStringLiteral("ユーザーの作成または変更"), false, pParent)
{
    QWidget *pBox = GradationBox1;
    txUserName = new QLineEdit(pBox);
    txUserName->setObjectName(QStringLiteral("txUserName"));
    UpperCaseWhileTyping(txUserName);
    txPassword = NewOraclePasswordEdit(pBox, QStringLiteral("txPassword"));
    txPasswordConfirm = NewOraclePasswordEdit(pBox, QStringLiteral("txPasswordConfirm"));
    cmbDefaultTablespace = NewList(pBox, QStringLiteral("cmbDefaultTablespace"));
    cmbTemporaryTablespace = NewList(pBox, QStringLiteral("cmbTemporaryTablespace"));
    lbMessage = new QLabel(pBox);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    m_pForm->addRow(QStringLiteral("ユーザー名"), txUserName);
    m_pForm->addRow(QStringLiteral("パスワード"), txPassword);
    m_pForm->addRow(QStringLiteral("パスワード確認"), txPasswordConfirm);
    m_pForm->addRow(QStringLiteral("デフォルト表領域"), cmbDefaultTablespace);
    m_pForm->addRow(QStringLiteral("一時表領域"), cmbTemporaryTablespace);
    m_pForm->addRow(lbMessage);
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    resize(440, 260);
}

void TfrmControlPanel_Oracle_CreateUser::Initialize(TKqExConnection *pConnection)
{
    m_Connection = pConnection;
    const TPanelRows Rows = QueryRowsMeta(OracleUserSql::DialogTableSpaces);
    cmbDefaultTablespace->clear();
    cmbTemporaryTablespace->clear();
    for (int i = 0; i < int(Rows.Rows.size()); ++i) {
        const QString sName = Rows.Value(i, QStringLiteral("TABLESPACE_NAME"));
        (Rows.Value(i, QStringLiteral("CONTENTS")) == QLatin1String("TEMPORARY") ? cmbTemporaryTablespace
                                                                                 : cmbDefaultTablespace)
            ->addItem(sName);
    }
    // Adding the first item to an empty combo box selects it. Going back to -1 keeps that item
    // from being sent as if the user had chosen it.
    cmbDefaultTablespace->setCurrentIndex(-1);
    cmbTemporaryTablespace->setCurrentIndex(-1);
}

void TfrmControlPanel_Oracle_CreateUser::AlterMode(const QString &sUserName)
{
    m_bAlterMode = true;
    // Read-only first: the server's name is kept as it is, not upper-cased.
    txUserName->setReadOnly(true);
    txUserName->setText(sUserName);
    const TPanelRows Rows = QueryRowsMeta(OracleUserSql::UserTableSpaces(sUserName));
    if (!Rows.Rows.empty()) {
        // A tablespace outside the list (an undo one) leaves no choice.
        cmbDefaultTablespace->setCurrentIndex(
            cmbDefaultTablespace->findText(Rows.Value(0, QStringLiteral("DEFAULT_TABLESPACE")), Qt::MatchExactly));
        cmbTemporaryTablespace->setCurrentIndex(
            cmbTemporaryTablespace->findText(Rows.Value(0, QStringLiteral("TEMPORARY_TABLESPACE")), Qt::MatchExactly));
    }
    lbMessage->setText(QStringLiteral("パスワード及びパスワード確認はパスワードを変更する場合のみ入力して下さい。"));
}

void TfrmControlPanel_Oracle_CreateUser::btOkClick()
{
    if (!m_Connection)
        return;
    TOracleUserSpec Spec;
    Spec.bAlter = m_bAlterMode;
    Spec.sName = txUserName->text();
    Spec.sPassword = txPassword->text();
    Spec.sPasswordConfirm = txPasswordConfirm->text();
    Spec.sDefaultTableSpace = ChosenName(m_Connection, cmbDefaultTablespace);
    Spec.sTemporaryTableSpace = ChosenName(m_Connection, cmbTemporaryTablespace);
    const TOracleSecretStatement Statement = OracleUserStatement(Spec);
    // The secrets travel beside the SQL as a separate argument. If this raises, done is skipped
    // and the dialog stays open with its input.
    Run([Statement](TKqExConnection &Connection) { Connection.ExecuteSQL(Statement.sSql, Statement.ssSecrets); });
    done(mrOk);
}
