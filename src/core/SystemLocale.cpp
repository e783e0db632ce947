/*
 * Maps a locale to two numbers, a locale id and a legacy code page, by searching a fixed table.
 * The public functions are thin: two take a locale, two pass the default QLocale to those, and
 * each call ends in FactsOf, which does the choosing. FactsOf settles the languages that need
 * special care, then scans the table, then falls back to a fixed pair, so a lookup has an answer
 * for every locale. No result is cached, so a changed default locale shows in the next call.
 */
#include "core/SystemLocale.h"

#include <array>

namespace {

// Serves both as a table row and as the result of a lookup. In a result the territory is that of
// the matching row, not of the locale asked about, so it can be AnyTerritory even for a locale
// that names a country.
struct TLocaleFacts
{
    QLocale::Language language;
    QLocale::Territory territory; // AnyTerritory: the language's usual one
    int nLocaleId;
    int nCodePage;
};

// First match wins, so territory-specific rows stand before the language's
// general row.
constexpr std::array kLocaleFacts {
    TLocaleFacts { QLocale::Japanese, QLocale::AnyTerritory, 1041, 932 },
    TLocaleFacts { QLocale::Chinese, QLocale::Taiwan, 1028, 950 },
    TLocaleFacts { QLocale::Chinese, QLocale::HongKong, 3076, 950 },
    TLocaleFacts { QLocale::Chinese, QLocale::Macao, 5124, 950 },
    TLocaleFacts { QLocale::Chinese, QLocale::Singapore, 4100, 936 },
    TLocaleFacts { QLocale::Chinese, QLocale::AnyTerritory, 2052, 936 },
    TLocaleFacts { QLocale::Korean, QLocale::AnyTerritory, 1042, 949 },
    TLocaleFacts { QLocale::English, QLocale::UnitedKingdom, 2057, 1252 },
    TLocaleFacts { QLocale::English, QLocale::Australia, 3081, 1252 },
    TLocaleFacts { QLocale::English, QLocale::Canada, 4105, 1252 },
    TLocaleFacts { QLocale::English, QLocale::AnyTerritory, 1033, 1252 },
    TLocaleFacts { QLocale::German, QLocale::Switzerland, 2055, 1252 },
    TLocaleFacts { QLocale::German, QLocale::Austria, 3079, 1252 },
    TLocaleFacts { QLocale::German, QLocale::AnyTerritory, 1031, 1252 },
    TLocaleFacts { QLocale::French, QLocale::Canada, 3084, 1252 },
    TLocaleFacts { QLocale::French, QLocale::AnyTerritory, 1036, 1252 },
    TLocaleFacts { QLocale::Spanish, QLocale::Mexico, 2058, 1252 },
    TLocaleFacts { QLocale::Spanish, QLocale::AnyTerritory, 3082, 1252 },
    TLocaleFacts { QLocale::Portuguese, QLocale::Portugal, 2070, 1252 },
    TLocaleFacts { QLocale::Portuguese, QLocale::AnyTerritory, 1046, 1252 },
    TLocaleFacts { QLocale::Italian, QLocale::AnyTerritory, 1040, 1252 },
    TLocaleFacts { QLocale::Dutch, QLocale::AnyTerritory, 1043, 1252 },
    TLocaleFacts { QLocale::Swedish, QLocale::AnyTerritory, 1053, 1252 },
    TLocaleFacts { QLocale::Danish, QLocale::AnyTerritory, 1030, 1252 },
    TLocaleFacts { QLocale::Finnish, QLocale::AnyTerritory, 1035, 1252 },
    TLocaleFacts { QLocale::NorwegianBokmal, QLocale::AnyTerritory, 1044, 1252 },
    TLocaleFacts { QLocale::Icelandic, QLocale::AnyTerritory, 1039, 1252 },
    TLocaleFacts { QLocale::Catalan, QLocale::AnyTerritory, 1027, 1252 },
    TLocaleFacts { QLocale::Indonesian, QLocale::AnyTerritory, 1057, 1252 },
    TLocaleFacts { QLocale::Malay, QLocale::AnyTerritory, 1086, 1252 },
    TLocaleFacts { QLocale::Polish, QLocale::AnyTerritory, 1045, 1250 },
    TLocaleFacts { QLocale::Czech, QLocale::AnyTerritory, 1029, 1250 },
    TLocaleFacts { QLocale::Slovak, QLocale::AnyTerritory, 1051, 1250 },
    TLocaleFacts { QLocale::Hungarian, QLocale::AnyTerritory, 1038, 1250 },
    TLocaleFacts { QLocale::Romanian, QLocale::AnyTerritory, 1048, 1250 },
    TLocaleFacts { QLocale::Croatian, QLocale::AnyTerritory, 1050, 1250 },
    TLocaleFacts { QLocale::Slovenian, QLocale::AnyTerritory, 1060, 1250 },
    TLocaleFacts { QLocale::Albanian, QLocale::AnyTerritory, 1052, 1250 },
    TLocaleFacts { QLocale::Bosnian, QLocale::AnyTerritory, 5146, 1250 },
    TLocaleFacts { QLocale::Russian, QLocale::AnyTerritory, 1049, 1251 },
    TLocaleFacts { QLocale::Ukrainian, QLocale::AnyTerritory, 1058, 1251 },
    TLocaleFacts { QLocale::Belarusian, QLocale::AnyTerritory, 1059, 1251 },
    TLocaleFacts { QLocale::Bulgarian, QLocale::AnyTerritory, 1026, 1251 },
    TLocaleFacts { QLocale::Macedonian, QLocale::AnyTerritory, 1071, 1251 },
    TLocaleFacts { QLocale::Kazakh, QLocale::AnyTerritory, 1087, 1251 },
    TLocaleFacts { QLocale::Mongolian, QLocale::AnyTerritory, 1104, 1251 },
    TLocaleFacts { QLocale::Greek, QLocale::AnyTerritory, 1032, 1253 },
    TLocaleFacts { QLocale::Turkish, QLocale::AnyTerritory, 1055, 1254 },
    TLocaleFacts { QLocale::Azerbaijani, QLocale::AnyTerritory, 1068, 1254 },
    TLocaleFacts { QLocale::Hebrew, QLocale::AnyTerritory, 1037, 1255 },
    TLocaleFacts { QLocale::Arabic, QLocale::AnyTerritory, 1025, 1256 },
    TLocaleFacts { QLocale::Persian, QLocale::AnyTerritory, 1065, 1256 },
    TLocaleFacts { QLocale::Urdu, QLocale::AnyTerritory, 1056, 1256 },
    TLocaleFacts { QLocale::Estonian, QLocale::AnyTerritory, 1061, 1257 },
    TLocaleFacts { QLocale::Latvian, QLocale::AnyTerritory, 1062, 1257 },
    TLocaleFacts { QLocale::Lithuanian, QLocale::AnyTerritory, 1063, 1257 },
    TLocaleFacts { QLocale::Vietnamese, QLocale::AnyTerritory, 1066, 1258 },
    TLocaleFacts { QLocale::Thai, QLocale::AnyTerritory, 1054, 874 },
};

// For German in Austria the scan passes the Swiss row, whose territory differs, and stops at the
// Austrian one with 3079 and 1252. German in Germany passes both and takes the general row with
// 1031.
TLocaleFacts FactsOf(const QLocale &locale)
{
    QLocale::Language language = locale.language();
    // Only the language is replaced; the territory test below still reads the locale itself. The
    // Japanese row accepts any territory, so such a locale gets 1041 and 932.
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        language = QLocale::Japanese;
    // Serbian follows its script: Latin text uses the Central European page.
    if (language == QLocale::Serbian)
        return locale.script() == QLocale::LatinScript ? TLocaleFacts { language, QLocale::AnyTerritory, 2074, 1250 }
                                                       : TLocaleFacts { language, QLocale::AnyTerritory, 3098, 1251 };
    // If the general Chinese row came first, a Taiwan locale would get 2052 and 936 from it
    // instead of 1028 and 950.
    for (const TLocaleFacts &facts : kLocaleFacts) {
        if (facts.language == language
            && (facts.territory == QLocale::AnyTerritory || facts.territory == locale.territory()))
            return facts;
    }
    // A language without a row, such as Hindi, keeps its own language value here but gets the same
    // numbers as general English.
    return { language, QLocale::AnyTerritory, 1033, 1252 };
}

} // namespace

int AnsiCodePageOfLocale(const QLocale &locale)
{
    return FactsOf(locale).nCodePage;
}

int LocaleIdOfLocale(const QLocale &locale)
{
    return FactsOf(locale).nLocaleId;
}

// QLocale() is the application's default locale, which QLocale::setDefault can change, so a caller
// that stores the result keeps the old value.
int GetACP()
{
    return AnsiCodePageOfLocale(QLocale());
}

// Reads the default locale anew, separately from GetACP. Code that needs both numbers to describe
// one locale can pass the same QLocale to the two functions above.
int GetSystemDefaultLCID()
{
    return LocaleIdOfLocale(QLocale());
}
