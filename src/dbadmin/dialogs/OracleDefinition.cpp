/*
 * Turns the state of an Oracle connection dialog into a connection string and back. LoadDefinition
 * picks the reader for the Internal or the dbExpress form and keeps the choice in m_bIsDBX, so
 * MakeConnectionString writes the same form again. The two radio states decide which boxes show,
 * which keys are written and whether a tunnel can be used. Switching between them clears the
 * initial schema, so the readers settle the connection kind before they fill that box. The search
 * for the client library drives a warning and, for a new definition, the fallback to the direct
 * connection.
 */
#include "dbadmin/dialogs/OracleDefinition.h"

#include "db/connection/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <elf.h>

namespace {

// Tells a service name from a SID inside one stored value: "SN=ORCL" is the service name ORCL,
// plain "ORCL" is a SID. LoadServicePart and ServicePart must agree on it, and stored definitions
// contain it.
const QString kServicePrefix = QStringLiteral("SN=");
const QString kDefaultPort = QStringLiteral("1521");

// An ELF file for x86-64: the 64-bit class and the machine field, read from
// the identification bytes and the header (little-endian on that machine).
bool IsX86_64Elf(const QString &sFileName)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Twenty bytes reach just past the machine field, which takes up bytes 18 and 19. The size
    // check below must come before the indexing, as a shorter file has no such bytes.
    const QByteArray head = file.read(20);
    if (head.size() < 20 || !head.startsWith(QByteArray(ELFMAG, SELFMAG)))
        return false;
    if (quint8(head[EI_CLASS]) != ELFCLASS64 || quint8(head[EI_DATA]) != ELFDATA2LSB)
        return false;
    // The low byte comes first: 3E 00 gives 62, which is EM_X86_64. The casts to quint8 keep a
    // byte of 0x80 or more from being sign-extended where char is signed.
    const quint16 nMachine = quint16(quint8(head[18]) | quint8(head[19]) << 8);
    return nMachine == EM_X86_64;
}

} // namespace

TOracleDefinition::TOracleDefinition()
    : TDefinitionFrame({ true, true, true, true, kDefaultPort })
{
    // Set directly, so no click handler runs here. ChooseOCIConnect returns at once while this is
    // checked and acts only after a change to the direct connection.
    rbOCIConnect.bChecked = true;
    lbServiceName.sCaption = QStringLiteral("サービス名");
    lbOciNotFound.bVisible = false;
    // Roles are stored by their text, not by their index. The empty first item stands for a login
    // without a role.
    cmbRoleName.ssItems = { QString(), QStringLiteral("SYSDBA"), QStringLiteral("SYSOPR"), QStringLiteral("SYSASM"),
        QStringLiteral("SYSBACKUP"), QStringLiteral("SYSDG"), QStringLiteral("SYSKM") };
    cmbRoleName.nItemIndex = 0;
    for (TCheckState *pBox : { &ckUseUnicode, &ckUseUnicodeMetaData }) {
        pBox->bVisible = false;
        pBox->bEnabled = false;
        pBox->bChecked = true;
    }
}

// ---- Handlers

void TOracleDefinition::ChooseDirectConnect()
{
    if (rbDirectConnect.bChecked)
        return;
    // Both radio states must be right before the handler runs, because SettingEnables reads
    // rbDirectConnect to decide what to show.
    rbDirectConnect.bChecked = true;
    rbOCIConnect.bChecked = false;
    rbDirectConnectClick();
}

void TOracleDefinition::ChooseOCIConnect()
{
    if (rbOCIConnect.bChecked)
        return;
    rbOCIConnect.bChecked = true;
    rbDirectConnect.bChecked = false;
    rbOCIConnectClick();
}

void TOracleDefinition::SetUsingSID(bool bChecked)
{
    // Without a change the caption is left alone. SettingEnables calls ckUsingSIDClick itself, so
    // the caption is also refreshed whenever the connection kind changes.
    if (ckUsingSID.bChecked == bChecked)
        return;
    ckUsingSID.bChecked = bChecked;
    ckUsingSIDClick();
}

void TOracleDefinition::rbDirectConnectClick()
{
    SettingEnables();
    // The schema belonged to the other kind of connection. Code that loads a definition must
    // therefore choose the kind first and set the schema afterwards, or the loaded schema is lost.
    cmbInitialSchemaName.Clear();
}

void TOracleDefinition::rbOCIConnectClick()
{
    SettingEnables();
    cmbInitialSchemaName.Clear();
}

void TOracleDefinition::ckUsingSIDClick()
{
    lbServiceName.sCaption = ckUsingSID.bChecked ? QStringLiteral("SID") : QStringLiteral("サービス名");
}

void TOracleDefinition::SettingEnables()
{
    const bool bDirect = rbDirectConnect.bChecked;
    // The controls have different types, so each pointer is cast to the common base; a braced list
    // of mixed pointer types would not compile in this loop.
    for (TControlState *pControl :
        { static_cast<TControlState *>(&lbHostname), static_cast<TControlState *>(&txHostname),
            static_cast<TControlState *>(&lbPort), static_cast<TControlState *>(&txPort),
            static_cast<TControlState *>(&lbServiceName), static_cast<TControlState *>(&txServiceName),
            static_cast<TControlState *>(&ckUsingSID), static_cast<TControlState *>(&ckUseIPv6) })
        pControl->bVisible = bDirect;
    lbTnsName.bVisible = !bDirect;
    txTnsName.bVisible = !bDirect;
    lbOCI_IPv6_Message.bVisible = !bDirect;
    cmbRoleName.bEnabled = true;
    // The tunnel forwards to a host and port, which only the direct
    // connection has.
    if (!bDirect)
        SetUseSSH(false);
    ckUseSSH.bEnabled = bDirect;
    ckUsingSIDClick();
}

// ---- Loading

void TOracleDefinition::SetDefaults()
{
    // The boxes of both kinds are filled, although one set is hidden, so that the direct
    // connection has usable values when the user or the client search switches to it.
    txHostname.sText = QStringLiteral("localhost");
    txPort.sText = kDefaultPort;
    txServiceName.sText = QStringLiteral("ORCL");
    SetUsingSID(false);
    txTnsName.sText.clear();
    txUserName.sText = QStringLiteral("system");
    txPassword.sText.clear();
    ckSavePassword.bChecked = false;
    ckUseIPv6.bChecked = false;
    m_Color = clNone;
    txDescription.sText.clear();
    ChooseOCIConnect();
    ckUseUnicode.bChecked = true;
    ckUseUnicodeMetaData.bChecked = true;
    // Must follow ChooseOCIConnect: when no client library is found, this call turns the new
    // definition to the direct connection, and the earlier choice would otherwise override it.
    ApplyClientSearch(true);
}

void TOracleDefinition::LoadDefinition(const QStringList &List)
{
    // The comparison is exact and case-sensitive; any other text selects the legacy reader. The
    // flag outlives the loading, since it also selects the writer.
    m_bIsDBX = ValueOfName(List, QStringLiteral("__ConnectionType")) != QLatin1String("Internal");
    if (m_bIsDBX)
        LoadLegacy(List);
    else
        LoadInternal(List);
    // A client definition's tunnel keys turn the tunnel on here; the
    // enabling rules that follow turn it off again.
    LoadSSH(List);
    // Passing false keeps the kind of connection that was stored. A missing client library then
    // only shows the warning.
    ApplyClientSearch(false);
}

void TOracleDefinition::LoadServicePart(const QString &sPart)
{
    // Reverses ServicePart. "SN=ORCL" fills the box with ORCL and clears the SID check, while
    // "ORCL" fills the same text and sets it.
    if (sPart.startsWith(kServicePrefix)) {
        txServiceName.sText = sPart.mid(kServicePrefix.size());
        SetUsingSID(false);
    } else {
        txServiceName.sText = sPart;
        SetUsingSID(true);
    }
}

void TOracleDefinition::LoadRole(const QStringList &List)
{
    // A role that is not in the list gives index -1, so nothing is selected, and the writers then
    // put an empty RoleName, because value() returns an empty string for an index out of range.
    cmbRoleName.nItemIndex = int(cmbRoleName.ssItems.indexOf(ValueOfName(List, QStringLiteral("RoleName"))));
}

void TOracleDefinition::LoadLegacy(const QStringList &List)
{
    const auto value = [&List](const char *pKey) {
        return ValueOfName(List, QString::fromLatin1(pKey));
    };
    if (!IsTrue(value("__UseOCI"))) {
        // host:port:service, where the host may be an IPv6 address with
        // colons of its own: the last two parts are port and service.
        QStringList parts = value("Database").split(u':');
        QString sServicePart;
        // "db1:1521:SN=ORCL" has three parts, taken in order. Parts that are absent come back
        // empty from value(), so a bare host name leaves port and service empty.
        if (parts.size() < 4) {
            txHostname.sText = parts.value(0);
            txPort.sText = parts.value(1);
            sServicePart = parts.value(2);
        } else {
            // "fe80::1:1521:ORCL" splits into five parts. Taking ORCL and then 1521 off the end
            // leaves "fe80", "" and "1", which join to "fe80::1" again. The service has to be
            // taken before the port.
            sServicePart = parts.takeLast();
            txPort.sText = parts.takeLast();
            txHostname.sText = parts.join(u':');
        }
        LoadServicePart(sServicePart);
        ChooseDirectConnect();
        ckUseIPv6.bChecked = value("IPVersion").compare(QLatin1String("v6"), Qt::CaseInsensitive) == 0;
    } else {
        ChooseOCIConnect();
        txTnsName.sText = value("Database");
        ckUseIPv6.bChecked = false;
    }
    txUserName.sText = value("User_Name");
    txPassword.sText = value("Password");
    ckSavePassword.bChecked = IsTrue(value("__SavePassword"));
    ckUseUnicode.bChecked = IsTrue(value("UseUnicode"));
    ckUseUnicodeMetaData.bChecked = IsTrue(value("__UseUnicodeMetaData"));
    // Comes after the connection kind was chosen, which may have cleared the box. Without the key
    // the box is not touched.
    if (IndexOfName(List, QStringLiteral("InitialSchemaName")) >= 0)
        cmbInitialSchemaName.sText = value("InitialSchemaName");
    LoadRole(List);
}

void TOracleDefinition::LoadInternal(const QStringList &List)
{
    const auto value = [&List](const char *pKey) {
        return ValueOfName(List, QString::fromLatin1(pKey));
    };
    // A missing Direct key is the direct connection.
    if (value("Direct").compare(QLatin1String("False"), Qt::CaseInsensitive) != 0) {
        // Chosen before the boxes are filled; the switch clears the initial schema, which is read
        // further down.
        ChooseDirectConnect();
        txHostname.sText = value("ServerName");
        txPort.sText = value("Port");
        ckUseIPv6.bChecked = value("IPVersion").compare(QLatin1String("v6"), Qt::CaseInsensitive) == 0;
        LoadServicePart(value("Database"));
    } else {
        ChooseOCIConnect();
        txTnsName.sText = value("TNSNAME");
        ckUseIPv6.bChecked = false;
    }
    txUserName.sText = value("UserName");
    txPassword.sText = value("Password");
    ckSavePassword.bChecked = IsTrue(value("SavePassword"));
    if (IndexOfName(List, QStringLiteral("InitialSchemaName")) >= 0)
        cmbInitialSchemaName.sText = value("InitialSchemaName");
    LoadRole(List);
    // The colour, the description and the one-time password command are read for this form alone;
    // the dbExpress writer puts no such keys.
    LoadProductionColorDescription(List);
    LoadOTPCommand(List);
}

void TOracleDefinition::ApplyClientSearch(bool bNewDefinition)
{
    // The hook may be unset, and calling an empty std::function would throw, so that case counts
    // as no client found.
    const QString sClient = OnDetectOCIFileName ? OnDetectOCIFileName() : QString();
    lbOciNotFound.bVisible = sClient.isEmpty();
    if (sClient.isEmpty() && bNewDefinition)
        ChooseDirectConnect();
}

QString TOracleDefinition::DetectOCIFileName()
{
    QStringList folders;
    const QString sHome = qEnvironmentVariable("ORACLE_HOME");
    if (!sHome.isEmpty())
        folders << QDir(sHome).filePath(QStringLiteral("lib"));
    // An unset variable splits into a single empty entry, which the search below skips.
    folders << qEnvironmentVariable("LD_LIBRARY_PATH").split(u':');
    return DetectOCIFileName(folders);
}

QString TOracleDefinition::DetectOCIFileName(const QStringList &ssFolders)
{
    // Each folder is taken by value because a trailing slash is cut off it. Even "/" works: it
    // becomes empty, and the file name brings its own slash.
    for (QString sFolder : ssFolders) {
        if (sFolder.isEmpty())
            continue;
        if (sFolder.endsWith(u'/'))
            sFolder.chop(1);
        // isFile follows symbolic links, so a link to the library is accepted. The path returned
        // is that of the link, not of its target.
        const QString sFile = sFolder + QStringLiteral("/libclntsh.so");
        // A library for another machine is passed over, as the loader
        // passes it over; an unreadable one too.
        if (QFileInfo(sFile).isFile() && IsX86_64Elf(sFile))
            return QFileInfo(sFile).absoluteFilePath();
    }
    return QString();
}

// ---- Writing

QString TOracleDefinition::ServicePart() const
{
    return ckUsingSID.bChecked ? txServiceName.sText : kServicePrefix + txServiceName.sText;
}

QString TOracleDefinition::MakeConnectionString(bool bForcePassword) const
{
    return m_bIsDBX ? MakeConnectionString_dbExpress(bForcePassword) : MakeConnectionString_Internal(bForcePassword);
}

QString TOracleDefinition::MakeConnectionString_Internal(bool bForcePassword) const
{
    // Only the keys of the chosen kind are written: host, port and service for the direct
    // connection, the TNS name for the client. What the hidden boxes hold does not reach the
    // string.
    const bool bDirect = IsDirect();
    QStringList list;
    Put(list, QStringLiteral("__ConnectionType"), QStringLiteral("Internal"));
    Put(list, QStringLiteral("ProviderName"), QStringLiteral("Oracle"));
    Put(list, QStringLiteral("Direct"), BoolText(bDirect));
    if (bDirect) {
        Put(list, QStringLiteral("ServerName"), txHostname.sText);
        Put(list, QStringLiteral("Port"), txPort.sText);
        Put(list, QStringLiteral("Database"), ServicePart());
        if (ckUseIPv6.bChecked)
            Put(list, QStringLiteral("IPVersion"), QStringLiteral("v6"));
    } else {
        Put(list, QStringLiteral("TNSNAME"), txTnsName.sText);
    }
    Put(list, QStringLiteral("SavePassword"), BoolText(ckSavePassword.bChecked));
    Put(list, QStringLiteral("UserName"), txUserName.sText);
    // The password goes in when the user wants it saved or when the caller forces it. SavePassword
    // still records the user's own choice, so a forced password does not change that setting.
    if (ckSavePassword.bChecked || bForcePassword)
        Put(list, QStringLiteral("Password"), txPassword.sText);
    Put(list, QStringLiteral("InitialSchemaName"), cmbInitialSchemaName.sText);
    Put(list, QStringLiteral("RoleName"), cmbRoleName.ssItems.value(cmbRoleName.nItemIndex));
    WriteProductionColorDescription(list);
    Put(list, QStringLiteral("OTPCommand"), txOTPCommand.sText);
    WriteSSH(list, txHostname.sText, txPort.sText, bForcePassword);
    return StringsToConnectionString(list);
}

QString TOracleDefinition::MakeConnectionString_dbExpress(bool bForcePassword) const
{
    const bool bDirect = IsDirect();
    QStringList list;
    Put(list, QStringLiteral("__ConnectionType"), QStringLiteral("dbExpress"));
    Put(list, QStringLiteral("__DriverName"),
        bDirect ? QStringLiteral("DevartOracleDirect") : QStringLiteral("DevartOracle"));
    Put(list, QStringLiteral("__SavePassword"), BoolText(ckSavePassword.bChecked));
    Put(list, QStringLiteral("__UseUnicodeMetaData"), BoolText(ckUseUnicodeMetaData.bChecked));
    // The opposite of the Internal form's Direct key; LoadLegacy decides the connection kind by
    // this item and does not read __DriverName.
    Put(list, QStringLiteral("__UseOCI"), BoolText(!bDirect));
    if (bDirect) {
        // Host, port and service share one value here, so an empty port is filled in: db1, no port
        // and the service name ORCL give "db1:1521:SN=ORCL". LoadLegacy takes it apart by
        // position.
        const QString sPort = txPort.sText.isEmpty() ? kDefaultPort : txPort.sText;
        Put(list, QStringLiteral("Database"), txHostname.sText + u':' + sPort + u':' + ServicePart());
        if (ckUseIPv6.bChecked)
            Put(list, QStringLiteral("IPVersion"), QStringLiteral("v6"));
    } else {
        Put(list, QStringLiteral("Database"), txTnsName.sText);
    }
    Put(list, QStringLiteral("User_Name"), txUserName.sText);
    if (ckSavePassword.bChecked || bForcePassword)
        Put(list, QStringLiteral("Password"), txPassword.sText);
    Put(list, QStringLiteral("UseUnicode"), BoolText(ckUseUnicode.bChecked));
    // Both Unicode items follow the same check, and LoadLegacy reads only UseUnicode back.
    Put(list, QStringLiteral("UnicodeEnvironment"), BoolText(ckUseUnicode.bChecked));
    Put(list, QStringLiteral("InitialSchemaName"), cmbInitialSchemaName.sText);
    Put(list, QStringLiteral("RoleName"), cmbRoleName.ssItems.value(cmbRoleName.nItemIndex));
    WriteSSH(list, txHostname.sText, txPort.sText, bForcePassword, sksLegacyWithSavePassword);
    // The legacy tunnel knows IPv6 and a fixed local port, but no mode.
    if (ckUseSSH.bChecked) {
        if (ckSSHIPv6.bChecked)
            Put(list, QStringLiteral("__SSHIPVersion"), QStringLiteral("v6"));
        // With an automatic local port neither of the two items is written.
        if (!ckSSHLocalportAuto.bChecked) {
            Put(list, QStringLiteral("__SSHLocalportMode"), QStringLiteral("manual"));
            Put(list, QStringLiteral("__SSHLocalport"), txSSHLocalport.sText);
        }
    }
    return StringsToConnectionString(list);
}

QString TOracleDefinition::DatabaseName() const
{
    if (!IsDirect())
        return txTnsName.sText;
    // Shows the service or SID text without the "SN=" mark and leaves the port out, for example
    // "db1/ORCL(Direct)".
    return SSHNamePrefix() + txHostname.sText + u'/' + txServiceName.sText + QStringLiteral("(Direct)");
}

// ---- Checks on the server

TProbeWork TOracleDefinition::TestWork() const
{
    // The statement ends where the schema name goes; SchemaStep completes it. The setting holds
    // for the session that runs it.
    return SchemaStep(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = "));
}

TProbeWork TOracleDefinition::InitialSchemaListWork() const
{
    return SchemaListWork();
}
