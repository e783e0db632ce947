#pragma once

#include "core/VelqError.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>

// Raised when bytes cannot be decoded by an encoding that rejects invalid
// input (UTF-8 without byte-order mark).
class EEncodingError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// A text encoding: converts between text and bytes and knows its byte-order
// mark ("preamble"). Instances are shared and never change after creation, so
// any thread may use them at once.
class TEncoding
{
public:
    virtual ~TEncoding() = default;
    TEncoding(const TEncoding &) = delete;
    TEncoding &operator=(const TEncoding &) = delete;

    // Windows-style code page number (65001 UTF-8, 1200 UTF-16LE, 932 ...).
    int CodePage() const { return m_nCodePage; }

    virtual QByteArray GetBytes(QStringView sText) const = 0;
    // Decodes every byte; a leading byte-order mark is decoded as U+FEFF.
    virtual QString GetString(const char *pBytes, qsizetype nCount) const = 0;
    QString GetString(const QByteArray &bytes) const { return GetString(bytes.constData(), bytes.size()); }
    // Decodes strictly: false, with the offset of the first byte that does
    // not decode, for input the encoding cannot read back as it stands (this
    // base: every input decodes).
    virtual bool TryGetString(const char *pBytes, qsizetype nCount, QString &sText, qsizetype &nBadOffset) const;
    // Bytes written before the text when a file is saved with this encoding.
    virtual QByteArray GetPreamble() const { return {}; }
    // Index of the first character GetBytes could not write as itself (it
    // would come out as "?"), or -1 when every character can be written. The
    // Unicode encodings hold every character.
    virtual qsizetype FirstUnencodable(QStringView sText) const;

    // The shared UTF-8 (with byte-order mark) and UTF-16 instances.
    static const TEncoding *UTF8();
    static const TEncoding *Unicode();
    static const TEncoding *BigEndianUnicode();
    // A new encoding for a code page, or none when this system has no
    // converter for it.
    static std::unique_ptr<TEncoding> GetEncoding(int nCodePage);

protected:
    explicit TEncoding(int nCodePage)
        : m_nCodePage(nCodePage)
    {
    }

private:
    int m_nCodePage;
};

// UTF-8 with a byte-order mark as preamble; invalid input decodes to U+FFFD.
class TUTF8Encoding : public TEncoding
{
public:
    TUTF8Encoding()
        : TEncoding(65001)
    {
    }
    QByteArray GetBytes(QStringView sText) const override;
    using TEncoding::GetString;
    QString GetString(const char *pBytes, qsizetype nCount) const override;
    bool TryGetString(const char *pBytes, qsizetype nCount, QString &sText, qsizetype &nBadOffset) const override;
    QByteArray GetPreamble() const override;
};

// UTF-8 without byte-order mark ("UTF-8N"). Decoding is strict: an invalid
// byte sequence raises EEncodingError instead of being replaced.
class TUTF8NEncoding : public TUTF8Encoding
{
public:
    using TEncoding::GetString;
    QString GetString(const char *pBytes, qsizetype nCount) const override;
    QByteArray GetPreamble() const override { return {}; }

    static const TUTF8NEncoding *GetEncoding();
};

// UTF-16, little-endian (TUnicodeEncoding) or big-endian, with byte-order mark.
class TUnicodeEncoding : public TEncoding
{
public:
    TUnicodeEncoding()
        : TEncoding(1200)
    {
    }
    QByteArray GetBytes(QStringView sText) const override;
    using TEncoding::GetString;
    QString GetString(const char *pBytes, qsizetype nCount) const override;
    // Odd byte counts and unpaired surrogates do not decode.
    bool TryGetString(const char *pBytes, qsizetype nCount, QString &sText, qsizetype &nBadOffset) const override;
    QByteArray GetPreamble() const override;

protected:
    explicit TUnicodeEncoding(int nCodePage)
        : TEncoding(nCodePage)
    {
    }
};

class TBigEndianUnicodeEncoding : public TUnicodeEncoding
{
public:
    TBigEndianUnicodeEncoding()
        : TUnicodeEncoding(1201)
    {
    }
    QByteArray GetBytes(QStringView sText) const override;
    using TEncoding::GetString;
    QString GetString(const char *pBytes, qsizetype nCount) const override;
    QByteArray GetPreamble() const override;
};
