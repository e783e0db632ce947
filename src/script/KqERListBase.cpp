/*
 * Holds the index rules shared by the script lists: reading or naming a missing entry fails, while
 * add and move fall back to the end.
 */
#include "script/KqERListBase.h"

#include "script/ScriptErrors.h"

namespace KqScript {

TJValue TKqERListBase::GetItem(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetCount())
        throw EScriptError(ScriptText::KeyError(QString::number(nIndex)));
    return Item(nIndex);
}

int TKqERListBase::SourceIndex(const TJValue &Value, int nCount, const std::function<int(const QString &)> &FindByName)
{
    const int nIndex = Value.IsString() && FindByName ? FindByName(Value.ToString()) : Value.ToInteger();
    if (nIndex < 0 || nIndex >= nCount)
        throw EScriptError(ScriptText::OutOfRange(QStringLiteral("arg[0]")));
    return nIndex;
}

int TKqERListBase::TargetIndex(const TJValue &Value, int nCount)
{
    const int nTo = Value.ToInteger();
    // With nCount 4, both -1 and 9 give 3, and 2 stays 2. An empty list would give -1, so callers
    // resolve the source first, which fails there.
    return nTo < 0 || nTo > nCount - 1 ? nCount - 1 : nTo;
}

int TKqERListBase::AddPosition(const TJValueList &Args, int nCount)
{
    if (Args.Count() == 0)
        return nCount;
    const int nPos = Args.At(0).ToInteger();
    return nPos < 0 || nPos >= nCount ? nCount : nPos;
}

} // namespace KqScript
