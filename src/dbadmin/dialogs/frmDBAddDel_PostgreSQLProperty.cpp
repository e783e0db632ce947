/*
 * Builds the dialog that serves both PostgreSQL and Amazon Redshift, with pages for the basic
 * fields, SSL, SSH and other settings. The constructor creates the widgets page by page and then
 * binds them to TPostgreSQLDefinition. Changes to the host, port, database, user and server kind
 * are passed on to handlers of the definition, while the remaining bindings have no callback.
 * Push() fills the widgets at the end, and AfterLoad() colours the encoding warning later.
 */
#include "dbadmin/dialogs/frmDBAddDel_PostgreSQLProperty.h"

#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmDBAddDel_PostgreSQLProperty::TfrmDBAddDel_PostgreSQLProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(std::make_unique<TPostgreSQLDefinition>(),
        QStringLiteral("データベースの内容を登録 - PostgreSQL (直接接続)"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_PostgreSQLProperty"));
    TPostgreSQLDefinition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    txHostname = new QLineEdit;
    txHostname->setObjectName(QStringLiteral("txHostname"));
    txPort = new QLineEdit;
    txPort->setObjectName(QStringLiteral("txPort"));
    txDatabase = new QLineEdit;
    txDatabase->setObjectName(QStringLiteral("txDatabase"));
    txUserName = new QLineEdit;
    txUserName->setObjectName(QStringLiteral("txUserName"));
    AddRow(pBasic, QStringLiteral("サーバー名"), txHostname);
    AddRow(pBasic, QStringLiteral("ポート番号"), txPort);
    AddRow(pBasic, QStringLiteral("データベース名"), txDatabase);
    AddRow(pBasic, QStringLiteral("ユーザーID"), txUserName);
    AddPasswordRows(pBasic, QStringLiteral("パスワード"));
    cmbProtocolVersion = new QComboBox;
    cmbProtocolVersion->setObjectName(QStringLiteral("cmbProtocolVersion"));
    AddRow(pBasic, QStringLiteral("プロトコル"), cmbProtocolVersion);
    ckUseIPv6 = new QCheckBox(QStringLiteral("IPv6 で接続 (名前解決)"));
    ckUseIPv6->setObjectName(QStringLiteral("ckUseIPv6"));
    AddRow(pBasic, QString(), ckUseIPv6);
    auto *gbDBType = new QGroupBox(QStringLiteral("DB種類"));
    // The group box is the parent of both buttons, which makes them exclusive between themselves
    // and independent of radio buttons elsewhere in the form.
    rbDBTypePostgreSQL = new QRadioButton(QStringLiteral("PostgreSQL"), gbDBType);
    rbDBTypePostgreSQL->setObjectName(QStringLiteral("rbDBTypePostgreSQL"));
    rbDBTypeRedshift = new QRadioButton(QStringLiteral("Amazon Redshift"), gbDBType);
    rbDBTypeRedshift->setObjectName(QStringLiteral("rbDBTypeRedshift"));
    auto *pDBType = new QHBoxLayout(gbDBType);
    pDBType->addWidget(rbDBTypePostgreSQL);
    pDBType->addWidget(rbDBTypeRedshift);
    pDBType->addStretch();
    AddRow(pBasic, QString(), gbDBType);
    AddCommonRows(pBasic);
    pBasic->setRowStretch(pBasic->rowCount(), 1);

    // AddSSLPage() takes a single extra widget, so the caption and the box are wrapped in one. The
    // wrapper's margins are zero, as its layout would otherwise indent the row against its
    // neighbours.
    auto *pSSLMode = new QWidget;
    auto *pSSLModeRow = new QHBoxLayout(pSSLMode);
    pSSLModeRow->setContentsMargins(0, 0, 0, 0);
    cmbSSLMode = new QComboBox(pSSLMode);
    cmbSSLMode->setObjectName(QStringLiteral("cmbSSLMode"));
    pSSLModeRow->addWidget(new QLabel(QStringLiteral("SSLモード"), pSSLMode));
    // The stretch factor of 1 gives the box all the width the caption leaves.
    pSSLModeRow->addWidget(cmbSSLMode, 1);
    AddSSLPage(d.m_SSL, pSSLMode);

    AddSSHPage();

    QVBoxLayout *pOther = AddOtherPage();
    auto *gbEncoding = new QGroupBox(QStringLiteral("データベースの文字コードが SQL_ASCII のとき文字列を強制変換する"));
    // A layout constructed with a widget installs itself there, so the widgets added below become
    // children of the group box, even the caption that is created without a parent.
    auto *pEncoding = new QGridLayout(gbEncoding);
    cmbForceEncoding = new QComboBox(gbEncoding);
    cmbForceEncoding->setObjectName(QStringLiteral("cmbForceEncoding"));
    ckLooseEncoding = new QCheckBox(
        QStringLiteral("文字列へのエンコーディングエラーを抑制する（エラーが出るときのみONにする）"), gbEncoding);
    ckLooseEncoding->setObjectName(QStringLiteral("ckLooseEncoding"));
    lbForceEncoding_Warning
        = new QLabel(QStringLiteral("DBのエンコーディングが SQL_ASCIIでないとき指定すると、文字化けの原因となります。"), gbEncoding);
    lbForceEncoding_Warning->setObjectName(QStringLiteral("lbForceEncoding_Warning"));
    lbForceEncoding_Warning->setWordWrap(true);
    pEncoding->addWidget(new QLabel(QStringLiteral("強制エンコーディング")), 0, 0);
    pEncoding->addWidget(cmbForceEncoding, 0, 1);
    // Starts at row 1, column 0 and spans one row and two columns, so the long text can wrap over
    // the full width of the caption and the box above it.
    pEncoding->addWidget(lbForceEncoding_Warning, 1, 0, 1, 2);
    pEncoding->addWidget(ckLooseEncoding, 2, 0, 1, 2);
    pOther->addWidget(gbEncoding);
    pOther->addStretch();

    // The callbacks use d by reference. The base class owns the definition, so it must not be
    // replaced while the form is in use.
    m_Binder.Edit(txHostname, d.txHostname, [&d] { d.txHostnameChange(); });
    m_Binder.Edit(txPort, d.txPort, [&d] { d.txPortChange(); });
    m_Binder.Edit(txDatabase, d.txDatabase, [&d] { d.txDatabaseChange(); });
    m_Binder.Edit(txUserName, d.txUserName, [&d] { d.txUserNameChange(); });
    m_Binder.List(cmbProtocolVersion, d.cmbProtocolVersion);
    m_Binder.Check(ckUseIPv6, d.ckUseIPv6);
    m_Binder.Radio(rbDBTypePostgreSQL, d.rbDBTypePostgreSQL, [&d] { d.ChooseDBTypePostgreSQL(); });
    m_Binder.Radio(rbDBTypeRedshift, d.rbDBTypeRedshift, [&d] { d.ChooseDBTypeRedshift(); });
    m_Binder.List(cmbSSLMode, d.cmbSSLMode);
    m_Binder.List(cmbForceEncoding, d.cmbForceEncoding);
    m_Binder.Check(ckLooseEncoding, d.ckLooseEncoding);
    // Has to stay below the bindings: a widget bound after it would not be filled by this call.
    m_Binder.Push();
}

// The colour is set here and not in the constructor because the form's appearance, applied in
// between, sets colours of its own. Only the WindowText role changes.
void TfrmDBAddDel_PostgreSQLProperty::AfterLoad()
{
    QPalette palette = lbForceEncoding_Warning->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 40, 0));
    lbForceEncoding_Warning->setPalette(palette);
}
