/*
 * Holds the state of a MySQL definition and converts it from and to two forms of connection
 * string. LoadDefinition picks the form from the stored type and remembers it in m_bIsDBX, which
 * MakeConnectionString follows, so a definition is written in the form it was read in. Changes to
 * login or tunnel fields clear the database box, and TakeDatabaseListRebuild tells when its list
 * has to be fetched again. The server checks are returned as functions that capture nothing and
 * work only on the connection and result they are given, so they can run on a worker thread.
 */
#include "dbadmin/dialogs/MySqlDefinition.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/KqExConnection.h"

TMySqlDefinition::TMySqlDefinition()
    : TDefinitionFrame({ true, true, false, true, QStringLiteral("3306") })
{
    cmbCharset.ssItems = { QStringLiteral("utf8mb4"), QStringLiteral("utf8") };
}

// ---- Handlers

void TMySqlDefinition::cmbCharsetChange()
{
    // No character set counts as Unicode. Otherwise the first three letters decide in any case:
    // "UTF8" and "utf8mb4" tick both boxes, "sjis" clears them.
    const bool bUnicode = cmbCharset.sText.isEmpty() || cmbCharset.sText.left(3).compare(QLatin1String("utf"), Qt::CaseInsensitive) == 0;
    ckUseUnicode.bChecked = bUnicode;
    ckUseUnicodeMetaData.bChecked = bUnicode;
}

void TMySqlDefinition::ckUseSSHClick()
{
    // The base runs first, so that the label below copies the group's state after the click.
    TDefinitionFrame::ckUseSSHClick();
    // The label keeps the state of the whole group here.
    lbSSHLocalport.bEnabled = gbSSH.bEnabled;
    // As with a changed SSH host, port or user, the box is cleared but the rebuild flag stays as
    // it was.
    cmbDatabase.Clear();
}

void TMySqlDefinition::DatabaseTriggered(bool bRebuild)
{
    // False leaves a rebuild that is already due in place; this method can only raise the flag.
    cmbDatabase.Clear();
    if (bRebuild)
        m_bRebuildDatabaseList = true;
}

bool TMySqlDefinition::TakeDatabaseListRebuild()
{
    // With host or user still empty the flag stays set, so the next entry into the box asks again.
    if (!m_bRebuildDatabaseList || txHostname.sText.isEmpty() || txUserName.sText.isEmpty())
        return false;
    // Dropped before the fetch has run: a failed fetch is not repeated until host, port, user or
    // password changes and raises the flag again.
    m_bRebuildDatabaseList = false;
    return true;
}

// ---- Loading

void TMySqlDefinition::SetDefaults()
{
    txHostname.sText = QStringLiteral("localhost");
    txPort.sText = QStringLiteral("3306");
    cmbDatabase.sText = QStringLiteral("mysql");
    txUserName.sText = QStringLiteral("root");
    txPassword.sText.clear();
    ckSavePassword.bChecked = false;
    ckUseIPv6.bChecked = false;
    ckCompress.bChecked = false;
    cmbCharset.sText.clear();
    m_Color = clNone;
    txDescription.sText.clear();
    // Set directly, as cmbCharsetChange is not called here; the values match its rule for the
    // empty character set above.
    ckUseUnicode.bChecked = true;
    ckUseUnicodeMetaData.bChecked = true;
}

void TMySqlDefinition::LoadDefinition(const QStringList &List)
{
    const auto value = [&List](const char *pKey) { return ValueOfName(List, QString::fromLatin1(pKey)); };
    // Everything but the exact text "Internal", a missing type included, is read as the legacy
    // form.
    m_bIsDBX = value("__ConnectionType") != QLatin1String("Internal");
    if (m_bIsDBX) {
        // The legacy form keeps host and port in one value; JoinHostName puts them together again
        // on writing.
        SplitHostName(value("HostName"), txHostname.sText, txPort.sText);
        cmbDatabase.sText = value("Database");
        txUserName.sText = value("User_Name");
        txPassword.sText = value("Password");
        // Shown, though the legacy writer does not write it back.
        cmbCharset.sText = value("Charset");
        // Sets both Unicode boxes by rule, so it has to come before the stored switches are read
        // below.
        cmbCharsetChange();
        ckSavePassword.bChecked = IsTrue(value("__SavePassword"));
        ckUseIPv6.bChecked = value("IPVersion") == QLatin1String("v6");
        ckUseUnicode.bChecked = IsTrue(value("UseUnicode"));
        ckUseUnicodeMetaData.bChecked = IsTrue(value("__UseUnicodeMetaData"));
        // Only the TLS paths are read here; the TLS switch, the certificate checks, compression
        // and the production, colour and description rows are left as they are.
        m_SSL.LoadPaths(List);
    } else {
        txHostname.sText = value("ServerName");
        txPort.sText = value("Port");
        cmbDatabase.sText = value("Database");
        txUserName.sText = value("UserName");
        txPassword.sText = value("Password");
        cmbCharset.sText = value("Charset");
        cmbCharsetChange();
        ckSavePassword.bChecked = IsTrue(value("SavePassword"));
        // Any letter case counts here, while the legacy branch accepts only "v6".
        ckUseIPv6.bChecked = value("IPVersion").compare(QLatin1String("v6"), Qt::CaseInsensitive) == 0;
        ckCompress.bChecked = IsTrue(value("Compress"));
        LoadProductionColorDescription(List);
        // Stored values win over the character set's rule.
        ckUseUnicode.bChecked = IsTrue(value("UseUnicode"));
        ckUseUnicodeMetaData.bChecked = IsTrue(value("UseUnicodeMetaData"));
        // Without the key, a stored CA certificate path means TLS is on. An explicit
        // EnableSSL=False wins over such a path.
        ckEnableSSL.bChecked = IndexOfName(List, QStringLiteral("EnableSSL")) >= 0 ? IsTrue(value("EnableSSL"))
                                                                                   : !value("SSLCACert").isEmpty();
        m_SSL.LoadPaths(List);
        m_SSL.LoadChecks(List);
        LoadOTPCommand(List);
    }
    LoadSSH(List);
}

// ---- Writing

QString TMySqlDefinition::MakeConnectionString(bool bForcePassword) const
{
    return m_bIsDBX ? MakeConnectionString_dbExpress(bForcePassword) : MakeConnectionString_Internal(bForcePassword);
}

QString TMySqlDefinition::MakeConnectionString_Internal(bool bForcePassword) const
{
    QStringList list;
    Put(list, QStringLiteral("__ConnectionType"), QStringLiteral("Internal"));
    Put(list, QStringLiteral("ProviderName"), QStringLiteral("MySQL"));
    Put(list, QStringLiteral("SavePassword"), BoolText(ckSavePassword.bChecked));
    if (ckUseIPv6.bChecked)
        Put(list, QStringLiteral("IPVersion"), QStringLiteral("v6"));
    Put(list, QStringLiteral("UseUnicodeMetaData"), BoolText(ckUseUnicodeMetaData.bChecked));
    Put(list, QStringLiteral("ServerName"), txHostname.sText);
    Put(list, QStringLiteral("Port"), txPort.sText);
    Put(list, QStringLiteral("Database"), cmbDatabase.sText);
    Put(list, QStringLiteral("UserName"), txUserName.sText);
    // The password goes in when it may be saved or when the caller demands it; SavePassword above
    // still tells the box's real state.
    if (ckSavePassword.bChecked || bForcePassword)
        Put(list, QStringLiteral("Password"), txPassword.sText);
    Put(list, QStringLiteral("UseUnicode"), BoolText(ckUseUnicode.bChecked));
    Put(list, QStringLiteral("Charset"), cmbCharset.sText);
    if (ckCompress.bChecked)
        Put(list, QStringLiteral("Compress"), QStringLiteral("True"));
    WriteProductionColorDescription(list);
    // Written also when off: without the key, loading would switch TLS on for a definition that
    // has a CA certificate path.
    Put(list, QStringLiteral("EnableSSL"), BoolText(ckEnableSSL.bChecked));
    m_SSL.WritePaths(list);
    m_SSL.WriteChecks(list);
    Put(list, QStringLiteral("OTPCommand"), txOTPCommand.sText);
    WriteSSH(list, txHostname.sText, txPort.sText, bForcePassword);
    return StringsToConnectionString(list);
}

QString TMySqlDefinition::MakeConnectionString_dbExpress(bool bForcePassword) const
{
    QStringList list;
    Put(list, QStringLiteral("__ConnectionType"), QStringLiteral("dbExpress"));
    // Always the direct driver, also for a definition of the embedded one.
    Put(list, QStringLiteral("__DriverName"), QStringLiteral("DevartMySQLDirect"));
    Put(list, QStringLiteral("__SavePassword"), BoolText(ckSavePassword.bChecked));
    Put(list, QStringLiteral("__UseUnicodeMetaData"), BoolText(ckUseUnicodeMetaData.bChecked));
    Put(list, QStringLiteral("HostName"), JoinHostName(txHostname.sText, txPort.sText));
    Put(list, QStringLiteral("Database"), cmbDatabase.sText);
    Put(list, QStringLiteral("User_Name"), txUserName.sText);
    if (ckSavePassword.bChecked || bForcePassword)
        Put(list, QStringLiteral("Password"), txPassword.sText);
    Put(list, QStringLiteral("UseUnicode"), BoolText(ckUseUnicode.bChecked));
    if (ckUseIPv6.bChecked)
        Put(list, QStringLiteral("IPVersion"), QStringLiteral("v6"));
    m_SSL.WritePaths(list);
    // The tunnel items are written with sksLegacy here, while the Internal form leaves that
    // argument at its default.
    WriteSSH(list, txHostname.sText, txPort.sText, bForcePassword, sksLegacy);
    return StringsToConnectionString(list);
}

QString TMySqlDefinition::DatabaseName() const
{
    return SSHNamePrefix() + txHostname.sText + u'/' + cmbDatabase.sText;
}

// ---- Checks on the server

TProbeWork TMySqlDefinition::TestWork() const
{
    // An empty function means no step after connecting: TDefinitionProbes skips it, and the open
    // connection alone is the successful test.
    if (!ckEnableSSL.bChecked)
        return {};
    // Runs on the worker thread of TDefinitionProbes. An exception that got out would be recorded
    // there as a failed step, hence the catch inside.
    return [](TKqExConnection &Connection, TProbeResult &Result) {
        // Without the cipher the test still succeeded.
        try {
            const std::unique_ptr<TDataSet> data = Connection.CreateResultSet(QStringLiteral("show status like 'Ssl_cipher'"));
            if (data && !data->Eof())
                if (const TField *pValue = data->FieldByName(QStringLiteral("Value")))
                    Result.ssValues << pValue->AsString();
        } catch (const std::exception &) {
            // Leaves an empty list, which TestSuccessText shows as plain success.
            Result.ssValues.clear();
        }
    };
}

QString TMySqlDefinition::TestSuccessText(const TProbeResult &Result) const
{
    // value(0) gives an empty string for an empty list, so no check of the size is needed.
    const QString sCipher = Result.ssValues.value(0);
    if (sCipher.isEmpty())
        return TDefinitionFrame::TestSuccessText(Result);
    return TDefinitionFrame::TestSuccessText(Result) + QStringLiteral("\r\rSSL Cipher : ") + sCipher;
}

// Catches nothing, unlike TestWork: without the list the step has no result, so the error goes to
// the worker, which reports it as the step's failure.
TProbeWork TMySqlDefinition::DatabaseListWork()
{
    return [](TKqExConnection &Connection, TProbeResult &Result) {
        const std::unique_ptr<TDataSet> data = Connection.CreateResultSet(QStringLiteral("show databases"));
        // One row per database, with the name in the first column. A null data set ends the loop
        // at once and leaves the list empty.
        for (; data && !data->Eof(); data->Next())
            Result.ssValues << data->Fields(0)->AsString();
    };
}
