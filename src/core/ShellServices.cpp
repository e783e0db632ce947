/*
 * Holds the process-wide slots for user-interface services and supplies what happens while a slot
 * is empty. ShellServices returns the one registry; its getters go through Installed, which yields
 * the installed object or else a plain instance of the service class itself. The methods here are
 * therefore the behaviour without a user interface: typically they log the request and return a
 * refusal, an empty result or null, leaving output parameters as they came. A few do real work
 * even then, such as scaling font sizes, creating the data directory and waiting for background
 * work. The slots hold raw pointers, so whoever installs a service keeps it alive.
 */
#include "core/ShellServices.h"

#include "core/AppMessageBox.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "core/Wine.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <future>
#include <memory>
#include <mutex>

namespace {

// Each service type gets its own fallback object, built on first use and shared by all threads. T
// must therefore stay default-constructible: a pure virtual method added to a service class would
// break this template. The acquire load pairs with the release store in the setters, so a thread
// that sees the pointer also sees the object fully built.
template<class T> T &Installed(const std::atomic<T *> &pService)
{
    static T headless;
    T *p = pService.load(std::memory_order_acquire);
    return p ? *p : headless;
}

} // namespace

QString IMessageBoxService::ApplicationTitle() const
{
    const QString sName = QCoreApplication::applicationName();
    return sName.isEmpty() ? QStringLiteral("Velq") : sName;
}

// Answers from the button flags alone, without showing anything or waiting. A result of 0 stands
// for an unknown button kind; it is logged as an error but still returned, so callers can receive
// 0 instead of a button.
int IMessageBoxService::DarkModeMessageBox(const QString &sText, const QString &sCaption, int nFlags)
{
    const int nResult = MessageBoxDefaultResult(nFlags);
    if (nResult == 0)
        GlobalLogger().WriteError(
            QStringLiteral("MessageBox: unknown button kind in flags %1: %2").arg(nFlags).arg(sText));
    else
        GlobalLogger().Write(QStringLiteral("MessageBox [%1] (flags %2, answered %3): %4")
                                 .arg(sCaption)
                                 .arg(nFlags)
                                 .arg(nResult)
                                 .arg(sText));
    return nResult;
}

// The statement itself goes to the log only; the message box gets the title and the error on
// separate lines, or just the error when the title is empty.
void IMessageBoxService::ShowSqlError(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *)
{
    GlobalLogger().WriteError(QStringLiteral("SQL error: %1: %2\n%3").arg(sTitle, sError, sSql));
    AppMessageBox(sTitle.isEmpty() ? sError : sTitle + QLatin1Char('\n') + sError, MB_OK | MB_ICONERROR);
}

// Answers as if cancelled and leaves the value parameter alone, so callers must look at the result
// before they use the value.
bool IMessageBoxService::InputBox(const QString &sCaption, const QString &sMessage, QString &, bool)
{
    GlobalLogger().Write(QStringLiteral("InputBox [%1] (answered Cancel): %2").arg(sCaption, sMessage));
    return false;
}

bool IMainWindowService::IsWine() const
{
    // The leading :: selects the free function; without it the method would call itself.
    return ::IsWine();
}

void IMainWindowService::ShowDecryptPasswordError(const QString &sMessage)
{
    GlobalLogger().WriteError(sMessage);
}

// Only logs the name: no transaction is started here, just as RollbackTrans below rolls nothing
// back.
void IMainWindowService::BeginTrans(const QString &sDatabaseName)
{
    GlobalLogger().Write(QStringLiteral("BeginTrans without a main window: ") + sDatabaseName);
}

// Returning at all means consent: any answer other than OK raises EVelqAbort, which ends the
// caller's operation unless it is caught. Cancel is the default button, so pressing Enter by habit
// does not confirm.
void IMainWindowService::ConfirmProductionDatabase(const QString &sDatabaseName)
{
    if (AppMessageBox(QStringLiteral("このデータベースは本番環境（または注意が必要なデータベース）です。実行してもよろしいですか？\r\r")
                          + sDatabaseName,
            MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)
        != IDOK)
        throw EVelqAbort();
}

// May be called from any thread, but the question is always put on the application's thread.
// Without an application object nobody can be asked, and the command counts as refused.
bool IMainWindowService::ConfirmImportedCommand(const QString &sDatabaseName, const QString &sCommand)
{
    QCoreApplication *pApp = QCoreApplication::instance();
    if (!pApp) {
        GlobalLogger().Write(QStringLiteral("imported command not confirmed without an application: ") + sDatabaseName);
        return false;
    }
    const auto ask = [&] {
        return AppMessageBox(QStringLiteral("データベース \"%1\" "
                                            "はインポートされた定義です。接続のため、次のワンタイムパスワード生成コマン"
                                            "ドを実行します。\r\r%2\r\r実行してよろしいですか？")
                                 .arg(sDatabaseName, sCommand),
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            == IDYES;
    };
    // Asked directly here, because a blocking queued call to the thread's own event loop would
    // wait for itself forever.
    if (QThread::currentThread() == pApp->thread())
        return ask();
    // Stays false, a refusal, if the call cannot be delivered. Capturing it by reference works
    // because the blocking connection holds this frame until the lambda has run. The application's
    // thread must be processing events and must not itself be waiting for this thread, or both
    // stand still.
    bool bYes = false;
    QMetaObject::invokeMethod(
        pApp, [&] { bYes = ask(); }, Qt::BlockingQueuedConnection);
    return bYes;
}

// Null means that no window was opened; callers have to test for it, as with the other methods
// here that return a window.
QWidget *IMainWindowService::OpenDocumentFile(const QString &sFileName, const TEncoding *)
{
    GlobalLogger().Write(QStringLiteral("OpenDocumentFile without a main window: ") + sFileName);
    return nullptr;
}

QWidget *IMainWindowService::OpenControlPanel(const QString &sProduct, TKqExConnection &, QWidget *)
{
    GlobalLogger().Write(QStringLiteral("OpenControlPanel without a main window: ") + sProduct);
    return nullptr;
}

// Logs the caption and the number of lines, not the document itself.
QWidget *IMainWindowService::NewERDocumentWindow(const QStringList &ssDocument, const QString &sUndoCaption)
{
    GlobalLogger().Write(QStringLiteral("NewERDocumentWindow without a main window: %1 (%2 lines)")
                             .arg(sUndoCaption)
                             .arg(ssDocument.size()));
    return nullptr;
}

TERFileAction IMainWindowService::ShowERFileAction()
{
    GlobalLogger().Write(QStringLiteral("ShowERFileAction without a main window: no action"));
    return eraNoAction;
}

// The empty string tells the caller that no script was made; the document and the undo callback
// are not touched.
QString IMainWindowService::ShowCreateDDLDialog(TERDocument &, const TRegistUndo &, bool bCreateSqlEditor)
{
    GlobalLogger().Write(QStringLiteral("ShowCreateDDLDialog without a main window (SQL editor: %1): no script")
                             .arg(bCreateSqlEditor ? QStringLiteral("yes") : QStringLiteral("no")));
    return QString();
}

int IMainWindowService::ShowERSync(QWidget *, TKqExConnection *, TERDocument &, const TRegistUndo &)
{
    GlobalLogger().Write(QStringLiteral("ER synchronisation dialog (no main window): cancelled"));
    return IDCANCEL;
}

bool IMainWindowService::ShowEREstimateRelation(QWidget *, TColor &)
{
    GlobalLogger().Write(QStringLiteral("ER relationship estimation dialog (no main window): cancelled"));
    return false;
}

void IMainWindowService::WriteConsole(const QString &sLine)
{
    GlobalLogger().Write(QStringLiteral("Console: ") + sLine);
}

// Goes through the message box slot, which is filled independently of the main window slot. An
// installed message box service can thus still ask for the alias while this fallback main window
// is in use.
bool IMainWindowService::InputTableAlias(QWidget *, const QString &, QString &sAlias)
{
    return ShellServices().MessageBoxes().InputBox(
        QStringLiteral("貼り付けを行うカラムの前に付加するテーブルエリアスを入力してください。"), QString(), sAlias, false);
}

bool IMainWindowService::CreateSqlStatement(QWidget *, TKqExConnection *, const QString &sFullTableName, QString &)
{
    GlobalLogger().Write(QStringLiteral("CreateSqlStatement without the statement builder: ") + sFullTableName);
    return false;
}

bool IMainWindowService::DesignQuery(
    QWidget *, QWidget *, TKqExConnection &, const QString &sDatabaseName, QString &)
{
    GlobalLogger().Write(QStringLiteral("DesignQuery without the query builder: ") + sDatabaseName);
    return false;
}

void IMainWindowService::ShowFileAssociations(QWidget *)
{
    GlobalLogger().Write(QStringLiteral("ShowFileAssociations without a main window"));
}

void IMainWindowService::ReloadDB()
{
    GlobalLogger().Write(QStringLiteral("ReloadDB without a main window"));
}

void IMainWindowService::ImportScriptApplication(KqScript::TKqScriptRunner &)
{
    GlobalLogger().Write(QStringLiteral("ImportScriptApplication without a registered application object"));
}

void IMainWindowService::RollbackTrans(const QString &sDatabaseName)
{
    GlobalLogger().Write(QStringLiteral("RollbackTrans without a main window: ") + sDatabaseName);
}

// Scales from 96 pixels per inch and rounds halves away from zero: 9 at 144 is 1296, plus 48 is
// 1344, divided by 96 gives 14 for the exact 13.5, and -9 gives -14. A resolution of 0 returns the
// size unscaled.
int IMainWindowService::ScaledFontSize(int nSize, int nPixelPerInch) const
{
    if (nPixelPerInch == 0)
        return nSize;
    // Widened before multiplying, so a large size times the resolution does not overflow int.
    const qint64 n = qint64(nSize) * nPixelPerInch;
    return int(n >= 0 ? (n + 48) / 96 : (n - 48) / 96);
}

QString IMainWindowService::AppInternalDir(const QString &sSubDir) const
{
    const QString sDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/dovrakel/Velq(x64)/") + sSubDir;
    // Creates the directory together with its missing parents, so a caller does not have to do it
    // before writing there. The call has no effect when the directory exists already.
    QDir().mkpath(sDir);
    return sDir;
}

// Blocks until the callback passed to Arm has been called. The second function is ignored, and no
// events are processed meanwhile, so the work must not need this thread's event loop to finish.
void IMainWindowService::WaitForWork(
    const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &)
{
    // Shared ownership, because a copy of the callback may outlive this call: a late second call
    // still finds both the promise and the flag.
    auto done = std::make_shared<std::promise<void>>();
    auto once = std::make_shared<std::once_flag>();
    std::future<void> ended = done->get_future();
    // Setting a promise twice throws, so call_once lets the first call through and makes later or
    // simultaneous ones harmless. The callback may also run inside Arm itself; the wait below then
    // returns at once.
    Arm([done, once] { std::call_once(*once, [&] { done->set_value(); }); });
    // There is no time limit. The local pointer keeps the promise alive, so a callback that is
    // dropped without being called does not end the wait; Arm has to see to it that the callback
    // runs on failure paths too.
    ended.wait();
}

// Returns 0 and leaves the data set untouched.
int IMainWindowService::ShowTableImport(QWidget *, TDataSet &, TKqExConnection &, const QString &sFullTableName)
{
    GlobalLogger().Write(QStringLiteral("Table import (no dialog): ") + sFullTableName);
    return 0;
}

void IMainWindowService::ShowTableSpecification(
    TKqExConnection &, const QString &, const QString &, const QString &sTableName)
{
    GlobalLogger().Write(QStringLiteral("Table specification (no dialog): ") + sTableName);
}

void IMainWindowService::ShowTableSpecificationCSV(
    TKqExConnection &, const QString &, const QString &, const QString &sTableName)
{
    GlobalLogger().Write(QStringLiteral("Table definition CSV (no dialog): ") + sTableName);
}

// Nothing is opened; the file name only reaches the log.
void IMainWindowService::OpenWithDesktop(const QString &sFileName)
{
    GlobalLogger().Write(QStringLiteral("Open with the desktop: ") + sFileName);
}

QStringList IMainWindowService::TileServerNames() const
{
    return {};
}

void IMainWindowService::ShowAiAssistant(QWidget *, const QString &sQuestion)
{
    GlobalLogger().Write(QStringLiteral("AI assistant (no main window): ") + sQuestion);
}

bool IMainWindowService::AiModifySql(QWidget *, const QString &, QString &)
{
    GlobalLogger().Write(QStringLiteral("AI SQL modification dialog (no main window): cancelled"));
    return false;
}

void IMainWindowService::ShowAiLogicalName(QWidget *, TKqExConnection &)
{
    GlobalLogger().Write(QStringLiteral("AI logical-name dialog (no main window): not shown"));
}

int IMainWindowService::ShowERAiLogicalName(QWidget *, TERDocument &)
{
    GlobalLogger().Write(QStringLiteral("AI ER logical-name dialog (no main window): cancelled"));
    return IDCANCEL;
}

// Returns false with the text parameter unchanged, the same cancelled outcome as the other AI
// dialogs that report a result.
bool IMainWindowService::ShowERAi(QWidget *, QString &)
{
    GlobalLogger().Write(QStringLiteral("AI ER change dialog (no main window): cancelled"));
    return false;
}

bool IMainWindowService::ShowSoftDeleteDisabler(QString &, TKqExConnection *, const QString &, TDataSet *)
{
    GlobalLogger().Write(QStringLiteral("Soft-delete condition dialog (no main window): cancelled"));
    return false;
}

// Logs only the length, which keeps the SQL text out of the log.
int IMainWindowService::ShowCreateSourceString(QWidget *, const QString &sSql)
{
    GlobalLogger().Write(QStringLiteral("ShowCreateSourceString without the source-string dialog: %1 characters")
                             .arg(sSql.size()));
    return 2;
}

bool IMainWindowService::ShowFieldChoiceColor(QWidget *, TDataSet &, QString &sFields)
{
    GlobalLogger().Write(QStringLiteral("Row colour columns dialog (no main window): cancelled, ") + sFields);
    return false;
}

void IMainWindowService::ShowBlobEditor(TDataSource *, const QString &sFieldName)
{
    GlobalLogger().Write(QStringLiteral("BLOB editor (no main window): ") + sFieldName);
}

int IMainWindowService::ShowMapGeometries(QStringList &ssGeometries, const QStringList &, bool bEditMode, const QString &)
{
    GlobalLogger().Write(QStringLiteral("Map window (no main window): %1 geometries%2, cancelled")
                             .arg(ssGeometries.size())
                             .arg(bEditMode ? QStringLiteral(" to edit") : QString()));
    return IDCANCEL;
}

// Wraps the single geometry and its popup text in one-element lists and leaves the rest to
// ShowMapGeometries. The caller's string is replaced only in edit mode and after OK; value(0)
// yields an empty string if the list comes back empty, where indexing would be out of range.
int IMainWindowService::ShowMapGeometry(QString &sGeometry, const QString &sPopup, bool bEditMode, const QString &sCrsName)
{
    QStringList ssGeometries { sGeometry };
    const int nResult = ShowMapGeometries(ssGeometries, { sPopup }, bEditMode, sCrsName);
    if (bEditMode && nResult == IDOK)
        sGeometry = ssGeometries.value(0);
    return nResult;
}

bool IMainWindowService::EditTableComment(QWidget *, TKqExConnection &, const QString &sFullTableName)
{
    GlobalLogger().Write(QStringLiteral("Comment editor (no main window): ") + sFullTableName);
    return false;
}

int IMainWindowService::ShowCreateTestData(QWidget *, TKqExConnection &, const QString &sFullTableName, TDataSet &)
{
    GlobalLogger().Write(QStringLiteral("Test data (no main window): ") + sFullTableName);
    return IDCANCEL;
}

int IMainWindowService::ShowPivotTableCondition(QWidget *, TDataSet &, QStringList &, QStringList &, QStringList &)
{
    GlobalLogger().Write(QStringLiteral("Cross-tab condition (no main window): cancelled"));
    return IDCANCEL;
}

// The null pointer means cancelled, so it must be tested before use.
std::shared_ptr<TRunQueryToCsv> IMainWindowService::ShowRunQueryToCsv(QWidget *)
{
    GlobalLogger().Write(QStringLiteral("Run query to files (no main window): cancelled"));
    return nullptr;
}

// Cancels without a log entry and leaves the bool reference as the caller set it.
int IMainWindowService::ShowSqlCompareRun(QWidget *, bool, bool &)
{
    return IDCANCEL;
}

// Hands the given keys back unchanged, as if they had been accepted, where the dialogs above
// report a cancellation.
QString IMainWindowService::SelectCompareKeys(TDataSet &, const QString &sKeys, const QString &, const QString &)
{
    return sKeys;
}

void IMainWindowService::ShowSqlComparePreview(const QList<TDataSet *> &, const QList<TDataSet *> &,
    const QStringList &, bool, int, const TEncoding *, bool, const QStringList &, const QStringList &)
{
}

IMessageBoxService &TShellServices::MessageBoxes() const
{
    return Installed(m_pMessageBoxes);
}

// Stores the pointer without taking ownership; null brings the fallback back. References handed
// out earlier still point to the previous service, so it may be destroyed only once nobody uses
// them.
void TShellServices::SetMessageBoxes(IMessageBoxService *pService)
{
    m_pMessageBoxes.store(pService, std::memory_order_release);
}

IMainWindowService &TShellServices::MainWindow() const
{
    return Installed(m_pMainWindow);
}

// Affects later MainWindow calls only, so code that should notice a replaced service fetches it
// anew instead of keeping the reference.
void TShellServices::SetMainWindow(IMainWindowService *pService)
{
    m_pMainWindow.store(pService, std::memory_order_release);
}

IFormAppearanceService &TShellServices::FormAppearance() const
{
    return Installed(m_pFormAppearance);
}

void TShellServices::SetFormAppearance(IFormAppearanceService *pService)
{
    m_pFormAppearance.store(pService, std::memory_order_release);
}

// The registry is built on the first call, and the language guarantees that this happens once even
// when threads race for it. It can therefore be used during static initialisation of other files.
TShellServices &ShellServices()
{
    static TShellServices services;
    return services;
}
