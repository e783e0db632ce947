#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Access databases (Jet and ACE engines). Names that need
// quoting go in square brackets; everything else is the driver's.
class TDBVendorOp_MSJet : public TDBVendorOp
{
public:
    // A native Access connection, or one whose driver names MS Jet as its
    // product.
    bool ValidateDriver(TKqExConnection &Connection) override;
    // The driver's key, as comma text. A failing read gives what was read
    // (nothing) and a line in the log instead of an error, since callers ask
    // for keys while listing many tables.
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;
    QString QuoteCharStart() override { return QStringLiteral("["); }
    QString QuoteCharEnd() override { return QStringLiteral("]"); }
};
