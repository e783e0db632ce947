/*
 * Answers the backend interface for a database that can be described but not opened.
 * ApplyConnectionString hands the definition to the parser of its family and keeps the parsed
 * settings, from which UserName and Property answer later. Calls that would need a server end in
 * Unavailable, which raises with the product name. State queries and clean-up calls return fixed
 * neutral results, so callers can close or cancel without a special case.
 */
#include "db/connection/KqDBException.h"
#include "db/connection/native/NativeBackend.h"
#include "db/connection/native/NativeConnectSettings.h"
#include "settings/KqOption.h"

// The families whose client library this system lacks (Oracle, DB2, SQL
// Server, Access, MongoDB, and ODBC named as a native family). Their
// definitions are still read, so a value that does not convert is reported
// as such; opening says that the driver is missing.

namespace {

class TUnavailableBackend : public TNativeBackend
{
public:
    TUnavailableBackend(TInternalDBProviderType Type, QString sProduct)
        : m_Type(Type)
        , m_sProduct(std::move(sProduct))
    {
    }

    TInternalDBProviderType ProviderType() const override { return m_Type; }

    void ApplyConnectionString(const QStringList &ssDefinition, bool) override
    {
        // The parser fills a local object, and m_Settings is replaced only after it returns. A
        // definition that raises therefore leaves the settings of the previous call in place.
        TNativeConnectSettings settings;
        switch (m_Type) {
        case iptOracle:
            ApplyConnectionString_Oracle(settings, ssDefinition);
            break;
        case iptDB2:
            ApplyConnectionString_DB2(settings, ssDefinition);
            break;
        case iptSQLServer:
            ApplyConnectionString_SQLServer(settings, ssDefinition, GlobalOption().SQLServerDirectConnection,
                GetSQLServerNativeClientVersion());
            break;
        case iptAccess:
            ApplyConnectionString_Access(settings, ssDefinition);
            break;
        case iptMongoDB:
            ApplyConnectionString_MongoDB(settings, ssDefinition);
            break;
        case iptODBC:
            ApplyConnectionString_ODBC(settings, ssDefinition);
            break;
        // Any other type has no parser here and ends up with default settings.
        default:
            break;
        }
        m_Settings = settings;
    }

    void Open(bool) override { Unavailable(); }
    // Nothing can be open, so there is nothing to release and repeated calls do no harm.
    void Close() noexcept override { }
    bool IsConnected() const override { return false; }
    TSqlQuoteRules QuoteRules() const override { return {}; }
    QString ParamMarker(int) const override { return QStringLiteral("?"); }
    bool ReusableMarkers() const override { return false; }
    std::unique_ptr<TNativeStatement> Prepare(const QString &, const std::vector<TFieldType> &) override
    {
        Unavailable();
    }
    std::int32_t ExecuteDirect(const QString &) override { Unavailable(); }
    void Cancel() noexcept override { }
    void BeginTransaction(TDBIsolationLebel, bool) override { Unavailable(); }
    void Commit() override { Unavailable(); }
    void Rollback() override { Unavailable(); }
    bool InTransaction() const override { return false; }
    // Read from the parsed definition, so this works although no connection exists; before
    // ApplyConnectionString it comes from default settings.
    QString UserName() const override { return m_Settings.sUserName; }
    QString ServerVersion() override { Unavailable(); }
    QString ServerVersionFull() override { Unavailable(); }
    QString Property(const QString &sName) override { return m_Settings.Property(sName); }
    std::int32_t LastErrorPosition() const override { return -1; }
    QString QuoteName(const QString &sName) const override { return sName; }
    QStringList PrimaryKeyColumns(const QString &) override { Unavailable(); }

private:
    // The noreturn mark lets overrides with a return type, such as Prepare, consist of this call
    // alone without a return statement.
    [[noreturn]] void Unavailable() const
    {
        throw TKqDBException(QStringLiteral("driver not available on this system: ") + m_sProduct);
    }

    TInternalDBProviderType m_Type;
    QString m_sProduct;
    TNativeConnectSettings m_Settings;
};

} // namespace

std::unique_ptr<TNativeBackend> CreateUnavailableBackend(TInternalDBProviderType Type, const QString &sProduct)
{
    return std::make_unique<TUnavailableBackend>(Type, sProduct);
}
