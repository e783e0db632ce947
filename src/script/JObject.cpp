/*
 * Implements the base of the objects scripts can use, and a list of text lines built on it.
 * Registered members sit in a vector, with a hash from name to position, and THostHandle works
 * with those positions. The reference count decides when an object is deleted, and RunOnMainThread
 * moves that deletion, like other work, to the main thread where needed. The list guards its lines
 * with one mutex, because host and script threads can share it.
 */
#include "script/JObject.h"

#include "core/Logger.h"
#include "script/JBridge.h"
#include "script/ScriptErrors.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <exception>

namespace KqScript {

TJObject::TJObject() = default;

TJObject::~TJObject() = default;

void TJObject::AddMember(TMember Member)
{
    // A name registered again replaces the member in its old slot, so positions already handed out
    // stay valid: after add (0) and clear (1), a second add lands in slot 0 and the count stays 2.
    const auto it = m_Index.constFind(Member.sName);
    if (it != m_Index.constEnd()) {
        m_lstMembers[size_t(*it)] = std::move(Member);
        return;
    }
    m_Index.insert(Member.sName, int(m_lstMembers.size()));
    m_lstMembers.push_back(std::move(Member));
}

void TJObject::RegistMethod(const QString &sName, TJMethod Method)
{
    TMember member;
    member.sName = sName;
    member.Kind = mkMethod;
    member.Method = std::move(Method);
    AddMember(std::move(member));
}

void TJObject::RegistScriptThreadMethod(const QString &sName, TJMethod Method)
{
    TMember member;
    member.sName = sName;
    member.Kind = mkMethod;
    member.Method = std::move(Method);
    member.bScriptThread = true;
    AddMember(std::move(member));
}

void TJObject::RegistAccessor(const QString &sName, TJGetter Getter, TJSetter Setter)
{
    TMember member;
    member.sName = sName;
    member.Kind = mkProperty;
    member.Getter = std::move(Getter);
    member.Setter = std::move(Setter);
    AddMember(std::move(member));
}

void TJObject::RegistProperty(const QString &sName, const TJValue &Value)
{
    TMember member;
    member.sName = sName;
    member.Kind = mkConstant;
    member.Value = Value;
    AddMember(std::move(member));
}

int TJObject::FindMember(const QString &sName) const
{
    return m_Index.value(sName, -1);
}

QStringList TJObject::MemberNames() const
{
    QStringList ss;
    for (const TMember &member : m_lstMembers)
        ss << member.sName;
    return ss;
}

void TJObject::IncRef()
{
    m_nRefCount.fetch_add(1, std::memory_order_relaxed);
}

void TJObject::DecRef()
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference went. The
    // acquire-release order makes what other threads wrote to the object visible before it is
    // deleted.
    if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (!MainThread()) {
        delete this;
        return;
    }
    // References are dropped from destructors, out of which an exception must not escape, so a
    // failed call is only logged.
    try {
        RunOnMainThread([this] { delete this; });
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("script object release: ") + QString::fromUtf8(e.what()));
    }
}

TJValue TJObject::GetItem(int)
{
    return {};
}

void TJObject::SetItem(int, const TJValue &) { }

void RunOnMainThread(const std::function<void()> &Work)
{
    QCoreApplication *pApp = QCoreApplication::instance();
    // A blocking call queued to the main thread from that same thread would deadlock, so the work
    // runs directly.
    if (!pApp || QThread::currentThread() == pApp->thread()) {
        Work();
        return;
    }
    if (IScriptRun *pRun = CurrentScriptRun()) {
        pRun->CallOnMainThread(Work);
        return;
    }
    // An exception must not pass through Qt's event handling, so it is carried over and raised
    // again on the calling thread.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        pApp,
        [&] {
            try {
                Work();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

// ---- TJStringList

TJStringList::TJStringList(const QStringList &ssLines) : m_ssLines(ssLines)
{
    RegistName(QStringLiteral("StringList"));
    RegistMethod(QStringLiteral("add"), [this](const TJValueList &Args) {
        const QString s = Args.At(0).ToString();
        const QMutexLocker lock(&m_Mutex);
        m_ssLines << s;
        return TJValue(std::int32_t(m_ssLines.size() - 1));
    });
    RegistMethod(QStringLiteral("insert"), [this](const TJValueList &Args) {
        // The end counts as a position: with 3 lines, 3 appends and 4 raises the error.
        // CheckedIndex locks m_Mutex itself and the mutex is not recursive, so it has to be called
        // before the lock below.
        const int nIndex = CheckedIndex(Args.At(0), true);
        const QString s = Args.At(1).ToString();
        const QMutexLocker lock(&m_Mutex);
        m_ssLines.insert(nIndex, s);
        return TJValue();
    });
    RegistMethod(QStringLiteral("delete"), [this](const TJValueList &Args) {
        const int nIndex = CheckedIndex(Args.At(0), false);
        const QMutexLocker lock(&m_Mutex);
        m_ssLines.removeAt(nIndex);
        return TJValue();
    });
    RegistMethod(QStringLiteral("clear"), [this](const TJValueList &) {
        const QMutexLocker lock(&m_Mutex);
        m_ssLines.clear();
        return TJValue();
    });
    RegistMethod(QStringLiteral("indexOf"), [this](const TJValueList &Args) {
        const QString s = Args.At(0).ToString();
        const QMutexLocker lock(&m_Mutex);
        return TJValue(std::int32_t(m_ssLines.indexOf(s)));
    });
    // The getter ends each line, the last one included, with a line feed, so that an empty list
    // (empty text) and a list of one empty line (a single line feed) stay different when the text
    // is written back.
    RegistAccessor(
        QStringLiteral("text"),
        [this] {
            const QMutexLocker lock(&m_Mutex);
            QString s;
            for (const QString &sLine : m_ssLines)
                s += sLine + QLatin1Char('\n');
            return TJValue(s);
        },
        [this](const TJValue &Value) {
            // The pair \r\n stands first in the pattern, so that it counts as one break and leaves
            // no empty line between.
            static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
            QString s = Value.ToString();
            QStringList ss;
            if (!s.isEmpty()) {
                // One line break ends the last line; it opens no line of its own.
                s.chop(s.endsWith(QLatin1String("\r\n")) ? 2 : s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')) ? 1 : 0);
                ss = s.split(lineBreak);
            }
            const QMutexLocker lock(&m_Mutex);
            m_ssLines = std::move(ss);
        });
}

QStringList TJStringList::Lines() const
{
    const QMutexLocker lock(&m_Mutex);
    return m_ssLines;
}

void TJStringList::SetLines(const QStringList &ssLines)
{
    const QMutexLocker lock(&m_Mutex);
    m_ssLines = ssLines;
}

int TJStringList::GetCount()
{
    const QMutexLocker lock(&m_Mutex);
    return int(m_ssLines.size());
}

int TJStringList::CheckedIndex(const TJValue &Value, bool bEndAllowed) const
{
    const int nIndex = Value.ToInteger();
    const QMutexLocker lock(&m_Mutex);
    const int nLimit = int(m_ssLines.size()) + (bEndAllowed ? 1 : 0);
    if (nIndex < 0 || nIndex >= nLimit)
        throw EScriptError(QStringLiteral("List index out of bounds (%1)").arg(nIndex));
    return nIndex;
}

TJValue TJStringList::GetItem(int nIndex)
{
    const QMutexLocker lock(&m_Mutex);
    // A read outside the list yields undefined, while SetItem raises an error; a script therefore
    // cannot lengthen the list by assigning to the index after its end.
    if (nIndex < 0 || nIndex >= m_ssLines.size())
        return {};
    return TJValue(m_ssLines.at(nIndex));
}

void TJStringList::SetItem(int nIndex, const TJValue &Value)
{
    const int n = CheckedIndex(TJValue(std::int32_t(nIndex)), false);
    const QString s = Value.ToString();
    const QMutexLocker lock(&m_Mutex);
    m_ssLines[n] = s;
}

} // namespace KqScript
