#include "sql/SqlIdentifier.h"

#include "sql/SqlScanner.h"

#include <algorithm>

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

// The characters of a name are the scanners' word characters; only the first
// may not be a digit.
bool IsSqlIdentifier(QStringView sWord)
{
    return !sWord.isEmpty() && !IsDigit(sWord[0].unicode())
        && std::all_of(sWord.begin(), sWord.end(), [](QChar c) { return IsSqlWordChar(c); });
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
