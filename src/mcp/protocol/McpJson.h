#pragma once

#include "core/VelqError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A JSON text of the MCP link that cannot be read.
class EMcpJsonError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// One JSON value of the MCP link. Objects keep their members in the order
// they were added (peers compare whole lines), and the writer makes plain
// ASCII text: every character below U+0020 or above U+007F is written as a
// \u escape of its UTF-16 unit(s), so a written line never holds a raw CR or
// LF.
class TMcpJson
{
public:
    enum TKind
    {
        jkNull,
        jkBool,
        jkNumber,
        jkString,
        jkArray,
        jkObject
    };

    // Deepest nesting of arrays and objects the parser accepts.
    static constexpr int kMaxDepth = 256;

    TMcpJson() = default;
    TMcpJson(bool bValue);
    TMcpJson(int nValue);
    TMcpJson(qint64 nValue);
    TMcpJson(quint32 nValue);
    TMcpJson(double dValue);
    TMcpJson(const QString &sValue);
    TMcpJson(const char *szValue);
    TMcpJson(const QStringList &ssValues); // array of strings

    static TMcpJson Object();
    static TMcpJson Array();

    TKind Kind() const { return m_Kind; }
    bool IsNull() const { return m_Kind == jkNull; }
    bool IsBool() const { return m_Kind == jkBool; }
    bool IsNumber() const { return m_Kind == jkNumber; }
    bool IsString() const { return m_Kind == jkString; }
    bool IsArray() const { return m_Kind == jkArray; }
    bool IsObject() const { return m_Kind == jkObject; }
    // True for a number without fraction or exponent that fits 64 bits.
    bool IsInteger() const { return m_Kind == jkNumber && m_bInteger; }

    bool ToBool(bool bDefault = false) const;
    double ToDouble(double dDefault = 0) const;
    // The number when it is integral and within [nMin, nMax], else the default.
    qint64 ToInteger(qint64 nDefault, qint64 nMin, qint64 nMax) const;
    QString ToString(const QString &sDefault = QString()) const;

    // Objects. Insert replaces the value of an existing member in place and
    // appends a new one at the end.
    TMcpJson &Insert(const QString &sKey, TMcpJson Value);
    const TMcpJson *Find(const QString &sKey) const;
    bool Contains(const QString &sKey) const { return Find(sKey) != nullptr; }
    // The member, or a null value when it is missing (or this is no object).
    const TMcpJson &operator[](const QString &sKey) const;
    const QStringList &Keys() const { return m_ssKeys; }

    // Arrays (and the member values of objects, in order).
    TMcpJson &Append(TMcpJson Value);
    const std::vector<TMcpJson> &Items() const { return m_Items; }
    qsizetype Count() const { return static_cast<qsizetype>(m_Items.size()); }

    // The written form: compact, ASCII only.
    QString ToJson() const;
    QByteArray ToJsonBytes() const;

    // Strict reading of one JSON text (RFC 8259): UTF-8 checked, nesting up to
    // kMaxDepth, nothing but white space after the value. Escapes of lone
    // surrogates are kept as they stand (a cut text may end in one). Raises
    // EMcpJsonError.
    static TMcpJson Parse(const QByteArray &utf8);
    // The same, false instead of raising.
    static bool TryParse(const QByteArray &utf8, TMcpJson &Result, QString *psError = nullptr);

    bool operator==(const TMcpJson &other) const;
    bool operator!=(const TMcpJson &other) const { return !(*this == other); }

private:
    void Write(QByteArray &out) const;

    TKind m_Kind = jkNull;
    bool m_bBool = false;
    bool m_bInteger = false;
    qint64 m_nInteger = 0;
    double m_dNumber = 0;
    QString m_sString;
    QStringList m_ssKeys;          // objects: member names
    std::vector<TMcpJson> m_Items; // arrays: items; objects: member values
};

// The written form of one string value with its quotes.
void WriteMcpJsonString(QByteArray &out, const QString &sText);
// The bytes WriteMcpJsonString writes for a text, without its two quotes.
qint64 McpJsonStringBytes(QStringView sText);
