#include "shell/StartupChoice.h"

#include "core/VelqError.h"

#include <QDir>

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
