/*
 * Finds how many leading bytes of a block form complete lines.
 */
#include "transfer/TextBlocks.h"

#include "core/Encoding.h"

qsizetype WholeLinesByteCount(const QByteArray &bytes, const TEncoding &encoding)
{
    const int nCodePage = encoding.CodePage();
    if (nCodePage != 1200 && nCodePage != 1201)
        return bytes.lastIndexOf('\n') + 1;
    const bool bLittle = nCodePage == 1200;
    // Steps back by whole two-byte units, since a 0x0A byte may be half of another character; an
    // odd last byte is ignored.
    for (qsizetype i = (bytes.size() & ~qsizetype(1)) - 2; i >= 0; i -= 2) {
        const char lo = bLittle ? bytes.at(i) : bytes.at(i + 1);
        const char hi = bLittle ? bytes.at(i + 1) : bytes.at(i);
        if (lo == '\n' && hi == 0)
            return i + 2;
    }
    return 0;
}
