/*
 * Recognises Access databases by the native provider type or a product name holding "MS JET", and
 * lets a failed key lookup pass as a table without a key.
 */
#include "db/vendor/DBVendorOp_MSJet.h"

#include "core/Logger.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"

bool TDBVendorOp_MSJet::ValidateDriver(TKqExConnection &Connection)
{
    const bool bAccepted = (Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptAccess)
        || GetDatabaseProperty(Connection, QStringLiteral("DBMS Name"))
               .toString()
               .toUpper()
               .contains(QLatin1String("MS JET"));
    if (bAccepted)
        Connection.Logger().Write(QStringLiteral("DB : Microsoft Jet Database Engine"));
    return bAccepted;
}

QString TDBVendorOp_MSJet::GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName)
{
    // The returned text alone does not tell a failed read from a missing key; the log line does.
    try {
        return TDBVendorOp::GetTablePrimaryKey(Connection, sFullTableName);
    } catch (const std::exception &e) {
        Connection.Logger().WriteError(
            QLatin1String("Primary key of ") + sFullTableName + QLatin1String(" : ") + ExceptionMessage(e));
        return QString();
    }
}
