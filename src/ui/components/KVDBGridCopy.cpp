/*
 * Converts between cell values and their clipboard forms without touching a grid. On the way out
 * it wraps text in the private block or HTML envelope and turns colours into HTML notation; on the
 * way in it unpacks the block, splits lines and reads NULL markers, hexadecimal numbers and
 * undelimited dates. The functions keep no state between calls beyond constant strings, so they
 * need no set order.
 */
#include "ui/components/KVDBGridCopy.h"

#include "core/Bcd.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/HtmlSupport.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "ui/components/KVDBGridRules.h"

#include <QtEndian>

#include <limits>

namespace KVDBGridCopy {

QByteArray HtmlClipBoardData(const QString &sHtmlParts)
{
    return HtmlClipboardFormat(sHtmlParts) + "\r\n";
}

QByteArray PrivateBlock(const QString &sText)
{
    const qsizetype n = sText.size() * 2;
    // The 12 extra bytes are 4 for the length and 8 zeros at the end. "AB" gives n = 4 and a
    // 16-byte block: 04 00 00 00, 41 00 42 00, then the zeros.
    QByteArray block(n + 12, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(n), block.data());
    auto *out = reinterpret_cast<uchar *>(block.data() + 4);
    for (const QChar ch : sText) {
        qToLittleEndian<quint16>(ch.unicode(), out);
        out += 2;
    }
    return block;
}

std::optional<QString> ReadPrivateBlock(const QByteArray &Block)
{
    if (Block.size() < 4)
        return std::nullopt;
    const qint32 n = qFromLittleEndian<qint32>(Block.constData());
    // These tests keep the loop below inside the block. Trailing bytes are allowed, so the 8 zeros
    // PrivateBlock adds pass: its 16-byte block for "AB" has n = 4, and 4 is not above 12.
    if (n < 0 || n % 2 != 0 || n > Block.size() - 4)
        return std::nullopt;
    QString text(n / 2, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const uchar *>(Block.constData() + 4);
    for (qsizetype i = 0; i < text.size(); ++i, in += 2)
        text[i] = QChar(qFromLittleEndian<quint16>(in));
    return text;
}

bool IsNumberString(const QString &sText)
{
    TBcd value;
    return TBcd::TryFromString(sText, value, DefaultFormatSettings().DecimalSeparator);
}

int ColorToRGB(int Color)
{
    // For example 0x112233 becomes 0x332211, which HtmlColor writes as "#332211".
    return ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
}

QString HtmlColor(int Color)
{
    return u'#' + QStringLiteral("%1").arg(ColorToRGB(Color), 6, 16, QLatin1Char('0')).toUpper();
}

bool IsNullMarker(const QString &sCell)
{
    static const QString kMarked = QStringLiteral("\u200B(NULL)\u200B");
    static const QString kTwo = QStringLiteral("\u200B\u200B");
    static const QString kOne = QStringLiteral("\u200B");
    return sCell == NullDisplayText() || sCell == kMarked || sCell == kTwo || sCell == kOne;
}

QStringList SplitPasteLines(const QString &sData)
{
    QStringList lines = SplitTextLines(sData);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void StoreHexCell(TField &Field, const QString &sDigits)
{
    const TFieldType type = Field.DataType();
    const bool bSigned32 = type == ftInteger || type == ftSmallint || type == ftShortint;
    const int nMaxDigits = bSigned32 ? 8 : 16;
    bool ok = !sDigits.isEmpty() && sDigits.size() <= nMaxDigits;
    const quint64 value = ok ? sDigits.toULongLong(&ok, 16) : 0;
    // toULongLong itself accepts a sign and surrounding spaces, so these are refused separately.
    if (!ok || sDigits.contains(u'+') || sDigits.contains(u'-') || sDigits.contains(u' '))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(sDigits));
    // The cast to 32 bits gives the sign: "FFFFFFFF" is stored as -1 in an ftInteger field, but as
    // 4294967295 in a field that reads 16 digits.
    if (bSigned32)
        Field.SetAsLargeInt(static_cast<qint32>(static_cast<quint32>(value)));
    else if (value <= static_cast<quint64>(std::numeric_limits<qint64>::max()))
        Field.SetAsLargeInt(static_cast<qint64>(value));
    else
        Field.SetAsString(QString::number(value)); // the field's own range check decides
}

QString ReshapeDateCell(const QString &sCell, bool bRestAfterDay)
{
    const TFormatSettings &settings = DefaultFormatSettings();
    const QChar sep = settings.DateSeparator;
    QString cell = sCell;
    if (settings.ShortDateFormat.compare(QLatin1String("yyyy/mm/dd"), Qt::CaseInsensitive) == 0
        && !cell.contains(u'/') && !cell.contains(u'-')) {
        // With "/" as separator, "20240131" becomes "2024/01/31" and "240131" becomes "24/01/31".
        // With bRestAfterDay, "20240131 10:20" becomes "2024/01/31 10:20", the time travelling
        // along with the day part.
        if (cell.size() == 8 || (bRestAfterDay && cell.size() > 8))
            cell = cell.left(4) + sep + cell.mid(4, 2) + sep + cell.mid(6, 100);
        else if (cell.size() == 6)
            cell = cell.left(2) + sep + cell.mid(2, 2) + sep + cell.mid(4, 2);
    }
    if (sep == u'/')
        cell.replace(u'-', u'/');
    else if (sep == u'-')
        cell.replace(u'/', u'-');
    return cell;
}

bool IsPasteTextType(TFieldType Type)
{
    switch (Type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideString:
    case ftOraClob:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

bool IsPasteNumberType(TFieldType Type)
{
    return IsNumericFieldType(Type) && Type != ftAutoInc;
}

} // namespace KVDBGridCopy
