#pragma once

#include "ui/components/SmallDialog.h"

#include <QStringList>

class QListWidget;
class QPushButton;
class TBitBtn;
class TGradationBox;

// The conversations the chat pane saved: one row per conversation, its first
// question as stored (line breaks still escaped). OK reopens the selected
// one; a button deletes every saved conversation from the settings.
class TfrmAiAssistantHistories : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmAiAssistantHistories(QWidget *pOwner = nullptr);

    // The saved conversation lines, each in the one-line text form of a
    // conversation; the chat pane fills it before showing the dialog.
    QStringList &ChatHistories() { return m_ssChatHistories; }
    // The index in ChatHistories of the selected row's line, -1 when none.
    // A line without a question gives no row, so row and line indexes may
    // differ.
    int SelectedIndex() const;

    TGradationBox *GradationBox1;
    QListWidget *ltHistories;
    TBitBtn *btSelect;
    QPushButton *btDeleteHistories;

protected:
    void FormShow() override;

private:
    void btDeleteHistoriesClick();

    QStringList m_ssChatHistories;
};
