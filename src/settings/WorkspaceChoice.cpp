/*
 * Decides at start-up, or from the menu, which workspace and settings mode to use, and keeps that
 * choice in the workspace list file. Both entry points open the file, read its values, may let a
 * dialog change them and write them back. They are linked by the Startup value: the menu command
 * stores it as true before launching a new instance, and that instance skips the dialog because of
 * it and resets it to false. A workspace on the command line takes the same path by setting the
 * value in memory.
 */
#include "settings/WorkspaceChoice.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "settings/CommandLineSwitches.h"
#include "settings/IniSettings.h"
#include "settings/RegistryFile.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "settings/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString kParamError = QStringLiteral("ワークスペースの指定が正しくありません。(/Workspace <Workspace[:Portable]>)");

// Opens the list file; one that cannot be read is set aside, never deleted,
// and the file starts empty.
void OpenListFile(TIniSettings &Ini, const QString &sFileName)
{
    try {
        Ini.Init(sFileName, QStringLiteral("General"), QString());
        return;
    } catch (const EVelqError &e) {
        const QString sAside = SetDamagedFileAside(sFileName);
        // An empty result means the file could not be moved away; the original error is then
        // passed on instead of starting over on the same file.
        if (sAside.isEmpty())
            throw;
        ReportSettingsProblem(
            QStringLiteral("workspace list file cannot be read (%1): set aside as %2").arg(e.Message(), sAside));
    }
    // Outside the try block, so a second failure reaches the caller and there is no further
    // attempt.
    Ini.Init(sFileName, QStringLiteral("General"), QString());
}

// The defaults apply to values absent from the file, as in a new or set-aside one: the dialog is
// shown and the mode is what the caller found suitable.
TWorkspaceValues ReadValues(TIniSettings &Ini, bool bPortableDefault)
{
    TWorkspaceValues Values;
    Values.bShowSelectForm = Ini.ReadBool(QStringLiteral("ShowSelectForm"), true);
    Values.bPortableMode = Ini.ReadBool(QStringLiteral("PortableMode"), bPortableDefault);
    Values.sWorkspace = Ini.ReadString(QStringLiteral("Workspace"), QString());
    Values.sUsingOrderList_Reg = Ini.ReadString(QStringLiteral("UsingOrderList_Reg"), QString());
    Values.sUsingOrderList_File = Ini.ReadString(QStringLiteral("UsingOrderList_File"), QString());
    // Taken over without a range check; TWorkspaceCatalog::SetOrder treats values other than 1 as
    // name order.
    Values.nOrder = Ini.ReadInteger(QStringLiteral("Order"), 0);
    Values.bStartup = Ini.ReadBool(QStringLiteral("Startup"), false);
    return Values;
}

// Writes the values and saves; a failed save is logged and the caller goes
// on, since the choice itself has been made.
void WriteValues(TIniSettings &Ini, const TWorkspaceValues &Values)
{
    Ini.WriteBool(QStringLiteral("ShowSelectForm"), Values.bShowSelectForm);
    Ini.WriteBool(QStringLiteral("PortableMode"), Values.bPortableMode);
    Ini.WriteString(QStringLiteral("Workspace"), Values.sWorkspace);
    Ini.WriteString(QStringLiteral("UsingOrderList_Reg"), Values.sUsingOrderList_Reg);
    Ini.WriteString(QStringLiteral("UsingOrderList_File"), Values.sUsingOrderList_File);
    Ini.WriteInteger(QStringLiteral("Order"), Values.nOrder);
    Ini.WriteBool(QStringLiteral("Startup"), Values.bStartup);
    try {
        Ini.Save();
    } catch (const EVelqError &e) {
        GlobalLogger().WriteError(QStringLiteral("workspace list file was not saved: ") + e.Message());
        Ini.SetModified(false);
    }
}

} // namespace

bool IsStoreAppMode()
{
    // QFileInfo also reports a folder that does not exist as not writable, so that case selects
    // store-application mode too.
    return !QFileInfo(ProgramDir()).isWritable();
}

QString WorkspaceListFileName(bool bStoreAppMode)
{
    if (!bStoreAppMode)
        return ProgramDir() + QStringLiteral("/Workspace.cini");
    QString sConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules require an absolute path; a relative one is ignored and the
    // default under the home folder is used.
    if (sConfig.isEmpty() || QDir::isRelativePath(sConfig))
        sConfig = QDir::homePath() + QStringLiteral("/.config");
    const QString sDir
        = sConfig + QStringLiteral("/dovrakel/") + SettingsHost().m_sAppShortName + QStringLiteral("(setting)");
    QDir().mkpath(sDir);
    return sDir + QStringLiteral("/Workspace.cini");
}

QString ExecuteParamWorkspace(const QStringList &ssArguments)
{
    // Starts at 1 because argument 0 is the program.
    for (qsizetype i = 1; i < ssArguments.size(); ++i) {
        const QString sSwitch = CommandLineSwitch(ssArguments[i]);
        // With the switch as the last argument the result is empty, which callers cannot tell from
        // a missing switch.
        if (sSwitch == QLatin1String("/WORKSPACE"))
            return i + 1 < ssArguments.size() ? ssArguments[i + 1] : QString();
        // Steps over the value of another switch, so that a value which happens to read
        // "/WORKSPACE" is not taken for the switch.
        if (SwitchTakesArgument(sSwitch))
            ++i;
    }
    return QString();
}

// Splits at the first colon: "Test:p" gives the name "Test" in portable mode, and ":P" the
// portable default workspace. "Test:" has an empty mode and means the registry, while "a:b:P" is
// refused because its mode would be "B:P".
TWorkspaceParam ParseWorkspaceParam(const QString &sParam)
{
    TWorkspaceParam param;
    const qsizetype nColon = sParam.indexOf(QLatin1Char(':'));
    param.sWorkspace = nColon < 0 ? sParam : sParam.left(nColon);
    // The name becomes a folder or key name.
    if (!TWorkspaceCatalog::ValidateWorkspace(param.sWorkspace))
        throw EVelqError(kParamError);
    if (nColon < 0)
        return param;
    const QString sMode = sParam.mid(nColon + 1).toUpper();
    if (!sMode.isEmpty() && sMode != QLatin1String("REGISTRY") && sMode != QLatin1String("R")
        && sMode != QLatin1String("PORTABLE") && sMode != QLatin1String("P"))
        throw EVelqError(kParamError);
    param.bPortable = sMode == QLatin1String("PORTABLE") || sMode == QLatin1String("P");
    return param;
}

// For the caption "App", the workspace "Test" gives "<Test> App" in portable mode and "[Test] App"
// in registry mode. The default workspace of the registry leaves the caption unchanged.
QString DecorateCaption(const QString &sCaption, const QString &sWorkspace, bool bPortable)
{
    if (!sWorkspace.isEmpty())
        return (bPortable ? QLatin1Char('<') + sWorkspace + QStringLiteral("> ")
                          : QLatin1Char('[') + sWorkspace + QStringLiteral("] "))
               + sCaption;
    return bPortable ? sCaption + QStringLiteral(" <Portable>") : sCaption;
}

TWorkspaceStartup StartupWorkspaceChoice(const QStringList &ssArguments, const QString &sFileName,
                                         bool bStoreAppMode, const QString &sCaption, const TWorkspaceDialog &Dialog)
{
    GlobalLogger().Write(QStringLiteral("ワークスペースファイル名=") + sFileName);
    TWorkspaceStartup Result;
    TIniSettings Ini;
    OpenListFile(Ini, sFileName);
    // Counts only while the file has no PortableMode value: an existing default portable folder
    // then suggests portable mode.
    const bool bPortableDefault = !bStoreAppMode && QFileInfo(ProgramDir() + QStringLiteral("/Portable")).isDir();
    TWorkspaceValues Values = ReadValues(Ini, bPortableDefault);
    Result.sParamWorkspace = ExecuteParamWorkspace(ssArguments);
    if (!Result.sParamWorkspace.isEmpty()) {
        // A wrong argument raises here, before the list file is written or a mode is started.
        const TWorkspaceParam Param = ParseWorkspaceParam(Result.sParamWorkspace);
        Values.bPortableMode = Param.bPortable;
        Values.sWorkspace = Param.sWorkspace;
        // Suppresses the dialog below, since the command line has already made the choice.
        Values.bStartup = true;
    }
    // An installed package keeps its settings in the per-user store only.
    if (bStoreAppMode)
        Values.bPortableMode = false;
    if (Values.bShowSelectForm && !Values.bStartup && Dialog) {
        GlobalLogger().Write(QStringLiteral("ワークスペース選択画面の表示開始"));
        // Leaves before WriteValues, so after Cancel the file keeps its old values and bStarted
        // stays false.
        if (!Dialog(Values, bStoreAppMode))
            return Result;
        GlobalLogger().Write(QStringLiteral("ワークスペース選択画面の表示完了"));
    }
    // Makes the value work for one start only; otherwise later starts would skip the dialog as
    // well.
    Values.bStartup = false;
    // Saved before the mode is started, so the choice is kept even if starting it raises. A
    // workspace given by /WORKSPACE is stored too and becomes the last one chosen.
    WriteValues(Ini, Values);

    if (Values.bPortableMode) {
        GlobalLogger().Write(QStringLiteral("ポータブルモードの開始(") + Values.sWorkspace + QLatin1Char(')'));
        StartPortableMode(Values.sWorkspace);
    } else {
        GlobalLogger().Write(QStringLiteral("レジストリモードの開始(") + Values.sWorkspace + QLatin1Char(')'));
        EndPortableMode();
        SetWorkspaceName(Values.sWorkspace);
    }
    Result.bStarted = true;
    Result.sWorkspace = Values.sWorkspace;
    Result.bPortable = Values.bPortableMode;
    Result.sCaption = DecorateCaption(sCaption, Values.sWorkspace, Values.bPortableMode);
    return Result;
}

bool RunWorkspaceCommand(const QString &sFileName, bool bStoreAppMode, const TWorkspaceDialog &Dialog,
                         const std::function<void()> &StartInstance)
{
    TIniSettings Ini;
    OpenListFile(Ini, sFileName);
    TWorkspaceValues Values = ReadValues(Ini, !bStoreAppMode && QFileInfo(GetPortableDir()).isDir());
    if (bStoreAppMode)
        Values.bPortableMode = false;
    // Shown regardless of ShowSelectForm, because the user asked for it. Without a dialog the
    // command behaves as if cancelled.
    const bool bOk = Dialog && Dialog(Values, bStoreAppMode);
    Values.bStartup = bOk;
    // Must come before the launch: the new instance learns its workspace from this file, as it
    // gets no arguments.
    WriteValues(Ini, Values);
    if (!bOk)
        return false;
    if (StartInstance) {
        StartInstance();
    } else if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {})) {
        throw EVelqError(QStringLiteral("The program could not be started: ")
                         + QCoreApplication::applicationFilePath());
    }
    return true;
}
