/*
 * Turns SQL Server's identity insert on for a table in the constructor and off again in SwitchOff;
 * other vendors are left alone.
 */
#include "transfer/TransferRunSupport.h"

#include "db/vendor/DBVendorOp_SQLServer.h"

#include <exception>

TIdentityInsertSwitch::TIdentityInsertSwitch(
    TKqExConnection &Connection, const QString &sTableName, bool bOutsideTransactionOnly)
    : m_Connection(Connection)
    , m_sTableName(sTableName)
    , m_VendorOp(dynamic_cast<TDBVendorOp_SQLServer *>(Connection.VendorOp()))
    , m_bOutsideTransactionOnly(bOutsideTransactionOnly)
{
    // m_bOn stays false here, so SwitchOff will send nothing either.
    if (!m_VendorOp || (m_bOutsideTransactionOnly && Connection.InTransaction()))
        return;
    try {
        m_VendorOp->SetIdentityInsert(Connection, sTableName, true);
        m_bOn = true;
    } catch (const std::exception &) {
        // A table without identity, or a refused switch, is written as is.
    }
}

void TIdentityInsertSwitch::SwitchOff()
{
    if (!m_bOn || (m_bOutsideTransactionOnly && m_Connection.InTransaction()))
        return;
    // Cleared before the statement, so a second call does nothing even when this one fails.
    m_bOn = false;
    try {
        m_VendorOp->SetIdentityInsert(m_Connection, m_sTableName, false);
    } catch (const std::exception &) {
        // The next switch-on repeats it.
    }
}
