/*
 * Collects what a database login needs: user, password, read-only mode, isolation level and, for a
 * connection through SSH, the SSH values. The caller sets the fields, shows the dialog and reads
 * them back after mrOk; no connection is made here. The widgets themselves hold most values, and
 * the signals connected late in the constructor keep dependent controls in step. FormShow fits the
 * look to the values set so far, so they belong before the show. SetUserId must come before
 * SetPassword, as setting a user empties the password.
 */
#include "shell/frmLogin.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "settings/KqOption.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QEvent>
#include <QTimer>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// In the order of TDBIsolationLebel: the index of an item is cast to the enum and back, so a moved
// line would select another level.
const char16_t kIsolationItems[4][48] = {
    u"Read Uncommitted  (非コミットデータ読取)",
    u"Read Committed (コミット済みデータのみ読取)",
    u"Repeatable Read (反復読取)",
    u"Serializable (直列化可能)",
};

void SetTextColor(QWidget *pWidget, const QColor &color)
{
    // Line edits draw with Text and labels with WindowText; setting both lets one helper serve the
    // two.
    QPalette palette = pWidget->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::WindowText, color);
    pWidget->setPalette(palette);
}

} // namespace

TfrmLogin::TfrmLogin(QWidget *pParent)
    : TSmallDialog(pParent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("データベースログイン"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    m_pBackground = CreateDialogBackground(*this);
    m_pBackground->SetColor2(TColor(0x00E0E0E0));

    shapeDBColor = new QFrame(m_pBackground);
    shapeDBColor->setObjectName(QStringLiteral("shapeDBColor"));
    shapeDBColor->setFixedWidth(5);
    shapeDBColor->setAutoFillBackground(true);
    shapeDBColor->hide();

    ckOSAuthority = new QCheckBox(QStringLiteral("OS 認証（統合セキュリティ認証）を利用する"), m_pBackground);
    ckOSAuthority->setObjectName(QStringLiteral("ckOSAuthority"));
    // Disabled until UsingOSAuthority is called; SetFirstFocus takes the enabled state as the sign
    // that this choice exists.
    ckOSAuthority->setEnabled(false);
    lbUserId = new QLabel(QStringLiteral("ユーザーID : "), m_pBackground);
    txUserId = new QLineEdit(m_pBackground);
    txUserId->setObjectName(QStringLiteral("txUserId"));
    lbPassword = new QLabel(QStringLiteral("パスワード : "), m_pBackground);
    txPassword = new TProtectedPasswordEdit(m_pBackground);
    txPassword->setObjectName(QStringLiteral("txPassword"));
    ckSavePassword = new QCheckBox(QStringLiteral("パスワードを保存する"), m_pBackground);
    ckSavePassword->setObjectName(QStringLiteral("ckSavePassword"));
    ckReadOnly = new QCheckBox(QStringLiteral("読み取り専用でログイン"), m_pBackground);
    ckReadOnly->setObjectName(QStringLiteral("ckReadOnly"));
    lbReadOnlyWarn = new QLabel(
        QStringLiteral("　読み取り専用ログインを指定しても、SELECT "
                       "文でシーケンスやストアドファンクションを呼び出すなどした場合、データベースで何らかの書き込みア"
                       "クションが発生することがあります。"),
        m_pBackground);
    lbReadOnlyWarn->setObjectName(QStringLiteral("lbReadOnlyWarn"));
    lbReadOnlyWarn->setWordWrap(true);
    auto *lbIsolationLebel = new QLabel(QStringLiteral("分離レベル : "), m_pBackground);
    cmbIsolationLebel = new QComboBox(m_pBackground);
    cmbIsolationLebel->setObjectName(QStringLiteral("cmbIsolationLebel"));
    for (const auto *sItem : kIsolationItems)
        cmbIsolationLebel->addItem(QString::fromUtf16(sItem));

    gbSSH = new QGroupBox(QStringLiteral("SSH接続オプション"), m_pBackground);
    gbSSH->setObjectName(QStringLiteral("gbSSH"));
    auto *lbSSHServer = new QLabel(QStringLiteral("SSHサーバー : "), gbSSH);
    txSSHServer = new QLineEdit(gbSSH);
    txSSHServer->setObjectName(QStringLiteral("txSSHServer"));
    txSSHServer->setReadOnly(true);
    auto *lbSSHUserName = new QLabel(QStringLiteral("ユーザー : "), gbSSH);
    txSSHUserName = new QLineEdit(gbSSH);
    txSSHUserName->setObjectName(QStringLiteral("txSSHUserName"));
    lbSSHPassphrase = new QLabel(QStringLiteral("パスフレーズ : "), gbSSH);
    lbSSHPassphrase->setObjectName(QStringLiteral("lbSSHPassphrase"));
    txSSHPassword = new TProtectedPasswordEdit(gbSSH);
    txSSHPassword->setObjectName(QStringLiteral("txSSHPassword"));
    auto *lbSSHKeyFile = new QLabel(QStringLiteral("鍵ファイル : "), gbSSH);
    txSSHKeyFile = new QLineEdit(gbSSH);
    txSSHKeyFile->setObjectName(QStringLiteral("txSSHKeyFile"));
    btSSHKeyFileSelect = new TBitBtn(gbSSH);
    btSSHKeyFileSelect->setObjectName(QStringLiteral("btSSHKeyFileSelect"));
    btSSHKeyFileSelect->setText(QStringLiteral("..."));
    btSSHKeyFileSelect->setToolTip(QStringLiteral("鍵ファイルを選択"));
    ckSSHLocalportAuto = new QCheckBox(QStringLiteral("SSHローカル待ち受けポートを自動で決定(推奨)"), gbSSH);
    ckSSHLocalportAuto->setObjectName(QStringLiteral("ckSSHLocalportAuto"));
    ckSSHLocalportAuto->setChecked(true);
    lbSSHLocalport = new QLabel(QStringLiteral("ローカル待ち受けポート"), gbSSH);
    lbSSHLocalport->setEnabled(false);
    cmbSSHLocalport = new QComboBox(gbSSH);
    cmbSSHLocalport->setObjectName(QStringLiteral("cmbSSHLocalport"));
    cmbSSHLocalport->setEditable(true);
    cmbSSHLocalport->addItems({ QStringLiteral("3306"), QStringLiteral("5432"), QStringLiteral("50000") });
    // Adding items to an empty combo box selects the first, which would leave 3306 as the port
    // text; it is emptied until a port is chosen.
    cmbSSHLocalport->setEditText(QString());
    cmbSSHLocalport->setEnabled(false);
    lbSSHCautionMessage = new QLabel(
        QStringLiteral("※ここで入力したSSHユーザーとパスフレーズ/パスワード, 鍵ファイル は保存されません。"), gbSSH);
    lbSSHCautionMessage->setObjectName(QStringLiteral("lbSSHCautionMessage"));

    auto *pSSHGrid = new QGridLayout(gbSSH);
    pSSHGrid->addWidget(lbSSHServer, 0, 0);
    pSSHGrid->addWidget(txSSHServer, 0, 1, 1, 2);
    pSSHGrid->addWidget(lbSSHUserName, 1, 0);
    pSSHGrid->addWidget(txSSHUserName, 1, 1, 1, 2);
    pSSHGrid->addWidget(lbSSHPassphrase, 2, 0);
    pSSHGrid->addWidget(txSSHPassword, 2, 1, 1, 2);
    pSSHGrid->addWidget(lbSSHKeyFile, 3, 0);
    pSSHGrid->addWidget(txSSHKeyFile, 3, 1);
    pSSHGrid->addWidget(btSSHKeyFileSelect, 3, 2);
    pSSHGrid->addWidget(ckSSHLocalportAuto, 4, 0, 1, 3);
    pSSHGrid->addWidget(lbSSHLocalport, 5, 0);
    pSSHGrid->addWidget(cmbSSHLocalport, 5, 1, 1, 2);
    pSSHGrid->addWidget(lbSSHCautionMessage, 6, 0, 1, 3);

    ckProductionDatabase
        = new QCheckBox(QStringLiteral("本番環境（または注意が必要なデータベース）に接続します (&X)"), m_pBackground);
    ckProductionDatabase->setObjectName(QStringLiteral("ckProductionDatabase"));
    ckProductionDatabase->setToolTip(QStringLiteral("このデータベースでは、更新の前に確認ダイアログが表示されます。"));

    btConnect = new TBitBtn(m_pBackground);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setText(QStringLiteral("接続"));
    btConnect->setDefault(true);
    btCancel = new TBitBtn(m_pBackground);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));

    auto *pGrid = new QGridLayout;
    pGrid->addWidget(ckOSAuthority, 0, 0, 1, 2);
    pGrid->addWidget(lbUserId, 1, 0);
    pGrid->addWidget(txUserId, 1, 1);
    pGrid->addWidget(lbPassword, 2, 0);
    pGrid->addWidget(txPassword, 2, 1);
    pGrid->addWidget(ckSavePassword, 3, 1);
    pGrid->addWidget(ckReadOnly, 4, 1);
    pGrid->addWidget(lbIsolationLebel, 5, 0);
    pGrid->addWidget(cmbIsolationLebel, 5, 1);
    pGrid->setColumnMinimumWidth(1, 300);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btConnect);
    pButtons->addWidget(btCancel);
    auto *pContent = new QVBoxLayout;
    pContent->addLayout(pGrid);
    pContent->addWidget(gbSSH);
    pContent->addWidget(ckProductionDatabase);
    pContent->addSpacing(6);
    pContent->addLayout(pButtons);
    pContent->addWidget(lbReadOnlyWarn);
    auto *pOuter = new QHBoxLayout(m_pBackground);
    pOuter->setContentsMargins(0, 8, 10, 10);
    pOuter->addWidget(shapeDBColor);
    pOuter->addSpacing(10);
    pOuter->addLayout(pContent);
    // The window takes the size its content asks for, so it grows and shrinks by itself as the
    // read-only warning, the SSH group or the production check box is shown or hidden. The user
    // cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    lbReadOnlyWarn->setMaximumWidth(440);

    SetupOkCancelButtons(*btConnect, *btCancel);
    ShellServices().MainWindow().LoadPicture(btSSHKeyFileSelect, QStringLiteral("Common"), QStringLiteral("folder"));

    // Both defaults are set before the signals are connected, so no handler runs for them;
    // FormShow calls the handlers it needs.
    SetIsolationLebel(ilDBReadCommited);
    SetProductionDatabase(false);

    // The toggled signal also fires when a setter changes the state, so SetOSAuthority and
    // SetIsReadOnly update the dependent controls just as a click does. Setting the same state
    // again fires nothing.
    connect(ckOSAuthority, &QCheckBox::toggled, this, [this] { ckOSAuthorityClick(); });
    connect(ckReadOnly, &QCheckBox::toggled, this, [this] { ckReadOnlyClick(); });
    connect(ckProductionDatabase, &QCheckBox::toggled, this, [this] { ckProductionDatabaseClick(); });
    connect(ckSSHLocalportAuto, &QCheckBox::toggled, this, [this] { ckSSHLocalportAutoClick(); });
    connect(cmbIsolationLebel, &QComboBox::currentIndexChanged, this, [this] { cmbIsolationLebelChange(); });
    // A password belongs to one user, so any change of the name, typed or set by code, empties the
    // password box.
    connect(txUserId, &QLineEdit::textChanged, this, [this] { txPassword->SetPasswordText(QString()); });
    // The textEdited signal fires for typing but not for text set by code, which is why
    // SetPassword fills m_sPassword itself.
    connect(txPassword->Editor(), &QLineEdit::textEdited, this,
        [this] { m_sPassword = txPassword->PasswordText(); });
    connect(btSSHKeyFileSelect, &QPushButton::clicked, this,
        [this] { GuardHandler([this] { btSSHKeyFileSelectClick(); }); });
    connect(btConnect, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    txPassword->Editor()->installEventFilter(this);
    // May be replaced to choose the file another way. It gets the present path and returns the
    // chosen one; an empty string means that no choice was made.
    OnSelectKeyFile = [this](const QString &sCurrentFile) {
        QFileDialog dialog(this, QStringLiteral("SSH秘密鍵ファイルを開く "), sCurrentFile,
            QStringLiteral("すべてのファイル (*)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("key"));
        if (!sCurrentFile.isEmpty())
            dialog.selectFile(sCurrentFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
}

TfrmLogin::~TfrmLogin() = default;

// Tool tip text for a row of the isolation list: 0 to 3 in the order of kIsolationItems, else an
// empty string. It has to follow any change of that order.
QString TfrmLogin::IsolationLebelHint(int nIndex)
{
    switch (nIndex) {
    case 0:
        return QStringLiteral("Read Uncommitted では他のトランザクションのコミットされていないデータを読み取ることがあります。");
    case 1:
        return QStringLiteral("Read Committed "
                              "では他のトランザクションのコミットされたデータをのみ読み取ります。\r２度同じクエリーを実行"
                              "した場合、他のトランザクション操作によって結果が異なることがあります。");
    case 2:
        return QStringLiteral("Repeatable Read "
                              "では２度同じクエリーを実行した場合、他のトランザクション操作によって結果がレコードが変更・"
                              "削除されることはありませんが、追加されることがあり得ます。");
    case 3:
        return QStringLiteral("Serializable "
                              "では２度同じクエリーを実行した場合、他のトランザクション操作によって結果がレコードが追加・"
                              "変更・削除されることはありません。");
    default:
        return QString();
    }
}

bool TfrmLogin::OSAuthority() const
{
    return ckOSAuthority->isChecked();
}

void TfrmLogin::SetOSAuthority(bool bValue)
{
    ckOSAuthority->setChecked(bValue);
}

QString TfrmLogin::UserId() const
{
    return txUserId->text();
}

void TfrmLogin::SetUserId(const QString &sValue)
{
    txUserId->setText(sValue);
    // A value equal to the current one changes nothing, yet setting a user
    // always starts a fresh password.
    txPassword->SetPasswordText(QString());
}

QString TfrmLogin::Password() const
{
    return txPassword->PasswordText();
}

void TfrmLogin::SetPassword(const QString &sValue)
{
    txPassword->SetPasswordText(sValue);
    m_sPassword = sValue;
}

bool TfrmLogin::SavePassword() const
{
    return ckSavePassword->isChecked();
}

void TfrmLogin::SetSavePassword(bool bValue)
{
    ckSavePassword->setChecked(bValue);
}

bool TfrmLogin::IsReadOnly() const
{
    return ckReadOnly->isChecked();
}

void TfrmLogin::SetIsReadOnly(bool bValue)
{
    ckReadOnly->setChecked(bValue);
}

TDBIsolationLebel TfrmLogin::IsolationLebel() const
{
    return static_cast<TDBIsolationLebel>(cmbIsolationLebel->currentIndex());
}

void TfrmLogin::SetIsolationLebel(TDBIsolationLebel Value)
{
    // The value must lie in 0 to 3: another number clears the selection, and IsolationLebel would
    // then return -1 cast to the enum.
    cmbIsolationLebel->setCurrentIndex(static_cast<int>(Value));
}

void TfrmLogin::SetProductionDatabase(bool bValue)
{
    m_bProductionDatabase = bValue;
    // Each call asks for a fresh confirmation, so an earlier tick does not carry over.
    ckProductionDatabase->setChecked(false);
    ckProductionDatabase->setVisible(bValue);
    // Must stay last. Unchecking a checked box fires ckProductionDatabaseClick, which disables
    // btConnect; for bValue false this line enables it again, for true it stays disabled until the
    // user ticks the box.
    btConnect->setEnabled(!bValue);
}

QString TfrmLogin::SSHServer() const
{
    return txSSHServer->text();
}

void TfrmLogin::SetSSHServer(const QString &sValue)
{
    txSSHServer->setText(sValue);
}

QString TfrmLogin::SSHUserName() const
{
    return txSSHUserName->text();
}

void TfrmLogin::SetSSHUserName(const QString &sValue)
{
    txSSHUserName->setText(sValue);
}

QString TfrmLogin::SSHPassword() const
{
    return txSSHPassword->PasswordText();
}

void TfrmLogin::SetSSHPassword(const QString &sValue)
{
    txSSHPassword->SetPasswordText(sValue);
}

QString TfrmLogin::SSHKeyFile() const
{
    return txSSHKeyFile->text();
}

void TfrmLogin::SetSSHKeyFile(const QString &sValue)
{
    txSSHKeyFile->setText(sValue);
}

void TfrmLogin::UsingOSAuthority()
{
    ckOSAuthority->setEnabled(true);
    // Enabling the box emits no toggled, so the handler is called directly to fit the user and
    // password fields to the present check.
    ckOSAuthorityClick();
}

void TfrmLogin::FormShow()
{
    SetThemeColor(*this);
    // The value clNone stands for no colour; the strip at the left edge is then hidden and takes
    // no room.
    shapeDBColor->setVisible(m_DBColor != clNone);
    if (m_DBColor != clNone) {
        QPalette palette = shapeDBColor->palette();
        palette.setColor(QPalette::Window, ColorToQColor(m_DBColor));
        shapeDBColor->setPalette(palette);
    }
    const TKqOption &option = GlobalOption();
    QFont font = ckProductionDatabase->font();
    // An empty font name or a size of 0 leaves that part of the check box's own font as it is.
    if (!option.GenFormFontName.isEmpty())
        font.setFamily(option.GenFormFontName);
    if (option.GenFormFontSize > 0)
        font.setPointSize(option.GenFormFontSize);
    ckProductionDatabase->setFont(font);
    txPassword->SetPasswordChar(QLatin1Char('*'));
    // With an OTP command an empty password is a valid entry, and the hint in the box says what
    // happens then. SetFirstFocus passes over the empty box for the same reason.
    if (!m_sOTPCommand.isEmpty()) {
        txPassword->Editor()->setPlaceholderText(
            QStringLiteral("空の場合、OTP生成コマンドの標準出力をパスワードとして使用します。"));
        txPassword->setToolTip(QStringLiteral("OTP生成コマンド: %1").arg(m_sOTPCommand));
    }
    // Called directly, since the signals fire on changes only: otherwise the warning would stay
    // visible beside a box never checked, and the default isolation level would have no tool tip.
    ckReadOnlyClick();
    cmbIsolationLebelChange();
    const bool bSSH = !txSSHServer->text().isEmpty();
    gbSSH->setVisible(bSSH);
    if (bSSH) {
        // Without a key file the secret entered is a password and not a passphrase, so the label
        // takes the caption of the password field. This is decided at show time and does not
        // follow later edits of the key file.
        if (txSSHKeyFile->text().isEmpty())
            lbSSHPassphrase->setText(lbPassword->text());
        SetTextColor(txSSHServer, QColor(0x7F, 0x87, 0x8F));
        SetTextColor(lbSSHCautionMessage, QColor(0x00, 0x41, 0xFF));
    }
    SetFirstFocus();
}

// The filter only watches and passes each event on. The delayed call has the editor as its
// context, so it is dropped when the editor is destroyed before the event loop gets to it.
bool TfrmLogin::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // Entering the password box selects its whole text (after Qt's own
    // focus handling, which would place the caret).
    if (pWatched == txPassword->Editor() && pEvent->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txPassword->Editor(), [pEdit = txPassword->Editor()] { pEdit->selectAll(); });
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

// Gives the focus to the first control that still needs input. An enabled OS check box comes
// before all else. With the user filled in and the password empty it is the password box; with an
// OTP command the search goes on to the SSH fields and then to btConnect. In a production login
// btConnect is disabled before the tick, so with the fields filled nothing matches and the focus
// stays as it is.
void TfrmLogin::SetFirstFocus()
{
    const bool bSSH = !txSSHServer->text().isEmpty();
    QWidget *pFocus = nullptr;
    if (ckOSAuthority->isEnabled())
        pFocus = ckOSAuthority;
    else if (txUserId->isEnabled() && txUserId->text().isEmpty())
        pFocus = txUserId;
    else if (txPassword->isEnabled() && txPassword->PasswordText().isEmpty() && m_sOTPCommand.isEmpty())
        pFocus = txPassword->Editor();
    else if (bSSH && txSSHUserName->isEnabled() && txSSHUserName->text().isEmpty())
        pFocus = txSSHUserName;
    else if (bSSH && txSSHPassword->isEnabled() && txSSHPassword->PasswordText().isEmpty())
        pFocus = txSSHPassword->Editor();
    else if (btConnect->isEnabled())
        pFocus = btConnect;
    if (pFocus)
        pFocus->setFocus();
}

void TfrmLogin::ckOSAuthorityClick()
{
    // The fields are greyed but keep their text, so UserId and Password still return it under OS
    // authentication; a caller has to ask OSAuthority to know whether it counts.
    const bool bEnabled = !ckOSAuthority->isChecked();
    for (QWidget *pControl : { static_cast<QWidget *>(lbUserId), static_cast<QWidget *>(txUserId),
             static_cast<QWidget *>(lbPassword), static_cast<QWidget *>(txPassword),
             static_cast<QWidget *>(ckSavePassword) })
        pControl->setEnabled(bEnabled);
}

void TfrmLogin::ckReadOnlyClick()
{
    lbReadOnlyWarn->setVisible(ckReadOnly->isChecked());
}

void TfrmLogin::ckProductionDatabaseClick()
{
    btConnect->setEnabled(ckProductionDatabase->isChecked());
}

void TfrmLogin::ckSSHLocalportAutoClick()
{
    // The port can be entered only while the automatic choice is off; a typed port stays in the
    // box when it is switched on again.
    const bool bManual = !ckSSHLocalportAuto->isChecked();
    lbSSHLocalport->setEnabled(bManual);
    cmbSSHLocalport->setEnabled(bManual);
}

void TfrmLogin::cmbIsolationLebelChange()
{
    // The index is -1 when no row is selected; the former tool tip then stays.
    const int nIndex = cmbIsolationLebel->currentIndex();
    if (nIndex >= 0)
        cmbIsolationLebel->setToolTip(IsolationLebelHint(nIndex));
}

void TfrmLogin::btSSHKeyFileSelectClick()
{
    // A cancelled choice returns an empty string and leaves the present path untouched. Without a
    // callback the button does nothing.
    const QString sFile = OnSelectKeyFile ? OnSelectKeyFile(txSSHKeyFile->text()) : QString();
    if (!sFile.isEmpty())
        txSSHKeyFile->setText(sFile);
}
