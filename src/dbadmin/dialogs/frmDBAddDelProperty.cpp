/*
 * Builds the dialog that edits a connection definition and ties its widgets to the definition
 * object, which holds the values and the rules. A change in a widget goes through m_Binder into
 * the definition, whose handler may alter other states, and Push copies the states back to the
 * widgets. The page builders create, lay out and bind the controls, so they have to run before the
 * first show loads the definition and pushes it. Connection tests and server lists run through
 * m_Probes with a string made from the present input and report in callbacks. OK confirms the
 * definition, and closing gives up the probes still running.
 */
#include "dbadmin/dialogs/frmDBAddDelProperty.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "dbadmin/dialogs/DefinitionProbes.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/FileDialog.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

void TDropDownComboBox::showPopup()
{
    // The hook runs before the base class opens the popup, so items it adds at once are already in
    // the list that is shown.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

// Takes over the definition and builds the frame: an empty PageControl above the row of buttons.
// The pages come from the Add... methods, which need PageControl and m_Definition to exist.
TfrmDBAddDelProperty::TfrmDBAddDelProperty(
    std::unique_ptr<TDefinitionFrame> Definition, const QString &sCaption, QWidget *pParent)
    : TSmallDialog(pParent)
    , m_Definition(std::move(Definition))
    , m_Probes(new TDefinitionProbes(this))
{
    setWindowTitle(sCaption);
    m_pBackground = CreateDialogBackground(*this);

    PageControl = new QTabWidget(m_pBackground);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    btTestConnect = new TBitBtn(m_pBackground);
    btTestConnect->setObjectName(QStringLiteral("btTestConnect"));
    btTestConnect->setText(QStringLiteral("テスト接続"));
    // An auto-default button in a QDialog becomes the default while it has the focus. Turning that
    // off here and on the cancel button keeps the Enter key with OK.
    btTestConnect->setAutoDefault(false);
    btOk = new TBitBtn(m_pBackground);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setText(QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = new TBitBtn(m_pBackground);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    btCancel->setAutoDefault(false);

    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(btTestConnect);
    pButtons->addStretch();
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    auto *pContent = new QVBoxLayout(m_pBackground);
    pContent->addWidget(PageControl);
    pContent->addLayout(pButtons);

    SetupOkCancelButtons(*btOk, *btCancel);
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    // Cancel goes straight to done, as OK does after confirming, so both pass the clean-up there.
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btTestConnect, &QPushButton::clicked, this, [this] { btTestConnectClick(); });
}

TfrmDBAddDelProperty::~TfrmDBAddDelProperty() = default;

void TfrmDBAddDelProperty::done(int nResult)
{
    // Whatever still waits on the server is given up: the dialog closes now.
    m_Probes->AbandonAll();
    // Takes back the busy cursor that a connection test still running has set.
    unsetCursor();
    TSmallDialog::done(nResult);
}

void TfrmDBAddDelProperty::FormShow()
{
    // Loading happens on the first show only; showing the dialog again must not replace what the
    // user has typed. The flag is set before Load, so a load that fails is not repeated either.
    if (!m_bLoaded) {
        m_bLoaded = true;
        PageControl->setCurrentIndex(0);
        GuardHandler([this] { m_Definition->Load(); });
        AfterLoad();
    }
    // Load changes the definition's states and not the widgets, so they are copied over here, on
    // later shows as well.
    m_Binder.Push();
}

bool TfrmDBAddDelProperty::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // Entering the schema box fetches its items as long as there are none. A PostgreSQL definition
    // clears them when host, database, user or password changes, so the next entry asks the server
    // again. Errors stay silent, because the user has merely moved the focus; the event itself is
    // passed on below.
    if (pEvent->type() == QEvent::FocusIn && pWatched == cmbInitialSchemaName
        && m_Definition->cmbInitialSchemaName.ssItems.isEmpty())
        FetchServerList(m_Definition->cmbInitialSchemaName, m_Definition->InitialSchemaListWork(), false);
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

// ---- Building the pages

QGridLayout *TfrmDBAddDelProperty::AddPage(const QString &sCaption)
{
    auto *pPage = new QWidget;
    auto *pGrid = new QGridLayout(pPage);
    // Pages share one scheme: labels in column 0, fields in column 1, which takes the spare width,
    // and buttons in column 2.
    pGrid->setColumnStretch(1, 1);
    PageControl->addTab(pPage, sCaption);
    return pGrid;
}

QLabel *TfrmDBAddDelProperty::AddRow(QGridLayout *pGrid, const QString &sLabel, QWidget *pField, QWidget *pButton)
{
    // The row is read once, before anything is added: rowCount grows with the first widget, and
    // the field would land one row below its label.
    const int nRow = pGrid->rowCount();
    QLabel *pLabel = sLabel.isEmpty() ? nullptr : new QLabel(sLabel);
    if (pLabel)
        pGrid->addWidget(pLabel, nRow, 0);
    // Without a button the field also covers column 2, so its right edge lines up with the rows
    // that have one.
    pGrid->addWidget(pField, nRow, 1, 1, pButton ? 1 : 2);
    if (pButton)
        pGrid->addWidget(pButton, nRow, 2);
    // Null when sLabel is empty; a caller that wants to bind the label must pass a text.
    return pLabel;
}

QLabel *TfrmDBAddDelProperty::AddPasswordRows(QGridLayout *pGrid, const QString &sLabel)
{
    TDefinitionFrame &d = *m_Definition;
    txPassword = new TProtectedPasswordEdit;
    txPassword->setObjectName(QStringLiteral("txPassword"));
    ckSavePassword = new QCheckBox(QStringLiteral("パスワードを保存する"));
    ckSavePassword->setObjectName(QStringLiteral("ckSavePassword"));
    QLabel *pLabel = AddRow(pGrid, sLabel, txPassword);
    AddRow(pGrid, QString(), ckSavePassword);
    // The lambda captures the definition itself through the reference d, not a local variable, so
    // it stays valid after this method returns, for as long as m_Definition keeps the same object.
    m_Binder.Password(txPassword, d.txPassword, [&d] { d.txPasswordChange(); });
    m_Binder.Check(ckSavePassword, d.ckSavePassword);
    return pLabel;
}

void TfrmDBAddDelProperty::AddCommonRows(QGridLayout *pGrid)
{
    TDefinitionFrame &d = *m_Definition;
    ckProductionDB = new QCheckBox(QStringLiteral("本番環境（あるいは注意が必要なデータベース）"));
    ckProductionDB->setObjectName(QStringLiteral("ckProductionDB"));
    cmbColor = new TColorBox;
    cmbColor->setObjectName(QStringLiteral("cmbColor"));
    AddCudColors(*cmbColor, true, true);
    cmbColor->InsertItem(1, QStringLiteral("(None)"), clNone);
    // Selected before the signals are connected below, so this first choice does not reach
    // d.m_Color.
    cmbColor->SetSelected(clNone);
    txDescription = new QLineEdit;
    txDescription->setObjectName(QStringLiteral("txDescription"));
    AddRow(pGrid, QStringLiteral("DBタイプ"), ckProductionDB);
    AddRow(pGrid, QStringLiteral("色"), cmbColor);
    AddRow(pGrid, QStringLiteral("備考"), txDescription);

    m_Binder.Check(ckProductionDB, d.ckProductionDB, [&d](bool b) { d.SetProductionDB(b); });
    const auto takeColor = [this, &d] {
        // Push itself may change the selection and so raise currentIndexChanged. Without this
        // check that signal would write the colour back and start another Push inside the running
        // one.
        if (m_Binder.Pushing())
            return;
        d.m_Color = cmbColor->Selected();
        m_Binder.Push();
    };
    connect(cmbColor, &QComboBox::currentIndexChanged, this, takeColor);
    // activated also comes when the user picks the item that is already current, which
    // currentIndexChanged does not report.
    connect(cmbColor, &QComboBox::activated, this, takeColor);
    m_Binder.Custom([this, &d] {
        // Selects just when the box differs from the state, so a Push leaves a matching choice
        // alone. The index test covers a box with no current item, where comparing colours alone
        // could miss that nothing is selected.
        if (cmbColor->Selected() != d.m_Color || cmbColor->currentIndex() < 0)
            cmbColor->SetSelected(d.m_Color);
    });
    m_Binder.Edit(txDescription, d.txDescription);
}

TBitBtn *TfrmDBAddDelProperty::NewFileButton(QWidget *pParent)
{
    auto *pButton = new TBitBtn(pParent);
    pButton->setText(QStringLiteral("..."));
    pButton->setAutoDefault(false);
    ShellServices().MainWindow().LoadPicture(pButton, QStringLiteral("Common"), QStringLiteral("folder"));
    return pButton;
}

TBitBtn *TfrmDBAddDelProperty::AddFileButton(
    QLineEdit *pBox, const QString &sTitle, const QString &sFilter, const QString &sDefaultExt)
{
    // The button takes its parent from the box, so the box must have been given its own parent
    // before this call.
    TBitBtn *pButton = NewFileButton(pBox->parentWidget());
    // The texts are captured by value because the click comes long after this method has returned.
    // The inner lambda can use references, as it runs within the click.
    connect(pButton, &QPushButton::clicked, this, [this, pBox, sTitle, sFilter, sDefaultExt] {
        GuardHandler([&] {
            const QString sFile = SelectFile(sTitle, sFilter, sDefaultExt, pBox->text());
            // An empty name means the choice was cancelled; the box then keeps its text.
            if (!sFile.isEmpty())
                pBox->setText(sFile);
        });
    });
    return pButton;
}

QString TfrmDBAddDelProperty::SelectFile(
    const QString &sTitle, const QString &sFilter, const QString &sDefaultExt, const QString &sCurrent)
{
    // A hook that is set replaces the file dialog completely, and its answer is returned
    // unchanged; an empty answer counts as cancelled for the callers.
    if (OnSelectFile)
        return OnSelectFile(sTitle, sFilter, sDefaultExt, sCurrent);
    QFileDialog dialog(this, sTitle);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // sFilter is a chain of label and pattern parted by "|", which Qt's dialog does not take as it
    // is, hence the conversion to a list of name filters.
    dialog.setNameFilters(FilterToNameFilters(sFilter));
    dialog.setDefaultSuffix(sDefaultExt);
    if (!sCurrent.isEmpty())
        dialog.selectFile(sCurrent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TfrmDBAddDelProperty::AddSSHPage()
{
    TDefinitionFrame &d = *m_Definition;
    auto *pPage = new QWidget;
    auto *pLayout = new QVBoxLayout(pPage);
    PageControl->addTab(pPage, QStringLiteral("SSH2トンネル"));

    // The box sits on the page and not inside gbSSH. Disabling a group box disables its children,
    // and from inside the user could not switch the tunnel on again.
    ckUseSSH = new QCheckBox(QStringLiteral("SSH2 トンネル経由で接続する"), pPage);
    ckUseSSH->setObjectName(QStringLiteral("ckUseSSH"));
    gbSSH = new QGroupBox(pPage);
    gbSSH->setObjectName(QStringLiteral("gbSSH"));
    auto *pGrid = new QGridLayout(gbSSH);
    pGrid->setColumnStretch(1, 1);

    cmbSSHMode = new QComboBox(gbSSH);
    cmbSSHMode->setObjectName(QStringLiteral("cmbSSHMode"));
    txSSHHostName = new QLineEdit(gbSSH);
    txSSHHostName->setObjectName(QStringLiteral("txSSHHostName"));
    txSSHPort = new QLineEdit(gbSSH);
    txSSHPort->setObjectName(QStringLiteral("txSSHPort"));
    txSSHUserName = new QLineEdit(gbSSH);
    txSSHUserName->setObjectName(QStringLiteral("txSSHUserName"));
    // Both radio buttons have gbSSH as parent, which makes Qt treat them as exclusive; a different
    // parent for one of them would break that.
    rbSSHPasswordAuth = new QRadioButton(QStringLiteral("パスワード認証"), gbSSH);
    rbSSHPasswordAuth->setObjectName(QStringLiteral("rbSSHPasswordAuth"));
    rbSSHKeyFileAuth = new QRadioButton(QStringLiteral("鍵ファイル認証"), gbSSH);
    rbSSHKeyFileAuth->setObjectName(QStringLiteral("rbSSHKeyFileAuth"));
    // Created without a text: it is bound with Label further down, while the labels with a fixed
    // text here are bound with State.
    lbSSHPassword = new QLabel(gbSSH);
    lbSSHPassword->setObjectName(QStringLiteral("lbSSHPassword"));
    txSSHPassword = new TProtectedPasswordEdit(gbSSH);
    txSSHPassword->setObjectName(QStringLiteral("txSSHPassword"));
    ckSSHSavePassword = new QCheckBox(QStringLiteral("保存"), gbSSH);
    ckSSHSavePassword->setObjectName(QStringLiteral("ckSSHSavePassword"));
    lbSSHKeyFile = new QLabel(QStringLiteral("秘密鍵ファイル"), gbSSH);
    lbSSHKeyFile->setObjectName(QStringLiteral("lbSSHKeyFile"));
    txSSHKeyFile = new QLineEdit(gbSSH);
    txSSHKeyFile->setObjectName(QStringLiteral("txSSHKeyFile"));
    // Must follow the creation of txSSHKeyFile, whose parent and text AddFileButton uses.
    btSSHKeyFileSelect = AddFileButton(
        txSSHKeyFile, QStringLiteral("SSH秘密鍵ファイルを開く "), QStringLiteral("すべてのファイル|*"), QStringLiteral("key"));
    btSSHKeyFileSelect->setObjectName(QStringLiteral("btSSHKeyFileSelect"));
    ckSSHIPv6 = new QCheckBox(QStringLiteral("IPv6 で接続 (名前解決)"), gbSSH);
    ckSSHIPv6->setObjectName(QStringLiteral("ckSSHIPv6"));
    ckSSHLocalportAuto = new QCheckBox(QStringLiteral("SSHローカル待ち受けポートを自動で決定(推奨)"), gbSSH);
    ckSSHLocalportAuto->setObjectName(QStringLiteral("ckSSHLocalportAuto"));
    lbSSHLocalport = new QLabel(QStringLiteral("ローカル待ち受けポート"), gbSSH);
    lbSSHLocalport->setObjectName(QStringLiteral("lbSSHLocalport"));
    txSSHLocalport = new QLineEdit(gbSSH);
    txSSHLocalport->setObjectName(QStringLiteral("txSSHLocalport"));

    AddRow(pGrid, QStringLiteral("接続方式"), cmbSSHMode);
    AddRow(pGrid, QStringLiteral("SSH2ホスト名"), txSSHHostName);
    AddRow(pGrid, QStringLiteral("ポート番号"), txSSHPort);
    AddRow(pGrid, QStringLiteral("ユーザーID"), txSSHUserName);
    auto *pAuth = new QHBoxLayout;
    pAuth->addWidget(rbSSHPasswordAuth);
    pAuth->addWidget(rbSSHKeyFileAuth);
    pAuth->addStretch();
    pGrid->addLayout(pAuth, pGrid->rowCount(), 1, 1, 2);
    // Three widgets share this row, so its number is kept in nRow. Were it 6 and rowCount asked
    // again after the label, the answer would be 7 and the box would slip a row down.
    int nRow = pGrid->rowCount();
    pGrid->addWidget(lbSSHPassword, nRow, 0);
    pGrid->addWidget(txSSHPassword, nRow, 1);
    pGrid->addWidget(ckSSHSavePassword, nRow, 2);
    nRow = pGrid->rowCount();
    pGrid->addWidget(lbSSHKeyFile, nRow, 0);
    pGrid->addWidget(txSSHKeyFile, nRow, 1);
    pGrid->addWidget(btSSHKeyFileSelect, nRow, 2);
    AddRow(pGrid, QString(), ckSSHIPv6);
    AddRow(pGrid, QString(), ckSSHLocalportAuto);
    nRow = pGrid->rowCount();
    pGrid->addWidget(lbSSHLocalport, nRow, 0);
    pGrid->addWidget(txSSHLocalport, nRow, 1);

    auto *lbHint = new QLabel(
        QStringLiteral("SSH2経由で接続する場合は、DBのホスト名指定は、SSH2サーバーから見たホスト名(又はIPアドレス)を指定して下さい。"),
        pPage);
    lbHint->setObjectName(QStringLiteral("lbSSHHostHint"));
    lbHint->setWordWrap(true);
    pLayout->addWidget(ckUseSSH);
    pLayout->addWidget(gbSSH);
    pLayout->addWidget(lbHint);
    pLayout->addStretch();

    // Controls that influence others pass a handler of the definition along with their state;
    // those bound without one just store their value. The cmbSSHMode box gets no items in this
    // method and relies on its bound list state.
    m_Binder.Check(ckUseSSH, d.ckUseSSH, [&d](bool b) { d.SetUseSSH(b); });
    m_Binder.State(gbSSH, d.gbSSH);
    m_Binder.List(cmbSSHMode, d.cmbSSHMode, [&d](int n) { d.SetSSHMode(n); });
    m_Binder.Edit(txSSHHostName, d.txSSHHostName, [&d] { d.txSSHHostNameChange(); });
    m_Binder.Edit(txSSHPort, d.txSSHPort, [&d] { d.txSSHPortChange(); });
    m_Binder.Edit(txSSHUserName, d.txSSHUserName, [&d] { d.txSSHUserNameChange(); });
    m_Binder.Radio(rbSSHPasswordAuth, d.rbSSHPasswordAuth, [&d] { d.ChooseSSHPasswordAuth(); });
    m_Binder.Radio(rbSSHKeyFileAuth, d.rbSSHKeyFileAuth, [&d] { d.ChooseSSHKeyFileAuth(); });
    m_Binder.Label(lbSSHPassword, d.lbSSHPassword);
    m_Binder.Password(txSSHPassword, d.txSSHPassword);
    m_Binder.Check(ckSSHSavePassword, d.ckSSHSavePassword);
    m_Binder.State(lbSSHKeyFile, d.lbSSHKeyFile);
    m_Binder.Edit(txSSHKeyFile, d.txSSHKeyFile);
    m_Binder.State(btSSHKeyFileSelect, d.btSSHKeyFileSelect);
    m_Binder.Check(ckSSHIPv6, d.ckSSHIPv6);
    m_Binder.Check(ckSSHLocalportAuto, d.ckSSHLocalportAuto, [&d](bool b) { d.SetSSHLocalportAuto(b); });
    m_Binder.State(lbSSHLocalport, d.lbSSHLocalport);
    m_Binder.Edit(txSSHLocalport, d.txSSHLocalport);
}

// State is bound by reference, so it must live as long as the bindings do; in a PostgreSQL
// definition it is a member of the definition. pTop is the caller's widget for the head of the
// page.
void TfrmDBAddDelProperty::AddSSLPage(TSSLFiles &State, QWidget *pTop)
{
    QGridLayout *pGrid = AddPage(QStringLiteral("SSL"));
    QWidget *pPage = pGrid->parentWidget();
    // Row 0 is filled first, and the helpers below append at rowCount: with pTop in row 0 the CA
    // certificate goes to row 1.
    pGrid->addWidget(pTop, 0, 0, 1, 3);
    // pBox is a reference to the member pointer, so the new box ends up in the dialog's own field.
    // The lambda's captures by reference are fine because it is called only inside this method.
    const auto addFile = [&](QLineEdit *&pBox, const char *pName, const QString &sLabel, const QString &sTitle,
                             const QString &sDefaultExt, TEditState &BoxState) {
        pBox = new QLineEdit(pPage);
        pBox->setObjectName(QString::fromLatin1(pName));
        auto *pLabel = new QLabel(sLabel, pPage);
        TBitBtn *pButton = AddFileButton(pBox, sTitle, QStringLiteral("すべてのファイル|*"), sDefaultExt);
        const int nRow = pGrid->rowCount();
        pGrid->addWidget(pLabel, nRow, 0);
        pGrid->addWidget(pBox, nRow, 1);
        pGrid->addWidget(pButton, nRow, 2);
        m_Binder.Edit(pBox, BoxState);
        // Label and button are bound to the box's state as well, so the three are enabled and
        // shown together.
        m_Binder.State(pLabel, BoxState);
        m_Binder.State(pButton, BoxState);
    };
    addFile(txSSLCACert, "txSSLCACert", QStringLiteral("CA Cert"), QStringLiteral("SSL CA証明書を開く"),
        QStringLiteral("crt"), State.txSSLCACert);
    addFile(txSSLCert, "txSSLCert", QStringLiteral("SSL Cert"), QStringLiteral("SSL クライアント証明書を開く"),
        QStringLiteral("crt"), State.txSSLCert);
    addFile(txSSLKey, "txSSLKey", QStringLiteral("SSL Key"), QStringLiteral("SSLクライアントキーファイルを開く"),
        QStringLiteral("key"), State.txSSLKey);
    addFile(txSSLCipherList, "txSSLCipherList", QStringLiteral("暗号アルゴリズムリスト"), QStringLiteral("暗号アルゴリズムリスト"),
        QString(), State.txSSLCipherList);
    const auto addCheck = [&](QCheckBox *&pBox, const char *pName, const QString &sCaption, TCheckState &BoxState) {
        pBox = new QCheckBox(sCaption, pPage);
        pBox->setObjectName(QString::fromLatin1(pName));
        pGrid->addWidget(pBox, pGrid->rowCount(), 0, 1, 3);
        m_Binder.Check(pBox, BoxState);
    };
    addCheck(ckSSLIgnoreServerCertificateValidity, "ckSSLIgnoreServerCertificateValidity",
        QStringLiteral("サーバー証明書の有効期間を無視する"), State.ckSSLIgnoreServerCertificateValidity);
    addCheck(ckSSLIgnoreServerCertificateConstraints, "ckSSLIgnoreServerCertificateConstraints",
        QStringLiteral("サーバー証明書の制約を無視する"), State.ckSSLIgnoreServerCertificateConstraints);
    addCheck(ckSSLTrustServerCertificate, "ckSSLTrustServerCertificate", QStringLiteral("サーバー証明書を信用する"),
        State.ckSSLTrustServerCertificate);
    // The stretch goes to a row after the last one used, which takes the spare height and keeps
    // the rows together at the top.
    pGrid->setRowStretch(pGrid->rowCount(), 1);
}

QVBoxLayout *TfrmDBAddDelProperty::AddOtherPage()
{
    TDefinitionFrame &d = *m_Definition;
    auto *pPage = new QWidget;
    auto *pLayout = new QVBoxLayout(pPage);
    PageControl->addTab(pPage, QStringLiteral("その他"));
    auto *pGrid = new QGridLayout;
    pGrid->setColumnStretch(1, 1);
    pLayout->addLayout(pGrid);
    m_pOtherGrid = pGrid;

    // The definition decides which groups appear. For a group it does not have, no widgets are
    // created and nothing is bound, so code using those members must allow for their absence.
    if (d.Groups().bInitialSchema) {
        cmbInitialSchemaName = new TDropDownComboBox(pPage);
        cmbInitialSchemaName->setObjectName(QStringLiteral("cmbInitialSchemaName"));
        cmbInitialSchemaName->setEditable(true);
        // Routes the box's focus events to eventFilter, which fetches the schemas on entry.
        cmbInitialSchemaName->installEventFilter(this);
        AddRow(pGrid, QStringLiteral("初期スキーマ"), cmbInitialSchemaName);
        AddRow(pGrid, QString(), new QLabel(QStringLiteral("空の場合、初期スキーマはユーザー名から設定されます。")));
        m_Binder.EditableList(cmbInitialSchemaName, d.cmbInitialSchemaName);
    }
    if (d.Groups().bOTPCommand) {
        txOTPCommand = new QLineEdit(pPage);
        txOTPCommand->setObjectName(QStringLiteral("txOTPCommand"));
        btOTPCommandSelect = NewFileButton(pPage);
        btOTPCommandSelect->setObjectName(QStringLiteral("btOTPCommandSelect"));
        connect(btOTPCommandSelect, &QPushButton::clicked, this, [this] {
            GuardHandler([this] {
                const QString sFile = SelectFile(QStringLiteral("ワンタイムパスワード生成コマンド"),
                    QStringLiteral("すべてのファイル|*|実行ファイル|*.exe;*.cmd;*.bat;*.ps1"), QStringLiteral("key"),
                    txOTPCommand->text());
                if (!sFile.isEmpty())
                    txOTPCommand->setText(sFile);
            });
        });
        AddRow(pGrid, QStringLiteral("ワンタイムパスワード\n生成コマンド"), txOTPCommand, btOTPCommandSelect);
        auto *lbOTPHint = new QLabel(QStringLiteral("パスワードを空にしてDBに接続すると、ワンタイムパスワード生成コマンドの"
                                                    "標準出力をパスワードに設定して接続します。"),
            pPage);
        lbOTPHint->setWordWrap(true);
        AddRow(pGrid, QString(), lbOTPHint);
        m_Binder.Edit(txOTPCommand, d.txOTPCommand);
    }
    // Returned so that the caller can put more below the grid; the grid itself is kept in
    // m_pOtherGrid.
    return pLayout;
}

// ---- Checks on the server

void TfrmDBAddDelProperty::FetchServerList(TServerListState &List, TProbeWork Work, bool bShowError)
{
    quint64 nGeneration = 0;
    // Work is tested first: BeginFetch on a definition without such work would open a fetch that
    // no answer ends.
    if (!Work || !List.BeginFetch(nGeneration))
        return;
    // The password is forced into the string, so the probe can log in with what was typed even
    // when it is not to be saved. List is captured by reference and has to outlive the probe.
    m_Probes->Start(m_Definition->MakeConnectionString(true), std::move(Work),
        [this, &List, nGeneration, bShowError](const TProbeResult &Result) {
            // Success takes both a connection and a work step without error; a failed step may
            // already have collected some rows, and those are dropped.
            const bool bOk = Result.bConnected && !Result.bStepFailed;
            // Called after a failure too, with no rows, so that the fetch begun above is ended in
            // either case. The generation lets the list tell this answer from that of another
            // fetch.
            List.EndFetch(nGeneration, bOk ? Result.ssValues : QStringList());
            m_Binder.Push();
            // With a connection the fault lies in the step, so its message is shown; without one
            // it is the connection's own error.
            if (!bOk && bShowError)
                GuardHandler([&] { throw EVelqError(Result.bConnected ? Result.sStepError : Result.sError); });
        });
}

void TfrmDBAddDelProperty::btOkClick()
{
    GuardHandler([this] {
        // The focus moves before Confirm, so it already stands in the box to be filled if Confirm
        // throws. In that case done is skipped and the dialog stays open.
        if (m_Definition->DatabaseMissing() && DatabaseBox())
            DatabaseBox()->setFocus();
        m_Definition->Confirm();
        done(mrOk);
    });
}

void TfrmDBAddDelProperty::btTestConnectClick()
{
    // A nonzero id means a test is still waiting for its answer, so a second one is not started.
    if (m_nTestId != 0)
        return;
    btTestConnect->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The answer has to arrive after Start has returned. A callback run inside Start would set the
    // id to 0 first, and this assignment would then mark a finished test as running.
    m_nTestId = m_Probes->Start(
        m_Definition->MakeConnectionString(true), m_Definition->TestWork(), [this](const TProbeResult &Result) {
            // The id, the button and the cursor are restored before the report, so the dialog is
            // usable again even if ReportTest throws.
            m_nTestId = 0;
            btTestConnect->setEnabled(true);
            unsetCursor();
            GuardHandler([&] { m_Definition->ReportTest(Result); });
        });
}
