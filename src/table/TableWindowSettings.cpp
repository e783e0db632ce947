/*
 * Reads and writes the remembered look and conditions of one table in the settings key of its
 * database. The constructor opens the key and the accessors build each value name from a prefix
 * plus the full table name. SortKey and FilterString share SavedCondition, and Write mirrors the
 * reads by deleting a value that equals its default.
 */
#include "table/TableWindowSettings.h"

#include "db/connection/DataSourceStore.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"

namespace {

// These prefixes are part of the stored value names; changing one orphans what was saved under it.
const QString kTitle = QStringLiteral("Title:");
const QString kTitleColor = QStringLiteral("TitleColor:");
const QString kSortKey = QStringLiteral("SortKey:");
const QString kFilterString = QStringLiteral("FilterString:");

} // namespace

TTableWindowSettings::TTableWindowSettings(const QString &sDatabaseName, const QString &sFullTableName)
    : m_Settings(CreateSettings(KeyPath(sDatabaseName), true))
    , m_sFullTableName(sFullTableName)
{
}

TTableWindowSettings::~TTableWindowSettings() = default;

QString TTableWindowSettings::KeyPath(const QString &sDatabaseName)
{
    return DataSourceParamsKeyPath(sDatabaseName) + QStringLiteral("\\table");
}

QString TTableWindowSettings::Title() const
{
    return m_Settings->ReadString(kTitle + m_sFullTableName, QString());
}

TColor TTableWindowSettings::TitleColor() const
{
    return TColor(m_Settings->ReadInteger(kTitleColor + m_sFullTableName, qint32(clNone)));
}

// A null result means nothing applies, because the option is off or no value exists.
std::optional<QString> TTableWindowSettings::SavedCondition(const QString &sPrefix) const
{
    if (!GlobalOption().TableSaveCondition || !m_Settings->ValueExists(sPrefix + m_sFullTableName))
        return std::nullopt;
    return m_Settings->ReadString(sPrefix + m_sFullTableName, QString());
}

std::optional<QString> TTableWindowSettings::SortKey() const
{
    return SavedCondition(kSortKey);
}

std::optional<QString> TTableWindowSettings::FilterString() const
{
    return SavedCondition(kFilterString);
}

void TTableWindowSettings::WriteOrDelete(const QString &sName, const QString &sValue)
{
    if (sValue.isEmpty())
        m_Settings->DeleteValue(sName);
    else
        m_Settings->WriteString(sName, sValue);
}

void TTableWindowSettings::Write(
    const QString &sTitle, TColor TitleColor, const QString &sSortKey, const QString &sFilterString)
{
    WriteOrDelete(kTitle + m_sFullTableName, sTitle);
    if (TitleColor == clNone)
        m_Settings->DeleteValue(kTitleColor + m_sFullTableName);
    else
        m_Settings->WriteInteger(kTitleColor + m_sFullTableName, qint32(TitleColor));
    // With the option off the stored texts stay untouched, so they are found again once it is
    // turned on.
    if (GlobalOption().TableSaveCondition) {
        WriteOrDelete(kSortKey + m_sFullTableName, sSortKey);
        WriteOrDelete(kFilterString + m_sFullTableName, sFilterString);
    }
    m_Settings->CloseKey();
}
