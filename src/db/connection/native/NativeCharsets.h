#pragma once

#include <QString>

// The code page of a server character set name (compared without regard to
// case), for decoding text of connections that do not run in UTF-8; 0 when
// the name is unknown here. UTF-8 sets give 65001.
int MySqlCharsetCodePage(const QString &sCharset);
int FirebirdCharsetCodePage(const QString &sCharset);
