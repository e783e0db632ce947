#include "er/generate/ui/frmERReverseFromKintone.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "er/generate/KintoneReverse.h"
#include "er/generate/ui/ERDialogParts.h"
#include "er/generate/ui/ERWorkerRead.h"
#include "er/generate/ui/frmERReverse.h"
#include "er/model/ERDocument.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "ui/components/ColorBox.h"
#include "ui/components/FontNameComboBox.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kSubdomain = QStringLiteral("Subdomain");
const QString kLoginName = QStringLiteral("LoginName");
const QString kPassword = QStringLiteral("Password");
const QString kSavePassword = QStringLiteral("SavePassword");

std::unique_ptr<TSettings> OpenSettings(const QString &sKey)
{
    return CreateSettings(SettingsHost().m_sSettingsRoot + sKey, true);
}

QLineEdit *NewEdit(QWidget *pParent, const char *pszName)
{
    auto *pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QLatin1String(pszName));
    return pEdit;
}

} // namespace

const QString TfrmERReverseFromKintone::kAuthorizationKey = QStringLiteral("Cybozu/Authorization");

TfrmERReverseFromKintone::TfrmERReverseFromKintone(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERReverseFromKintone"));
    setWindowTitle(QStringLiteral("kintone アプリをER図に変換"));
    CreateControls();
    SetupOkCancelButtons(*btERReverse, *btClose);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    try {
        ckEasyMultiSelect->setChecked(
            OpenSettings(TfrmERReverse::kEtcKey)->ReadBool(TfrmERReverse::kEasyMultiSelect, false));
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
    ckEasyMultiSelectClick();
    ltAppListClick();
}

TfrmERReverseFromKintone::~TfrmERReverseFromKintone()
{
    try {
        OpenSettings(TfrmERReverse::kEtcKey)
            ->WriteBool(TfrmERReverse::kEasyMultiSelect, ckEasyMultiSelect->isChecked());
        const std::unique_ptr<TSettings> Settings = OpenSettings(kAuthorizationKey);
        Settings->WriteString(kSubdomain, txSubDomain->text());
        Settings->WriteString(kLoginName, txLoginName->text());
        if (ckSavePassword->isChecked())
            Settings->WriteCryptString(kPassword, txPassword->text());
        else
            Settings->DeleteValue(kPassword);
        Settings->WriteBool(kSavePassword, ckSavePassword->isChecked());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
}

void TfrmERReverseFromKintone::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    pnlControls = new QWidget(GradationBox1);
    pnlControls->setObjectName(QStringLiteral("pnlControls"));
    QWidget *p = pnlControls;

    lbAuthorization = new QLabel(QStringLiteral("認証情報"), p);
    lbAuthorization->setObjectName(QStringLiteral("lbAuthorization"));
    txSubDomain = NewEdit(p, "txSubDomain");
    txLoginName = NewEdit(p, "txLoginName");
    txPassword = NewEdit(p, "txPassword");
    txPassword->setEchoMode(QLineEdit::Password);
    ckSavePassword = NewERCheckBox(p, "ckSavePassword", QStringLiteral("パスワードを保存する"), false);
    // A guest space is found per app; the edit stays hidden and empty.
    lbGuestSpaceId = new QLabel(QStringLiteral("ゲストスペースID (あれば)"), p);
    txGuestSpaceId = NewEdit(p, "txGuestSpaceId");
    lbGuestSpaceId->setVisible(false);
    txGuestSpaceId->setVisible(false);
    btGetAppList = new QPushButton(QStringLiteral("アプリ一覧を取得"), p);
    btGetAppList->setObjectName(QStringLiteral("btGetAppList"));
    ltAppList = new QListWidget(p);
    ltAppList->setObjectName(QStringLiteral("ltAppList"));
    ltAppList->setMinimumSize(520, 220);
    ckEasyMultiSelect
        = NewERCheckBox(p, "ckEasyMultiSelect", QStringLiteral("簡易選択モード（Ctrlなしで複数選択）"), false);

    auto *pSignIn = new QGridLayout;
    pSignIn->addWidget(lbAuthorization, 0, 0, 1, 4);
    pSignIn->addWidget(new QLabel(QStringLiteral("https://"), p), 1, 0);
    pSignIn->addWidget(txSubDomain, 1, 1);
    pSignIn->addWidget(new QLabel(TKintoneClient::HostName(QString()), p), 1, 2);
    pSignIn->addWidget(new QLabel(QStringLiteral("ログイン名"), p), 2, 0);
    pSignIn->addWidget(txLoginName, 2, 1, 1, 2);
    pSignIn->addWidget(new QLabel(QStringLiteral("パスワード"), p), 3, 0);
    pSignIn->addWidget(txPassword, 3, 1, 1, 2);
    pSignIn->addWidget(ckSavePassword, 4, 1, 1, 2);
    pSignIn->addWidget(lbGuestSpaceId, 5, 0);
    pSignIn->addWidget(txGuestSpaceId, 5, 1, 1, 2);
    pSignIn->addWidget(btGetAppList, 4, 3);
    pSignIn->setColumnStretch(3, 1);

    // Everything below the list's top follows the selection.
    pnlOptions = new QWidget(p);
    pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    QWidget *o = pnlOptions;
    const TERPaperAndFont PaperAndFont = CreateERPaperAndFont(o);
    cbPaperSize = PaperAndFont.cbPaperSize;
    cbFontName = PaperAndFont.cbFontName;
    seFontSize = PaperAndFont.seFontSize;
    const TKintoneReverseOptions Defaults;
    cbReferenceTableRelationColor
        = NewERColorBox(o, "cbReferenceTableRelationColor", Defaults.ReferenceTableRelationColor);
    cbLookupRelationColor = NewERColorBox(o, "cbLookupRelationColor", Defaults.LookupRelationColor);
    cbSubtableColor = NewERColorBox(o, "cbSubtableColor", Defaults.SubtableColor);
    cmbLang = new QComboBox(o);
    cmbLang->setObjectName(QStringLiteral("cmbLang"));
    cmbLang->setEditable(true);
    cmbLang->addItems({ QString(), QStringLiteral("ja"), QStringLiteral("en"), QStringLiteral("zh") });
    cmbLang->setCurrentIndex(0);
    rgEnvironment = new QGroupBox(QStringLiteral("環境"), o);
    rgEnvironment->setObjectName(QStringLiteral("rgEnvironment"));
    rbEnvironmentTest = new QRadioButton(QStringLiteral("動作テスト環境"), rgEnvironment);
    rbEnvironmentTest->setObjectName(QStringLiteral("rbEnvironmentTest"));
    rbEnvironmentTest->setChecked(true);
    rbEnvironmentProduction = new QRadioButton(QStringLiteral("本番環境"), rgEnvironment);
    rbEnvironmentProduction->setObjectName(QStringLiteral("rbEnvironmentProduction"));
    auto *pEnvironment = new QHBoxLayout(rgEnvironment);
    pEnvironment->addWidget(rbEnvironmentTest);
    pEnvironment->addWidget(rbEnvironmentProduction);
    pEnvironment->addStretch(1);
    ckNotNullAndUniqueFieldToKey = NewERCheckBox(o, "ckNotNullAndUniqueFieldToKey",
        QStringLiteral("アプリ中のフォームで最初に現れた必須・重複を許可しないフィールドを主キーとみなす"), false);
    ckEstimateRelation = NewERCheckBox(o, "ckEstimateRelation",
        QStringLiteral("テーブル名・カラム名・データ型からリレーションシップを推定する。"), false);
    Label11 = new QLabel(
        QStringLiteral("※サブテーブルは依存エンティティとして生成されますが、サブテーブルのキー項目は設定されません"),
        o);
    Label11->setObjectName(QStringLiteral("Label11"));
    // On one line: a wrapped note asks for a height the dialog's layouts do
    // not pass on, and the rows above it were squeezed to make room.

    auto *pOptions = new QGridLayout(o);
    pOptions->setContentsMargins(0, 0, 0, 0);
    int nRow = 0;
    pOptions->addWidget(new QLabel(QStringLiteral("用紙サイズ"), o), nRow, 0);
    pOptions->addWidget(cbPaperSize, nRow++, 1);
    pOptions->addWidget(new QLabel(QStringLiteral("フォント"), o), nRow, 0);
    pOptions->addWidget(cbFontName, nRow, 1);
    pOptions->addWidget(seFontSize, nRow++, 2);
    pOptions->addWidget(new QLabel(QStringLiteral("関連レコードのリレーションシップの色"), o), nRow, 0);
    pOptions->addWidget(cbReferenceTableRelationColor, nRow++, 1);
    pOptions->addWidget(new QLabel(QStringLiteral("ルックアップのリレーションシップの色"), o), nRow, 0);
    pOptions->addWidget(cbLookupRelationColor, nRow++, 1);
    pOptions->addWidget(new QLabel(QStringLiteral("サブテーブルの色"), o), nRow, 0);
    pOptions->addWidget(cbSubtableColor, nRow++, 1);
    pOptions->addWidget(new QLabel(QStringLiteral("言語"), o), nRow, 0);
    pOptions->addWidget(cmbLang, nRow++, 1);
    pOptions->addWidget(rgEnvironment, nRow++, 0, 1, 4);
    pOptions->addWidget(ckNotNullAndUniqueFieldToKey, nRow++, 0, 1, 4);
    pOptions->addWidget(ckEstimateRelation, nRow++, 0, 1, 4);
    pOptions->addWidget(Label11, nRow++, 0, 1, 4);
    pOptions->setColumnStretch(3, 1);

    auto *pMain = new QVBoxLayout(p);
    pMain->setContentsMargins(0, 0, 0, 0);
    pMain->addLayout(pSignIn);
    auto *pListHead = new QHBoxLayout;
    pListHead->addWidget(new QLabel(QStringLiteral("アプリ一覧 (エンティティとして変換)"), p));
    pListHead->addStretch(1);
    pListHead->addWidget(ckEasyMultiSelect);
    pMain->addLayout(pListHead);
    pMain->addWidget(ltAppList, 1);
    pMain->addWidget(pnlOptions);

    const TERRunFooter Footer
        = CreateERRunFooter(*GradationBox1, *pnlControls, "btERReverse", QStringLiteral("リバースER生成"));
    ProgressBar = Footer.ProgressBar;
    btERReverse = Footer.btRun;
    btClose = Footer.btClose;
    btCancelRun = Footer.btCancelRun;

    const auto Guarded = [this](void (TfrmERReverseFromKintone::*Handler)()) {
        return [this, Handler] {
            GuardHandler([this, Handler] { (this->*Handler)(); });
        };
    };
    connect(btGetAppList, &QPushButton::clicked, this, Guarded(&TfrmERReverseFromKintone::btGetAppListClick));
    connect(ltAppList, &QListWidget::itemSelectionChanged, this, [this] { ltAppListClick(); });
    connect(ckEasyMultiSelect, &QCheckBox::clicked, this, [this] { ckEasyMultiSelectClick(); });
    connect(btERReverse, &QPushButton::clicked, this, Guarded(&TfrmERReverseFromKintone::btERReverseClick));
    connect(btClose, &QPushButton::clicked, this, &TfrmERReverseFromKintone::reject);
}

void TfrmERReverseFromKintone::reject()
{
    // A read is stopped with its own button (or Esc), never by closing.
    if (!m_bRunning)
        TSmallDialog::reject();
}

void TfrmERReverseFromKintone::FormShow()
{
    SetThemeColor(*this);
    QFont Bold = lbAuthorization->font();
    Bold.setBold(true);
    lbAuthorization->setFont(Bold);
    GuardHandler([this] {
        const std::unique_ptr<TSettings> Settings = OpenSettings(kAuthorizationKey);
        txSubDomain->setText(Settings->ReadString(kSubdomain, QString()));
        txLoginName->setText(Settings->ReadString(kLoginName, QString()));
        txPassword->setText(Settings->ReadCryptString(kPassword, QString()));
        ckSavePassword->setChecked(Settings->ReadBool(kSavePassword, false));
    });
}

void TfrmERReverseFromKintone::ckEasyMultiSelectClick()
{
    ltAppList->setSelectionMode(
        ckEasyMultiSelect->isChecked() ? QAbstractItemView::MultiSelection : QAbstractItemView::ExtendedSelection);
}

void TfrmERReverseFromKintone::ltAppListClick()
{
    const bool bSelected = !ltAppList->selectedItems().isEmpty();
    pnlOptions->setEnabled(bSelected);
    btERReverse->setEnabled(bSelected);
}

QList<QWidget *> TfrmERReverseFromKintone::BusyWidgets() const
{
    return { pnlControls, btERReverse, btClose };
}

void TfrmERReverseFromKintone::CheckSignIn() const
{
    if (txSubDomain->text().isEmpty())
        throw EVelqError(QStringLiteral("サブドメインを入力してください"));
    if (txLoginName->text().isEmpty())
        throw EVelqError(QStringLiteral("ログイン名を入力してください"));
    if (txPassword->text().isEmpty())
        throw EVelqError(QStringLiteral("パスワードを入力してください"));
}

void TfrmERReverseFromKintone::ShowApps(std::vector<TKintoneApp> Apps)
{
    m_Apps = std::move(Apps);
    ltAppList->clear();
    for (const TKintoneApp &App : m_Apps)
        new QListWidgetItem(App.ItemText(), ltAppList);
    ltAppListClick();
}

void TfrmERReverseFromKintone::btGetAppListClick()
{
    CheckSignIn();
    auto Client = std::make_shared<TKintoneClient>(txSubDomain->text(), txLoginName->text(), txPassword->text());
    Client->SetCancelFlag(&m_bCancel);
    ShowApps({});
    auto Apps = std::make_shared<std::vector<TKintoneApp>>();
    const QString sGuestSpaceId = txGuestSpaceId->text();
    bool bRead = false;
    try {
        bRead = RunCancellableRead(BusyWidgets(), *btCancelRun, m_bCancel, m_bRunning,
            [Client, Apps, sGuestSpaceId] { Client->GetAppList(sGuestSpaceId, *Apps); });
    } catch (...) {
        // The list keeps the apps read before the failure.
        ShowApps(std::move(*Apps));
        throw;
    }
    ShowApps(std::move(*Apps));
    if (bRead)
        ltAppList->selectAll();
    ltAppListClick();
}

void TfrmERReverseFromKintone::btERReverseClick()
{
    CheckSignIn();
    std::vector<TKintoneApp> Chosen;
    for (int i = 0; i < ltAppList->count(); ++i) {
        if (ltAppList->item(i)->isSelected())
            Chosen.push_back(App(i));
    }
    if (Chosen.empty()) {
        AppMessageBox(QStringLiteral("テーブルを1つ以上選択してください。"), MB_OK);
        return;
    }
    const QString sSubDomain = txSubDomain->text();
    auto Client = std::make_shared<TKintoneClient>(sSubDomain, txLoginName->text(), txPassword->text());
    Client->SetCancelFlag(&m_bCancel);
    ProgressBar->setRange(0, int(Chosen.size()));
    ProgressBar->setValue(0);

    // Every field list is read before anything is built.
    auto Fields = std::make_shared<std::vector<TKintoneAppFields>>();
    const bool bPreview = rbEnvironmentTest->isChecked();
    const QString sLang = cmbLang->currentText();
    const QString sGuestSpaceId = txGuestSpaceId->text();
    QProgressBar *pBar = ProgressBar;
    if (!RunCancellableRead(BusyWidgets(), *btCancelRun, m_bCancel, m_bRunning,
            [Client, Fields, Chosen, bPreview, sLang, sGuestSpaceId, pBar] {
                for (const TKintoneApp &App : Chosen) {
                    const QString sGuest = App.bGuestSpace ? App.sSpaceId : sGuestSpaceId;
                    Fields->push_back({ App, Client->GetAppFieldList(bPreview, sGuest, App.sAppId, sLang) });
                    const int nDone = int(Fields->size());
                    QMetaObject::invokeMethod(
                        pBar, [pBar, nDone] { pBar->setValue(nDone); }, Qt::QueuedConnection);
                }
            }))
        return;

    const std::unique_ptr<TERDocument> Document
        = NewReverseDocument(cbPaperSize->currentIndex(), cbFontName->Value(), seFontSize->value());
    TKintoneReverse Reverse;
    Reverse.Options.ReferenceTableRelationColor = cbReferenceTableRelationColor->Selected();
    Reverse.Options.LookupRelationColor = cbLookupRelationColor->Selected();
    Reverse.Options.SubtableColor = cbSubtableColor->Selected();
    Reverse.Options.bNotNullAndUniqueFieldToKey = ckNotNullAndUniqueFieldToKey->isChecked();
    Reverse.Options.bEstimateRelation = ckEstimateRelation->isChecked();
    Reverse.Build(sSubDomain, *Fields, *Document);
    m_frmER = OpenReverseDocument(*Document);
    done(mrOk);
}
