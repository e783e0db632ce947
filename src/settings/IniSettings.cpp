#include "settings/IniSettings.h"

#include "core/AESDecryptStream.h"
#include "core/AESEncryptStream.h"
#include "core/CryptConstants.h"
#include "core/FormatSettings.h"
#include "core/Utils.h"
#include "settings/RegistryFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Put before a value name that would read as a header or a comment line.
constexpr QChar kNameGuard(0x200B);
// Marks a value stored in its one-line escaped form.
constexpr QChar kEscapedValue(0x001B);
constexpr char kBom[] = "\xEF\xBB\xBF";

// Section and value names compare without regard to the case of A to Z only.
QString Fold(QStringView sName)
{
    QString sFolded = sName.toString();
    for (QChar &ch : sFolded)
        if (ch >= u'A' && ch <= u'Z')
            ch = QChar(ch.unicode() + 32);
    return sFolded;
}

bool IsHeader(const QString &sLine)
{
    return sLine.startsWith(u'[');
}

bool IsComment(const QString &sLine)
{
    return sLine.startsWith(u';');
}

QStringView HeaderName(const QString &sLine)
{
    QStringView sName = QStringView(sLine).mid(1);
    return sName.endsWith(u']') ? sName.chopped(1) : sName;
}

// The name part of a value line; a null view for lines that hold no value.
QStringView ValueLineName(const QString &sLine)
{
    if (sLine.isEmpty() || IsHeader(sLine) || IsComment(sLine))
        return {};
    const qsizetype nEq = sLine.indexOf(u'=');
    return nEq < 0 ? QStringView() : QStringView(sLine).left(nEq);
}

QString StoredName(const QString &sItemName)
{
    return sItemName.startsWith(u'[') || sItemName.startsWith(u';') ? kNameGuard + sItemName : sItemName;
}

QString EncodeValue(const QString &Value)
{
    // A value beginning with the marker itself is escaped too, so that it
    // reads back unchanged.
    if (Value.contains(u'\r') || Value.contains(u'\n') || Value.startsWith(kEscapedValue))
        return kEscapedValue + EscapeLineBreaks(Value);
    return Value;
}

QString DecodeValue(QStringView Stored)
{
    if (Stored.startsWith(kEscapedValue))
        return UnescapeLineBreaks(Stored.mid(1).toString());
    return Stored.toString();
}

// One leading and one trailing backslash removed, doubled ones made single.
QString NormalizeIniKey(QString sKey)
{
    if (sKey.startsWith(u'\\'))
        sKey.remove(0, 1);
    if (sKey.endsWith(u'\\'))
        sKey.chop(1);
    return sKey.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
}

// The shared lines of every file attached in this process, by full path.
std::map<QString, std::unique_ptr<TSSSettings>> &AttachedFiles()
{
    static std::map<QString, std::unique_ptr<TSSSettings>> Files;
    return Files;
}

} // namespace

// ---- TSSSettings ----

void TSSSettings::SetLines(QStringList ssLines)
{
    m_ssSettings = std::move(ssLines);
    m_bIndexValid = false;
}

void TSSSettings::BuildIndex()
{
    m_lstSections.clear();
    m_SectionsByName.clear();
    TSection Current;
    for (int i = 0; i < m_ssSettings.size(); ++i) {
        const QString &sLine = m_ssSettings[i];
        if (!IsHeader(sLine))
            continue;
        Current.nEnd = i;
        m_lstSections.push_back(std::move(Current));
        Current = TSection();
        Current.sName = HeaderName(sLine).toString();
        Current.nHeader = i;
        Current.nBegin = i + 1;
    }
    Current.nEnd = int(m_ssSettings.size());
    m_lstSections.push_back(std::move(Current));
    for (int i = 0; i < int(m_lstSections.size()); ++i)
        m_SectionsByName[Fold(m_lstSections[i].sName)].push_back(i);
    m_bIndexValid = true;
}

const std::vector<TSSSettings::TSection> &TSSSettings::AllSections()
{
    if (!m_bIndexValid)
        BuildIndex();
    return m_lstSections;
}

std::vector<const TSSSettings::TSection *> TSSSettings::Sections(const QString &sFoldedName)
{
    if (!m_bIndexValid)
        BuildIndex();
    std::vector<const TSection *> lstFound;
    const auto it = m_SectionsByName.constFind(sFoldedName);
    if (it != m_SectionsByName.constEnd())
        for (const int nIndex : *it)
            lstFound.push_back(&m_lstSections[nIndex]);
    return lstFound;
}

int TSSSettings::FindValue(const TSection &Section, const QString &sFoldedName) const
{
    if (!Section.Names) {
        QHash<QString, int> Names;
        for (int i = Section.nBegin; i < Section.nEnd; ++i) {
            const QStringView sName = ValueLineName(m_ssSettings[i]);
            if (sName.isNull())
                continue;
            const QString sFolded = Fold(sName);
            if (!Names.contains(sFolded))
                Names.insert(sFolded, i - Section.nBegin);
        }
        Section.Names = std::move(Names);
    }
    const auto it = Section.Names->constFind(sFoldedName);
    return it == Section.Names->constEnd() ? -1 : Section.nBegin + *it;
}

void TSSSettings::ReplaceLine(int nLine, const QString &sLine)
{
    m_ssSettings[nLine] = sLine;
}

void TSSSettings::Shift(const TSection &After, int nBy)
{
    const auto nFrom = &After - m_lstSections.data() + 1;
    for (auto it = m_lstSections.begin() + nFrom; it != m_lstSections.end(); ++it) {
        it->nHeader += nBy;
        it->nBegin += nBy;
        it->nEnd += nBy;
    }
}

void TSSSettings::InsertLine(const TSection &Section, const QString &sLine)
{
    auto &Target = const_cast<TSection &>(Section);
    m_ssSettings.insert(Target.nEnd, sLine);
    const QStringView sName = ValueLineName(sLine);
    if (Target.Names && !sName.isNull()) {
        const QString sFolded = Fold(sName);
        if (!Target.Names->contains(sFolded))
            Target.Names->insert(sFolded, Target.nEnd - Target.nBegin);
    }
    ++Target.nEnd;
    Shift(Target, 1);
}

void TSSSettings::RemoveLine(const TSection &Section, int nLine)
{
    auto &Target = const_cast<TSection &>(Section);
    m_ssSettings.removeAt(nLine);
    --Target.nEnd;
    Target.Names.reset();
    Shift(Target, -1);
}

void TSSSettings::AppendSection(const QString &sName, const QString &sLine)
{
    m_ssSettings.append(QLatin1Char('[') + sName + QLatin1Char(']'));
    m_ssSettings.append(sLine);
    if (!m_bIndexValid)
        return;
    TSection Section;
    Section.sName = sName;
    Section.nHeader = int(m_ssSettings.size()) - 2;
    Section.nBegin = Section.nHeader + 1;
    Section.nEnd = int(m_ssSettings.size());
    m_lstSections.push_back(std::move(Section));
    m_SectionsByName[Fold(sName)].push_back(int(m_lstSections.size()) - 1);
}

// ---- TIniSettings ----

TIniSettings::TSaveRetry &TIniSettings::SaveRetry()
{
    static TSaveRetry Retry;
    return Retry;
}

TIniSettings::~TIniSettings()
{
    if (!m_pShared)
        return;
    if (m_bModified) {
        const TSaveRetry Retry = SaveRetry();
        for (int nAttempt = 1;; ++nAttempt) {
            try {
                Save();
                break;
            } catch (const std::exception &e) {
                if (nAttempt >= Retry.nAttempts) {
                    // Nothing may be raised here: the lines stay in memory
                    // for the next save of the file.
                    m_pShared->m_bUnsaved = true;
                    ReportSettingsProblem(QStringLiteral("settings were not written: %1: %2")
                                              .arg(m_sIniFileName, QString::fromUtf8(e.what())));
                    break;
                }
            }
            const QCoreApplication *pApp = QCoreApplication::instance();
            for (int nPause = 0; nPause < Retry.nPauses; ++nPause) {
                if (pApp && pApp->thread() == QThread::currentThread())
                    QCoreApplication::processEvents();
                QThread::msleep(static_cast<unsigned long>(Retry.nPauseMs));
            }
        }
    }
    Detach();
}

void TIniSettings::Detach()
{
    if (!m_pShared)
        return;
    auto &Files = AttachedFiles();
    if (--m_pShared->m_nRefCount == 0 && !m_pShared->m_bUnsaved)
        Files.erase(m_sIniFileName);
    m_pShared = nullptr;
}

QString TIniSettings::PassPhrase(const QString &sPassword)
{
    return QLatin1String(CryptConstants::kSettingsFilePassPhrase) + sPassword;
}

QByteArray TIniSettings::PlainText(const QStringList &ssLines)
{
    QByteArray Text(kBom);
    for (const QString &sLine : ssLines) {
        Text += sLine.toUtf8();
        Text += "\r\n";
    }
    return Text;
}

QStringList TIniSettings::ParsePlainText(const QByteArray &Text)
{
    const QString sText = QString::fromUtf8(Text.startsWith(kBom) ? Text.mid(3) : Text);
    QStringView Rest = sText;
    QStringList ssLines;
    while (!Rest.isEmpty()) {
        qsizetype nBreak = 0;
        while (nBreak < Rest.size() && Rest[nBreak] != u'\r' && Rest[nBreak] != u'\n')
            ++nBreak;
        QString sLine = Rest.left(nBreak).toString();
        if (IsHeader(sLine)) {
            sLine.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            if (sLine.startsWith(QStringLiteral("[\\")))
                sLine.remove(1, 1);
            if (sLine.endsWith(QStringLiteral("\\]")))
                sLine.remove(sLine.size() - 2, 1);
        }
        ssLines.append(std::move(sLine));
        if (nBreak < Rest.size() && Rest[nBreak] == u'\r' && nBreak + 1 < Rest.size() && Rest[nBreak + 1] == u'\n')
            ++nBreak;
        Rest = Rest.mid(std::min(nBreak + 1, Rest.size()));
    }
    return ssLines;
}

void TIniSettings::Init(const QString &sFileName, const QString &sKey, const QString &sPassword)
{
    Detach();
    SetPassword(sPassword);
    const QString sPath = QFileInfo(sFileName).absoluteFilePath();
    auto &Files = AttachedFiles();
    auto it = Files.find(sPath);
    if (it == Files.end()) {
        auto pShared = std::make_unique<TSSSettings>();
        QFile File(sPath);
        if (File.exists()) {
            if (!File.open(QIODevice::ReadOnly))
                throw ESettingsError(QStringLiteral("cannot read settings file %1: %2").arg(sPath, File.errorString()));
            TAESDecryptStream Plain(&File, PassPhrase(sPassword));
            pShared->m_nCryptVersion = Plain.CryptVersion();
            pShared->SetLines(ParsePlainText(QByteArray::fromRawData(Plain.Memory(), Plain.size())));
        }
        it = Files.emplace(sPath, std::move(pShared)).first;
    }
    m_pShared = it->second.get();
    ++m_pShared->m_nRefCount;
    m_nCryptVersion = m_pShared->m_nCryptVersion;
    m_sIniFileName = sPath;
    m_sKey = NormalizeIniKey(sKey);
    m_sFoldedKey = Fold(m_sKey);
    m_bModified = false;
}

TSSSettings &TIniSettings::Shared() const
{
    if (!m_pShared)
        throw ESettingsError(QStringLiteral("settings file is not open: %1").arg(m_sKey));
    return *m_pShared;
}

void TIniSettings::Commit(QSaveFile &File)
{
    if (!File.commit())
        throw ESettingsError(
            QStringLiteral("cannot write settings file %1: %2").arg(m_sIniFileName, File.errorString()));
}

void TIniSettings::Save()
{
    TSSSettings &Lines = Shared();
    const int nVersion = SelectFileCryptVersion(m_nCryptVersion);
    const QString sLockFile = m_sIniFileName + QStringLiteral(".lock");
    QLockFile Lock(sLockFile);
    if (!LockSettingsFile(Lock, SaveRetry().nLockWaitMs)) {
        if (Lock.error() == QLockFile::LockFailedError)
            throw ESettingsError(QStringLiteral("settings file is locked by another program: %1").arg(m_sIniFileName));
        throw ESettingsError(
            QStringLiteral("cannot write settings file %1: its lock file cannot be created").arg(m_sIniFileName));
    }
    // Without a start-up password the constant pass-phrase opens the file:
    // only its owner may read it, and an older, wider mode is narrowed here.
    QFile::setPermissions(sLockFile, QFile::ReadOwner | QFile::WriteOwner);
    QSaveFile File(m_sIniFileName);
    if (!File.open(QIODevice::WriteOnly))
        throw ESettingsError(
            QStringLiteral("cannot write settings file %1: %2").arg(m_sIniFileName, File.errorString()));
    File.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        TAESEncryptStream Encrypted(&File, nVersion);
        QByteArray Plain = PlainText(Lines.Lines());
        Encrypted.write(Plain);
        WipeBytes(Plain);
        Encrypted.Init(PassPhrase(Password()));
        Encrypted.Flash();
    }
    if (File.error() != QFileDevice::NoError)
        throw ESettingsError(
            QStringLiteral("cannot write settings file %1: %2").arg(m_sIniFileName, File.errorString()));
    Commit(File);
    m_nCryptVersion = nVersion;
    Lines.m_nCryptVersion = nVersion;
    Lines.m_bUnsaved = false;
    m_bModified = false;
}

int TIniSettings::FindInFirstSection(const QString &sItemName) const
{
    const auto lstSections = Shared().Sections(m_sFoldedKey);
    return lstSections.empty() ? -1 : Shared().FindValue(*lstSections.front(), Fold(StoredName(sItemName)));
}

QString TIniSettings::SubKey(const QString &sKeyName) const
{
    if (sKeyName.isEmpty() || m_sKey.isEmpty())
        return m_sKey + sKeyName;
    return m_sKey + QLatin1Char('\\') + sKeyName;
}

QString TIniSettings::ReadString(const QString &sItemName)
{
    TSSSettings &Lines = Shared();
    const QString sFolded = Fold(StoredName(sItemName));
    for (const TSSSettings::TSection *pSection : Lines.Sections(m_sFoldedKey)) {
        const int nLine = Lines.FindValue(*pSection, sFolded);
        if (nLine >= 0) {
            const QString &sLine = Lines.Lines()[nLine];
            return DecodeValue(QStringView(sLine).mid(sLine.indexOf(u'=') + 1));
        }
    }
    return QString();
}

qint32 TIniSettings::ReadInteger(const QString &sItemName)
{
    const QString sText = ReadString(sItemName);
    bool bOk = false;
    const qint32 nValue = sText.trimmed().toInt(&bOk, 10);
    if (!bOk)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(sText));
    return nValue;
}

bool TIniSettings::ReadBool(const QString &sItemName)
{
    return ReadString(sItemName) != QLatin1String("0");
}

int TIniSettings::ReadBinaryData(const QString &sItemName, char *Buffer, int nLength)
{
    const QByteArray Bytes = QByteArray::fromBase64(ReadString(sItemName).toLatin1());
    const int nCopied = std::max(0, std::min(nLength, int(Bytes.size())));
    if (nCopied > 0)
        std::memcpy(Buffer, Bytes.constData(), size_t(nCopied));
    return nCopied;
}

TDateTime TIniSettings::ReadDateTime(const QString &sItemName)
{
    return StrToDateTime(ReadString(sItemName), TFormatSettings::Invariant());
}

void TIniSettings::Write(const QString &sItemName, const QString &Value, bool bAlwaysModified)
{
    TSSSettings &Lines = Shared();
    const QString sName = StoredName(sItemName);
    const QString sStored = EncodeValue(Value);
    const auto lstSections = Lines.Sections(m_sFoldedKey);
    if (lstSections.empty()) {
        Lines.AppendSection(m_sKey, sName + QLatin1Char('=') + sStored);
        m_bModified = true;
        return;
    }
    const TSSSettings::TSection &Section = *lstSections.front();
    const int nLine = Lines.FindValue(Section, Fold(sName));
    if (nLine < 0) {
        Lines.InsertLine(Section, sName + QLatin1Char('=') + sStored);
        m_bModified = true;
        return;
    }
    // The name keeps the letter case it was first written with.
    const QString &sOld = Lines.Lines()[nLine];
    const QString sNew = sOld.left(sOld.indexOf(u'=') + 1) + sStored;
    if (sNew != sOld) {
        Lines.ReplaceLine(nLine, sNew);
        m_bModified = true;
    }
    if (bAlwaysModified)
        m_bModified = true;
}

void TIniSettings::WriteInteger(const QString &sItemName, qint32 Value)
{
    Write(sItemName, QString::number(Value), true);
}

void TIniSettings::WriteString(const QString &sItemName, const QString &Value)
{
    Write(sItemName, Value, false);
}

void TIniSettings::WriteBool(const QString &sItemName, bool Value)
{
    Write(sItemName, Value ? QStringLiteral("1") : QStringLiteral("0"), true);
}

void TIniSettings::WriteBinaryData(const QString &sItemName, const char *Buffer, int nLength)
{
    Write(sItemName, QString::fromLatin1(QByteArray(Buffer, std::max(0, nLength)).toBase64()), true);
}

void TIniSettings::WriteDateTime(const QString &sItemName, TDateTime Value)
{
    Write(sItemName, DateTimeToStr(Value, TFormatSettings::Invariant()), true);
}

void TIniSettings::WriteCryptString(const QString &sItemName, const QString &Value)
{
    Write(sItemName, Value, false);
}

void TIniSettings::RenameValue(const QString &sOldName, const QString &sNewName)
{
    // Renaming to the same name must not delete the value.
    if (Fold(StoredName(sOldName)) == Fold(StoredName(sNewName)))
        return;
    WriteString(sNewName, ReadString(sOldName));
    DeleteValue(sOldName);
    m_bModified = true;
}

bool TIniSettings::ValueExists(const QString &sItemName)
{
    return FindInFirstSection(sItemName) >= 0;
}

bool TIniSettings::KeyExists(const QString &sKeyName)
{
    const auto lstSections = Shared().Sections(Fold(SubKey(sKeyName)));
    return std::any_of(
        lstSections.begin(), lstSections.end(), [](const auto *pSection) { return pSection->nHeader >= 0; });
}

void TIniSettings::GetKeyNames(QStringList &ssKeys)
{
    ssKeys.clear();
    const QString sPrefix = m_sFoldedKey.isEmpty() ? QString() : m_sFoldedKey + QLatin1Char('\\');
    QStringList ssFolded;
    for (const TSSSettings::TSection &Section : Shared().AllSections()) {
        if (Section.nHeader < 0 || Section.sName.size() <= sPrefix.size() || !Fold(Section.sName).startsWith(sPrefix))
            continue;
        const QString sName = Section.sName.mid(sPrefix.size()).section(QLatin1Char('\\'), 0, 0);
        if (sName.isEmpty() || ssFolded.contains(Fold(sName)))
            continue;
        ssFolded.append(Fold(sName));
        ssKeys.append(sName);
    }
}

void TIniSettings::GetValueNames(QStringList &ssKeys)
{
    ssKeys.clear();
    TSSSettings &Lines = Shared();
    const auto lstSections = Lines.Sections(m_sFoldedKey);
    if (lstSections.empty())
        return;
    for (int i = lstSections.front()->nBegin; i < lstSections.front()->nEnd; ++i) {
        const QStringView sName = ValueLineName(Lines.Lines()[i]);
        if (!sName.isNull())
            ssKeys.append((sName.startsWith(kNameGuard) ? sName.mid(1) : sName).toString());
    }
}

void TIniSettings::Clear()
{
    DeleteKey(QString());
    m_bModified = true;
}

void TIniSettings::DeleteValue(const QString &sItemName)
{
    TSSSettings &Lines = Shared();
    const auto lstSections = Lines.Sections(m_sFoldedKey);
    if (lstSections.empty())
        return;
    const int nLine = Lines.FindValue(*lstSections.front(), Fold(StoredName(sItemName)));
    if (nLine < 0)
        return;
    Lines.RemoveLine(*lstSections.front(), nLine);
    m_bModified = true;
}

void TIniSettings::DeleteKey(const QString &sKeyName)
{
    TSSSettings &Lines = Shared();
    const QString sTarget = Fold(SubKey(sKeyName));
    const QString sBelow = sTarget + QLatin1Char('\\');
    QStringList ssKept;
    bool bDropping = sTarget.isEmpty();
    for (const QString &sLine : Lines.Lines()) {
        if (IsHeader(sLine)) {
            const QString sName = Fold(HeaderName(sLine));
            bDropping = sTarget.isEmpty() || sName == sTarget || sName.startsWith(sBelow);
        }
        if (!bDropping && !sLine.isEmpty())
            ssKept.append(sLine);
    }
    Lines.SetLines(std::move(ssKept));
    m_bModified = true;
}

int TIniSettings::GetDataSize(const QString &sItemName)
{
    return int(QByteArray::fromBase64(ReadString(sItemName).toLatin1()).size());
}
