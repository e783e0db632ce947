#pragma once

#include "script/JObject.h"
#include "script/JValue.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QJSEngine;

namespace KqScript {

// What host code asks of the script run its thread works for.
class IScriptRun
{
public:
    virtual ~IScriptRun() = default;
    // Runs Work on the main thread and waits for it; raises what it raised.
    virtual void CallOnMainThread(const std::function<void()> &Work) = 0;
    // The action Stop takes while a call waits on a server (none: no wait);
    // Stop runs it on the main thread.
    virtual void SetCancelHandler(std::function<void()> Handler) = 0;
    virtual bool StopRequested() const = 0;
};

// The run of the calling thread, or none.
IScriptRun *CurrentScriptRun();
void SetCurrentScriptRun(IScriptRun *pRun);

// While it lives, Stop takes Handler (on the main thread). Raises the stop
// at once when Stop came first.
class TScriptCancelScope
{
public:
    explicit TScriptCancelScope(std::function<void()> Handler);
    ~TScriptCancelScope();
    TScriptCancelScope(const TScriptCancelScope &) = delete;
    TScriptCancelScope &operator=(const TScriptCancelScope &) = delete;

private:
    IScriptRun *m_pRun;
};

class TJBridge;

// The engine's side of one host object: the one script object that stands
// for it holds this handle, and the handle holds one reference. Engine-owned:
// it goes, and lets the host object go, once the script cannot reach it.
class THostHandle : public QObject
{
    Q_OBJECT
public:
    THostHandle(TJBridge *pBridge, TJObjectPtr Object);
    ~THostHandle() override;

    TJObject *Object() const { return m_Object.get(); }
    const TJObjectPtr &ObjectPtr() const { return m_Object; }

    Q_INVOKABLE QString className() const;
    Q_INVOKABLE bool isList() const;
    // The member's kind (high 16 bits) and position, -1 when there is none.
    Q_INVOKABLE int member(const QString &sName) const;
    // A call of a method with its arguments: the short forms save the engine
    // the values it would pass for arguments the call does not have.
    Q_INVOKABLE QJSValue invoke0(int nIndex);
    Q_INVOKABLE QJSValue invoke1(int nIndex, const QJSValue &a0);
    Q_INVOKABLE QJSValue invoke2(int nIndex, const QJSValue &a0, const QJSValue &a1);
    Q_INVOKABLE QJSValue invokeN(int nIndex, const QJSValue &Args);
    Q_INVOKABLE QJSValue get(int nIndex);
    Q_INVOKABLE void set(int nIndex, const QJSValue &Value);
    Q_INVOKABLE int count();
    Q_INVOKABLE QJSValue item(int nIndex);
    Q_INVOKABLE void setItem(int nIndex, const QJSValue &Value);
    Q_INVOKABLE QStringList keys() const;

private:
    friend class TJBridge;
    QJSValue Invoke(int nIndex, const QJSValue *pArgs, int nCount, const QJSValue *pArray);
    // Runs Call on the object's thread (the script thread for a method that
    // runs there); a failure becomes a script error.
    QJSValue Dispatch(const std::function<TJValue()> &Call, bool bScriptThread = false);

    QPointer<TJBridge> m_pBridge;
    TJObjectPtr m_Object;
};

// The tie between one engine and the host objects: the script object of each
// host object (made once, so the same host object is always the same script
// object while the script holds it), and the conversions of values. Lives on
// the script thread; one per run.
class TJBridge : public QObject
{
    Q_OBJECT
public:
    explicit TJBridge(QJSEngine &Engine);
    ~TJBridge() override;

    QJSEngine &Engine() const { return m_Engine; }
    // The script object of a host object.
    QJSValue Wrap(const TJObjectPtr &Object);
    QJSValue ToScript(const TJValue &Value);
    TJValue FromScript(const QJSValue &Value);
    // Installs print and println, which hand their text to Output.
    void InstallConsole(std::function<void(const QString &)> Output);
    // Drops the engine values held here, before the engine goes.
    void Detach();

    // The bridge of the calling thread's run, or none.
    static TJBridge *Current();

    // print and println end here.
    Q_INVOKABLE void write(const QString &sText);

private:
    friend class THostHandle;
    void HandleGone(TJObject *pObject, const THostHandle *pHandle);
    void CountNewHandle();

    QJSEngine &m_Engine;
    QJSValue m_Wrap;
    QHash<TJObject *, QPointer<THostHandle>> m_Handles;
    int m_nNewHandles = 0;
    std::function<void(const QString &)> m_Output;
    TJBridge *m_pPrevious = nullptr;
};

// A script value as a host value (script thread).
TJValue ValueFromScript(const QJSValue &Value);

} // namespace KqScript
