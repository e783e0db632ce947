/*
 * Builds and runs the form on which one AI entry is edited, for both the assistant and the
 * embedding dialog. Showing the dialog selects a service and lets cmbAiServiceChange set up the
 * cached models, URL suggestions, notes and enabled fields; a stored entry's values go in around
 * that step. OK checks the fields first and writes to the entry only when nothing was refused,
 * creating one if the caller gave none. The internal service name from SelectedService steers
 * nearly every step, and derived dialogs join in through the virtual hooks.
 */
#include "ai/ui/frmAiSettingBase.h"

#include "ai/AiModelList.h"
#include "ai/providers/AiAssistant_Anthropic.h"
#include "ai/providers/AiAssistant_AzureOpenAI.h"
#include "ai/providers/AiAssistant_Google.h"
#include "ai/providers/AiAssistant_OpenAI.h"
#include "ai/ui/AiServiceAddresses.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "settings/AiPersona.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The model box asks for the cached list when it is opened empty.
class TAiModelComboBox : public QComboBox
{
public:
    std::function<void()> OnEmptyPopup;
    using QComboBox::QComboBox;
    void showPopup() override
    {
        // The handler has to run before the base call, so that models it adds already appear in
        // the popup being opened.
        if (count() == 0 && OnEmptyPopup)
            OnEmptyPopup();
        QComboBox::showPopup();
    }
};

// The URL box, key label and URL note of a service.
struct TUrlSetup
{
    QString sText;
    QStringList List;
    QString sKeyLabel;
    QString sNote;
};

QString KeyLabel(const QString &sSite)
{
    return QStringLiteral("API キーを取得 : %1").arg(sSite);
}

// sBase has to come without a trailing slash, because "/v1/" is appended directly.
QString CompatibleNote(const QString &sBase)
{
    return QStringLiteral("基本的に指定しません。互換の代替APIを使用したい場合、") + sBase
        + QStringLiteral("/v1/ の互換URL を記載してください。");
}

// Matches the exact internal service names. A service without a branch, such as MSFoundryLocal,
// gets an empty setup, which clears the URL box, the key label and the note when it is applied.
TUrlSetup UrlSetup(const QString &sService)
{
    if (sService == QLatin1String("Anthropic"))
        return { {}, {}, KeyLabel(QStringLiteral("Claude AI")), CompatibleNote(TAiService_Anthropic::PublicApiBase()) };
    if (sService == QLatin1String("OpenAI"))
        return { {}, {}, KeyLabel(QStringLiteral("OpenAI Platform")),
            CompatibleNote(TAiService_OpenAI::PublicApiBase()) };
    if (sService == QLatin1String("Azure OpenAI")) {
        const QString sTemplate = QStringLiteral("https://{RESOURCE_NAME}.") + TAiService_AzureOpenAI::ResourceDomain()
            + QStringLiteral("/openai/deployments/{DEPLOYMENT_NAME}/chat/completions?api-version=2025-01-01-preview");
        // The template is both the initial text and a list item, so the user can pick it again
        // after editing it.
        return { sTemplate, { sTemplate }, KeyLabel(QStringLiteral("Microsoft Foundry (Azure OpenAI)")),
            QStringLiteral("(必須) {RESOURCE_NAME}, {DEPLOYMENT_NAME} をご自身の環境に合わせて置き換えてください。") };
    }
    if (sService == QLatin1String("Google")) {
        // %1 stands in two places and one arg call fills both: with "{location}" and
        // "{project_id}" the host begins with "{location}-" and the path ends in
        // "projects/{project_id}/locations/{location}/".
        const QString sPattern = QStringLiteral("https://%1-") + TAiService_Google::CloudHostSuffix()
            + QStringLiteral("/v1/projects/%2/locations/%1/");
        // The initial text stays empty because this URL is optional; the pattern is just offered
        // in the list.
        return { {}, { sPattern.arg(QStringLiteral("{location}"), QStringLiteral("{project_id}")) },
            KeyLabel(QStringLiteral("Google AI Studio")),
            QStringLiteral("基本的に指定しません。Vertex AI を使用する場合は、")
                + sPattern.arg(QStringLiteral("{LOCATION}"), QStringLiteral("{PROJECT_ID}"))
                + QStringLiteral(" をご自身の環境に合わせて指定してください。また Vertex AI では APIキーは gcloud "
                                 "コマンドで自動取得するので指定しないでください。") };
    }
    if (sService == QLatin1String("MSFoundry")) {
        const QString sTemplate
            = QStringLiteral("https://{RESOURCE_NAME}.") + AiServiceAddresses::FoundryServicesDomain() + QStringLiteral("/models/");
        return { sTemplate, { sTemplate }, KeyLabel(QStringLiteral("Microsoft Foundry")),
            QStringLiteral("(必須) {RESOURCE_NAME} をご自身のリソース名に書き換えてください。") };
    }
    if (sService == QLatin1String("Ollama")) {
        const QString sLocal = AiServiceAddresses::OllamaLocalUrl();
        // The box starts with the local address, and the cloud address is the second choice.
        return { sLocal, { sLocal, AiServiceAddresses::OllamaCloudUrl() },
            QStringLiteral("API キーを取得 : ") + AiServiceAddresses::OllamaWebSite()
                + QStringLiteral(" (Ollama cloud を使用するときに指定します)"),
            QStringLiteral("(必須) ") + sLocal + QStringLiteral(" またはその代替URLを登録してください。") };
    }
    return {};
}

QLabel *NewLabel(QWidget *pParent, const char *pszName, const QString &sText = QString())
{
    auto *pLabel = new QLabel(sText, pParent);
    pLabel->setObjectName(QLatin1String(pszName));
    return pLabel;
}

QLabel *NewNote(QWidget *pParent, const char *pszName, const QString &sText = QString())
{
    QLabel *pLabel = NewLabel(pParent, pszName, sText);
    pLabel->setWordWrap(true);
    return pLabel;
}

} // namespace

TfrmAiSettingBase::TfrmAiSettingBase(
    QWidget *pOwner, bool bPersona, const QString &sNameCaption, const QString &sModelNote)
    : TSmallDialog(PopupParent(pOwner))
{
    // The first string is the internal name, which is stored in the entry and compared throughout
    // these dialogs; the second is what the user sees. Changing a first string would break those
    // comparisons and the match with stored entries.
    const std::pair<const char *, const char *> kServices[] = {
        { "Anthropic", "Anthropic - Claude" },
        { "Google", "Google - Gemini / Vertex AI - Gemini" },
        { "Azure OpenAI", "Microsoft - Azure OpenAI" },
        { "OpenAI", "OpenAI - ChatGPT" },
        { "MSFoundry", "Microsoft Foundry" },
        { "MSFoundryLocal", "Microsoft Foundry Local" },
        { "Ollama", "Ollama" },
    };
    for (const auto &[pName, pCaption] : kServices) {
        if (!bPersona && QLatin1String(pName) == QLatin1String("Anthropic"))
            continue;
        // Both lists grow together, so an index in the service box is also the index of the
        // internal name. SelectedService relies on this, also when Anthropic is skipped and the
        // later services move up by one.
        m_ssAiServiceList << QString::fromLatin1(pName);
        m_ssAiServiceCaptionList << QString::fromLatin1(pCaption);
    }

    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    lbAiName = NewLabel(p, "lbAiName", sNameCaption);
    txAiName = new QLineEdit(p);
    txAiName->setObjectName(QStringLiteral("txAiName"));
    lbAiService = NewLabel(p, "lbAiService", QStringLiteral("サービス"));
    cmbAiService = new QComboBox(p);
    cmbAiService->setObjectName(QStringLiteral("cmbAiService"));
    cmbAiService->addItems(m_ssAiServiceCaptionList);
    // addItems has selected the first service; this undoes it, so that nothing is chosen until
    // FormShow decides.
    cmbAiService->setCurrentIndex(-1);
    lbAiUrl = NewLabel(p, "lbAiUrl", QStringLiteral("API ベース URL"));
    cmbAiUrl = new QComboBox(p);
    cmbAiUrl->setObjectName(QStringLiteral("cmbAiUrl"));
    cmbAiUrl->setEditable(true);
    // Typed URLs are not added to the list when Enter is pressed; the same holds for the model
    // box.
    cmbAiUrl->setInsertPolicy(QComboBox::NoInsert);
    cmbAiUrl->setMinimumWidth(420);
    lbAiUrlDescription = NewNote(p, "lbAiUrlDescription");
    lbAiApiKey = NewLabel(p, "lbAiApiKey", QStringLiteral("API キー"));
    txAiApiKey = new TProtectedPasswordEdit(p);
    txAiApiKey->setObjectName(QStringLiteral("txAiApiKey"));
    lbAiGetApiKey = NewLabel(p, "lbAiGetApiKey");
    lbAiGetApiKey->setCursor(Qt::PointingHandCursor);
    QFont linkFont = lbAiGetApiKey->font();
    linkFont.setUnderline(true);
    lbAiGetApiKey->setFont(linkFont);
    lbAiGetApiKey->setForegroundRole(QPalette::Link);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release.
    lbAiGetApiKey->installEventFilter(this);
    lbAiModel = NewLabel(p, "lbAiModel", QStringLiteral("モデル"));
    lbAiModelRequied = NewLabel(p, "lbAiModelRequied", QStringLiteral("(必須)"));
    auto *pModel = new TAiModelComboBox(p);
    pModel->OnEmptyPopup = [this] { GuardHandler([this] { ListupModels(false); }); };
    cmbAiModel = pModel;
    cmbAiModel->setObjectName(QStringLiteral("cmbAiModel"));
    cmbAiModel->setEditable(true);
    cmbAiModel->setInsertPolicy(QComboBox::NoInsert);
    btAiModelRefresh = new QPushButton(QStringLiteral("モデル一覧更新"), p);
    btAiModelRefresh->setObjectName(QStringLiteral("btAiModelRefresh"));
    // Without this, Enter in a text field could press the refresh button instead of OK.
    btAiModelRefresh->setAutoDefault(false);
    lbAiModelDescription = NewNote(p, "lbAiModelDescription", sModelNote);
    CreateOkCancelButtons(*this, p, btOk, btCancel);
    // OK closes only after its checks.
    disconnect(btOk, &QPushButton::clicked, this, nullptr);
    // The disconnect above removed the existing connections from this button to the dialog, so
    // btOkClick alone decides whether it closes.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });

    // The form is kept in a member because derived constructors append their rows through
    // FormLayout after this constructor has finished.
    m_pForm = new QFormLayout;
    m_pForm->addRow(lbAiName, txAiName);
    m_pForm->addRow(lbAiService, cmbAiService);
    m_pForm->addRow(lbAiUrl, cmbAiUrl);
    m_pForm->addRow(QString(), lbAiUrlDescription);
    m_pForm->addRow(lbAiApiKey, txAiApiKey);
    m_pForm->addRow(QString(), lbAiGetApiKey);
    auto *pModelCaption = new QWidget(p);
    auto *pModelLabel = new QHBoxLayout(pModelCaption);
    pModelLabel->setContentsMargins(0, 0, 0, 0);
    pModelLabel->addWidget(lbAiModel);
    pModelLabel->addWidget(lbAiModelRequied);
    auto *pModelRow = new QHBoxLayout;
    pModelRow->addWidget(cmbAiModel, 1);
    pModelRow->addWidget(btAiModelRefresh);
    m_pForm->addRow(pModelCaption, pModelRow);
    m_pForm->addRow(QString(), lbAiModelDescription);
    auto *pLayout = new QVBoxLayout(p);
    pLayout->setContentsMargins(12, 12, 12, 12);
    pLayout->addLayout(m_pForm, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    SetupOkCancelButtons(*btOk, *btCancel);

    // activated fires when the user picks an item, not on setCurrentIndex. Code that selects a
    // service itself, as FormShow does, has to call cmbAiServiceChange too.
    connect(cmbAiService, &QComboBox::activated, this, [this] { GuardHandler([this] { cmbAiServiceChange(); }); });
    connect(btAiModelRefresh, &QPushButton::clicked, this, [this] {
        // Override cursors are stacked, so this one needs its matching restore after the request.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        GuardHandler([this] { ListupModels(true); });
        QApplication::restoreOverrideCursor();
    });
}

std::unique_ptr<TAiPersona> TfrmAiSettingBase::TakeNewEntry()
{
    // Ownership passes to the caller and a second call answers null. m_AiEntry keeps pointing at
    // the same object, so it is valid only as long as the caller keeps that object.
    return std::move(m_NewEntry);
}

QString TfrmAiSettingBase::SelectedService() const
{
    const int nIndex = cmbAiService->currentIndex();
    return nIndex >= 0 && nIndex < m_ssAiServiceList.size() ? m_ssAiServiceList.at(nIndex) : QString();
}

void TfrmAiSettingBase::FormShow()
{
    QFont font = lbAiModel->font();
    lbAiModelRequied->setFont(font);
    QPalette palette = lbAiModelRequied->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0x28, 0x00));
    lbAiModelRequied->setPalette(palette);
    if (!m_AiEntry) {
        // A new entry starts with OpenAI and that service's defaults; LoadExtra is skipped because
        // there is nothing to load.
        cmbAiService->setCurrentIndex(int(m_ssAiServiceList.indexOf(QStringLiteral("OpenAI"))));
        cmbAiServiceChange();
        return;
    }
    const TAiPersona &entry = *m_AiEntry;
    txAiName->setText(entry.Name);
    // Clearing first means that a stored service missing from the list leaves no selection. The
    // comparison ignores case, so "openai" still selects OpenAI.
    cmbAiService->setCurrentIndex(-1);
    for (qsizetype i = 0; i < m_ssAiServiceList.size(); ++i)
        if (m_ssAiServiceList.at(i).compare(entry.Service, Qt::CaseInsensitive) == 0)
            cmbAiService->setCurrentIndex(int(i));
    const auto setTexts = [this, &entry] {
        cmbAiUrl->setEditText(entry.Url);
        txAiApiKey->SetPasswordText(entry.ApiKey);
        cmbAiModel->setEditText(entry.Model);
    };
    // The texts are set twice on purpose. The first time gives cmbAiServiceChange the stored URL,
    // under which the cached models are looked up. That call then replaces the URL with the
    // service's default, so the second time brings the stored one back.
    setTexts();
    cmbAiServiceChange();
    setTexts();
    // This has to follow cmbAiServiceChange, whose ServiceChanged hook resets the extra fields and
    // prepares the reasoning choices.
    LoadExtra(entry);
}

void TfrmAiSettingBase::cmbAiServiceChange()
{
    const QString sService = SelectedService();
    // Runs before the URL box is rewritten below, so the cache is looked up with the URL that is
    // in the box at this moment.
    ListupModels(false);
    // Without a known service the fields keep their contents, and just the enabled states are
    // updated.
    if (!sService.isEmpty()) {
        const TUrlSetup setup = UrlSetup(sService);
        cmbAiUrl->clear();
        cmbAiUrl->addItems(setup.List);
        cmbAiUrl->setEditText(setup.sText);
        lbAiGetApiKey->setText(setup.sKeyLabel);
        lbAiUrlDescription->setText(setup.sNote);
        ServiceChanged(sService);
    }
    SetupAiEnableControls();
}

void TfrmAiSettingBase::SetupAiEnableControls()
{
    const QString sService = SelectedService();
    const bool bLocal = sService == QLatin1String("MSFoundryLocal");
    const bool bAzure = sService == QLatin1String("Azure OpenAI");
    for (QWidget *pControl : std::initializer_list<QWidget *> { lbAiApiKey, txAiApiKey, lbAiModel })
        pControl->setEnabled(!bLocal);
    // Azure OpenAI carries its deployment in the URL, so the model is not required there;
    // btOkClick makes the same exception.
    lbAiModelRequied->setVisible(!bAzure);
    // A Foundry endpoint names its model in the URL's deployment.
    cmbAiModel->setEnabled(!bAzure && sService != QLatin1String("MSFoundry"));
    btAiModelRefresh->setEnabled(!bAzure);
    lbAiModelDescription->setEnabled(!bAzure);
    lbAiUrl->setEnabled(!bLocal);
    cmbAiUrl->setEnabled(!bLocal);
}

void TfrmAiSettingBase::ListupModels(bool bAsk)
{
    const QString sService = SelectedService();
    if (sService.isEmpty())
        return;
    const QString sUrl = cmbAiUrl->currentText();
    // Fetch can throw. It runs before the cache is saved and the box is cleared, so a failure
    // leaves both as they were.
    const QStringList models = bAsk ? AiModelList::Fetch(sService, txAiApiKey->PasswordText(), sUrl)
                                    : AiModelList::Load(sService, sUrl);
    if (bAsk)
        AiModelList::Save(sService, sUrl, models);
    // The text must be read before clear, which also empties the edit field. Filling an empty box
    // selects its first item, so the text is put back afterwards: a listed model is selected, and
    // an unlisted one such as "my-model" returns as plain text.
    const QString sModel = cmbAiModel->currentText();
    cmbAiModel->clear();
    cmbAiModel->addItems(models);
    const int nIndex = cmbAiModel->findText(sModel);
    if (nIndex >= 0)
        cmbAiModel->setCurrentIndex(nIndex);
    else
        cmbAiModel->setEditText(sModel);
}

void TfrmAiSettingBase::Refuse(QWidget *pControl, const QString &sMessage)
{
    // A null control is allowed and just skips the focus change.
    if (pControl)
        pControl->setFocus();
    throw EVelqError(sMessage);
}

void TfrmAiSettingBase::btOkClick()
{
    // Every check comes before the first write to the entry. Refuse throws, so a refused OK leaves
    // the entry unchanged and the dialog open.
    const QString sName = txAiName->text();
    const QString sService = SelectedService();
    if (sName.isEmpty())
        Refuse(txAiName, QStringLiteral("名前を入力してください。"));
    // An existing entry may keep its own name, even with different case: "Main" can become "main"
    // although the list contains it. For a new entry, or one whose name was cleared, "main" is
    // refused when "Main" is in use.
    if ((!m_AiEntry || sName.compare(m_AiEntry->Name, Qt::CaseInsensitive) != 0)
        && m_ssNameList.contains(sName, Qt::CaseInsensitive))
        Refuse(txAiName, QStringLiteral("すでに使われている名前です。"));
    if (sService != QLatin1String("Azure OpenAI") && cmbAiModel->currentText().isEmpty())
        Refuse(cmbAiModel, QStringLiteral("モデルを入力してください。"));
    CheckExtra(sService);
    if ((sService == QLatin1String("Azure OpenAI") || sService == QLatin1String("Ollama"))
        && cmbAiUrl->currentText().isEmpty())
        Refuse(cmbAiUrl, QStringLiteral("API ベース URLを入力してください。"));
    if (!m_AiEntry) {
        // Made only after the checks, so a refused or cancelled dialog creates no entry.
        // m_NewEntry owns it until TakeNewEntry, while m_AiEntry lets the code below treat new and
        // existing entries alike.
        m_NewEntry = std::make_unique<TAiPersona>();
        m_AiEntry = m_NewEntry.get();
    }
    TAiPersona &entry = *m_AiEntry;
    entry.Name = sName;
    // A stored service no provider knows stays as it was.
    if (!sService.isEmpty())
        entry.Service = sService;
    entry.Url = cmbAiUrl->currentText();
    entry.ApiKey = txAiApiKey->PasswordText();
    entry.Model = cmbAiModel->currentText();
    // The derived dialog's fields have to be in the entry before done ends the dialog, since the
    // caller reads the entry after that.
    StoreExtra(entry);
    done(mrOk);
}

bool TfrmAiSettingBase::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == lbAiGetApiKey && pEvent->type() == QEvent::MouseButtonRelease)
        lbAiGetApiKeyClick();
    // The release is passed on rather than consumed, so the label still handles it as usual.
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

void TfrmAiSettingBase::lbAiGetApiKeyClick()
{
    // Follows the current selection. A service without a key page gives an empty string and the
    // click does nothing.
    const QString sPage = AiServiceAddresses::ApiKeyPage(SelectedService());
    if (!sPage.isEmpty())
        QDesktopServices::openUrl(QUrl(sPage));
}
