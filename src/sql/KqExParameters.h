#pragma once

#include "core/FieldType.h"
#include "sql/ParamDirection.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

// One bind parameter of a statement; the text names it after a colon (:P0).
class TKqExParameter
{
public:
    QString ParamName;
    TFieldType DataType = ftUnknown;
    // Size for string and binary types.
    std::int32_t Size = 0;
    // Sent for input parameters, filled for output ones; a null QVariant is
    // SQL NULL.
    QVariant Value;
    // A binary value; when not empty it is bound instead of Value.
    QByteArray Bytes;
    // pdUnknown is bound as an input.
    TParamDirection Direction = pdUnknown;
};

// The parameters passed with one statement, in the order of adding.
class TKqExParameters
{
public:
    TKqExParameters() = default;
    TKqExParameters(const TKqExParameters &) = delete;
    TKqExParameters &operator=(const TKqExParameters &) = delete;

    // Appends a parameter (with empty Bytes) and clears ParamPrepared.
    TKqExParameter &AddParam(const QString &sParamName, TFieldType ParamType, std::int32_t nSize, const QVariant &Value,
        TParamDirection Direction);
    // Removes every parameter and clears ParamPrepared.
    void Clear();
    // The parameter at a 0-based position; EListError outside the list.
    TKqExParameter &GetParam(qsizetype nIdx);
    const TKqExParameter &GetParam(qsizetype nIdx) const;
    // The first parameter named exactly sName (case matters), or null.
    TKqExParameter *ParamByName(const QString &sName);
    const TKqExParameter *ParamByName(const QString &sName) const;
    qsizetype ParamCount() const { return static_cast<qsizetype>(m_ParamList.size()); }
    qsizetype Count() const { return ParamCount(); }

    // Set by a command once it has built its driver-level parameters from this
    // list; while it stays set, further runs only transfer the values.
    bool ParamPrepared() const { return m_bParamPrepared; }
    void SetParamPrepared(bool b) { m_bParamPrepared = b; }

private:
    std::vector<std::unique_ptr<TKqExParameter>> m_ParamList;
    bool m_bParamPrepared = false;
};
