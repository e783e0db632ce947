/*
 * Turns version texts into keys that compare as plain strings, and uses them to pick an update
 * entry out of a page's text. FindNewerVersion selects the entry by VersionBuildKey, compares two
 * VersionId keys and then checks the address. A malformed number leaves HexItem as EConvertError,
 * which FindNewerVersion logs and answers with an empty result.
 */
#include "core/VersionId.h"

#include "core/DelimitedText.h"
#include "core/Logger.h"
#include "core/VelqError.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// An item as at least four upper-case hexadecimal digits; a negative number
// in its 32-bit two's complement.
QString HexItem(const QStringList &items, qsizetype nIndex, const QString &sVersion)
{
    bool bOk = false;
    const int nValue = nIndex < items.size() ? items.at(nIndex).toInt(&bOk, 10) : 0;
    // A missing item leaves bOk false, so it raises just like one that is not a number.
    if (!bOk)
        throw EConvertError(QStringLiteral("'%1' is not a valid version").arg(sVersion));
    // The zero padding makes text order match number order up to 65535: 22 gives "0016" and 38
    // gives "0026".
    return QString::number(quint32(nValue), 16).toUpper().rightJustified(4, u'0');
}

} // namespace

QString VersionId(const QString &sVersion)
{
    const QStringList items = ReadDelimitedText(sVersion, u'.', false);
    QString sKey;
    for (int i = 0; i < 3; ++i)
        sKey += HexItem(items, i, sVersion) + u'.';
    if (items.size() > 3) {
        if (items.at(3) == QLatin1String("beta"))
            sKey += QStringLiteral("10.") + HexItem(items, 4, sVersion);
        else if (items.at(3) == QLatin1String("release") && items.value(4) == QLatin1String("candidate"))
            sKey += QStringLiteral("20.") + HexItem(items, 5, sVersion);
    } else if (items.size() == 3) {
        sKey += QStringLiteral("30.0000");
    }
    return sKey;
}

QString VersionBuildKey(const QString &sCurrentVersion)
{
    const bool bPreRelease = sCurrentVersion.contains(QLatin1String("beta"))
                             || sCurrentVersion.contains(QLatin1String("release candidate"));
    return bPreRelease ? QStringLiteral("X64BETA") : QStringLiteral("X64");
}

TNewerVersion FindNewerVersion(const QString &sPage, const QString &sCurrentVersion)
{
    // Dropping 8 characters removes "Version" and the one character after it.
    const QString sCurrent
        = sCurrentVersion.startsWith(QLatin1String("Version")) ? sCurrentVersion.mid(8) : sCurrentVersion;
    const QString sBuildKey = VersionBuildKey(sCurrent);
    // CR LF comes first in the pattern so that the pair counts as one break.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString &sLine : sPage.split(lineBreaks)) {
        if (!sLine.startsWith(u'@'))
            continue;
        QStringList fields = ReadDelimitedText(sLine.mid(1), u',', true);
        for (QString &sField : fields)
            sField = sField.trimmed();
        if (fields.size() < 3 || fields.at(0) != sBuildKey)
            continue;
        try {
            // Equal keys count as not newer. Both conversions stand inside the try, so a malformed
            // running version also ends the search quietly.
            if (VersionId(sCurrent) >= VersionId(fields.at(1)))
                return {};
        } catch (const EConvertError &e) {
            GlobalLogger().WriteError(QStringLiteral("Version check: ") + e.Message());
            return {};
        }
        // Strict mode rejects a malformed address instead of repairing it; QUrl gives the scheme
        // in lower case, so the comparison is exact.
        const QUrl url(fields.at(2), QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
            GlobalLogger().WriteError(QStringLiteral("Version check: a download address that is not https is ignored: ")
                                      + fields.at(2));
            return {};
        }
        return { fields.at(1), fields.at(2) };
    }
    return {};
}
