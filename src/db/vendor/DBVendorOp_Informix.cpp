/*
 * Recognises Informix by the driver's product name, compared in upper case, and lower-cases object
 * names before the base class builds the full name.
 */
#include "db/vendor/DBVendorOp_Informix.h"

#include "core/Logger.h"
#include "db/connection/KqExConnection.h"
#include "sql/SqlScanner.h"

bool TDBVendorOp_Informix::ValidateDriver(TKqExConnection &Connection)
{
    if (!GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString().toUpper().contains(QLatin1String("INFORMIX")))
        return false;
    Connection.Logger().Write(QStringLiteral("DB : Informix"));
    return true;
}

// The name is lower-cased even when bCaseSencitive is true; the flag only travels on to the base
// class.
QString TDBVendorOp_Informix::SafedFullObjectName(const QString &sSchemaName, const QString &sTableName,
    const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive)
{
    return TDBVendorOp::SafedFullObjectName(
        sSchemaName, AsciiLowerCase(sTableName), sQuoteCharStart, sQuoteCharEnd, bCaseSencitive);
}
