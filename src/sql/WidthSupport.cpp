/*
 * Adds up cells one code point at a time, asking ICU for each character's East Asian width class,
 * while a flag fixed at construction decides what the ambiguous class counts. The shared instance
 * takes that flag from the system locale's ANSI code page on first use and keeps it from then on.
 */
#include "sql/WidthSupport.h"

#include "core/SystemLocale.h"

#include <unicode/uchar.h>

TWidthSupport::TWidthSupport(bool bAmbiguousWide)
    : m_bAmbiguousWide(bAmbiguousWide)
{
}

int TWidthSupport::Width(QStringView sStr) const
{
    const qsizetype n = sStr.size();
    const QChar *s = sStr.constData();
    int width = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i].unicode();
        // Nothing below U+00A1 is wide or ambiguous: the common case stays a
        // plain count.
        if (c < 0xA1) {
            ++width;
            continue;
        }
        // Stepping i over the low half makes the pair add its width once, so U+1F600 adds 2. A
        // surrogate without its partner is looked up as it stands.
        if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), s[++i].unicode());
        switch (u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH)) {
        case U_EA_WIDE:
        case U_EA_FULLWIDTH:
            width += 2;
            break;
        case U_EA_AMBIGUOUS:
            width += m_bAmbiguousWide ? 2 : 1;
            break;
        default:
            ++width;
        }
    }
    return width;
}

bool IsAmbiguousWideLocale(const QLocale &locale)
{
    return AnsiCodePageOfLocale(locale) == 932;
}

const TWidthSupport &GetWidthSupport()
{
    static const TWidthSupport shared(IsAmbiguousWideLocale(QLocale::system()));
    return shared;
}
