/*
 * Manages the stored list of database definitions: it makes display rows, proposes and checks
 * names, renames and copies entries, and writes and reads the list as a text file. An entry has
 * two parts, a value named after the database under DataSourcesKeyPath() and a separate key for
 * its parameters, so renaming and copying must handle both. Names are compared without regard to
 * case throughout. Import checks the whole file before it stores the first entry.
 */
#include "dbadmin/list/DatabaseList.h"

#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/DefinitionConversion.h"
#include "settings/Settings.h"
#include "shell/ConnectionNames.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

const QString kFileHeader = QStringLiteral("# Kq:SQL Dv-4 Database list");
const QString kSection = QStringLiteral("[DatabaseList]");
// Must agree with the paths DataSourceParamsKeyPath() builds, since RenameDatabase() copies by
// that path but deletes by name plus this suffix.
const QString kParamsSuffix = QStringLiteral(".params");
// A stored colour with this value counts as no colour in DatabaseListRowColor().
constexpr qint32 kNoColor = 0x1FFFFFFF;

bool SameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The summary of an Oracle connection: host, port and service.
QString OracleSummary(const QString &sHost, const QString &sPort, const QString &sDatabase)
{
    // The colon goes together with the port: host db1 and service ORCL give "Database=db1/ORCL",
    // and with port 1521 "Database=db1:1521/ORCL". Passing the values in one arg() call keeps a
    // "%1" inside a value from being replaced.
    if (sPort.isEmpty())
        return QStringLiteral("Database=%1/%2").arg(sHost, sDatabase);
    return QStringLiteral("Database=%1:%2/%3").arg(sHost, sPort, sDatabase);
}

// Fills the row for a definition of type Internal. The comment set here is only a default, which
// MakeDatabaseListRow() replaces when the definition has a description.
void InternalRow(const QStringList &List, TDatabaseListRow &Row)
{
    const QString sProvider = ValueOfName(List, QStringLiteral("ProviderName"));
    const QString sServer = ValueOfName(List, QStringLiteral("ServerName"));
    const QString sPort = ValueOfName(List, QStringLiteral("Port"));
    const QString sDatabase = ValueOfName(List, QStringLiteral("Database"));
    Row.sColor = ValueOfName(List, QStringLiteral("__Color"));
    if (sProvider == QLatin1String("Oracle")) {
        Row.sComment = QStringLiteral("(Oracle)");
        // A TNS name wins over host, port and service, which are then left out of the summary.
        const QString sTnsName = ValueOfName(List, QStringLiteral("TNSNAME"));
        Row.sSummary = !sTnsName.isEmpty() ? QStringLiteral("Database=") + sTnsName
                                           : OracleSummary(sServer, sPort, sDatabase);
    } else if (sProvider == QLatin1String("SQLite") || sProvider == QLatin1String("Access")) {
        Row.sComment = u'(' + sProvider + u')';
        Row.sSummary = QStringLiteral("Database=") + sDatabase;
    } else {
        // A provider without a case of its own is shown under its stored name, so a new one needs
        // no change here.
        QString sLabel = sProvider;
        if (sProvider == QLatin1String("MySQL"))
            sLabel = QStringLiteral("MySQL/MariaDB");
        else if (sProvider == QLatin1String("Interbase"))
            sLabel = QStringLiteral("Interbase/Firebird");
        Row.sComment = u'(' + sLabel + u')';
        Row.sSummary = sPort.isEmpty()
            ? QStringLiteral("ServerName=%1, Database=%2").arg(sServer, sDatabase)
            : QStringLiteral("ServerName=%1, Port=%2, Database=%3").arg(sServer, sPort, sDatabase);
    }
}

// Fills the row for a definition of type dbExpress, where the driver name and not a provider
// selects the format. Row.sColor is not touched.
void LegacyRow(const QStringList &List, TDatabaseListRow &Row)
{
    const QString sDriver = ValueOfName(List, QStringLiteral("__DriverName"));
    const QString sHost = ValueOfName(List, QStringLiteral("HostName"));
    const QString sDatabase = ValueOfName(List, QStringLiteral("Database"));
    if (sDriver == QLatin1String("DevartOracle") || sDriver == QLatin1String("DevartOracleDirect")) {
        Row.sComment = QStringLiteral("(Oracle)");
        // The service and the port are taken from the end, so further colons stay with the host.
        // "::1:1521:ORCL" gives service ORCL, port 1521 and host "::1", and the summary becomes
        // "Database=::1:1521/ORCL".
        QStringList parts = sDatabase.split(u':');
        if (parts.size() >= 3) {
            const QString sService = parts.takeLast();
            const QString sPort = parts.takeLast();
            Row.sSummary = OracleSummary(parts.join(u':'), sPort, sService);
        } else if (parts.size() == 2) {
            Row.sSummary = OracleSummary(parts[0], QString(), parts[1]);
        } else {
            Row.sSummary = QStringLiteral("Database=") + sDatabase;
        }
    } else if (sDriver == QLatin1String("DevartSQLServer") || sDriver == QLatin1String("DevartSQLServerCompact")) {
        Row.sComment = QStringLiteral("(SQLServer)");
        Row.sSummary = QStringLiteral("Server=%1, Database=%2").arg(sHost, sDatabase);
    } else if (sDriver == QLatin1String("DevartPostgreSQL")) {
        Row.sComment = QStringLiteral("(PostgreSQL)");
        Row.sSummary = QStringLiteral("HostName=%1, Database=%2").arg(sHost, sDatabase);
    } else if (sDriver == QLatin1String("DevartMySQL") || sDriver == QLatin1String("DevartMySQLDirect")
        || sDriver == QLatin1String("DevartMySQLEmbedded")) {
        Row.sComment = QStringLiteral("(MySQL/MariaDB)");
        Row.sSummary = QStringLiteral("HostName=%1, Database=%2").arg(sHost, sDatabase);
    } else {
        // The summary stays empty in this case.
        Row.sComment = QStringLiteral("(unknown driver)");
    }
}

QString TempParamsKeyName(const QString &sName)
{
    return sName + kParamsSuffix + QStringLiteral(".temp");
}

} // namespace

// Turns a stored definition into a row for display. The type item selects the reader, and a
// definition with a missing or different type is treated as an ADO one.
TDatabaseListRow MakeDatabaseListRow(const QString &sName, const QString &sStored)
{
    TDatabaseListRow Row;
    Row.sName = sName;
    QStringList list;
    ConnectionStringToStrings(sStored, list);
    const QString sType = ValueOfName(list, QStringLiteral("__ConnectionType"));
    if (SameText(sType, "Internal")) {
        InternalRow(list, Row);
    } else if (SameText(sType, "dbExpress")) {
        LegacyRow(list, Row);
    } else {
        Row.sSummary = AdoDefinitionToOleDbString(sStored);
        Row.sColor = ValueOfName(list, QStringLiteral("__Color"));
    }
    QString sDescription = ValueOfName(list, QStringLiteral("__Description"));
    // Only an ADO definition escapes its own items.
    if (sType.isEmpty())
        sDescription = UnescapeQuotesAndLineBreaks(sDescription);
    // Replaces the product name set above. An ADO row without a description has an empty comment.
    if (!sDescription.isEmpty())
        Row.sComment = sDescription;
    return Row;
}

// Returns false and leaves Color as it was when the text is empty, cannot be read or stands for no
// colour. The tests run in this order, so value is compared only after it was read.
bool DatabaseListRowColor(const QString &sColor, qint32 &Color)
{
    qint32 value = 0;
    if (sColor.isEmpty() || !ReadColorValue(sColor, value) || value == kNoColor)
        return false;
    Color = value;
    return true;
}

QStringList StoredDatabaseNames()
{
    QStringList ssNames;
    CreateSettings(DataSourcesKeyPath())->GetValueNames(ssNames);
    // The stable sort leaves names that compare as equal in the order the store returned them.
    std::stable_sort(ssNames.begin(), ssNames.end(),
        [](const QString &a, const QString &b) { return CompareConnectionNames(a, b, false) < 0; });
    return ssNames;
}

// An empty name counts as not stored, and the store is not asked.
bool IsDatabaseStored(const QString &sName)
{
    return !sName.isEmpty() && CreateSettings(DataSourcesKeyPath())->ValueExists(sName);
}

// Makes a name that passes the duplicate check, or returns a null string when none is free. The
// provider MSDASQL, which is OLE DB's bridge to ODBC, adds a suffix unless the name already
// contains ODBC in any case.
QString ProposeDatabaseName(QString sName, const QString &sProvider)
{
    // DatabaseNameProblem() rejects a backslash, so "srv\db" is proposed as "srv/db".
    sName.replace(u'\\', u'/');
    if (sProvider.compare(QLatin1String("MSDASQL"), Qt::CaseInsensitive) == 0
        && !sName.toUpper().contains(QLatin1String("ODBC")))
        sName += QStringLiteral("_ODBC");
    if (!IsDatabaseStored(sName))
        return sName;
    // If "sales" is taken, "sales_2" is tried next, and so on up to "sales_99".
    for (int n = 2; n <= 99; ++n) {
        const QString sTry = sName + u'_' + QString::number(n);
        if (!IsDatabaseStored(sTry))
            return sTry;
    }
    return QString();
}

// Returns the message to show, or a null string when the name can be used. sOldName is empty for a
// new entry.
QString DatabaseNameProblem(const QString &sName, const QString &sOldName)
{
    if (sName.contains(u'\\'))
        return QStringLiteral("登録するデータベース名には \\ を使うことはできません。");
    // The list file holds one entry per line, so a line break in a name would tear the entry
    // apart.
    if (sName.contains(u'\r') || sName.contains(u'\n'))
        return QStringLiteral("登録するデータベース名には改行を使うことはできません。");
    if (sName.isEmpty())
        return QStringLiteral("データベース名を入力して下さい。");
    // Has to come before the search in the store, which would find the entry itself and report a
    // duplicate when its name is kept or only changes case.
    if (!sOldName.isEmpty() && sName.compare(sOldName, Qt::CaseInsensitive) == 0)
        return QString();
    if (IsDatabaseStored(sName))
        return QStringLiteral("同じ名前のデータベースがすでに登録されています。");
    return QString();
}

// Moves the value first and the parameters key second. It does not check whether sNewName is free,
// so the caller has to do that beforehand.
void RenameDatabase(const QString &sOldName, const QString &sNewName)
{
    const QString sParent = DataSourcesKeyPath();
    {
        // The inner block ends the use of the parent key before the key copies and deletions below
        // work under the same path.
        const std::unique_ptr<TSettings> DataSources = CreateSettings(sParent);
        if (sOldName.compare(sNewName, Qt::CaseInsensitive) != 0) {
            DataSources->RenameValue(sOldName, sNewName);
        } else {
            // The store keeps a name's first case: only a new value takes
            // the typed one.
            const QString sText = DataSources->ReadString(sOldName);
            DataSources->DeleteValue(sOldName);
            DataSources->WriteString(sNewName, sText);
        }
        DataSources->CloseKey();
    }
    if (sOldName.compare(sNewName, Qt::CaseInsensitive) != 0) {
        RegKeyCopy(DataSourceParamsKeyPath(sOldName), DataSourceParamsKeyPath(sNewName));
        RegKeyDelete(sParent, sOldName + kParamsSuffix);
        return;
    }
    // With only the case changed, as from "Sales" to "SALES", both paths name the same key, and
    // deleting the old one after a direct copy would remove the parameters. They are parked under
    // the temporary key until the old key is gone.
    const QString sTemp = sParent + u'\\' + TempParamsKeyName(sOldName);
    RegKeyCopy(DataSourceParamsKeyPath(sOldName), sTemp);
    RegKeyDelete(sParent, sOldName + kParamsSuffix);
    RegKeyCopy(sTemp, DataSourceParamsKeyPath(sNewName));
    RegKeyDelete(sParent, TempParamsKeyName(sOldName));
}

// The definition comes from the caller and may differ from the stored one of sOldName; only the
// parameters are copied from there.
void CopyDatabase(const QString &sOldName, const QString &sNewName, const QString &sDefinition)
{
    WriteDataSource(sNewName, sDefinition);
    RegKeyCopy(DataSourceParamsKeyPath(sOldName), DataSourceParamsKeyPath(sNewName));
}

// Pairs the two lists by index. Should ssTexts be shorter, value() gives an empty text where at()
// would go out of range. Name "A" with text "x" becomes the line "A=x".
QByteArray DatabaseListFileText(const QStringList &ssNames, const QStringList &ssTexts)
{
    const QString sEol = QStringLiteral("\r\n");
    QString sText = kFileHeader + sEol + sEol + kSection + sEol;
    for (qsizetype i = 0; i < ssNames.size(); ++i)
        sText += ssNames.at(i) + u'=' + ssTexts.value(i) + sEol;
    return sText.toUtf8();
}

void ExportDatabaseList(const QString &sFileName)
{
    const QStringList ssNames = StoredDatabaseNames();
    QStringList ssTexts;
    ReadMaskedDataSources(ssNames, ssTexts);
    QSaveFile file(sFileName);
    // The steps run in order and the first failure ends the chain. QSaveFile replaces the target
    // only in commit(), so a failed export leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(DatabaseListFileText(ssNames, ssTexts)) < 0 || !file.commit())
        throw EVelqError(QStringLiteral("%1 に書き込めませんでした。\r\r%2").arg(sFileName, file.errorString()));
}

// Returns the entries of the section in file order, without judging the names. Lines before the
// section header are skipped, and the next line that begins with a bracket ends the reading.
QList<QPair<QString, QString>> ReadDatabaseListFile(const QByteArray &Data)
{
    QString sText = QString::fromUtf8(Data);
    // A byte order mark left in place would keep the first line from being recognised as a comment
    // or as the section header.
    if (sText.startsWith(QChar(0xFEFF)))
        sText.remove(0, 1);
    QList<QPair<QString, QString>> lstEntries;
    bool bInSection = false;
    for (const QString &sRawLine : sText.split(u'\n')) {
        // The split is at the line feed alone, so trimming also removes the carriage return of a
        // CRLF ending.
        const QString sLine = sRawLine.trimmed();
        if (sLine.isEmpty() || sLine.startsWith(u'#'))
            continue;
        if (!bInSection) {
            bInSection = sLine.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (sLine.startsWith(u'['))
            break;
        // Only the first equals sign separates, because a definition contains more of them:
        // "A=Server=x;Port=1" gives name "A" and definition "Server=x;Port=1". A line without one
        // is skipped, and one that starts with it gives an empty name, which ImportDatabaseList()
        // refuses.
        const qsizetype nEq = sLine.indexOf(u'=');
        if (nEq >= 0)
            lstEntries.append({ sLine.left(nEq), sLine.mid(nEq + 1) });
    }
    return lstEntries;
}

// Works in two passes, first checking each entry and then storing them, so a bad name stops the
// import before anything is written. Returns the stored names in file order.
QStringList ImportDatabaseList(const QString &sFileName)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EVelqError(QStringLiteral("%1 を読み込めませんでした。\r\r%2").arg(sFileName, file.errorString()));
    const QList<QPair<QString, QString>> lstEntries = ReadDatabaseListFile(file.readAll());

    QSet<QString> Seen;
    for (const auto &[sName, sDefinition] : lstEntries) {
        if (sName.isEmpty())
            throw EVelqError(QStringLiteral("データベース名が空の行があります。"));
        if (sName.contains(u'\\'))
            throw EVelqError(QStringLiteral("登録するデータベース名には \\ を使うことはできません。 : ") + sName);
        if (IsDatabaseStored(sName))
            throw EVelqError(QStringLiteral("すでに登録されているデータベース名です。 : %1").arg(sName));
        // The store does not know the file's entries yet, so duplicates within the file need their
        // own check. Case folding makes "Sales" and "SALES" collide.
        if (Seen.contains(sName.toCaseFolded()))
            throw EVelqError(QStringLiteral("同じデータベース名がファイルに複数あります。 : %1").arg(sName));
        Seen.insert(sName.toCaseFolded());
    }

    QStringList ssStored;
    try {
        for (const auto &[sName, sDefinition] : lstEntries) {
            WriteDataSource(sName, sDefinition);
            // Noted right after the write and before the marking, so that an entry is also taken
            // back when the marking fails.
            ssStored << sName;
            if (!GetConnectionStringValue(sDefinition, QStringLiteral("OTPCommand")).isEmpty())
                MarkImportedOTPCommand(sName);
        }
    } catch (...) {
        // All or nothing: a store failure takes back what went in.
        for (const QString &sName : std::as_const(ssStored))
            DeleteDataSource(sName);
        // Passes the original exception on, so the caller learns the cause of the failure.
        throw;
    }
    return ssStored;
}
