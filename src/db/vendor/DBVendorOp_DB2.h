#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Db2 databases.
class TDBVendorOp_DB2 : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfDB2; }
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
