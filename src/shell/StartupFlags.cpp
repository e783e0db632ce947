/*
 * Turns the lines of flags.txt into the global encryption switches. LoadFlagsFile reads and splits
 * the text, then ApplyFlags looks up each switch by name and assigns it only when the value is on
 * that switch's list of accepted numbers. A lookup that yields nothing leaves the global as it
 * was, so one bad line does not affect the other switches.
 */
#include "shell/StartupFlags.h"

#include "core/AESCrypt.h"
#include "core/Crypt.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// The value of a key: the first line naming it, as a name=value list lookup.
QString ValueOf(const QStringList &ssLines, const QString &sName)
{
    for (const QString &sLine : ssLines) {
        const qsizetype nEq = sLine.indexOf(QLatin1Char('='));
        // nEq > 0 passes over lines without "=" and lines that begin with it. Only the first "="
        // splits: "a=b=c" gives "b=c".
        if (nEq > 0 && sLine.left(nEq).trimmed().compare(sName, Qt::CaseInsensitive) == 0)
            return sLine.mid(nEq + 1).trimmed();
    }
    return QString();
}

// The value as one of the accepted numbers; nullopt (logged) otherwise, and
// for an empty value nullopt without a log line.
std::optional<int> AcceptedValue(const QStringList &ssLines, const QString &sName, std::initializer_list<int> accepted)
{
    const QString sValue = ValueOf(ssLines, sName);
    if (sValue.isEmpty())
        return std::nullopt;
    bool bOk = false;
    const int nValue = sValue.toInt(&bOk);
    // "2x" fails in toInt; "3" converts but is not on the list for FileCryptVersion. Both end in
    // the log line below.
    if (bOk && std::find(accepted.begin(), accepted.end(), nValue) != accepted.end())
        return nValue;
    GlobalLogger().Write(QStringLiteral("flags.txt: invalid %1 value: %2").arg(sName, sValue));
    return std::nullopt;
}

} // namespace

void ApplyFlags(const QStringList &ssLines)
{
    if (const auto nMode = AcceptedValue(ssLines, QStringLiteral("CryptMode"), { cmRijndaelCBC, cmRijndaelCTR_HMAC }))
        CryptMode = TCryptMode(*nMode);
    if (const auto nKey2 = AcceptedValue(ssLines, QStringLiteral("UseInstallKey2"), { 0, 1 }))
        UseInstallKey2 = *nKey2 == 1;
    if (const auto nVersion = AcceptedValue(ssLines, QStringLiteral("FileCryptVersion"), { 1, 2 }))
        FileCryptVersion = *nVersion;
    GlobalLogger().Write(QStringLiteral("flags.txt: CryptMode=%1, UseInstallKey2=%2, FileCryptVersion=%3")
                             .arg(int(CryptMode))
                             .arg(UseInstallKey2 ? 1 : 0)
                             .arg(FileCryptVersion));
}

void LoadFlagsFile(const QString &sDir)
{
    const QString sFileName = sDir + QStringLiteral("/flags.txt");
    if (!QFileInfo::exists(sFileName))
        return;
    QStringList ssLines;
    try {
        QString sText = QString::fromUtf8(ReadFileBytes(sFileName));
        // A byte-order mark is not trimmed as a blank, so it would stay in the first line's name
        // and that key would not be found.
        if (sText.startsWith(QChar(0xFEFF)))
            sText.remove(0, 1);
        ssLines = SplitTextLines(sText);
    } catch (const EVelqError &e) {
        GlobalLogger().Write(QStringLiteral("flags.txt could not be loaded: ") + e.Message());
        return;
    }
    ApplyFlags(ssLines);
}
