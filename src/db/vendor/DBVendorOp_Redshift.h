#pragma once

#include "db/vendor/DBVendorOp_PostgreSQL.h"

// Operations for Redshift clusters; a PostgreSQL descendant.
class TDBVendorOp_Redshift : public TDBVendorOp_PostgreSQL
{
public:
    // Claims no connection: until this class recognises its product, the
    // PostgreSQL object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
