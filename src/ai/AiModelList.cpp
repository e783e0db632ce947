/*
 * Keeps the model names of a service in the settings store and turns the list to and from one line
 * of text. Fetch asks the registered service and returns the sorted names without storing them; a
 * caller that wants them cached passes them on to Save, and Load reads them back. Save and Load
 * share CacheKey and the value name, and depend on FromCommaText reading back exactly what
 * ToCommaText wrote.
 */
#include "ai/AiModelList.h"

#include "ai/AiAssistant.h"
#include "core/Utils.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include <QCryptographicHash>

namespace AiModelList {

namespace {

const QString kModels = QStringLiteral("models");

bool NeedsQuotes(const QString &sName)
{
    // An empty name is written as a pair of quotes; without them a list of one empty name would
    // read back as an empty list.
    if (sName.isEmpty())
        return true;
    for (const QChar c : sName)
        if (c.unicode() <= u' ' || c == u',' || c == u'"')
            return true;
    return false;
}

} // namespace

QString CacheKey(const QString &sService, const QString &sUrl)
{
    // The URL is hashed as typed, so the same address with and without a closing slash gets two
    // keys. The digest holds no backslash that could split the key further.
    QString sKey = QStringLiteral("AiAssistant\\services\\") + sService;
    if (!sUrl.isEmpty())
        sKey += u'\\'
            + QString::fromLatin1(QCryptographicHash::hash(sUrl.toUtf8(), QCryptographicHash::Sha256).toHex());
    return sKey;
}

QStringList Load(const QString &sService, const QString &sUrl)
{
    const std::unique_ptr<TSettings> settings = CreateSettings(SettingsHost().m_sSettingsRoot + CacheKey(sService, sUrl));
    return FromCommaText(settings->ReadString(kModels, QString()));
}

void Save(const QString &sService, const QString &sUrl, const QStringList &ssModels)
{
    const std::unique_ptr<TSettings> settings = CreateSettings(SettingsHost().m_sSettingsRoot + CacheKey(sService, sUrl));
    settings->WriteString(kModels, ToCommaText(ssModels));
}

QStringList Fetch(const QString &sService, const QString &sApiKey, const QString &sUrl)
{
    QStringList ssModels;
    const std::shared_ptr<TAiService> service = TAiServiceManager::Get(sService);
    if (!service)
        return ssModels;
    TAiParam param;
    param.m_sApiKey = sApiKey;
    param.m_sUrl = sUrl;
    service->ListModels(param, ssModels);
    SortStringsNatural(ssModels);
    return ssModels;
}

QString ToCommaText(const QStringList &ssNames)
{
    QStringList parts;
    for (const QString &sName : ssNames)
        parts << (NeedsQuotes(sName) ? u'"' + QString(sName).replace(u'"', QStringLiteral("\"\"")) + u'"' : sName);
    return parts.join(u',');
}

QStringList FromCommaText(const QString &sText)
{
    QStringList names;
    qsizetype i = 0;
    const qsizetype n = sText.size();
    while (i < n) {
        QString sName;
        if (sText.at(i) == u'"') {
            for (++i; i < n; ++i) {
                if (sText.at(i) == u'"') {
                    // Inside quotes a doubled quote stands for one quote and the name goes on; a
                    // single one ends it. The text "a""b",c gives a"b and c.
                    if (i + 1 < n && sText.at(i + 1) == u'"') {
                        sName += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                sName += sText.at(i);
            }
            // Whatever stands between the closing quote and the next comma is dropped.
            while (i < n && sText.at(i) != u',')
                ++i;
        } else {
            const qsizetype nComma = sText.indexOf(u',', i);
            const qsizetype nEnd = nComma < 0 ? n : nComma;
            sName = sText.mid(i, nEnd - i);
            i = nEnd;
        }
        names << sName;
        // A comma at the very end adds no name: "a," gives one name, while "a,,b" gives three with
        // an empty one in the middle.
        ++i; // past the comma
    }
    return names;
}

} // namespace AiModelList
