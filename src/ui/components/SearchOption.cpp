/*
 * Picks between two function-static engines, both built on the first call.
 */
#include "ui/components/SearchOption.h"

TTextSearchEngine &TSearchOption::SearchEngine() const
{
    static TPlainTextSearch plain;
    static TRegexTextSearch regex;
    if (m_bRegularExpression)
        return regex;
    return plain;
}
