/*
 * Stores the open documents in the settings store and reads them back one record at a time. Save
 * writes one value per kept document, puts its details under the Params key with the same name as
 * prefix, and writes text that has no file to a temporary file. For loading, RecordKeys lists the
 * names, ReadRecord rebuilds one document, and TempFilePath with ReadTempText fetches temporary
 * text. Reading deletes nothing: records stay until Forget, and their details until
 * ForgetAllParams.
 */
#include "shell/TempSession.h"

#include "core/Logger.h"
#include "core/Utils.h"
#include "settings/Settings.h"
#include "shell/BackupVelq.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <memory>

#include <sys/stat.h>

namespace {

// Joined to the settings root with nothing in between, so a separator has to be part of the root.
const QString kValuesKey = QStringLiteral("TempSql");
const QString kParamsKey = QStringLiteral("TempSql\\Params");
// These suffixes end the stored names and are how ReadRecord tells the kinds apart, so changing
// one makes existing records unreadable. The leading underscore keeps them distinct for endsWith:
// "_TF*" does not end in "_F*".
const QString kFile = QStringLiteral("_F*");
const QString kTemp = QStringLiteral("_TF*");
const QString kTempCrypt = QStringLiteral("_TCF*");
const QString kDamaged = QStringLiteral(".damaged-");

// The older encoding codes by name; any other name is 1.
const std::pair<int, const char *> kEncodingCodes[] = {
    { 2, "Shift_JIS" }, { 3, "ISO-2022-JP" }, { 4, "EUC-JP" }, { 5, "UTF-8" },
    { 6, "UTF-8N" },    { 7, "UTF-16LE" },    { 8, "UTF-16BE" },
};

// The encrypted files carry no secret of their own: an empty pass phrase,
// as the settings file's own readers expect.
const QString kTempPassPhrase;

} // namespace

TTempSession::TTempSession(const QString &sSettingsRoot, const QString &sTempDir, bool bPortable, const QString &sHandle)
    : m_sSettingsRoot(sSettingsRoot), m_sTempDir(sTempDir), m_bPortable(bPortable), m_sHandle(sHandle)
{
}

// The fields are zero-padded with the largest unit first, so sorting keys as text also sorts them
// by time.
QString TTempSession::CurrentStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

int TTempSession::EncodingCode(const QString &sEncodingName)
{
    for (const auto &[nCode, pName] : kEncodingCodes)
        if (sEncodingName == QLatin1String(pName))
            return nCode;
    // The match is case-sensitive, so "utf-8" also ends up here.
    return 1;
}

QString TTempSession::EncodingNameOfCode(int nCode)
{
    // Not an exact inverse of EncodingCode: a name missing from the table is saved as 1 and would
    // come back from the code as Shift_JIS. An unknown code gives an empty name, which means no
    // recorded encoding.
    if (nCode == 0 || nCode == 1 || nCode == 9 || nCode == 10)
        return QStringLiteral("Shift_JIS");
    for (const auto &[nKnown, pName] : kEncodingCodes)
        if (nKnown == nCode)
            return QString::fromLatin1(pName);
    return QString();
}

QString TTempSession::TempFileName(const TDocumentSessionRecord &Record, int nTabIndex) const
{
    // Handle "12" and tab 26 give "kqsql_12001A.tempsql" for SQL. The index keeps the tabs of one
    // instance apart, the handle those of different instances.
    const QString sIndex = QStringLiteral("%1").arg(nTabIndex, 4, 16, QLatin1Char('0')).toUpper();
    if (Record.sType == QLatin1String("ER"))
        return QStringLiteral("velq_") + m_sHandle + sIndex + QStringLiteral(".tempkqer");
    if (Record.sType == QLatin1String("Script"))
        return QStringLiteral("velq_") + m_sHandle + sIndex + QStringLiteral(".tempdms");
    return QStringLiteral("kqsql_") + m_sHandle + sIndex + QStringLiteral(".tempsql");
}

void TTempSession::WriteTempText(const QString &sFileName, const QString &sText) const
{
    // Errors from the encrypted writer are raised again as ETempSessionError, so both branches
    // report a failed write with the same type.
    if (m_bPortable) {
        try {
            TBackupVelq::WriteCryptText(sFileName, sText, kTempPassPhrase);
        } catch (const EVelqError &e) {
            throw ETempSessionError(e.Message());
        }
        return;
    }
    // QSaveFile replaces the target only in commit(), so a failed write leaves an earlier file of
    // that name as it was. The mode is set on the open handle before any text is written, which
    // limits the file to its owner from the start.
    QSaveFile File(sFileName);
    if (!File.open(QIODevice::WriteOnly))
        throw ETempSessionError(QStringLiteral("cannot write %1: %2").arg(sFileName, File.errorString()));
    ::fchmod(File.handle(), 0600);
    const QByteArray Bytes = sText.toUtf8();
    if (File.write(Bytes) != Bytes.size() || !File.commit())
        throw ETempSessionError(QStringLiteral("cannot write %1: %2").arg(sFileName, File.errorString()));
}

QStringList TTempSession::Save(const std::vector<TTempDocument> &Documents, const QString &sStamp)
{
    const auto Values = CreateSettings(m_sSettingsRoot + kValuesKey, true);
    const auto Params = CreateSettings(m_sSettingsRoot + kParamsKey, true);
    // What the rollback below has to remove. Names and paths are added before the write they
    // belong to, so a write that fails halfway is covered too.
    QStringList ssKeys;
    QStringList ssParams;
    QStringList ssFiles;
    try {
        for (const TTempDocument &Document : Documents) {
            const TDocumentSessionRecord &Record = Document.Record;
            const bool bSql = Record.sType == QLatin1String("SQL");
            if (!bSql && Record.sType != QLatin1String("ER") && Record.sType != QLatin1String("Script"))
                continue;
            // Tab 26 gives "<stamp>_001A". Padding and upper case make text order follow tab order
            // among documents with the same stamp.
            const QString sPrefix = sStamp + QLatin1Char('_')
                                    + QStringLiteral("%1").arg(Document.nTabIndex, 4, 16, QLatin1Char('0')).toUpper();
            // A document with its own file is recorded by path alone; its sText is not stored
            // here, so unsaved edits have to be dealt with by the caller.
            const bool bOwnFile = !Record.sFileName.isEmpty();
            QString sKey;
            QString sValue;
            if (bOwnFile) {
                sKey = sPrefix + kFile;
                sValue = Record.sFileName;
            } else {
                // Empty text without a file leaves neither a record nor a temporary file.
                if (Record.sText.isEmpty())
                    continue;
                sKey = sPrefix + (m_bPortable ? kTempCrypt : kTemp);
                // Only the bare name is stored; TempFilePath adds the folder again at load.
                sValue = TempFileName(Record, Document.nTabIndex);
                const QString sPath = QDir(m_sTempDir).filePath(sValue);
                ssFiles << sPath;
                // The file is written before its record, so a failure here leaves no record
                // pointing to a missing file.
                WriteTempText(sPath, Record.sText);
            }
            ssKeys << sKey;
            Values->WriteString(sKey, sValue);
            // Notes the name for the rollback and returns it in full. Params writes in this loop
            // must go through it, or their values would outlive a failed save.
            const auto param = [&](const QString &sSuffix) {
                ssParams << sKey + sSuffix;
                return sKey + sSuffix;
            };
            if (bSql) {
                Params->WriteString(param(QStringLiteral("_DBName")), Record.sDatabase);
                Params->WriteInteger(param(QStringLiteral("_RunOption")), Record.nRunOption);
                Params->WriteInteger(param(QStringLiteral("_SqlSeparator")), Record.nSqlSeparator);
                Params->WriteBool(param(QStringLiteral("_SqlErrorStop")), Record.bSqlErrorStop);
                Params->WriteBool(param(QStringLiteral("_EnableMaxRecords")), Record.bEnableMaxRecords);
                // Both forms are written, and ReadRecord turns to the number only when the name is
                // absent. Text without its own file gets neither.
                if (bOwnFile && !Record.sEncodingName.isEmpty()) {
                    Params->WriteString(param(QStringLiteral("_EncodingName")), Record.sEncodingName);
                    Params->WriteInteger(param(QStringLiteral("_Encoding")), EncodingCode(Record.sEncodingName));
                }
                // The ratio is kept as a whole number of ten-thousandths: 0.375 is stored as 3750
                // and divided by 10000.0 on reading. Further decimals are cut off, not rounded.
                if (!bOwnFile)
                    Params->WriteInteger(param(QStringLiteral("_MemoHeightRatio")),
                                         qint32(std::trunc(Record.dMemoHeightRatio * 10000)));
            }
            if (Document.nWindowState) {
                Params->WriteInteger(param(QStringLiteral("_WindowState")), *Document.nWindowState);
                // A maximised window (2) is recorded without its rectangle. In the others, the
                // last two TRect fields carry width and height instead of right and bottom, and
                // ReadRecord depends on that.
                if (*Document.nWindowState != 2 && Document.WindowRect) {
                    const QRect &Rect = *Document.WindowRect;
                    Params->WriteString(param(QStringLiteral("_WindowRect")),
                                        RectToStr(TRect { Rect.left(), Rect.top(), Rect.width(), Rect.height() }));
                }
            }
            // An empty title and the colour clNone are left out; ReadRecord supplies the same
            // values as defaults.
            if (!Record.sTitle.isEmpty())
                Params->WriteString(param(QStringLiteral("_Title")), Record.sTitle);
            if (Record.TitleColor != clNone)
                Params->WriteInteger(param(QStringLiteral("_TitleColor")), qint32(Record.TitleColor));
            Params->WriteInteger(param(QStringLiteral("_UseIndex")), Record.nUseIndex);
        }
    } catch (...) {
        // Nothing of this save stays: the caller keeps its documents open.
        for (const QString &sKey : std::as_const(ssKeys))
            try {
                Values->DeleteValue(sKey);
            } catch (const std::exception &) {
                // Read back later as a record whose file is gone: dropped.
            }
        // Each deletion has its own try, so one that fails neither stops the rest of the clean-up
        // nor takes the place of the error that is raised again at the end.
        for (const QString &sName : std::as_const(ssParams))
            try {
                Params->DeleteValue(sName);
            } catch (const std::exception &) {
                // Deleted with all the others at the next load.
            }
        for (const QString &sFile : std::as_const(ssFiles))
            QFile::remove(sFile);
        throw;
    }
    return ssKeys;
}

QStringList TTempSession::RecordKeys() const
{
    QStringList ssKeys;
    CreateSettings(m_sSettingsRoot + kValuesKey, true)->GetValueNames(ssKeys);
    // Code-unit order, whatever the locale: save time, then tab index.
    std::sort(ssKeys.begin(), ssKeys.end());
    return ssKeys;
}

std::optional<TTempRecord> TTempSession::ReadRecord(const QString &sKey) const
{
    TTempRecord Record;
    Record.sKey = sKey;
    if (sKey.endsWith(kTempCrypt))
        Record.Kind = tkTempCrypt;
    else if (sKey.endsWith(kTemp))
        Record.Kind = tkTemp;
    else if (sKey.endsWith(kFile))
        Record.Kind = tkFile;
    else
        return std::nullopt;
    Record.sValue = CreateSettings(m_sSettingsRoot + kValuesKey, true)->ReadString(sKey);

    const auto Params = CreateSettings(m_sSettingsRoot + kParamsKey, true);
    TTempDocument &Document = Record.Document;
    TDocumentSessionRecord &Session = Document.Record;
    const auto has = [&](const char *pSuffix) { return Params->ValueExists(sKey + QLatin1String(pSuffix)); };
    const auto name = [&](const char *pSuffix) { return sKey + QLatin1String(pSuffix); };
    // Assigns the flag and tests it in one go. A missing value leaves the flag false and the field
    // at its initial value, so the caller can tell a recorded setting from a default.
    if ((Document.bHasDatabase = has("_DBName")))
        Session.sDatabase = Params->ReadString(name("_DBName"));
    if ((Document.bHasRunOption = has("_RunOption")))
        Session.nRunOption = Params->ReadInteger(name("_RunOption"));
    if ((Document.bHasSqlSeparator = has("_SqlSeparator")))
        Session.nSqlSeparator = Params->ReadInteger(name("_SqlSeparator"));
    if ((Document.bHasSqlErrorStop = has("_SqlErrorStop")))
        Session.bSqlErrorStop = Params->ReadBool(name("_SqlErrorStop"));
    if ((Document.bHasEnableMaxRecords = has("_EnableMaxRecords")))
        Session.bEnableMaxRecords = Params->ReadBool(name("_EnableMaxRecords"));
    if ((Document.bHasMemoHeightRatio = has("_MemoHeightRatio")))
        Session.dMemoHeightRatio = Params->ReadInteger(name("_MemoHeightRatio")) / 10000.0;
    if (has("_EncodingName"))
        Record.sEncodingName = Params->ReadString(name("_EncodingName"));
    else if (has("_Encoding"))
        Record.sEncodingName = EncodingNameOfCode(Params->ReadInteger(name("_Encoding")));
    if (has("_WindowState"))
        Document.nWindowState = Params->ReadInteger(name("_WindowState"));
    if (has("_WindowRect")) {
        TRect Rect { -1, -1, -1, -1 };
        StrToRect(Params->ReadString(name("_WindowRect")), Rect);
        // Right and Bottom hold width and height, as Save wrote them, which is what this QRect
        // constructor expects.
        Document.WindowRect = QRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    }
    Session.sTitle = Params->ReadString(name("_Title"), QString());
    Session.TitleColor = TColor(Params->ReadInteger(name("_TitleColor"), qint32(clNone)));
    // -1 marks a document without a recency rank.
    Session.nUseIndex = Params->ReadInteger(name("_UseIndex"), -1);
    return Record;
}

QString TTempSession::TempFilePath(const QString &sValue) const
{
    // An absolute value is returned unchanged, so a record can also point outside the temporary
    // folder.
    return QFileInfo(sValue).isAbsolute() ? sValue : QDir(m_sTempDir).filePath(sValue);
}

QString TTempSession::ReadTempText(const QString &sFileName, bool bEncrypted)
{
    if (bEncrypted) {
        try {
            return TBackupVelq::ReadCryptText(sFileName, kTempPassPhrase);
        } catch (const EVelqError &e) {
            throw ETempSessionError(e.Message());
        }
    }
    QFile File(sFileName);
    if (!File.open(QIODevice::ReadOnly))
        throw ETempSessionError(QStringLiteral("cannot read %1: %2").arg(sFileName, File.errorString()));
    const QByteArray Bytes = File.readAll();
    // readAll returns whatever it got before a failure, so without this check a partly read file
    // would pass as the whole text.
    if (File.error() != QFileDevice::NoError)
        throw ETempSessionError(QStringLiteral("cannot read %1: %2").arg(sFileName, File.errorString()));
    QString sText = QString::fromUtf8(Bytes);
    // A leading byte-order mark is not part of the document and would otherwise show up as an
    // invisible first character.
    if (sText.startsWith(QChar(0xFEFF)))
        sText.remove(0, 1);
    return sText;
}

QString TTempSession::SetAside(const QString &sFileName)
{
    const QString sNew = sFileName + kDamaged + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // QFile::rename does not overwrite. If the target name already exists, for instance from the
    // same second, the file keeps its old name and that path is returned.
    if (!QFile::rename(sFileName, sNew)) {
        GlobalLogger().WriteError(QStringLiteral("Cannot set the unreadable temporary file aside: ") + sFileName);
        return sFileName;
    }
    GlobalLogger().WriteError(QStringLiteral("Unreadable temporary file set aside: ") + sNew);
    return sNew;
}

// Removes just the record's own value. Its details stay under Params, and a temporary file is left
// for the caller to delete.
void TTempSession::Forget(const QString &sKey) const
{
    CreateSettings(m_sSettingsRoot + kValuesKey, true)->DeleteValue(sKey);
}

// Clears the details of every record, including those not read yet, so it belongs after the last
// ReadRecord of a load. The names are collected first so that the deletions do not disturb the
// listing.
void TTempSession::ForgetAllParams() const
{
    const auto Params = CreateSettings(m_sSettingsRoot + kParamsKey, true);
    QStringList ssNames;
    Params->GetValueNames(ssNames);
    for (const QString &sName : std::as_const(ssNames))
        Params->DeleteValue(sName);
}
