/*
 * Converts between a string list and its delimited text in one pass each way. The reader moves a
 * single position through the text, lends it to ExtractQuoted at an opening quote and goes on from
 * where that leaves it. Both directions need the same delimiter and bStrict for a list to survive
 * the round trip.
 */
#include "core/DelimitedText.h"

#include <algorithm>

namespace {

constexpr QChar kQuote = u'"';

bool IsBlank(QChar c)
{
    // Covers U+0000 to U+0020, so tabs and line breaks count, while a no-break space (U+00A0) does
    // not.
    return c.unicode() <= u' ';
}

// Reads the quoted item that starts at nPos and leaves nPos just after its
// closing quote (or at the end of an unclosed item).
QString ExtractQuoted(const QString &sText, qsizetype &nPos)
{
    QString sItem;
    ++nPos;
    while (nPos < sText.size()) {
        const QChar c = sText.at(nPos);
        if (c == kQuote) {
            if (nPos + 1 < sText.size() && sText.at(nPos + 1) == kQuote) {
                sItem += kQuote;
                nPos += 2;
                continue;
            }
            ++nPos;
            return sItem;
        }
        sItem += c;
        ++nPos;
    }
    return sItem;
}

} // namespace

QStringList ReadDelimitedText(const QString &sText, QChar delimiter, bool bStrict)
{
    QStringList items;
    const qsizetype nLen = sText.size();
    qsizetype nPos = 0;
    const auto skipBlanks = [&] {
        if (!bStrict)
            while (nPos < nLen && IsBlank(sText.at(nPos)))
                ++nPos;
    };
    skipBlanks();
    while (nPos < nLen) {
        if (sText.at(nPos) == kQuote) {
            items << ExtractQuoted(sText, nPos);
        } else {
            const qsizetype nStart = nPos;
            while (nPos < nLen && sText.at(nPos) != delimiter && (bStrict || !IsBlank(sText.at(nPos))))
                ++nPos;
            items << sText.mid(nStart, nPos - nStart);
        }
        // No delimiter is required after a closing quote: "a"b reads as the two items a and b,
        // even when strict.
        skipBlanks();
        if (nPos < nLen && sText.at(nPos) == delimiter) {
            // The loop ends with the text, so the empty item after a final delimiter is added
            // here: a, gives a and an empty item.
            if (nPos + 1 == nLen)
                items << QString();
            ++nPos;
            skipBlanks();
        }
    }
    return items;
}

QString WriteDelimitedText(const QStringList &items, QChar delimiter, bool bStrict)
{
    // Joined plainly, this list would give an empty text, which reads back as no items.
    if (items.size() == 1 && items.first().isEmpty())
        return QString(2, kQuote);
    QStringList parts;
    parts.reserve(items.size());
    for (const QString &sItem : items) {
        bool bQuote = sItem.contains(kQuote) || sItem.contains(delimiter);
        if (!bStrict)
            bQuote = bQuote || sItem.isEmpty() || std::any_of(sItem.begin(), sItem.end(), IsBlank);
        if (bQuote) {
            QString sQuoted = sItem;
            sQuoted.replace(kQuote, QStringLiteral("\"\""));
            parts << kQuote + sQuoted + kQuote;
        } else {
            parts << sItem;
        }
    }
    return parts.join(delimiter);
}
