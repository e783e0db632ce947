// The SQL editor window: hosting the AI chat pane beside the editor.

#include "editor/frmSqlQuery.h"

#include "ai/AiAssistantPaneApi.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "editor/SqlQueryHost.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>

TAiAssistantPaneApi *TfrmSqlQuery::AiAssistantFrame()
{
    if (!m_frAiAssistant) {
        m_frAiAssistant = ShellServices().MainWindow().CreateAiAssistantPane(pnlAiAssistant);
        if (!m_frAiAssistant) {
            GlobalLogger().Write(QStringLiteral("AI assistant pane: no maker registered"));
            return nullptr;
        }
        pnlAiAssistant->layout()->addWidget(m_frAiAssistant->Widget());
        m_frAiAssistant->SetConnectionLookup([this](const QString &sDatabaseName) -> TKqExConnection * {
            if (sDatabaseName.isEmpty() || !m_pHost->OpenDatabase(sDatabaseName))
                return nullptr;
            return m_pHost->GetConnection(sDatabaseName);
        });
        m_frAiAssistant->Initialize();
        m_frAiAssistant->SetDatabaseName(cmbDatabase->currentText());
        m_frAiAssistant->LoadSettings();
    }
    ShellServices().FormAppearance().ApplyForm(this);
    return m_frAiAssistant;
}

void TfrmSqlQuery::ShowAiAssistant(const QString &sUserMessage, bool bPost)
{
    TAiAssistantPaneApi *pPane = AiAssistantFrame();
    if (!pPane)
        return;
    pnlAiAssistant->show();
    QApplication::processEvents();
    pPane->SetDatabaseName(cmbDatabase->currentText());
    pPane->LoadSettings();
    if (!sUserMessage.isEmpty()) {
        pPane->NewChat();
        pPane->SetUserText(sUserMessage);
    }
    pPane->SetParentForm(this);
    pPane->FocusUserText();
    if (bPost)
        pPane->Ask();
}

void TfrmSqlQuery::HideAiAssistant()
{
    pnlAiAssistant->hide();
}

bool TfrmSqlQuery::AiAssistantVisible() const
{
    return pnlAiAssistant->isVisible();
}

void TfrmSqlQuery::TargetDatabaseChanged()
{
    if (!m_frAiAssistant || !pnlAiAssistant->isVisible())
        return;
    const QString sDatabaseName = cmbDatabase->currentText();
    m_frAiAssistant->SetDatabaseName(sDatabaseName);
    if (m_pHost->GetConnection(sDatabaseName))
        m_frAiAssistant->LoadSettings();
}
