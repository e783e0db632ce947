#pragma once

#include "db/connection/KqExConnection.h"

#include <memory>
#include <vector>

// The operations objects of the products, asked in turn which of them serves a
// connection: from the last to the first, so the base object at the head
// serves every product that no other object claims. The objects live as long
// as the list and are shared by every connection.
class TDBVendorOpList
{
public:
    TDBVendorOpList() = default;
    // Puts back the chooser that Install replaced.
    ~TDBVendorOpList();
    TDBVendorOpList(const TDBVendorOpList &) = delete;
    TDBVendorOpList &operator=(const TDBVendorOpList &) = delete;

    // The program's list: the base object, then one object of each product
    // class (two for MySQL: databases as catalogs, then as schemas), in the
    // order in which the more specific check must come later.
    static std::unique_ptr<TDBVendorOpList> CreateDefault();

    void Add(std::unique_ptr<TDBVendorOp> VendorOp);
    qsizetype Count() const { return static_cast<qsizetype>(m_lstVendorOps.size()); }
    // The object at a 0-based position; EListError outside the list.
    TDBVendorOp &Items(qsizetype nIdx) const;

    // Runs the objects' driver checks from the last to the first and answers
    // the first object that claims the connection; null when none does. A
    // check that raises ends the choice with its error.
    TDBVendorOp *ChooseVendorOp(TKqExConnection &Connection) const;
    // The object serving a connection: the one chosen when it connected. The
    // checks run only for a connection that has none, so the session set-up
    // of a product is never sent twice.
    TDBVendorOp *GetVendorOp(TKqExConnection &Connection) const;

    // From now on every connection chooses its object from this list as it
    // connects. Called once at start-up, on the main thread.
    void Install();

private:
    std::vector<std::unique_ptr<TDBVendorOp>> m_lstVendorOps;
    bool m_bInstalled = false;
    TVendorOpChooser m_PreviousChooser;
};
