/*
 * Shows host objects to a script engine as proxies and converts values both ways. An access to a
 * proxy looks up the member's packed number and enters THostHandle with it; arguments pass through
 * FromScript, Dispatch runs the host code on the thread the object asks for, and ToScript carries
 * the result back, calling Wrap when it is a host object. The bridge maps host objects to handles,
 * and each handle points back weakly, because the engine decides when a handle dies. Run and
 * bridge are kept per thread, so they are found only on the thread that set them.
 */
#include "script/JBridge.h"

#include "core/VelqError.h"
#include "script/ScriptErrors.h"

#include <QCoreApplication>
#include <QJSEngine>

#include <cmath>
#include <limits>

namespace KqScript {

namespace {

thread_local IScriptRun *tCurrentRun = nullptr;
thread_local TJBridge *tCurrentBridge = nullptr;

// Host objects are proxies: the proxy answers exactly the members the host
// object registered (nothing of QObject, nothing inherited), hands each
// method its call's arguments as given, and turns String(o) into
// "[object <class>]". The proxy is stored on its handle's engine wrapper, so
// the pair is one garbage cycle that the collector frees together.
const char *const kBridgeSource = R"JS(
(function (out) {
    var HANDLE = Symbol('handle');
    var INDEX = /^(0|[1-9][0-9]*)$/;
    // A negative index is read too, so that a list can refuse it.
    var ANY_INDEX = /^-?(0|[1-9][0-9]*)$/;
    function un(a) {
        if (a !== null && typeof a === 'object') {
            var h = a[HANDLE];
            if (h !== undefined)
                return h;
        }
        return a;
    }
    function text(args) {
        var s = '';
        for (var i = 0; i < args.length; ++i)
            s += String(args[i]);
        return s;
    }
    function wrap(h) {
        var p = h.velqProxy;
        if (p !== undefined)
            return p;
        var cls = h.className();
        var isList = h.isList();
        var fns = Object.create(null);
        var kinds = Object.create(null);
        function lookup(k) {
            var m = kinds[k];
            if (m === undefined) {
                m = h.member(k);
                kinds[k] = m;
            }
            return m;
        }
        // The handle's methods, taken once: each read of one makes a new
        // function object.
        var invoke0 = h.invoke0, invoke1 = h.invoke1, invoke2 = h.invoke2, invokeN = h.invokeN;
        function method(idx) {
            return function (a, b) {
                switch (arguments.length) {
                case 0:
                    return invoke0(idx);
                case 1:
                    return invoke1(idx, un(a));
                case 2:
                    return invoke2(idx, un(a), un(b));
                default:
                    var all = [];
                    for (var i = 0; i < arguments.length; ++i)
                        all.push(un(arguments[i]));
                    return invokeN(idx, all);
                }
            };
        }
        function placeholder(t, k) {
            if (!Object.prototype.hasOwnProperty.call(t, k))
                Object.defineProperty(t, k, { value: undefined, writable: true, enumerable: true, configurable: true });
        }
        function has(k) {
            if (typeof k === 'symbol')
                return false;
            if (lookup(k) >= 0)
                return true;
            return isList && (k === 'length' || (INDEX.test(k) && Number(k) < h.count()));
        }
        var handler = {
            get: function (t, k) {
                if (typeof k === 'symbol') {
                    if (k === HANDLE)
                        return h;
                    if (k === Symbol.toPrimitive)
                        return function () { return '[object ' + cls + ']'; };
                    return undefined;
                }
                var f = fns[k];
                if (f !== undefined)
                    return f;
                var m = lookup(k);
                if (m >= 0) {
                    if ((m >> 16) === 0) {
                        f = method(m & 0xffff);
                        fns[k] = f;
                        return f;
                    }
                    return h.get(m & 0xffff);
                }
                if (isList) {
                    if (k === 'length')
                        return h.count();
                    if (ANY_INDEX.test(k))
                        return h.item(Number(k));
                }
                return undefined;
            },
            set: function (t, k, v) {
                if (typeof k === 'symbol')
                    return true;
                var m = lookup(k);
                if (m >= 0)
                    h.set(m & 0xffff, un(v));
                else if (isList && INDEX.test(k))
                    h.setItem(Number(k), un(v));
                return true;
            },
            has: function (t, k) { return has(k); },
            // The engine refuses a descriptor for a property its target does
            // not have (Object.keys and for-in on a host object threw), so
            // every key reported is also kept on the target as a placeholder;
            // reads and writes still go through the traps above.
            ownKeys: function (t) {
                var keys = Array.prototype.slice.call(h.keys());
                for (var i = 0; i < keys.length; ++i)
                    placeholder(t, keys[i]);
                return keys;
            },
            getOwnPropertyDescriptor: function (t, k) {
                if (!has(k))
                    return undefined;
                placeholder(t, k);
                return { value: handler.get(t, k), writable: true, enumerable: true, configurable: true };
            },
            defineProperty: function () { return false; },
            deleteProperty: function () { return false; }
        };
        p = new Proxy({}, handler);
        h.velqProxy = p;
        return p;
    }
    return {
        wrap: wrap,
        print: function () { out.write(text(arguments)); },
        println: function () { out.write(text(arguments) + '\n'); }
    };
})
)JS";

// New handles between two collections: the engine learns nothing of the
// memory host objects hold (a result set's rows), so it is collected on a
// count of its own as well.
constexpr int kCollectEvery = 512;

// Converting a script object to text can run the script's own toString, so it has to happen on the
// script thread, before the value crosses to the main thread. bTextTaken keeps it to one
// conversion per object.
void TakeTexts(const TJValue &Value)
{
    const std::shared_ptr<TJEngineObject> &object = Value.EngineObjectPtr();
    if (object && object->Kind == TJEngineObject::eoScript && !object->bTextTaken) {
        object->sText = object->Value.toString();
        object->bTextTaken = true;
    }
}

} // namespace

IScriptRun *CurrentScriptRun()
{
    return tCurrentRun;
}

void SetCurrentScriptRun(IScriptRun *pRun)
{
    tCurrentRun = pRun;
}

TScriptCancelScope::TScriptCancelScope(std::function<void()> Handler) : m_pRun(CurrentScriptRun())
{
    if (!m_pRun)
        return;
    m_pRun->SetCancelHandler(std::move(Handler));
    // Checked after the handler is in place: a Stop that comes before this test is seen here, and
    // one that comes later finds the handler. With the order reversed, a Stop between the two
    // steps would be missed.
    if (m_pRun->StopRequested()) {
        // The destructor does not run for an object whose constructor throws, so the handler is
        // taken back here.
        m_pRun->SetCancelHandler({});
        throw EVelqAbort();
    }
}

TScriptCancelScope::~TScriptCancelScope()
{
    if (m_pRun)
        m_pRun->SetCancelHandler({});
}

// ---- THostHandle

THostHandle::THostHandle(TJBridge *pBridge, TJObjectPtr Object) : m_pBridge(pBridge), m_Object(std::move(Object)) { }

THostHandle::~THostHandle()
{
    // m_Object is released only after this body, so its address is still a valid key for the map.
    if (m_pBridge)
        m_pBridge->HandleGone(m_Object.get(), this);
}

QString THostHandle::className() const
{
    return m_Object->ClassName();
}

bool THostHandle::isList() const
{
    return m_Object->IsArray();
}

int THostHandle::member(const QString &sName) const
{
    const int nIndex = m_Object->FindMember(sName);
    if (nIndex < 0)
        return -1;
    // Packs both numbers into one result: a constant (kind 2) at position 3 gives 2 * 65536 + 3 =
    // 131075, which the proxy takes apart with m >> 16 and m & 0xffff. Positions therefore have to
    // stay below 65536. The proxy remembers the answer for each name, -1 included, so members have
    // to be registered before a script first asks for them.
    return (int(m_Object->Member(nIndex).Kind) << 16) | nIndex;
}

// No C++ exception may unwind into the engine, so whatever Call throws is caught here, turned into
// text and raised as a script error; the caller then gets undefined. With the bridge gone, Call is
// not run at all.
QJSValue THostHandle::Dispatch(const std::function<TJValue()> &Call, bool bScriptThread)
{
    TJBridge *pBridge = m_pBridge.data();
    if (!pBridge)
        return {};
    QString sError;
    try {
        TJValue result;
        if (m_Object->MainThread() && !bScriptThread)
            RunOnMainThread([&] { result = Call(); });
        else
            result = Call();
        // Back on the calling thread, where engine values may be created; inside the try, so that
        // a failed conversion is reported as well.
        return pBridge->ToScript(result);
    } catch (const EVelqError &e) {
        sError = e.Message();
    } catch (const std::exception &e) {
        sError = QString::fromUtf8(e.what());
    } catch (...) {
        sError = QStringLiteral("unknown error");
    }
    pBridge->Engine().throwError(sError);
    return {};
}

// Arguments come either as pArgs with nCount, or as a script array in pArray, whose own length
// then replaces nCount: a call with three arguments arrives through invokeN with nCount 0 and gets
// 3 here. They are converted before Dispatch, because engine values are read on the script thread.
QJSValue THostHandle::Invoke(int nIndex, const QJSValue *pArgs, int nCount, const QJSValue *pArray)
{
    TJBridge *pBridge = m_pBridge.data();
    if (!pBridge)
        return {};
    TJValueList args;
    if (pArray) {
        nCount = pArray->property(QStringLiteral("length")).toInt();
        for (int i = 0; i < nCount; ++i)
            args.Add(pBridge->FromScript(pArray->property(quint32(i))));
    } else {
        for (int i = 0; i < nCount; ++i)
            args.Add(pBridge->FromScript(pArgs[i]));
    }
    const TJObject::TMember &member = m_Object->Member(nIndex);
    // Only a method that will run on the main thread needs the texts ahead; on the script thread
    // the script objects themselves can still be used.
    if (m_Object->MainThread() && !member.bScriptThread)
        for (const TJValue &arg : args.Values())
            TakeTexts(arg);
    return Dispatch([&] { return member.Method(args); }, member.bScriptThread);
}

QJSValue THostHandle::invoke0(int nIndex)
{
    return Invoke(nIndex, nullptr, 0, nullptr);
}

QJSValue THostHandle::invoke1(int nIndex, const QJSValue &a0)
{
    return Invoke(nIndex, &a0, 1, nullptr);
}

QJSValue THostHandle::invoke2(int nIndex, const QJSValue &a0, const QJSValue &a1)
{
    const QJSValue args[] = { a0, a1 };
    return Invoke(nIndex, args, 2, nullptr);
}

QJSValue THostHandle::invokeN(int nIndex, const QJSValue &Args)
{
    return Invoke(nIndex, nullptr, 0, &Args);
}

QJSValue THostHandle::get(int nIndex)
{
    const TJObject::TMember &member = m_Object->Member(nIndex);
    // A constant needs no host code, so it is answered without a thread change, even for a
    // main-thread object.
    if (member.Kind == TJObject::mkConstant)
        return m_pBridge ? m_pBridge->ToScript(member.Value) : QJSValue();
    if (!member.Getter)
        return {};
    return Dispatch([&] { return member.Getter(); });
}

void THostHandle::set(int nIndex, const QJSValue &Value)
{
    const TJObject::TMember &member = m_Object->Member(nIndex);
    // Writes to methods, constants and properties without a setter are dropped without an error,
    // and the proxy's set trap reports success for them too.
    if (member.Kind != TJObject::mkProperty || !member.Setter || !m_pBridge)
        return;
    const TJValue value = m_pBridge->FromScript(Value);
    if (m_Object->MainThread())
        TakeTexts(value);
    Dispatch([&] {
        member.Setter(value);
        return TJValue();
    });
}

// Dispatch can return only a script value, so the number leaves through nCount. If GetCount
// throws, it stays 0 and the script error is already raised.
int THostHandle::count()
{
    int nCount = 0;
    Dispatch([&] {
        nCount = m_Object->GetCount();
        return TJValue();
    });
    return nCount;
}

QJSValue THostHandle::item(int nIndex)
{
    return Dispatch([&] { return m_Object->GetItem(nIndex); });
}

// Unlike a read, a write with a negative index does not get here: the proxy's pattern for writes
// accepts 0, 1, 2 and so on, and other names are dropped.
void THostHandle::setItem(int nIndex, const QJSValue &Value)
{
    if (!m_pBridge)
        return;
    const TJValue value = m_pBridge->FromScript(Value);
    if (m_Object->MainThread())
        TakeTexts(value);
    Dispatch([&] {
        m_Object->SetItem(nIndex, value);
        return TJValue();
    });
}

// Names come in order of registration and include no indexes, so for-in over a list visits its
// members, not its items.
QStringList THostHandle::keys() const
{
    return m_Object->MemberNames();
}

// ---- TJBridge

TJBridge::TJBridge(QJSEngine &Engine) : m_Engine(Engine), m_pPrevious(tCurrentBridge)
{
    tCurrentBridge = this;
    // newQObject below would otherwise leave a parentless bridge to the collector, which could
    // delete it while host code still uses it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    const QJSValue factory = m_Engine.evaluate(QString::fromUtf8(kBridgeSource), QStringLiteral("velq:bridge"));
    const QJSValue parts = factory.call({ m_Engine.newQObject(this) });
    if (parts.isError())
        throw EVelqError(QStringLiteral("script bridge: ") + parts.toString());
    m_Wrap = parts.property(QStringLiteral("wrap"));
    m_Engine.globalObject().setProperty(QStringLiteral("print"), parts.property(QStringLiteral("print")));
    m_Engine.globalObject().setProperty(QStringLiteral("println"), parts.property(QStringLiteral("println")));
}

TJBridge::~TJBridge()
{
    // Engine-owned handles can outlive the bridge. Their pointers are cleared by hand because a
    // QPointer empties itself only in the QObject destructor, when m_Handles is already destroyed
    // and HandleGone could no longer use it.
    for (const QPointer<THostHandle> &pHandle : std::as_const(m_Handles))
        if (pHandle)
            pHandle->m_pBridge = nullptr;
    // Restores the outer bridge only when this one is current, so nested bridges on a thread have
    // to end in reverse order of creation.
    if (tCurrentBridge == this)
        tCurrentBridge = m_pPrevious;
}

TJBridge *TJBridge::Current()
{
    return tCurrentBridge;
}

// Sets only the sink: print and println exist from the constructor on, and their text is dropped
// while no Output is set.
void TJBridge::InstallConsole(std::function<void(const QString &)> Output)
{
    m_Output = std::move(Output);
}

void TJBridge::write(const QString &sText)
{
    if (m_Output)
        m_Output(sText);
}

void TJBridge::Detach()
{
    m_Wrap = QJSValue();
}

void TJBridge::HandleGone(TJObject *pObject, const THostHandle *pHandle)
{
    // A new handle may already stand for an object at the same address.
    const auto it = m_Handles.find(pObject);
    // Erases the entry only if it is empty or belongs to the dying handle. Dropping a newer
    // handle's entry would make the next Wrap build a second script object for the same host
    // object.
    if (it != m_Handles.end() && (it->isNull() || it->data() == pHandle))
        m_Handles.erase(it);
}

void TJBridge::CountNewHandle()
{
    if (++m_nNewHandles < kCollectEvery)
        return;
    m_nNewHandles = 0;
    m_Engine.collectGarbage();
    // The collector hands dead handles to deleteLater, and this thread may not return to its event
    // loop while the script runs. Sending the deferred deletions now is what destroys the handles
    // and drops their references to host objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QJSValue TJBridge::Wrap(const TJObjectPtr &Object)
{
    if (!Object)
        return QJSValue(QJSValue::NullValue);
    QPointer<THostHandle> &pHandle = m_Handles[Object.get()];
    if (!pHandle) {
        CountNewHandle();
        pHandle = new THostHandle(this, Object);
        QJSEngine::setObjectOwnership(pHandle, QJSEngine::JavaScriptOwnership);
    }
    // For a handle it has already wrapped, newQObject gives the same wrapper, and the script's
    // wrap function finds the proxy stored on it; two deliveries of one host object thus compare
    // equal with ===.
    return m_Wrap.call({ m_Engine.newQObject(pHandle) });
}

QJSValue TJBridge::ToScript(const TJValue &Value)
{
    switch (Value.ValueType()) {
    case vtUndefined:
        return QJSValue(QJSValue::UndefinedValue);
    case vtNull:
        return QJSValue(QJSValue::NullValue);
    case vtInteger:
        return QJSValue(Value.ToInteger());
    case vtDouble:
    case vtInfinity:
    case vtNaN:
        return QJSValue(Value.Number());
    case vtString:
        return QJSValue(Value.ToString());
    case vtBool:
        return QJSValue(Value.ToBool());
    default:
        break;
    }
    if (Value.HostObject())
        return Wrap(Value.HostObjectPtr());
    const TJEngineObject *pObject = Value.EngineObject();
    if (!pObject)
        return QJSValue(QJSValue::UndefinedValue);
    switch (pObject->Kind) {
    // Plain objects and arrays are copied member by member, so later changes by the script do not
    // reach the host's value. The recursion ends only for values that do not contain themselves.
    case TJEngineObject::eoPlain: {
        QJSValue object = m_Engine.newObject();
        for (const auto &[sName, member] : pObject->Members)
            object.setProperty(sName, ToScript(member));
        return object;
    }
    case TJEngineObject::eoArray: {
        QJSValue array = m_Engine.newArray(uint(pObject->Items.size()));
        for (qsizetype i = 0; i < pObject->Items.size(); ++i)
            array.setProperty(quint32(i), ToScript(pObject->Items.at(i)));
        return array;
    }
    case TJEngineObject::eoDate:
        return m_Engine.toScriptValue(pObject->Date);
    // The script gets back its own object, not a copy, so identity survives a trip through the
    // host.
    case TJEngineObject::eoScript:
        return pObject->Value;
    }
    return QJSValue(QJSValue::UndefinedValue);
}

TJValue TJBridge::FromScript(const QJSValue &Value)
{
    if (Value.isUndefined())
        return {};
    if (Value.isNull())
        return TJValue::Null();
    if (Value.isBool())
        return TJValue(Value.toBool());
    if (Value.isNumber()) {
        const double d = Value.toNumber();
        // Whole numbers in the 32-bit range become integers: 3.0 gives integer 3, while 2.5 and
        // 2147483648 stay doubles. A negative zero becomes plain 0.
        if (std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<std::int32_t>::min()
            && d <= std::numeric_limits<std::int32_t>::max())
            return TJValue(std::int32_t(d));
        return TJValue(d);
    }
    if (Value.isString())
        return TJValue(Value.toString());
    // The proxy code replaces a host object's proxy by its handle before passing it on, so this
    // cast recovers the host object itself.
    if (THostHandle *pHandle = qobject_cast<THostHandle *>(Value.toQObject()))
        return TJValue(pHandle->ObjectPtr());
    // Everything else stays a live engine value that belongs to the script thread. A date is
    // converted at once, so that it can be read on another thread; the text waits for TakeTexts,
    // because only main-thread calls need it.
    auto object = std::make_shared<TJEngineObject>();
    object->Kind = TJEngineObject::eoScript;
    object->Value = Value;
    TJValueType type = vtObject;
    if (Value.isCallable())
        type = vtFunction;
    else if (Value.isRegExp())
        type = vtRegExp;
    else if (Value.isDate()) {
        object->bIsDate = true;
        object->Date = Value.toDateTime();
    } else if (Value.isArray())
        object->bIsArray = true;
    return TJValue::FromEngineObject(type, std::move(object));
}

// On a thread without a bridge the result is undefined, whatever Value holds.
TJValue ValueFromScript(const QJSValue &Value)
{
    if (TJBridge *pBridge = TJBridge::Current())
        return pBridge->FromScript(Value);
    return {};
}

} // namespace KqScript
