// The main window's command-line passes: the switch pass of start-up step 22,
// the file pass of the first showing and the style picture of the start-up
// timer.

#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "db/connection/DataSourceStore.h"
#include "shell/CommandLine.h"
#include "shell/Mailslot.h"
#include "shell/SqlExStatusBar.h"

#include <QDir>
#include <QTimer>

class TfrmSqlEx::TCommandLineHost : public ICommandLineHost
{
public:
    explicit TCommandLineHost(TfrmSqlEx &Window) : m_Window(Window) { }

    QString ReadDataSource(const QString &sName) override { return ::ReadDataSource(sName, false, false); }
    void WriteDataSource(const QString &sName, const QString &sConnectionString) override
    {
        ::WriteDataSource(sName, sConnectionString);
    }
    void DeleteDataSource(const QString &sName) override { ::DeleteDataSource(sName); }
    void DeleteAllDataSources() override { ::DeleteAllDataSources(); }
    void ReloadDB() override { m_Window.ReloadDB(); }
    bool OpenDatabase(const QString &sName, const QString &sUserName, const QString &sPassword) override
    {
        // A failed connect is shown and ends in a silent abort; a name that
        // is not registered does nothing.
        m_Window.OpenDatabase(sName, false, true, sUserName, sPassword);
        return true;
    }
    void OpenFile(const QString &sFileName) override { m_Window.OpenFile(sFileName, nullptr); }
    void NewSqlEditor() override { m_Window.NewSqlEditor(); }
    bool OpenMailslot() override { return m_Window.OpenMailslot(); }
    bool SendOpenFile(const QString &sFileName) override { return m_Window.SendOpenFile(sFileName); }
    void ShowMessage(const QString &sText) override { AppMessageBox(sText, MB_OK | MB_ICONSTOP); }
    void Exit(int nExitCode) override
    {
        if (m_Window.OnExitProcess) {
            m_Window.OnExitProcess(nExitCode);
            return;
        }
        // Nothing was opened here: the window closes unasked and the
        // program ends with the loop's own code 0.
        m_Window.m_bLoadError = true;
    }

private:
    TfrmSqlEx &m_Window;
};

void TfrmSqlEx::ExecuteParamNoFile()
{
    TCommandLineHost host(*this);
    TCommandLine(m_ssArguments).ExecuteParamNoFile(host, m_bLoadError, m_bTempLoad);
}

void TfrmSqlEx::ExecuteParamOpenFile()
{
    TCommandLineHost host(*this);
    TCommandLine(m_ssArguments).ExecuteParamOpenFile(host);
}

bool TfrmSqlEx::OpenMailslot()
{
    if (Mailslot->Active())
        return true;
    try {
        const QString sName = MailslotName(m_sWorkspace, m_bPortable);
        Mailslot->SetMailslot(sName);
        Mailslot->SetRemoteMailslot(sName);
        Mailslot->SetActive(true);
    } catch (const std::exception &) {
        // Another instance owns it: this one hands its files over.
    }
    return Mailslot->Active();
}

bool TfrmSqlEx::SendOpenFile(const QString &sFileName)
{
    try {
        Mailslot->Send(QStringLiteral("/OpenFile ") + sFileName);
        return true;
    } catch (const EMailslotError &e) {
        GlobalLogger().Write(e.Message());
        return false;
    }
}

void TfrmSqlEx::MailslotMailCheck()
{
    while (Mailslot->MailCheck()) {
        const QString sMessage = Mailslot->Receive();
        const qsizetype nBlank = sMessage.indexOf(u' ');
        if (nBlank < 0 || sMessage.left(nBlank).toUpper() != QStringLiteral("/OPENFILE")) {
            GlobalLogger().Write(QStringLiteral("Single-instance message skipped: ") + sMessage.left(nBlank < 0 ? 40 : nBlank));
            continue;
        }
        GuardHandler([this, sFile = sMessage.mid(nBlank + 1)] { OpenFile(sFile, nullptr); });
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    }
}

void TfrmSqlEx::timerStartupTimer()
{
    timerStartup->stop();
    const TCommandLine commandLine(m_ssArguments);
    if (!commandLine.SaveStyleImageOnly()) {
        // The first-start questions and the update check share one guard
        // that shows nothing: an error skips the rest.
        try {
            StartupQuestionsAndVersionCheck();
        } catch (const std::exception &e) {
            GlobalLogger().WriteError(QStringLiteral("Start-up timer: ") + QString::fromUtf8(e.what()));
        }
        return;
    }
    SetStatusBarText(0, QString());
    // The window paints itself into the picture: nothing that covers it on
    // the screen gets in.
    const QString sFileName = QDir::current().filePath(commandLine.StyleImageFileName());
    if (!grab().save(sFileName, "PNG"))
        GlobalLogger().WriteError(QStringLiteral("The style picture could not be saved: ") + sFileName);
    close();
}
