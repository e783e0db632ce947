/*
 * Shows a warning that the designer is unavailable and returns no query, ignoring its arguments.
 */
#include "er/editor/ERQueryDesigner.h"

#include "core/MessageBoxFlags.h"
#include "core/AppMessageBox.h"

std::optional<QString> ERDesignQuery(QWidget *, TERDocument &, const QString &)
{
    AppMessageBox(QStringLiteral("クエリーデザイナはこの環境では利用できません。"), MB_OK | MB_ICONWARNING);
    return std::nullopt;
}
