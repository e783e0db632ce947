/*
 * Reads a stored connection definition as name=value lines and rewrites those lines around a
 * login. The constructor splits the text and fixes the kind, on which key names, quoting and
 * authentication values depend. Values go out through DefinitionLoginValues and SSHLoginValues;
 * the chosen ones come back through RewriteLogin and RewriteSSH, which edit the same lines that
 * ConnectionString joins. DefinitionToSave works on a copy, drops a password that is not to be
 * saved and undoes the SSH user, password and key file that RewriteSSH put in.
 */
#include "shell/LoginDefinition.h"

#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "shell/ConnectionNames.h"

namespace {

const QString kPassword = QStringLiteral("Password");
const QString kProvider = QStringLiteral("Provider");

bool StartsWithAny(const QString &sText, std::initializer_list<const char *> prefixes)
{
    for (const char *sPrefix : prefixes)
        if (sText.startsWith(QLatin1String(sPrefix), Qt::CaseInsensitive))
            return true;
    return false;
}

// SQL Server's OLE DB providers, whose integrated security is a line of its
// own; reading accepts the older names, rewriting the newer ones as well.
bool IsSqlServerOleDbForRead(const QString &sProvider)
{
    // The dot ends the provider name and keeps versions apart: "SQLNCLI11.1" matches "SQLNCLI11."
    // but not "SQLNCLI.".
    return StartsWithAny(sProvider, { "SQLOLEDB.", "SQLNCLI.", "SQLNCLI10.", "SQLNCLI11." });
}

bool IsSqlServerOleDbForWrite(const QString &sProvider)
{
    return StartsWithAny(
        sProvider, { "SQLOLEDB.", "SQLNCLI.", "SQLNCLI10.", "SQLNCLI11.", "SQLNCLI12.", "SQLNCLI13.", "SQLNCLI14." });
}

// The SSH values typed in the dialog serve one connect; the stored
// definition keeps its own.
const char *const kOwnSSHNames[] = { "__SSHUserName", "__SSHPassword", "__SSHKeyFile" };

// The quote marks belong to the value: DefinitionLoginValues compares the raw text without
// unquoting it, and RewriteLogin writes it in this form.
const QString kTrustedConnection = QStringLiteral("\"trusted_connection=yes\"");

void RemoveName(QStringList &lines, const QString &sName)
{
    const qsizetype nIdx = IndexOfName(lines, sName);
    if (nIdx >= 0)
        lines.removeAt(nIdx);
}

QString TrueFalse(bool bValue, bool bUpper)
{
    if (bUpper)
        return bValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return bValue ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

TLoginDefinition::TLoginDefinition(const QString &sDefinition)
{
    ConnectionStringToStrings(sDefinition, m_ssLines);
    const QString sType = ValueOfName(m_ssLines, QStringLiteral("__ConnectionType"));
    if (sType.isEmpty())
        m_Kind = ckOleDb;
    else if (sType.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0)
        m_Kind = ckOdbc;
    else if (sType.compare(QLatin1String("dbExpress"), Qt::CaseInsensitive) == 0)
        m_Kind = ckDbExpress;
    else if (sType.compare(QLatin1String("Internal"), Qt::CaseInsensitive) == 0)
        m_Kind = ckInternal;
    else
        throw EVelqError(QStringLiteral("対応していない形式のデータベース情報です。"));
}

QString TLoginDefinition::Value(const QString &sName) const
{
    return ValueOfName(m_ssLines, sName);
}

QString TLoginDefinition::ConnectionString() const
{
    return StringsToConnectionString(m_ssLines);
}

// DefinitionLoginValues reads and RewriteLogin writes through this key, so a changed name would
// leave the user in existing definitions unread.
QString TLoginDefinition::UserKey() const
{
    switch (m_Kind) {
    case ckOleDb:
        return QStringLiteral("User ID");
    case ckDbExpress:
        return QStringLiteral("User_Name");
    case ckOdbc:
    case ckInternal:
        break;
    }
    return QStringLiteral("UserName");
}

QString TLoginDefinition::SavePasswordKey() const
{
    switch (m_Kind) {
    case ckOleDb:
        return QStringLiteral("Persist Security Info");
    case ckDbExpress:
        return QStringLiteral("__SavePassword");
    case ckOdbc:
    case ckInternal:
        break;
    }
    return QStringLiteral("SavePassword");
}

bool TLoginDefinition::IsMySqlRefused(const std::function<bool(const QString &)> &IsMySqlSource) const
{
    if (m_Kind == ckOleDb) {
        const QString sProvider = Value(kProvider).toUpper();
        // MSDASQL is the OLE DB bridge to ODBC, so its name does not tell the database and the
        // data source has to be asked. For other providers the name alone decides.
        if (!sProvider.startsWith(QLatin1String("MSDASQL")))
            return sProvider.startsWith(QLatin1String("MYSQLPROV"));
        return IsMySqlSource(Value(QStringLiteral("Data Source")));
    }
    if (m_Kind == ckOdbc)
        return IsMySqlSource(Value(QStringLiteral("DataSource")));
    return false;
}

QString TLoginDefinition::MySqlRefusalMessage()
{
    return QStringLiteral("Kq:SQL Dv-4からMySQLへは直接接続で接続するようにして下さい。\r\r")
           + QStringLiteral("詳細: "
                            "Oracle社(現在のMySQLの著作権保有者)ではGPLのライブラリコードが実行時に動的であってもプロプライ"
                            "エタリアプリケーションと同じメモリ空間に読み込まれる場合、そのプロプライエタリアプリケーション"
                            "はGPLライブラリコードの派生物であると見なしてGPL違反であると判断するようです。")
           + QStringLiteral("この考え方では OLEDB・ODBCによる接続であってもGPL違反と判定されるようです。")
           + QStringLiteral("この考え方が妥当であるかどうかは本質的に法的な問題を含み、国ごとに司法に判断をゆだねなければな"
                            "りませんが、法的な問題を事前に回避するためKq:SQL "
                            "Dv-4はOracle社の著作物を含まないMySQL向けの直接接続クライアントライブラリを内蔵します。");
}

TLoginValues TLoginDefinition::DefinitionLoginValues() const
{
    TLoginValues values;
    // OLE DB and ODBC values are unquoted on the way out, matching the quoting RewriteLogin
    // applies to their passwords; the other two kinds are read as they stand.
    const bool bQuoted = m_Kind == ckOleDb || m_Kind == ckOdbc;
    values.sUserId = Value(UserKey());
    if (bQuoted)
        values.sUserId = UnquoteConnectionValue(values.sUserId);
    // Any letter case of "true" counts, which covers both the "TRUE" and the "True" that
    // RewriteLogin writes. A missing flag or another text means not saved, and a Password line is
    // then not passed on.
    values.bSavePassword = Value(SavePasswordKey()).toUpper() == QLatin1String("TRUE");
    if (values.bSavePassword) {
        values.sPassword = Value(kPassword);
        if (bQuoted)
            values.sPassword = UnquoteConnectionValue(values.sPassword);
    }
    // Without the offer bOSAuthority stays false, whatever the lines say. It also means that an
    // OLE DB provider reaching the else branch below is an "IBMDADB2." one.
    if (OSAuthorityOffered()) {
        const QString sProvider = Value(kProvider);
        switch (m_Kind) {
        case ckOleDb:
            if (IsSqlServerOleDbForRead(sProvider))
                values.bOSAuthority
                    = Value(QStringLiteral("Integrated Security")).compare(QLatin1String("SSPI"), Qt::CaseInsensitive)
                      == 0;
            else
                values.bOSAuthority
                    = Value(QStringLiteral("Extended Properties")).trimmed().compare(kTrustedConnection, Qt::CaseInsensitive)
                      == 0;
            break;
        case ckDbExpress:
            values.bOSAuthority = Value(QStringLiteral("Authentication")) == QLatin1String("auWindows");
            break;
        case ckInternal:
            values.bOSAuthority = Value(QStringLiteral("Authentication")) == QLatin1String("OS");
            break;
        case ckOdbc:
            break;
        }
    }
    return values;
}

bool TLoginDefinition::OSAuthorityOffered() const
{
    switch (m_Kind) {
    case ckOleDb: {
        const QString sProvider = Value(kProvider);
        return IsSqlServerOleDbForRead(sProvider) || StartsWithAny(sProvider, { "IBMDADB2." });
    }
    case ckDbExpress:
        // Compared exactly, unlike the OLE DB prefixes, which ignore letter case; RewriteLogin
        // repeats this test before it sets the authentication.
        return Value(QStringLiteral("__DriverName")) == QLatin1String("DevartSQLServer");
    case ckInternal:
        return Value(QStringLiteral("ProviderName")) == QLatin1String("SQL Server");
    case ckOdbc:
        break;
    }
    return false;
}

bool TLoginDefinition::IsProductionDatabase() const
{
    const QString sType = Value(QStringLiteral("__DatabaseType"));
    return sType.compare(QLatin1String("production"), Qt::CaseInsensitive) == 0
           || sType.compare(QLatin1String("staging"), Qt::CaseInsensitive) == 0;
}

TSSHLoginValues TLoginDefinition::SSHLoginValues() const
{
    TSSHLoginValues values;
    const QString sMode = Value(QStringLiteral("__SSHMode"));
    // In both modes the password box is disabled and, further down, a stored SSH password is not
    // passed on.
    const bool bOpenSsh = sMode == QLatin1String("ssh_command") || sMode == QLatin1String("ssh_command_w");
    if (bOpenSsh) {
        values.sCaptionSuffix = QStringLiteral(" (ssh.exe)");
        values.bPasswordEnabled = false;
    } else if (sMode == QLatin1String("putty")) {
        values.sCaptionSuffix = QStringLiteral(" (putty)");
    }
    // Without a host line the fields below keep their defaults, but the caption and box state set
    // above still go out. A line with an empty host gets past this test: sServer stays empty while
    // the user and key file are filled.
    if (IndexOfName(m_ssLines, QStringLiteral("__SSHHostName")) < 0)
        return values;
    QString sHost = Value(QStringLiteral("__SSHHostName"));
    // An IPv6 address has colons of its own, so brackets set the port apart: "::1" with port 22
    // gives "[::1]:22". A host already in brackets is left alone.
    if (!sHost.isEmpty() && !sHost.startsWith(u'[') && sHost.contains(u':'))
        sHost = u'[' + sHost + u']';
    if (!sHost.isEmpty())
        values.sServer = sHost + u':' + Value(QStringLiteral("__SSHPort"));
    values.sUserName = Value(QStringLiteral("__SSHUserName"));
    if (!bOpenSsh)
        values.sPassword = Value(QStringLiteral("__SSHPassword"));
    values.sKeyFile = Value(QStringLiteral("__SSHKeyFile"));
    const QString sLocalportMode = Value(QStringLiteral("__SSHLocalportMode"));
    // A missing mode means automatic, which is why RewriteSSH can express that choice by removing
    // the line.
    values.bLocalportAuto
        = sLocalportMode.isEmpty() || sLocalportMode.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
    values.sLocalport = Value(QStringLiteral("__SSHLocalport"));
    return values;
}

void TLoginDefinition::RewriteLogin(const TLoginValues &Prepared, const TLoginValues &Chosen, bool bAutoODBC)
{
    // Differences are taken against the values prepared for the dialog, not against the lines, so
    // a user name left alone keeps its line as it was unless bAutoODBC forces the write.
    const bool bOSChanged = Prepared.bOSAuthority != Chosen.bOSAuthority;
    const bool bUserChanged = bAutoODBC || Prepared.sUserId != Chosen.sUserId;
    const bool bPasswordChanged = bAutoODBC || Prepared.sPassword != Chosen.sPassword;
    const QString sProvider = Value(kProvider);
    switch (m_Kind) {
    case ckOleDb: {
        QString sDataSource;
        const qsizetype nDataSource = IndexOfName(m_ssLines, QStringLiteral("Data Source"));
        // Taken out now and appended after the edits, so Data Source ends up as the last line
        // wherever it stood before. A definition without one gets none.
        if (nDataSource >= 0)
            sDataSource = m_ssLines.takeAt(nDataSource);
        if (bOSChanged) {
            if (IsSqlServerOleDbForWrite(sProvider)) {
                // Switching on inserts the line at index 1, right behind the first line; switching
                // off removes it, which DefinitionLoginValues reads as false.
                if (Chosen.bOSAuthority)
                    m_ssLines.insert(qMin<qsizetype>(1, m_ssLines.size()), QStringLiteral("Integrated Security=SSPI"));
                else
                    RemoveName(m_ssLines, QStringLiteral("Integrated Security"));
            } else if (StartsWithAny(sProvider, { "IBMDADB2." })) {
                // Off is written as an empty pair of quotes instead of removing the line; read
                // back, it does not match kTrustedConnection and gives false.
                SetValueOfName(m_ssLines, QStringLiteral("Extended Properties"),
                    Chosen.bOSAuthority ? kTrustedConnection : QStringLiteral("\"\""));
            }
        }
        if (bUserChanged)
            SetValueOfName(m_ssLines, UserKey(), Chosen.sUserId);
        if (bPasswordChanged)
            SetValueOfName(m_ssLines, kPassword, QuoteConnectionValue(Chosen.sPassword));
        // FALSE is written only where the flag has a line; a definition without one stays without,
        // which reads as not saved.
        if (Chosen.bSavePassword)
            SetValueOfName(m_ssLines, SavePasswordKey(), QStringLiteral("TRUE"));
        else if (IndexOfName(m_ssLines, SavePasswordKey()) >= 0)
            SetValueOfName(m_ssLines, SavePasswordKey(), QStringLiteral("FALSE"));
        // Has to follow the flag's write above, which could otherwise put the key back.
        if (sProvider.contains(QLatin1String("PostgreSQL")))
            RemoveName(m_ssLines, SavePasswordKey());
        if (nDataSource >= 0)
            m_ssLines.append(sDataSource);
        break;
    }
    case ckOdbc:
        if (bUserChanged)
            SetValueOfName(m_ssLines, UserKey(), Chosen.sUserId);
        if (bPasswordChanged)
            SetValueOfName(m_ssLines, kPassword, QuoteConnectionValue(Chosen.sPassword));
        SetValueOfName(m_ssLines, SavePasswordKey(), TrueFalse(Chosen.bSavePassword, true));
        break;
    case ckDbExpress:
        if (bUserChanged)
            SetValueOfName(m_ssLines, UserKey(), Chosen.sUserId);
        SetValueOfName(m_ssLines, kPassword, Chosen.sPassword);
        SetValueOfName(m_ssLines, SavePasswordKey(), TrueFalse(Chosen.bSavePassword, false));
        if (bOSChanged && Value(QStringLiteral("__DriverName")) == QLatin1String("DevartSQLServer"))
            SetOSAuthentication(Chosen.bOSAuthority, QStringLiteral("auWindows"), QStringLiteral("auServer"));
        break;
    case ckInternal:
        if (bUserChanged)
            SetValueOfName(m_ssLines, UserKey(), Chosen.sUserId);
        // Written without quoting, because DefinitionLoginValues does not unquote this kind.
        if (bPasswordChanged)
            SetValueOfName(m_ssLines, kPassword, Chosen.sPassword);
        SetValueOfName(m_ssLines, SavePasswordKey(), TrueFalse(Chosen.bSavePassword, false));
        if (bOSChanged && Value(QStringLiteral("ProviderName")) == QLatin1String("SQL Server"))
            SetOSAuthentication(Chosen.bOSAuthority, QStringLiteral("OS"), QStringLiteral("SQLServer"));
        break;
    }
}

void TLoginDefinition::SetOSAuthentication(bool bOn, const QString &sOnValue, const QString &sOffValue)
{
    SetValueOfName(m_ssLines, QStringLiteral("Authentication"), bOn ? sOnValue : sOffValue);
    // Because of this removal RewriteLogin calls here after writing user and password; in the
    // other order those writes could put the lines back. Switching off leaves both lines as they
    // are.
    if (bOn) {
        RemoveName(m_ssLines, UserKey());
        RemoveName(m_ssLines, kPassword);
    }
}

void TLoginDefinition::RewriteSSH(const TSSHChoice &Choice)
{
    if (!HasSSH())
        return;
    // Only the first call records: by a second one the lines hold dialog values, which would be
    // taken for the definition's own. An absent name is not recorded, so DefinitionToSave can tell
    // it from an empty value.
    if (!m_bSSHRewritten) {
        for (const char *sName : kOwnSSHNames) {
            const QString sKey = QLatin1String(sName);
            if (IndexOfName(m_ssLines, sKey) >= 0)
                m_ssOwnSSHValues.append(sKey + u'=' + Value(sKey));
        }
        m_bSSHRewritten = true;
    }
    SetValueOfName(m_ssLines, QStringLiteral("__SSHUserName"), Choice.sUserName);
    SetValueOfName(m_ssLines, QStringLiteral("__SSHPassword"), Choice.sPassword);
    SetValueOfName(m_ssLines, QStringLiteral("__SSHKeyFile"), Choice.sKeyFile);
    if (Choice.bLocalportAuto) {
        RemoveName(m_ssLines, QStringLiteral("__SSHLocalportMode"));
        RemoveName(m_ssLines, QStringLiteral("__SSHLocalport"));
        return;
    }
    bool bOk = false;
    // Blanks around the number are accepted and the parsed form is stored: " 3307 " becomes
    // "3307". On failure the three values above are already replaced, but the recorded ones still
    // let DefinitionToSave restore them.
    const int nPort = Choice.sLocalport.trimmed().toInt(&bOk);
    if (!bOk)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Choice.sLocalport));
    SetValueOfName(m_ssLines, QStringLiteral("__SSHLocalportMode"), QStringLiteral("manual"));
    SetValueOfName(m_ssLines, QStringLiteral("__SSHLocalport"), QString::number(nPort));
}

QString TLoginDefinition::DefinitionToSave(bool bSavePassword) const
{
    // A copy, so the object's own lines keep the password and SSH values of the current login.
    QStringList lines = m_ssLines;
    if (!bSavePassword)
        RemoveName(lines, kPassword);
    // Only the names in kOwnSSHNames are put back; the local port mode and port stay as chosen. If
    // the dialog replaced an own user "a" by "b", "a" is stored; if there was no own line, "b" is
    // removed.
    if (m_bSSHRewritten) {
        for (const char *sName : kOwnSSHNames) {
            const QString sKey = QLatin1String(sName);
            if (IndexOfName(m_ssOwnSSHValues, sKey) >= 0)
                SetValueOfName(lines, sKey, ValueOfName(m_ssOwnSSHValues, sKey));
            else
                RemoveName(lines, sKey);
        }
    }
    return StringsToConnectionString(lines);
}
