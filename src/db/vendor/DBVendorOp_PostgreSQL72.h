#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for PostgreSQL servers of the generation before schemas.
class TDBVendorOp_PostgreSQL72 : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfPostgreSQL72; }
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
