#pragma once

#include "script/JValue.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace KqScript {

// Base of every host object: an object of the program that scripts see under
// a script class name, with the methods, published properties and fixed
// members it registers. Scripts see exactly those members and nothing else.
//
// Lifetime: counted references (TJObjectPtr, or IncRef/DecRef); 1 at
// creation. Each script object that stands for a host object holds one, so a
// host object dies once the script can no longer reach it and nothing else
// holds it, at the end of the run at the latest.
//
// Threads: a script runs on a thread of its own. A host object whose
// MainThread() answers true (windows, program objects) has its methods,
// properties and destructor run on the main thread, each call as one blocking
// call; any other runs on the script thread. A main-thread method receives
// script objects as their text and date only (see TJEngineObject) and keeps
// no argument beyond the call.
class TJObject
{
public:
    using TJMethod = std::function<TJValue(const TJValueList &Args)>;
    using TJGetter = std::function<TJValue()>;
    using TJSetter = std::function<void(const TJValue &Value)>;

    TJObject();
    virtual ~TJObject();
    TJObject(const TJObject &) = delete;
    TJObject &operator=(const TJObject &) = delete;

    // The script class name ("KqConnection"); String(o) gives
    // "[object <name>]".
    void RegistName(const QString &sName) { m_sClassName = sName; }
    const QString &ClassName() const { return m_sClassName; }
    // A method scripts call by that name with the call's arguments.
    void RegistMethod(const QString &sName, TJMethod Method);
    // A method of a main-thread object that runs on the script thread: one
    // that waits (polls a window, waits on a server) and reaches the main
    // thread itself, call by call (RunOnMainThread), so that Stop stays
    // live. It receives its arguments as the script gave them.
    void RegistScriptThreadMethod(const QString &sName, TJMethod Method);
    // A published property: read (and written, with a setter) by name.
    void RegistAccessor(const QString &sName, TJGetter Getter, TJSetter Setter = {});
    // A member with a fixed value (constants).
    void RegistProperty(const QString &sName, const TJValue &Value);

    void IncRef();
    // Frees the object when the count reaches 0 (on the main thread for a
    // main-thread object).
    void DecRef();

    virtual bool MainThread() const { return false; }

    // List behaviour: a list answers true, its count and its items; scripts
    // then read `length` and `[i]` (and write `[i]` when SetItem is given).
    virtual bool IsArray() const { return false; }
    virtual int GetCount() { return 0; }
    virtual TJValue GetItem(int nIndex);
    virtual void SetItem(int nIndex, const TJValue &Value);

    // ---- Used by the script bridge

    enum TMemberKind
    {
        mkMethod,
        mkProperty,
        mkConstant,
    };
    struct TMember
    {
        QString sName;
        TMemberKind Kind = mkMethod;
        TJMethod Method;
        bool bScriptThread = false;
        TJGetter Getter;
        TJSetter Setter;
        TJValue Value;
    };
    // The member's position, -1 when there is none.
    int FindMember(const QString &sName) const;
    const TMember &Member(int nIndex) const { return m_lstMembers.at(size_t(nIndex)); }
    QStringList MemberNames() const;

private:
    void AddMember(TMember Member);

    QString m_sClassName = QStringLiteral("Object");
    std::vector<TMember> m_lstMembers;
    QHash<QString, int> m_Index;
    std::atomic<int> m_nRefCount { 1 };
};

// Runs Work on the main thread and waits for it: at once on the main thread,
// else as a blocking call through the current script run (or the application
// when the thread runs none). Raises what Work raised.
void RunOnMainThread(const std::function<void()> &Work);

// The script class "StringList": lines of text that a host reads and fills
// and a script changes. Any thread.
class TJStringList : public TJObject
{
public:
    explicit TJStringList(const QStringList &ssLines = {});

    QStringList Lines() const;
    void SetLines(const QStringList &ssLines);

    bool IsArray() const override { return true; }
    int GetCount() override;
    TJValue GetItem(int nIndex) override;
    void SetItem(int nIndex, const TJValue &Value) override;

private:
    int CheckedIndex(const TJValue &Value, bool bEndAllowed) const;

    mutable QMutex m_Mutex;
    QStringList m_ssLines;
};

} // namespace KqScript
