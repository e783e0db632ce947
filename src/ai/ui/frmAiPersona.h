#pragma once

#include "ai/ui/frmAiSettingBase.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

// Edits one AI assistant ("persona"): the shared fields, the answer token
// limit, the reasoning setting and an additional system prompt.
class TfrmAiPersona : public TfrmAiSettingBase
{
    Q_OBJECT
public:
    explicit TfrmAiPersona(QWidget *pOwner = nullptr);

    QSpinBox *txMaxTokens;
    QComboBox *cmbReasoning;
    QLabel *lbReasoningDescription;
    QPlainTextEdit *memoAiAdditionalSystemText;
    QLabel *lbAiWarning;

protected:
    void ServiceChanged(const QString &sService) override;
    void LoadExtra(const TAiPersona &Entry) override;
    void CheckExtra(const QString &sService) override;
    void StoreExtra(TAiPersona &Entry) override;
};

// Edits one embedding setting: the shared fields only.
class TfrmAiEmbedding : public TfrmAiSettingBase
{
    Q_OBJECT
public:
    explicit TfrmAiEmbedding(QWidget *pOwner = nullptr);
};
