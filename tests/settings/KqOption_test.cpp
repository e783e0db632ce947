/*
 * Checks how TKqOption loads, repairs, migrates, saves and resets the program options in the
 * settings store. Tests put raw values below the Option key with Store or StoreOnly, load an
 * object and then compare its fields or the stored names and values. The table from OptionKeys
 * drives the checks that must cover every stored option, so a new entry there is tested without
 * further code. A stored _FixIndex of 3 means that the one-time corrections are done; without it a
 * load runs them and saves everything, which would blur what a test wants to see.
 */
#include "SettingsFixture.h"
#include "settings/KqOption.h"
#include "settings/OptionKeys.h"

#include <QRegularExpression>
#include <QSet>
#include <QVariant>

#include <functional>

namespace {

// Sets the locale for one test and restores it.
class TLocaleScope
{
public:
    // Changes the default that later QLocale objects take, so the scope has to begin before the
    // options are loaded.
    explicit TLocaleScope(const char *sLocale) { QLocale::setDefault(QLocale(QString::fromLatin1(sLocale))); }
    ~TLocaleScope() { QLocale::setDefault(m_Old); }

private:
    // Filled before the constructor body runs: a default-constructed QLocale takes the current
    // default, which here is still the old one.
    QLocale m_Old;
};

using TStored = QList<QPair<QString, QVariant>>;

class OptionTest : public SettingsTest
{
protected:
    // Writes values below "Option": ints as integers, bools as Booleans, texts as strings.
    static void Store(const TStored &Values)
    {
        auto pSettings = CreateSettings(Root() + QStringLiteral("Option"));
        for (const auto &[sName, Value] : Values) {
            // The type of the QVariant picks the write call. A value meant as a number must
            // therefore be an int, since any other type ends up as text.
            if (Value.typeId() == QMetaType::Bool)
                pSettings->WriteBool(sName, Value.toBool());
            else if (Value.typeId() == QMetaType::Int)
                pSettings->WriteInteger(sName, Value.toInt());
            else
                pSettings->WriteString(sName, Value.toString());
        }
        pSettings->CloseKey();
    }

    // A store holding only these values, its one-time corrections done.
    static void StoreOnly(TStored Values)
    {
        // Clears what earlier cases of the same test have stored, so no older key can affect the
        // migration being checked.
        TKqOption::ResetAll();
        // With this mark a load leaves the corrections out and does not save on their account, so
        // the store stays as the test set it up.
        Values.append({ QStringLiteral("_FixIndex"), 3 });
        Store(Values);
    }

    // Opens a new store on each call, so the tests see what has been stored and not the state of
    // an option object.
    static std::unique_ptr<TSettings> Stored() { return CreateSettings(Root() + QStringLiteral("Option")); }

    static QStringList StoredNames()
    {
        QStringList ss;
        Stored()->GetValueNames(ss);
        return ss;
    }

    // Goes through the table by key name, so one case table can check integer, Boolean and
    // enumeration fields alike.
    static qint32 Field(const TKqOption &Option, const char *sKey) { return FindOptionKey(sKey).GetInt(Option); }
};

QSet<QString> StoredKeyNames()
{
    QSet<QString> Names;
    for (const TOptionKey &Key : OptionKeys()) {
        // Entries with another use are left out, since saving does not write them.
        if (Key.Use == ouStored)
            Names.insert(Key.Name().toCaseFolded());
    }
    return Names;
}

// Folding merges names that differ only in letter case, so a comparison of such sets cannot show
// duplicates of that kind.
QSet<QString> Folded(const QStringList &ss)
{
    QSet<QString> Names;
    for (const QString &s : ss)
        Names.insert(s.toCaseFolded());
    return Names;
}

} // namespace

TEST_F(OptionTest, EmptyStoreLoadsDefaultsAndTheCorrectionsSaveEveryKeyOnce)
{
    // The default for the Oracle client language depends on the locale, so it is fixed here to get
    // a known result.
    const TLocaleScope Locale("ja_JP.UTF-8");
    TKqOption Option;
    Option.LoadOption();

    EXPECT_EQ(Option.GenThemeColorIndex3, 6);
    EXPECT_EQ(Option.SqlHistoryMode, shmAll);
    // The store was empty, so the corrections ran during the load and raised the index from
    // nothing to 3.
    EXPECT_EQ(Option.FixIndex, 3);
    // Zero and not -1, because the load ended with a save, and saving sets the count from the
    // length of the list.
    EXPECT_EQ(Option.AiPersonaCount, 0);
    EXPECT_EQ(Option.AiEmbeddingCount, 0);
    EXPECT_TRUE(Option.AiPersonaList.empty());
    EXPECT_EQ(Option.GenFormFontName, QStringLiteral("Segoe UI"));
    EXPECT_EQ(Option.GenGridFontName, QStringLiteral("Segoe UI"));
    EXPECT_EQ(Option.GenGridFontSize, 9);
    EXPECT_EQ(Option.GenFormFontCharset, 1);
    EXPECT_EQ(Option.SqlEditorFontName, QStringLiteral("Consolas"));
    EXPECT_EQ(Option.SqlEditorFontSize, 12);
    EXPECT_EQ(Option.DBOutputNullString, QStringLiteral("« NULL »"));
    EXPECT_EQ(Option.TableCommentSeparatorRegExText, QStringLiteral("(.*)\\((.*)\\)"));
    // Several parameters share one text, parted by a carriage return.
    EXPECT_EQ(Option.OracleSessionParams, QStringLiteral("NLS_DATE_FORMAT=\rNLS_TIME_FORMAT="));
    EXPECT_EQ(Option.OracleNlsLang, QStringLiteral("JAPANESE_JAPAN.JA16SJIS"));
    EXPECT_EQ(Option.SqlEditorKeywordBgColor, clNone);
    EXPECT_EQ(Option.DBBooleanStyle, bsCheckBox);
    EXPECT_TRUE(Option.IEPopupLoadDialog);
    EXPECT_FALSE(Option.GenEnableBCD);

    // Every key of the table, and nothing else: no older key, no ExtraOption.
    const QStringList ssNames = StoredNames();
    // The number is checked next to the set, because the folded set would hide a key written twice
    // in different letter case. It has to change when a stored key is added or removed.
    EXPECT_EQ(ssNames.size(), 232);
    EXPECT_EQ(Folded(ssNames), StoredKeyNames());
}

// Gives the fields values that differ from their defaults, saves them and loads them into a second
// object. A field that is not saved or not read would show its default there.
TEST_F(OptionTest, EveryFieldSurvivesSaveAndLoad)
{
    TKqOption Saved;
    Saved.LoadOption();
    for (const TOptionKey &Key : OptionKeys()) {
        if (Key.Use != ouStored)
            continue;
        if (Key.Type == otString) {
            // The key name in the text reveals two options that swap places; the Japanese letters,
            // line break and quotes test the encoding.
            Saved.*Key.pString = QStringLiteral("v-%1 日本\n\"x\"").arg(Key.Name());
        } else if (Key.Type == otBool) {
            Key.SetInt(Saved, Key.nDefault == 0 ? 1 : 0);
        } else {
            // Counted in 64 bits, because the range of a full 32-bit option has 2^32 values and
            // would overflow qint32.
            const qint64 nSpan = qint64(Key.nMax) - Key.nMin + 1;
            // Takes the value after the default and wraps at the end of the range. With range 0 to
            // 2 and default 2 this is 0 + (2 - 0 + 1) % 3 = 0; with default 0 it is 1.
            Key.SetInt(Saved, static_cast<qint32>(Key.nMin + (qint64(Key.nDefault) - Key.nMin + 1) % nSpan));
        }
    }
    // The loop has changed this field too. Any lower index would make the next load run the
    // corrections and alter the values to be compared.
    Saved.FixIndex = 3;
    Saved.SaveOption();

    TKqOption Loaded;
    Loaded.LoadOption();
    for (const TOptionKey &Key : OptionKeys()) {
        if (Key.Use != ouStored)
            continue;
        // Names the option in a failure message, since all of them share the two checks below.
        SCOPED_TRACE(Key.sName);
        if (Key.Type == otString)
            EXPECT_EQ(Loaded.*Key.pString, Saved.*Key.pString);
        else
            EXPECT_EQ(Key.GetInt(Loaded), Key.GetInt(Saved));
    }
}

// Each case stores one or two raw values and names the field that must result, which is often a
// field of another, newer key.
TEST_F(OptionTest, OlderKeysMigrateAndOutOfRangeValuesLoadAsDefaults)
{
    struct TCase
    {
        TStored Values;
        const char *sKey;
        qint32 nExpected;
    };
    // The same 32 bits as 0xF0000007: 0xF0000000 is -268435456, and 7 more gives -268435449. The
    // case that uses it thus expects the very number that was stored.
    const int kBelowRange = -268435449;
    // A newer key beats an older one: GenThemeColorIndex3 with 31 wins over GenThemeColorIndex2
    // with 4, which alone gives 5. A stored SqlHistoryMode of 0 likewise wins over SqlHistDMLOnly.
    // For GenTabUseIndexCount 10 is still accepted, while 11 falls back to the default 7 and is
    // not cut to 10. A negative SqlTimeout is kept. A form font size without a grid font size
    // serves for both.
    const TCase Cases[] = {
        { { { QStringLiteral("GenThemeColorIndex2"), 4 } }, "GenThemeColorIndex3", 5 },
        { { { QStringLiteral("GenThemeColorIndex2"), 0 } }, "GenThemeColorIndex3", 0 },
        { { { QStringLiteral("GenThemeColorIndex"), 2 } }, "GenThemeColorIndex3", 5 },
        { { { QStringLiteral("GenThemeColorIndex3"), 31 }, { QStringLiteral("GenThemeColorIndex2"), 4 } },
            "GenThemeColorIndex3", 31 },
        { { { QStringLiteral("GenTabUseIndexCount"), 11 } }, "GenTabUseIndexCount", 7 },
        { { { QStringLiteral("GenTabUseIndexCount"), 10 } }, "GenTabUseIndexCount", 10 },
        { { { QStringLiteral("McpSqlPermission"), 3 } }, "McpSqlPermission", mspNone },
        { { { QStringLiteral("SqlRunOption"), 4 } }, "SqlRunOption", roCaretPos },
        { { { QStringLiteral("SqlTimeout"), -5 } }, "SqlTimeout", -5 },
        { { { QStringLiteral("SqlHistDMLOnly"), true } }, "SqlHistoryMode", shmDMLOnly },
        { { { QStringLiteral("SqlHistDMLOnly"), true }, { QStringLiteral("SqlHistoryMode"), 0 } }, "SqlHistoryMode",
            shmNone },
        { { { QStringLiteral("SqlFormatCommmaPosition"), 1 } }, "SqlFormatAndOrPosition", scpAfter },
        { { { QStringLiteral("SqlFormatCaseIdentifer"), 3 } }, "SqlFormatCaseIdentifier", sfcNoproc },
        { { { QStringLiteral("TableCommentSeparator"), kBelowRange } }, "TableCommentSeparator",
            static_cast<qint32>(0xF0000007u) },
        { { { QStringLiteral("DBBooleanStyle"), 9 } }, "DBBooleanStyle", bsCheckBox },
        { { { QStringLiteral("GenFormFontSize"), 11 } }, "GenGridFontSize", 11 },
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Values.first().first.toStdString());
        StoreOnly(Case.Values);
        TKqOption Option;
        Option.LoadOption();
        EXPECT_EQ(Field(Option, Case.sKey), Case.nExpected);
    }
}

TEST_F(OptionTest, MisspelledIdentifierCaseMigratesAndIsNeverWritten)
{
    StoreOnly({ { QStringLiteral("SqlFormatCaseIdentifer"), 1 } });
    TKqOption Option;
    Option.LoadOption();
    EXPECT_EQ(Option.SqlFormatCaseIdentifier, sfcUpperCase);
    Option.SqlFormatCaseIdentifier = sfcLowerCase;
    Option.SaveOption();
    EXPECT_EQ(Stored()->ReadInteger(QStringLiteral("SqlFormatCaseIdentifier")), sfcLowerCase);
    // The save left the misspelled key alone: it still has the old 1, while the correct key has
    // the new value.
    EXPECT_EQ(Stored()->ReadInteger(QStringLiteral("SqlFormatCaseIdentifer")), 1);
}

// A stored asterisk asks for the language to be worked out from the locale. The result replaces it
// in the store, so a later change of locale no longer matters.
TEST_F(OptionTest, OracleClientLanguageResolvesOnceFromTheLocale)
{
    const struct
    {
        const char *sLocale;
        QString sExpected;
    } Cases[] = {
        { "ja_JP.UTF-8", QStringLiteral("JAPANESE_JAPAN.JA16SJIS") },
        { "en_GB.UTF-8", QStringLiteral("ENGLISH_UNITED KINGDOM.WE8MSWIN1252") },
        { "es_ES.UTF-8", QStringLiteral("SPANISH_SPAIN.WE8MSWIN1252") },
        { "sl_SI", QString() },
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.sLocale);
        const TLocaleScope Locale(Case.sLocale);
        // The corrections are marked as done, so a changed value in the store comes from resolving
        // the asterisk and not from the save after them.
        StoreOnly({ { QStringLiteral("OracleNlsLang"), QStringLiteral("*") } });
        TKqOption Option;
        Option.LoadOption();
        EXPECT_EQ(Option.OracleNlsLang, Case.sExpected);
        auto pStored = Stored();
        // For the last locale there is no match and the result is empty. The type check shows that
        // this empty text is really stored in place of the asterisk.
        EXPECT_EQ(pStored->GetDataType(QStringLiteral("OracleNlsLang")), rdString);
        EXPECT_EQ(pStored->ReadString(QStringLiteral("OracleNlsLang")), Case.sExpected);
    }
}

TEST_F(OptionTest, OneTimeCorrectionsRunOnceAndSave)
{
    const TStored Setup = { { QStringLiteral("MySQLTextToString"), true },
        { QStringLiteral("DBShowFocusMarker"), true }, { QStringLiteral("SqlEditorUseLigature"), true } };
    struct TCase
    {
        // An invalid QVariant stands for a store without _FixIndex, which a plain integer could
        // not express.
        QVariant FixIndex;
        QString sFont;
        bool bMySqlText, bFocusMarker, bLigature;
    };
    // With no index all three switches are turned off. With index 2 and the font name in lower
    // case they all stay on, yet the index still rises to 3. With index 3 nothing is touched.
    const TCase Cases[] = {
        { QVariant(), QStringLiteral("Consolas"), false, false, false },
        { 2, QStringLiteral("consolas"), true, true, true },
        { 3, QStringLiteral("Consolas"), true, true, true },
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.FixIndex.toString().toStdString());
        // StoreOnly cannot be used here, as it would add the index 3 itself and so skip the
        // corrections.
        TKqOption::ResetAll();
        TStored Values = Setup;
        Values.append({ QStringLiteral("SqlEditorFontName"), Case.sFont });
        if (Case.FixIndex.isValid())
            Values.append({ QStringLiteral("_FixIndex"), Case.FixIndex.toInt() });
        Store(Values);
        TKqOption Option;
        Option.LoadOption();
        EXPECT_EQ(Option.MySQLTextToString, Case.bMySqlText);
        EXPECT_EQ(Option.DBShowFocusMarker, Case.bFocusMarker);
        EXPECT_EQ(Option.SqlEditorUseLigature, Case.bLigature);
        EXPECT_EQ(Option.FixIndex, 3);
        // No SaveOption was called, so these values prove that the load saved its corrections.
        EXPECT_EQ(Stored()->ReadInteger(QStringLiteral("_FixIndex")), 3);
        EXPECT_EQ(Stored()->ReadBool(QStringLiteral("SqlEditorUseLigature")), Case.bLigature);
    }
}

TEST_F(OptionTest, SingleAssistantKeysBecomeOnePersona)
{
    struct TCase
    {
        TStored Values;
        bool bPersona;
        QString sService, sModel;
    };
    // The service name OpenAI alone is not enough for a persona. Gemini becomes Google and its
    // model name is translated. With only a URL given the service is OpenAI, and a model name that
    // looks like Gemini stays as typed.
    const TCase Cases[] = {
        { { { QStringLiteral("AiService"), QStringLiteral("OpenAI") } }, false, {}, {} },
        { { { QStringLiteral("AiService"), QStringLiteral("Gemini") },
              { QStringLiteral("AiModel"), QStringLiteral("Gemini-1.5-Pro-Latest") } },
            true, QStringLiteral("Google"), QStringLiteral("models/gemini-1.5-pro") },
        { { { QStringLiteral("AiUrl"), QStringLiteral("http://127.0.0.1:8080/v1") },
              { QStringLiteral("AiModel"), QStringLiteral("gemini-1.5-flash-latest") } },
            true, QStringLiteral("OpenAI"), QStringLiteral("gemini-1.5-flash-latest") },
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Values.first().second.toString().toStdString());
        StoreOnly(Case.Values);
        TKqOption Option;
        Option.LoadOption();
        // The persona was built in memory only. The count stays -1 until a save sets it from the
        // list.
        EXPECT_EQ(Option.AiPersonaCount, -1);
        // Must be fatal, because the checks below access the first entry.
        ASSERT_EQ(Option.AiPersonaList.size(), Case.bPersona ? 1u : 0u);
        if (Case.bPersona) {
            EXPECT_EQ(Option.AiPersonaList[0]->Name, QStringLiteral("(Default)"));
            EXPECT_EQ(Option.AiPersonaList[0]->Service, Case.sService);
            EXPECT_EQ(Option.AiPersonaList[0]->Model, Case.sModel);
        }
    }
}

TEST_F(OptionTest, LegacyAssistantWithApiKeyIsSavedWithTheKeyEncrypted)
{
    // Older versions stored the key in plain text, which still reads.
    StoreOnly({ { QStringLiteral("AiService"), QStringLiteral("ChatGPT") },
        { QStringLiteral("AiApiKey"), QStringLiteral("sk-legacy-key") } });
    TKqOption Option;
    Option.LoadOption();
    ASSERT_EQ(Option.AiPersonaList.size(), 1u);
    EXPECT_EQ(Option.AiPersonaList[0]->Name, QStringLiteral("(Default)"));
    EXPECT_EQ(Option.AiPersonaList[0]->Service, QStringLiteral("OpenAI"));
    EXPECT_EQ(Option.AiPersonaList[0]->ApiKey, QStringLiteral("sk-legacy-key"));

    // Writes the persona under indexed names such as AiPersonaApiKey.0 and updates the count from
    // -1 to 1.
    Option.SaveOption();
    EXPECT_EQ(Option.AiPersonaCount, 1);
    // The stored text starts with U+0005 and not with the first letter of the key, which shows
    // that it was not written as plain text.
    EXPECT_TRUE(Stored()->ReadString(QStringLiteral("AiPersonaApiKey.0")).startsWith(QChar(5)));
    TKqOption Reloaded;
    Reloaded.LoadOption();
    ASSERT_EQ(Reloaded.AiPersonaList.size(), 1u);
    EXPECT_EQ(Reloaded.AiPersonaList[0]->ApiKey, QStringLiteral("sk-legacy-key"));
    // Looks at the text of the store and not at a single value, so a plain copy left under the old
    // AiApiKey would fail as well.
    EXPECT_FALSE(StoreText().contains("sk-legacy-key"));
}

TEST_F(OptionTest, PersonaListsFollowTheStoredCountsAndKeepTheirEntries)
{
    StoreOnly(
        { { QStringLiteral("AiPersonaCount"), 2 }, { QStringLiteral("AiPersonaService.0"), QStringLiteral("Google") },
            { QStringLiteral("AiPersonaMaxTokens.1"), 4096 }, { QStringLiteral("AiDefaultPersonaIdx"), 1 },
            { QStringLiteral("AiEmbeddingCount"), 1 } });
    TKqOption Option;
    Option.LoadOption();
    ASSERT_EQ(Option.AiPersonaList.size(), 2u);
    // Neither entry has a stored name, so both get the default. A missing service in the second
    // entry stays empty and is not derived from that name.
    EXPECT_EQ(Option.AiPersonaList[0]->Name, QStringLiteral("OpenAI"));
    EXPECT_EQ(Option.AiPersonaList[0]->Service, QStringLiteral("Google"));
    EXPECT_EQ(Option.AiPersonaList[1]->Name, QStringLiteral("OpenAI"));
    EXPECT_EQ(Option.AiPersonaList[1]->Service, QString());
    EXPECT_EQ(Option.AiPersonaList[1]->MaxTokens, 4096);
    ASSERT_EQ(Option.AiEmbeddingList.size(), 1u);
    EXPECT_EQ(Option.AiDefaultEmbedding()->Name, QStringLiteral("Embedding"));

    // Kept as a plain pointer to compare identity after the next load; the list still owns the
    // entry.
    TAiPersona *pFirst = Option.AiPersonaList[0].get();
    Option.SetAiSelectedPersona(Option.AiPersonaList[1].get());
    EXPECT_EQ(Option.AiSelectedPersona(), Option.AiPersonaList[1].get());

    // A shorter list frees the trailing entry; the selection falls back to the default index.
    Store({ { QStringLiteral("AiPersonaCount"), 1 }, { QStringLiteral("AiDefaultPersonaIdx"), 0 } });
    // The selected entry is about to be freed here, so a selection kept as it was would point to a
    // destroyed object.
    Option.LoadOption();
    ASSERT_EQ(Option.AiPersonaList.size(), 1u);
    // The entry that remains is the same object as before, so pointers to it stay valid over a
    // reload.
    EXPECT_EQ(Option.AiPersonaList[0].get(), pFirst);
    EXPECT_EQ(Option.AiSelectedPersona(), pFirst);

    // The list has one entry, so 1 lies just past the end and -1 before the start. Both must give
    // null instead of an access outside the list.
    for (const qint32 nIndex : { 1, -1 }) {
        Option.AiDefaultPersonaIdx = nIndex;
        // Drops the explicit choice, so that the default index alone decides.
        Option.SetAiSelectedPersona(nullptr);
        EXPECT_EQ(Option.AiSelectedPersona(), nullptr);
        Option.AiDefaultEmbeddingIdx = nIndex;
        EXPECT_EQ(Option.AiDefaultEmbedding(), nullptr);
    }
}

TEST_F(OptionTest, SavingDeletesIndexedValuesBeyondTheLists)
{
    StoreOnly({ { QStringLiteral("AiPersonaCount"), 2 }, { QStringLiteral("AiPersonaName.1"), QStringLiteral("Work") },
        { QStringLiteral("AiPersonaApiKey.1"), QStringLiteral("sk-removed") },
        { QStringLiteral("AiEmbeddingCount"), 1 },
        { QStringLiteral("AiEmbeddingApiKey.0"), QStringLiteral("sk-embedding") },
        { QStringLiteral("AiPersonaApiKey.01"), QStringLiteral("never read") } });
    TKqOption Option;
    Option.LoadOption();
    // The lists are emptied but the stored entries are still there, so the save has to remove them
    // by name.
    Option.AiPersonaList.clear();
    Option.AiEmbeddingList.clear();
    Option.SaveOption();

    const QStringList ssNames = StoredNames();
    // Matches a name only with a dot and digits at the end, so AiPersonaCount and AiEmbeddingCount
    // are not caught.
    const QRegularExpression IndexedValue(QStringLiteral("^Ai(Persona|Embedding)\\w+\\.\\d+$"));
    EXPECT_EQ(ssNames.filter(IndexedValue),
        QStringList { QStringLiteral("AiPersonaApiKey.01") }); // not an index the program writes
    EXPECT_TRUE(ssNames.contains(QStringLiteral("AiEmbeddingCount")));
    // Covers the keys of both lists, since each test key begins with these letters.
    EXPECT_FALSE(StoreText().contains("sk-"));
}

TEST_F(OptionTest, PageResetRemovesOnlyThatPagesKeys)
{
    StoreOnly({ { QStringLiteral("IEPopupLoadDialog"), false }, { QStringLiteral("IENullString"), QStringLiteral("N") },
        { QStringLiteral("GenVimMode"), true }, { QStringLiteral("GenEnableBCD"), true },
        { QStringLiteral("GenTransCommitConfirm"), false }, { QStringLiteral("GenDarkmode"), true },
        { QStringLiteral("AiService"), QStringLiteral("Google") }, { QStringLiteral("AiPersonaCount"), 0 } });
    TKqOption Option;
    Option.LoadOption();
    EXPECT_FALSE(Option.IEPopupLoadDialog);

    TKqOption::ResetPage(opImpExp);
    TKqOption::ResetPage(opGeneral);
    TKqOption::ResetPage(opAi);
    // The same object is loaded again, so fields whose values were removed must return to their
    // defaults and not keep what they had.
    Option.LoadOption();
    EXPECT_TRUE(Option.IEPopupLoadDialog);
    EXPECT_EQ(Option.IENullString, QStringLiteral("N")); // on no page: only the reset of everything
    EXPECT_FALSE(Option.GenVimMode);
    // The beginning of the name does not decide the page: this option survives the reset of the
    // general page although it starts with Gen.
    EXPECT_TRUE(Option.GenEnableBCD);
    EXPECT_FALSE(Option.GenTransCommitConfirm); // on the database page
    const QStringList ssNames = StoredNames();
    // Checked in the store itself, because a default in the object would not tell whether the
    // value was deleted or merely ignored.
    EXPECT_FALSE(ssNames.contains(QStringLiteral("GenDarkmode")));
    EXPECT_FALSE(ssNames.contains(QStringLiteral("AiService")));

    TKqOption::ResetAll();
    EXPECT_TRUE(StoredNames().isEmpty());
}

// Options are read one after the other into the object, so a value of the wrong type stops the
// load halfway. Nothing may be written back in that state.
TEST_F(OptionTest, MistypedValueRaisesAndLeavesTheRestAsItWas)
{
    // No _FixIndex is stored, so a load that got through would run the corrections and save. The
    // checks at the end rely on that.
    Store({ { QStringLiteral("GenOpningSplash"), false },
        { QStringLiteral("GenTabUseIndexCount"), QStringLiteral("ten") }, { QStringLiteral("SqlTimeout"), 60 } });
    TKqOption Option;
    // Neither the default nor the stored 60 would do here: only a third value shows that the field
    // was not touched.
    Option.SqlTimeout = 99;
    try {
        Option.LoadOption();
        FAIL() << "a text where an integer belongs must raise";
    } catch (const ESettingsError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("GenTabUseIndexCount"))) << e.what();
    }
    EXPECT_FALSE(Option.GenOpningSplash); // read before the bad value
    EXPECT_EQ(Option.SqlTimeout, 99); // after it: unchanged
    EXPECT_EQ(Option.FixIndex, 0); // no correction ran
    EXPECT_FALSE(Stored()->ValueExists(QStringLiteral("_FixIndex")));
    // The unreadable text stays in the store as it was and is not replaced by a default.
    EXPECT_EQ(Stored()->ReadString(QStringLiteral("GenTabUseIndexCount")), QStringLiteral("ten"));
}
