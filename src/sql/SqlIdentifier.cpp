#include "sql/SqlIdentifier.h"

namespace {

bool IsLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool IsSqlIdentifier(QStringView sWord)
{
    if (sWord.isEmpty())
        return false;
    for (qsizetype i = 0; i < sWord.size(); ++i) {
        const char16_t c = sWord[i].unicode();
        const bool bOk = IsLetter(c) || c == u'#' || c == u'$' || c == u'_' || c >= 128 || (i > 0 && IsDigit(c));
        if (!bOk)
            return false;
    }
    return true;
}

bool IsAsciiIdentifier(QStringView sWord)
{
    if (sWord.isEmpty())
        return false;
    for (qsizetype i = 0; i < sWord.size(); ++i) {
        const char16_t c = sWord[i].unicode();
        if (!(IsLetter(c) || c == u'_' || (i > 0 && IsDigit(c))))
            return false;
    }
    return true;
}

bool IsDigitsOnly(QStringView sText)
{
    for (const QChar c : sText) {
        if (!IsDigit(c.unicode()))
            return false;
    }
    return true;
}
