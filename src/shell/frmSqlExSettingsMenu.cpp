/*
 * Builds the settings menu and carries out the options command, which spreads changed option
 * values over the running program. The menu entries lead to the options dialog, the workspace
 * dialog and the start-up password dialog. After the options dialog closes, the shared option
 * object is read again. The appearance, the NLS_LANG variable, the session backup, the data type
 * switches and the AI pull-down are then set from it.
 */
#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/WorkspaceChoice.h"
#include "settings/ui/frmChangeStartupPassword.h"
#include "settings/ui/frmOption.h"
#include "settings/ui/frmWorkspace.h"
#include "shell/DBTreeView.h"
#include "shell/frmConsole.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ModalResult.h"
#include "ui/components/TabInterface.h"
#include "ui/components/AiPersonaPulldown.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>

// The settings menu: the options dialog, the workspaces, and in portable mode
// the start-up password, whose caption tells whether one is in force.
void TfrmSqlEx::SetupSettingsMenu(QMenu *pMenu)
{
    QAction *menuPreferenceOption = pMenu->addAction(QStringLiteral("オプション(&O)..."));
    menuPreferenceOption->setObjectName(QStringLiteral("menuPreferenceOption"));
    connect(menuPreferenceOption, &QAction::triggered, this, &TfrmSqlEx::OptionCommand);

    QAction *menuPreferenceWorkspace = pMenu->addAction(QStringLiteral("ワークスペースの起動と管理 ..."));
    menuPreferenceWorkspace->setObjectName(QStringLiteral("menuPreferenceWorkspace"));
    connect(menuPreferenceWorkspace, &QAction::triggered, this,
        [this] { RunWorkspaceCommand(m_sWordspaceSettingsFileName, m_bStoreAppMode, &TfrmWorkspace::Execute); });

    QAction *menuPreferenceChangeStartupPassword = pMenu->addAction(QStringLiteral("起動パスワードの設定 ..."));
    menuPreferenceChangeStartupPassword->setObjectName(QStringLiteral("menuPreferenceChangeStartupPassword"));
    connect(menuPreferenceChangeStartupPassword, &QAction::triggered, this, &TfrmSqlEx::ChangeStartupPasswordCommand);

    // Worked out at each opening, because the password can be set or changed while the program
    // runs and the caption has to follow.
    connect(pMenu, &QMenu::aboutToShow, this, [menuPreferenceChangeStartupPassword] {
        menuPreferenceChangeStartupPassword->setVisible(IsPortableMode());
        menuPreferenceChangeStartupPassword->setText(StartupPassword().isEmpty()
                ? QStringLiteral("起動パスワードの設定 ...")
                : QStringLiteral("起動パスワードの変更 ..."));
    });
}

void TfrmSqlEx::OptionCommand()
{
    // The reference sees the option values as they are after the dialog, so the theme name and
    // colour index are copied beforehand. Without these copies the comparisons below would compare
    // a value with itself.
    const TKqOption &option = GlobalOption();
    const QString sThemeName = option.GenThemeName;
    const qint32 nThemeColorIndex = option.GenThemeColorIndex3;
    TfrmOption *pDialog = frmOption();
    if (!pDialog)
        return;
    // Only the last step, handing the change to the MCP service, depends on this result. The rest
    // of the method also runs after a cancel and then sets the current values again.
    const bool bConfirmed = pDialog->exec() == mrOk;
    if (option.GenThemeName != sThemeName || option.GenThemeColorIndex3 != nThemeColorIndex)
        AppMessageBox(QStringLiteral("変更したオプション値でKq:SQL Dv-4の再起動が必要なものがあります。"),
            MB_OK | MB_ICONINFORMATION);
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyForm(this);
    treeDatabase->viewport()->update();
    TfrmKqMdiClientBase *pActive = ActiveDocument();
    if (pActive) {
        pActive->FormActivate();
        pActive->update();
    }
    memoObjectSource->setMarginLineNumbers(0, true);
    const QColor themeColor = ColorToQColor(appearance.GetThemeColor());
    ApplySplitterColor();
    QPalette toolbarPalette = pnlToolbar->palette();
    // The toolbar takes the new theme colour only if the colour index changed. Otherwise it takes
    // the second colour of GradationBox1.
    toolbarPalette.setColor(QPalette::Window,
        option.GenThemeColorIndex3 != nThemeColorIndex ? themeColor : ColorToQColor(GradationBox1->Color2()));
    pnlToolbar->setPalette(toolbarPalette);
    if (option.GenThemeColorIndex3 != nThemeColorIndex) {
        update();
        if (pActive)
            pActive->update();
    }
    // Drawn again in the new colours.
    SetStatusBarText(0, StatusBarText(0));
    if (TfrmConsole *pConsole = TfrmConsole::Instance(); pConsole && pConsole->isVisible())
        appearance.ApplyForm(pConsole);
    // An empty option means the value NLS_LANG had at start-up, which Startup_LoadOptions kept. If
    // that is empty too, the variable is removed rather than set to an empty text.
    const QString sNlsLang = option.OracleNlsLang.isEmpty() ? m_sOrgOracleNlsLang : option.OracleNlsLang;
    if (sNlsLang.isEmpty())
        qunsetenv("NLS_LANG");
    else
        qputenv("NLS_LANG", sNlsLang.toLocal8Bit());
    tabMDI->update();
    ApplySessionBackupOption();
    ApplyDataTypeSwitches();
    InitializeAiPulldown(cmbAiSelectedPersona);
    ChangeMenuBrush();
    if (bConfirmed && m_McpServiceControls.Apply)
        m_McpServiceControls.Apply();
}
