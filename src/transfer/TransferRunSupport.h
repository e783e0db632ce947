#pragma once

#include "db/connection/KqExConnection.h"

#include <QString>

class TDBVendorOp_SQLServer;

// Detaches a connection's info-message handler for a row loop and restores it
// however the loop ends.
class TInfoMessageDetach
{
public:
    explicit TInfoMessageDetach(TKqExConnection &Connection)
        : m_Connection(Connection)
        , m_Saved(Connection.OnInfoMessage())
    {
        m_Connection.SetOnInfoMessage({});
    }
    ~TInfoMessageDetach() { m_Connection.SetOnInfoMessage(std::move(m_Saved)); }
    TInfoMessageDetach(const TInfoMessageDetach &) = delete;
    TInfoMessageDetach &operator=(const TInfoMessageDetach &) = delete;

private:
    TKqExConnection &m_Connection;
    TKqInfoMessageEvent m_Saved;
};

// Identity insert of a SQL Server table, switched on for a copy and off by
// SwitchOff or at the latest when the switch goes. With
// bOutsideTransactionOnly neither switch is sent while a transaction is open.
// A refused switch never stops the copy.
class TIdentityInsertSwitch
{
public:
    TIdentityInsertSwitch(TKqExConnection &Connection, const QString &sTableName, bool bOutsideTransactionOnly);
    ~TIdentityInsertSwitch() { SwitchOff(); }
    TIdentityInsertSwitch(const TIdentityInsertSwitch &) = delete;
    TIdentityInsertSwitch &operator=(const TIdentityInsertSwitch &) = delete;

    void SwitchOff();

private:
    TKqExConnection &m_Connection;
    QString m_sTableName;
    TDBVendorOp_SQLServer *m_VendorOp;
    bool m_bOutsideTransactionOnly;
    bool m_bOn = false;
};
