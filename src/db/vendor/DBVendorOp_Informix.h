#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Informix databases: lower-case names; everything else is
// the driver's.
class TDBVendorOp_Informix : public TDBVendorOp
{
public:
    TDBVendorOp_Informix() { m_ciCaseIdentifier = ciLower; }

    // A driver naming Informix as its product.
    bool ValidateDriver(TKqExConnection &Connection) override;
    // The object name is lower-cased first; the schema stays as given.
    QString SafedFullObjectName(const QString &sSchemaName, const QString &sTableName, const QString &sQuoteCharStart,
        const QString &sQuoteCharEnd, bool bCaseSencitive) override;
};
