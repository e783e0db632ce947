/*
 * Holds the dialog state of MongoDB and InterBase definitions and converts it from and to
 * connection strings. Both leave host, port and user to the shared login helpers of the frame and
 * add their own items around them. MongoDB also loads and writes the SSH tunnel, while InterBase
 * adds client library, character set and a Unicode switch.
 */
#include "dbadmin/dialogs/MongoInterbaseDefinitions.h"

#include "db/connection/ConnectionString.h"

namespace {

// Built in a function because the base class needs the finished groups in the initializer list,
// before the constructor's body could set them.
TDefinitionGroups MongoDBGroups()
{
    TDefinitionGroups groups;
    groups.bSSH = true;
    groups.sDefaultPort = QStringLiteral("27017");
    return groups;
}

} // namespace

// ---- TMongoDBDefinition

TMongoDBDefinition::TMongoDBDefinition()
    : TDefinitionFrame(MongoDBGroups())
{
}

void TMongoDBDefinition::SetDefaults()
{
    txHostname.sText = QStringLiteral("localhost");
    // The same port as sDefaultPort in MongoDBGroups; change both together.
    txPort.sText = QStringLiteral("27017");
    txDatabase.sText = QStringLiteral("admin");
    txUserName.sText = QStringLiteral("user1");
    txPassword.sText.clear();
    ckSavePassword.bChecked = false;
    m_Color = clNone;
    txDescription.sText.clear();
}

void TMongoDBDefinition::LoadDefinition(const QStringList &List)
{
    LoadServerLogin(List, txHostname, txPort, txUserName);
    txDatabase.sText = ValueOfName(List, QStringLiteral("Database"));
    LoadProductionColorDescription(List);
    LoadSSH(List);
}

QString TMongoDBDefinition::MakeConnectionString(bool bForcePassword) const
{
    QStringList list;
    WriteServerLogin(list, QStringLiteral("MongoDB"), txHostname, txPort, txDatabase.sText, txUserName, bForcePassword);
    WriteProductionColorDescription(list);
    // The tunnel writer also gets the database server's host and port, beside the SSH fields the
    // frame holds.
    WriteSSH(list, txHostname.sText, txPort.sText, bForcePassword);
    return StringsToConnectionString(list);
}

QString TMongoDBDefinition::DatabaseName() const
{
    return SSHNamePrefix() + txHostname.sText + u'/' + txDatabase.sText;
}

// ---- TInterbaseDefinition

TInterbaseDefinition::TInterbaseDefinition()
    : TDefinitionFrame({})
{
    cmbCharset.ssItems = { QStringLiteral("ASCII"), QStringLiteral("EUCJ_0208"), QStringLiteral("SJIS_0208"),
        QStringLiteral("UNICODE_FSS"), QStringLiteral("UTF8"), QStringLiteral("NONE") };
    // Set as text and not as an index, so a stored character set outside the list can be held and
    // written back too. SetDefaults leaves it alone, which makes this the value a new definition
    // starts with.
    cmbCharset.sText = QStringLiteral("ASCII");
    ckUseUnicode.bVisible = false;
}

void TInterbaseDefinition::SetDefaults()
{
    // The password, its save box, the character set, the library and the
    // hidden box keep what the form holds.
    txServerName.sText = QStringLiteral("localhost");
    txPort.sText.clear();
    // With these defaults DatabaseName gives "localhost/InterbaseFileName.gdb".
    cmbDatabase.sText = QStringLiteral("C:\\InterbaseFileName.gdb");
    txUserName.sText = QStringLiteral("sysdba");
    m_Color = clNone;
    txDescription.sText.clear();
}

void TInterbaseDefinition::LoadDefinition(const QStringList &List)
{
    LoadServerLogin(List, txServerName, txPort, txUserName);
    cmbDatabase.sText = ValueOfName(List, QStringLiteral("Database"));
    LoadProductionColorDescription(List);
    txClientLibrary.sText = ValueOfName(List, QStringLiteral("ClientLibrary"));
    cmbCharset.sText = ValueOfName(List, QStringLiteral("Charset"));
    // Only FALSE, in any letter case, clears the box; an empty or unknown value ticks it.
    ckUseUnicode.bChecked
        = ValueOfName(List, QStringLiteral("UseUnicode")).compare(QLatin1String("FALSE"), Qt::CaseInsensitive) != 0;
}

QString TInterbaseDefinition::MakeConnectionString(bool bForcePassword) const
{
    QStringList list;
    WriteServerLogin(
        list, QStringLiteral("Interbase"), txServerName, txPort, cmbDatabase.sText, txUserName, bForcePassword);
    WriteProductionColorDescription(list);
    Put(list, QStringLiteral("ClientLibrary"), txClientLibrary.sText);
    Put(list, QStringLiteral("Charset"), cmbCharset.sText);
    // Written for both states, because loading takes anything but FALSE as on.
    Put(list, QStringLiteral("UseUnicode"), BoolText(ckUseUnicode.bChecked));
    return StringsToConnectionString(list);
}

QString TInterbaseDefinition::DatabaseName() const
{
    // Without a backslash lastIndexOf gives -1, so mid(0) keeps the whole text; "C:\db\a.gdb" has
    // its last one at 5 and gives "a.gdb".
    return txServerName.sText + u'/' + cmbDatabase.sText.mid(cmbDatabase.sText.lastIndexOf(u'\\') + 1);
}
