// The main window's command-line passes: the switch pass of start-up step 22,
// the file pass of the first showing and the style picture of the start-up
// timer.

#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "db/connection/DataSourceStore.h"
#include "shell/CommandLine.h"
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
    // Until the single-instance hand-over exists every instance holds it.
    bool OpenMailslot() override { return true; }
    bool SendOpenFile(const QString &) override { return false; }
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

void TfrmSqlEx::timerStartupTimer()
{
    timerStartup->stop();
    const TCommandLine commandLine(m_ssArguments);
    if (!commandLine.SaveStyleImageOnly())
        return;
    SetStatusBarText(0, QString());
    // The window paints itself into the picture: nothing that covers it on
    // the screen gets in.
    const QString sFileName = QDir::current().filePath(commandLine.StyleImageFileName());
    if (!grab().save(sFileName, "PNG"))
        GlobalLogger().WriteError(QStringLiteral("The style picture could not be saved: ") + sFileName);
    close();
}
