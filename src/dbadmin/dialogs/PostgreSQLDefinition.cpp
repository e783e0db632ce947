/*
 * Converts between the state of a PostgreSQL or Redshift dialog and its connection string.
 * LoadDefinition recognises the Internal or the dbExpress form and records it in m_bIsDBX, which
 * later makes MakeConnectionString write the same form. The Internal form carries everything the
 * dialog holds, while the dbExpress form leaves out the database type, the encoding settings and
 * the initial schema, among others. Choosing a database type also adjusts a default port, so
 * loading sets the port before the type. Several lists are stored by position, so their item order
 * matters to both readers and writers.
 */
#include "dbadmin/dialogs/PostgreSQLDefinition.h"

#include "db/connection/ConnectionString.h"

namespace {

// The two default ports also serve as marks: the type handlers replace a port only when it is the
// other type's default, or, for Redshift, when it is empty.
const QString kPort = QStringLiteral("5432");
const QString kRedshiftPort = QStringLiteral("5439");

} // namespace

TPostgreSQLDefinition::TPostgreSQLDefinition()
    : TDefinitionFrame({ true, true, true, true, kPort })
{
    // The position carries the meaning: item 0 is protocol 2.0 and item 1 is 3.0. The readers and
    // writers use these indexes, not the captions.
    cmbProtocolVersion.ssItems
        = { QStringLiteral("2.0  (PostgreSQL 6.4～PostgreSQL 7.3)"), QStringLiteral("3.0  (PostgreSQL 7.4～)") };
    cmbProtocolVersion.nItemIndex = 1;
    rbDBTypePostgreSQL.bChecked = true;
    // The items must stay in the order of SSLModeValues, because the selected index is used to
    // look up the stored word there.
    cmbSSLMode.ssItems = { QStringLiteral("無効 (SSLを使用しない)"), QStringLiteral("考慮 (SSL未使用接続を優先)"),
        QStringLiteral("優先 (SSL接続を優先)"), QStringLiteral("必須 (SSL接続できない場合はエラーとする)") };
    cmbSSLMode.nItemIndex = 0;
    // Encodings are stored by their text, so the order is free except for the empty first item,
    // which is the preselected one and means that no encoding is forced.
    cmbForceEncoding.ssItems = { QString(), QStringLiteral("SJIS"), QStringLiteral("EUC-JP"), QStringLiteral("UTF8"),
        QStringLiteral("BIG5"), QStringLiteral("EUC_CN"), QStringLiteral("EUC_KR"), QStringLiteral("GB18030"),
        QStringLiteral("GBK"), QStringLiteral("ISO_8859_5"), QStringLiteral("ISO_8859_6"), QStringLiteral("ISO_8859_7"),
        QStringLiteral("ISO_8859_8"), QStringLiteral("JOHAB"), QStringLiteral("KOI8R"), QStringLiteral("KOI8U"),
        QStringLiteral("LATIN1"), QStringLiteral("LATIN2"), QStringLiteral("LATIN3"), QStringLiteral("LATIN4"),
        QStringLiteral("LATIN5"), QStringLiteral("LATIN6"), QStringLiteral("LATIN7"), QStringLiteral("LATIN8"),
        QStringLiteral("LATIN9"), QStringLiteral("LATIN10"), QStringLiteral("UHC"), QStringLiteral("WIN866"),
        QStringLiteral("WIN874"), QStringLiteral("WIN1250"), QStringLiteral("WIN1251"), QStringLiteral("WIN1252"),
        QStringLiteral("WIN1256"), QStringLiteral("WIN1258") };
    cmbForceEncoding.nItemIndex = 0;
}

const QStringList &TPostgreSQLDefinition::SSLModeValues()
{
    // Built once, on the first call. The position links each word to its caption in cmbSSLMode:
    // index 3 is "Require" and the caption for a mandatory SSL connection.
    static const QStringList values
        = { QStringLiteral("Disable"), QStringLiteral("Allow"), QStringLiteral("Prefer"), QStringLiteral("Require") };
    return values;
}

// ---- Handlers

void TPostgreSQLDefinition::ChooseDBTypePostgreSQL()
{
    if (rbDBTypePostgreSQL.bChecked)
        return;
    // Both states are set before the handler runs. The early return above means that choosing the
    // current type again leaves the port as it is.
    rbDBTypePostgreSQL.bChecked = true;
    rbDBTypeRedshift.bChecked = false;
    rbDBTypePostgreSQLClick();
}

void TPostgreSQLDefinition::ChooseDBTypeRedshift()
{
    if (rbDBTypeRedshift.bChecked)
        return;
    rbDBTypeRedshift.bChecked = true;
    rbDBTypePostgreSQL.bChecked = false;
    rbDBTypeRedshiftClick();
}

void TPostgreSQLDefinition::rbDBTypePostgreSQLClick()
{
    // Port 5439 goes back to 5432, but a port the user typed, such as 6000, stays.
    if (txPort.sText == kRedshiftPort)
        txPort.sText = kPort;
    cmbProtocolVersion.bEnabled = true;
    cmbForceEncoding.bEnabled = true;
    ckLooseEncoding.bEnabled = true;
}

void TPostgreSQLDefinition::rbDBTypeRedshiftClick()
{
    // An empty box is filled as well, so a switch to Redshift gives 5439 for both "" and 5432 and
    // keeps any other port.
    if (txPort.sText.isEmpty() || txPort.sText == kPort)
        txPort.sText = kRedshiftPort;
    // Disabled, they still write their keys.
    cmbProtocolVersion.bEnabled = false;
    cmbForceEncoding.bEnabled = false;
    ckLooseEncoding.bEnabled = false;
}

// ---- Loading

void TPostgreSQLDefinition::SetDefaults()
{
    // The type comes first because its handler may change the port and enables the boxes Redshift
    // disables; the port is then set to 5432 in any case.
    ChooseDBTypePostgreSQL();
    txHostname.sText = QStringLiteral("localhost");
    txPort.sText = kPort;
    txDatabase.sText = QStringLiteral("postgres");
    txUserName.sText = QStringLiteral("postgres");
    txPassword.sText.clear();
    ckSavePassword.bChecked = false;
    cmbProtocolVersion.nItemIndex = 1;
    ckUseIPv6.bChecked = false;
    m_Color = clNone;
    txDescription.sText.clear();
    cmbSSLMode.nItemIndex = 0;
}

void TPostgreSQLDefinition::LoadSSLMode(const QStringList &List)
{
    // Compared in upper case; anything else is the first item.
    const QString sMode = ValueOfName(List, QStringLiteral("SSLMode")).toUpper();
    int nItem = 0;
    // "require" and "Require" both give index 3. The words differ from each other, so at most one
    // item matches.
    for (int i = 0; i < SSLModeValues().size(); ++i) {
        if (SSLModeValues().at(i).toUpper() == sMode)
            nItem = i;
    }
    cmbSSLMode.nItemIndex = nItem;
    // The certificate paths are loaded here for both forms. The SSL checks exist in the Internal
    // form only and are loaded by LoadDefinition.
    m_SSL.LoadPaths(List);
}

void TPostgreSQLDefinition::LoadDefinition(const QStringList &List)
{
    const bool bIPv6
        = ValueOfName(List, QStringLiteral("IPVersion")).compare(QLatin1String("v6"), Qt::CaseInsensitive) == 0;
    // Letter case does not matter here; any text other than "Internal" selects the dbExpress
    // reader. The result also decides which form is written later.
    m_bIsDBX
        = ValueOfName(List, QStringLiteral("__ConnectionType")).compare(QLatin1String("Internal"), Qt::CaseInsensitive)
        != 0;
    if (m_bIsDBX) {
        // The legacy form keeps host and port in one item, so a single call fills both boxes.
        // JoinHostName builds that item when writing.
        SplitHostName(ValueOfName(List, QStringLiteral("HostName")), txHostname.sText, txPort.sText);
        txDatabase.sText = ValueOfName(List, QStringLiteral("Database"));
        txUserName.sText = ValueOfName(List, QStringLiteral("User_Name"));
        txPassword.sText = ValueOfName(List, QStringLiteral("Password"));
        ckSavePassword.bChecked = IsTrue(ValueOfName(List, QStringLiteral("__SavePassword")));
        // Only the exact text "pv20" selects protocol 2.0; anything else, an absent item included,
        // is read as 3.0. The Internal form follows the same rule with "20".
        cmbProtocolVersion.nItemIndex
            = ValueOfName(List, QStringLiteral("ProtocolVersion")) == QLatin1String("pv20") ? 0 : 1;
        ckUseIPv6.bChecked = bIPv6;
        LoadSSLMode(List);
    } else {
        txHostname.sText = ValueOfName(List, QStringLiteral("ServerName"));
        txPort.sText = ValueOfName(List, QStringLiteral("Port"));
        txDatabase.sText = ValueOfName(List, QStringLiteral("Database"));
        txUserName.sText = ValueOfName(List, QStringLiteral("UserName"));
        txPassword.sText = ValueOfName(List, QStringLiteral("Password"));
        ckSavePassword.bChecked = IsTrue(ValueOfName(List, QStringLiteral("SavePassword")));
        // The port is set first, so the Redshift rule sees it.
        const QString sDBType = ValueOfName(List, QStringLiteral("DBType"));
        // A DBType that is neither name leaves the current type as it is. When the type changes to
        // Redshift here, an empty Port becomes 5439.
        if (sDBType.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
            ChooseDBTypePostgreSQL();
        else if (sDBType.compare(QLatin1String("Redshift"), Qt::CaseInsensitive) == 0)
            ChooseDBTypeRedshift();
        cmbProtocolVersion.nItemIndex
            = ValueOfName(List, QStringLiteral("ProtocolVersion")) == QLatin1String("20") ? 0 : 1;
        ckUseIPv6.bChecked = bIPv6;
        LoadProductionColorDescription(List);
        LoadSSLMode(List);
        m_SSL.LoadChecks(List);
        // Without the key the box keeps its content, unlike the plain assignments above, which
        // overwrite their boxes.
        if (IndexOfName(List, QStringLiteral("InitialSchemaName")) >= 0)
            cmbInitialSchemaName.sText = ValueOfName(List, QStringLiteral("InitialSchemaName"));
        const QString sEncoding = ValueOfName(List, QStringLiteral("ForceEncoding"));
        // Starts from no selection, so an encoding that is not in the list does not leave the
        // previous one selected. An empty value matches the empty item 0.
        cmbForceEncoding.nItemIndex = -1;
        for (int i = 0; i < cmbForceEncoding.ssItems.size(); ++i) {
            if (cmbForceEncoding.ssItems.at(i).compare(sEncoding, Qt::CaseInsensitive) == 0) {
                cmbForceEncoding.nItemIndex = i;
                break;
            }
        }
        // Exact match with the one spelling the writer uses. The writer leaves the key out when
        // the box is clear, so its absence reads as unchecked.
        ckLooseEncoding.bChecked = ValueOfName(List, QStringLiteral("LooseEncoding")) == QLatin1String("True");
        LoadOTPCommand(List);
    }
    // Both forms can carry a tunnel, so this runs after either branch.
    LoadSSH(List);
}

// ---- Writing

QString TPostgreSQLDefinition::MakeConnectionString(bool bForcePassword) const
{
    return m_bIsDBX ? MakeConnectionString_dbExpress(bForcePassword) : MakeConnectionString_Internal(bForcePassword);
}

QString TPostgreSQLDefinition::MakeConnectionString_Internal(bool bForcePassword) const
{
    QStringList list;
    // The shared helper writes the server and login part; what follows is particular to
    // PostgreSQL.
    WriteServerLogin(
        list, QStringLiteral("PostgreSQL"), txHostname, txPort, txDatabase.sText, txUserName, bForcePassword);
    Put(list, QStringLiteral("DBType"),
        rbDBTypeRedshift.bChecked ? QStringLiteral("Redshift") : QStringLiteral("PostgreSQL"));
    // Any index other than 1, including no selection, is written as "20".
    Put(list, QStringLiteral("ProtocolVersion"),
        cmbProtocolVersion.nItemIndex == 1 ? QStringLiteral("30") : QStringLiteral("20"));
    if (ckUseIPv6.bChecked)
        Put(list, QStringLiteral("IPVersion"), QStringLiteral("v6"));
    WriteProductionColorDescription(list);
    // The fallback covers an index outside the list: with nothing selected, -1 gives "Disable"
    // instead of an empty value.
    Put(list, QStringLiteral("SSLMode"), SSLModeValues().value(cmbSSLMode.nItemIndex, SSLModeValues().first()));
    m_SSL.WritePaths(list);
    m_SSL.WriteChecks(list);
    Put(list, QStringLiteral("OTPCommand"), txOTPCommand.sText);
    WriteSSH(list, txHostname.sText, txPort.sText, bForcePassword);
    Put(list, QStringLiteral("InitialSchemaName"), cmbInitialSchemaName.sText);
    // With nothing selected the index is -1 and value() returns an empty string, the same text as
    // item 0.
    Put(list, QStringLiteral("ForceEncoding"), cmbForceEncoding.ssItems.value(cmbForceEncoding.nItemIndex));
    if (ckLooseEncoding.bChecked)
        Put(list, QStringLiteral("LooseEncoding"), QStringLiteral("True"));
    return StringsToConnectionString(list);
}

QString TPostgreSQLDefinition::MakeConnectionString_dbExpress(bool bForcePassword) const
{
    QStringList list;
    Put(list, QStringLiteral("__ConnectionType"), QStringLiteral("dbExpress"));
    Put(list, QStringLiteral("__DriverName"), QStringLiteral("DevartPostgreSQL"));
    Put(list, QStringLiteral("__SavePassword"), BoolText(ckSavePassword.bChecked));
    Put(list, QStringLiteral("HostName"), JoinHostName(txHostname.sText, txPort.sText));
    Put(list, QStringLiteral("Database"), txDatabase.sText);
    Put(list, QStringLiteral("User_Name"), txUserName.sText);
    // The password is written when it is to be saved or when the caller forces it; __SavePassword
    // above keeps the user's choice either way.
    if (ckSavePassword.bChecked || bForcePassword)
        Put(list, QStringLiteral("Password"), txPassword.sText);
    if (cmbProtocolVersion.nItemIndex == 1) {
        Put(list, QStringLiteral("ProtocolVersion"), QStringLiteral("pv30"));
    } else {
        // Protocol 2.0 also switches Unicode off for data and metadata. Both items follow from the
        // protocol alone, so LoadDefinition does not read them back.
        Put(list, QStringLiteral("ProtocolVersion"), QStringLiteral("pv20"));
        Put(list, QStringLiteral("UseUnicode"), QStringLiteral("False"));
        Put(list, QStringLiteral("__UseUnicodeMetaData"), QStringLiteral("False"));
    }
    if (ckUseIPv6.bChecked)
        Put(list, QStringLiteral("IPVersion"), QStringLiteral("v6"));
    Put(list, QStringLiteral("SSLMode"), SSLModeValues().value(cmbSSLMode.nItemIndex, SSLModeValues().first()));
    // Only the paths go into this form. LoadDefinition accordingly skips LoadChecks when it reads
    // one.
    m_SSL.WritePaths(list);
    WriteSSH(list, txHostname.sText, txPort.sText, bForcePassword, sksLegacyWithSavePassword);
    return StringsToConnectionString(list);
}

QString TPostgreSQLDefinition::DatabaseName() const
{
    // The port is not part of the name: the defaults without a tunnel give "localhost/postgres".
    return SSHNamePrefix() + txHostname.sText + u'/' + txDatabase.sText;
}

// ---- Checks on the server

TProbeWork TPostgreSQLDefinition::TestWork() const
{
    // The statement stops where the schema name belongs, and SchemaStep adds it. Names without a
    // schema are then looked up in that schema for the session.
    return SchemaStep(QStringLiteral("SET search_path TO "));
}

TProbeWork TPostgreSQLDefinition::InitialSchemaListWork() const
{
    return SchemaListWork();
}
