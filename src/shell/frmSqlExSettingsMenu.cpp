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

#include <QAction>
#include <QMenu>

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

    connect(pMenu, &QMenu::aboutToShow, this, [menuPreferenceChangeStartupPassword] {
        menuPreferenceChangeStartupPassword->setVisible(IsPortableMode());
        menuPreferenceChangeStartupPassword->setText(StartupPassword().isEmpty()
                ? QStringLiteral("起動パスワードの設定 ...")
                : QStringLiteral("起動パスワードの変更 ..."));
    });
}

void TfrmSqlEx::OptionCommand()
{
    const TKqOption &option = GlobalOption();
    const QString sThemeName = option.GenThemeName;
    const qint32 nThemeColorIndex = option.GenThemeColorIndex3;
    TfrmOption *pDialog = frmOption();
    if (!pDialog)
        return;
    pDialog->exec();
    if (option.GenThemeName != sThemeName || option.GenThemeColorIndex3 != nThemeColorIndex)
        AppMessageBox(QStringLiteral("変更したオプション値でKq:SQL Dv-4の再起動が必要なものがあります。"),
            MB_OK | MB_ICONINFORMATION);
    ShellServices().FormAppearance().ApplyForm(this);
    ApplyDataTypeSwitches();
    ApplySessionBackupOption();
}
