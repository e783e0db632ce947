/*
 * Rewrites connection definition texts into the form another provider reads. Apart from the ADO
 * conversion, which only strips leading lines, each one parses its text into a TDefinition, looks
 * items up by name and collects the results in a TOutput, whose lines become the new text in the
 * order they were added. ConvertDbExpressDefinition picks one of four converters by driver name;
 * each of these checks the definition again and answers an empty string when it is not its own.
 * Nothing is kept between calls.
 */
#include "db/connection/DefinitionConversion.h"

#include "core/DelimitedText.h"
#include "db/connection/ConnectionString.h"

#include <QStringList>

namespace {

// Parses the text once and keeps its name=value lines for lookups. The caller chooses the reader:
// bLegacy splits plainly at ";", otherwise the connection string parser does the work.
class TDefinition
{
public:
    // Old-style definitions are read as plain delimited text.
    TDefinition(const QString &sText, bool bLegacy)
        : m_ssLines(bLegacy ? ReadDelimitedText(sText, u';', true) : Split(sText))
    {
    }

    QString Value(const QString &sName) const { return ValueOfName(m_ssLines, sName); }
    const QStringList &Lines() const { return m_ssLines; }

private:
    static QStringList Split(const QString &sText)
    {
        QStringList lines;
        ConnectionStringToStrings(sText, lines);
        return lines;
    }

    QStringList m_ssLines;
};

// Collects name=value lines, leaving out empty values.
class TOutput
{
public:
    void Add(const QString &sName, const QString &sValue)
    {
        // Dropping empty values here lets the converters copy optional items without testing them
        // first. A server name without a port, for instance, simply yields no Port item.
        if (!sValue.isEmpty())
            m_ssLines << sName + u'=' + sValue;
    }
    void CopyFrom(const TDefinition &Source, const QString &sName) { Add(sName, Source.Value(sName)); }
    void CopySshItems(const TDefinition &Source)
    {
        // Takes whole lines instead of going through Add, so an item whose name starts with
        // "__SSH" keeps its name, its position among the others and even an empty value. The
        // prefix must match in case.
        for (const QString &sLine : Source.Lines()) {
            if (sLine.startsWith(QLatin1String("__SSH")))
                m_ssLines << sLine;
        }
    }
    QString Text() const { return StringsToConnectionString(m_ssLines); }
    // Items holding ";" or a double quote enclosed in quotes, as the
    // connection object reads the text again.
    QString QuotedText() const { return WriteDelimitedText(m_ssLines, u';', true); }

private:
    QStringList m_ssLines;
};

bool IsLegacy(const TDefinition &Definition, std::initializer_list<const char *> DriverNames)
{
    // Both the type and the driver name are compared exactly, case included. The type is tested
    // first, so a known driver name under another connection type is still refused.
    if (Definition.Value(QStringLiteral("__ConnectionType")) != QLatin1String("dbExpress"))
        return false;
    const QString sDriver = Definition.Value(QStringLiteral("__DriverName"));
    for (const char *sName : DriverNames) {
        if (sDriver == QLatin1String(sName))
            return true;
    }
    return false;
}

// Comes before the other items are added, so that these two lead the finished text.
void StartInternal(TOutput &Out, const QString &sProviderName)
{
    Out.Add(QStringLiteral("__ConnectionType"), QStringLiteral("Internal"));
    Out.Add(QStringLiteral("ProviderName"), sProviderName);
}

// HostName "host:port" cut at its last ":".
void SplitHostName(const QString &sHostName, QString &sHost, QString &sPort)
{
    // "db1:3307" gives host "db1" and port "3307"; "db1" has no colon and gives the whole text as
    // host with an empty port.
    const qsizetype nColon = sHostName.lastIndexOf(u':');
    sHost = nColon < 0 ? sHostName : sHostName.left(nColon);
    sPort = nColon < 0 ? QString() : sHostName.mid(nColon + 1);
}

// The head of a PostgreSQL or MySQL definition: the server from HostName,
// then database and login.
void StartServerDefinition(TOutput &Out, const TDefinition &In, const QString &sProviderName)
{
    QString sHost;
    QString sPort;
    SplitHostName(In.Value(QStringLiteral("HostName")), sHost, sPort);
    // From here the old names change to the native ones: HostName becomes ServerName and Port,
    // User_Name becomes UserName, and __SavePassword loses its prefix. Database and Password keep
    // their names.
    StartInternal(Out, sProviderName);
    Out.Add(QStringLiteral("SavePassword"), In.Value(QStringLiteral("__SavePassword")));
    Out.Add(QStringLiteral("ServerName"), sHost);
    Out.Add(QStringLiteral("Port"), sPort);
    Out.CopyFrom(In, QStringLiteral("Database"));
    Out.Add(QStringLiteral("UserName"), In.Value(QStringLiteral("User_Name")));
    Out.CopyFrom(In, QStringLiteral("Password"));
}

// Shared by the PostgreSQL and MySQL conversions. Only the metadata item is renamed, losing its
// leading "__".
void CopyUnicodeItems(TOutput &Out, const TDefinition &In)
{
    Out.CopyFrom(In, QStringLiteral("IPVersion"));
    Out.CopyFrom(In, QStringLiteral("UseUnicode"));
    Out.Add(QStringLiteral("UseUnicodeMetaData"), In.Value(QStringLiteral("__UseUnicodeMetaData")));
}

} // namespace

QString OdbcDefinitionToOleDbString(const QString &sConnectionString)
{
    const TDefinition in(sConnectionString, false);
    TOutput out;
    out.Add(QStringLiteral("Provider"), QStringLiteral("MSDASQL"));
    // Only "True", in any case, counts as saving; a different value gives False. The item is
    // therefore written either way.
    const bool bSave
        = in.Value(QStringLiteral("SavePassword")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    out.Add(QStringLiteral("Persist Security Info"), bSave ? QStringLiteral("True") : QStringLiteral("False"));
    out.Add(QStringLiteral("Data Source"), in.Value(QStringLiteral("DataSource")));
    // The login writes both quoted; the OLE DB text quotes them itself.
    out.Add(QStringLiteral("User ID"), UnquoteConnectionValue(in.Value(QStringLiteral("UserName"))));
    out.Add(QStringLiteral("Password"), UnquoteConnectionValue(in.Value(QStringLiteral("Password"))));
    return out.QuotedText();
}

QString AdoDefinitionToOleDbString(const QString &sConnectionString)
{
    QStringList lines = TDefinition(sConnectionString, false).Lines();
    // Stops at the first line without the prefix, so "__A=1;Provider=P;__B=2" becomes
    // "Provider=P;__B=2": a later "__" item stays. A definition made up of such items alone gives
    // an empty text.
    while (!lines.isEmpty() && lines.first().startsWith(QLatin1String("__")))
        lines.removeFirst();
    // The lines are joined as they stand; no quoting is added at this point.
    return lines.join(u';');
}

QString ConvertDbExpressOracle(const QString &sConnectionString)
{
    const TDefinition in(sConnectionString, true);
    if (!IsLegacy(in, { "DevartOracle", "DevartOracleDirect" }))
        return QString();
    TOutput out;
    StartInternal(out, QStringLiteral("Oracle"));
    out.Add(QStringLiteral("SavePassword"), in.Value(QStringLiteral("__SavePassword")));
    // The direct driver carries server, port and database together in the old Database item, while
    // the other one keeps a TNS name there. That is why the two branches read the same item
    // differently.
    if (in.Value(QStringLiteral("__DriverName")) == QLatin1String("DevartOracleDirect")) {
        out.Add(QStringLiteral("Direct"), QStringLiteral("True"));
        const QStringList parts = in.Value(QStringLiteral("Database")).split(u':');
        if (parts.size() >= 3) {
            // Counted from the end, so that a server name may itself hold colons: "::1:1521:orcl"
            // splits into five parts, of which the last is the database, the one before it the
            // port, and the first three are joined again to "::1".
            out.Add(QStringLiteral("ServerName"), parts.mid(0, parts.size() - 2).join(u':'));
            out.Add(QStringLiteral("Port"), parts.at(parts.size() - 2));
            out.Add(QStringLiteral("Database"), parts.last());
        } else if (parts.size() == 2) {
            // "host:orcl" names no port, so Oracle's usual listener port is filled in.
            out.Add(QStringLiteral("ServerName"), parts.at(0));
            out.Add(QStringLiteral("Port"), QStringLiteral("1521"));
            out.Add(QStringLiteral("Database"), parts.at(1));
        }
        out.CopyFrom(in, QStringLiteral("IPVersion"));
    } else {
        out.Add(QStringLiteral("Direct"), QStringLiteral("False"));
        // The role is copied in this branch only, as IPVersion is in the direct one.
        out.Add(QStringLiteral("TNSNAME"), in.Value(QStringLiteral("Database")));
        out.CopyFrom(in, QStringLiteral("RoleName"));
    }
    out.Add(QStringLiteral("UserName"), in.Value(QStringLiteral("User_Name")));
    out.CopyFrom(in, QStringLiteral("Password"));
    out.CopyFrom(in, QStringLiteral("UseUnicode"));
    out.Add(QStringLiteral("UseUnicodeMetaData"), in.Value(QStringLiteral("__UseUnicodeMetaData")));
    out.CopyFrom(in, QStringLiteral("InitialSchemaName"));
    out.CopySshItems(in);
    return out.Text();
}

QString ConvertDbExpressSQLServer(const QString &sConnectionString)
{
    const TDefinition in(sConnectionString, true);
    if (!IsLegacy(in, { "DevartSQLServer", "DevartSQLServerCompact" }))
        return QString();
    TOutput out;
    StartInternal(out, QStringLiteral("SQL Server"));
    // The Compact form gets a subtype and no server, login or authentication items; of the
    // connection itself only Database and Password are taken over.
    if (in.Value(QStringLiteral("__DriverName")) == QLatin1String("DevartSQLServerCompact")) {
        out.Add(QStringLiteral("ProviderSubType"), QStringLiteral("Compact"));
        out.Add(QStringLiteral("SavePassword"), in.Value(QStringLiteral("__SavePassword")));
        out.CopyFrom(in, QStringLiteral("Database"));
        out.CopyFrom(in, QStringLiteral("Password"));
    } else {
        out.Add(QStringLiteral("SavePassword"), in.Value(QStringLiteral("__SavePassword")));
        out.Add(QStringLiteral("ServerName"), in.Value(QStringLiteral("HostName")));
        out.CopyFrom(in, QStringLiteral("Database"));
        // "auWindows" becomes "OS" and "auServer" becomes "SQLServer"; for a different or missing
        // value no Authentication item is written.
        const QString sAuthentication = in.Value(QStringLiteral("Authentication"));
        if (sAuthentication == QLatin1String("auWindows"))
            out.Add(QStringLiteral("Authentication"), QStringLiteral("OS"));
        else if (sAuthentication == QLatin1String("auServer"))
            out.Add(QStringLiteral("Authentication"), QStringLiteral("SQLServer"));
        out.Add(QStringLiteral("UserName"), in.Value(QStringLiteral("User_Name")));
        out.CopyFrom(in, QStringLiteral("Password"));
    }
    // Both forms take the initial schema. Items starting with "__SSH" are not carried over in this
    // conversion.
    out.CopyFrom(in, QStringLiteral("InitialSchemaName"));
    return out.Text();
}

QString ConvertDbExpressPostgreSQL(const QString &sConnectionString)
{
    const TDefinition in(sConnectionString, true);
    if (!IsLegacy(in, { "DevartPostgreSQL" }))
        return QString();
    TOutput out;
    StartServerDefinition(out, in, QStringLiteral("PostgreSQL"));
    // The old enumeration names turn into bare numbers, "pv30" into "30"; an unknown value leaves
    // the item out.
    const QString sProtocol = in.Value(QStringLiteral("ProtocolVersion"));
    if (sProtocol == QLatin1String("pv20"))
        out.Add(QStringLiteral("ProtocolVersion"), QStringLiteral("20"));
    else if (sProtocol == QLatin1String("pv30"))
        out.Add(QStringLiteral("ProtocolVersion"), QStringLiteral("30"));
    CopyUnicodeItems(out, in);
    // These items have the same name in both forms, so a plain copy is enough. SSLMode is taken
    // here but not for MySQL.
    for (const char *sName : { "InitialSchemaName", "SSLMode", "SSLCACert", "SSLCert", "SSLCipherList", "SSLKey" })
        out.CopyFrom(in, QLatin1String(sName));
    out.CopySshItems(in);
    return out.Text();
}

QString ConvertDbExpressMySQL(const QString &sConnectionString)
{
    const TDefinition in(sConnectionString, true);
    if (!IsLegacy(in, { "DevartMySQLDirect" }))
        return QString();
    TOutput out;
    StartServerDefinition(out, in, QStringLiteral("MySQL"));
    CopyUnicodeItems(out, in);
    for (const char *sName : { "SSLCACert", "SSLCert", "SSLCipherList", "SSLKey", "InitialSchemaName" })
        out.CopyFrom(in, QLatin1String(sName));
    out.CopySshItems(in);
    return out.Text();
}

QString ConvertDbExpressDefinition(const QString &sConnectionString)
{
    // Only the driver name is looked at here. The converter chosen parses the text again and
    // checks __ConnectionType itself, so a matching driver under another type still ends in an
    // empty result.
    const QString sDriver = TDefinition(sConnectionString, true).Value(QStringLiteral("__DriverName"));
    if (sDriver == QLatin1String("DevartOracle") || sDriver == QLatin1String("DevartOracleDirect"))
        return ConvertDbExpressOracle(sConnectionString);
    if (sDriver == QLatin1String("DevartSQLServer") || sDriver == QLatin1String("DevartSQLServerCompact"))
        return ConvertDbExpressSQLServer(sConnectionString);
    if (sDriver == QLatin1String("DevartPostgreSQL"))
        return ConvertDbExpressPostgreSQL(sConnectionString);
    if (sDriver == QLatin1String("DevartMySQLDirect"))
        return ConvertDbExpressMySQL(sConnectionString);
    return QString();
}
