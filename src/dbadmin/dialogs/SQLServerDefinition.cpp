/*
 * Holds the state of the SQL Server and SQL Server Compact form and converts it to and from a
 * stored list of names and values. Loading picks the Internal or the legacy reader; both set the
 * provider and the authentication through the same methods a user's choice takes, so a change also
 * refreshes what is enabled. Writing reads the boxes back into one connection string, with or
 * without the database. The server's databases come separately: a trigger marks the list, entering
 * the box takes the mark with a generation number, and the answer has to bring that number back to
 * be accepted.
 */
#include "dbadmin/dialogs/SQLServerDefinition.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/NativeConnectSettings.h"
#include "settings/KqOption.h"

#include <algorithm>

namespace {

const QString kServerProvider = QStringLiteral("SQL Server");

// A stored number, or the box's value when the text is none.
int StoredInt(const QStringList &List, const QString &sKey, int nDefault)
{
    // A missing name, an empty value or text such as "4k" fails toInt and gives nDefault, while "
    // 8192 " is trimmed and gives 8192. Callers pass the box's present value, so a definition
    // without the name leaves the box as it is.
    bool bOk = false;
    const int nValue = ValueOfName(List, sKey).trimmed().toInt(&bOk);
    return bOk ? nValue : nDefault;
}

} // namespace

// ---- TMarkedServerList

void TMarkedServerList::Mark()
{
    m_bMarked = true;
    // A fetch begun at generation 3 still answers with 3; once this makes it 4, EndFetch turns
    // that answer down.
    ++m_nGeneration;
}

bool TMarkedServerList::TakeMark(bool bMayFetch, quint64 &nGeneration)
{
    // When bMayFetch is false the mark stays, so a later entry can still fetch once a server and a
    // login are there. nGeneration is written only when the result is true.
    if (!m_bMarked || !bMayFetch)
        return false;
    m_bMarked = false;
    nGeneration = m_nGeneration;
    return true;
}

bool TMarkedServerList::EndFetch(quint64 nGeneration, bool bSucceeded, const QStringList &ssRows)
{
    // A failed or overtaken answer leaves the old items in place. The mark is not put back, so
    // after a failure the list is asked again when a trigger calls Mark.
    if (!bSucceeded || nGeneration != m_nGeneration)
        return false;
    ssItems = ssRows;
    return true;
}

// ---- TSQLServerDefinition

TSQLServerDefinition::TSQLServerDefinition()
    : TDefinitionFrame({ false, true, false, false, QString() })
{
    cmbProvider.ssItems = { kServerProvider, QStringLiteral("SQL Server Compact Edition") };
    // The index is set directly, without SetProvider, so no handler runs here. The two compact
    // controls are therefore hidden by hand below to match item 0, the server mode.
    cmbProvider.nItemIndex = 0;
    rbWindowsAuth.bChecked = true;
    seCompactMaxDatabaseSize.nValue = 128;
    seCompactMaxBufferSize.nValue = 640;
    sePacketSize.nValue = 4096;
    txDatabaseName.bVisible = false;
    btSelectDatabaseFile.bVisible = false;
}

// ---- Handlers

void TSQLServerDefinition::SetProvider(int nItemIndex)
{
    if (cmbProvider.nItemIndex == nItemIndex)
        return;
    cmbProvider.nItemIndex = nItemIndex;
    cmbProviderChange();
}

void TSQLServerDefinition::ChooseWindowsAuth()
{
    if (rbWindowsAuth.bChecked)
        return;
    rbWindowsAuth.bChecked = true;
    // The two radio states are independent objects, so the other one has to be cleared by hand.
    // Both must be right before the click handler, because SettingEnables reads rbSQLServerAuth.
    rbSQLServerAuth.bChecked = false;
    rbWindowsAuthClick();
}

void TSQLServerDefinition::ChooseSQLServerAuth()
{
    if (rbSQLServerAuth.bChecked)
        return;
    rbSQLServerAuth.bChecked = true;
    rbWindowsAuth.bChecked = false;
    rbSQLServerAuthClick();
}

void TSQLServerDefinition::rbWindowsAuthClick()
{
    SettingEnables();
    cbDatabaseName.Mark();
}

void TSQLServerDefinition::rbSQLServerAuthClick()
{
    SettingEnables();
    cbDatabaseName.Mark();
}

void TSQLServerDefinition::SettingEnables()
{
    const bool bCompact = IsCompact();
    for (TControlState *pControl : { &lbServername, static_cast<TControlState *>(&txServername), &lbServerNameHint,
             &lbPort, static_cast<TControlState *>(&txPort), static_cast<TControlState *>(&rbWindowsAuth),
             static_cast<TControlState *>(&rbSQLServerAuth) })
        pControl->bEnabled = !bCompact;
    // Compact files know a password only; the server asks for a login with
    // SQL Server authentication only.
    const bool bLogin = bCompact || rbSQLServerAuth.bChecked;
    lbUserName.bEnabled = !bCompact && rbSQLServerAuth.bChecked;
    txUserName.bEnabled = lbUserName.bEnabled;
    lbPassword.bEnabled = bLogin;
    txPassword.bEnabled = bLogin;
    ckSavePassword.bEnabled = bLogin;
    // The two database boxes take turns: the server's list in server mode, the file name with its
    // button in compact mode.
    cbDatabaseName.bVisible = !bCompact;
    cbDatabaseName.bEnabled = !bCompact;
    txDatabaseName.bVisible = bCompact;
    btSelectDatabaseFile.bVisible = bCompact;
    if (bCompact) {
        m_sConnectMode.clear();
        return;
    }
    const int nVersion = OnNativeClientVersion ? OnNativeClientVersion() : GetSQLServerNativeClientVersion();
    const QString sPrefix = QStringLiteral("接続モード : ");
    // The option or a version of -1 selects the built-in library, whatever else is installed.
    // Version 9 is shown without its number; 11 gives "SQL Server Native Client 11 (OLE DB)".
    if (GlobalOption().SQLServerDirectConnection || nVersion == -1)
        m_sConnectMode = sPrefix + QStringLiteral("内蔵ライブラリによる直接接続");
    else if (nVersion == 9)
        m_sConnectMode = sPrefix + QStringLiteral("SQL Server Native Client (OLE DB)");
    else if (nVersion > 9)
        m_sConnectMode = sPrefix + QStringLiteral("SQL Server Native Client %1 (OLE DB)").arg(nVersion);
}

// ---- Loading

void TSQLServerDefinition::SetDefaults()
{
    SetProvider(0);
    txServername.sText = QStringLiteral("localhost");
    txPort.sText.clear();
    txDatabaseName.sText.clear();
    txUserName.sText = QStringLiteral("sa");
    ChooseWindowsAuth();
    m_Color = clNone;
    txDescription.sText.clear();
}

void TSQLServerDefinition::LoadDefinition(const QStringList &List)
{
    if (ValueOfName(List, QStringLiteral("__ConnectionType")).compare(QLatin1String("Internal"), Qt::CaseInsensitive)
        == 0)
        LoadInternal(List);
    else
        LoadLegacy(List);
    LoadOTPCommand(List);
}

void TSQLServerDefinition::LoadInternal(const QStringList &List)
{
    const auto value = [&List](const char *pKey) {
        return ValueOfName(List, QString::fromLatin1(pKey));
    };
    // Whatever text stands in ProviderSubType means compact; the writer puts "Compact" there and
    // leaves the name out in server mode.
    if (!value("ProviderSubType").isEmpty()) {
        SetProvider(1);
        seCompactMaxDatabaseSize.nValue
            = StoredInt(List, QStringLiteral("MaxDatabaseSize"), seCompactMaxDatabaseSize.nValue);
        seCompactMaxBufferSize.nValue = StoredInt(List, QStringLiteral("MaxBufferSize"), seCompactMaxBufferSize.nValue);
    } else {
        SetProvider(0);
        txServername.sText = value("ServerName");
        txPort.sText = value("Port");
    }
    // Both boxes get the value although one of them is shown: the writer reads the file box in
    // compact mode and the list box in server mode.
    txDatabaseName.sText = value("Database");
    cbDatabaseName.sText = value("Database");
    // Everything but "OS" counts as a server login, also a missing name. Compact definitions are
    // written without Authentication, so they come through here too, and that is how their
    // password and its save box are restored.
    if (value("Authentication") != QLatin1String("OS")) {
        ChooseSQLServerAuth();
        txUserName.sText = value("UserName");
        txPassword.sText = value("Password");
        ckSavePassword.bChecked = IsTrue(value("SavePassword"));
    } else {
        ChooseWindowsAuth();
    }
    ckEncryption.bChecked = IsTrue(value("Encrypt"));
    ckTrustServerCertificate.bChecked = IsTrue(value("TrustServerCertificate"));
    sePacketSize.nValue = StoredInt(List, QStringLiteral("PacketSize"), sePacketSize.nValue);
    LoadProductionColorDescription(List);
}

void TSQLServerDefinition::LoadLegacy(const QStringList &List)
{
    const auto value = [&List](const char *pKey) {
        return ValueOfName(List, QString::fromLatin1(pKey));
    };
    // The items must be replaced before SetProvider, since indexes 2 and 3 do not exist in the
    // constructor's list of two.
    cmbProvider.ssItems = { kServerProvider, QStringLiteral("SQL Server Compact Edition 3.0"),
        QStringLiteral("SQL Server Compact Edition 3.5"), QStringLiteral("SQL Server Compact Edition 4.0") };
    const QString sVendorLib = value("__VendorLib");
    // An unknown or missing library stays at 0, the server. "sqlceoledb35" gives 2, and as
    // IsCompact asks for an index above 0, the three compact versions behave alike and are written
    // with the same ProviderSubType.
    int nItem = 0;
    if (sVendorLib == QLatin1String("sqlceoledb30"))
        nItem = 1;
    else if (sVendorLib == QLatin1String("sqlceoledb35"))
        nItem = 2;
    else if (sVendorLib == QLatin1String("sqlceoledb40"))
        nItem = 3;
    SetProvider(nItem);
    txServername.sText = value("HostName");
    txPort.sText = value("Port");
    txDatabaseName.sText = value("Database");
    cbDatabaseName.sText = value("Database");
    if (value("Authentication") != QLatin1String("auWindows")) {
        ChooseSQLServerAuth();
        txUserName.sText = value("User_Name");
        txPassword.sText = value("Password");
        ckSavePassword.bChecked = IsTrue(value("__SavePassword"));
    } else {
        ChooseWindowsAuth();
    }
}

// ---- Writing

QString TSQLServerDefinition::MakeConnectionString(bool bForcePassword) const
{
    return MakeConnectionString(bForcePassword, true);
}

QString TSQLServerDefinition::MakeDatabaseListConnectionString() const
{
    return MakeConnectionString(true, false);
}

QString TSQLServerDefinition::MakeConnectionString(bool bForcePassword, bool bWithDatabase) const
{
    // Without a tick in the save box the password is left out of the string, unless the caller
    // forces it for a connection made right away.
    const bool bPassword = ckSavePassword.bChecked || bForcePassword;
    QStringList list;
    Put(list, QStringLiteral("__ConnectionType"), QStringLiteral("Internal"));
    Put(list, QStringLiteral("ProviderName"), kServerProvider);
    if (IsCompact()) {
        Put(list, QStringLiteral("ProviderSubType"), QStringLiteral("Compact"));
        Put(list, QStringLiteral("Database"), txDatabaseName.sText);
        // Disabled in this mode, the box keeps its text.
        Put(list, QStringLiteral("Port"), txPort.sText);
        if (bPassword)
            Put(list, QStringLiteral("Password"), txPassword.sText);
    } else {
        Put(list, QStringLiteral("ServerName"), txServername.sText);
        Put(list, QStringLiteral("Port"), txPort.sText);
        // Leaving the database out works in server mode only; the compact branch writes its file
        // whatever bWithDatabase says.
        if (bWithDatabase)
            Put(list, QStringLiteral("Database"), cbDatabaseName.sText);
        const bool bServerAuth = rbSQLServerAuth.bChecked;
        Put(list, QStringLiteral("Authentication"), bServerAuth ? QStringLiteral("Server") : QStringLiteral("OS"));
        if (bServerAuth) {
            Put(list, QStringLiteral("UserName"), txUserName.sText);
            if (bPassword)
                Put(list, QStringLiteral("Password"), txPassword.sText);
        }
    }
    // This records the box and not bPassword, so forcing the password does not turn saving on in
    // the string.
    Put(list, QStringLiteral("SavePassword"), BoolText(ckSavePassword.bChecked));
    Put(list, QStringLiteral("MaxDatabaseSize"), QString::number(seCompactMaxDatabaseSize.nValue));
    Put(list, QStringLiteral("MaxBufferSize"), QString::number(seCompactMaxBufferSize.nValue));
    WriteProductionColorDescription(list);
    Put(list, QStringLiteral("OTPCommand"), txOTPCommand.sText);
    if (ckEncryption.bChecked)
        Put(list, QStringLiteral("Encrypt"), QStringLiteral("True"));
    if (ckTrustServerCertificate.bChecked)
        Put(list, QStringLiteral("TrustServerCertificate"), QStringLiteral("True"));
    Put(list, QStringLiteral("PacketSize"), QString::number(sePacketSize.nValue));
    return StringsToConnectionString(list);
}

QString TSQLServerDefinition::DatabaseName() const
{
    if (!IsCompact())
        return txServername.sText;
    const QString &sFile = txDatabaseName.sText;
    // lastIndexOf gives -1 when the separator is absent, so a bare name starts at 0 and is
    // returned whole. In C:\data\shop.sdf the last separator is at 7, and the text from 8 on is
    // shop.sdf.
    return sFile.mid(std::max(sFile.lastIndexOf(u'\\'), sFile.lastIndexOf(u'/')) + 1);
}

// ---- The database list

bool TSQLServerDefinition::TakeDatabaseListFetch(quint64 &nGeneration)
{
    // A missing password does not hold the fetch back; a missing server does, and so does a
    // missing user with SQL Server authentication.
    const bool bMayFetch = !txServername.sText.isEmpty() && (rbWindowsAuth.bChecked || !txUserName.sText.isEmpty());
    return cbDatabaseName.TakeMark(bMayFetch, nGeneration);
}

TProbeWork TSQLServerDefinition::DatabaseListWork()
{
    // The work captures nothing of the definition; it uses just the connection and the result it
    // is handed.
    return [](TKqExConnection &Connection, TProbeResult &Result) {
        const std::unique_ptr<TDataSet> data
            = Connection.CreateResultSet_Meta(QStringLiteral("select name from sysdatabases"));
        // A missing result set and a missing column both end as a null field and raise the same
        // error. The field is looked up once and then read again for each row that Next moves to.
        const TField *pName = data ? data->FieldByName(QStringLiteral("name")) : nullptr;
        if (!pName)
            throw EVelqError(QStringLiteral("Field 'name' not found"));
        for (; !data->Eof(); data->Next())
            Result.ssValues << pName->AsString();
    };
}
