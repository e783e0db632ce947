#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for PostgreSQL servers.
class TDBVendorOp_PostgreSQL : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfPostgreSQL; }
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
