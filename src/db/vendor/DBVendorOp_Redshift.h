#pragma once

#include "db/vendor/DBVendorOp_PostgreSQL.h"

// Operations for Redshift clusters; a PostgreSQL descendant.
class TDBVendorOp_Redshift : public TDBVendorOp_PostgreSQL
{
};
