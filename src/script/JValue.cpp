/*
 * Implements the tagged value that carries data between scripts and host code, along with the
 * counted pointer and the engine-object record it can hold. The type tag decides which field
 * counts: an inline number, boolean or string, a host object, or a shared engine object. The
 * factories fill an engine object and pass it to one wrapping function; the readers check the tag
 * and the object's kind before they use its data. Reading a script's own object goes back into the
 * engine, so that path belongs on the script thread, while text taken beforehand can be used
 * elsewhere.
 */
#include "script/JValue.h"

#include "script/JBridge.h"
#include "script/JObject.h"
#include "script/ScriptErrors.h"

#include <cmath>
#include <limits>

namespace KqScript {

TJObjectPtr::TJObjectPtr(TJObject *pObject) : m_p(pObject)
{
    if (m_p)
        m_p->IncRef();
}

TJObjectPtr::TJObjectPtr(const TJObjectPtr &Other) : m_p(Other.m_p)
{
    if (m_p)
        m_p->IncRef();
}

TJObjectPtr::~TJObjectPtr()
{
    if (m_p)
        m_p->DecRef();
}

// Sets the pointer directly on an empty TJObjectPtr, bypassing the counting constructor, so the
// object's initial count of 1 becomes this reference. Going through that constructor would raise
// the count to 2 and the object would never be released.
TJObjectPtr TJObjectPtr::Adopt(TJObject *pObject)
{
    TJObjectPtr p;
    p.m_p = pObject;
    return p;
}

// Defined here because TJValue is still incomplete where the header declares the lists of it that
// this destructor has to destroy.
TJEngineObject::~TJEngineObject() = default;

TJValue::TJValue(double d) : m_Type(vtDouble), m_dValue(d)
{
    // NaN and the infinities get their own types, so IsNumber() is false for them. m_dValue still
    // holds the sign of an infinity.
    if (std::isnan(d))
        m_Type = vtNaN;
    else if (std::isinf(d))
        m_Type = vtInfinity;
}

// An empty pointer becomes the script's null, so a vtObject built here has a host object behind
// it.
TJValue::TJValue(const TJObjectPtr &Object) : m_Type(Object ? vtObject : vtNull), m_Object(Object) { }

TJValue TJValue::Null()
{
    TJValue v;
    v.m_Type = vtNull;
    return v;
}

TJValue TJValue::NewObject(QList<QPair<QString, TJValue>> Members)
{
    auto object = std::make_shared<TJEngineObject>();
    object->Kind = TJEngineObject::eoPlain;
    object->Members = std::move(Members);
    return FromEngineObject(vtObject, std::move(object));
}

TJValue TJValue::NewArray(QList<TJValue> Items)
{
    auto object = std::make_shared<TJEngineObject>();
    object->Kind = TJEngineObject::eoArray;
    object->Items = std::move(Items);
    return FromEngineObject(vtObject, std::move(object));
}

TJValue TJValue::NewDate(const QDateTime &Date)
{
    auto object = std::make_shared<TJEngineObject>();
    object->Kind = TJEngineObject::eoDate;
    object->Date = Date;
    return FromEngineObject(vtObject, std::move(object));
}

TJValue TJValue::FromEngineObject(TJValueType Type, std::shared_ptr<TJEngineObject> Object)
{
    TJValue v;
    v.m_Type = Type;
    v.m_EngineObject = std::move(Object);
    return v;
}

bool TJValue::IsArray() const
{
    if (!m_EngineObject || m_Type != vtObject)
        return false;
    return m_EngineObject->Kind == TJEngineObject::eoArray || m_EngineObject->bIsArray;
}

QList<TJValue> TJValue::ArrayItems() const
{
    QList<TJValue> items;
    if (!IsArray())
        return items;
    if (m_EngineObject->Kind == TJEngineObject::eoArray)
        return m_EngineObject->Items;
    // A script's array is read live: its length first, then each index converted by the bridge.
    // The result is a snapshot that later changes to the script's array do not reach.
    const QJSValue &array = m_EngineObject->Value;
    const int nCount = array.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < nCount; ++i)
        items << ValueFromScript(array.property(quint32(i)));
    return items;
}

TJValue TJValue::Member(const QString &sName) const
{
    if (!m_EngineObject)
        return {};
    if (m_EngineObject->Kind == TJEngineObject::eoPlain) {
        // A linear search in insertion order; with duplicate keys the first one wins.
        for (const auto &[sKey, value] : m_EngineObject->Members)
            if (sKey == sName)
                return value;
        return {};
    }
    if (m_EngineObject->Kind == TJEngineObject::eoScript && m_EngineObject->Value.isObject())
        return ValueFromScript(m_EngineObject->Value.property(sName));
    return {};
}

bool TJValue::IsDate() const
{
    return m_Type == vtObject && m_EngineObject
        && (m_EngineObject->Kind == TJEngineObject::eoDate || m_EngineObject->bIsDate);
}

QDateTime TJValue::DateTime() const
{
    return IsDate() ? m_EngineObject->Date.toLocalTime() : QDateTime();
}

double TJValue::Number() const
{
    switch (m_Type) {
    case vtInteger:
        return m_nValue;
    case vtDouble:
    case vtInfinity:
        return m_dValue;
    case vtNaN:
        return std::numeric_limits<double>::quiet_NaN();
    default:
        return 0;
    }
}

namespace {

std::int32_t RoundToInteger(double d)
{
    if (!std::isfinite(d))
        return 0;
    // With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined; 3e9 therefore gives 2147483647.
    const double r = std::nearbyint(d);
    if (r >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(r);
}

} // namespace

std::int32_t TJValue::ToInteger() const
{
    switch (m_Type) {
    case vtInteger:
        return m_nValue;
    case vtDouble:
        return RoundToInteger(m_dValue);
    case vtBool:
        return m_bValue ? 1 : 0;
    case vtString: {
        bool bOk = false;
        // The whole trimmed text must be an integer: " 12 " gives 12, but "12.5" gives 0, although
        // the double 12.5 gives 12.
        const int n = m_sValue.trimmed().toInt(&bOk);
        return bOk ? n : 0;
    }
    case vtObject:
        if (m_EngineObject || m_Object) {
            bool bOk = false;
            // Objects convert through their text, so an array holding only 7 becomes "7" and then
            // 7, while a plain object gives 0.
            const int n = ToString().trimmed().toInt(&bOk);
            return bOk ? n : 0;
        }
        return 0;
    default:
        return 0;
    }
}

double TJValue::ToNumber() const
{
    switch (m_Type) {
    case vtInteger:
    case vtDouble:
    case vtInfinity:
    case vtNaN:
        return Number();
    case vtBool:
        return m_bValue ? 1 : 0;
    case vtNull:
        return 0;
    case vtString: {
        const QString s = m_sValue.trimmed();
        if (s.isEmpty())
            return 0;
        bool bOk = false;
        const double d = s.toDouble(&bOk);
        return bOk ? d : std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

QString TJValue::ToString() const
{
    switch (m_Type) {
    case vtUndefined:
        return QStringLiteral("undefined");
    case vtNull:
        return QStringLiteral("null");
    case vtInteger:
        return QString::number(m_nValue);
    case vtDouble:
    case vtInfinity:
    case vtNaN:
        // The engine's own number form ("1.5", "1e+21", "Infinity").
        return QJSValue(Number()).toString();
    case vtString:
        return m_sValue;
    case vtBool:
        return m_bValue ? QStringLiteral("true") : QStringLiteral("false");
    case vtDispatch:
        return QStringLiteral("[object Dispatch]");
    case vtEvent:
        return QStringLiteral("[object Event]");
    default:
        break;
    }
    if (m_Object)
        return QStringLiteral("[object %1]").arg(m_Object->ClassName());
    if (!m_EngineObject)
        return QString();
    const TJEngineObject &object = *m_EngineObject;
    switch (object.Kind) {
    case TJEngineObject::eoPlain:
        return QStringLiteral("[object Object]");
    case TJEngineObject::eoArray: {
        QStringList ss;
        // Undefined and null items leave an empty place: 1, null, 2 becomes "1,,2". Nested arrays
        // recurse and so flatten into the same comma list.
        for (const TJValue &item : object.Items)
            ss << (item.IsUndefined() || item.IsNull() ? QString() : item.ToString());
        return ss.join(QLatin1Char(','));
    }
    case TJEngineObject::eoDate:
        return QJSValue(object.Date.toString(Qt::TextDate)).toString();
    case TJEngineObject::eoScript:
        // The text taken beforehand is preferred because Value may be touched only on the script
        // thread.
        return object.bTextTaken ? object.sText : object.Value.toString();
    }
    return QString();
}

bool TJValue::ToBool() const
{
    switch (m_Type) {
    case vtUndefined:
    case vtNull:
    case vtNaN:
        return false;
    case vtInteger:
        return m_nValue != 0;
    case vtDouble:
        return m_dValue != 0;
    case vtString:
        return !m_sValue.isEmpty();
    case vtBool:
        return m_bValue;
    // Objects, functions and infinities are true whatever they contain, even an empty array.
    default:
        return true;
    }
}

TJValue TJValueList::Value(int nIdx) const
{
    return nIdx >= 0 && nIdx < Count() ? m_lstValues[size_t(nIdx)] : TJValue();
}

const TJValue &TJValueList::At(int nIdx) const
{
    // Throws rather than returning a default, so the reference returned always points into the
    // list; it holds only until the list is changed.
    if (nIdx < 0 || nIdx >= Count())
        ThrowTooFewArguments();
    return m_lstValues[size_t(nIdx)];
}

} // namespace KqScript
