#pragma once

#include "core/Colors.h"

#include <QString>

#include <memory>
#include <optional>

class TSettings;

// What a table window keeps per table of a registered database, below the
// database's ".params\table" key: the tab title and colour always, the sort
// keys and the client-side filter text only while the option
// TableSaveCondition is on. Each value is named by a prefix and the table's
// full name exactly as the window holds it (quotes included).
class TTableWindowSettings
{
public:
    // Opens (creating) the key of the database's tables.
    TTableWindowSettings(const QString &sDatabaseName, const QString &sFullTableName);
    ~TTableWindowSettings();
    TTableWindowSettings(const TTableWindowSettings &) = delete;
    TTableWindowSettings &operator=(const TTableWindowSettings &) = delete;

    static QString KeyPath(const QString &sDatabaseName);

    QString Title() const;
    // clNone when none is stored.
    TColor TitleColor() const;
    // None without TableSaveCondition or without a stored value.
    std::optional<QString> SortKey() const;
    std::optional<QString> FilterString() const;

    // An empty title and clNone delete their values; without
    // TableSaveCondition the sort keys and the filter are left as stored,
    // with it an empty text deletes its value. Written at once.
    void Write(const QString &sTitle, TColor TitleColor, const QString &sSortKey, const QString &sFilterString);

private:
    std::optional<QString> SavedCondition(const QString &sPrefix) const;
    void WriteOrDelete(const QString &sName, const QString &sValue);

    std::unique_ptr<TSettings> m_Settings;
    QString m_sFullTableName;
};
