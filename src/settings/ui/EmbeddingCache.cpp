/*
 * Deletes the cache files of one folder through the caller's function and words the warning about
 * those that stayed.
 */
#include "settings/ui/EmbeddingCache.h"

#include <QDir>

std::optional<QStringList> DeleteEmbeddingCacheFiles(
    const QString &sFolder, const std::function<bool(const QString &)> &RemoveFile)
{
    const QDir Folder(sFolder);
    // The empty path needs its own test: QDir takes it for the current folder, whose cache files
    // would then be deleted.
    if (sFolder.isEmpty() || !Folder.exists())
        return std::nullopt;
    QStringList Failed;
    const QStringList Files = Folder.entryList({ QStringLiteral("*.cache") }, QDir::Files | QDir::Hidden);
    for (const QString &sName : Files) {
        const QString sPath = Folder.filePath(sName);
        if (!RemoveFile(sPath))
            Failed << sPath;
    }
    return Failed;
}

QString EmbeddingCacheFailureMessage(const QStringList &FailedFiles)
{
    return QStringLiteral("以下のファイルの削除に失敗しました。\r\n%1")
        .arg(FailedFiles.join(QStringLiteral("\r\n")).trimmed());
}
