/*
 * Turns the name=value lines of a connection definition into a TNativeConnectSettings, with one
 * applier for each database family. The appliers read through the small helpers at the top, put
 * common properties into fields and family-specific ones into the Options map as text. Numbers and
 * switches that do not convert raise EConvertError, which can leave the settings partly filled.
 * Afterwards Property and OptionList read the result back, and ApplyTypeHook separately guards
 * changes to column types.
 */
#include "db/connection/native/NativeConnectSettings.h"

#include "core/RecordLayout.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"

#include <QDir>

namespace {

bool SameText(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QString Value(const QStringList &list, const char *name) { return ValueOfName(list, QLatin1String(name)); }

// Only the word True counts, in any case; "1" or "yes" reads as false and nothing is raised,
// unlike DefinitionStrToBool.
bool IsTrue(const QStringList &list, const char *name) { return SameText(Value(list, name), "True"); }

// The port of a definition, or nDefault when it gives none.
int PortOrDefault(const QStringList &list, int nDefault)
{
    // An empty port takes the default, while text that is no number raises instead of falling
    // back.
    const QString sPort = Value(list, "Port");
    return sPort.isEmpty() ? nDefault : DefinitionStrToInt(sPort);
}

// The port is left out because its default differs by family.
void SetCommon(TNativeConnectSettings &s, const QStringList &list)
{
    s.sServer = Value(list, "ServerName");
    s.sDatabase = Value(list, "Database");
    s.sUserName = Value(list, "UserName");
    s.sPassword = Value(list, "Password");
}

// Without "v6" no IPVersion option is stored at all, so HasOption tells the two cases apart.
void SetIPv6(TNativeConnectSettings &s, const QStringList &list)
{
    if (SameText(Value(list, "IPVersion"), "v6"))
        s.Options.insert(QStringLiteral("IPVersion"), QStringLiteral("ivIPv6"));
}

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");
const QString kTimeout15 = QStringLiteral("15");

} // namespace

// The four fixed names are tested before the options and hide an option of the same name. For SQL
// Server, Property("Provider") gives "SQL Server", while the option "Provider" holding "prDirect"
// is reached only through Option or OptionList.
QString TNativeConnectSettings::Property(const QString &sName) const
{
    if (SameText(sName, "Provider"))
        return sProviderName;
    if (SameText(sName, "Server"))
        return sServer;
    // A port that was not given reads as "0", not as empty text.
    if (SameText(sName, "Port"))
        return QString::number(nPort);
    if (SameText(sName, "Database"))
        return sDatabase;
    // The map's own lookup is case-sensitive, hence the walk over its keys.
    for (auto it = Options.cbegin(); it != Options.cend(); ++it) {
        if (it.key().compare(sName, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return QString();
}

int DefinitionStrToInt(const QString &sValue)
{
    bool ok = false;
    const int n = sValue.toInt(&ok);
    // Empty text, "3306x" and a number too large for int all end here, so callers that allow a
    // missing value must test for it first.
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(sValue));
    return n;
}

// The two words are tried before the number, so "0" is false, "-1" and "0.5" are true, and "yes"
// or empty text raises.
bool DefinitionStrToBool(const QString &sValue)
{
    if (SameText(sValue, "True"))
        return true;
    if (SameText(sValue, "False"))
        return false;
    bool ok = false;
    const double d = sValue.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(sValue));
    return d != 0;
}

TNativeSslSetup ReadSslSetup(const QStringList &list)
{
    TNativeSslSetup ssl;
    const auto readFlag = [&list](const char *name, std::optional<bool> &flag) {
        const QString sValue = Value(list, name);
        // The test keeps "not given" distinct from "False", and DefinitionStrToBool would raise on
        // empty text.
        if (!sValue.isEmpty())
            flag = DefinitionStrToBool(sValue);
    };
    readFlag("SSLIgnoreServerCertificateValidity", ssl.IgnoreServerCertificateValidity);
    readFlag("SSLIgnoreServerCertificateConstraints", ssl.IgnoreServerCertificateConstraints);
    readFlag("SSLTrustServerCertificate", ssl.TrustServerCertificate);
    ssl.sCACertFile = Value(list, "SSLCACert");
    ssl.sCertFile = Value(list, "SSLCert");
    // A key belongs to a client certificate; alone it is never used.
    if (!ssl.sCertFile.isEmpty())
        ssl.sKeyFile = Value(list, "SSLKey");
    return ssl;
}

void ApplyConnectionString_Oracle(TNativeConnectSettings &s, const QStringList &list)
{
    s.sProviderName = QStringLiteral("Oracle");
    // A direct connection packs host, port and database into sServer, such as "db1:1521:orcl", and
    // leaves nPort and sDatabase untouched. Otherwise sServer is just the TNS name.
    if (IsTrue(list, "Direct")) {
        const QString sPort = Value(list, "Port");
        s.sServer = Value(list, "ServerName") + QLatin1Char(':') + (sPort.isEmpty() ? QStringLiteral("1521") : sPort)
            + QLatin1Char(':') + Value(list, "Database");
        s.Options.insert(QStringLiteral("Direct"), kTrue);
        s.Options.insert(QStringLiteral("UseUnicode"), kTrue);
        s.Options.insert(QStringLiteral("UnicodeEnvironment"), kTrue);
        SetIPv6(s, list);
    } else {
        s.sServer = Value(list, "TNSNAME");
        s.Options.insert(QStringLiteral("Direct"), kFalse);
        s.Options.insert(QStringLiteral("UseUnicode"), kTrue);
        // Copies the option inserted just above, so that insert has to come first; an option not
        // yet stored would read as empty.
        s.Options.insert(QStringLiteral("UnicodeEnvironment"), s.Option(QStringLiteral("UseUnicode")));
        s.Options.insert(QStringLiteral("HomeName"), Value(list, "OraHomeName"));
        s.Options.insert(QStringLiteral("ConnectionTimeout"), kTimeout15);
    }

    static const struct
    {
        const char *role;
        const char *mode;
    } kRoles[] = {
        { "SYSDBA", "cmSysDBA" },
        { "SYSOPR", "cmSysOper" },
        { "SYSASM", "cmSysASM" },
        { "SYSBACKUP", "cmSysBackup" },
        { "SYSDG", "cmSysDG" },
        { "SYSKM", "cmSysKM" },
    };
    // Stays in force when the role is empty or not in the table.
    QString sMode = QStringLiteral("cmNormal");
    const QString sRole = Value(list, "RoleName");
    for (const auto &entry : kRoles) {
        if (SameText(sRole, entry.role))
            sMode = QLatin1String(entry.mode);
    }
    s.Options.insert(QStringLiteral("ConnectMode"), sMode);
    s.sUserName = Value(list, "UserName");
    s.sPassword = Value(list, "Password");
}

void ApplyConnectionString_DB2(TNativeConnectSettings &s, const QStringList &list)
{
    s.sProviderName = QStringLiteral("DB2");
    SetCommon(s, list);
    s.nPort = PortOrDefault(list, 50000);
    s.Options.insert(QStringLiteral("UseUnicode"), kTrue);
    s.Options.insert(QStringLiteral("ConnectionTimeout"), kTimeout15);
}

void ApplyConnectionString_SQLServer(
    TNativeConnectSettings &s, const QStringList &list, bool bDirectConnection, int nNativeClientVersion)
{
    s.sProviderName = QStringLiteral("SQL Server");
    if (SameText(Value(list, "ProviderSubType"), "Compact")) {
        // The compact edition changes the provider type as well, while sProviderName stays "SQL
        // Server".
        s.ProviderType = iptSQLServerCompact;
        s.sServer.clear();
        s.sDatabase = Value(list, "Database");
        s.Options.insert(QStringLiteral("Provider"), QStringLiteral("prCompact"));
        s.sPassword = Value(list, "Password");
        // Present keys count even with an empty value.
        if (IndexOfName(list, QStringLiteral("FlushInterval")) >= 0)
            s.Options.insert(QStringLiteral("CompactFlushInterval"), Value(list, "FlushInterval"));
        if (IndexOfName(list, QStringLiteral("MaxBufferSize")) >= 0)
            s.Options.insert(QStringLiteral("CompactMaxBufferSize"), Value(list, "MaxBufferSize"));
        if (IndexOfName(list, QStringLiteral("MaxDatabaseSize")) >= 0) {
            const QString sSize = Value(list, "MaxDatabaseSize");
            s.Options.insert(QStringLiteral("CompactMaxDatabaseSize"), sSize);
            // One definition value sets both limits: MaxDatabaseSize=256 stores "256" for the
            // database and for its temporary file.
            s.Options.insert(QStringLiteral("CompactTempFileMaxSize"), sSize);
        }
    } else {
        s.sServer = Value(list, "ServerName");
        // There is no default port here: without one nPort keeps its value, 0 in fresh settings.
        if (!Value(list, "Port").isEmpty())
            s.nPort = DefinitionStrToInt(Value(list, "Port"));
        s.sDatabase = Value(list, "Database");
        // Only "OS" selects Windows authentication; an empty or different value means server
        // authentication.
        s.Options.insert(QStringLiteral("Authentication"),
            SameText(Value(list, "Authentication"), "OS") ? QStringLiteral("auWindows") : QStringLiteral("auServer"));
        // Either condition alone gives prDirect. With bDirectConnection false, version 11 gives
        // prAuto and version -1 gives prDirect.
        s.Options.insert(QStringLiteral("Provider"),
            bDirectConnection || nNativeClientVersion < 0 ? QStringLiteral("prDirect") : QStringLiteral("prAuto"));
        if (IsTrue(list, "Encrypt"))
            s.Options.insert(QStringLiteral("Encrypt"), kTrue);
        if (IsTrue(list, "TrustServerCertificate"))
            s.Options.insert(QStringLiteral("TrustServerCertificate"), kTrue);
        if (!Value(list, "PacketSize").isEmpty())
            s.Options.insert(QStringLiteral("PacketSize"), Value(list, "PacketSize"));
        s.sUserName = Value(list, "UserName");
        s.sPassword = Value(list, "Password");
    }
    s.Options.insert(QStringLiteral("ConnectionTimeout"), kTimeout15);
}

void ApplyConnectionString_MySQL(
    TNativeConnectSettings &s, const QStringList &list, bool bMetaConnection, bool bTextAsString)
{
    s.sProviderName = QStringLiteral("MySQL");
    SetCommon(s, list);
    s.nPort = PortOrDefault(list, 3306);
    if (!Value(list, "Charset").isEmpty())
        s.Options.insert(QStringLiteral("Charset"), Value(list, "Charset"));
    // The text is stored as it stands, even when empty, so this option exists after every call.
    s.Options.insert(
        QStringLiteral("UseUnicode"), Value(list, bMetaConnection ? "UseUnicodeMetaData" : "UseUnicode"));
    s.bEnableFMTBCD = true;
    SetIPv6(s, list);
    if (IsTrue(list, "Compress"))
        s.Options.insert(QStringLiteral("Compress"), kTrue);

    const QString sEnableSsl = Value(list, "EnableSSL");
    // EnableSSL decides whenever it has a value; without it, naming a CA file is enough to turn
    // TLS on. So SSLCACert=ca.pem alone uses TLS, but adding EnableSSL=False does not.
    const bool bSsl = sEnableSsl.isEmpty() ? !Value(list, "SSLCACert").isEmpty() : SameText(sEnableSsl, "TRUE");
    if (bSsl) {
        s.Options.insert(QStringLiteral("Protocol"), QStringLiteral("mpSSL"));
        // Read only with TLS on, so a malformed SSL switch raises only then, and otherwise Ssl is
        // left unset.
        s.Ssl = ReadSslSetup(list);
    }
    s.Options.insert(QStringLiteral("ConnectionTimeout"), kTimeout15);
    s.bTextAsString = bTextAsString;
}

void ApplyConnectionString_Interbase(TNativeConnectSettings &s, const QStringList &list)
{
    s.sProviderName = QStringLiteral("InterBase");
    SetCommon(s, list);
    s.nPort = PortOrDefault(list, 3050);
    // This is the default for a definition without a character set; the check on Charset below may
    // replace it.
    s.Options.insert(QStringLiteral("UseUnicode"), kTrue);
    if (!Value(list, "ClientLibrary").isEmpty())
        s.Options.insert(QStringLiteral("ClientLibrary"), Value(list, "ClientLibrary"));
    const QString sCharset = Value(list, "Charset");
    if (!sCharset.isEmpty()) {
        s.Options.insert(QStringLiteral("Charset"), sCharset);
        const QString sUpper = sCharset.toUpper();
        // "utf8" and "UNICODE_FSS" keep Unicode on, while "WIN1252" overwrites the option with
        // False.
        if (!sUpper.contains(QLatin1String("UTF")) && !sUpper.contains(QLatin1String("UNICODE")))
            s.Options.insert(QStringLiteral("UseUnicode"), kFalse);
    }
}

void ApplyConnectionString_Access(TNativeConnectSettings &s, const QStringList &list)
{
    s.sProviderName = QStringLiteral("Access");
    s.sDatabase = Value(list, "Database");
    s.sUserName = Value(list, "UserName");
    s.sPassword = Value(list, "Password");
    s.Options.insert(QStringLiteral("UseUnicode"), kTrue);
    s.Options.insert(QStringLiteral("ConnectionTimeout"), kTimeout15);
}

void ApplyConnectionString_MongoDB(TNativeConnectSettings &s, const QStringList &list)
{
    s.sProviderName = QStringLiteral("MongoDB");
    SetCommon(s, list);
    // Required: an empty port is as wrong as a non-numeric one.
    s.nPort = DefinitionStrToInt(Value(list, "Port"));
    s.Options.insert(QStringLiteral("UseUnicode"), kTrue);
    // Both client libraries are given as full paths in the program directory, so the system's
    // search path does not choose them.
    const QDir programDir(GetProgramDirectory());
    s.Options.insert(QStringLiteral("ClientLibrary"), programDir.filePath(QStringLiteral("libmongoc-1.0.so")));
    s.Options.insert(QStringLiteral("BSONLibrary"), programDir.filePath(QStringLiteral("libbson-1.0.so")));
    // Stored even when empty, so HasOption is true for both and only the text shows whether one
    // was given.
    s.Options.insert(QStringLiteral("AdditionalServers"), Value(list, "AdditionalServers"));
    s.Options.insert(QStringLiteral("ConnectionOptions"), Value(list, "ConnectionOptions"));
}

void ApplyConnectionString_ODBC(TNativeConnectSettings &s, const QStringList &list)
{
    s.sProviderName = QStringLiteral("ODBC");
    // The data source name takes the place of the server; no host, port or database is read.
    s.sServer = Value(list, "DSN");
    s.sUserName = Value(list, "UserName");
    s.sPassword = Value(list, "Password");
    s.Options.insert(QStringLiteral("UseUnicode"), kTrue);
    s.Options.insert(QStringLiteral("ConnectionTimeout"), kTimeout15);
}

// The negative answer makes ApplyConnectionString_SQLServer choose prDirect even when
// bDirectConnection is false.
int GetSQLServerNativeClientVersion() { return -1; }

void ApplyTypeHook(const std::function<void(const QString &, TFieldDef &)> &Hook, const QString &sServerTypeName,
    TFieldDef &Def)
{
    if (!Hook)
        return;
    // The hook works on a copy, so a refused change leaves Def exactly as it was, including other
    // members the hook altered.
    TFieldDef changed = Def;
    Hook(sServerTypeName, changed);
    // All or nothing: the readers fetch values by kind, so a definition of another kind would no
    // longer match what they deliver.
    if (ValueKindOf(changed.nDataType) == ValueKindOf(Def.nDataType))
        Def = changed;
}

// Holds only the map's entries; fields such as sServer, sUserName and sPassword are not part of
// the list.
TConnectionPropertyList TNativeConnectSettings::OptionList() const
{
    TConnectionPropertyList options;
    for (auto it = Options.cbegin(); it != Options.cend(); ++it)
        options.append({ it.key(), it.value() });
    return options;
}
