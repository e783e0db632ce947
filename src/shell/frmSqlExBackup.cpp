/*
 * Keeps a backup of the open documents while the program runs and offers it again after a crash. A
 * timer drives TBackupVelq, which pulls one record per tab window through the callbacks of
 * SessionBackupSource. RestoreCrashedSession goes the other way and opens a new window for each
 * record of a known type. Both sides build the folder from the same members and use
 * StartupPassword, so what one writes the other can find and read.
 */
#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/BackupVelq.h"

#include <QTimer>

namespace {

// The backups live in a private folder of the workspace's data folder, which
// outlives a reboot (a shared temporary folder may not).
TBackupPlace BackupPlaceOf(const QString &sAppDir, const QString &sWorkspace, bool bPortable)
{
    // The folder name is appended without a separator, so sAppDir must end with one: "data/" gives
    // "data/backup".
    return TBackupPlace { sAppDir + QStringLiteral("backup"), GetOSUserName(), sWorkspace, bPortable };
}

} // namespace

void TfrmSqlEx::RestoreCrashedSession()
{
    // Lock stays in scope until the method returns, so it covers every use of its folder below.
    const auto Lock = TBackupVelq::FindRestoreSession(BackupPlaceOf(m_sAppDir, m_sWorkspace, m_bPortable));
    if (!Lock)
        return;
    if (AppMessageBox(QStringLiteral("前回異常終了したセッションのバックアップを復元しますか。"), MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        // Declining discards the backup for good.
        TBackupVelq::DeleteDir(Lock->Dir());
        return;
    }
    TRestoredSession Session;
    try {
        Session = TBackupVelq::ReadSession(Lock->Dir(), StartupPassword());
    } catch (const EBackupError &) {
        // Kept aside, so a wrong password or a damaged file loses nothing and
        // is not offered at every start.
        TBackupVelq::SetAside(Lock->Dir());
        // No window has been opened yet at this point; the caller gets the error.
        throw;
    }
    for (const TDocumentSessionRecord &Record : Session.Documents) {
        // Each document has its own try, so one failure does not stop the rest. If one of three
        // records throws, the other two still open, the error is logged, and the folder is set
        // aside instead of deleted.
        try {
            TfrmKqMdiClientBase *pDocument = nullptr;
            if (Record.sType == QLatin1String("SQL"))
                pDocument = NewSqlEditor();
            else if (Record.sType == QLatin1String("ER"))
                pDocument = NewEREditor(false);
            else if (Record.sType == QLatin1String("Script"))
                pDocument = NewScriptEditor();
            if (pDocument)
                pDocument->SetSessionRecord(Record);
        } catch (const std::exception &e) {
            Session.ssErrors << QString::fromUtf8(e.what());
        }
    }
    SetupTabControl();
    for (const QString &sError : std::as_const(Session.ssErrors))
        GlobalLogger().WriteError(QStringLiteral("セッションバックアップの復元に失敗した文書: ") + sError);
    if (Session.ssErrors.isEmpty())
        TBackupVelq::DeleteDir(Lock->Dir());
    else
        TBackupVelq::SetAside(Lock->Dir());
    AppMessageBox(QStringLiteral("前回異常終了したセッションのバックアップを復元しました。"), MB_OK | MB_ICONINFORMATION);
}

TBackupVelq::TSource TfrmSqlEx::SessionBackupSource()
{
    // The callbacks capture this form, so the backup object holding them must not outlive it. An
    // empty result means the window has nothing to store: it could not be fetched, is closing, or
    // gave no record.
    return { [this] { return TabWindowCount(); },
             [this](int i) -> std::optional<TDocumentSessionRecord> {
                 TfrmKqMdiClientBase *pWindow = nullptr;
                 try {
                     pWindow = TabWindow(i);
                 } catch (const std::exception &) {
                     return std::nullopt;
                 }
                 TDocumentSessionRecord Record;
                 if (!pWindow || pWindow->Closing() || !pWindow->GetSessionRecord(Record))
                     return std::nullopt;
                 return Record;
             } };
}

void TfrmSqlEx::StartSessionBackup()
{
    const TKqOption &option = GlobalOption();
    // This method may run again after an option change; creating the timer once keeps timeout
    // connected once.
    if (!TimerBackupSession) {
        TimerBackupSession = new QTimer(this);
        TimerBackupSession->setObjectName(QStringLiteral("TimerBackupSession"));
        connect(TimerBackupSession, &QTimer::timeout, this, &TfrmSqlEx::TimerBackupSessionTimer);
    }
    // The option is in minutes: 5 gives 300000 ms, and 0 or less is raised to 1, giving 60000 ms.
    TimerBackupSession->setInterval(std::max(1, option.GenSessionBackupInterval) * 60000);
    if (!option.GenSessionBackup) {
        TimerBackupSession->stop();
        return;
    }
    TimerBackupSession->start();
    if (!m_BackupSession) {
        m_BackupSession = std::make_unique<TBackupVelq>(BackupPlaceOf(m_sAppDir, m_sWorkspace, m_bPortable), this,
                                                        SessionBackupSource(), [] { return StartupPassword(); });
    }
    // The first backup is written now instead of after a full interval. Errors pass to the caller.
    m_BackupSession->BackupSession();
}

void TfrmSqlEx::ApplySessionBackupOption()
{
    // A failed backup is logged and goes no further, so applying the options carries on.
    try {
        StartSessionBackup();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("セッションバックアップに失敗しました。: ") + QString::fromUtf8(e.what()));
    }
}

void TfrmSqlEx::TimerBackupSessionTimer()
{
    // An exception must not escape a slot into Qt's event loop.
    try {
        if (m_BackupSession)
            m_BackupSession->BackupSession();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("セッションバックアップに失敗しました。: ") + QString::fromUtf8(e.what()));
    }
}

// Halts the timer before dropping the backup object. Calling it twice does no harm, and
// StartSessionBackup can build a new object later.
void TfrmSqlEx::StopSessionBackup()
{
    if (TimerBackupSession)
        TimerBackupSession->stop();
    m_BackupSession.reset();
}
