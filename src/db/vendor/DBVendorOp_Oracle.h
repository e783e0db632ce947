#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Oracle databases.
class TDBVendorOp_Oracle : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfOracle; }
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
