/*
 * Provides the text work of the SQL editor: line breaks, the code of the character at the caret,
 * encoding checks, label texts and commenting of lines. Line-break detection decides by the first
 * break found, in a string or a file, and answers CR LF when there is none. Commenting and
 * uncommenting both run through MapLines, so they treat lines and breaks alike, while
 * CheckEncoding compares lines cut by SplitLines. Nothing is kept between calls.
 */
#include "editor/SqlQueryText.h"

#include "core/Encoding.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kUtf7CodePage = 65000;
constexpr int kUtf8CodePage = 65001;
constexpr int kUtf16LeCodePage = 1200;
constexpr int kUtf16BeCodePage = 1201;

bool IsUnicodeEncoding(const TEncoding *pEncoding)
{
    // No encoding counts as Unicode, in line with the UTF-8 fallback of CheckEncoding.
    // CaretCharCodeText relies on this: it uses the pointer just when the answer here is false.
    if (!pEncoding)
        return true;
    switch (pEncoding->CodePage())
    {
    case kUtf7CodePage:
    case kUtf8CodePage:
    case kUtf16LeCodePage:
    case kUtf16BeCodePage:
        return true;
    default:
        return false;
    }
}

QString HexText(quint64 nValue, int nDigits)
{
    // Pads but never cuts: 0x41 with 4 digits gives "0041", while a value longer than nDigits
    // keeps all its digits.
    return QString::number(nValue, 16).toUpper().rightJustified(nDigits, u'0');
}

// Splits at CR LF, LF and CR, as the editor's line list does.
QStringList SplitLines(const QString &sText)
{
    QStringList ssLines;
    qsizetype nStart = 0;
    for (qsizetype i = 0; i < sText.size(); ++i)
    {
        const QChar c = sText.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        ssLines << sText.mid(nStart, i - nStart);
        // CR LF is one break; without this step the LF would add an empty line.
        if (c == u'\r' && i + 1 < sText.size() && sText.at(i + 1) == u'\n')
            ++i;
        nStart = i + 1;
    }
    // A final break opens no further line, so "a\nb\n" gives two lines and an empty text none.
    if (nStart < sText.size())
        ssLines << sText.mid(nStart);
    return ssLines;
}

// Applies fn to each line of the text, keeping the line breaks as they are.
template<class Fn> QString MapLines(const QString &sText, Fn fn)
{
    QString sResult;
    sResult.reserve(sText.size() + sText.size() / 8);
    qsizetype nStart = 0;
    // The "<=" lets an empty text through once, so fn still sees one empty line and commenting an
    // empty text gives "-- ".
    while (nStart <= sText.size())
    {
        qsizetype nEnd = nStart;
        while (nEnd < sText.size() && sText.at(nEnd) != u'\r' && sText.at(nEnd) != u'\n')
            ++nEnd;
        const QString sLine = sText.mid(nStart, nEnd - nStart);
        // The empty tail after a final line break is no line of its own.
        if (nEnd == sText.size() && sLine.isEmpty() && nStart > 0)
            break;
        sResult += fn(sLine);
        if (nEnd == sText.size())
            break;
        qsizetype nBreak = nEnd + 1;
        if (sText.at(nEnd) == u'\r' && nBreak < sText.size() && sText.at(nBreak) == u'\n')
            ++nBreak;
        // The break is copied from the source, so a text with mixed line breaks keeps each of
        // them.
        sResult += QStringView(sText).mid(nEnd, nBreak - nEnd);
        nStart = nBreak;
    }
    return sResult;
}

int LeadingBlanks(const QString &sLine)
{
    int n = 0;
    while (n < sLine.size() && (sLine.at(n) == u' ' || sLine.at(n) == u'\t'))
        ++n;
    return n;
}

} // namespace

TTextFileLineBreak LineBreakOfText(const QString &sText)
{
    for (qsizetype i = 0; i < sText.size(); ++i)
    {
        if (sText[i] == QLatin1Char('\n'))
            return tflbLf;
        // A CR needs a look at the next character to tell CR LF from a lone CR; a CR at the end of
        // the text is a lone one.
        if (sText[i] == QLatin1Char('\r'))
            return i + 1 < sText.size() && sText[i + 1] == QLatin1Char('\n') ? tflbCrLf : tflbCr;
    }
    return tflbCrLf;
}

TTextFileLineBreak LineBreakCheck(const QString &sFileName)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        return tflbCrLf;
    // A UTF-16 file is read by code units: one byte of a character can look
    // like a CR or an LF.
    const QByteArray head = file.peek(2);
    // The byte order mark was only peeked at, so a file without one is still read from its first
    // byte.
    const bool bLittleEndian = head == QByteArray("\xFF\xFE", 2);
    const bool bBigEndian = head == QByteArray("\xFE\xFF", 2);
    const int nUnit = bLittleEndian || bBigEndian ? 2 : 1;
    if (nUnit == 2)
        file.read(2);
    // Kept outside the block loop because a CR can end one block and its LF begin the next.
    bool bAfterCr = false;
    while (true)
    {
        const QByteArray block = file.read(1024);
        // Less than one unit means the end of the file. A CR still pending then was its last
        // character and stands alone. The block size is even, so full blocks do not split a
        // two-byte unit.
        if (block.size() < nUnit)
            return bAfterCr ? tflbCr : tflbCrLf;
        for (qsizetype i = 0; i + nUnit <= block.size(); i += nUnit)
        {
            const quint16 nCode = nUnit == 1 ? quint8(block.at(i))
                : bLittleEndian              ? quint16(quint8(block.at(i)) | quint8(block.at(i + 1)) << 8)
                                             : quint16(quint8(block.at(i)) << 8 | quint8(block.at(i + 1)));
            // The unit after the first CR settles the matter, so reading stops there.
            if (bAfterCr)
                return nCode == '\n' ? tflbCrLf : tflbCr;
            if (nCode == '\n')
                return tflbLf;
            if (nCode == '\r')
                bAfterCr = true;
        }
    }
}

QString LineBreakString(TTextFileLineBreak LineBreak)
{
    switch (LineBreak)
    {
    case tflbLf:
        return QStringLiteral("\n");
    case tflbCr:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\r\n");
    }
}

QString CaretCharCodeText(const QString &sLine, int nCol, const TEncoding *pEncoding)
{
    if (nCol < 0 || nCol >= sLine.size())
        return QString();
    const QChar ch = sLine.at(nCol);
    // A character outside the basic plane takes two code units, and both are needed to encode it
    // or to compute its code point.
    const bool bPair = ch.isHighSurrogate() && nCol + 1 < sLine.size() && sLine.at(nCol + 1).isLowSurrogate();
    if (!IsUnicodeEncoding(pEncoding))
    {
        const QByteArray bytes = pEncoding->GetBytes(QStringView(sLine).mid(nCol, bPair ? 2 : 1));
        // Encoders commonly put "?" for a character they lack, so a "?" from any other character
        // is shown as having no code.
        if (bytes.isEmpty() || (bytes.at(0) == '?' && ch != u'?') || bytes.size() > 4)
            return QStringLiteral("?");
        quint64 nValue = 0;
        // Joins the bytes with the first one highest: 82 and A0 become 0x82A0, with two digits per
        // byte.
        for (char b : bytes)
            nValue = (nValue << 8) | quint8(b);
        return QStringLiteral("0x") + HexText(nValue, int(bytes.size()) * 2);
    }
    if (ch.isHighSurrogate())
    {
        if (!bPair)
            return QStringLiteral("?");
        // The two halves combine to one code point, such as U+1F600. A caret on the low half skips
        // this branch and shows that half's own four-digit value.
        const char32_t nCode = QChar::surrogateToUcs4(ch, sLine.at(nCol + 1));
        return QStringLiteral("U+") + HexText(nCode, 5);
    }
    return QStringLiteral("U+") + HexText(ch.unicode(), 4);
}

QString CaretPosLabelText(int nLine, int nColumn, const QString &sCode)
{
    return QStringLiteral("(%1, %2) %3").arg(nLine).arg(nColumn).arg(sCode);
}

bool CheckEncoding(const QStringList &ssLines, const TEncoding *pEncoding, const QString &sLineBreak)
{
    // Encodes the joined lines and decodes them again: a character the encoding cannot hold comes
    // back different, and the comparison fails.
    const TEncoding *pUsed = pEncoding ? pEncoding : TEncoding::UTF8();
    const QByteArray bytes = pUsed->GetBytes(ssLines.join(sLineBreak));
    QStringList ssBack = SplitLines(pUsed->GetString(bytes));
    // SplitLines drops an empty last line, so { "a", "" } comes back as { "a" }. Padding restores
    // such lines, which would otherwise look like a loss.
    while (ssBack.size() < ssLines.size())
        ssBack << QString();
    return ssBack == ssLines;
}

QStringList SqlSeparatorItems()
{
    return { QStringLiteral("\";\""), QStringLiteral("\"/\" のみの行"), QStringLiteral("\"GO\" のみの行") };
}

QString SqlSeparatorLabelText(TMultiSqlSeparator Separator, int nFontSizePct)
{
    // The separator is shown at normal size, the zoom otherwise. value() gives an empty string for
    // an index outside the list instead of failing.
    if (nFontSizePct == 100)
        return QStringLiteral("SQL区切り : ") + SqlSeparatorItems().value(int(Separator));
    return QStringLiteral("フォントサイズ : %1%").arg(nFontSizePct);
}

QString RecordCountLabelText(const TRecordCountInfo &Info)
{
    QString sText;
    if (Info.bOpen)
    {
        // With all parts present the text reads like "3/50 < 200 (1.23s) <続きあり>": record, count,
        // arrivals before the filter, time and the mark for more rows.
        sText = QStringLiteral("%1/%2").arg(Info.nRecNo).arg(Info.nRecordCount);
        if (Info.bEntry)
        {
            if (Info.bFiltered)
                sText += QStringLiteral(" < ") + QString::number(Info.nArrivalCount);
            sText += QStringLiteral(" (%1s)").arg(Info.nAllTime / 1000.0, 0, 'f', Info.bThreeDecimals ? 3 : 2);
        }
        if (Info.bMoreRows)
            sText += QStringLiteral(" <続きあり>");
    }
    // Stands outside the bOpen test, so a selection of two or more is shown even without an open
    // result.
    if (Info.nSelected > 1)
        sText += QStringLiteral(" (%1 selected)").arg(Info.nSelected);
    return sText;
}

double ClampMemoHeightRatio(double dValue)
{
    // Tested first because comparisons with NaN are false, so std::clamp would hand the NaN back.
    if (std::isnan(dValue))
        return 0.5;
    return std::clamp(dValue, 0.15, 0.85);
}

QString CommentSqlLines(const QString &sText)
{
    return MapLines(sText, [](const QString &sLine) { return QStringLiteral("-- ") + sLine; });
}

int UncommentWidth(const QString &sLine)
{
    const QStringView rest = QStringView(sLine).mid(LeadingBlanks(sLine));
    // The longer mark is tried first; otherwise "-- " would match "--" and leave its space behind.
    if (rest.startsWith(u"-- "))
        return 3;
    if (rest.startsWith(u"--"))
        return 2;
    return 0;
}

QString UncommentSqlLines(const QString &sText)
{
    return MapLines(sText, [](const QString &sLine) {
        QString sResult = sLine;
        // Removal starts after the indent, so "  -- a" becomes "  a". A line without a mark has
        // width 0 and stays as it is. Uncommenting what CommentSqlLines made restores the line,
        // since its mark stands before the indent.
        return sResult.remove(LeadingBlanks(sLine), UncommentWidth(sLine));
    });
}
