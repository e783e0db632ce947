// The main window's version check, the Help menu's version items, the About
// window and the start-up splash.

#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeModel.h"
#include "shell/ProductConstants.h"
#include "shell/VersionCheck.h"
#include "shell/frmAbout.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

namespace {

// Days between two update checks.
constexpr double kUpdateCheckDays = 6.8;

} // namespace

// Creates m_pVersionCheck, which StartupQuestionsAndVersionCheck uses without testing it for null,
// so this must run before the start-up check.
void TfrmSqlEx::SetupHelpVersionItems(QMenu *pMenu)
{
    m_pVersionCheck = new TVersionCheck(this);

    QAction *menuHelpEnabledVersionCheck = pMenu->addAction(QStringLiteral("定期的に新バージョンがないかチェックを行う"));
    menuHelpEnabledVersionCheck->setObjectName(QStringLiteral("menuHelpEnabledVersionCheck"));
    menuHelpEnabledVersionCheck->setCheckable(true);
    // triggered comes from the user's click and not from setChecked, so refreshing the check mark
    // below does not write the setting back.
    connect(menuHelpEnabledVersionCheck, &QAction::triggered, this, [this](bool bChecked) {
        GuardHandler([this, bChecked] { WriteRegBoolean(QStringLiteral("SqlEx"), QStringLiteral("EnabledVersionCheck"), bChecked); });
    });
    // The check mark is read again each time the menu opens, so it shows the stored value. The
    // default of true is the same one the start-up check uses.
    connect(pMenu, &QMenu::aboutToShow, this, [this, menuHelpEnabledVersionCheck] {
        GuardHandler([this, menuHelpEnabledVersionCheck] {
            menuHelpEnabledVersionCheck->setChecked(
                ReadRegBoolean(QStringLiteral("SqlEx"), QStringLiteral("EnabledVersionCheck"), true));
        });
    });

    QAction *menuHelpAboutBox = pMenu->addAction(QStringLiteral("バージョン情報(&A)..."));
    menuHelpAboutBox->setObjectName(QStringLiteral("menuHelpAboutBox"));
    connect(menuHelpAboutBox, &QAction::triggered, this, [this] { GuardHandler([this] { ShowAboutBox(); }); });
}

void TfrmSqlEx::ShowAboutBox()
{
    TfrmAbout *pAbout = TfrmAbout::Instance(this, m_sVersion);
    pAbout->OnOpenLink = [this](const QUrl &Url) { OpenUrl(Url); };
    pAbout->ShowAbout();
}

// Does nothing when the option is off. EndSplash copes with that because it asks for an existing
// window instead of creating one.
void TfrmSqlEx::Startup_Splash()
{
    if (!GlobalOption().GenOpningSplash)
        return;
    TfrmAbout *pAbout = TfrmAbout::Instance(this, m_sVersion);
    pAbout->OnOpenLink = [this](const QUrl &Url) { OpenUrl(Url); };
    pAbout->ShowSplash();
}

void TfrmSqlEx::EndSplash()
{
    if (TfrmAbout *pAbout = TfrmAbout::Existing(); pAbout && pAbout->isVisible())
        pAbout->DoClosing();
}

// A set OnOpenUrl replaces the browser call entirely. Without it, a failed open is logged and the
// user sees no message.
void TfrmSqlEx::OpenUrl(const QUrl &Url)
{
    if (OnOpenUrl) {
        OnOpenUrl(Url);
        return;
    }
    if (!QDesktopServices::openUrl(Url))
        GlobalLogger().WriteError(QStringLiteral("No browser opens ") + Url.toString());
}

// Asks the first-boot questions one after the other, then decides whether a version check is due.
// The request is asynchronous and its answer arrives in VersionCheckDone.
void TfrmSqlEx::StartupQuestionsAndVersionCheck()
{
    // The conditions are tested left to right, so the question appears on a first boot in portable
    // mode and nowhere else.
    if (m_bFirstBoot && IsPortableMode()
        && AppMessageBox(QStringLiteral("ポータブルモードではパスワードの指定が推奨されます。パスワードを指定しますか？"),
               MB_YESNO | MB_ICONQUESTION)
               == IDYES)
        ChangeStartupPasswordCommand();
    if (m_bFirstBoot) {
        // Just the first top-level node is examined. If it is missing or has no children, the
        // registration dialog opens.
        const TDBTreeNode *pFirst = m_TreeModel->Root()->GetFirstChild();
        if (!pFirst || !pFirst->HasChildren()) {
            AppMessageBox(QStringLiteral("最初に接続するデータベースを登録します。\r\r登録画面はメニューから、[データベース] - "
                                         "[データベースの追加と削除] からいつでも呼び出せます。"),
                MB_OK);
            ShowDatabaseList();
        }
    }
    // A missing LastUpdateCheck counts as 0.0, far enough in the past to make the first check due
    // at once.
    const auto pSettings = CreateSettings(m_sSettingsRoot + QStringLiteral("SqlEx"), true);
    const TDateTime LastUpdateCheck = pSettings->ValueExists(QStringLiteral("LastUpdateCheck"))
                                          ? pSettings->ReadDateTime(QStringLiteral("LastUpdateCheck"))
                                          : 0.0;
    const bool bEnabled = pSettings->ReadBool(QStringLiteral("EnabledVersionCheck"), true);
    const TDateTime T = OnNow ? OnNow() : Now();
    // With a last check at 100.0, a start at 106.5 gives 99.7 and skips, while 106.9 gives 100.1
    // and checks. m_bMemoryDebugging bypasses the interval but not the user's setting.
    if (!bEnabled || !(T - kUpdateCheckDays > LastUpdateCheck || m_bMemoryDebugging))
        return;
    const QString sPageUrl = pSettings->ReadString(QStringLiteral("VersionCheckUrl"), ProductConstants::VersionPageUrl());
    // T travels with the request, so the time stored later is that of the request and not of the
    // user's answer.
    m_pVersionCheck->RequestVersionAsync(
        sPageUrl, m_sVersion, [this, T](const QString &sUrl) { VersionCheckDone(sUrl, T); });
}

// An empty sUrl means there is nothing to offer, and the question is skipped.
void TfrmSqlEx::VersionCheckDone(const QString &sUrl, TDateTime Started)
{
    // Like the rest of the start-up timer's work, errors here are not shown.
    try {
        if (!sUrl.isEmpty()
            && AppMessageBox(QStringLiteral("新しいバージョンがリリースされています。ダウンロードしますか？\r\r（バージョンチェックはメニュー "
                                            "[ヘルプ] - [定期的に新バージョンがないかチェックを行う] からオフにできます）"),
                   MB_YESNO)
                   == IDYES)
            OpenUrl(QUrl(sUrl));
        // Written after a yes, a no or an empty address alike, so the question does not return
        // before the interval has passed. An exception above skips this line and leaves the old
        // time in place.
        CreateSettings(m_sSettingsRoot + QStringLiteral("SqlEx"), true)
            ->WriteDateTime(QStringLiteral("LastUpdateCheck"), Started);
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Version check: ") + QString::fromUtf8(e.what()));
    }
}
