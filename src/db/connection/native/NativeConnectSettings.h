#pragma once

#include "core/FieldDef.h"
#include "db/connection/ConnectionProperties.h"
#include "db/connection/InternalDBProviderType.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// TLS material and checks of a connection, as the definition names them. The
// client library reads the files when it connects.
struct TNativeSslSetup
{
    // Empty: the client library's default cipher list.
    QString sCipherList;
    // Each set only when the definition gives a value.
    std::optional<bool> IgnoreServerCertificateValidity;
    std::optional<bool> IgnoreServerCertificateConstraints;
    std::optional<bool> TrustServerCertificate;
    QString sCACertFile;
    QString sCertFile;
    QString sKeyFile;
};

// What a native definition configures before its connection opens: the
// connection's own properties and the named options of its family (texts the
// family's backend interprets, "UseUnicode" = "True").
struct TNativeConnectSettings
{
    TInternalDBProviderType ProviderType = iptUnknown;
    // The family's provider: "MySQL", "InterBase", "SQL Server", ...
    QString sProviderName;
    QString sServer;
    // 0: none given (the backend's default).
    int nPort = 0;
    QString sDatabase;
    QString sUserName;
    QString sPassword;
    QMap<QString, QString> Options;
    // Exact decimals instead of floating point.
    bool bEnableFMTBCD = false;
    // Long text columns arrive as string fields rather than memos.
    bool bTextAsString = false;
    // Set when the connection uses TLS.
    std::optional<TNativeSslSetup> Ssl;
    // Run once right after the connection opens; empty means none.
    QString sInitializeSQL;

    QString Option(const QString &sName) const { return Options.value(sName); }
    // "Provider", "Server", "Port", "Database", else the option of that
    // name; names compared without regard to case, empty when unknown.
    QString Property(const QString &sName) const;
    bool HasOption(const QString &sName) const { return Options.contains(sName); }
    // The named options in name order.
    TConnectionPropertyList OptionList() const;
};

// The run-time conversions a definition value goes through; both raise
// EConvertError with the value in the message.
int DefinitionStrToInt(const QString &sValue);
// "True" / "False" in any case, or a number (non-zero is true).
bool DefinitionStrToBool(const QString &sValue);

// The TLS part shared by the PostgreSQL and MySQL families: the three check
// switches (raising for a value that is no Boolean) and the CA, client
// certificate and key files.
TNativeSslSetup ReadSslSetup(const QStringList &ssConnectionString);

// The appliers of the families, each reading the definition's name=value
// lines. Only MySQL looks at bMetaConnection (the catalog-only connection
// takes its "UseUnicode" from UseUnicodeMetaData).
void ApplyConnectionString_Oracle(TNativeConnectSettings &Settings, const QStringList &ssConnectionString);
void ApplyConnectionString_DB2(TNativeConnectSettings &Settings, const QStringList &ssConnectionString);
// nNativeClientVersion: what GetSQLServerNativeClientVersion answers.
void ApplyConnectionString_SQLServer(TNativeConnectSettings &Settings, const QStringList &ssConnectionString,
    bool bDirectConnection, int nNativeClientVersion);
void ApplyConnectionString_MySQL(TNativeConnectSettings &Settings, const QStringList &ssConnectionString,
    bool bMetaConnection, bool bTextAsString);
void ApplyConnectionString_Interbase(TNativeConnectSettings &Settings, const QStringList &ssConnectionString);
void ApplyConnectionString_Access(TNativeConnectSettings &Settings, const QStringList &ssConnectionString);
void ApplyConnectionString_MongoDB(TNativeConnectSettings &Settings, const QStringList &ssConnectionString);
void ApplyConnectionString_ODBC(TNativeConnectSettings &Settings, const QStringList &ssConnectionString);

// The installed SQL Server Native Client OLE DB provider's major version (11,
// 10 or 9), or -1. OLE DB providers do not exist on this platform, so the
// answer is always -1 and SQL Server definitions use the direct protocol.
int GetSQLServerNativeClientVersion();

// Runs the provider's column type hook on a column of a backend whose readers
// follow the value kind: a change that would move the value to another kind
// is not taken.
void ApplyTypeHook(const std::function<void(const QString &, TFieldDef &)> &Hook, const QString &sServerTypeName,
    TFieldDef &Def);
