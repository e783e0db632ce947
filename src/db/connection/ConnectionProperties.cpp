/*
 * Strips secrets from connection properties, judging by name. WithoutSecrets drops whole pairs,
 * then hands each remaining value to WithoutSecretPairs, which applies the same name test inside
 * values that are connection strings themselves.
 */
#include "db/connection/ConnectionProperties.h"

#include "db/connection/odbc/OdbcConnectionString.h"

#include <QStringList>

bool IsSecretPropertyName(const QString &sName)
{
    const QString sUpper = sName.trimmed().toUpper();
    static const QStringList kSecrets { QStringLiteral("PASSWORD"), QStringLiteral("PASS WORD"), QStringLiteral("PASS"),
        QStringLiteral("PWD"), QStringLiteral("PASSPHRASE"), QStringLiteral("PASS PHRASE"), QStringLiteral("VELQ") };
    // Short names such as "PWD" must match whole, while "PASSWORD" counts anywhere in the name.
    return kSecrets.contains(sUpper) || sUpper.contains(QLatin1String("PASSWORD"));
}

QString WithoutSecretPairs(const QString &sValue)
{
    QString sInner = sValue;
    const bool bQuoted = sInner.size() >= 2 && sInner.startsWith(u'"') && sInner.endsWith(u'"');
    // Inner quotes are undoubled before splitting and doubled again when the result is rebuilt.
    if (bQuoted)
        sInner = sInner.mid(1, sInner.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (!sInner.contains(u'='))
        return sValue;
    QStringList ssKept;
    bool bDropped = false;
    for (const QString &sItem : OdbcConnectionStringItems(sInner)) {
        const qsizetype nAt = sItem.indexOf(u'=');
        if (nAt > 0 && IsSecretPropertyName(sItem.left(nAt)))
            bDropped = true;
        else
            ssKept << sItem;
    }
    // With nothing dropped the original text is returned, not a rejoined copy that might differ
    // from it.
    if (!bDropped)
        return sValue;
    QString sResult = ssKept.join(u';');
    if (bQuoted)
        sResult = u'"' + sResult.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return sResult;
}

TConnectionPropertyList WithoutSecrets(const TConnectionPropertyList &Properties)
{
    TConnectionPropertyList result;
    for (const auto &[sName, sValue] : Properties)
        if (!IsSecretPropertyName(sName))
            result.append({ sName, WithoutSecretPairs(sValue) });
    return result;
}
