#include "settings/CommandLineSwitches.h"

#include <QStringList>

namespace {

const QStringList &WithArgument()
{
    static const QStringList ss { QStringLiteral("/WORKSPACE"), QStringLiteral("/CONNECT"), QStringLiteral("/CONNECTAS"),
                                  QStringLiteral("/ADDDB"),     QStringLiteral("/SETDB"),   QStringLiteral("/DELDB"),
                                  QStringLiteral("/E"),         QStringLiteral("/SAVESTYLEIMAGEONLY") };
    return ss;
}

const QStringList &WithoutArgument()
{
    static const QStringList ss { QStringLiteral("/DELALLDB"), QStringLiteral("/RESTORESESSION"),
                                  QStringLiteral("/NORESTORESESSION"), QStringLiteral("/EXIT"),
                                  QStringLiteral("/NEWSQL") };
    return ss;
}

} // namespace

QString CommandLineSwitch(const QString &sArgument)
{
    const QString sUpper = sArgument.toUpper();
    return WithArgument().contains(sUpper) || WithoutArgument().contains(sUpper) ? sUpper : QString();
}

bool SwitchTakesArgument(const QString &sSwitch)
{
    return WithArgument().contains(sSwitch.toUpper());
}
