/*
 * Makes sure the user's data source file exists, then hands it to the desktop to open; a failure
 * of either step ends in the same message box.
 */
#include "shell/OdbcAdministrator.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "shell/ConnectionNames.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

void OpenODBCAdministrator()
{
    const QString sFileName = UserOdbcIniFileName();
    bool bOk = true;
    if (!QFile::exists(sFileName)) {
        QFile file(sFileName);
        // NewOnly makes the open fail if the file has appeared since the test above, so existing
        // definitions are not emptied.
        bOk = file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!bOk)
            GlobalLogger().WriteError(
                QStringLiteral("cannot create ") + sFileName + QStringLiteral(": ") + file.errorString());
    }
    if (bOk)
        bOk = QDesktopServices::openUrl(QUrl::fromLocalFile(sFileName));
    if (!bOk)
        AppMessageBox(QStringLiteral("%1 の起動に失敗しました").arg(QStringLiteral("ODBC アドミニストレータ")),
            MB_OK | MB_ICONEXCLAMATION);
}
