#include "core/FieldText.h"

#include "core/Geometry.h"
#include "core/VelqError.h"

#include <cctype>
#include <optional>

namespace {

// Base64 with blanks and line breaks skipped; any other character outside the
// alphabet (or misplaced padding) makes it invalid.
std::optional<QByteArray> DecodeBase64(QStringView text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.isSpace())
            continue;
        if (ch.unicode() > 0x7F)
            return std::nullopt;
        compact.append(static_cast<char>(ch.unicode()));
    }
    auto result
        = QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

QByteArray DecodeBase64OrRaise(QStringView text, const QString &whole)
{
    if (std::optional<QByteArray> bytes = DecodeBase64(text))
        return *bytes;
    throw EConvertError(QStringLiteral("'%1' is not valid hexadecimal or Base64 binary text").arg(whole.left(100)));
}

bool IsHexText(QStringView text)
{
    qsizetype digits = 0;
    for (const QChar ch : text) {
        if (ch.isSpace() || ch == u':' || ch == u'-')
            continue;
        if (ch.unicode() > 0x7F || !std::isxdigit(ch.toLatin1()))
            return false;
        ++digits;
    }
    return digits % 2 == 0;
}

bool HasPrefix(const QString &text, QLatin1String prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

bool IsBinaryFieldType(TFieldType type)
{
    switch (type) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftOraBlob:
    case ftInterface:
    case ftIDispatch:
    case ftStream:
    case ftObject:
        return true;
    default:
        return false;
    }
}

QString BinaryToText(const QByteArray &bytes, TBinaryExpressionMode mode)
{
    switch (mode) {
    case bemNone:
        return QStringLiteral("(Blob)");
    case bemHex:
        return BytesToHex(bytes);
    case bemBase64:
        return QString::fromLatin1(bytes.toBase64());
    case bemEncodingString:
        break;
    }
    return {};
}

QByteArray TextToBinary(const QString &text, bool bTryBase64First)
{
    if (HasPrefix(text, QLatin1String("data:"))) {
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0)
            return DecodeBase64OrRaise(QStringView(text).mid(comma + 1), text);
    }
    if (HasPrefix(text, QLatin1String("BASE64:")) || HasPrefix(text, QLatin1String("BASE64,")))
        return DecodeBase64OrRaise(QStringView(text).mid(7), text);
    if (bTryBase64First) {
        if (std::optional<QByteArray> bytes = DecodeBase64(text))
            return *bytes;
    }
    QStringView hex(text);
    if (HasPrefix(text, QLatin1String("HEX:")) || HasPrefix(text, QLatin1String("HEX,")))
        hex = hex.mid(4);
    else if (HasPrefix(text, QLatin1String("0x")) || HasPrefix(text, QLatin1String("\\x")))
        hex = hex.mid(2);
    if (IsHexText(hex))
        return HexToBytes(hex);
    return DecodeBase64OrRaise(text, text);
}
