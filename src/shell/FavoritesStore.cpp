#include "shell/FavoritesStore.h"

#include "core/AppMessageBox.h"
#include "core/ShellServices.h"
#include "db/connection/DataSourceStore.h"
#include "settings/Settings.h"

#include <memory>

bool TFavoritesStore::Add(const QString &sFavoritesName, const QString &sType, const QString &sContent,
                          bool bEntry) const
{
    const std::unique_ptr<TSettings> settings
        = CreateSettings(DataSourceFavoritesKeyPath(m_sDatabaseName), true);
    QString sName = sFavoritesName;
    if (bEntry || settings->ValueExists(sName)) {
        IMessageBoxService &boxes = ShellServices().MessageBoxes();
        for (;;) {
            if (!boxes.InputBox(boxes.ApplicationTitle(), QStringLiteral("お気に入りに登録する名前を入力してください。"),
                                sName, false))
                return false;
            if (!settings->ValueExists(sName))
                break;
            AppMessageBox(QStringLiteral("すでにその名前のお気に入りが存在します。"), MB_OK);
        }
    }
    settings->WriteString(sName, sType + QLatin1Char(',') + sContent);
    return true;
}

QString TFavoritesStore::ProposedName(const QString &sLogicalName, const QString &sFullName)
{
    if (sLogicalName.isEmpty())
        return sFullName;
    return sLogicalName + QStringLiteral(" (") + sFullName + QLatin1Char(')');
}
