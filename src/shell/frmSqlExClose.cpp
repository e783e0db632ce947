// The main window's shut-down: the close query that may refuse the close and
// otherwise winds down documents, trees, threads and connections; the close
// handler; and the destruction, which frees and saves the layout.

#include "shell/Mailslot.h"
#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/DatabaseTree.h"
#include "shell/KeepAliveThread.h"
#include "shell/LocalWait.h"
#include "shell/SqlExConnections.h"
#include "shell/SqlExItem.h"
#include "shell/frmAppCloseConfirm.h"
#include "shell/VersionCheck.h"
#include "sql/Snipet.h"
#include "ui/components/ModalResult.h"
#include "ui/components/PictureLoader.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

#include <functional>

namespace {

const QString kCloseQuery = QStringLiteral("TfrmSqlEx.FormCloseQuery() ");

// How long the close waits for a keep-alive probe to give a connection back.
constexpr int kProbeWaitMs = 2000;

void LogCloseQuery(const QString &sWhat)
{
    GlobalLogger().Write(kCloseQuery + sWhat);
}

QString ErrorText(const std::exception &e)
{
    const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
    return pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
}

// One step of the wind-down that must not stop the program from ending.
template <typename F> void IgnoringErrors(const QString &sWhat, F &&Action)
{
    try {
        Action();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(sWhat + QStringLiteral(" : ") + ErrorText(e));
    }
}

} // namespace

void TfrmSqlEx::closeEvent(QCloseEvent *pEvent)
{
    if (LocalWaitRunning()) {
        // A connect or catalog read is waited for in a loop below this one:
        // it is cancelled first, and the close comes back once it has ended.
        CancelLocalWaits();
        pEvent->ignore();
        QTimer::singleShot(50, this, [this] { close(); });
        return;
    }
    bool bCanClose = false;
    try {
        bCanClose = FormCloseQuery();
    } catch (const std::exception &e) {
        Show_AppException(e);
    }
    if (!bCanClose) {
        pEvent->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(pEvent);
}

void TfrmSqlEx::CloseStatus(const QString &sText)
{
    SetStatusBarText(0, sText);
    if (!sText.isEmpty())
        GlobalLogger().Write(sText);
}

void TfrmSqlEx::RestoreRefusedClose(TAppState PreviousState)
{
    // The program keeps running as before: errors are shown again, the MCP
    // service serves again and the housekeeping timer runs.
    m_AppState = PreviousState;
    m_bIsCloseSequence = false;
    m_bIgnoreException = false;
    if (TimerInterval)
        TimerInterval->start();
    SetStatusBarText(0, QString());
}

bool TfrmSqlEx::FormCloseQuery()
{
    LogCloseQuery(QStringLiteral("start"));
    if (m_bLoadError)
        return true;
    const TAppState PreviousState = m_AppState;

    // A document that cannot end now (a script still running) stops what it
    // runs and keeps the program open.
    bool bRefused = false;
    for (int i = 0; i < TabWindowCount(); ++i)
        if (TfrmKqMdiClientBase *pWindow = TabWindow(i))
            bRefused = pWindow->RefuseProgramEnd() || bRefused;
    if (bRefused) {
        LogCloseQuery(QStringLiteral("cancel (document busy)"));
        return false;
    }

    // A connection running a window's statement cannot be asked without
    // waiting for it: its window cancels it below, and its disconnect rolls
    // back what is open. The keep-alive probe holds a connection only for a
    // moment, so it is waited for: a connection skipped for a probe would be
    // asked again when its tree node closes.
    const auto withIdleConnection = [this](const QString &sName, const std::function<void(TKqExConnection &)> &Fn) {
        IgnoringErrors(sName, [&] {
            TKqExConnection *pConnection = GetConnection(sName);
            if (!pConnection || pConnection->IsBusySqlThread())
                return;
            TKqBusyState &State = pConnection->BusyState();
            const TKqBusyReservation Reservation(State, State.Acquire(false, kProbeWaitMs));
            if (!Reservation.IsHeld())
                return;
            const TKqRunScope Scope(State, Reservation.Token());
            Fn(*pConnection);
        });
    };
    const auto idleInTransaction = [&](const QString &sName) {
        bool bInTransaction = false;
        withIdleConnection(sName, [&](TKqExConnection &Connection) { bInTransaction = Connection.InTransaction(); });
        return bInTransaction;
    };
    const QStringList ssConnections = m_Connections ? m_Connections->Names() : QStringList();
    for (const QString &sName : ssConnections) {
        const bool bInTransaction = idleInTransaction(sName);
        if (!bInTransaction)
            continue;
        if (AppMessageBox(QStringLiteral("トランザクション中の接続がありますが、アプリケーションを終了してよろしいですか？\r\r"
                                         "（終了するとトランザクションはロールバックされます）"),
                          MB_OKCANCEL)
            != IDOK) {
            LogCloseQuery(QStringLiteral("cancel (in transaction)"));
            return false;
        }
        break;
    }
    for (const QString &sName : ssConnections) {
        withIdleConnection(sName, [&](TKqExConnection &Connection) {
            if (Connection.InTransaction())
                m_Connections->RollbackTrans(sName);
        });
    }

    m_AppState = asFinalize;
    if (!m_sCreateProcessAndWait.isEmpty()) {
        LogCloseQuery(QStringLiteral("cancel (") + m_sCreateProcessAndWait + QLatin1Char(')'));
        AppMessageBox(QStringLiteral("まず %1 を終了させてください").arg(m_sCreateProcessAndWait),
                      MB_OK | MB_ICONEXCLAMATION);
        RestoreRefusedClose(PreviousState);
        LogCloseQuery(QStringLiteral("end"));
        return false;
    }

    try {
        if (!PrepareWindDown(PreviousState))
            return false;
    } catch (...) {
        // Whatever failed before anything was closed refuses the close.
        RestoreRefusedClose(PreviousState);
        throw;
    }

    CloseStatus(QStringLiteral("子ウィンドウの終了処理"));
    WindDownDocuments();
    CloseStatus(QStringLiteral("データベースツリーの終了"));
    if (m_DatabaseTree) {
        const TDatabaseTree::TItemDBList Items = m_DatabaseTree->ItemDBs();
        for (const auto &[sName, pItem] : Items)
            IgnoringErrors(sName, [pItem = pItem] { pItem->Close(); });
    }
    CloseStatus(QStringLiteral("Keep-aliveスレッドの終了"));
    IgnoringErrors(QStringLiteral("Keep-alive"), [this] { StopKeepAliveThread(true); });
    CloseStatus(QStringLiteral("すべての接続の解放"));
    WindDownConnections();
    CloseStatus(QString());
    QCoreApplication::processEvents();
    m_bIgnoreException = false;
    LogCloseQuery(QStringLiteral("end"));
    return true;
}

bool TfrmSqlEx::PrepareWindDown(TAppState PreviousState)
{
    m_bIsCloseSequence = true;
    CloseStatus(QStringLiteral("タイマー停止"));
    if (TimerInterval)
        TimerInterval->stop();
    m_bIgnoreException = true;
    CloseStatus(QStringLiteral("クエリーデザイナのメタデータクリア"));
    IgnoringErrors(QStringLiteral("Query builder"), [this] { ClearQueryBuilder(); });
    CloseStatus(QString());

    {
        TfrmAppCloseConfirm Dialog(this);
        for (int i = 0; i < TabWindowCount(); ++i) {
            TfrmKqMdiClientBase *pWindow = TabWindow(i);
            if (!pWindow || !pWindow->Serializable() || !pWindow->GetModified())
                continue;
            const QString sFileName = pWindow->GetFileName();
            Dialog.AddFile(sFileName.isEmpty() ? pWindow->ShortCaption()
                                               : pWindow->ShortCaption() + QStringLiteral(" - ") + sFileName,
                           pWindow, !sFileName.isEmpty());
        }
        const int nCount = Dialog.GetFileList()->count();
        if (nCount > 0
            && m_ssArguments.value(1).compare(QLatin1String("/SaveStyleImageOnly"), Qt::CaseInsensitive) != 0) {
            const int nResult = OnShowCloseConfirm ? OnShowCloseConfirm(Dialog, m_bOSEndSession)
                                                   : Dialog.Execute(m_bOSEndSession);
            // Esc and the close box count as Cancel.
            if (nResult != mrClose) {
                LogCloseQuery(QStringLiteral("cancel (user cancel)"));
                m_bOSEndSession = false;
                RestoreRefusedClose(PreviousState);
                return false;
            }
        }
        m_bIsCloseSequence = true;
        for (int i = 0; i < nCount; ++i) {
            if (!Dialog.GetChecked(i))
                continue;
            TfrmKqMdiClientBase *pWindow = Dialog.GetWindow(i);
            if (!pWindow)
                continue;
            try {
                pWindow->Save();
            } catch (const EVelqAbort &) {
                // The save dialog was cancelled: the window stays modified.
            } catch (const std::exception &e) {
                GlobalLogger().WriteError(ErrorText(e));
            }
            if (pWindow->GetModified()) {
                LogCloseQuery(QStringLiteral("cancel (save failed)"));
                RestoreRefusedClose(PreviousState);
                return false;
            }
        }
    }

    if (GlobalOption().GenTempSaveLoadSession) {
        CloseStatus(QStringLiteral("保存されていないドキュメントの一時保存"));
        try {
            TempSave();
        } catch (const std::exception &e) {
            // The windows would be closed with their text kept nowhere.
            LogCloseQuery(QStringLiteral("cancel (temp save failed)"));
            RestoreRefusedClose(PreviousState);
            AppMessageBox(QStringLiteral("保存されていないドキュメントの一時保存に失敗しました。\r\r") + ErrorText(e),
                          MB_OK | MB_ICONSTOP);
            return false;
        }
        // The documents are kept by the temporary save now: a session backup
        // left behind by a crash while the windows wind down would bring each
        // of them back a second time.
        StopSessionBackup();
    }
    return true;
}

void TfrmSqlEx::WindDownDocuments()
{
    // From the back-most window to the active one.
    const QList<QMdiSubWindow *> Subs = MDIClient->subWindowList(QMdiArea::StackingOrder);
    for (QMdiSubWindow *pRawSub : Subs) {
        const QPointer<QMdiSubWindow> pSub(pRawSub);
        IgnoringErrors(QStringLiteral("子ウィンドウの終了処理"), [&] {
            if (auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(pSub->widget())) {
                pDocument->TargetClose();
                pDocument->RemoveCloseQuery();
            }
            pSub->close();
        });
        // Freed now, even when its close was refused (a running export).
        delete pSub.data();
    }
}

void TfrmSqlEx::WindDownConnections()
{
    if (!m_Connections)
        return;
    for (const auto &Connection : m_Connections->Snapshot())
        IgnoringErrors(Connection->DatabaseName(), [&] {
            if (Connection->Connected())
                Connection->Disconnect();
            QCoreApplication::processEvents();
        });
}

void TfrmSqlEx::FormClose()
{
    GlobalLogger().Write(QStringLiteral("TfrmSqlEx.FormClose() start"));
    // A version check still waiting for its answer gives up.
    m_pVersionCheck->Abort();
    if (!m_bLoadError)
        GlobalLogger().Write(QStringLiteral("TfrmSqlEx.FormClose() end"));
}

void TfrmSqlEx::FormDestroy()
{
    m_bIsCloseSequence = true;
    GlobalLogger().Write(QStringLiteral("TfrmSqlEx.FormDestroy() start"));
    // No MCP request may reach the windows and connections about to go.
    IgnoringErrors(QStringLiteral("MCP サーバー機能の停止"), [this] { StopMcpService(); });
    if (m_bLoadError) {
        // A start-up that ended early tells why only now, with the window gone.
        if (!m_sLoadErrorMessage.isEmpty())
            GuardedMessage(m_sLoadErrorMessage);
        GlobalLogger().Write(QStringLiteral("TfrmSqlEx.FormDestroy() end (") + m_sLoadErrorMessage + QLatin1Char(')'));
        return;
    }
    CloseStatus(QStringLiteral("セッションバックアップの削除"));
    StopSessionBackup();
    // A window freed without a close still has its documents: they go now,
    // while the connections they use are alive.
    DestroyDocuments();
    CloseStatus(QStringLiteral("アドオンの解放"));
    m_bIgnoreException = true;
    FreeAddons();
    CloseStatus(QStringLiteral("スニペットの解放"));
    m_SnipetList.reset();
    CloseStatus(QStringLiteral("コンソールログの解放"));
    m_ConsoleLog.reset();
    CloseStatus(QStringLiteral("ベンダー操作子の解放"));
    IgnoringErrors(QStringLiteral("ベンダー操作子の解放"), [this] {
        ClearDatabaseTree();
        DestroyConnectionServices();
        m_DBVendorOpList.reset();
    });
    CloseStatus(QStringLiteral("アイコン画像ローダーの解放"));
    CloseStatus(QStringLiteral("設定の保存"));
    IgnoringErrors(QStringLiteral("設定の保存"), [this] { SaveLayoutSettings(); });
    CloseStatus(QStringLiteral("クエリービルダの解放"));
    CloseStatus(QStringLiteral("メニューの終期化処理"));
    m_bIgnoreException = false;
    GlobalLogger().Write(QString());
    GlobalLogger().Write(QStringLiteral("TfrmSqlEx.FormDestroy() end"));
}

void TfrmSqlEx::SaveLayoutSettings()
{
    const auto pSettings = CreateSettings(m_sSettingsRoot + QStringLiteral("SqlEx"), true);
    TSettings &Settings = *pSettings;
    Settings.WriteInteger(QStringLiteral("LastDPI"), PixelsPerInchOf(screen()));
    Settings.WriteBool(QStringLiteral("UseAsyncSql"), m_bUseAsyncSQL);
    Settings.WriteBool(QStringLiteral("DatabaseTreeVisible"), DatabaseTreeVisible());
    Settings.WriteInteger(QStringLiteral("DatabaseTreeWidth"), DatabaseTreeWidth());
    Settings.WriteBool(QStringLiteral("DatabasePropertyVisible"), DatabasePropertyVisible());
    Settings.WriteInteger(QStringLiteral("DatabasePropertyHeight"), spltLeftBottom->sizes().value(1));
    if (isMinimized()) {
        // The next start then uses the default size.
        try {
            Settings.DeleteValue(QStringLiteral("WindowRect"));
        } catch (const std::exception &) {
            // Nothing was stored.
        }
        return;
    }
    const QScreen *pScreen = QGuiApplication::primaryScreen();
    const QRect Desktop = pScreen ? pScreen->virtualGeometry() : QRect();
    // A maximised window keeps the bounds it goes back to.
    const QRect Bounds = isMaximized() ? normalGeometry() : geometry();
    if (Bounds.top() >= Desktop.top() + Desktop.height())
        return;
    Settings.WriteString(QStringLiteral("DesktopRect"), DesktopRectText());
    Settings.WriteString(QStringLiteral("WindowRect"),
                         RectToStr(TRect { Bounds.left(), Bounds.top(), Bounds.width(), Bounds.height() }));
    Settings.WriteInteger(QStringLiteral("WindowState"), isMaximized() ? 2 : 0);
}

void TfrmSqlEx::TimerIntervalTimer()
{
    try {
        // A second instance takes the channel over once the first has ended.
        if (!Mailslot->Active() && !m_bLoadError)
            OpenMailslot();
        RefocusTreeFromFilter();
        // A tree squeezed to nothing gets a sliver back, so it can be pulled
        // open again.
        const QList<int> Sizes = spltLeftBottom->sizes();
        if (pnlLeftBottom->isVisible() && Sizes.size() == 2 && Sizes[0] < 10)
            spltLeftBottom->setSizes({ 10, Sizes[0] + Sizes[1] - 10 });
        LogGeneratedStatements();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("定常タイマーでエラーが発生しました。 : ") + ErrorText(e));
    }
}
