#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The definition of a registered database as the connecting tree item reads
// and rewrites it around the login dialog. No widget: the item moves the
// values between this and the dialog.

// The definition kinds, by their __ConnectionType (any letter case).
enum TConnectionKind
{
    ckOleDb,     // absent or empty
    ckOdbc,      // "ODBC"
    ckDbExpress, // "dbExpress"
    ckInternal,  // "Internal": the built-in drivers
};

// The login values of the dialog: as the definition offers them, as they were
// prepared before the dialog showed, and as the user left them.
struct TLoginValues
{
    bool bOSAuthority = false;
    QString sUserId;
    QString sPassword;
    bool bSavePassword = false;

    bool operator==(const TLoginValues &) const = default;
};

// The SSH values the dialog shows.
struct TSSHLoginValues
{
    // "host:port" (the host of an IPv6 address in brackets), empty without host.
    QString sServer;
    QString sUserName;
    QString sPassword;
    QString sKeyFile;
    bool bLocalportAuto = true;
    QString sLocalport;
    // Appended to the group's caption: the client that makes the tunnel.
    QString sCaptionSuffix;
    // The OpenSSH client asks for its own pass phrase: the box is disabled.
    bool bPasswordEnabled = true;
};

// The dialog's SSH choices for this connect.
struct TSSHChoice
{
    QString sUserName;
    QString sPassword;
    QString sKeyFile;
    bool bLocalportAuto = true;
    QString sLocalport;
};

class TLoginDefinition
{
public:
    // Splits the definition into name=value lines. Raises EVelqError
    // "対応していない形式のデータベース情報です。" for an unknown kind.
    explicit TLoginDefinition(const QString &sDefinition);

    TConnectionKind Kind() const { return m_Kind; }
    const QStringList &Lines() const { return m_ssLines; }
    QString Value(const QString &sName) const;
    // The lines joined back into one definition text.
    QString ConnectionString() const;

    // MySQL is reached through the built-in driver only: an OLE DB MySQL
    // provider, or an ODBC source (also over MSDASQL) with a MySQL driver,
    // is refused. IsMySqlSource answers whether a data source uses a MySQL
    // driver.
    bool IsMySqlRefused(const std::function<bool(const QString &)> &IsMySqlSource) const;
    // The whole refusal message.
    static QString MySqlRefusalMessage();

    // The login values the definition holds (the password only when it is
    // saved), and whether the product offers the operating system's
    // authentication.
    TLoginValues DefinitionLoginValues() const;
    bool OSAuthorityOffered() const;
    QString OTPCommand() const { return Value(QStringLiteral("OTPCommand")); }
    // __DatabaseType "production" or "staging".
    bool IsProductionDatabase() const;
    bool HasSSH() const { return !Value(QStringLiteral("__SSHHostName")).isEmpty(); }
    TSSHLoginValues SSHLoginValues() const;

    // Writes the login values into the lines: the user and password when
    // they differ from what was prepared (always for an automatically listed
    // ODBC source), the save-password flag, and the product's form of the
    // operating system's authentication when that choice changed.
    void RewriteLogin(const TLoginValues &Prepared, const TLoginValues &Chosen, bool bAutoODBC);
    // Puts the dialog's SSH values in place of the definition's own ones (kept
    // for SaveDefinition) and the local port choice. A non-numeric manual port
    // raises EConvertError.
    void RewriteSSH(const TSSHChoice &Choice);
    // The text to store after a connect: without "Password" unless it is
    // saved, and with the definition's own SSH values back.
    QString DefinitionToSave(bool bSavePassword) const;

    // The key of the login values by kind.
    QString UserKey() const;
    QString SavePasswordKey() const;

private:
    // The built-in and dbExpress SQL Server drivers: the Authentication value,
    // and no user or password with the operating system's authentication.
    void SetOSAuthentication(bool bOn, const QString &sOnValue, const QString &sOffValue);

    TConnectionKind m_Kind = ckOleDb;
    QStringList m_ssLines;
    bool m_bSSHRewritten = false;
    // The definition's own SSH user, password and key file lines.
    QStringList m_ssOwnSSHValues;
};
