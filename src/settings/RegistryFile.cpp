/*
 * Keeps a tree of keys with typed values in memory and in a text file that several processes may
 * use at once. TRegistryData is the tree and its text form; TRegistryFile adds a mutex, the stamp
 * of the file last read and a list of pending changes. An edit is applied to the tree in memory
 * and appended to that list. Flush takes the lock file, reads the disk again, replays the list on
 * what it finds and writes the result, so values that others saved meanwhile survive unless a
 * pending change touches them. Refresh brings in the changes of others without writing the store.
 */
#include "settings/RegistryFile.h"

#include "core/Logger.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>

namespace {

// The leading semicolon makes FromText skip this line when the file is read back.
const char kHeader[]
    = "; Velq settings store. Written by the program: edit it only while the program is not running.\n";
constexpr int kLockTimeoutMs = 10000;

// Keys and values are looked up by their folded names, so case does not matter; the spelling to
// show is kept apart in sPath and sName.
QString Fold(const QString &s)
{
    return s.toCaseFolded();
}

// "A\B\C" gives "A\B"; a top-level key gives the empty path, which stands for the root.
QString ParentPath(const QString &sPath)
{
    const qsizetype n = sPath.lastIndexOf(QLatin1Char('\\'));
    return n < 0 ? QString() : sPath.left(n);
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Strings and names are written in double quotes with JSON's escapes; lone
// surrogates are escaped too, so any text the program holds reads back unchanged.
// Characters with a one-letter escape, and their letters.
const QString kEscaped = QStringLiteral("\"\\\n\r\t");
// The two strings are matched by position, for writing and for reading, so a new escape must take
// the same index in both.
const QString kEscapeLetters = QStringLiteral("\"\\nrt");

void AppendQuoted(QString &sOut, const QString &s)
{
    sOut += QLatin1Char('"');
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (const qsizetype n = kEscaped.indexOf(c); n >= 0) {
            sOut += QLatin1Char('\\');
            sOut += kEscapeLetters.at(n);
        } else if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            sOut += c;
            sOut += s.at(++i);
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate()) {
            sOut += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            sOut += c;
        }
    }
    sOut += QLatin1Char('"');
}

// Reads a quoted text starting at nPos (on the opening quote); leaves nPos
// after the closing quote.
bool ParseQuoted(const QString &sLine, qsizetype &nPos, QString &sOut)
{
    if (nPos >= sLine.size() || sLine.at(nPos) != u'"')
        return false;
    sOut.clear();
    for (++nPos; nPos < sLine.size(); ++nPos) {
        const QChar c = sLine.at(nPos);
        if (c == u'"') {
            ++nPos;
            return true;
        }
        if (c != u'\\') {
            sOut += c;
            continue;
        }
        if (++nPos >= sLine.size())
            return false;
        if (const qsizetype n = kEscapeLetters.indexOf(sLine.at(nPos)); n >= 0) {
            sOut += kEscaped.at(n);
            continue;
        }
        // mid returns fewer than four characters near the end of the line, which is why the length
        // is checked as well as the digits.
        const QString sHex = sLine.mid(nPos + 1, 4);
        if (sLine.at(nPos) != u'u' || sHex.size() != 4 || !std::all_of(sHex.begin(), sHex.end(), IsHexDigit))
            return false;
        sOut += QChar(static_cast<char16_t>(sHex.toUShort(nullptr, 16)));
        // This stops on the last hex digit; the loop's own step then moves past it.
        nPos += 4;
    }
    // The line ended before a closing quote.
    return false;
}

// Key paths are written bare, "\" being the separator; only "%" and control
// characters are escaped as %XX, so a section header stays on one line.
QString EscapePath(const QString &sPath)
{
    QString sOut;
    for (const QChar c : sPath) {
        // The percent sign has to be escaped too, or UnescapePath would take one in a name for the
        // start of an escape: "50%" is written as "50%25".
        if (c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            sOut += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            sOut += c;
    }
    return sOut;
}

bool UnescapePath(const QString &sText, QString &sOut)
{
    sOut.clear();
    for (qsizetype i = 0; i < sText.size(); ++i) {
        if (sText.at(i) != u'%') {
            sOut += sText.at(i);
            continue;
        }
        const QString sHex = sText.mid(i + 1, 2);
        if (sHex.size() != 2 || !IsHexDigit(sHex.at(0)) || !IsHexDigit(sHex.at(1)))
            return false;
        sOut += QChar(static_cast<char16_t>(sHex.toUShort(nullptr, 16)));
        i += 2;
    }
    return true;
}

// The start of the text decides the type: a quote for a string, "dword:" for an integer, "hex:"
// for binary data. Anything else fails, and so does text left over after the closing quote.
bool ParseData(const QString &sData, TRegValue &Value)
{
    if (sData.startsWith(u'"')) {
        qsizetype nPos = 0;
        Value.Type = rdString;
        return ParseQuoted(sData, nPos, Value.sText) && nPos == sData.size();
    }
    if (sData.startsWith(QLatin1String("dword:"))) {
        const QString sHex = sData.mid(6);
        bool bOk = false;
        Value.Type = rdInteger;
        Value.nInteger = sHex.toUInt(&bOk, 16);
        // toUInt also accepts forms such as a 0x prefix, so the digits are checked one by one;
        // "dword:0000000a" gives 10.
        return bOk && !sHex.isEmpty() && sHex.size() <= 8 && std::all_of(sHex.begin(), sHex.end(), IsHexDigit);
    }
    if (sData.startsWith(QLatin1String("hex:"))) {
        const QString sHex = sData.mid(4);
        // fromHex skips characters it does not know, so bad input has to be refused beforehand. No
        // digits at all is valid and gives an empty value.
        if (sHex.size() % 2 != 0 || !std::all_of(sHex.begin(), sHex.end(), IsHexDigit))
            return false;
        Value.Type = rdBinary;
        Value.Bytes = QByteArray::fromHex(sHex.toLatin1());
        return true;
    }
    return false;
}

// Exclusive use of the store file across processes, for reading before a
// write, the write itself, and setting a damaged file aside.
class TStoreLock
{
public:
    explicit TStoreLock(const QString &sFileName)
        : m_Lock(sFileName + QStringLiteral(".lock"))
    {
        // The lock file lies beside the store, so on a first run the directory must be made before
        // the lock can be.
        QDir().mkpath(QFileInfo(sFileName).absolutePath());
        if (!LockSettingsFile(m_Lock, kLockTimeoutMs))
            throw ESettingsError(QStringLiteral("settings file is locked by another process: %1").arg(sFileName));
    }

private:
    // QLockFile unlocks when destroyed, so the lock lasts exactly as long as this object's scope,
    // also when an exception leaves it.
    QLockFile m_Lock;
};

} // namespace

bool LockSettingsFile(QLockFile &Lock, int nWaitMs)
{
    const QDeadlineTimer Deadline(nWaitMs);
    for (;;) {
        if (Lock.tryLock(0))
            return true;
        // Only LockFailedError means that someone else holds the lock. Other errors, such as a
        // missing permission, would not go away by waiting. A wait of 0 allows a single attempt.
        if (Lock.error() != QLockFile::LockFailedError || Deadline.hasExpired())
            return false;
        // A random pause keeps two waiters from retrying in step.
        QThread::msleep(2 + QRandomGenerator::global()->bounded(8));
    }
}

void ReportSettingsProblem(const QString &sText)
{
    GlobalLogger().WriteError(sText);
    qWarning("%s", qUtf8Printable(sText));
}

QString NormalizeKeyPath(const QString &sPath)
{
    // Dropping the empty parts removes leading, trailing and doubled separators, so "\A\\B\"
    // becomes "A\B" and one key has one path.
    return sPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

QString SetDamagedFileAside(const QString &sFileName)
{
    const QString sBase = sFileName + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString sAside = sBase;
    // Two damaged files within the same second would get the same name, so a counter is added
    // until the name is free.
    for (int n = 1; QFileInfo::exists(sAside); ++n)
        sAside = sBase + QStringLiteral("-%1").arg(n);
    // An empty result tells the caller that the rename failed and the file is still in place.
    return QFile::rename(sFileName, sAside) ? sAside : QString();
}

// ---- TRegistryData ----

const TRegistryData::TRegKey *TRegistryData::FindKey(const QString &sPath) const
{
    const auto it = m_Keys.find(Fold(sPath));
    return it == m_Keys.end() ? nullptr : &it->second;
}

bool TRegistryData::KeyExists(const QString &sPath) const
{
    // The root counts as existing without an entry of its own; CreateKey never adds one for it.
    return sPath.isEmpty() || FindKey(sPath) != nullptr;
}

std::optional<TRegValue> TRegistryData::Value(const QString &sPath, const QString &sName) const
{
    const TRegKey *pKey = FindKey(sPath);
    if (pKey == nullptr)
        return std::nullopt;
    const auto it = pKey->Values.find(Fold(sName));
    if (it == pKey->Values.end())
        return std::nullopt;
    return it->second;
}

QStringList TRegistryData::ValueNames(const QString &sPath) const
{
    QStringList ss;
    if (const TRegKey *pKey = FindKey(sPath)) {
        for (const auto &[sFolded, Value] : pKey->Values)
            ss += Value.sName;
    }
    return ss;
}

QStringList TRegistryData::SubKeyNames(const QString &sPath) const
{
    QStringList ss;
    // The separator at the end of the prefix keeps "Apple" from being listed below "App".
    const QString sPrefix = sPath.isEmpty() ? QString() : Fold(sPath) + QLatin1Char('\\');
    for (auto it = m_Keys.lower_bound(sPrefix); it != m_Keys.end() && it->first.startsWith(sPrefix); ++it) {
        const QString sRest = it->second.sPath.mid(sPrefix.size());
        // The run also holds deeper keys; a separator in the rest marks those. Direct children are
        // enough because CreateKey gives every parent an entry too.
        if (!sRest.contains(QLatin1Char('\\')))
            ss += sRest;
    }
    return ss;
}

void TRegistryData::CreateKey(const QString &sPath)
{
    if (sPath.isEmpty() || FindKey(sPath) != nullptr)
        return;
    const QString sParent = ParentPath(sPath);
    // Parents are created first, so no key stands without the keys above it. DeleteKey keeps this
    // true by removing what lies below.
    CreateKey(sParent);
    const TRegKey *pParent = FindKey(sParent);
    const QString sName = sPath.mid(sParent.isEmpty() ? 0 : sParent.size() + 1);
    // The parent's stored spelling wins: creating "app\New" when "App" exists gives "App\New".
    m_Keys[Fold(sPath)].sPath = pParent == nullptr ? sName : pParent->sPath + QLatin1Char('\\') + sName;
}

void TRegistryData::DeleteKey(const QString &sPath)
{
    if (sPath.isEmpty())
        return;
    const QString sFolded = Fold(sPath);
    const QString sPrefix = sFolded + QLatin1Char('\\');
    m_Keys.erase(sFolded);
    // The sub-keys need a search of their own, because "app 2" sorts between "app" and "app\x": a
    // space comes before the separator.
    auto it = m_Keys.lower_bound(sPrefix);
    while (it != m_Keys.end() && it->first.startsWith(sPrefix))
        it = m_Keys.erase(it);
}

void TRegistryData::CopyKey(const QString &sFrom, const QString &sTo)
{
    const TRegKey *pSource = FindKey(sFrom);
    // A missing source is ignored, so a replay still works when another process has deleted the
    // key.
    if (pSource == nullptr || sTo.isEmpty())
        return;
    // Collected first, so a copy below its own source does not copy itself.
    const QString sSourcePath = pSource->sPath;
    const QString sPrefix = Fold(sFrom) + QLatin1Char('\\');
    std::vector<TRegKey> lstCopies { *pSource };
    for (auto it = m_Keys.lower_bound(sPrefix); it != m_Keys.end() && it->first.startsWith(sPrefix); ++it)
        lstCopies.push_back(it->second);
    for (const TRegKey &Key : lstCopies) {
        // The part of the path below the source is kept: copying "A" to "B" turns "A\X" into
        // "B\X". A target that exists is merged into, with values of the same name overwritten.
        const QString sPath = sTo + Key.sPath.mid(sSourcePath.size());
        CreateKey(sPath);
        for (const auto &[sFolded, Value] : Key.Values)
            SetValue(sPath, Value);
    }
}

void TRegistryData::SetValue(const QString &sPath, const TRegValue &Value)
{
    CreateKey(sPath);
    TRegKey &Key = m_Keys[Fold(sPath)];
    const auto [it, bInserted] = Key.Values.try_emplace(Fold(Value.sName), Value);
    // An existing value takes the new type and data but keeps the spelling of its name from when
    // it was first written.
    if (!bInserted) {
        const QString sKeptName = it->second.sName;
        it->second = Value;
        it->second.sName = sKeptName;
    }
}

void TRegistryData::DeleteValue(const QString &sPath, const QString &sName)
{
    const auto it = m_Keys.find(Fold(sPath));
    if (it != m_Keys.end())
        it->second.Values.erase(Fold(sName));
}

QByteArray TRegistryData::ToText() const
{
    QString sText = QString::fromLatin1(kHeader);
    for (const auto &[sFolded, Key] : m_Keys) {
        // The header is written for a key without values too, or empty keys would be gone after
        // the next read.
        sText += QLatin1Char('[') + EscapePath(Key.sPath) + QLatin1String("]\n");
        for (const auto &[sName, Value] : Key.Values) {
            AppendQuoted(sText, Value.sName);
            sText += QLatin1Char('=');
            switch (Value.Type) {
            case rdInteger:
                sText += QStringLiteral("dword:%1").arg(Value.nInteger, 8, 16, QLatin1Char('0'));
                break;
            case rdBinary:
                sText += QLatin1String("hex:") + QString::fromLatin1(Value.Bytes.toHex());
                break;
            default:
                AppendQuoted(sText, Value.sText);
                break;
            }
            sText += QLatin1Char('\n');
        }
    }
    return sText.toUtf8();
}

// Stops at the first line it cannot read and may then leave Data partly filled, which is why
// ReadDisk empties it on failure.
bool TRegistryData::FromText(const QByteArray &Text, TRegistryData &Data, QString &sReason)
{
    Data = TRegistryData();
    QStringDecoder Decoder(QStringDecoder::Utf8);
    const QString sText = Decoder.decode(Text);
    if (Decoder.hasError()) {
        sReason = QStringLiteral("not UTF-8 text");
        return false;
    }
    QString sSection;
    bool bInSection = false;
    const QStringList ssLines = sText.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < ssLines.size(); ++i) {
        QString sLine = ssLines.at(i);
        if (sLine.endsWith(u'\r'))
            sLine.chop(1);
        if (i == 0 && sLine.startsWith(QChar(0xFEFF)))
            sLine.remove(0, 1);
        // Set before the line is parsed, so each failure below already names its line; a full pass
        // clears it at the end.
        sReason = QStringLiteral("line %1").arg(i + 1);
        if (sLine.trimmed().isEmpty() || sLine.startsWith(u';') || sLine.startsWith(u'#'))
            continue;
        if (sLine.startsWith(u'[')) {
            QString sPath;
            if (!sLine.endsWith(u']') || !UnescapePath(sLine.mid(1, sLine.size() - 2), sPath))
                return false;
            sSection = NormalizeKeyPath(sPath);
            bInSection = true;
            // A section that appears twice is merged, since creating an existing key changes
            // nothing.
            Data.CreateKey(sSection);
            continue;
        }
        TRegValue Value;
        qsizetype nPos = 0;
        // A value before the first section has no key to belong to and makes the file invalid.
        if (!bInSection || !ParseQuoted(sLine, nPos, Value.sName))
            return false;
        const QString sRest = sLine.mid(nPos).trimmed();
        if (!sRest.startsWith(u'=') || !ParseData(sRest.mid(1).trimmed(), Value))
            return false;
        Data.SetValue(sSection, Value);
    }
    sReason.clear();
    return true;
}

// ---- TRegistryFile ----

std::shared_ptr<TRegistryFile> TRegistryFile::Open(const QString &sFileName)
{
    static QMutex Mutex;
    // Kept for the process's life, so pending changes outlive every store object.
    static std::map<QString, std::shared_ptr<TRegistryFile>> Files;
    // Guards the map, so two threads opening the same path get the same object and with it one
    // shared list of pending changes.
    const QMutexLocker Locker(&Mutex);
    const QString sPath = QFileInfo(sFileName).absoluteFilePath();
    auto &pFile = Files[sPath];
    if (!pFile)
        pFile = std::make_shared<TRegistryFile>(sPath);
    return pFile;
}

QString TRegistryFile::DefaultFileName()
{
    QString sConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules call for an absolute path; a relative one is ignored and the usual directory
    // in the home folder is used.
    if (sConfig.isEmpty() || QDir::isRelativePath(sConfig))
        sConfig = QDir::homePath() + QStringLiteral("/.config");
    return sConfig + QStringLiteral("/dovrakel/registry.ini");
}

TRegistryFile::TRegistryFile(const QString &sFileName)
    : m_sFileName(sFileName)
{
}

TRegistryFile::TDiskState TRegistryFile::ReadDisk() const
{
    TDiskState State;
    QFile File(m_sFileName);
    if (!File.open(QIODevice::ReadOnly)) {
        // Only a missing file counts as an empty store. One that exists but cannot be opened must
        // throw, or the next Flush would replace its contents with little more than the pending
        // changes.
        if (File.exists())
            throw ESettingsError(
                QStringLiteral("settings file could not be read: %1: %2").arg(m_sFileName, File.errorString()));
        return State;
    }
    // The stamp is taken from the open file, so it matches the text read
    // even when another process replaces the file meanwhile.
    struct stat st
    {
    };
    if (fstat(File.handle(), &st) == 0) {
        State.Stamp.bExists = true;
        State.Stamp.nInode = st.st_ino;
        // The seconds are widened before the multiplication, so the nanosecond count is computed
        // in 64 bits.
        State.Stamp.nModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        State.Stamp.nSize = st.st_size;
    }
    State.bDamaged = !TRegistryData::FromText(File.readAll(), State.Data, State.sReason);
    if (State.bDamaged)
        State.Data = TRegistryData();
    return State;
}

// Must be called with the store lock held, as Refresh and Flush do, so that the file renamed is
// the one just read and not a newer one from another process.
TRegistryFile::TDiskState TRegistryFile::ReadDiskSettingDamageAside() const
{
    TDiskState State = ReadDisk();
    if (!State.bDamaged)
        return State;
    const QString sAside = SetDamagedFileAside(m_sFileName);
    if (!sAside.isEmpty()) {
        ReportSettingsProblem(
            QStringLiteral("settings file is damaged (%1): set aside as %2").arg(State.sReason, sAside));
        State.Stamp = TFileStamp();
    } else {
        ReportSettingsProblem(QStringLiteral("settings file is damaged (%1) and could not be set aside: %2")
                                  .arg(State.sReason, m_sFileName));
    }
    return State;
}

void TRegistryFile::RaiseDamaged(const TDiskState &State)
{
    // The pending changes are shown on top of the data read but stay in the list, so a later Flush
    // still has them.
    m_Data = State.Data;
    Replay(m_Data);
    m_Stamp = State.Stamp;
    throw ESettingsError(QStringLiteral("settings file is damaged: %1").arg(m_sFileName));
}

void TRegistryFile::Refresh()
{
    const QMutexLocker Locker(&m_Mutex);
    TDiskState State = ReadDisk();
    // An unchanged stamp means m_Data already matches the disk plus the pending changes, so
    // nothing needs replacing.
    if (State.Stamp == m_Stamp && !State.bDamaged)
        return;
    if (State.bDamaged) {
        const TStoreLock Lock(m_sFileName);
        // The first read was made without the lock, and another process may have replaced the file
        // since, so it is read again before anything is renamed.
        State = ReadDiskSettingDamageAside();
        if (State.bDamaged)
            RaiseDamaged(State);
    }
    m_Data = std::move(State.Data);
    // The fresh data lacks what this process has not yet written; without the replay those edits
    // would vanish from view until the next Flush.
    Replay(m_Data);
    m_Stamp = State.Stamp;
}

void TRegistryFile::Flush()
{
    const QMutexLocker Locker(&m_Mutex);
    // Without changes there is no lock, no read and no write.
    if (m_lstPending.empty())
        return;
    const TStoreLock Lock(m_sFileName);
    TDiskState State = ReadDiskSettingDamageAside();
    if (State.bDamaged)
        RaiseDamaged(State);
    Replay(State.Data);
    // If this throws, m_Data and the pending list are still untouched and the next Flush can try
    // again.
    WriteDisk(State.Data);
    m_Data = std::move(State.Data);
    m_lstPending.clear();
    // Taken while the lock is still held, so it is the stamp of the file just written and the next
    // Refresh does not load it again.
    m_Stamp = ReadDisk().Stamp;
}

void TRegistryFile::WriteDisk(const TRegistryData &Data) const
{
    const QString sDir = QFileInfo(m_sFileName).absolutePath();
    QDir().mkpath(sDir);
    QFile::setPermissions(sDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader without the
    // lock sees the old text or the new, and a failure leaves the old file.
    QSaveFile File(m_sFileName);
    const auto Fail = [&] {
        throw ESettingsError(
            QStringLiteral("settings file could not be written: %1: %2").arg(m_sFileName, File.errorString()));
    };
    if (!File.open(QIODevice::WriteOnly))
        Fail();
    // Access is limited to the owner before any text is written.
    File.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray Text = Data.ToText();
    if (File.write(Text) != Text.size() || !File.commit())
        Fail();
}

// Used both for the live edit and for the replay, so a change has the same meaning in either
// place.
void TRegistryFile::ApplyTo(TRegistryData &Data, const TChange &Change)
{
    switch (Change.Kind) {
    case TChange::ckCreateKey:
        Data.CreateKey(Change.sPath);
        break;
    case TChange::ckDeleteKey:
        Data.DeleteKey(Change.sPath);
        break;
    case TChange::ckSetValue:
        Data.SetValue(Change.sPath, Change.Value);
        break;
    case TChange::ckDeleteValue:
        Data.DeleteValue(Change.sPath, Change.Value.sName);
        break;
    case TChange::ckCopyKey:
        Data.CopyKey(Change.sPath, Change.sTarget);
        break;
    }
}

void TRegistryFile::Replay(TRegistryData &Data) const
{
    // The order matters: a key deleted and then created again must end up present and empty.
    for (const TChange &Change : m_lstPending)
        ApplyTo(Data, Change);
}

// The caller holds m_Mutex, so the tree and the list change together.
void TRegistryFile::Apply(const TChange &Change)
{
    ApplyTo(m_Data, Change);
    m_lstPending.push_back(Change);
}

// This and the other queries look only at memory; what another process saved appears after a
// Refresh or a Flush.
bool TRegistryFile::KeyExists(const QString &sPath)
{
    const QMutexLocker Locker(&m_Mutex);
    return m_Data.KeyExists(sPath);
}

std::optional<TRegValue> TRegistryFile::Value(const QString &sPath, const QString &sName)
{
    const QMutexLocker Locker(&m_Mutex);
    return m_Data.Value(sPath, sName);
}

QStringList TRegistryFile::ValueNames(const QString &sPath)
{
    const QMutexLocker Locker(&m_Mutex);
    return m_Data.ValueNames(sPath);
}

QStringList TRegistryFile::SubKeyNames(const QString &sPath)
{
    const QMutexLocker Locker(&m_Mutex);
    return m_Data.SubKeyNames(sPath);
}

void TRegistryFile::CreateKey(const QString &sPath)
{
    const QMutexLocker Locker(&m_Mutex);
    // An existing key adds nothing to the list, so merely opening a store does not cause a write
    // when it is closed.
    if (!m_Data.KeyExists(sPath))
        Apply({ TChange::ckCreateKey, sPath, {} });
}

void TRegistryFile::DeleteKey(const QString &sPath)
{
    const QMutexLocker Locker(&m_Mutex);
    // Queued even if the key is unknown here, because another process may have added it to the
    // file by the time of the flush.
    Apply({ TChange::ckDeleteKey, sPath, {} });
}

void TRegistryFile::SetValue(const QString &sPath, const TRegValue &Value)
{
    const QMutexLocker Locker(&m_Mutex);
    Apply({ TChange::ckSetValue, sPath, Value });
}

void TRegistryFile::DeleteValue(const QString &sPath, const QString &sName)
{
    const QMutexLocker Locker(&m_Mutex);
    TRegValue Value;
    // Only the name matters for a deletion; the rest of the value stays at its defaults.
    Value.sName = sName;
    Apply({ TChange::ckDeleteValue, sPath, Value });
}

void TRegistryFile::CopyKey(const QString &sFrom, const QString &sTo)
{
    const QMutexLocker Locker(&m_Mutex);
    // The list holds the paths and not the copied values, so the replay copies what the file
    // contains at that moment.
    Apply({ TChange::ckCopyKey, NormalizeKeyPath(sFrom), {}, NormalizeKeyPath(sTo) });
}

void TRegistryFile::MoveKey(const QString &sFrom, const QString &sTo)
{
    const QMutexLocker Locker(&m_Mutex);
    const QString sSource = NormalizeKeyPath(sFrom);
    // Both changes are queued under one hold of the mutex, the copy first, so no other thread can
    // flush or read a half-finished move.
    Apply({ TChange::ckCopyKey, sSource, {}, NormalizeKeyPath(sTo) });
    Apply({ TChange::ckDeleteKey, sSource, {} });
}
