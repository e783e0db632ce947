/*
 * Checks the conversions between field values and text: bytes to hex or Base64, text back to
 * bytes, and decimals by the precision and scale of their column. The tests share no state and can
 * run in any order. TextToBinary accepts many spellings of the same bytes but throws EConvertError
 * for text it can read neither as hex nor as Base64.
 */
#include "core/FieldText.h"
#include "core/VelqError.h"

#include <gtest/gtest.h>

TEST(BinaryText, BinaryToTextModes)
{
    // 3 + 60 bytes give 84 Base64 characters, more than the 76 of a line in the spreadsheet
    // export, so the check for line breaks below has something to catch.
    const QByteArray bytes = QByteArray::fromHex("00FF10") + QByteArray(60, 'a');
    EXPECT_EQ(BinaryToText(bytes, bemNone), QStringLiteral("(Blob)"));
    // Each x is replaced by 61, the hex code of the letter a, which gives 60 pairs of digits.
    EXPECT_EQ(
        BinaryToText(bytes, bemHex), QStringLiteral("00FF10") + QString(60, u'x').replace(u'x', QStringLiteral("61")));
    const QString base64 = BinaryToText(bytes, bemBase64);
    EXPECT_FALSE(base64.contains(u'\n'));
    EXPECT_EQ(QByteArray::fromBase64(base64.toLatin1()), bytes);
    for (TBinaryExpressionMode mode : { bemHex, bemBase64 })
        EXPECT_EQ(BinaryToText(QByteArray(), mode), QString());
    EXPECT_EQ(BinaryToText(QByteArray(), bemNone), QStringLiteral("(Blob)"));
}

TEST(BinaryText, TextToBinaryForms)
{
    const QByteArray hello("Hello");
    struct Case
    {
        const char *text;
        bool bBase64First;
        QByteArray bytes;
    };
    // A prefix settles the form whatever bBase64First says. Without one, separators are dropped
    // before the hex digits are counted: "0A F" leaves three, an odd number, and is read as
    // Base64. "0A:FF" is hex even with Base64 asked first, since a colon is not a Base64
    // character. "ABCD" fits both forms and gives three bytes as Base64, two as hex.
    const Case cases[] = {
        { "data:text/plain;base64,SGVs\r\nbG8=", false, hello },
        { "DATA:,SGVsbG8=", true, hello },
        { "base64:SGVsbG8=", false, hello },
        { "Base64,SGVsbG8", false, hello },
        { "hex:0A FF", false, QByteArray::fromHex("0AFF") },
        { "0A FF", false, QByteArray::fromHex("0AFF") },
        { "HEX,0a:ff:10", true, QByteArray::fromHex("0AFF10") },
        { "0x0AFF", false, QByteArray::fromHex("0AFF") },
        { "\\xdeadbeef", false, QByteArray::fromHex("DEADBEEF") },
        { "de-ad\nbe-ef", false, QByteArray::fromHex("DEADBEEF") },
        // Valid Base64 wins when asked first; otherwise hex digits are hex.
        { "ABCD", true, QByteArray::fromBase64("ABCD") },
        { "ABCD", false, QByteArray::fromHex("ABCD") },
        // Not hexadecimal (odd digits, other letters): read as Base64.
        { "SGVsbG8=", false, hello },
        { "0A F", false, QByteArray::fromBase64("0AF") },
        { "0A:FF", true, QByteArray::fromHex("0AFF") },
        { "", false, QByteArray() },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextToBinary(QString::fromLatin1(c.text), c.bBase64First), c.bytes) << c.text;
}

TEST(BinaryText, TextThatIsNeitherHexNorBase64IsRefused)
{
    for (const char *text : { "hello world!", "data:image/png;base64,@@@", "base64:SGV*sbG8=", "zz:zz" })
        EXPECT_THROW(TextToBinary(QString::fromLatin1(text), false), EConvertError) << text;
    // Full-width letters do not count as the ASCII ones. They stand outside the loop because its
    // texts go through fromLatin1.
    EXPECT_THROW(TextToBinary(QStringLiteral("ＡＢ"), true), EConvertError);
}

TEST(BinaryText, BinaryFieldTypes)
{
    for (TFieldType type : { ftBytes, ftVarBytes, ftBlob, ftGraphic, ftOraBlob, ftTypedBinary, ftStream, ftObject })
        EXPECT_TRUE(IsBinaryFieldType(type)) << FieldTypeEnumName(type).toStdString();
    for (TFieldType type : { ftMemo, ftWideMemo, ftFmtMemo, ftOraClob, ftString, ftInteger, ftGuid })
        EXPECT_FALSE(IsBinaryFieldType(type)) << FieldTypeEnumName(type).toStdString();
}

TEST(DecimalText, PrecisionAndScaleRules)
{
    struct Case
    {
        const char *value;
        int precision, scale;
        bool bNumericScale;
        const char *text;
    };
    // Digits beyond the scale are rounded with halves away from zero: -1.005 at scale 2 gives
    // -1.01. Precision and scale of 0,0 or 32,32 mean no limit, so neither padding nor rounding
    // takes place. With bNumericScale, 123456 at precision 3 and scale 2 keeps three significant
    // digits and becomes 1.23E5.
    const Case cases[] = {
        { "1.5", 10, 2, false, "1.50" },
        { "-1.005", 10, 2, false, "-1.01" },
        { "123", 10, 0, false, "123" },
        { "123.456", 5, 2, false, "123.46" },
        // A scale-0 value wider than its precision: the whole number.
        { "123456", 3, 0, false, "123456" },
        { "123000", 3, 0, false, "123000" },
        { "100000", 1, 0, false, "100000" },
        { "-1200", 2, 0, false, "-1200" },
        // Nothing known of the column: the stored digits.
        { "0.0500", 0, 0, false, "0.0500" },
        { "-0.25", 0, 0, false, "-0.25" },
        { "123.4500", 0, 0, false, "123.4500" },
        { "42", 0, 0, false, "42" },
        { "0", 0, 0, false, "0" },
        // Unconstrained numerics.
        { "1.5", 32, 32, false, "1.5" },
        { "2", 32, 32, false, "2" },
        { "0.1234567890123456789012345678901234567891", 32, 32, false, "0.1234567890123456789012345678901234567891" },
        { "1.5", 32, 0, false, "1.5" },
        { "7", 32, 0, false, "7" },
        // Padding to the scale only matters where the text is short of it.
        { "1.5", 10, 2, true, "1.50" },
        { "2", 32, 32, true, "2" },
        { "123456", 3, 2, true, "1.23E5" },
    };
    for (const Case &c : cases) {
        const QString text
            = DecimalValueToText(TBcd::FromString(QString::fromLatin1(c.value)), c.precision, c.scale, c.bNumericScale);
        EXPECT_EQ(text, QLatin1String(c.text)) << c.value << " " << c.precision << "," << c.scale;
    }
    EXPECT_EQ(DecimalValueToText(TBcd::FromString(u"-1.5"), 10, 2, false, u','), QStringLiteral("-1,50"));
    // A scale-0 value wider than its precision is written as a whole number, as 123456 is above,
    // but these 24 digits exceed 64 bits, and the result is a text that says so.
    EXPECT_TRUE(DecimalValueToText(TBcd::FromString(u"123456789012345678901234"), 3, 0, false)
                    .contains(QLatin1String("64-bit")));
}
