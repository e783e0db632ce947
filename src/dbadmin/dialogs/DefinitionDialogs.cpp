/*
 * Finds the dialog object for a database definition, either a new one of a chosen kind or a stored
 * one. A single table pairs each product name with its older driver names and a factory, and
 * Internal definitions are resolved through it. A stored definition is first reduced to a product
 * name, a new one gets that name from its provider type, and both then go through the same lookup.
 * ODBC and ADO dialogs are built directly, without the table. The caller owns the dialog it gets.
 */
#include "dbadmin/dialogs/DefinitionDialogs.h"

#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "dbadmin/dialogs/frmDBAddDel_DB2Property.h"
#include "dbadmin/dialogs/frmDBAddDel_FileProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_MongoInterbaseProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_MySqlProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_OdbcAdoProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_OracleProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_PostgreSQLProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_SQLServerProperty.h"

#include <functional>
#include <vector>

namespace {

// The raw pointers refer to string literals, which live as long as the program, so copying an
// entry is cheap and leaves nothing dangling.
struct TDialogKind
{
    const char16_t *pProduct;
    // Legacy driver names the same dialog edits.
    std::vector<const char16_t *> DriverNames;
    std::function<std::unique_ptr<TfrmDBAddDelProperty>(QWidget *)> Create;
};

// Gives each form class one common signature, so that its constructor can be stored in
// TDialogKind::Create and the result is handed on as the base type.
template<typename TForm> std::unique_ptr<TfrmDBAddDelProperty> Make(QWidget *pParent)
{
    return std::make_unique<TForm>(pParent);
}

// Built on the first call and shared afterwards. A new product needs its entry here and its case
// in DefinitionProductName, spelled identically.
const std::vector<TDialogKind> &DialogKinds()
{
    static const std::vector<TDialogKind> kinds = {
        { u"Oracle", { u"DevartOracle", u"DevartOracleDirect" }, Make<TfrmDBAddDel_OracleProperty> },
        { u"SQL Server", { u"DevartSQLServer", u"DevartSQLServerCompact" }, Make<TfrmDBAddDel_SQLServerProperty> },
        { u"PostgreSQL", { u"DevartPostgreSQL" }, Make<TfrmDBAddDel_PostgreSQLProperty> },
        { u"MySQL", { u"DevartMySQLDirect", u"DevartMySQLEmbedded" }, Make<TfrmDBAddDel_MySqlProperty> },
        { u"SQLite", {}, Make<TfrmDBAddDel_SQLiteProperty> },
        { u"Access", {}, Make<TfrmDBAddDel_AccessProperty> },
        { u"DB2", {}, Make<TfrmDBAddDel_DB2Property> },
        { u"MongoDB", {}, Make<TfrmDBAddDel_MongoDBProperty> },
        { u"Interbase", {}, Make<TfrmDBAddDel_InterbaseProperty> },
    };
    return kinds;
}

} // namespace

QString DefinitionDialogProduct(const QString &sConnectionString)
{
    QStringList list;
    ConnectionStringToStrings(sConnectionString, list);
    const QString sType = ValueOfName(list, QStringLiteral("__ConnectionType"));
    // The connection type is compared without regard to case, whereas the provider and driver
    // names below must match exactly.
    if (sType.compare(QLatin1String("Internal"), Qt::CaseInsensitive) != 0
        && sType.compare(QLatin1String("dbExpress"), Qt::CaseInsensitive) != 0)
        return QString();
    const QString sProvider = ValueOfName(list, QStringLiteral("ProviderName"));
    const QString sDriver = ValueOfName(list, QStringLiteral("__DriverName"));
    for (const TDialogKind &kind : DialogKinds()) {
        if (sProvider == QString::fromUtf16(kind.pProduct))
            return sProvider;
        // Without a matching ProviderName the driver decides: __DriverName=DevartMySQLEmbedded
        // yields "MySQL". Products with an empty driver list can be found by ProviderName only.
        for (const char16_t *pDriver : kind.DriverNames) {
            if (sDriver == QString::fromUtf16(pDriver))
                return QString::fromUtf16(kind.pProduct);
        }
    }
    return QString();
}

// An empty or unknown product matches no entry and gives nullptr, so callers can pass on an empty
// product name unchecked.
std::unique_ptr<TfrmDBAddDelProperty> CreateDefinitionDialog(const QString &sProduct, QWidget *pParent)
{
    for (const TDialogKind &kind : DialogKinds()) {
        if (sProduct == QString::fromUtf16(kind.pProduct))
            return kind.Create(pParent);
    }
    return nullptr;
}

QString DefinitionProductName(TInternalDBProviderType ProviderType)
{
    switch (ProviderType) {
    case iptOracle:
        return QStringLiteral("Oracle");
    case iptDB2:
        return QStringLiteral("DB2");
    case iptSQLServer:
        return QStringLiteral("SQL Server");
    case iptPostgreSQL:
        return QStringLiteral("PostgreSQL");
    case iptMySQL:
        return QStringLiteral("MySQL");
    case iptMongoDB:
        return QStringLiteral("MongoDB");
    case iptInterbase:
        return QStringLiteral("Interbase");
    case iptSQLite:
        return QStringLiteral("SQLite");
    case iptAccess:
        return QStringLiteral("Access");
    default:
        return QString();
    }
}

// For ctInternal a product without a dialog comes back as a null pointer, not as an exception,
// unlike in CreateEditDefinitionDialog; the caller has to test for it.
std::unique_ptr<TfrmDBAddDelProperty> CreateNewDefinitionDialog(
    TConnectionType ConnectionType, TInternalDBProviderType ProviderType, QWidget *pParent)
{
    switch (ConnectionType) {
    case ctADO:
        return std::make_unique<TfrmDBAddDel_ADOProperty>(pParent);
    case ctODBC:
        return std::make_unique<TfrmDBAddDel_ODBCProperty>(pParent);
    case ctInternal:
        return CreateDefinitionDialog(DefinitionProductName(ProviderType), pParent);
    default:
        throw EVelqError(QStringLiteral("not implemented."));
    }
}

std::unique_ptr<TfrmDBAddDelProperty> CreateEditDefinitionDialog(const QString &sConnectionString, QWidget *pParent)
{
    const QString sType = GetConnectionStringValue(sConnectionString, QStringLiteral("__ConnectionType"));
    if (sType.compare(QLatin1String("Internal"), Qt::CaseInsensitive) == 0
        || sType.compare(QLatin1String("dbExpress"), Qt::CaseInsensitive) == 0) {
        std::unique_ptr<TfrmDBAddDelProperty> dialog
            = CreateDefinitionDialog(DefinitionDialogProduct(sConnectionString), pParent);
        // Both an unknown ProviderName and an unknown driver arrive here as an empty product,
        // hence as a null dialog.
        if (!dialog)
            throw EVelqError(QStringLiteral("Unknown connection data."));
        return dialog;
    }
    if (sType.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TfrmDBAddDel_ODBCProperty>(pParent);
    // Only a definition with no __ConnectionType at all goes on to the ADO dialog; any other
    // unrecognised type is refused here.
    if (!sType.isEmpty())
        throw EVelqError(QStringLiteral("対応していない形式のデータベース情報です。"));
    return std::make_unique<TfrmDBAddDel_ADOProperty>(pParent);
}
