/*
 * Checks that the registered SQL modification dialog hands back the typed instruction on OK and
 * leaves the caller's text alone on Cancel. The dialogs are registered with a test main window,
 * which keeps them so that the test can call them directly.
 */
#include "ai/ui/AiDialogs.h"

#include "ai/ui/frmAiModifySQL.h"
#include "core/ShellServices.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/ImageControls.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A main window that keeps what the program's entry registers.
class TRegisteringMainWindow : public IMainWindowService
{
public:
    void RegisterAiDialogs(TAiDialogs Dialogs) override { m_Dialogs = std::move(Dialogs); }
    TAiDialogs m_Dialogs;
};

} // namespace

TEST(AiDialogs, TheSqlModificationDialogAnswersTheInstructionOnlyOnOk)
{
    TFakeShellServices shell;
    QString sMessage = QStringLiteral("unchanged");
    // The base service shows no dialog: it answers false and must not touch the message.
    EXPECT_FALSE(IMainWindowService().AiModifySql(nullptr, QStringLiteral("select 1"), sMessage));
    EXPECT_EQ(sMessage, QStringLiteral("unchanged"));

    TRegisteringMainWindow mainWindow;
    RegisterAiDialogs(mainWindow);
    ASSERT_TRUE(mainWindow.m_Dialogs.AiModifySql && mainWindow.m_Dialogs.EditAiPersona
        && mainWindow.m_Dialogs.EditAiEmbedding);
    for (const bool bOk : { false, true }) {
        // The call below blocks while the dialog is open, so the timer is set first and fires
        // inside the dialog's event loop.
        QTimer::singleShot(0, [bOk] {
            TfrmAiModifySQL *pForm = nullptr;
            // Only a visible form counts, as a hidden one from the round before may still exist.
            for (QWidget *pWidget : QApplication::topLevelWidgets())
                if (auto *pFound = qobject_cast<TfrmAiModifySQL *>(pWidget); pFound && pFound->isVisible())
                    pForm = pFound;
            ASSERT_TRUE(pForm); // none shown: the call below has already returned
            // The text is entered in both rounds, so Cancel has something to discard.
            pForm->memoUserMessage->setText(QStringLiteral("add a where clause"));
            (bOk ? pForm->btComplication : pForm->btCancel)->click();
        });
        sMessage = QStringLiteral("unchanged");
        EXPECT_EQ(mainWindow.m_Dialogs.AiModifySql(nullptr, QStringLiteral("select 1"), sMessage), bOk);
        EXPECT_EQ(sMessage, bOk ? QStringLiteral("add a where clause") : QStringLiteral("unchanged"));
    }
}
