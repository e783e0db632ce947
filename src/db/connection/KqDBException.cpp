/*
 * Gives a caught exception's message as a QString, whichever family it belongs to.
 */
#include "db/connection/KqDBException.h"

QString ExceptionMessage(const std::exception &e)
{
    // The cast yields null for foreign exceptions, whose what() bytes are then read as UTF-8.
    if (const auto *velqError = dynamic_cast<const EVelqError *>(&e))
        return velqError->Message();
    return QString::fromUtf8(e.what());
}
