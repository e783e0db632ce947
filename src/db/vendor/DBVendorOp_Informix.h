#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Informix databases.
class TDBVendorOp_Informix : public TDBVendorOp
{
public:
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
