/*
 * Keeps only what string literals hold in program source, or what stands outside the tags in XML.
 * StripCode checks the kind and hands the text to StripLiterals or StripXml, each a single pass
 * from left to right that appends to a result. The scans count positions from 1 while QString
 * counts from 0, hence the many p - 1. An unclosed literal or tag runs to the end of the text
 * without an error.
 */
#include "sql/CodeStripper.h"

#include "core/VelqError.h"
#include "sql/SqlScanner.h"

#include <algorithm>

namespace {

// The content of a C literal with its escapes resolved; hexadecimal and
// octal escapes give nothing.
QString UnescapeC(QStringView sContent)
{
    QString sResult;
    sResult.reserve(sContent.size());
    for (qsizetype i = 0; i < sContent.size(); ++i) {
        const QChar c = sContent[i];
        if (c != u'\\') {
            sResult += c;
            continue;
        }
        if (i + 1 >= sContent.size())
            break;
        const char16_t n = sContent[i + 1].unicode();
        switch (n) {
        case u'a': sResult += QChar(7); break;
        case u'b': sResult += QChar(8); break;
        case u'f': sResult += QChar(12); break;
        case u'n': sResult += QChar(10); break;
        case u'r': sResult += QChar(13); break;
        case u't': sResult += QChar(9); break;
        case u'v': sResult += QChar(11); break;
        case u'\\':
        case u'?':
        case u'"':
        case u'\'': sResult += QChar(n); break;
        case u'0': sResult += QChar(0); break;
        default:
            if (n == u'x' || (n >= u'1' && n <= u'9')) {
                // Passes four characters with the loop's own step, the length of \x41 or \101.
                i += 3;
                continue;
            }
            break;
        }
        // An escape that matches no case above loses both its characters.
        ++i;
    }
    return sResult;
}

// Position (1-based) of the quote that closes the literal opened at nPos, or
// size() + 1. With bDoubled a doubled quote stands for one; otherwise a
// backslash takes the next character along.
int FindLiteralEnd(const QString &s, int nPos, QChar cQuote, bool bDoubled)
{
    // In 'it''s' opened at 1 with bDoubled, the quotes at 4 and 5 are passed as a pair and 7 is
    // returned.
    int q = nPos + 1;
    while (q <= s.size()) {
        const QChar c = s.at(q - 1);
        if (!bDoubled && c == u'\\') {
            q += 2;
        } else if (c == cQuote) {
            if (!bDoubled || SqlCharAt(s, q + 1) != cQuote)
                return q;
            q += 2;
        } else {
            ++q;
        }
    }
    return int(s.size()) + 1;
}

// Text outside the literals is read only for comments and line breaks. cPrev holds the last
// character seen there, so a two-character comment opener is recognised at its second character
// and the skip starts at p - 1.
QString StripLiterals(const QString &sText, int nKind)
{
    QString s = sText;
    // Leaves a single line-end character to test for and keeps every position.
    s.replace(u'\r', u'\n');
    const int nLen = int(s.size());
    const QChar cQuote = nKind == 2 ? u'\'' : u'"';
    QString sResult;
    // Set by a line end outside the literals, so the next literal starts a new line in the result.
    // Several line ends still give one break, and "a" + "b" on one source line joins to ab.
    bool bBreak = false;
    QChar cPrev;
    int p = 1;
    while (p <= nLen) {
        const QChar c = s.at(p - 1);
        if (c == cQuote) {
            const int nEnd = FindLiteralEnd(s, p, cQuote, nKind != 0);
            QString sContent;
            if (nKind == 0) {
                // Unclosed: its last character stands where the quote would.
                sContent = UnescapeC(QStringView(s).mid(p, std::max(0, std::min(nEnd, nLen) - p - 1)));
            } else {
                // For 'ab' at p = 1 the end is 4, so two characters from index 1 are taken. An
                // unclosed literal keeps everything up to the end of the text.
                sContent = s.mid(p, std::min(nEnd, nLen + 1) - p - 1);
                sContent.replace(QString(2, cQuote), QString(cQuote));
            }
            if (bBreak)
                sResult += u"\r\n";
            sResult += sContent;
            bBreak = false;
            // A slash before the literal must not pair with one after it.
            cPrev = QChar();
            p = nEnd + 1;
        } else if (nKind == 0 && cPrev == u'/' && c == u'*') {
            p = SkipBlockComment(s, p - 1);
            cPrev = u' ';
        } else if (nKind != 1 && cPrev == u'/' && c == u'/') {
            p = SkipLineComment(s, p - 1);
            cPrev = u' ';
        } else if (nKind == 1 && c == u'\'') {
            p = SkipLineComment(s, p);
        } else if (nKind == 2 && c == u'{') {
            // Brace comments do not nest and may hold apostrophes: the first
            // closing brace ends one.
            p = SkipBracketGroup(s, p, false, false, TSqlQuoteRules(), false);
        } else {
            if (c == u'\n')
                bBreak = true;
            else
                cPrev = c;
            ++p;
        }
    }
    return sResult;
}

// nPos (1-based) is at "<": the position after the tag's closing ">", or
// size() + 1. Double-quoted parts (doubled quotes inside) and bracketed parts
// (nested) are passed over whole.
int SkipXmlTag(const QString &s, int nPos)
{
    if (SqlCharAt(s, nPos) != u'<')
        throw EVelqError(QStringLiteral("Not xml tag start char : ") + SqlCharAt(s, nPos));
    const int nLen = int(s.size());
    // Within brackets a closing angle bracket does not end the tag, as in a DOCTYPE with
    // declarations of its own. A stray closing square bracket cannot take the depth below zero.
    int nDepth = 0;
    int q = nPos + 1;
    while (q <= nLen) {
        const QChar c = s.at(q - 1);
        if (c == u'"') {
            q = FindLiteralEnd(s, q, u'"', true) + 1;
            continue;
        }
        if (c == u'[')
            ++nDepth;
        else if (c == u']' && nDepth > 0)
            --nDepth;
        else if (c == u'>' && nDepth == 0)
            return q + 1;
        ++q;
    }
    return nLen + 1;
}

// Resolves the name between the ampersand and the semicolon: #65 and #x41 both give A. A name it
// does not know comes back with both signs around it, so the text stays as it was.
QString DecodeEntity(const QString &sName)
{
    static const struct
    {
        const char16_t *name;
        char16_t c;
    } kNamed[] = { { u"lt", u'<' }, { u"gt", u'>' }, { u"amp", u'&' }, { u"quot", u'"' }, { u"apos", u'\'' } };
    for (const auto &e : kNamed)
        if (sName.compare(QStringView(e.name), Qt::CaseInsensitive) == 0)
            return QString(QChar(e.c));
    if (sName.size() >= 3 && sName.at(0) == u'#') {
        const bool bHex = sName.at(1) == u'x';
        const QString sDigits = sName.mid(bHex ? 2 : 1);
        // toUInt alone would also accept blanks around the digits.
        const bool bDigitsOnly = !sDigits.isEmpty() && std::all_of(sDigits.begin(), sDigits.end(), [bHex](QChar c) {
            return (c >= u'0' && c <= u'9') || (bHex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
        });
        bool bOk = false;
        const uint nCode = bDigitsOnly ? sDigits.toUInt(&bOk, bHex ? 16 : 10) : 0;
        if (!bOk || nCode > 0x10FFFF)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(sDigits));
        const char32_t cCode = nCode;
        // A code point above 0xFFFF gives two QChars, a surrogate pair.
        return QString::fromUcs4(&cCode, 1);
    }
    return u'&' + sName + u';';
}

// Drops tags, copies CDATA content without decoding it, and sends references in the remaining text
// through DecodeEntity.
QString StripXml(const QString &s)
{
    static const QString kCDataOpen = QStringLiteral("<![CDATA[");
    const int nLen = int(s.size());
    QString sResult;
    int p = 1;
    while (p <= nLen) {
        const QChar c = s.at(p - 1);
        if (c == u'<') {
            if (QStringView(s).mid(p - 1, kCDataOpen.size()).compare(kCDataOpen, Qt::CaseInsensitive) == 0) {
                const int nStart = p - 1 + int(kCDataOpen.size());
                const int nClose = int(s.indexOf(QStringLiteral("]]>"), nStart));
                if (nClose >= 0) {
                    sResult += QStringView(s).mid(nStart, nClose - nStart);
                    // Three for the terminator and one for the change from 0-based to 1-based.
                    p = nClose + 4;
                } else {
                    // Without a terminator only the opener is dropped, and the rest is read as
                    // ordinary XML.
                    p = nStart + 1;
                }
            } else {
                p = SkipXmlTag(s, p);
            }
        } else if (c == u'&' && s.indexOf(u';', p) >= 0) {
            const int nSemicolon = int(s.indexOf(u';', p));
            sResult += DecodeEntity(s.mid(p, nSemicolon - p));
            p = nSemicolon + 2;
        } else {
            sResult += c;
            ++p;
        }
    }
    return sResult;
}

} // namespace

QString StripCode(const QString &sText, int nKind)
{
    // Tested first because StripLiterals has no error for an unknown kind.
    if (nKind < 0 || nKind > 3)
        throw EVelqError(QStringLiteral("Not implements."));
    return nKind == 3 ? StripXml(sText) : StripLiterals(sText, nKind);
}
