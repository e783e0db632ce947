/*
 * Converts between UTF-16 text and the bytes of a code page, with Qt decoding UTF-8 and UTF-16 and
 * ICU handling the other code pages. TEncoding::GetEncoding picks the class from the number, and
 * takes an ICU name only after a trial open has worked. GetString replaces malformed input, except
 * in TUTF8NEncoding, which throws; the TryGetString overrides report the offset of the first bad
 * byte instead. ICU converters carry state between calls, so TMBCSEncoding stores just the
 * converter name and opens a new converter for each conversion.
 */
#include "core/Encoding.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>

#include <unicode/ucnv.h>

namespace {

// Offset of the first byte that does not start or continue a well-formed
// UTF-8 sequence (overlong forms, surrogates and values past U+10FFFF are
// not well-formed).
qsizetype FirstInvalidUtf8Offset(const unsigned char *p, qsizetype n)
{
    // i stays on the first byte of a sequence while the rest is checked, so a failure reports
    // where the sequence starts, not the byte that broke it: E2 82 41 gives the offset of E2.
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int nMore = 0;
        // These bounds narrow the second byte alone, because that is where overlong forms,
        // surrogates and too large values show. ED A0 80 would be U+D800 and fails as A0 is above
        // 9F.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong forms, so they fall through to the last branch, as
        // do stray continuation bytes and F5 to FF.
        if (c >= 0xC2 && c <= 0xDF) {
            nMore = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            nMore = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            nMore = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return i;
        }
        for (int k = 1; k <= nMore; ++k) {
            // A sequence cut off by the end of the input is invalid too, again at its first byte.
            if (i + k >= n)
                return i;
            const unsigned char t = p[i + k];
            if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF))
                return i;
        }
        i += nMore + 1;
    }
    return n;
}

// Offset of the first UTF-16 code unit that is odd-sized or an unpaired
// surrogate, in bytes; -1 when every unit pairs up.
qsizetype FirstInvalidUtf16Offset(const unsigned char *p, qsizetype n, bool bBigEndian)
{
    // The division leaves out an odd last byte, which is looked at only after the whole units have
    // passed, so an earlier unpaired surrogate is reported first.
    const qsizetype nUnits = n / 2;
    auto unit = [&](qsizetype i) {
        return bBigEndian ? char16_t((p[2 * i] << 8) | p[2 * i + 1]) : char16_t((p[2 * i + 1] << 8) | p[2 * i]);
    };
    for (qsizetype i = 0; i < nUnits; ++i) {
        const char16_t u = unit(i);
        if (u < 0xD800 || u > 0xDFFF)
            continue;
        // Either a low surrogate with no high one before it, or a high one in the last unit.
        if (u >= 0xDC00 || i + 1 >= nUnits)
            return 2 * i;
        const char16_t next = unit(i + 1);
        if (next < 0xDC00 || next > 0xDFFF)
            return 2 * i;
        // Steps over the low half of the pair, which would otherwise be taken for an unpaired one.
        ++i;
    }
    return n % 2 ? n - 1 : -1;
}

QString Decode(QStringDecoder::Encoding encoding, const char *pBytes, qsizetype nCount)
{
    // ConvertInitialBom keeps a leading byte order mark in the text as U+FEFF, so a caller that
    // does not want it has to remove it. Stateless makes an incomplete sequence at the end an
    // error at once instead of holding it back for another call.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(pBytes, nCount));
}

// Splits each unit by shifting, so the result does not depend on the byte order of the machine.
// Surrogates are copied as they stand, paired or not.
QByteArray Utf16Bytes(QStringView sText, bool bBigEndian)
{
    QByteArray out(sText.size() * 2, Qt::Uninitialized);
    char *p = out.data();
    for (const QChar ch : sText) {
        const char16_t u = ch.unicode();
        const char hiByte = char(u >> 8), loByte = char(u & 0xFF);
        *p++ = bBigEndian ? hiByte : loByte;
        *p++ = bBigEndian ? loByte : hiByte;
    }
    return out;
}

// Lets unique_ptr close the converter on every way out, exceptions included.
struct ConverterCloser
{
    void operator()(UConverter *pConverter) const { ucnv_close(pConverter); }
};
using TConverter = std::unique_ptr<UConverter, ConverterCloser>;

// A non-Unicode code page converted through ICU. Unmappable characters are
// written as "?" and undecodable bytes read as U+FFFD (or U+001A where the
// code page's own substitute says so), as the system's converters do.
class TMBCSEncoding final : public TEncoding
{
public:
    TMBCSEncoding(int nCodePage, QByteArray icuName)
        : TEncoding(nCodePage)
        , m_icuName(std::move(icuName))
    {
    }

    // Gives null instead of throwing, so GetEncoding can use it to try names, while Open turns the
    // null into an exception.
    static TConverter OpenConverter(const char *pszName)
    {
        UErrorCode err = U_ZERO_ERROR;
        TConverter converter(ucnv_open(pszName, &err));
        if (U_FAILURE(err))
            return nullptr;
        UErrorCode ignored = U_ZERO_ERROR;
        // The outcome is ignored on purpose: a converter that does not accept a one-byte "?" is
        // still usable with its own substitute.
        ucnv_setSubstChars(converter.get(), "?", 1, &ignored);
        return converter;
    }

    QByteArray GetBytes(QStringView sText) const override
    {
        // ICU's form of code page 50221 has no half-width katakana; the
        // system's writes them in the JIS X 0201 katakana set (ESC ( I).
        if (CodePage() != 50221)
            return FromUnicode(sText);
        QByteArray out;
        ForEachKanaRun(sText, [&](QStringView sRun, qsizetype, bool bKana) {
            if (!bKana) {
                out += FromUnicode(sRun);
                return false;
            }
            out += "\x1B(I";
            // Maps U+FF61..U+FF9F to 0x21..0x5F: U+FF71 gives 0x10 + 0x21 = 0x31.
            for (const QChar ch : sRun)
                out += char(ch.unicode() - 0xFF61 + 0x21);
            // Returns to ASCII, the state in which the next run starts, since FromUnicode opens a
            // new converter for it.
            out += "\x1B(B";
            return false;
        });
        return out;
    }

    using TEncoding::GetString;
    QString GetString(const char *pBytes, qsizetype nCount) const override
    {
        // Opened before the test for empty input, so a code page without a converter throws even
        // when there is nothing to decode.
        const TConverter converter = Open();
        if (nCount == 0)
            return {};
        QString out(nCount * 2 + 16, Qt::Uninitialized);
        for (;;) {
            UErrorCode err = U_ZERO_ERROR;
            const int32_t n = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                pBytes, int32_t(nCount), &err);
            if (err == U_BUFFER_OVERFLOW_ERROR) {
                ucnv_resetToUnicode(converter.get());
                // On overflow ICU returns the full length needed, so the second pass, which starts
                // again from the first byte, has enough room.
                out.resize(n);
                continue;
            }
            if (U_FAILURE(err))
                throw EEncodingError(QStringLiteral("Cannot decode text of code page %1").arg(CodePage()));
            out.truncate(n);
            return out;
        }
    }

    bool TryGetString(const char *pBytes, qsizetype nCount, QString &sText, qsizetype &nBadOffset) const override
    {
        const TConverter converter = Open();
        UErrorCode err = U_ZERO_ERROR;
        // Replaces the default callback, which would substitute bad bytes silently, with one that
        // stops at the first of them.
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        QString out(nCount + 16, Qt::Uninitialized);
        const char *pSource = pBytes;
        const char *const pSourceEnd = pBytes + nCount;
        qsizetype nWritten = 0;
        for (;;) {
            // Both pointers are worked out anew in each round because resize may move the buffer.
            // pSource keeps its place, so unlike in GetString the conversion resumes where the
            // room ran out.
            auto *pTarget = reinterpret_cast<UChar *>(out.data()) + nWritten;
            auto *const pTargetEnd = reinterpret_cast<UChar *>(out.data()) + out.size();
            err = U_ZERO_ERROR;
            // The flush argument is true, so a character cut off at the end of the input is
            // reported as an error.
            ucnv_toUnicode(converter.get(), &pTarget, pTargetEnd, &pSource, pSourceEnd, nullptr, true, &err);
            nWritten = pTarget - reinterpret_cast<UChar *>(out.data());
            if (err == U_BUFFER_OVERFLOW_ERROR) {
                out.resize(out.size() * 2);
                continue;
            }
            if (U_FAILURE(err)) {
                char invalid[32];
                int8_t nInvalid = sizeof(invalid);
                UErrorCode ignored = U_ZERO_ERROR;
                ucnv_getInvalidChars(converter.get(), invalid, &nInvalid, &ignored);
                // ICU has already read the bad bytes when it stops, so their count is taken off: a
                // source at 7 with 2 invalid bytes gives offset 5.
                nBadOffset = std::max<qsizetype>(0, (pSource - pBytes) - (U_SUCCESS(ignored) ? nInvalid : 0));
                return false;
            }
            out.truncate(nWritten);
            sText = std::move(out);
            return true;
        }
    }

    qsizetype FirstUnencodable(QStringView sText) const override
    {
        if (CodePage() != 50221)
            return FirstUnmapped(sText);
        // Half-width katakana are written by GetBytes itself, not by ICU.
        qsizetype nFirst = -1;
        ForEachKanaRun(sText, [&](QStringView sRun, qsizetype nStart, bool bKana) {
            // FirstUnmapped counts from the start of the run, hence nStart is added to get the
            // position in the whole text.
            const qsizetype nBad = bKana ? -1 : FirstUnmapped(sRun);
            if (nBad >= 0)
                nFirst = nStart + nBad;
            return nBad >= 0;
        });
        return nFirst;
    }

private:
    static bool IsHalfWidthKana(QChar ch) { return ch.unicode() >= 0xFF61 && ch.unicode() <= 0xFF9F; }

    // Calls fn(run, start, bKana) for each run of half-width katakana and of
    // other characters, in order, until fn returns true.
    template<typename Fn>
    static void ForEachKanaRun(QStringView sText, Fn fn)
    {
        qsizetype i = 0;
        while (i < sText.size()) {
            // j starts at i, whose character matches its own bKana, so each run holds at least one
            // character and the loop moves on. Two letters, two katakana and a letter give runs at
            // 0, 2 and 4.
            qsizetype j = i;
            const bool bKana = IsHalfWidthKana(sText[i]);
            while (j < sText.size() && IsHalfWidthKana(sText[j]) == bKana)
                ++j;
            if (fn(sText.mid(i, j - i), i, bKana))
                return;
            i = j;
        }
    }

    // Runs a trial conversion and discards the output; only the place where it stops matters. The
    // result is an index in UTF-16 units, or -1 if all of the text can be written.
    qsizetype FirstUnmapped(QStringView sText) const
    {
        const TConverter converter = Open();
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        const auto *const pStart = reinterpret_cast<const UChar *>(sText.utf16());
        const UChar *pSource = pStart;
        const UChar *const pSourceEnd = pStart + sText.size();
        char buffer[4096];
        for (;;) {
            // Each round overwrites the buffer from its start, while pSource carries the progress,
            // so text of any length passes through the fixed buffer.
            char *pTarget = buffer;
            err = U_ZERO_ERROR;
            ucnv_fromUnicode(converter.get(), &pTarget, buffer + sizeof(buffer), &pSource, pSourceEnd, nullptr, true, &err);
            if (err == U_BUFFER_OVERFLOW_ERROR)
                continue;
            if (U_SUCCESS(err))
                return -1;
            UChar invalid[8];
            int8_t nInvalid = 8;
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidUChars(converter.get(), invalid, &nInvalid, &ignored);
            return std::max<qsizetype>(0, (pSource - pStart) - (U_SUCCESS(ignored) ? nInvalid : 0));
        }
    }

    TConverter Open() const
    {
        TConverter converter = OpenConverter(m_icuName.constData());
        if (!converter)
            throw EEncodingError(QStringLiteral("No converter for code page %1").arg(CodePage()));
        return converter;
    }

    QByteArray FromUnicode(QStringView sText) const
    {
        const TConverter converter = Open();
        if (sText.isEmpty())
            return {};
        // Sized for the longest output the converter can give, so one call is enough and no retry
        // on overflow is needed as in GetString.
        QByteArray out(
            UCNV_GET_MAX_BYTES_FOR_STRING(sText.size(), ucnv_getMaxCharSize(converter.get())), Qt::Uninitialized);
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()),
            reinterpret_cast<const UChar *>(sText.utf16()), int32_t(sText.size()), &err);
        if (U_FAILURE(err))
            throw EEncodingError(QStringLiteral("Cannot encode text in code page %1").arg(CodePage()));
        out.truncate(n);
        return out;
    }

    QByteArray m_icuName;
};

// ICU converter names of the code pages whose ICU alias is not simply
// "windows-<n>", "ibm-<n>" or "cp<n>".
const char *IcuNameOfCodePage(int nCodePage)
{
    switch (nCodePage) {
    case 932:
        return "windows-31j";
    case 20127:
        return "US-ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 20932:
    case 51932:
        return "EUC-JP";
    case 50220:
        return "ISO-2022-JP";
    // Both numbers share one ICU converter, but the separate katakana handling in GetBytes applies
    // to 50221 alone.
    case 50221:
    case 50222:
        return "x-windows-50221";
    case 50225:
        return "ISO-2022-KR";
    case 51949:
        return "EUC-KR";
    case 52936:
        return "HZ";
    case 54936:
        return "GB18030";
    case 65000:
        return "UTF-7";
    case 10000:
        return "macintosh";
    default:
        break;
    }
    // Null tells GetEncoding to build the name from the number itself.
    return nullptr;
}

} // namespace

qsizetype TEncoding::FirstUnencodable(QStringView) const
{
    // -1 stands for nothing found, as in the TMBCSEncoding override; this default does not look at
    // the text.
    return -1;
}

QByteArray TUTF8Encoding::GetBytes(QStringView sText) const
{
    return sText.toUtf8();
}

QString TUTF8Encoding::GetString(const char *pBytes, qsizetype nCount) const
{
    return Decode(QStringDecoder::Utf8, pBytes, nCount);
}

bool TUTF8Encoding::TryGetString(const char *pBytes, qsizetype nCount, QString &sText, qsizetype &nBadOffset) const
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Decoded into a local first, so sText keeps its value when the bytes are bad.
    QString sDecoded = decoder(QByteArrayView(pBytes, nCount));
    if (decoder.hasError()) {
        // The decoder tells only that an error occurred, so the bytes are scanned a second time,
        // on failure alone, to find its place.
        nBadOffset = FirstInvalidUtf8Offset(reinterpret_cast<const unsigned char *>(pBytes), nCount);
        return false;
    }
    sText = std::move(sDecoded);
    return true;
}

QByteArray TUTF8Encoding::GetPreamble() const
{
    return QByteArray("\xEF\xBB\xBF", 3);
}

QString TUTF8NEncoding::GetString(const char *pBytes, qsizetype nCount) const
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString sText = decoder(QByteArrayView(pBytes, nCount));
    if (decoder.hasError()) {
        const qsizetype nAt = FirstInvalidUtf8Offset(reinterpret_cast<const unsigned char *>(pBytes), nCount);
        throw EEncodingError(QStringLiteral("Invalid UTF-8 byte sequence at byte offset %1").arg(nAt));
    }
    return sText;
}

const TUTF8NEncoding *TUTF8NEncoding::GetEncoding()
{
    static TUTF8NEncoding instance;
    return &instance;
}

QByteArray TUnicodeEncoding::GetBytes(QStringView sText) const
{
    return Utf16Bytes(sText, false);
}

QString TUnicodeEncoding::GetString(const char *pBytes, qsizetype nCount) const
{
    return Decode(QStringDecoder::Utf16LE, pBytes, nCount);
}

bool TUnicodeEncoding::TryGetString(const char *pBytes, qsizetype nCount, QString &sText, qsizetype &nBadOffset) const
{
    // The code page number decides the byte order, so this method serves 1201 as well as 1200.
    // nBadOffset is written on success too, as -1.
    nBadOffset = FirstInvalidUtf16Offset(reinterpret_cast<const unsigned char *>(pBytes), nCount, CodePage() == 1201);
    if (nBadOffset >= 0)
        return false;
    sText = GetString(pBytes, nCount);
    return true;
}

QByteArray TUnicodeEncoding::GetPreamble() const
{
    return QByteArray("\xFF\xFE", 2);
}

QByteArray TBigEndianUnicodeEncoding::GetBytes(QStringView sText) const
{
    return Utf16Bytes(sText, true);
}

QString TBigEndianUnicodeEncoding::GetString(const char *pBytes, qsizetype nCount) const
{
    return Decode(QStringDecoder::Utf16BE, pBytes, nCount);
}

QByteArray TBigEndianUnicodeEncoding::GetPreamble() const
{
    return QByteArray("\xFE\xFF", 2);
}

// Fallback for encodings without a check of their own: it returns true whenever GetString returns,
// leaves the bad offset unset and lets exceptions through.
bool TEncoding::TryGetString(const char *pBytes, qsizetype nCount, QString &sText, qsizetype &) const
{
    sText = GetString(pBytes, nCount);
    return true;
}

// The instance is created on the first call and shared by all callers, who must not delete it;
// GetEncoding(int) instead hands over a new object that the caller owns.
const TEncoding *TEncoding::UTF8()
{
    static TUTF8Encoding instance;
    return &instance;
}

const TEncoding *TEncoding::Unicode()
{
    static TUnicodeEncoding instance;
    return &instance;
}

const TEncoding *TEncoding::BigEndianUnicode()
{
    static TBigEndianUnicodeEncoding instance;
    return &instance;
}

std::unique_ptr<TEncoding> TEncoding::GetEncoding(int nCodePage)
{
    switch (nCodePage) {
    case 65001:
        return std::make_unique<TUTF8Encoding>();
    case 1200:
        return std::make_unique<TUnicodeEncoding>();
    case 1201:
        return std::make_unique<TBigEndianUnicodeEncoding>();
    default:
        break;
    }
    // Zero and negative numbers name no code page here and give null, the same answer as a number
    // ICU has no converter for.
    if (nCodePage <= 0)
        return nullptr;
    QList<QByteArray> candidates;
    // A listed name is the sole candidate. 28591 to 28606 count up from ISO-8859-1, so 28605 gives
    // ISO-8859-15; other numbers get three spellings to try.
    if (const char *pszName = IcuNameOfCodePage(nCodePage))
        candidates << pszName;
    else if (nCodePage >= 28591 && nCodePage <= 28606)
        candidates << "ISO-8859-" + QByteArray::number(nCodePage - 28590);
    else
        candidates << "windows-" + QByteArray::number(nCodePage) << "ibm-" + QByteArray::number(nCodePage)
                   << "cp" + QByteArray::number(nCodePage);
    // The first name that opens wins, so the order matters: the windows- form is preferred where
    // ICU also knows an ibm- page of the same number. The trial converter is closed at once and
    // only its name is kept.
    for (const QByteArray &name : candidates) {
        if (TMBCSEncoding::OpenConverter(name.constData()))
            return std::make_unique<TMBCSEncoding>(nCodePage, name);
    }
    return nullptr;
}
