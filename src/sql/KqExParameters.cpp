/*
 * Holds a statement's bind parameters as separately owned objects, together with the flag that
 * tells a command whether its prepared driver-level parameters still fit the list.
 */
#include "sql/KqExParameters.h"

#include "core/ListErrors.h"

#include <utility>

TKqExParameter &TKqExParameters::AddParam(const QString &sParamName, TFieldType ParamType, std::int32_t nSize,
    const QVariant &Value, TParamDirection Direction)
{
    auto param = std::make_unique<TKqExParameter>();
    param->ParamName = sParamName;
    param->DataType = ParamType;
    param->Size = nSize;
    param->Value = Value;
    param->Direction = Direction;
    m_ParamList.push_back(std::move(param));
    m_bParamPrepared = false;
    // The object lives on the heap, so this reference survives later additions and ends with
    // Clear.
    return *m_ParamList.back();
}

void TKqExParameters::Clear()
{
    m_ParamList.clear();
    m_bParamPrepared = false;
}

TKqExParameter &TKqExParameters::GetParam(qsizetype nIdx)
{
    // Shares the bounds check of the const overload; the cast only takes back the const added
    // here.
    return const_cast<TKqExParameter &>(std::as_const(*this).GetParam(nIdx));
}

const TKqExParameter &TKqExParameters::GetParam(qsizetype nIdx) const
{
    CheckListIndex(nIdx, ParamCount());
    return *m_ParamList[static_cast<size_t>(nIdx)];
}

TKqExParameter *TKqExParameters::ParamByName(const QString &sName)
{
    return const_cast<TKqExParameter *>(std::as_const(*this).ParamByName(sName));
}

const TKqExParameter *TKqExParameters::ParamByName(const QString &sName) const
{
    for (const auto &param : m_ParamList)
        if (param->ParamName == sName)
            return param.get();
    return nullptr;
}
