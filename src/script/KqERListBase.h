#pragma once

#include "script/JObject.h"

#include <functional>

namespace KqScript {

// Base of every list object handed to scripts: `length` and an index in
// square brackets; an index outside the list fails with the key error naming
// it. Main thread.
class TKqERListBase : public TJObject
{
public:
    bool MainThread() const override { return true; }
    bool IsArray() const override { return true; }
    TJValue GetItem(int nIndex) final;

protected:
    // The entry at an index inside the list.
    virtual TJValue Item(int nIndex) = 0;

    // The entry a delete or move names: a String through FindByName (-1 when
    // no entry has it), any other value as an index; none of them, or an
    // index outside 0 .. nCount-1, fails with the arg[0] error.
    static int SourceIndex(const TJValue &Value, int nCount, const std::function<int(const QString &)> &FindByName);
    // Where a move puts the entry, counted in the list without it: below 0 or
    // past that list's end means its end.
    static int TargetIndex(const TJValue &Value, int nCount);
    // Where add puts a new entry among nCount: the first argument when it is
    // 0 .. nCount-1, else nCount (appended).
    static int AddPosition(const TJValueList &Args, int nCount);
};

} // namespace KqScript
