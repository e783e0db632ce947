#pragma once

#include "settings/OptionTypes.h"

#include <QString>

#include <limits>
#include <span>

class TKqOption;
class TSettings;
class TAiPersona;

enum TOptionType : quint8
{
    otBool,
    otInteger,
    otString,
    otCryptString
};

enum TOptionUse : quint8
{
    ouStored, // read and written
    ouReadOnly, // read, never written (a hidden command sets it)
    ouMigrate, // an older key, read only to migrate it
    ouResetOnly, // an older key that a page reset still removes
};

// One named value below the settings key "Option". Integers, colours,
// enumerations and the comment-separator set are all otInteger: they are
// stored as 32-bit integers and reach their field through GetInt/SetInt.
struct TOptionKey
{
    const char *sName;
    TOptionPage Page;
    TOptionType Type;
    TOptionUse Use;
    qint32 nDefault;
    qint32 nMin;
    qint32 nMax;
    const char *sDefault; // UTF-8

    qint32 (*GetInt)(const TKqOption &);
    void (*SetInt)(TKqOption &, qint32);
    QString TKqOption::*pString;

    // Defaults that depend on what was loaded before (or on older keys).
    qint32 (*IntDefault)(const TKqOption &, TSettings &);
    QString (*StrDefault)(const TKqOption &);
    // A migration that runs right after the key was read.
    void (*AfterLoad)(TKqOption &, TSettings &);

    QString Name() const { return QString::fromLatin1(sName); }
    QString DefaultText() const { return QString::fromUtf8(sDefault); }
};

inline constexpr qint32 kAnyMin = std::numeric_limits<qint32>::min();
inline constexpr qint32 kAnyMax = std::numeric_limits<qint32>::max();

// Every option key in load order.
std::span<const TOptionKey> OptionKeys();
const TOptionKey &FindOptionKey(const char *sName);

// One indexed value of an AI persona or embedding entry ("AiPersonaName." + i).
struct TAiEntryKey
{
    const char *sPrefix;
    TOptionType Type;
    QString TAiPersona::*pString;
    qint32 TAiPersona::*pInt;
    const char *sDefault;
};

std::span<const TAiEntryKey> AiPersonaKeys();
std::span<const TAiEntryKey> AiEmbeddingKeys();

// The Oracle client language for a system locale id; empty for an id the
// table does not hold.
QString OracleNlsLangOfLocaleId(qint32 nLocaleId);
