/*
 * Builds the dialog for a MySQL or MariaDB connection, with basic, SSL, SSH and other pages, and
 * fills its database list from the server on demand. The constructor creates the controls, binds
 * them to the TMySqlDefinition held by the base and pushes once. Two triggers lead to
 * FetchServerList: dropping down an empty list, which reports a failure, and focus entering the
 * box when the definition asks for a rebuild, which stays quiet. Both use the same work and the
 * same list state, so either can fill the list for the other.
 */
#include "dbadmin/dialogs/frmDBAddDel_MySqlProperty.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmDBAddDel_MySqlProperty::TfrmDBAddDel_MySqlProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(std::make_unique<TMySqlDefinition>(),
        QStringLiteral("データベースの内容を登録 - MySQL/MariaDB (直接接続)"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_MySqlProperty"));
    TMySqlDefinition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    txHostname = new QLineEdit;
    txHostname->setObjectName(QStringLiteral("txHostname"));
    txPort = new QLineEdit;
    txPort->setObjectName(QStringLiteral("txPort"));
    // The derived combo box is needed for its OnDropDown hook, which a plain QComboBox lacks.
    cmbDatabase = new TDropDownComboBox;
    cmbDatabase->setObjectName(QStringLiteral("cmbDatabase"));
    cmbDatabase->setEditable(true);
    // Sends the box's events through eventFilter below, where focus entering it may start a fetch.
    cmbDatabase->installEventFilter(this);
    txUserName = new QLineEdit;
    txUserName->setObjectName(QStringLiteral("txUserName"));
    AddRow(pBasic, QStringLiteral("ホスト名"), txHostname);
    AddRow(pBasic, QStringLiteral("ポート番号"), txPort);
    AddRow(pBasic, QStringLiteral("データベース"), cmbDatabase);
    AddRow(pBasic, QStringLiteral("ユーザーID"), txUserName);
    AddPasswordRows(pBasic, QStringLiteral("パスワード"));
    cmbCharset = new QComboBox;
    cmbCharset->setObjectName(QStringLiteral("cmbCharset"));
    cmbCharset->setEditable(true);
    cmbCharset->setToolTip(
        QStringLiteral("utf8mb4 または utf8 を推奨。utf8mb4 はMySQL 5.5.33以降でサポートされます。"));
    AddRow(pBasic, QStringLiteral("キャラクタセット"), cmbCharset);
    ckUseIPv6 = new QCheckBox(QStringLiteral("IPv6 で接続 (名前解決)"));
    ckUseIPv6->setObjectName(QStringLiteral("ckUseIPv6"));
    AddRow(pBasic, QString(), ckUseIPv6);
    ckCompress = new QCheckBox(QStringLiteral("通信内容を圧縮する"));
    ckCompress->setObjectName(QStringLiteral("ckCompress"));
    AddRow(pBasic, QString(), ckCompress);
    AddCommonRows(pBasic);
    pBasic->setRowStretch(pBasic->rowCount(), 1);

    // Created before the SSL page, which takes it as its top control; its own binding is made
    // below with the other check boxes.
    ckEnableSSL = new QCheckBox(QStringLiteral("SSLを有効にする"));
    ckEnableSSL->setObjectName(QStringLiteral("ckEnableSSL"));
    // m_SSL goes in by reference, so the page works on the definition's own state and not on a
    // copy.
    AddSSLPage(d.m_SSL, ckEnableSSL);
    AddSSHPage();
    QVBoxLayout *pOther = AddOtherPage();
    ckUseUnicode = new QCheckBox(QStringLiteral("サーバーとの通信に Unicode を利用する"));
    ckUseUnicode->setObjectName(QStringLiteral("ckUseUnicode"));
    ckUseUnicodeMetaData
        = new QCheckBox(QStringLiteral("メタデータ（テーブル名・カラム名・コメント）取得に Unicode を利用する"));
    ckUseUnicodeMetaData->setObjectName(QStringLiteral("ckUseUnicodeMetaData"));
    pOther->addWidget(ckUseUnicode);
    pOther->addWidget(ckUseUnicodeMetaData);
    // Added after both boxes, so that the spare height gathers below them.
    pOther->addStretch();

    // The callbacks capture d by reference. It names the object that the base holds, not a local
    // one, so it stays valid after the constructor returns.
    m_Binder.Edit(txHostname, d.txHostname, [&d] { d.txHostnameChange(); });
    m_Binder.Edit(txPort, d.txPort, [&d] { d.txPortChange(); });
    m_Binder.EditableList(cmbDatabase, d.cmbDatabase);
    m_Binder.Edit(txUserName, d.txUserName, [&d] { d.txUserNameChange(); });
    m_Binder.EditableList(cmbCharset, d.cmbCharset, [&d] { d.cmbCharsetChange(); });
    m_Binder.Check(ckUseIPv6, d.ckUseIPv6);
    m_Binder.Check(ckCompress, d.ckCompress);
    m_Binder.Check(ckEnableSSL, d.ckEnableSSL);
    m_Binder.Check(ckUseUnicode, d.ckUseUnicode);
    m_Binder.Check(ckUseUnicodeMetaData, d.ckUseUnicodeMetaData);
    // Dropping the list down while it is empty fetches it whatever else
    // holds, and reports a failure.
    cmbDatabase->OnDropDown = [this, &d] {
        // With three names in the list nothing is fetched; with none a fetch starts. A fetch that
        // fails and leaves the list empty is therefore tried again at the next drop-down.
        if (d.cmbDatabase.ssItems.isEmpty())
            FetchServerList(d.cmbDatabase, TMySqlDefinition::DatabaseListWork(), true);
    };
    m_Binder.Push();
}

// Fetches the database list when focus enters its box and a rebuild is due. The user has not asked
// for the list at that point, so false keeps a failure from being reported. The event itself
// always goes on to the base.
bool TfrmDBAddDel_MySqlProperty::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // The order of the tests matters: TakeDatabaseListRebuild comes last, so it is called just
    // when focus enters this box and not for each event that passes through.
    if (pEvent->type() == QEvent::FocusIn && pWatched == cmbDatabase && Definition().TakeDatabaseListRebuild())
        FetchServerList(Definition().cmbDatabase, TMySqlDefinition::DatabaseListWork(), false);
    return TfrmDBAddDelProperty::eventFilter(pWatched, pEvent);
}

QWidget *TfrmDBAddDel_MySqlProperty::DatabaseBox() const
{
    return cmbDatabase;
}
