#pragma once

#include "core/VelqError.h"

#include <exception>

// The connection layer's own failure: a connection that is busy with another
// statement, or work that was interrupted.
class TKqDBException : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The text of any failure: the message of our own errors, what() of others.
QString ExceptionMessage(const std::exception &e);

// The user-facing texts of the connection layer.
namespace KqConnectionText {

// A statement was cancelled.
inline QString SqlCancelled()
{
    return QStringLiteral("SQLを中断しました。");
}
// Another statement holds the connection.
inline QString BusySql()
{
    return QStringLiteral("現在非同期でSQLを実行中です。しばらくお待ち下さい。");
}
// The one-time-password command failed or could not be started.
inline QString OtpCommandFailed()
{
    return QStringLiteral("OTPコマンドの実行でエラーが発生しました。");
}
// The opener gave a connect up.
inline QString ConnectCancelled()
{
    return QStringLiteral("接続はキャンセルされました。");
}
// An old-style definition whose driver has no conversion.
inline QString UnknownDatabaseDriver()
{
    return QStringLiteral("Unknown Database driver. : ");
}

} // namespace KqConnectionText
