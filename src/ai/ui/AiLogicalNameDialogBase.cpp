/*
 * Builds the controls that the logical-name dialogs share and runs one AI request at a time on a
 * separate thread. A derived dialog arranges the controls with the row helpers, then starts a
 * request and receives the answer through virtual hooks. The thread pointer is the shared state:
 * it is set while a request runs, and reports from any other thread object are ignored. Normal
 * completion and stop both end in FinishRequest, which returns the controls to idle before
 * anything is shown.
 */
#include "ai/ui/AiLogicalNameDialogBase.h"

#include "ai/AiLogicalName.h"
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "settings/AiPersona.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "ui/components/AiPersonaPulldown.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString kEtcKey = QStringLiteral("Option\\Etc");
const QString kEasyMultiSelect = QStringLiteral("EasyMultiSelect");

// The store is opened afresh for each read or write, so none stays open while the dialog is up.
std::unique_ptr<TSettings> EtcSettings()
{
    return CreateSettings(SettingsHost().m_sSettingsRoot + kEtcKey, true);
}

TBitBtn *NewButton(QWidget *pParent, const char *pszName, const QString &sCaption)
{
    auto *pButton = new TBitBtn(pParent);
    pButton->setObjectName(QLatin1String(pszName));
    pButton->setText(sCaption);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one, such as the button that starts a request.
    pButton->setAutoDefault(false);
    return pButton;
}

} // namespace

// Creates and connects the controls but lays nothing out; the derived dialog does that with the
// Add...Row helpers. It must also connect btAILogicalName, which is left unconnected here.
TAiLogicalNameDialogBase::TAiLogicalNameDialogBase(
    QWidget *pOwner, const QString &sListName, const QString &sOverride, bool bOverride)
    : TSmallDialog(PopupParent(pOwner))
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    ltList = new QListWidget(p);
    ltList->setObjectName(sListName);
    ltList->setUniformItemSizes(true);
    ltList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ckEasyMultiSelect = new QCheckBox(QStringLiteral("簡易選択モード（Ctrlなしで複数選択）"), p);
    ckEasyMultiSelect->setObjectName(QStringLiteral("ckEasyMultiSelect"));
    btSelectAll = new QPushButton(QStringLiteral("全選択"), p);
    btSelectAll->setObjectName(QStringLiteral("btSelectAll"));
    // Without focus of their own, the selection buttons leave the keyboard focus where it was, for
    // example in the list.
    btSelectAll->setFocusPolicy(Qt::NoFocus);
    btUnselectAll = new QPushButton(QStringLiteral("全解除"), p);
    btUnselectAll->setObjectName(QStringLiteral("btUnselectAll"));
    btUnselectAll->setFocusPolicy(Qt::NoFocus);
    lbLanguage = new QLabel(QStringLiteral("論理名の言語"), p);
    cmbLanguage = new QComboBox(p);
    cmbLanguage->setObjectName(QStringLiteral("cmbLanguage"));
    cmbLanguage->setEditable(true);
    cmbLanguage->addItems({ "Arabic", "Czech", "Danish", "Dutch", "English", "Finnish", "French", "German", "Greek",
        "Italian", "Japanese", "Korean", "Norwegian", "Polish", "Portuguese", "Russian", "Simplified Chinese",
        "Spanish", "Swedish", "Turkish" });
    // The box is editable, so this text is shown even if it is not one of the items added above.
    cmbLanguage->setCurrentText(AiLogicalNameDefaultLanguage());
    ckOverride = new QCheckBox(sOverride, p);
    ckOverride->setObjectName(QStringLiteral("ckOverride"));
    ckOverride->setChecked(bOverride);
    lbAiSelectedPersona = new QLabel(QStringLiteral("AIアシスタント"), p);
    lbAiSelectedPersona->setObjectName(QStringLiteral("lbAiSelectedPersona"));
    cmbAiSelectedPersona = NewAiPersonaBox(p);
    lbCaution = new QLabel(QStringLiteral("AIアシスタントの最大出力トークン数に気を付けてください。"
                                          "出力は1テーブル当たり100トークンまたはそれ以上になることがあります。"),
        p);
    lbCaution->setObjectName(QStringLiteral("lbCaution"));
    lbCaution->setWordWrap(true);
    btAILogicalName = NewButton(p, "btAILogicalName", QStringLiteral("AIに依頼"));
    btStop = NewButton(p, "btStop", QStringLiteral("依頼を取り消す"));
    btStop->hide();
    btClose = NewButton(p, "btClose", QStringLiteral("閉じる(&C)"));

    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btAILogicalName, QStringLiteral("Common"), QStringLiteral("aiAssistant"));
    mainWindow.LoadPicture(btStop, QStringLiteral("frmSqlQuery"), QStringLiteral("btSqlCancel"));
    mainWindow.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btAILogicalName, btClose);

    // The label follows the box. isHidden reports only an explicit hide, whereas isVisible would
    // be false for every control until the dialog is shown.
    lbAiSelectedPersona->setVisible(!cmbAiSelectedPersona->isHidden());
    // A settings failure is only logged; the box then stays unchecked and the dialog still opens.
    try {
        ckEasyMultiSelect->setChecked(EtcSettings()->ReadBool(kEasyMultiSelect, false));
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
    // setChecked does not emit clicked, so the stored choice has to be applied to the list by
    // hand.
    ckEasyMultiSelectClick();

    connect(ckEasyMultiSelect, &QCheckBox::clicked, this, [this] { ckEasyMultiSelectClick(); });
    connect(btSelectAll, &QPushButton::clicked, ltList, &QListWidget::selectAll);
    connect(btUnselectAll, &QPushButton::clicked, ltList, &QListWidget::clearSelection);
    connect(btStop, &QPushButton::clicked, this, [this] { GuardHandler([this] { btStopClick(); }); });
    connect(btClose, &QPushButton::clicked, this, [this] { done(mrClose); });
    connect(cmbAiSelectedPersona, &QComboBox::activated, this,
        [this] { GuardHandler([this] { AiDialogPersonaChange(cmbAiSelectedPersona); }); });
}

TAiLogicalNameDialogBase::~TAiLogicalNameDialogBase()
{
    // No report may reach a freed dialog.
    DetachRequest();
    // An exception leaving a destructor would end the program, so a failed write is only logged.
    try {
        EtcSettings()->WriteBool(kEasyMultiSelect, ckEasyMultiSelect->isChecked());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
}

void TAiLogicalNameDialogBase::FormShow()
{
    SetThemeColor(*this);
    // The caution's colour is set after the theme has been applied, so that the theme cannot
    // replace it.
    QPalette palette = lbCaution->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(0x0028FF));
    lbCaution->setPalette(palette);
}

// MultiSelection toggles a row on a plain click, while ExtendedSelection needs Ctrl to add one.
void TAiLogicalNameDialogBase::ckEasyMultiSelectClick()
{
    ltList->setSelectionMode(
        ckEasyMultiSelect->isChecked() ? QAbstractItemView::MultiSelection : QAbstractItemView::ExtendedSelection);
}

QComboBox *NewAiPersonaBox(QWidget *pParent)
{
    auto *pBox = new QComboBox(pParent);
    pBox->setObjectName(QStringLiteral("cmbAiSelectedPersona"));
    pBox->setToolTip(QStringLiteral("AIアシスタントの選択"));
    pBox->setMinimumWidth(200);
    // A view does not own its delegate, so the box is made its parent and frees it.
    pBox->setItemDelegate(new TAiPersonaItemDelegate(pBox));
    InitializeAiPulldown(pBox);
    return pBox;
}

void AiDialogPersonaChange(QComboBox *pBox)
{
    cmbAiSelectedPersonaChange(pBox);
    if (QWidget *pMain = ShellServices().MainWindow().MainWindow())
        if (auto *pMainBox = pMain->findChild<QComboBox *>(QStringLiteral("cmbAiSelectedPersona"))) {
            // Signals are blocked so that the main window's own change handler does not run for a
            // choice already handled. Copying the index relies on both boxes listing the personas
            // in the same order.
            const QSignalBlocker quiet(pMainBox);
            pMainBox->setCurrentIndex(pBox->currentIndex());
        }
}

void TAiLogicalNameDialogBase::AddPickerRows(QVBoxLayout &Layout, const QString &sLabel)
{
    auto *pListHead = new QHBoxLayout;
    pListHead->addWidget(new QLabel(sLabel, GradationBox1), 1);
    pListHead->addWidget(ckEasyMultiSelect);
    Layout.addLayout(pListHead);
    Layout.addWidget(ltList, 1);
    auto *pSelect = new QHBoxLayout;
    pSelect->addWidget(btSelectAll);
    pSelect->addWidget(btUnselectAll);
    pSelect->addStretch(1);
    Layout.addLayout(pSelect);
}

void TAiLogicalNameDialogBase::AddOptionRows(QVBoxLayout &Layout)
{
    auto *pOptions = new QGridLayout;
    pOptions->addWidget(lbLanguage, 0, 0);
    pOptions->addWidget(cmbLanguage, 0, 1);
    pOptions->addWidget(ckOverride, 1, 0, 1, 3);
    pOptions->addWidget(lbAiSelectedPersona, 2, 0);
    pOptions->addWidget(cmbAiSelectedPersona, 2, 1);
    // The empty third column takes the spare width, so the boxes do not stretch with the dialog.
    pOptions->setColumnStretch(2, 1);
    Layout.addLayout(pOptions);
    Layout.addWidget(lbCaution);
}

// btStop is left out of the layout on purpose: SetRequesting lays it over the request button.
void TAiLogicalNameDialogBase::AddButtonRow(QVBoxLayout &Layout)
{
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btAILogicalName);
    pButtons->addWidget(btClose);
    Layout.addLayout(pButtons);
}

QList<int> TAiLogicalNameDialogBase::SelectedRows() const
{
    // Walking the rows gives list order whatever the order of clicking: choosing row 5 and then
    // row 2 yields 2, 5.
    QList<int> rows;
    for (int i = 0; i < ltList->count(); ++i)
        if (ltList->item(i)->isSelected())
            rows << i;
    return rows;
}

QString TAiLogicalNameDialogBase::Language() const
{
    return AiLogicalNameLanguage(cmbLanguage->currentText());
}

void TAiLogicalNameDialogBase::SetRequesting(bool bRequesting)
{
    btAILogicalName->setEnabled(!bRequesting);
    // The position is copied on each call because btStop is in no layout and the request button
    // may have moved. Both have the same parent, so the coordinates match.
    btStop->setGeometry(btAILogicalName->geometry());
    btStop->setVisible(bRequesting);
    if (bRequesting)
        btStop->raise();
}

// Call this only when RequestRunning() is false, since the thread pointer is overwritten. It does
// not touch the buttons; the caller switches them with SetRequesting.
void TAiLogicalNameDialogBase::StartRequest(const QString &sSystemText, const QString &sUserText)
{
    const TAiPersona *pPersona = GlobalOption().AiSelectedPersona();
    if (!pPersona)
        throw EVelqError(AiSettingErrorText());
    // The unique_ptr frees the thread object if one of the set-up calls throws before the start.
    auto thread = std::make_unique<TAiExecuteThread>(
        pPersona->Service, pPersona->ApiKey, pPersona->Url, pPersona->Model, pPersona->MaxTokens, pPersona->Reasoning);
    thread->SetSystemMessage(sSystemText);
    thread->SetUserMessage(sUserText);
    thread->SetOnExecuteEvent(
        [this](TAiExecuteThread *pSender, TAiExecuteThread *, TAiExecuteEventKind Kind, const QString &,
            const TAiServiceResponse &Response) { GuardHandler([&] { OnAiExecuteEvent(pSender, Kind, Response); }); });
    // The model is remembered because another persona can be chosen while the request runs, and
    // the token display must name the one that was asked.
    m_sRequestModel = pPersona->Model;
    // The pointer is stored before the start, so even the earliest report finds a matching sender.
    m_AiExecuteThread = thread.release(); // deletes itself once it has ended
    m_AiExecuteThread->start();
}

// Asks the thread to abort, removes its callback and forgets it, without waiting for it to end.
// The object is not deleted here, because it deletes itself. With no request running this does
// nothing, so it may be called repeatedly.
void TAiLogicalNameDialogBase::DetachRequest()
{
    if (!m_AiExecuteThread)
        return;
    m_AiExecuteThread->SetAbortRequest();
    m_AiExecuteThread->SetOnExecuteEvent({});
    m_AiExecuteThread = nullptr;
}

void TAiLogicalNameDialogBase::btStopClick()
{
    if (!m_AiExecuteThread)
        return;
    DetachRequest();
    // A stop is reported as a made-up failure, so it takes the same path back to idle as a real
    // one and shows its text in the same message box.
    TAiServiceResponse stopped;
    stopped.ResponseMessage = AiRequestCancelledText();
    FinishRequest(aeeFailure, stopped);
}

void TAiLogicalNameDialogBase::OnAiExecuteEvent(
    TAiExecuteThread *pSender, TAiExecuteEventKind Kind, const TAiServiceResponse &Response)
{
    // Comparing the sender drops a report from a request that has since been detached or replaced.
    // Progress reports are dropped too, so the answer is shown only once it is complete.
    if (pSender == m_AiExecuteThread && Kind != aeeProgress)
        FinishRequest(Kind, Response);
}

void TAiLogicalNameDialogBase::FinishRequest(TAiExecuteEventKind Kind, const TAiServiceResponse &Response)
{
    // The guard is set first so that AfterRequest runs last, even when ShowAnswer throws. It runs
    // inside a destructor, so an override must not let an exception out.
    const auto after = qScopeGuard([this] { AfterRequest(); });
    SetRequesting(false);
    // Cleared before the hooks and the message box, whose modal loop processes events:
    // RequestRunning() is already false there, and a new request can be started from ShowAnswer.
    m_AiExecuteThread = nullptr;
    RequestEnded();
    if (Kind == aeeFailure) {
        AppMessageBox(Response.ResponseMessage, MB_OK | MB_ICONERROR);
    } else {
        ShellServices().MainWindow().SetStatusBarTextAITokens(
            m_sRequestModel, Response.InputTokens, Response.OutputTokens);
        ShowAnswer(Response.ResponseMessage);
    }
}
