// The recently used tables and the favourites of a registered database, kept
// in the settings store beside its definition.

#include "core/DelimitedText.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "settings/Settings.h"

#include <algorithm>

namespace {

// One text value holds the whole history: items of the form name=logical name, separated by
// commas, the latest first.
const QString kTableHistory = QStringLiteral("TableHistory");
constexpr qsizetype kMaxTableHistory = 20;

// The position of the history item whose name part is sFullTableName.
qsizetype IndexOfHistoryName(const QStringList &ssHistory, const QString &sFullTableName)
{
    // Only the part before the first "=" is compared, and without regard to case: "DBO.ORDERS"
    // finds the item "dbo.Orders=Order list". The result is -1 if no item fits.
    for (qsizetype i = 0; i < ssHistory.size(); ++i) {
        if (ssHistory.at(i).section(u'=', 0, 0).compare(sFullTableName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList ReadHistory(TSettings &Settings)
{
    if (!Settings.ValueExists(kTableHistory))
        return {};
    // The separator and flag must stay the same as in WriteHistory, or stored lists would no
    // longer split into the items that were written.
    return ReadDelimitedText(Settings.ReadString(kTableHistory), u',', false);
}

void WriteHistory(TSettings &Settings, const QStringList &ssHistory)
{
    Settings.WriteString(kTableHistory, WriteDelimitedText(ssHistory, u',', false));
}

} // namespace

QString TKqExConnection::DatabaseSettingsKey() const
{
    return DataSourceParamsKeyPath(m_sDatabaseName);
}

QStringList TKqExConnection::CreateTableHistory()
{
    const std::unique_ptr<TSettings> settings = CreateSettings(DatabaseSettingsKey(), true);
    return ReadHistory(*settings);
}

void TKqExConnection::AddTableHistory(const QString &sFullTableName, const QString &sLName)
{
    const std::unique_ptr<TSettings> settings = CreateSettings(DatabaseSettingsKey(), true);
    QStringList ssHistory = ReadHistory(*settings);
    // Taking the old item out before the new one goes in front keeps a table listed once, moves it
    // to the top and replaces its logical name with the current one.
    if (const qsizetype nIdx = IndexOfHistoryName(ssHistory, sFullTableName); nIdx >= 0)
        ssHistory.removeAt(nIdx);
    ssHistory.prepend(sFullTableName + u'=' + sLName);
    // With 20 items stored, a new table makes 21 and the oldest at the end is dropped. A table
    // already listed makes 19 and then 20, so nothing is lost.
    if (ssHistory.size() > kMaxTableHistory)
        ssHistory.resize(kMaxTableHistory);
    WriteHistory(*settings, ssHistory);
}

void TKqExConnection::RemoveTableHistory(const QString &sFullTableName)
{
    const std::unique_ptr<TSettings> settings = CreateSettings(DatabaseSettingsKey(), true);
    // Without a stored history nothing is written, so removing a name does not create an empty
    // value.
    if (!settings->ValueExists(kTableHistory))
        return;
    QStringList ssHistory = ReadHistory(*settings);
    if (const qsizetype nIdx = IndexOfHistoryName(ssHistory, sFullTableName); nIdx >= 0)
        ssHistory.removeAt(nIdx);
    WriteHistory(*settings, ssHistory);
}

void TKqExConnection::RemoveTableHistoryAll()
{
    const std::unique_ptr<TSettings> settings = CreateSettings(DatabaseSettingsKey(), true);
    // Deletes the value itself; ReadHistory then finds none and returns an empty list.
    if (settings->ValueExists(kTableHistory))
        settings->DeleteValue(kTableHistory);
}

// Each text value of the favourites key is one favourite: the value's name is its name, and the
// data is split at the first comma only. Data "a,b,c" gives "b,c" as the second member and "a" as
// the third, so the part after the comma may itself contain commas. Text without a comma is
// skipped.
TFavoritesList TKqExConnection::CreateFavoditesList()
{
    const std::unique_ptr<TSettings> settings
        = CreateSettings(DataSourceFavoritesKeyPath(m_sDatabaseName), true);
    QStringList ssNames;
    settings->GetValueNames(ssNames);
    TFavoritesList list;
    for (const QString &sName : std::as_const(ssNames)) {
        // Only text values hold a favourite.
        if (settings->GetDataType(sName) != rdString)
            continue;
        const QString sData = settings->ReadString(sName);
        const qsizetype nComma = sData.indexOf(u',');
        if (nComma < 0)
            continue;
        list.append(TFavoritesInfo { sName, sData.mid(nComma + 1), sData.left(nComma) });
    }
    return list;
}

bool TKqExConnection::ExistFavorites(const QString &sFavoritesTarget)
{
    // Reads the settings store anew on each call, so a favourite added or removed elsewhere is
    // seen at once.
    const TFavoritesList list = CreateFavoditesList();
    return std::any_of(list.cbegin(), list.cend(), [&sFavoritesTarget](const TFavoritesInfo &Info) {
        return Info.FavoritesTarget.compare(sFavoritesTarget, Qt::CaseInsensitive) == 0;
    });
}
