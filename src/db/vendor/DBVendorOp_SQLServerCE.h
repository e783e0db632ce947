#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for SQL Server Compact database files.
class TDBVendorOp_SQLServerCE : public TDBVendorOp
{
public:
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
    TDBVendorFamily VendorFamily() const override { return dvfSQLServerCE; }
};
