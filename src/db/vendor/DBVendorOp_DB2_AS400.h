#pragma once

#include "db/vendor/DBVendorOp_DB2.h"

// Operations for Db2 for IBM i; a Db2 descendant.
class TDBVendorOp_DB2_AS400 : public TDBVendorOp_DB2
{
public:
    // Claims no connection until this class tells its product apart, so the
    // Db2 object serves Db2 connections.
    bool ValidateDriver(TKqExConnection &) override { return false; }
};
