/*
 * Shows earlier questions to the assistant in a list so that one can be picked, and can delete the
 * stored history. FormShow builds the rows from m_ssChatHistories, which therefore has to be
 * filled before the dialog is shown. After it closes with mrOk, SelectedIndex tells which history
 * line was chosen.
 */
#include "ai/ui/frmAiAssistantHistories.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Holds a row's index in m_ssChatHistories, which can differ from its position in the list.
constexpr int kLineRole = Qt::UserRole + 1;

} // namespace

TfrmAiAssistantHistories::TfrmAiAssistantHistories(QWidget *pOwner)
    : TSmallDialog(PopupParent(pOwner))
{
    setObjectName(QStringLiteral("frmAiAssistantHistories"));
    setWindowTitle(QStringLiteral("AIアシスタント質問履歴"));
    GradationBox1 = CreateDialogBackground(*this);
    ltHistories = new QListWidget(GradationBox1);
    ltHistories->setObjectName(QStringLiteral("ltHistories"));
    btSelect = new TBitBtn(GradationBox1);
    btSelect->setObjectName(QStringLiteral("btSelect"));
    btSelect->setText(QStringLiteral("選択"));
    btSelect->setDefault(true);
    btDeleteHistories = new QPushButton(QStringLiteral("履歴を全て削除"), GradationBox1);
    btDeleteHistories->setObjectName(QStringLiteral("btDeleteHistories"));
    // Keeps Enter from triggering the deletion when this button has the focus.
    btDeleteHistories->setAutoDefault(false);

    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addWidget(ltHistories, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(btDeleteHistories);
    pButtons->addStretch(1);
    pButtons->addWidget(btSelect);
    pLayout->addLayout(pButtons);
    resize(560, 400);

    connect(btSelect, &QPushButton::clicked, this, [this] { done(mrOk); });
    // Same result as the select button. That button also closes with mrOk when no row is selected,
    // so SelectedIndex can still be -1.
    connect(ltHistories, &QListWidget::itemDoubleClicked, this, [this] { done(mrOk); });
    connect(btDeleteHistories, &QPushButton::clicked, this,
        [this] { GuardHandler([this] { btDeleteHistoriesClick(); }); });
}

void TfrmAiAssistantHistories::FormShow()
{
    CenterDialog(*this, ShellServices().MainWindow().MainWindow(), false);
    ltHistories->clear();
    for (qsizetype i = 0; i < m_ssChatHistories.size(); ++i) {
        const QStringList items = m_ssChatHistories.at(i).split(u'\t');
        for (const QString &sItem : items) {
            if (sItem.startsWith(u'u')) {
                auto *pRow = new QListWidgetItem(sItem.mid(2), ltHistories);
                pRow->setData(kLineRole, int(i));
                break;
            }
        }
    }
}

int TfrmAiAssistantHistories::SelectedIndex() const
{
    const QListWidgetItem *pRow = ltHistories->currentItem();
    // A current item can be deselected, so both states are checked; -1 means no choice.
    return pRow && pRow->isSelected() ? pRow->data(kLineRole).toInt() : -1;
}

void TfrmAiAssistantHistories::btDeleteHistoriesClick()
{
    // MB_DEFBUTTON2 makes No the default answer, so a stray Enter deletes nothing.
    if (AppMessageBox(QStringLiteral("AIアシスタントとのチャット履歴を全て削除しますか？"),
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
        != IDYES)
        return;
    const std::unique_ptr<TSettings> settings = CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("AiAssistant"));
    settings->DeleteKey(QStringLiteral("ChatHistories"));
    settings->DeleteKey(QStringLiteral("Histories"));
    // The dialog stays open with an empty list, and SelectedIndex then returns -1.
    ltHistories->clear();
}
