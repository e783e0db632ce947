#pragma once

#include "ai/AiExecuteThread.h"
#include "ui/components/SmallDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class TBitBtn;
class TGradationBox;

// The persona box of an AI dialog ("AIアシスタントの選択"), filled from the
// options.
QComboBox *NewAiPersonaBox(QWidget *pParent);
// The persona box's change in an AI dialog: its persona becomes the chosen
// one, and the main window's box follows.
void AiDialogPersonaChange(QComboBox *pBox);

// What the two logical-name dialogs share: the picker's selection buttons
// and easy multi-select flag, the language and override choices, the
// persona box, and one request on its own thread with stop and completion.
class TAiLogicalNameDialogBase : public TSmallDialog
{
    Q_OBJECT
public:
    ~TAiLogicalNameDialogBase() override;

    // A request has been started and has not completed or been stopped.
    bool RequestRunning() const { return m_AiExecuteThread != nullptr; }
    TAiExecuteThread *AiExecuteThread() const { return m_AiExecuteThread; }

    // Stop: the running request is detached (its result is dropped) and
    // completes at once as a failure with "依頼は取り消されました".
    void btStopClick();
    // The completion, on the main thread: the controls return to idle; a
    // failure is shown with the error icon, a success puts the tokens on the
    // status bar and hands the answer to ShowAnswer.
    void OnAiExecuteEvent(TAiExecuteThread *pSender, TAiExecuteEventKind Kind, const TAiServiceResponse &Response);

    TGradationBox *GradationBox1;
    QListWidget *ltList; // the picker (named by the dialog)
    QCheckBox *ckEasyMultiSelect;
    QPushButton *btSelectAll;
    QPushButton *btUnselectAll;
    QLabel *lbLanguage;
    QComboBox *cmbLanguage;
    QCheckBox *ckOverride;
    QLabel *lbAiSelectedPersona;
    QComboBox *cmbAiSelectedPersona;
    QLabel *lbCaution;
    TBitBtn *btAILogicalName;
    TBitBtn *btStop;
    TBitBtn *btClose;

protected:
    // sListName names the picker; sOverride is the override box's caption.
    TAiLogicalNameDialogBase(QWidget *pOwner, const QString &sListName, const QString &sOverride, bool bOverride);

    // The picker's label, the list and its selection buttons; then the
    // language, override and persona choices with the caution; then the
    // request and close buttons.
    void AddPickerRows(QVBoxLayout &Layout, const QString &sLabel);
    void AddOptionRows(QVBoxLayout &Layout);
    void AddButtonRow(QVBoxLayout &Layout);
    // The selected picker rows in list order.
    QList<int> SelectedRows() const;
    // The language box's text, or "日本語".
    QString Language() const;
    // Disables the request button and shows stop in its place.
    void SetRequesting(bool bRequesting);
    // Starts a request with the selected persona (none: the settings error
    // is raised and nothing starts).
    void StartRequest(const QString &sSystemText, const QString &sUserText);
    // Detaches the running request without completing it.
    void DetachRequest();
    // Called once the controls are idle again, before the answer is shown.
    virtual void RequestEnded() { }
    virtual void ShowAnswer(const QString &sAnswer) = 0;
    // Called last after every completion or stop, also when showing failed.
    virtual void AfterRequest() { }
    void FormShow() override;

private:
    void FinishRequest(TAiExecuteEventKind Kind, const TAiServiceResponse &Response);
    void ckEasyMultiSelectClick();

    TAiExecuteThread *m_AiExecuteThread = nullptr; // frees itself after its last report
    QString m_sRequestModel;
};
