/*
 * Builds the dialog that defines a Db2 connection: a basic page, an SSH tunnel page and the shared
 * last page. The controls are created and laid out first, then tied to the TDb2Definition that the
 * base owns, and one push at the end brings the two together. The bindings for host, port,
 * database and user also pass on to change methods of the definition, so the rules behind those
 * boxes belong there and not in this form.
 */
#include "dbadmin/dialogs/frmDBAddDel_DB2Property.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmDBAddDel_DB2Property::TfrmDBAddDel_DB2Property(QWidget *pParent)
    : TfrmDBAddDelProperty(
        std::make_unique<TDb2Definition>(), QStringLiteral("データベースの内容を登録 - IBM Db2 (ODBC経由)"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_DB2Property"));
    TDb2Definition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    txServerName = new QLineEdit;
    txServerName->setObjectName(QStringLiteral("txServerName"));
    txPort = new QLineEdit;
    txPort->setObjectName(QStringLiteral("txPort"));
    cmbDatabase = new QComboBox;
    cmbDatabase->setObjectName(QStringLiteral("cmbDatabase"));
    cmbDatabase->setEditable(true);
    cmbDatabase->setToolTip(QStringLiteral("接続先のデータベース（スキーマ）を指定します。"));
    txUserName = new QLineEdit;
    txUserName->setObjectName(QStringLiteral("txUserName"));
    AddRow(pBasic, QStringLiteral("ホスト名"), txServerName);
    AddRow(pBasic, QStringLiteral("ポート番号"), txPort);
    AddRow(pBasic, QStringLiteral("データベース"), cmbDatabase);
    AddRow(pBasic, QStringLiteral("ユーザーID"), txUserName);
    AddPasswordRows(pBasic, QStringLiteral("パスワード"));
    AddCommonRows(pBasic);
    for (const QString &sNote :
        { QStringLiteral("IPv6で接続する場合は、IPv6に対応したDb2サーバーとクライアントが必要です。"),
            QStringLiteral("正常に接続できない場合、管理者権限でKq:SQL Dv-4 を起動して接続を試してみてください。") }) {
        auto *pNote = new QLabel(sNote);
        pNote->setWordWrap(true);
        AddRow(pBasic, QString(), pNote);
    }
    // rowCount() is one past the last row: if that is row 9, the stretch goes to the empty row 10,
    // which takes the spare height. This has to follow the last AddRow.
    pBasic->setRowStretch(pBasic->rowCount(), 1);
    AddSSHPage();
    // ckUseSSH starts as null, so its caption can be replaced only once AddSSHPage has run.
    ckUseSSH->setText(QStringLiteral("SSH2トンネル経由で接続する"));
    AddOtherPage()->addStretch();

    m_Binder.Edit(txServerName, d.txServerName, [&d] { d.txHostnameChange(); });
    m_Binder.Edit(txPort, d.txPort, [&d] { d.txPortChange(); });
    // The state is called cmbDatabase, but the change method that goes with it is
    // txDatabaseChange.
    m_Binder.EditableList(cmbDatabase, d.cmbDatabase, [&d] { d.txDatabaseChange(); });
    m_Binder.Edit(txUserName, d.txUserName, [&d] { d.txUserNameChange(); });
    m_Binder.Push();
}

QWidget *TfrmDBAddDel_DB2Property::DatabaseBox() const
{
    return cmbDatabase;
}
