#include "core/MachineIdentity.h"

#include <QFile>

QString GetMachineIdentity()
{
    return ReadMachineIdentity({ QStringLiteral("/etc/machine-id"), QStringLiteral("/sys/class/dmi/id/product_uuid") });
}

QString ReadMachineIdentity(const QStringList &ssSources)
{
    for (const QString &source : ssSources) {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Both files hold one short line; anything longer is not an identity.
        const QString text = QString::fromLatin1(file.read(256)).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}
