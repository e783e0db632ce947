#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Netezza databases.
class TDBVendorOp_Netezza : public TDBVendorOp
{
public:
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
