/*
 * Keeps named connection definitions in the settings store, with passwords replaced by a mask in
 * the text and encrypted separately in a companion key. WriteDataSource masks the text first, then
 * encrypts it together with each password; ReadDataSource can reverse this, accepting a decrypted
 * value when it begins with the text now stored. A mutex-guarded cache shared by the whole process
 * holds stored texts, not the versions with passwords restored. UpdateDataSource rewrites older
 * definitions through the same read and write pair, and the remaining functions copy or delete
 * keys, blank passwords for display and track an import marker.
 */
#include "db/connection/DataSourceStore.h"

#include "core/Logger.h"
#include "core/ShellServices.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/odbc/OdbcConnectionString.h"
#include "settings/Settings.h"
#include "settings/SettingsCrypt.h"
#include "settings/SettingsHost.h"

#include <QHash>
#include <QMutex>

#include <array>
#include <functional>
#include <optional>

namespace {

const QString kDataSources = QStringLiteral("DataSources");
const QString kParamsSuffix = QStringLiteral(".params");
const QString kDataSourceVersion = QStringLiteral("DataSourceVersion");
const QString kImportedOTPCommand = QStringLiteral("ImportedOTPCommand");
const QString kOdbcPrefix = QStringLiteral("ODBC/");
const QString kOdbcDefinition = QStringLiteral("Provider=MSDASQL;Persist Security Info=False;Data Source=");
// Stored texts contain this exact value, and reading recognises a removed password by comparing
// with it. With a different mask, RestorePassword would take the old one for a real password and
// leave it in the text.
const QString kMask = QString::fromUtf16(kMaskedPassword);

const QString kDecryptFailed = QStringLiteral(
    "暗号化されたパスワードの復号に失敗しました。パスワードを設定しなおしてください。\r"
    "これは、\r・ホスト名を変更した\r・BIOSを交換した\r・ネットワークアダプタを追加・交換または取り外した\r"
    "・レジストリを改変した\rのいずれかの場合に起こります。");
const QString kSshDecryptFailed = QStringLiteral("\r\rSSHパスワード（パスフレーズ）も復号化に失敗しています。");

// A password item of the definition text and the companion value that keeps it.
struct TPasswordItem
{
    QString sItem;
    // Value name inside the companion key. Existing stores are read by these names, so renaming
    // one makes its saved passwords unreachable.
    QString sCompanion;
};
// The last one stands for the PWD or Password items inside an "Extended
// Properties" item, which the ODBC path hands to the driver as they are.
const std::array<TPasswordItem, 4> kPasswordItems { {
    { QStringLiteral("Password"), QStringLiteral("Password") },
    { QStringLiteral("__SSHPassword"), QStringLiteral("SSHPassword") },
    { QStringLiteral("PWD"), QStringLiteral("PWD") },
    { QStringLiteral("Extended Properties"), QStringLiteral("ExtendedPropertiesPWD") },
} };
// Indexes into kPasswordItems and into TPasswords, so the order here must match the order of that
// array.
enum
{
    piPassword,
    piSSHPassword,
    piPWD,
    piExtended,
    // Equals 3, so loops bounded by it visit indexes 0 to 2, the items whose whole value is a
    // password. piExtended lies outside because only part of its value is one;
    // ChangeExtendedPasswords handles it.
    kTopLevelItems = piExtended
};
using TPasswords = std::array<QString, kPasswordItems.size()>;

// Whether a definition item's name (blanks around it ignored, any case) is sName.
bool IsItemName(QStringView Name, const QString &sName)
{
    return Name.trimmed().compare(sName, Qt::CaseInsensitive) == 0;
}

// An "Extended Properties" value (an ODBC string, bare or in double or single
// quotes) with the value of each PWD or Password item inside replaced by
// Change's answer; no answer removes the item. Other text stays as written.
QString ChangeNestedPasswords(
    const QString &sValue, const std::function<std::optional<QString>(const QString &sPassword)> &Change)
{
    // Works on the unquoted text: outer quotes are removed and doubled ones inside halved, the
    // items are changed, then both steps are reversed. With a mask M as the answer, "DSN=a;PWD=b"
    // in double quotes becomes "DSN=a;PWD=M" in the same quotes.
    const QString sTrimmed = sValue.trimmed();
    // Stays null for a bare value, which is how the end of the function knows not to add quotes.
    QChar Quote;
    QString sInner = sValue;
    if (sTrimmed.size() >= 2 && (sTrimmed.front() == u'"' || sTrimmed.front() == u'\'')
        && sTrimmed.back() == sTrimmed.front()) {
        Quote = sTrimmed.front();
        sInner = sTrimmed.mid(1, sTrimmed.size() - 2).replace(QString(2, Quote), QString(Quote));
    }
    QStringList ssItems = OdbcConnectionStringItems(sInner);
    bool bChanged = false;
    // Runs from the end because removeAt shifts the items behind the removed one; the indexes
    // still to be visited stay valid.
    for (qsizetype i = ssItems.size() - 1; i >= 0; --i) {
        const qsizetype nEq = ssItems.at(i).indexOf(u'=');
        const QStringView Name = QStringView(ssItems.at(i)).left(nEq);
        if (nEq < 0 || !(IsItemName(Name, QStringLiteral("PWD")) || IsItemName(Name, QStringLiteral("Password"))))
            continue;
        const QString sPassword = ssItems.at(i).mid(nEq + 1);
        const std::optional<QString> Answer = Change(sPassword);
        if (Answer && *Answer == sPassword)
            continue;
        if (Answer)
            ssItems[i] = ssItems.at(i).left(nEq + 1) + *Answer;
        else
            ssItems.removeAt(i);
        bChanged = true;
    }
    // Returning the original rather than a rejoined copy keeps its blanks and quoting exactly as
    // they were.
    if (!bChanged)
        return sValue;
    QString sJoined = ssItems.join(u';');
    if (Quote.isNull())
        return sJoined;
    return Quote + sJoined.replace(Quote, QString(2, Quote)) + Quote;
}

// Runs ChangeNestedPasswords over every "Extended Properties" item.
void ChangeExtendedPasswords(
    QStringList &ssItems, const std::function<std::optional<QString>(const QString &sPassword)> &Change)
{
    for (QString &sLine : ssItems) {
        const qsizetype nEq = sLine.indexOf(u'=');
        if (nEq >= 0 && IsItemName(QStringView(sLine).left(nEq), kPasswordItems[piExtended].sItem))
            sLine = sLine.left(nEq + 1) + ChangeNestedPasswords(sLine.mid(nEq + 1), Change);
    }
}

class TDataSourceCache
{
public:
    std::optional<QString> Find(const QString &sName)
    {
        const QMutexLocker Locker(&m_Mutex);
        // Names are looked up case-folded, so "Sales" and "SALES" share one entry, and the later
        // Set replaces both the text and the remembered spelling.
        const auto It = m_Lines.constFind(sName.toCaseFolded());
        if (It == m_Lines.cend())
            return std::nullopt;
        return It->second;
    }
    void Set(const QString &sName, const QString &sText)
    {
        const QMutexLocker Locker(&m_Mutex);
        m_Lines.insert(sName.toCaseFolded(), { sName, sText });
    }
    void Remove(const QString &sName)
    {
        const QMutexLocker Locker(&m_Mutex);
        m_Lines.remove(sName.toCaseFolded());
    }
    void Clear()
    {
        const QMutexLocker Locker(&m_Mutex);
        m_Lines.clear();
    }
    QStringList Lines()
    {
        const QMutexLocker Locker(&m_Mutex);
        QStringList ss;
        // The order follows the hash and is unspecified; a caller that needs sorted names must
        // sort them.
        for (const auto &Line : std::as_const(m_Lines))
            ss << Line.first + u'=' + Line.second;
        return ss;
    }

private:
    QMutex m_Mutex;
    // By case-folded name: the name as read, and the stored text.
    QHash<QString, std::pair<QString, QString>> m_Lines;
};

TDataSourceCache &Cache()
{
    // Created on first use, and C++ guarantees that concurrent first calls construct it once.
    // Later access is guarded by the mutex inside the object.
    static TDataSourceCache Instance;
    return Instance;
}

void CheckDataSourceName(const QString &sName)
{
    if (sName.isEmpty())
        throw EDataSourceError(QStringLiteral("A connection definition needs a name."));
    // A line break would cut the store's line in two, parting the text from
    // its companion passwords.
    if (sName.contains(u'\r') || sName.contains(u'\n'))
        throw EDataSourceError(QStringLiteral("A connection definition name must not contain a line break."));
    // A backslash separates key levels, so a name such as "a\b" would put the companion key
    // "a\b.params" one level deeper, below a key "a".
    if (sName.contains(u'\\'))
        throw EDataSourceError(
            QStringLiteral("The connection definition name \"%1\" must not contain \"\\\".").arg(sName));
}

// Whether a key exists, without creating it (only its parent).
bool SettingsKeyExists(const QString &sKeyPath)
{
    // Splits the path into parent and last part: "A\B" asks key "A" for "B". Starting at -2 skips
    // a trailing backslash, which would otherwise be found as the separator and leave an empty
    // last part.
    const qsizetype nSep = sKeyPath.lastIndexOf(u'\\', sKeyPath.endsWith(u'\\') ? -2 : -1);
    if (nSep < 0)
        return true; // a top-level key: opening it is the only test
    return CreateSettings(sKeyPath.left(nSep))->KeyExists(sKeyPath.mid(nSep + 1));
}

// The clear values of the companion key's passwords, each checked against
// the stored text it was encrypted with.
struct TUnboundPasswords
{
    TPasswords Clear;
    bool bFailed = false;
    bool bSSHStored = false;
};

// All or nothing: one value that cannot be decrypted or does not match discards the whole set, so
// a definition is not returned with some of its passwords. A missing companion key counts as
// having no passwords, not as a failure.
TUnboundPasswords UnbindPasswords(const QString &sName, const QString &sStored)
{
    TUnboundPasswords Result;
    if (!SettingsKeyExists(DataSourceParamsKeyPath(sName)))
        return Result;
    const std::unique_ptr<TSettings> Params = CreateSettings(DataSourceParamsKeyPath(sName));
    // Read before the loop, so that the error message can mention the SSH password even when an
    // earlier item ends the loop.
    Result.bSSHStored = Params->ValueExists(kPasswordItems[piSSHPassword].sCompanion);
    TCrypt &Crypt = SettingsCrypt();
    for (size_t i = 0; i < kPasswordItems.size(); ++i) {
        const QString &sValueName = kPasswordItems[i].sCompanion;
        if (!Params->ValueExists(sValueName))
            continue;
        const QString sCrypt = Params->ReadString(sValueName);
        QString sClear;
        try {
            sClear = Crypt.Decrypt(sCrypt);
        } catch (const EVelqError &) {
            Result.bFailed = true;
            break;
        }
        // The clear text is the stored definition followed by the password. A definition text
        // changed without WriteDataSource no longer matches this prefix, so the old password is
        // not released for the new text.
        if (!sClear.startsWith(sStored, Qt::CaseSensitive)) {
            Result.bFailed = true;
            break;
        }
        // Everything after the prefix is the password: with a stored text of 40 characters and a
        // decrypted value of 46, the last 6 remain.
        Result.Clear[i] = sClear.mid(sStored.size());
    }
    if (Result.bFailed)
        Result.Clear = {};
    return Result;
}

// Every line named sName (blanks around the name ignored, any case), in
// order: drivers read " Password" as Password.
QList<qsizetype> IndexesOfName(const QStringList &ssItems, const QString &sName)
{
    QList<qsizetype> Indexes;
    for (qsizetype i = 0; i < ssItems.size(); ++i) {
        const QString &sLine = ssItems.at(i);
        const qsizetype nEq = sLine.indexOf(u'=');
        if (nEq >= 0 && IsItemName(QStringView(sLine).left(nEq), sName))
            Indexes << i;
    }
    return Indexes;
}

QString ItemValue(const QStringList &ssItems, qsizetype nIdx)
{
    const QString &sLine = ssItems.at(nIdx);
    // Cuts at the first "=", so "Password=a=b" yields "a=b". The index must come from
    // IndexesOfName, which returns lines that contain "=".
    return sLine.mid(sLine.indexOf(u'=') + 1);
}

void SetItemValue(QStringList &ssItems, qsizetype nIdx, const QString &sValue)
{
    const QString &sLine = ssItems.at(nIdx);
    ssItems[nIdx] = sLine.left(sLine.indexOf(u'=') + 1) + sValue;
}

// Puts a clear password back into every item of the name that is masked or
// empty; an empty password removes such items. Without any item, a password
// is added only when bAddMissing.
void RestorePassword(QStringList &ssItems, const QString &sItem, const QString &sClear, bool bAddMissing)
{
    const QList<qsizetype> Indexes = IndexesOfName(ssItems, sItem);
    if (Indexes.isEmpty()) {
        if (bAddMissing && !sClear.isEmpty())
            ssItems << sItem + u'=' + sClear;
        return;
    }
    // Goes from the last index down, since removing a line would shift the later ones. A value
    // that is neither empty nor the mask is a password still in clear in the text; it is kept, and
    // UpdateDataSource relies on that to move it into the companion key.
    for (auto It = Indexes.crbegin(); It != Indexes.crend(); ++It) {
        const QString sValue = ItemValue(ssItems, *It);
        if (!sValue.isEmpty() && sValue != kMask)
            continue;
        if (sClear.isEmpty())
            ssItems.removeAt(*It);
        else
            SetItemValue(ssItems, *It, sClear);
    }
}

// Unbinds against the raw stored text before parsing it, because the comparison needs that text
// character for character. After a failure the clear values are empty, so masked items are removed
// and the mask is not passed on as a password.
QString WithPasswords(const QString &sName, const QString &sStored, bool bShowError)
{
    const TUnboundPasswords Passwords = UnbindPasswords(sName, sStored);
    if (Passwords.bFailed && bShowError)
        ShellServices().MainWindow().ShowDecryptPasswordError(
            Passwords.bSSHStored ? kDecryptFailed + kSshDecryptFailed : kDecryptFailed);

    QStringList ssItems;
    ConnectionStringToStrings(sStored, ssItems);
    RestorePassword(ssItems, kPasswordItems[piPassword].sItem, Passwords.Clear[piPassword], true);
    // With no SSH password stored and no failure, the item stays as it is, even when empty. The
    // Password and PWD items get no such exception: empty ones are removed.
    if (Passwords.bSSHStored || Passwords.bFailed)
        RestorePassword(ssItems, kPasswordItems[piSSHPassword].sItem, Passwords.Clear[piSSHPassword], false);
    RestorePassword(ssItems, kPasswordItems[piPWD].sItem, Passwords.Clear[piPWD], false);
    ChangeExtendedPasswords(ssItems, [&Passwords](const QString &sPassword) -> std::optional<QString> {
        if (sPassword != kMask)
            return sPassword;
        // Without a clear value the nested item is dropped entirely, so the driver does not
        // receive the mask.
        if (Passwords.Clear[piExtended].isEmpty())
            return std::nullopt;
        return Passwords.Clear[piExtended];
    });
    return StringsToConnectionString(ssItems);
}

} // namespace

QString DataSourcesKeyPath()
{
    // No separator is added here, so the settings root must already end with one if "DataSources"
    // is to be a key below it.
    return SettingsHost().m_sSettingsRoot + kDataSources;
}

QString DataSourceParamsKeyPath(const QString &sName)
{
    // For the name "Sales" this is "DataSources\Sales.params" below the root, a sibling of the
    // value "Sales" that holds the text.
    return DataSourcesKeyPath() + u'\\' + sName + kParamsSuffix;
}

QString DataSourceFavoritesKeyPath(const QString &sName)
{
    return DataSourceParamsKeyPath(sName) + QStringLiteral("\\Favorites");
}

QString ReadDataSource(const QString &sName, bool bShowError, bool bWithPassword)
{
    // Requests with passwords skip the cache, because the companion values have to be checked
    // against the text that is in the store now.
    if (!bWithPassword) {
        if (const auto sCached = Cache().Find(sName); sCached && !sCached->isEmpty())
            return *sCached;
    }
    const QString sStored = CreateSettings(DataSourcesKeyPath())->ReadString(sName, QString());
    if (sStored.isEmpty()) {
        // A stored definition takes precedence; otherwise "ODBC/Sales" yields the fixed provider
        // text ending in "Data Source=Sales". This derived text is not cached, and the prefix must
        // match in case.
        if (sName.startsWith(kOdbcPrefix, Qt::CaseSensitive))
            return kOdbcDefinition + sName.mid(kOdbcPrefix.size());
        return QString();
    }
    // Only the stored text is cached: the pickers that read from the cache
    // must never be handed passwords in clear.
    Cache().Set(sName, sStored);
    return bWithPassword ? WithPasswords(sName, sStored, bShowError) : sStored;
}

void WriteDataSource(const QString &sName, const QString &sConnectionString)
{
    CheckDataSourceName(sName);
    QStringList ssItems;
    ConnectionStringToStrings(sConnectionString, ssItems);
    TPasswords Clear;
    for (size_t i = 0; i < size_t(kTopLevelItems); ++i) {
        // A repeated item is masked too, so no password stays in clear in
        // the store; the first one given is the one kept.
        for (const qsizetype nIdx : IndexesOfName(ssItems, kPasswordItems[i].sItem)) {
            const QString sValue = ItemValue(ssItems, nIdx);
            // An empty item is not masked and leaves Clear empty, so the companion value is
            // deleted further down.
            if (sValue.isEmpty())
                continue;
            if (Clear[i].isEmpty())
                Clear[i] = sValue;
            SetItemValue(ssItems, nIdx, kMask);
        }
    }
    ChangeExtendedPasswords(ssItems, [&Clear](const QString &sPassword) -> std::optional<QString> {
        if (sPassword.isEmpty())
            return sPassword;
        if (Clear[piExtended].isEmpty())
            Clear[piExtended] = sPassword;
        return kMask;
    });
    // The text must be final here: it is both what gets stored and the prefix of each encrypted
    // value. Any later change to it would make UnbindPasswords reject the passwords.
    const QString sMasked = StringsToConnectionString(ssItems);

    // Everything that can fail before the store changes is done first.
    TCrypt &Crypt = SettingsCrypt();
    TPasswords Encrypted;
    for (size_t i = 0; i < Clear.size(); ++i) {
        if (!Clear[i].isEmpty())
            Encrypted[i] = Crypt.Encrypt(sMasked + Clear[i]);
    }

    const std::unique_ptr<TSettings> DataSources = CreateSettings(DataSourcesKeyPath());
    const std::unique_ptr<TSettings> Params = CreateSettings(DataSourceParamsKeyPath(sName));
    DataSources->WriteString(sName, sMasked);
    // Dropped rather than replaced; the next read fetches the new text from the store and caches
    // that.
    Cache().Remove(sName);
    for (size_t i = 0; i < kPasswordItems.size(); ++i) {
        // A leftover value would still carry the previous text as its prefix, and once the text
        // differs that one mismatch makes UnbindPasswords discard the other passwords too.
        if (Encrypted[i].isEmpty())
            Params->DeleteValue(kPasswordItems[i].sCompanion);
        else
            Params->WriteString(kPasswordItems[i].sCompanion, Encrypted[i]);
    }
    // Both objects share the store file: one save writes the text and its
    // companion values together.
    Params->CloseKey();
}

void DeleteDataSource(const QString &sName)
{
    const std::unique_ptr<TSettings> DataSources = CreateSettings(DataSourcesKeyPath());
    DataSources->DeleteValue(sName);
    // Without this check an empty name would address a key called just ".params".
    if (!sName.isEmpty())
        DataSources->DeleteKey(sName + kParamsSuffix);
    DataSources->CloseKey();
}

void DeleteAllDataSources()
{
    const std::unique_ptr<TSettings> DataSources = CreateSettings(DataSourcesKeyPath());
    DataSources->Clear();
    DataSources->CloseKey();
}

void ClearDataSourceCache()
{
    Cache().Clear();
}

QStringList DataSourceCache()
{
    return Cache().Lines();
}

// Blanks passwords instead of writing the mask: " password=abc" becomes "Password=", with the item
// name in its standard spelling. Nested items keep their names and lose their values.
QString MaskDataSourcePasswords(const QString &sConnectionString)
{
    QStringList ssItems;
    ConnectionStringToStrings(sConnectionString, ssItems);
    for (QString &sLine : ssItems) {
        const qsizetype nEq = sLine.indexOf(u'=');
        if (nEq < 0)
            continue;
        const QStringView Name = QStringView(sLine).left(nEq);
        for (size_t i = 0; i < size_t(kTopLevelItems); ++i) {
            if (IsItemName(Name, kPasswordItems[i].sItem)) {
                sLine = kPasswordItems[i].sItem + u'=';
                // Name points into the old text of sLine, which the assignment has just replaced,
                // so it must not be compared again.
                break;
            }
        }
    }
    ChangeExtendedPasswords(ssItems, [](const QString &) { return QString(); });
    return StringsToConnectionString(ssItems);
}

// Gives one entry per name in the same order, empty where nothing is stored, so both lists can be
// walked by index. The two arguments must be different lists, because the result is cleared before
// the names are read. The "ODBC/" fallback of ReadDataSource does not apply.
void ReadMaskedDataSources(const QStringList &ssNames, QStringList &ssResult)
{
    ssResult.clear();
    const std::unique_ptr<TSettings> DataSources = CreateSettings(DataSourcesKeyPath());
    for (const QString &sName : ssNames) {
        const QString sStored = DataSources->ReadString(sName, QString());
        ssResult << (sStored.isEmpty() ? QString() : MaskDataSourcePasswords(sStored));
    }
}

void RegKeyCopyValues(TSettings &Source, TSettings &Target)
{
    QStringList ssNames;
    Source.GetValueNames(ssNames);
    for (const QString &sName : std::as_const(ssNames)) {
        switch (Source.GetDataType(sName)) {
        case rdString:
            Target.WriteString(sName, Source.ReadString(sName));
            break;
        case rdInteger:
            Target.WriteInteger(sName, Source.ReadInteger(sName));
            break;
        case rdBinary: {
            QByteArray Data(Source.GetDataSize(sName), '\0');
            // Cuts the buffer to the number of bytes actually read, so no zero padding is copied
            // along.
            Data.resize(Source.ReadBinaryData(sName, Data.data(), int(Data.size())));
            Target.WriteBinaryData(sName, Data.constData(), int(Data.size()));
            break;
        }
        case rdExpandString:
            // Values handled before this one have already been written to the target, so the
            // exception can leave a partial copy.
            throw EVelqError(QStringLiteral("not implements RegKeyCopy()... rdExpandString"));
        case rdUnknown:
            throw EVelqError(QStringLiteral("not implements RegKeyCopy()... rdUnknown"));
        }
    }
}

// Adds to the target without clearing it first. The target must not lie below the source: it is
// created before the subkeys are listed, so it would be found and copied into itself again and
// again. Copied password values stay usable under another name, provided the definition text is
// copied unchanged, since they are bound to the text and not to the name.
void RegKeyCopy(const QString &sSourceKey, const QString &sTargetKey)
{
    // Tested first because opening a missing source would create it.
    if (!SettingsKeyExists(sSourceKey))
        return;
    const std::unique_ptr<TSettings> Source = CreateSettings(sSourceKey);
    {
        const std::unique_ptr<TSettings> Target = CreateSettings(sTargetKey);
        RegKeyCopyValues(*Source, *Target);
        Target->CloseKey();
    }
    QStringList ssKeys;
    Source->GetKeyNames(ssKeys);
    for (const QString &sKey : std::as_const(ssKeys))
        RegKeyCopy(sSourceKey + u'\\' + sKey, sTargetKey + u'\\' + sKey);
}

void RegKeyDelete(const QString &sParentKey, const QString &sSubKeyName)
{
    const std::unique_ptr<TSettings> Parent = CreateSettings(sParentKey);
    Parent->DeleteKey(sSubKeyName);
    Parent->CloseKey();
}

void MarkImportedOTPCommand(const QString &sName)
{
    CheckDataSourceName(sName);
    const std::unique_ptr<TSettings> Params = CreateSettings(DataSourceParamsKeyPath(sName));
    // The marker sits beside the password values; WriteDataSource leaves it in place because it
    // deletes only its own four companions.
    Params->WriteBool(kImportedOTPCommand, true);
    Params->CloseKey();
}

bool HasImportedOTPCommand(const QString &sName)
{
    // Answers false for names that CheckDataSourceName would refuse, where MarkImportedOTPCommand
    // raises. Testing the key first avoids creating it through a mere query.
    if (sName.isEmpty() || sName.contains(u'\\') || !SettingsKeyExists(DataSourceParamsKeyPath(sName)))
        return false;
    // Presence alone decides; the stored boolean is not read.
    return CreateSettings(DataSourceParamsKeyPath(sName))->ValueExists(kImportedOTPCommand);
}

void ClearImportedOTPCommand(const QString &sName)
{
    if (!HasImportedOTPCommand(sName))
        return;
    const std::unique_ptr<TSettings> Params = CreateSettings(DataSourceParamsKeyPath(sName));
    Params->DeleteValue(kImportedOTPCommand);
    Params->CloseKey();
}

qint32 DataSourceVersion()
{
    // A store without the value counts as version 1, which makes UpdateDataSource run.
    return CreateSettings(SettingsHost().m_sSettingsRoot)->ReadInteger(kDataSourceVersion, 1);
}

void UpdateDataSource()
{
    if (DataSourceVersion() > 1)
        return;
    const std::unique_ptr<TSettings> DataSources = CreateSettings(DataSourcesKeyPath());
    QStringList ssNames;
    // The names are collected up front because the loop rewrites values in the key being listed.
    DataSources->GetValueNames(ssNames);
    for (const QString &sName : std::as_const(ssNames)) {
        // Skipping empty values matters for "ODBC/" names: ReadDataSource would answer with its
        // derived text, and that would then be stored as a definition.
        if (DataSources->ReadString(sName, QString()).isEmpty())
            continue;
        // A name that would nest keys cannot be written back: it keeps its
        // old form rather than stopping the start-up.
        if (sName.contains(u'\\')) {
            GlobalLogger().WriteError(
                QStringLiteral("connection definition \"%1\" was not migrated: its name holds \"\\\"").arg(sName));
            continue;
        }
        // Reading keeps passwords found in clear and restores encrypted ones; writing then masks
        // and encrypts both kinds. A definition already in the new form can therefore pass through
        // again.
        WriteDataSource(sName, ReadDataSource(sName, false, true));
    }
    const std::unique_ptr<TSettings> Root = CreateSettings(SettingsHost().m_sSettingsRoot);
    // Written after the loop, so an exception on the way leaves the version at 1 and the next call
    // starts over with all definitions.
    Root->WriteInteger(kDataSourceVersion, 2);
    Root->CloseKey();
}
