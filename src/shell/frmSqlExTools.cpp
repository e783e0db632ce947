// The main window's add-on scripts: the three script lists loaded at
// start-up, the Tools menu, the database tree's add-on submenu and the
// runs; and the style files of the other platform.

#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/KqExConnection.h"
#include "script/KqScriptRunner.h"
#include "settings/SettingsHost.h"
#include "shell/AddonList.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>

namespace {

// The Tools menu's fixed items; the tool list never holds more entries.
constexpr int kToolsItemCount = 30;

QString AddonFolder(const char *pKind)
{
    return ProgramDir() + QStringLiteral("/scripts/") + QLatin1String(pKind) + u'/';
}

} // namespace

void TfrmSqlEx::SetupToolsMenu(QMenu *pMenu)
{
    menuTool = pMenu;
    for (int i = 1; i <= kToolsItemCount; ++i) {
        QAction *pItem = pMenu->addAction(QStringLiteral("dummy"));
        pItem->setObjectName(i == 1 ? QStringLiteral("menuToolsItem") : QStringLiteral("menuToolsItem%1").arg(i));
    }
    connect(pMenu, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { menuToolsClick(); }); });
}

void TfrmSqlEx::Startup_LoadAddons()
{
    m_ssAddonTreeDB = Addon::LoadAddon(AddonFolder("TreeDB"));
    m_ssAddonTreeTB = Addon::LoadAddon(AddonFolder("TreeTB"));
    m_ssAddonTool = Addon::LoadAddon(AddonFolder("Tool"));
    while (m_ssAddonTool.size() > menuTool->actions().size())
        m_ssAddonTool.removeLast();
}

void TfrmSqlEx::FreeAddons()
{
    // A script still running ends before the objects it may reach go.
    m_AddonScriptRunner.reset();
    m_ssAddonTreeDB.clear();
    m_ssAddonTreeTB.clear();
    m_ssAddonTool.clear();
}

void TfrmSqlEx::AddonToMenu(
    const QStringList &ssAddon, QMenu *pParent, const std::function<void(QAction *pItem)> &OnClick)
{
    const QList<QAction *> items = pParent->actions();
    for (qsizetype i = 0; i < ssAddon.size(); ++i) {
        QAction *pItem = i < items.size() ? items.at(i) : pParent->addAction(QString());
        const QString sName = Addon::NameOf(ssAddon.at(i));
        pItem->setText(i < 10 ? sName + QStringLiteral(" (&%1)").arg(i) : sName);
        pItem->setStatusTip(Addon::PathOf(ssAddon.at(i)));
        pItem->setVisible(true);
        pItem->disconnect(pParent);
        connect(pItem, &QAction::triggered, pParent, [OnClick, pItem] { OnClick(pItem); });
    }
    for (qsizetype i = ssAddon.size(); i < items.size(); ++i)
        items.at(i)->setVisible(false);
}

void TfrmSqlEx::menuToolsClick()
{
    lstTabList->hide();
    AddonToMenu(m_ssAddonTool, menuTool, [this](QAction *pItem) { menuToolsItemClick(pItem); });
}

void TfrmSqlEx::menuToolsItemClick(QAction *pItem)
{
    GuardHandler([this, pItem] { RunScriptFile(pItem->statusTip()); });
}

KqScript::TKqScriptRunner &TfrmSqlEx::AddonScriptRunner()
{
    if (!m_AddonScriptRunner) {
        m_AddonScriptRunner = std::make_unique<KqScript::TKqScriptRunner>();
        connect(m_AddonScriptRunner.get(), &KqScript::TKqScriptRunner::OnError, this,
            [this](int nLine, const QString &sMessage) { DMonkeyError(nLine, sMessage); });
        connect(m_AddonScriptRunner.get(), &KqScript::TKqScriptRunner::OnStdout, this, [this](const QString &sText) {
            GuardHandler([this, sText] { WriteConsole(sText.endsWith(u'\n') ? sText.chopped(1) : sText); });
        });
    }
    return *m_AddonScriptRunner;
}

void TfrmSqlEx::RunScriptFile(const QString &sScriptFile)
{
    QStringList ssLines;
    LoadStringsWithEncoding(sScriptFile, ssLines, nullptr);
    // Every run has an engine of its own: nothing of one run reaches the next.
    KqScript::TKqScriptRunner &runner = AddonScriptRunner();
    // A running add-on keeps its imports (Run refuses a second run).
    if (!runner.IsRunning()) {
        runner.ClearImports();
        ImportScriptApplication(runner);
    }
    runner.Run(ssLines.join(u'\n'));
}

void TfrmSqlEx::ImportScriptApplication(KqScript::TKqScriptRunner &Runner)
{
    if (m_ScriptApplicationImport)
        m_ScriptApplicationImport(Runner);
    else
        IMainWindowService::ImportScriptApplication(Runner);
}

void TfrmSqlEx::DMonkeyError(int nLineNo, const QString &sMsg)
{
    GuardHandler([&] { AppMessageBox(sMsg + QStringLiteral("  (Line:%1)").arg(nLineNo), MB_OK); });
}

bool TfrmSqlEx::LoadStyles(const QString &)
{
    return false;
}
