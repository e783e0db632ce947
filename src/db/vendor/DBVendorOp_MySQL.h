#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for MySQL and MariaDB servers. The program keeps two: one that
// shows the server's databases as catalogs and one that shows them as
// schemas.
class TDBVendorOp_MySQL : public TDBVendorOp
{
public:
    explicit TDBVendorOp_MySQL(bool bUsingSchema)
        : m_bUsingSchema(bUsingSchema)
    {
    }

    TDBVendorFamily VendorFamily() const override { return dvfMySQL; }
    // Claims no connection: until this class recognises its product, the base
    // object serves it.
    bool ValidateDriver(TKqExConnection &) override { return false; }
    // The server's databases stand for schemas.
    bool UsingSchema() const { return m_bUsingSchema; }

private:
    bool m_bUsingSchema;
};
