#pragma once

#include <QString>

#include <cstdint>

// The last failed statement of a connection. The provider fills Sql and
// ErrorMessage with -1 positions, then the vendor operations may find where
// in Sql the error lies (1-based character position, line and column).
class TSqlErrorInfo
{
public:
    QString Sql;
    QString ErrorMessage;
    std::int32_t Position = -1;
    std::int32_t Line = -1;
    std::int32_t Col = -1;
    // The server's whole text where it says more than ErrorMessage.
    QString ServerText;
};
