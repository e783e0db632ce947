#pragma once

#include <QStringList>

#include <functional>
#include <optional>

// The embedding vectors' cache files: "*.cache" directly in the folder (its
// sub-folders are left alone). Deletes each with RemoveFile and answers the
// names of those it could not delete; nothing when the folder does not exist.
std::optional<QStringList> DeleteEmbeddingCacheFiles(
    const QString &sFolder, const std::function<bool(const QString &)> &RemoveFile);
// The warning that lists the files left behind, one name per line.
QString EmbeddingCacheFailureMessage(const QStringList &FailedFiles);
