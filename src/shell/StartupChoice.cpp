#include "shell/StartupChoice.h"

#include "core/VelqError.h"
#include "settings/IniSettings.h"
#include "settings/RegistryFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ExecuteParamWorkspace(const QStringList &ssArguments)
{
    static const QStringList ssWithArgument { QStringLiteral("/CONNECT"), QStringLiteral("/CONNECTAS"),
                                              QStringLiteral("/ADDDB"), QStringLiteral("/SETDB"),
                                              QStringLiteral("/DELDB") };
    for (qsizetype i = 1; i < ssArguments.size(); ++i) {
        const QString sSwitch = ssArguments[i].toUpper();
        if (sSwitch == QLatin1String("/WORKSPACE"))
            return i + 1 < ssArguments.size() ? ssArguments[i + 1] : QString();
        if (ssWithArgument.contains(sSwitch))
            ++i;
    }
    return QString();
}

TWorkspaceParam ParseWorkspaceParam(const QString &sParam)
{
    TWorkspaceParam param;
    const qsizetype nColon = sParam.indexOf(QLatin1Char(':'));
    param.sWorkspace = nColon < 0 ? sParam : sParam.left(nColon);
    if (nColon < 0)
        return param;
    const QString sMode = sParam.mid(nColon + 1).toUpper();
    if (sMode != QLatin1String("REGISTRY") && sMode != QLatin1String("R") && sMode != QLatin1String("PORTABLE")
        && sMode != QLatin1String("P"))
        throw EVelqError(QStringLiteral("ワークスペースの指定が正しくありません。(/Workspace <Workspace[:Portable]>)"));
    param.bPortable = sMode == QLatin1String("PORTABLE") || sMode == QLatin1String("P");
    return param;
}

QString ApplicationDataFolder()
{
    const QString sData = qEnvironmentVariable("XDG_DATA_HOME");
    if (!sData.isEmpty())
        return QDir::cleanPath(sData);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString PrepareRegistryDataFolder(const QString &sAppShortName, const QString &sWorkspace)
{
    QString sFolder = ApplicationDataFolder() + QStringLiteral("/dovrakel/") + sAppShortName;
    if (!sWorkspace.isEmpty())
        sFolder += QLatin1Char('.') + sWorkspace;
    if (!QDir().mkpath(sFolder))
        throw EFileError(QStringLiteral("The data folder cannot be created: ") + sFolder);
    return sFolder + QLatin1Char('/');
}

QString DecorateCaption(const QString &sCaption, const QString &sWorkspace, bool bPortable)
{
    if (!sWorkspace.isEmpty())
        return (bPortable ? QLatin1Char('<') + sWorkspace + QStringLiteral("> ")
                          : QLatin1Char('[') + sWorkspace + QStringLiteral("] "))
               + sCaption;
    return bPortable ? sCaption + QStringLiteral(" <Portable>") : sCaption;
}

void OpenWorkspaceList(TIniSettings &ini, const QString &sFileName)
{
    const QString sSection = QStringLiteral("General");
    try {
        ini.Init(sFileName, sSection, QString());
        return;
    } catch (const EVelqError &e) {
        const QString sBase = sFileName + QStringLiteral(".damaged-")
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        QString sAside = sBase;
        for (int n = 1; QFileInfo::exists(sAside); ++n)
            sAside = sBase + QStringLiteral("-%1").arg(n);
        if (!QFile::rename(sFileName, sAside))
            throw;
        ReportSettingsProblem(QStringLiteral("workspace list is damaged (%1): set aside as %2").arg(e.Message(), sAside));
    }
    ini.Init(sFileName, sSection, QString());
}

TWorkspaceList ReadWorkspaceList(TSettings &settings, bool bPortableDefault)
{
    TWorkspaceList list;
    list.bShowSelectForm = settings.ReadBool(QStringLiteral("ShowSelectForm"), true);
    list.bPortableMode = settings.ReadBool(QStringLiteral("PortableMode"), bPortableDefault);
    list.sWorkspace = settings.ReadString(QStringLiteral("Workspace"), QString());
    list.sUsingOrderList_Reg = settings.ReadString(QStringLiteral("UsingOrderList_Reg"), QString());
    list.sUsingOrderList_File = settings.ReadString(QStringLiteral("UsingOrderList_File"), QString());
    list.nOrder = settings.ReadInteger(QStringLiteral("Order"), 0);
    list.bStartup = settings.ReadBool(QStringLiteral("Startup"), false);
    return list;
}

void WriteWorkspaceList(TSettings &settings, const TWorkspaceList &list)
{
    settings.WriteBool(QStringLiteral("ShowSelectForm"), list.bShowSelectForm);
    settings.WriteBool(QStringLiteral("PortableMode"), list.bPortableMode);
    settings.WriteString(QStringLiteral("Workspace"), list.sWorkspace);
    settings.WriteString(QStringLiteral("UsingOrderList_Reg"), list.sUsingOrderList_Reg);
    settings.WriteString(QStringLiteral("UsingOrderList_File"), list.sUsingOrderList_File);
    settings.WriteInteger(QStringLiteral("Order"), list.nOrder);
    settings.WriteBool(QStringLiteral("Startup"), false);
}
