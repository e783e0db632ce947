#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for SQL Server databases.
class TDBVendorOp_SQLServer : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfSQLServer; }
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
