#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Access databases.
class TDBVendorOp_MSJet : public TDBVendorOp
{
public:
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
