/*
 * Returns fixed addresses and a key sequence through functions, so callers do not hold copies of
 * the literals.
 */
#include "shell/ProductConstants.h"

#include <Qt>

namespace ProductConstants {

QString HomePageUrl()
{
    return QStringLiteral("https://velq.dovrakel.net/");
}

QString VersionPageUrl()
{
    return QStringLiteral("https://velq.dovrakel.net/release/version.txt");
}

// Qt::Key_Up stands twice in a row, so position matters and the sequence cannot be treated as a
// set.
const std::array<int, 10> &ExtraOptionKeys()
{
    static const std::array<int, 10> keys { Qt::Key_V, Qt::Key_E, Qt::Key_L, Qt::Key_Q, Qt::Key_Up,
                                            Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_T };
    return keys;
}

} // namespace ProductConstants
