#pragma once

#include "settings/AiPersona.h"
#include "ui/components/SmallDialog.h"

#include <QStringList>

#include <memory>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TBitBtn;
class TGradationBox;
class TProtectedPasswordEdit;

// What the AI assistant and embedding setting dialogs share: name, service,
// API base URL, API key and model of one entry, the model list cached per
// service and URL, and the checks of OK.
//
// Caller protocol: set m_AiEntry (none, the entry itself, or a copy whose
// name was cleared) and m_ssNameList (the names in use), show it modally.
// On OK the entry holds the new values (a new one was made when none was
// given: TakeNewEntry); Cancel leaves it as it was.
class TfrmAiSettingBase : public TSmallDialog
{
    Q_OBJECT
public:
    TAiPersona *m_AiEntry = nullptr;
    QStringList m_ssNameList;

    // The entry OK made when m_AiEntry was none.
    std::unique_ptr<TAiPersona> TakeNewEntry();

    // Fills the model box: the cached list, or (bAsk) the provider's list,
    // which then replaces the cache. A provider failure is raised and changes
    // neither.
    void ListupModels(bool bAsk);
    void SetupAiEnableControls();
    // The service name of the selection, empty when none.
    QString SelectedService() const;

    // Service names as the providers register them and their captions.
    QStringList m_ssAiServiceList;
    QStringList m_ssAiServiceCaptionList;

    TGradationBox *GradationBox1;
    QLabel *lbAiName;
    QLineEdit *txAiName;
    QLabel *lbAiService;
    QComboBox *cmbAiService;
    QLabel *lbAiUrl;
    QComboBox *cmbAiUrl;
    QLabel *lbAiUrlDescription;
    QLabel *lbAiApiKey;
    TProtectedPasswordEdit *txAiApiKey;
    QLabel *lbAiGetApiKey;
    QLabel *lbAiModel;
    QLabel *lbAiModelRequied;
    QComboBox *cmbAiModel;
    QPushButton *btAiModelRefresh;
    QLabel *lbAiModelDescription;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    // bPersona: the assistant dialog (which offers Anthropic too).
    TfrmAiSettingBase(QWidget *pOwner, bool bPersona, const QString &sNameCaption, const QString &sModelNote);

    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

    // The assistant dialog's own fields: its rows go below the model.
    QFormLayout *FormLayout() const { return m_pForm; }
    virtual void ServiceChanged(const QString &) { }
    virtual void LoadExtra(const TAiPersona &) { }
    // Runs between the model and the URL checks; raises its message.
    virtual void CheckExtra(const QString &) { }
    virtual void StoreExtra(TAiPersona &) { }
    // Focuses the control and raises the message.
    [[noreturn]] static void Refuse(QWidget *pControl, const QString &sMessage);

private:
    void cmbAiServiceChange();
    void btOkClick();
    void lbAiGetApiKeyClick();

    QFormLayout *m_pForm;
    std::unique_ptr<TAiPersona> m_NewEntry;
};
