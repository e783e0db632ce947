#pragma once

#include <QDateTime>
#include <QJSValue>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace KqScript {

class TJObject;

// An intrusive, counted reference to a host object (see TJObject).
class TJObjectPtr
{
public:
    TJObjectPtr() = default;
    TJObjectPtr(TJObject *pObject); // takes a reference
    TJObjectPtr(const TJObjectPtr &Other);
    TJObjectPtr(TJObjectPtr &&Other) noexcept : m_p(std::exchange(Other.m_p, nullptr)) { }
    TJObjectPtr &operator=(TJObjectPtr Other) noexcept
    {
        std::swap(m_p, Other.m_p);
        return *this;
    }
    ~TJObjectPtr();

    // Wraps an object made with its count at 1 without adding a reference.
    static TJObjectPtr Adopt(TJObject *pObject);

    TJObject *get() const { return m_p; }
    TJObject *operator->() const { return m_p; }
    TJObject &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    TJObject *m_p = nullptr;
};

// Makes a host object with its first reference.
template<class T, class... TArgs> TJObjectPtr MakeJObject(TArgs &&...Args)
{
    return TJObjectPtr::Adopt(new T(std::forward<TArgs>(Args)...));
}

// The kinds of a script value, in the engine's order.
enum TJValueType
{
    vtUndefined,
    vtNull,
    vtInteger,
    vtDouble,
    vtString,
    vtObject,
    vtBool,
    vtFunction,
    vtInfinity,
    vtNaN,
    vtDispatch,
    vtRegExp,
    vtEvent,
};

class TJValue;

// An object of the engine that is no host object: a plain object, an array or
// a Date made by a host method, or any object a script passed in. A script's
// own object keeps its engine value, which only the script thread may touch;
// a call that runs on the main thread receives its text and date taken
// beforehand.
struct TJEngineObject
{
    enum TKind
    {
        eoPlain,
        eoArray,
        eoDate,
        eoScript,
    };
    TKind Kind = eoPlain;
    QList<QPair<QString, TJValue>> Members; // eoPlain, in order
    QList<TJValue> Items; // eoArray
    QDateTime Date; // eoDate, and a script's Date object
    QJSValue Value; // eoScript (also functions and regular expressions)
    QString sText; // eoScript: String(o), taken for main-thread calls
    bool bTextTaken = false;
    bool bIsArray = false; // eoScript: an Array
    bool bIsDate = false; // eoScript: a Date
    ~TJEngineObject();
};

// One script value.
class TJValue
{
public:
    TJValue() = default;
    TJValue(std::int32_t n) : m_Type(vtInteger), m_nValue(n) { }
    TJValue(double d);
    TJValue(bool b) : m_Type(vtBool), m_bValue(b) { }
    TJValue(const QString &s) : m_Type(vtString), m_sValue(s) { }
    TJValue(const char *) = delete;
    TJValue(const TJObjectPtr &Object);

    static TJValue Null();
    // A new engine object for the script.
    static TJValue NewObject(QList<QPair<QString, TJValue>> Members);
    static TJValue NewArray(QList<TJValue> Items);
    static TJValue NewDate(const QDateTime &Date);
    // A value of the engine (used by the bridge).
    static TJValue FromEngineObject(TJValueType Type, std::shared_ptr<TJEngineObject> Object);

    TJValueType ValueType() const { return m_Type; }
    bool IsUndefined() const { return m_Type == vtUndefined; }
    bool IsNull() const { return m_Type == vtNull; }
    bool IsString() const { return m_Type == vtString; }
    bool IsBool() const { return m_Type == vtBool; }
    bool IsNumber() const { return m_Type == vtInteger || m_Type == vtDouble; }
    bool IsObject() const { return m_Type == vtObject; }
    // A host object (or none).
    TJObject *HostObject() const { return m_Object.get(); }
    const TJObjectPtr &HostObjectPtr() const { return m_Object; }
    // An engine object (or none).
    const TJEngineObject *EngineObject() const { return m_EngineObject.get(); }
    const std::shared_ptr<TJEngineObject> &EngineObjectPtr() const { return m_EngineObject; }
    // An array of the engine: its items (script thread for a script's array).
    bool IsArray() const;
    QList<TJValue> ArrayItems() const;
    // A member of an engine object (undefined when it has none).
    TJValue Member(const QString &sName) const;
    // A Date object: its local date-time.
    bool IsDate() const;
    QDateTime DateTime() const;
    // The raw number of vtInteger, vtDouble and vtInfinity.
    double Number() const;

    // The engine's conversions.
    std::int32_t ToInteger() const;
    double ToNumber() const;
    QString ToString() const;
    bool ToBool() const;

private:
    TJValueType m_Type = vtUndefined;
    std::int32_t m_nValue = 0;
    double m_dValue = 0;
    bool m_bValue = false;
    QString m_sValue;
    TJObjectPtr m_Object;
    std::shared_ptr<TJEngineObject> m_EngineObject;
};

// The arguments of one call, by position from 0.
class TJValueList
{
public:
    TJValueList() = default;
    TJValueList(std::vector<TJValue> Values) : m_lstValues(std::move(Values)) { }

    int Count() const { return int(m_lstValues.size()); }
    // The argument at nIdx, undefined when the call gave fewer.
    TJValue Value(int nIdx) const;
    // The argument at nIdx; raises the too-few-arguments error when missing.
    const TJValue &At(int nIdx) const;
    void Add(TJValue Value) { m_lstValues.push_back(std::move(Value)); }
    std::vector<TJValue> &Values() { return m_lstValues; }

private:
    std::vector<TJValue> m_lstValues;
};

} // namespace KqScript
