/*
 * Checks which language codes are tried for a translation, and in what order, given the UI
 * language, the thread locale and an override string. SelectUILanguage() gets its loader as a
 * callback, so the tests record the codes without loading anything. The other tests cover the
 * mapping from locale names to identifiers and abbreviations, and the module file name beside the
 * program.
 */
#include "shell/LangResource.h"

#include "core/Utils.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct TLanguageCase
{
    const char *pName;
    int nUILanguage;
    int nThreadLocale;
    const char *pVelqLang;
    QStringList ssTried;
};

// The codes the choice asks for; every load fails, so retries show.
QStringList Tried(const TUILanguageFacts &facts)
{
    QStringList ssTried;
    // Refusing each code makes the choice run through to its last fallback; accepting one would
    // end it there.
    SelectUILanguage(facts, [&](const QString &sCode) {
        ssTried << sCode;
        return false;
    });
    return ssTried;
}

} // namespace

TEST(LangResource, ChoosesTheCodesToTryInOrder)
{
    // The override 0x0409 is 1033, which differs from the locale 1041, so "ENU" and then the
    // shorter "EN" are tried. 0x0411 is 1041 itself and needs no translation. 0x7FFF has no
    // abbreviation, so there is no code to try.
    const TLanguageCase cases[] {
        { "unset, same language", 1041, 1041, "", {} },
        { "unset, English UI on a Japanese locale", 1033, 1041, "", { "ENU", "EN" } },
        { "hex id differing from both", 1041, 1041, "0x0409", { "ENU", "EN" } },
        { "hex id equal to the thread locale", 1033, 1041, "0x0411", {} },
        { "a code is tried alone", 1033, 1041, "DEU", { "DEU" } },
        { "upper-case X is a code", 1041, 1041, "0X0409", { "0X0409" } },
        { "no hex digits counts as unset", 1033, 1041, "0xZZ", { "ENU", "EN" } },
        { "an unknown identifier tries nothing", 1041, 1041, "0x7FFF", {} },
    };
    for (const TLanguageCase &c : cases) {
        const TUILanguageFacts facts { c.nUILanguage, c.nThreadLocale, QString::fromLatin1(c.pVelqLang) };
        EXPECT_EQ(Tried(facts), c.ssTried) << c.pName;
    }
}

TEST(LangResource, StopsAtTheFirstCodeThatLoads)
{
    QStringList ssTried;
    // 1031 differs from 1041, so codes are tried; the first, "DEU", is accepted and no shorter one
    // follows.
    SelectUILanguage({ 1031, 1041, QString() }, [&](const QString &sCode) {
        ssTried << sCode;
        return true;
    });
    EXPECT_EQ(ssTried, QStringList { QStringLiteral("DEU") });
}

TEST(LangResource, LocaleNamesGiveLanguageIdentifiers)
{
    EXPECT_EQ(LangIdOfLocaleName(QStringLiteral("en_US.UTF-8")), 1033);
    EXPECT_EQ(LangIdOfLocaleName(QStringLiteral("en_GB")), 2057);
    EXPECT_EQ(LangIdOfLocaleName(QStringLiteral("de_DE@euro")), 1031);
    EXPECT_EQ(LangIdOfLocaleName(QStringLiteral("ja_JP.UTF-8")), 1041);
    // A locale name without a language gives 1041, the Japanese identifier.
    EXPECT_EQ(LangIdOfLocaleName(QStringLiteral("C")), 1041);
    EXPECT_EQ(GetLocaleAbbrevLangName(1033), QStringLiteral("ENU"));
    EXPECT_EQ(GetLocaleAbbrevLangName(1041), QStringLiteral("JPN"));
    EXPECT_TRUE(GetLocaleAbbrevLangName(0x7FFF).isEmpty());
}

TEST(LangResource, ModulesLieBesideTheProgram)
{
    const QFileInfo program(GetProgramFileName());
    EXPECT_EQ(GetLangResourceFileName(QStringLiteral("ENU")),
              program.path() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ENU"));
    EXPECT_FALSE(LoadLangResource(QStringLiteral("NONE")));

    // A file that is no translation changes nothing.
    const QString sBad = GetLangResourceFileName(QStringLiteral("BAD"));
    QFile file(sBad);
    // The file has to lie in the program's own folder, where modules are looked for, so the test
    // needs write access there and removes the file afterwards.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a translation");
    file.close();
    EXPECT_FALSE(LoadLangResource(QStringLiteral("BAD")));
    QFile::remove(sBad);
}
