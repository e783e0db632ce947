#pragma once

#include "script/JObject.h"
#include "script/ScriptErrors.h"

#include <QString>

#include <cstdint>
#include <memory>

class TERObject;

namespace KqScript {

// A model record (diagram object, attribute, index, document) that a script
// object borrows: held weakly through the record's liveness token, so that
// once the record is freed (deleted, replaced by a load, cleared) every
// access fails with the invalid-access text instead of reaching freed memory.
template<class T> class TERWeak
{
public:
    TERWeak() = default;
    explicit TERWeak(T *p)
        : m_p(p)
    {
        if (p)
            m_Alive = p->Liveness.Token();
    }

    T &Get() const
    {
        if (!m_p || m_Alive.expired())
            throw EScriptError(ScriptText::InvalidAccess());
        return *m_p;
    }
    bool IsSet() const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
    std::weak_ptr<const void> m_Alive;
};

// A page name as a new box of an entity, view or subtype keeps it: in upper
// case, as the file reader and the page rename spell them (lookups ignore
// case), so that a saved document reads back and saves again unchanged.
inline QString StoredPageName(const QString &sPage)
{
    return sPage.toUpper();
}

// The script object of a diagram object, chosen by its kind (view, subtype,
// entity, relationship, comment, shape, line); none for none.
TJObjectPtr CreateERObjectWrapper(TERObject *Object);

namespace ERField {

inline TJValue ToScript(const QString &s)
{
    return TJValue(s);
}
inline TJValue ToScript(bool b)
{
    return TJValue(b);
}
inline TJValue ToScript(std::int32_t n)
{
    return TJValue(n);
}
inline TJValue ToScript(double d)
{
    return TJValue(d);
}
inline TJValue ToScript(float d)
{
    return TJValue(double(d));
}
inline void FromScript(const TJValue &Value, QString &s)
{
    s = Value.ToString();
}
inline void FromScript(const TJValue &Value, bool &b)
{
    b = Value.ToBool();
}
inline void FromScript(const TJValue &Value, std::int32_t &n)
{
    n = Value.ToInteger();
}
inline void FromScript(const TJValue &Value, double &d)
{
    d = Value.ToNumber();
}
inline void FromScript(const TJValue &Value, float &d)
{
    d = float(Value.ToNumber());
}

// A read/write property over a field of the record that Get gives (Get
// raises when the record is gone).
template<class TGet, class TRec, class TField>
void Regist(TJObject &Object, const QString &sName, TGet Get, TField TRec::*pField)
{
    Object.RegistAccessor(
        sName, [Get, pField] { return ToScript(Get().*pField); },
        [Get, pField](const TJValue &Value) { FromScript(Value, Get().*pField); });
}

// The ordinal of an enumeration value checked against its range: a value
// outside 0 .. nMax fails with the out-of-range text naming sRangeName.
inline int Ordinal(const TJValue &Value, int nMax, const QString &sRangeName)
{
    const std::int32_t n = Value.ToInteger();
    if (n < 0 || n > nMax)
        throw EScriptError(ScriptText::OutOfRange(sRangeName));
    return n;
}

// A read/write property over an enumerated field; out-of-range writes fail
// and keep the value.
template<class TGet, class TRec, class TEnum>
void RegistEnum(
    TJObject &Object, const QString &sName, TGet Get, TEnum TRec::*pField, int nMax, const QString &sRangeName)
{
    Object.RegistAccessor(
        sName, [Get, pField] { return TJValue(std::int32_t((Get().*pField))); },
        [Get, pField, nMax, sRangeName](const TJValue &Value) {
            auto &field = Get().*pField;
            field = static_cast<TEnum>(Ordinal(Value, nMax, sRangeName));
        });
}

} // namespace ERField

} // namespace KqScript
