/*
 * Moves the option fields between memory and the settings store. Loading walks the key table and
 * fills the fields through typed readers that fall back to defaults; saving walks the same table
 * in the other direction. The persona and embedding lists are stored beside the table as values
 * numbered by list position, and they depend on count fields: loading needs the counts first, and
 * saving sets them before the table pass. Loading can itself trigger a save when a one-time
 * correction was due. The page and full resets change only the store, so the fields keep their
 * values until the next load.
 */
#include "settings/KqOption.h"

#include "settings/OptionKeys.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include <algorithm>

namespace {

using TPersonaList = std::vector<std::unique_ptr<TAiPersona>>;

// The root is joined without adding a separator, so it has to bring its own trailing one.
QString OptionKeyPath()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("Option");
}

// Computed defaults receive the partly loaded Option, so a default that looks at another field
// depends on that field's key standing earlier in the table. Booleans travel through SetInt as 0
// or 1.
void LoadKey(TKqOption &Option, TSettings &Settings, const TOptionKey &Key)
{
    const QString sName = Key.Name();
    switch (Key.Type) {
    case otBool: {
        const bool bDefault = (Key.IntDefault ? Key.IntDefault(Option, Settings) : Key.nDefault) != 0;
        Key.SetInt(Option, ReadBoolOption(Settings, sName, bDefault) ? 1 : 0);
        break;
    }
    case otInteger: {
        const qint32 nDefault = Key.IntDefault ? Key.IntDefault(Option, Settings) : Key.nDefault;
        // A stored number outside the key's range is replaced by the default, not clamped to the
        // nearest limit.
        Key.SetInt(Option, ReadIntOption(Settings, sName, nDefault, Key.nMin, Key.nMax));
        break;
    }
    case otString:
    case otCryptString: {
        const QString sDefault = Key.StrDefault ? Key.StrDefault(Option) : Key.DefaultText();
        Option.*Key.pString = Key.Type == otString ? ReadStrOption(Settings, sName, sDefault)
                                                   : ReadCryptOption(Settings, sName, sDefault);
        break;
    }
    }
    // Runs once the field holds its final value, whether that was stored or a default.
    if (Key.AfterLoad)
        Key.AfterLoad(Option, Settings);
}

void SaveKey(const TKqOption &Option, TSettings &Settings, const TOptionKey &Key)
{
    const QString sName = Key.Name();
    switch (Key.Type) {
    case otBool:
        Settings.WriteBool(sName, Key.GetInt(Option) != 0);
        break;
    case otInteger:
        Settings.WriteInteger(sName, Key.GetInt(Option));
        break;
    case otString:
        Settings.WriteString(sName, Option.*Key.pString);
        break;
    case otCryptString:
        Settings.WriteCryptString(sName, Option.*Key.pString);
        break;
    }
}

// Takes only type, name and fixed default from the table and returns the text, so no option field
// changes and the key's StrDefault and AfterLoad are not run.
QString ReadOlderText(TSettings &Settings, const char *sName)
{
    const TOptionKey &Key = FindOptionKey(sName);
    return Key.Type == otCryptString ? ReadCryptOption(Settings, Key.Name(), Key.DefaultText())
                                     : ReadStrOption(Settings, Key.Name(), Key.DefaultText());
}

// The index is the zero-based list position, written without padding: prefix P and index 2 give
// P2. DeleteEntriesFrom relies on this exact form.
QString EntryName(const TAiEntryKey &Key, qsizetype nIndex)
{
    return QLatin1String(Key.sPrefix) + QString::number(nIndex);
}

// A missing value overwrites the field with its default, so a reused entry keeps nothing of the
// persona it held before for the keys listed. Types other than the two texts are read as integers,
// with 0 as default.
void ReadEntry(TAiPersona &Entry, TSettings &Settings, std::span<const TAiEntryKey> Keys, qsizetype nIndex)
{
    for (const TAiEntryKey &Key : Keys) {
        const QString sName = EntryName(Key, nIndex);
        const QString sDefault = QString::fromUtf8(Key.sDefault);
        switch (Key.Type) {
        case otString:
            Entry.*Key.pString = ReadStrOption(Settings, sName, sDefault);
            break;
        case otCryptString:
            Entry.*Key.pString = ReadCryptOption(Settings, sName, sDefault);
            break;
        default:
            Entry.*Key.pInt = ReadIntOption(Settings, sName, 0, kAnyMin, kAnyMax);
            break;
        }
    }
}

// Secrets are written in a pass of their own before everything else, so a
// secret store that fails leaves the stored options untouched.
void WriteEntries(TSettings &Settings, const TPersonaList &lstEntries, std::span<const TAiEntryKey> Keys, bool bSecrets)
{
    for (size_t i = 0; i < lstEntries.size(); ++i) {
        for (const TAiEntryKey &Key : Keys) {
            // Lets through only secrets in the secret pass and only the other types in the second,
            // so the two passes together write each value once.
            if ((Key.Type == otCryptString) != bSecrets)
                continue;
            const QString sName = EntryName(Key, static_cast<qsizetype>(i));
            switch (Key.Type) {
            case otString:
                Settings.WriteString(sName, lstEntries[i].get()->*Key.pString);
                break;
            case otCryptString:
                Settings.WriteCryptString(sName, lstEntries[i].get()->*Key.pString);
                break;
            default:
                Settings.WriteInteger(sName, lstEntries[i].get()->*Key.pInt);
                break;
            }
        }
    }
}

// Indexed values of entries that no longer exist would never be read again,
// but a removed API key must not stay stored.
void DeleteEntriesFrom(
    TSettings &Settings, const QStringList &ssNames, std::span<const TAiEntryKey> Keys, qint32 nCount)
{
    // Walks a list of names taken beforehand, so deleting values does not disturb the iteration.
    for (const QString &sName : ssNames) {
        for (const TAiEntryKey &Key : Keys) {
            const QLatin1String sPrefix(Key.sPrefix);
            if (!sName.startsWith(sPrefix, Qt::CaseInsensitive))
                continue;
            const QString sIndex = sName.mid(sPrefix.size());
            bool bNumber = false;
            const qint32 nIndex = sIndex.toInt(&bNumber);
            // Converting the number back and comparing accepts only suffixes EntryName could have
            // written. With nCount 2, suffix 2 is deleted, 1 stays as a live entry, and 02 stays
            // because it converts back to 2. A longer name that merely shares the prefix fails the
            // number conversion.
            if (bNumber && nIndex >= nCount && QString::number(nIndex) == sIndex)
                Settings.DeleteValue(sName);
        }
    }
}

} // namespace

TKqOption::TKqOption() = default;
TKqOption::~TKqOption() = default;

void TKqOption::LoadOption()
{
    {
        // The enclosing block ends the life of this settings object before SaveOption below opens
        // its own on the same key.
        const auto pSettings = CreateSettings(OptionKeyPath(), true);
        GenFormFontCharset = 1;
        for (const TOptionKey &Key : OptionKeys()) {
            // Read-only keys are loaded here but skipped by SaveOption.
            if (Key.Use == ouStored || Key.Use == ouReadOnly)
                LoadKey(*this, *pSettings, Key);
        }
        TableFillSpace = false;
        // Must follow the table loop, which loads the counts that decide how the lists are read.
        LoadAiLists(*pSettings);
        pSettings->CloseKey();
    }

    // One-time corrections of defaults that older versions stored.
    const qint32 nFixIndexBefore = FixIndex;
    // The steps build on each other and must stay in ascending order: a store at 1 skips the first
    // and runs the second and third, ending at 3. A new correction goes last with the next number.
    if (FixIndex < 1) {
        MySQLTextToString = false;
        FixIndex = 1;
    }
    if (FixIndex < 2) {
        DBShowFocusMarker = false;
        FixIndex = 2;
    }
    if (FixIndex < 3) {
        if (SqlEditorFontName == QLatin1String("Consolas"))
            SqlEditorUseLigature = false;
        FixIndex = 3;
    }
    // Storing the new index keeps the corrections from running again and overriding a choice the
    // user makes later.
    if (FixIndex != nFixIndexBefore)
        SaveOption();
}

void TKqOption::LoadAiLists(TSettings &Settings)
{
    // Grows or shrinks a list in place. Remaining entries keep their addresses, so a selected
    // persona survives a reload by position. The count must not be negative, since the cast to
    // size_t would turn it into a huge number.
    const auto Resize = [this](TPersonaList &lstEntries, qint32 nCount) {
        while (lstEntries.size() > static_cast<size_t>(nCount)) {
            // Compared before pop_back, which frees the entry the selection may point to.
            if (lstEntries.back().get() == m_pAiSelectedPersona)
                m_pAiSelectedPersona = nullptr;
            lstEntries.pop_back();
        }
        while (lstEntries.size() < static_cast<size_t>(nCount))
            lstEntries.push_back(std::make_unique<TAiPersona>());
    };

    // A count of 0 is a saved empty list and takes the other branch, which empties the list; only
    // a negative count means that no list was ever saved.
    if (AiPersonaCount < 0) {
        // A store from before personas: one assistant in single keys.
        TAiPersona Legacy;
        Legacy.Name = QStringLiteral("(Default)");
        Legacy.Service = ReadOlderText(Settings, "AiService");
        Legacy.Url = ReadOlderText(Settings, "AiUrl");
        Legacy.ApiKey = ReadOlderText(Settings, "AiApiKey");
        Legacy.Model = ReadOlderText(Settings, "AiModel");
        Legacy.AdditionalSystemText = ReadOlderText(Settings, "AiAdditionalSystemText");
        if (Legacy.Service == QLatin1String("ChatGPT"))
            Legacy.Service = QStringLiteral("OpenAI");
        else if (Legacy.Service == QLatin1String("Gemini"))
            Legacy.Service = QStringLiteral("Google");
        // Tested after the renaming above, so a store that said Gemini gets its model name
        // converted as well.
        if (Legacy.Service == QLatin1String("Google")) {
            if (Legacy.Model.compare(QLatin1String("gemini-1.5-flash-latest"), Qt::CaseInsensitive) == 0)
                Legacy.Model = QStringLiteral("models/gemini-1.5-flash");
            else if (Legacy.Model.compare(QLatin1String("gemini-1.5-pro-latest"), Qt::CaseInsensitive) == 0)
                Legacy.Model = QStringLiteral("models/gemini-1.5-pro");
        }
        // Creates a persona only if something was set up: another service, a URL or an API key.
        // OpenAI with both empty gives none, even if a model or system text is stored.
        if (Legacy.Service != QLatin1String("OpenAI") || !Legacy.Url.isEmpty() || !Legacy.ApiKey.isEmpty()) {
            Resize(AiPersonaList, 0);
            AiPersonaList.push_back(std::make_unique<TAiPersona>(Legacy));
        }
    } else {
        Resize(AiPersonaList, AiPersonaCount);
        for (qint32 i = 0; i < AiPersonaCount; ++i)
            ReadEntry(*AiPersonaList[static_cast<size_t>(i)], Settings, AiPersonaKeys(), i);
    }

    // Embeddings have no older form to migrate, so a negative count leaves the list as it is.
    if (AiEmbeddingCount >= 0) {
        Resize(AiEmbeddingList, AiEmbeddingCount);
        for (qint32 i = 0; i < AiEmbeddingCount; ++i)
            ReadEntry(*AiEmbeddingList[static_cast<size_t>(i)], Settings, AiEmbeddingKeys(), i);
    }
}

void TKqOption::SaveOption()
{
    const auto pSettings = CreateSettings(OptionKeyPath(), true);
    // Comes before the table loop because it refreshes the two count fields that belong to the
    // stored options, and because its first pass writes the secrets.
    SaveAiLists(*pSettings);
    for (const TOptionKey &Key : OptionKeys()) {
        if (Key.Use == ouStored)
            SaveKey(*this, *pSettings, Key);
    }
    pSettings->CloseKey();
}

void TKqOption::SaveAiLists(TSettings &Settings)
{
    // The secrets of both lists are written before the first plain value of either.
    for (const bool bSecrets : { true, false }) {
        WriteEntries(Settings, AiPersonaList, AiPersonaKeys(), bSecrets);
        WriteEntries(Settings, AiEmbeddingList, AiEmbeddingKeys(), bSecrets);
    }
    AiPersonaCount = static_cast<qint32>(AiPersonaList.size());
    AiEmbeddingCount = static_cast<qint32>(AiEmbeddingList.size());
    QStringList ssNames;
    // The counts above are already the new ones, so the names collected here are checked against
    // the current list lengths.
    Settings.GetValueNames(ssNames);
    DeleteEntriesFrom(Settings, ssNames, AiPersonaKeys(), AiPersonaCount);
    DeleteEntriesFrom(Settings, ssNames, AiEmbeddingKeys(), AiEmbeddingCount);
    // The single-assistant key is read only while no persona list was saved;
    // from now on it would only keep an API key lying around, perhaps in
    // plain text as older versions wrote it.
    Settings.DeleteValue(QStringLiteral("AiApiKey"));
}

void TKqOption::ResetPage(TOptionPage Page)
{
    // opNone marks no page; without this return, the keys that carry it would all be deleted.
    if (Page == opNone)
        return;
    const auto pSettings = CreateSettings(OptionKeyPath(), true);
    for (const TOptionKey &Key : OptionKeys()) {
        if (Key.Page == Page)
            pSettings->DeleteValue(Key.Name());
    }
    pSettings->CloseKey();
}

void TKqOption::ResetAll()
{
    const auto pSettings = CreateSettings(OptionKeyPath(), true);
    pSettings->Clear();
    pSettings->CloseKey();
}

bool TKqOption::IsDarkmodeColorIndex() const
{
    return GenThemeColorIndex3 == 1 || GenThemeColorIndex3 == 2 || GenThemeColorIndex3 == 3
        || GenThemeColorIndex3 == 31;
}

// The selection is checked by comparing addresses only, because it may point to an entry that has
// since been freed. When it falls back to the default, that entry becomes the selection, so a
// later change of AiDefaultPersonaIdx has no effect while the entry stays listed.
TAiPersona *TKqOption::AiSelectedPersona()
{
    const auto bListed = std::any_of(AiPersonaList.begin(), AiPersonaList.end(),
        [this](const auto &pEntry) { return pEntry.get() == m_pAiSelectedPersona; });
    if (m_pAiSelectedPersona != nullptr && bListed)
        return m_pAiSelectedPersona;
    const bool bInList = AiDefaultPersonaIdx >= 0 && static_cast<size_t>(AiDefaultPersonaIdx) < AiPersonaList.size();
    m_pAiSelectedPersona = bInList ? AiPersonaList[static_cast<size_t>(AiDefaultPersonaIdx)].get() : nullptr;
    return m_pAiSelectedPersona;
}

// Looks the index up on each call, so a changed index takes effect at once; an index of 2 in a
// list of two gives nullptr.
TAiPersona *TKqOption::AiDefaultEmbedding() const
{
    const bool bInList
        = AiDefaultEmbeddingIdx >= 0 && static_cast<size_t>(AiDefaultEmbeddingIdx) < AiEmbeddingList.size();
    return bInList ? AiEmbeddingList[static_cast<size_t>(AiDefaultEmbeddingIdx)].get() : nullptr;
}

// Created on the first call, holding the initial member values until LoadOption runs.
TKqOption &GlobalOption()
{
    static TKqOption Option;
    return Option;
}

qint32 ReadIntOption(TSettings &Settings, const QString &sName, qint32 nDefault, qint32 nMin, qint32 nMax)
{
    // The default passes through the range check too but is returned either way, so it may lie
    // outside the range: with limits 1 to 10 and default 0, a stored 50 gives 0.
    const qint32 nValue = Settings.ValueExists(sName) ? Settings.ReadInteger(sName) : nDefault;
    return nValue < nMin || nValue > nMax ? nDefault : nValue;
}

QString ReadStrOption(TSettings &Settings, const QString &sName, const QString &sDefault)
{
    return Settings.ValueExists(sName) ? Settings.ReadString(sName) : sDefault;
}

QString ReadCryptOption(TSettings &Settings, const QString &sName, const QString &sDefault)
{
    return Settings.ValueExists(sName) ? Settings.ReadCryptString(sName, sDefault) : sDefault;
}

bool ReadBoolOption(TSettings &Settings, const QString &sName, bool bDefault)
{
    // The existence check matters for a default of false: TIniSettings reads a missing value as
    // true.
    return Settings.ValueExists(sName) ? Settings.ReadBool(sName) : bDefault;
}
