/*
 * Keeps each favourite as one text value under the settings key of its database, opening that key
 * anew for each operation. Adding and renaming share one prompt loop that settles the name, and
 * nothing is written before it has ended.
 */
#include "shell/FavoritesStore.h"

#include "core/AppMessageBox.h"
#include "core/ShellServices.h"
#include "db/connection/DataSourceStore.h"
#include "settings/Settings.h"

#include <memory>

bool TFavoritesStore::AskName(TSettings &Settings, QString &sName, const QString &sOld)
{
    IMessageBoxService &boxes = ShellServices().MessageBoxes();
    for (;;) {
        if (!boxes.InputBox(boxes.ApplicationTitle(), QStringLiteral("お気に入りに登録する名前を入力してください。"), sName,
                false))
            return false;
        // When renaming "a", the answer "a" ends the loop, but "A" is refused because the store
        // finds it taken. If it were let through, Rename would write "A" and then delete that same
        // value as "a".
        if ((!sOld.isEmpty() && sName == sOld) || !Settings.ValueExists(sName))
            return true;
        AppMessageBox(QStringLiteral("すでにその名前のお気に入りが存在します。"), MB_OK);
    }
}

bool TFavoritesStore::Add(const QString &sFavoritesName, const QString &sType, const QString &sContent,
                          bool bEntry) const
{
    const std::unique_ptr<TSettings> settings
        = CreateSettings(DataSourceFavoritesKeyPath(m_sDatabaseName), true);
    QString sName = sFavoritesName;
    if ((bEntry || settings->ValueExists(sName)) && !AskName(*settings, sName))
        return false;
    // Type "TABLE" and content "dbo.T1" are stored as "TABLE,dbo.T1".
    settings->WriteString(sName, sType + QLatin1Char(',') + sContent);
    return true;
}

QString TFavoritesStore::Rename(const QString &sOldName, const QString &sType, const QString &sTarget) const
{
    const std::unique_ptr<TSettings> settings = CreateSettings(DataSourceFavoritesKeyPath(m_sDatabaseName), true);
    QString sName = sOldName;
    if (!AskName(*settings, sName, sOldName) || sName == sOldName)
        return QString();
    // Written before the old value is deleted, so a write that throws leaves the favourite under
    // its old name.
    settings->WriteString(sName, sType + QLatin1Char(',') + sTarget);
    settings->DeleteValue(sOldName);
    return sName;
}

void TFavoritesStore::Delete(const QString &sName) const
{
    const std::unique_ptr<TSettings> settings = CreateSettings(DataSourceFavoritesKeyPath(m_sDatabaseName), true);
    if (settings->ValueExists(sName))
        settings->DeleteValue(sName);
}

QString TFavoritesStore::ProposedName(const QString &sLogicalName, const QString &sFullName)
{
    // "Orders" and "dbo.T1" give "Orders (dbo.T1)".
    if (sLogicalName.isEmpty())
        return sFullName;
    return sLogicalName + QStringLiteral(" (") + sFullName + QLatin1Char(')');
}
