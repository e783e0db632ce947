/*
 * Picks the language of the program's texts and swaps in the matching Qt translation.
 * SelectUILanguage turns the environment's facts into a language identifier or an explicit code
 * and hands codes to a loader; LoadLangResource maps a code to a file beside the program, reads it
 * whole and installs it. The active translator and its bytes sit in one shared holder, which only
 * LoadLangResource and FreeLangResource touch.
 */
#include "shell/LangResource.h"

#include "core/Logger.h"
#include "core/SystemLocale.h"
#include "core/Utils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <array>
#include <memory>

namespace {

struct TLangAbbrev
{
    int nLangId;
    const char *pCode;
};

// The abbreviations the other platform gives the language identifiers that
// the locale table of the core library yields.
constexpr std::array kLangAbbrevs {
    TLangAbbrev { 1025, "ARA" }, TLangAbbrev { 1026, "BGR" }, TLangAbbrev { 1027, "CAT" },
    TLangAbbrev { 1028, "CHT" }, TLangAbbrev { 1029, "CSY" }, TLangAbbrev { 1030, "DAN" },
    TLangAbbrev { 1031, "DEU" }, TLangAbbrev { 1032, "ELL" }, TLangAbbrev { 1033, "ENU" },
    TLangAbbrev { 1035, "FIN" }, TLangAbbrev { 1036, "FRA" }, TLangAbbrev { 1037, "HEB" },
    TLangAbbrev { 1038, "HUN" }, TLangAbbrev { 1039, "ISL" }, TLangAbbrev { 1040, "ITA" },
    TLangAbbrev { 1041, "JPN" }, TLangAbbrev { 1042, "KOR" }, TLangAbbrev { 1043, "NLD" },
    TLangAbbrev { 1044, "NOR" }, TLangAbbrev { 1045, "PLK" }, TLangAbbrev { 1046, "PTB" },
    TLangAbbrev { 1048, "ROM" }, TLangAbbrev { 1049, "RUS" }, TLangAbbrev { 1050, "HRV" },
    TLangAbbrev { 1051, "SKY" }, TLangAbbrev { 1052, "SQI" }, TLangAbbrev { 1053, "SVE" },
    TLangAbbrev { 1054, "THA" }, TLangAbbrev { 1055, "TRK" }, TLangAbbrev { 1056, "URD" },
    TLangAbbrev { 1057, "IND" }, TLangAbbrev { 1058, "UKR" }, TLangAbbrev { 1059, "BEL" },
    TLangAbbrev { 1060, "SLV" }, TLangAbbrev { 1061, "ETI" }, TLangAbbrev { 1062, "LVI" },
    TLangAbbrev { 1063, "LTH" }, TLangAbbrev { 1065, "FAR" }, TLangAbbrev { 1066, "VIT" },
    TLangAbbrev { 1068, "AZE" }, TLangAbbrev { 1071, "MKI" }, TLangAbbrev { 1086, "MSL" },
    TLangAbbrev { 1087, "KKZ" }, TLangAbbrev { 1104, "MNN" }, TLangAbbrev { 2052, "CHS" },
    TLangAbbrev { 2055, "DES" }, TLangAbbrev { 2057, "ENG" }, TLangAbbrev { 2058, "ESM" },
    TLangAbbrev { 2070, "PTG" }, TLangAbbrev { 2074, "SRL" }, TLangAbbrev { 3076, "ZHH" },
    TLangAbbrev { 3079, "DEA" }, TLangAbbrev { 3081, "ENA" }, TLangAbbrev { 3082, "ESN" },
    TLangAbbrev { 3084, "FRC" }, TLangAbbrev { 3098, "SRB" }, TLangAbbrev { 4100, "ZHI" },
    TLangAbbrev { 4105, "ENC" }, TLangAbbrev { 5124, "ZHM" }, TLangAbbrev { 5146, "BSB" },
};

// The active translation and the bytes it reads from (a translator keeps no
// copy of its data).
struct TLangResource
{
    // Declared before the bytes, so the member-wise assignment in FreeLangResource deletes the
    // translator first and releases the buffer it reads from afterwards.
    std::unique_ptr<QTranslator> translator;
    QByteArray data;
};

TLangResource &LangResource()
{
    static TLangResource resource;
    return resource;
}

QString FirstOf(const QString &sList)
{
    // Returns in the first round: "en_GB:de" gives "en_GB", and ":de" gives "de" because empty
    // parts are skipped.
    for (const QString &sPart : sList.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        return sPart;
    return QString();
}

} // namespace

QString GetLocaleAbbrevLangName(int nLangId)
{
    for (const TLangAbbrev &abbrev : kLangAbbrevs) {
        if (abbrev.nLangId == nLangId)
            return QString::fromLatin1(abbrev.pCode);
    }
    return QString();
}

int LangIdOfLocaleName(const QString &sLocaleName)
{
    QString sName = sLocaleName;
    // Cuts at the first dot or at sign, so that only language and territory reach QLocale:
    // "de_DE.UTF-8" and "de_DE@euro" both become "de_DE".
    const qsizetype nCut = sName.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (nCut >= 0)
        sName.truncate(nCut);
    return LocaleIdOfLocale(QLocale(sName));
}

QString GetLangResourceFileName(const QString &sCode)
{
    const QString sProgram = GetProgramFileName();
    if (sProgram.isEmpty())
        return QString();
    const QFileInfo info(sProgram);
    // Only the last extension is dropped: "/opt/app/velq.exe" with the code "ENU" gives
    // "/opt/app/velq.ENU".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + sCode;
}

bool LoadLangResource(const QString &sCode)
{
    const QString sFileName = GetLangResourceFileName(sCode);
    if (sFileName.isEmpty() || !QFileInfo(sFileName).isFile())
        return false;
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Built in a local holder first, so a failed load leaves the active translation installed.
    TLangResource next;
    next.data = file.readAll();
    next.translator = std::make_unique<QTranslator>();
    if (!next.translator->load(reinterpret_cast<const uchar *>(next.data.constData()), int(next.data.size())))
        return false;
    FreeLangResource();
    TLangResource &current = LangResource();
    // Moving the byte array hands over its buffer without copying, so the address the translator
    // was loaded from stays valid in the shared holder.
    current = std::move(next);
    QCoreApplication::installTranslator(current.translator.get());
    return true;
}

void FreeLangResource()
{
    TLangResource &current = LangResource();
    // Unhooked from the application before the assignment below deletes it.
    if (current.translator)
        QCoreApplication::removeTranslator(current.translator.get());
    current = TLangResource();
}

TUILanguageFacts CurrentUILanguageFacts()
{
    TUILanguageFacts facts;
    QString sName = FirstOf(qEnvironmentVariable("LANGUAGE"));
    // A later variable is read only while the name is still empty, so one set to an empty text
    // counts as unset. Only LANGUAGE is a list and goes through FirstOf.
    for (const char *pVar : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (!sName.isEmpty())
            break;
        sName = qEnvironmentVariable(pVar);
    }
    facts.nUILanguage = LangIdOfLocaleName(sName);
    facts.nThreadLocale = GetSystemDefaultLCID();
    facts.sVelqLang = qEnvironmentVariable("Velq_LANG");
    return facts;
}

void SelectUILanguage(const TUILanguageFacts &facts, const std::function<bool(const QString &)> &fnLoad)
{
    int nWanted = facts.nUILanguage;
    QString sLang = facts.sVelqLang;
    // "0x409" is an identifier: its digits give 1033, which replaces the interface language and
    // later becomes "ENU". Other non-empty text is taken as a code and tried once, as it stands.
    if (sLang.startsWith(QStringLiteral("0x"))) {
        bool bOk = false;
        const int nLangId = sLang.mid(2).toInt(&bOk, 16);
        // A text that is no number must not end the program: it counts as unset.
        if (bOk)
            nWanted = nLangId;
        else
            GlobalLogger().WriteError(QStringLiteral("Velq_LANG: invalid language identifier: ") + sLang);
        // Cleared after a good and a bad number alike, so the branch for explicit codes is passed
        // over and nWanted decides.
        sLang.clear();
    }
    if (!sLang.isEmpty()) {
        fnLoad(sLang);
        return;
    }
    if (nWanted == facts.nThreadLocale)
        return;
    const QString sCode = GetLocaleAbbrevLangName(nWanted);
    if (sCode.isEmpty())
        return;
    // The second attempt uses the first two letters, so one file can serve several variants: "ENU"
    // and "ENG" both fall back to "EN".
    if (!fnLoad(sCode))
        fnLoad(sCode.left(2));
}

void SelectUILanguage()
{
    SelectUILanguage(CurrentUILanguageFacts(), [](const QString &sCode) { return LoadLangResource(sCode); });
}
