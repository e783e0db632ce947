/*
 * Fills the Db2 connection fields from a stored definition and writes them back as a connection
 * string, with the base class handling the shared rows. Changes to the fields clear the lists that
 * depended on them.
 */
#include "dbadmin/dialogs/Db2Definition.h"

#include "db/connection/ConnectionString.h"

TDb2Definition::TDb2Definition()
    : TDefinitionFrame({ true, true, true, false, QStringLiteral("50000") })
{
}

void TDb2Definition::ClearLists(bool bSchemas)
{
    // Clears just the offered items; the database name in sText stays.
    cmbDatabase.ssItems.clear();
    if (bSchemas)
        cmbInitialSchemaName.Clear();
}

void TDb2Definition::ckUseSSHClick()
{
    TDefinitionFrame::ckUseSSHClick();
    ClearLists(false);
}

void TDb2Definition::SetDefaults()
{
    txServerName.sText = QStringLiteral("localhost");
    // Repeats the port given to the base class in the constructor; change both together.
    txPort.sText = QStringLiteral("50000");
    cmbDatabase.sText = QStringLiteral("DB2");
    txUserName.sText = QStringLiteral("db2admin");
    m_Color = clNone;
    txDescription.sText.clear();
}

void TDb2Definition::LoadDefinition(const QStringList &List)
{
    LoadServerLogin(List, txServerName, txPort, txUserName);
    // The keys Database and InitialSchemaName must match what MakeConnectionString writes, or a
    // saved definition would not load back.
    cmbDatabase.sText = ValueOfName(List, QStringLiteral("Database"));
    cmbInitialSchemaName.sText = ValueOfName(List, QStringLiteral("InitialSchemaName"));
    LoadProductionColorDescription(List);
    LoadOTPCommand(List);
    LoadSSH(List);
}

QString TDb2Definition::MakeConnectionString(bool bForcePassword) const
{
    QStringList list;
    WriteServerLogin(list, QStringLiteral("DB2"), txServerName, txPort, cmbDatabase.sText, txUserName, bForcePassword);
    Put(list, QStringLiteral("InitialSchemaName"), cmbInitialSchemaName.sText);
    WriteProductionColorDescription(list);
    Put(list, QStringLiteral("OTPCommand"), txOTPCommand.sText);
    WriteSSH(list, txServerName.sText, txPort.sText, bForcePassword);
    return StringsToConnectionString(list);
}

QString TDb2Definition::DatabaseName() const
{
    // The port is not part of the name: localhost and DB2 give "localhost/DB2" after the SSH
    // prefix, whatever the port.
    return SSHNamePrefix() + txServerName.sText + u'/' + cmbDatabase.sText;
}

TProbeWork TDb2Definition::TestWork() const
{
    return SchemaStep(QStringLiteral("SET CURRENT SCHEMA "));
}

TProbeWork TDb2Definition::InitialSchemaListWork() const
{
    return SchemaListWork();
}
