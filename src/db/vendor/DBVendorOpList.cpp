/*
 * Decides which product's operations object serves a connection. CreateDefault fills the list with
 * the base object first, ChooseVendorOp walks it backwards until a driver check says yes, and
 * Install makes that walk the chooser which TKqExConnection uses. The list owns the objects and
 * hands out plain pointers, so it must outlive any use of them.
 */
#include "db/vendor/DBVendorOpList.h"

#include "core/ListErrors.h"
#include "db/vendor/DBVendorOp_DB2_AS400.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_Informix.h"
#include "db/vendor/DBVendorOp_MSJet.h"
#include "db/vendor/DBVendorOp_MongoDB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Netezza.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL72.h"
#include "db/vendor/DBVendorOp_Redshift.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLServerCE.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "db/vendor/DBVendorOp_Sybase.h"

TDBVendorOpList::~TDBVendorOpList()
{
    // The installed lambda holds this list's address, so it has to be replaced before the list is
    // gone.
    if (m_bInstalled)
        TKqExConnection::SetVendorOpChooser(std::move(m_PreviousChooser));
}

std::unique_ptr<TDBVendorOpList> TDBVendorOpList::CreateDefault()
{
    auto list = std::make_unique<TDBVendorOpList>();
    list->Add(std::make_unique<TDBVendorOp>());
    list->Add(std::make_unique<TDBVendorOp_Netezza>());
    list->Add(std::make_unique<TDBVendorOp_MongoDB>());
    list->Add(std::make_unique<TDBVendorOp_SQLite>());
    list->Add(std::make_unique<TDBVendorOp_IB_FB>());
    list->Add(std::make_unique<TDBVendorOp_MSJet>());
    // Current PostgreSQL (and Redshift after it) are asked before the old
    // servers' object: what they fail to recognise falls through to it.
    list->Add(std::make_unique<TDBVendorOp_PostgreSQL72>());
    list->Add(std::make_unique<TDBVendorOp_PostgreSQL>());
    list->Add(std::make_unique<TDBVendorOp_Redshift>());
    list->Add(std::make_unique<TDBVendorOp_MySQL>(false));
    list->Add(std::make_unique<TDBVendorOp_MySQL>(true));
    list->Add(std::make_unique<TDBVendorOp_Informix>());
    list->Add(std::make_unique<TDBVendorOp_Sybase>());
    list->Add(std::make_unique<TDBVendorOp_SQLServerCE>());
    list->Add(std::make_unique<TDBVendorOp_SQLServer>());
    list->Add(std::make_unique<TDBVendorOp_DB2>());
    // Standing later, the IBM i object gets its turn before the Db2 object it derives from.
    list->Add(std::make_unique<TDBVendorOp_DB2_AS400>());
    list->Add(std::make_unique<TDBVendorOp_Oracle>());
    return list;
}

void TDBVendorOpList::Add(std::unique_ptr<TDBVendorOp> VendorOp)
{
    m_lstVendorOps.push_back(std::move(VendorOp));
}

TDBVendorOp &TDBVendorOpList::Items(qsizetype nIdx) const
{
    CheckListIndex(nIdx, Count());
    return *m_lstVendorOps[static_cast<size_t>(nIdx)];
}

TDBVendorOp *TDBVendorOpList::ChooseVendorOp(TKqExConnection &Connection) const
{
    // The walk stops at the first yes, so the remaining checks, some of which send queries, are
    // not run.
    for (auto it = m_lstVendorOps.rbegin(); it != m_lstVendorOps.rend(); ++it) {
        if ((*it)->ValidateDriver(Connection))
            return it->get();
    }
    return nullptr;
}

TDBVendorOp *TDBVendorOpList::GetVendorOp(TKqExConnection &Connection) const
{
    if (TDBVendorOp *chosen = Connection.VendorOp())
        return chosen;
    return ChooseVendorOp(Connection);
}

void TDBVendorOpList::Install()
{
    TVendorOpChooser previous = TKqExConnection::SetVendorOpChooser(
        [this](TKqExConnection &Connection) { return ChooseVendorOp(Connection); });
    // A second call gets this list's own chooser back as the previous one. Keeping that would make
    // the destructor reinstall a lambda that points to a destroyed list, so only the first one is
    // kept.
    if (!m_bInstalled)
        m_PreviousChooser = std::move(previous);
    m_bInstalled = true;
}
