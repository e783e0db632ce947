/*
 * Reads and writes one text setting per database; both functions must use the same key path and
 * value name, and the unescaping on reading must mirror the escaping on writing.
 */
#include "table/SoftDeleteCondition.h"

#include "core/Utils.h"
#include "db/connection/DataSourceStore.h"
#include "settings/Settings.h"

namespace {

const QString kSoftDeleteCondition = QStringLiteral("SoftDeleteCondition");

} // namespace

QString ReadSoftDeleteCondition(const QString &sDatabaseName)
{
    const std::unique_ptr<TSettings> Settings = CreateSettings(DataSourceParamsKeyPath(sDatabaseName));
    return UnescapeLineBreaks(Settings->ReadString(kSoftDeleteCondition, QString()));
}

void WriteSoftDeleteCondition(const QString &sDatabaseName, const QString &sCondition)
{
    const std::unique_ptr<TSettings> Settings = CreateSettings(DataSourceParamsKeyPath(sDatabaseName));
    Settings->WriteString(kSoftDeleteCondition, EscapeLineBreaks(sCondition));
    Settings->CloseKey();
}
