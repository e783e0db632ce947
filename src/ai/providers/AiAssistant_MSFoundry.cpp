/*
 * Adapts the OpenAI-style provider to Microsoft Foundry. The local variant asks the "foundry"
 * command for the service's port before each chat or listing and passes a copy of the settings
 * with a loopback URL to TAiService_OpenAI. The other variant sends its key in an "api-key" header
 * and lists no models.
 */
#include "ai/providers/AiAssistant_MSFoundry.h"

#include "ai/AiHttpClient.h"

namespace
{
const QString kPortError = QStringLiteral("ポート番号の取得に失敗しました。");
} // namespace

QString TAiService_MSFoundryLocal::ServiceName() const
{
    return QStringLiteral("MSFoundryLocal");
}

qint32 TAiService_MSFoundryLocal::PortFromStatus(const QString &sOutput)
{
    const qsizetype nScheme = sOutput.indexOf(QLatin1String("http://"));
    if (nScheme < 0)
        throw EAiError(kPortError);
    const QString sAfterScheme = sOutput.mid(nScheme + 7);
    const qsizetype nColon = sAfterScheme.indexOf(QLatin1Char(':'));
    if (nColon < 0)
        throw EAiError(kPortError);
    const QString sAfterColon = sAfterScheme.mid(nColon + 1);
    const qsizetype nSlash = sAfterColon.indexOf(QLatin1Char('/'));
    if (nSlash < 0)
        throw EAiError(kPortError);
    bool bOk = false;
    const qint32 nPort = sAfterColon.left(nSlash).toInt(&bOk);
    // Only a port the address can carry.
    if (!bOk || nPort < 1 || nPort > 65535)
        throw EAiError(kPortError);
    return nPort;
}

qint32 TAiService_MSFoundryLocal::GetServicePort() const
{
    QString sOutput;
    if (RunCommand(QStringLiteral("foundry"), { QStringLiteral("service"), QStringLiteral("status") }, sOutput) != 0)
        throw EAiError(kPortError);
    return PortFromStatus(sOutput);
}

// Works on a copy, so the caller's settings keep their URL. The port is looked up each time, so a
// service restarted on another port is still found. Only the port comes from the command's output;
// the host is fixed.
TAiParam TAiService_MSFoundryLocal::LocalParam(const TAiParam &Param) const
{
    TAiParam local = Param;
    local.m_sUrl = QStringLiteral("http://127.0.0.1:%1/v1").arg(GetServicePort());
    return local;
}

TAiServiceResponse TAiService_MSFoundryLocal::_ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                                            const TAiExecuteProgressEvent &ProgressEvent)
{
    return TAiService_OpenAI::_ChatInternal(Messages, LocalParam(Param), ProgressEvent);
}

void TAiService_MSFoundryLocal::ListModels(const TAiParam &Param, QStringList &ssModels)
{
    TAiService_OpenAI::ListModels(LocalParam(Param), ssModels);
}

QString TAiService_MSFoundry::ServiceName() const
{
    return QStringLiteral("MSFoundry");
}

void TAiService_MSFoundry::ListModels(const TAiParam &, QStringList &ssModels)
{
    // The deployment name is typed by the user: there is nothing to ask.
    ssModels.clear();
}

void TAiService_MSFoundry::ApplyAuthentication(TAiHttpClient &Client, QJsonObject *, const TAiParam &Param)
{
    if (!Param.m_sApiKey.isEmpty())
        Client.SetSecretHeader("api-key", Param.m_sApiKey.toUtf8());
}
