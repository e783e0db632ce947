#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for InterBase and Firebird databases.
class TDBVendorOp_IB_FB : public TDBVendorOp
{
public:
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
