/*
 * Keeps the message in UTF-8 as well, so what() needs no conversion.
 */
#include "core/VelqError.h"

EVelqError::EVelqError(const QString &message)
    : m_sMessage(message)
    , m_utf8(message.toStdString())
{
}

EVelqAbort::EVelqAbort()
    : EVelqError(QStringLiteral("Operation aborted"))
{
}
