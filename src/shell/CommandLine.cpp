/*
 * Carries out the program's arguments in two passes over the same list: one handles data source,
 * connection and session switches, the other opens files. Each pass steps over the values of
 * switches it does not handle, so that a value is not mistaken for a switch or a file name. Both
 * act only through ICommandLineHost. Apart from them, passwords in the raw argv can be overwritten
 * with stars.
 */
#include "shell/CommandLine.h"

#include "core/VelqError.h"
#include "settings/CommandLineSwitches.h"

#include <QFileInfo>

#include <cstring>
#include <strings.h>

namespace {

const QString kAddDBError = QStringLiteral("/AddDBパラメータにエラーがあります。(/AddDB <DBName>=<ConnectionString>)");
const QString kSetDBError = QStringLiteral("/SetDBパラメータにエラーがあります。(/SetDB <DBName>=<ConnectionString>)");
const QString kDelDBError = QStringLiteral("/DelDBパラメータにエラーがあります。(/DelDB <DBName>)");
const QString kParamError = QStringLiteral("パラメータが正しくありません : %1");

// One definition "name=connection string" of /ADDDB or /SETDB.
void SplitDefinition(const QString &sArgument, const QString &sError, QString &sName, QString &sConnectionString)
{
    // Only the first "=" separates, because a connection string has its own: "db1=Server=a;Port=1"
    // gives the name "db1" and the string "Server=a;Port=1".
    const qsizetype nEqual = sArgument.indexOf(QLatin1Char('='));
    if (nEqual < 0)
        throw EVelqError(sError);
    sName = sArgument.left(nEqual);
    sConnectionString = sArgument.mid(nEqual + 1);
}

// pName is not terminated at nLength, so the lengths must agree before the text is compared: "PWD"
// matches, "pwd2" does not.
bool IsSecretItem(const char *pName, size_t nLength)
{
    for (const char *pSecret : { "password", "__sshpassword", "pwd" }) {
        if (std::strlen(pSecret) == nLength && strncasecmp(pName, pSecret, nLength) == 0)
            return true;
    }
    return false;
}

// Masks the values of the password items of a connection string in place:
// items end at a ";" outside double quotes; a quoted item keeps its quotes.
void BlankConnectionStringSecrets(char *pText)
{
    char *pItem = pText;
    while (*pItem) {
        char *pEnd = pItem;
        bool bQuoted = false;
        while (*pEnd && (bQuoted || *pEnd != ';')) {
            // A doubled quote flips the flag twice and so leaves the item quoted. An unclosed
            // quote makes the item run to the end of the text.
            if (*pEnd == '"')
                bQuoted = !bQuoted;
            ++pEnd;
        }
        char *pName = pItem;
        while (pName < pEnd && (*pName == ' ' || *pName == '"'))
            ++pName;
        char *pEqual = static_cast<char *>(std::memchr(pName, '=', size_t(pEnd - pName)));
        if (pEqual) {
            char *pNameEnd = pEqual;
            while (pNameEnd > pName && pNameEnd[-1] == ' ')
                --pNameEnd;
            if (IsSecretItem(pName, size_t(pNameEnd - pName))) {
                // The closing quote is spared only when the quotes enclose the whole item:
                // "pwd=a;b" in quotes keeps both of them, while in pwd="a;b" they belong to the
                // value and all five characters become stars.
                char *pValueEnd = (pEnd > pEqual + 1 && pEnd[-1] == '"' && *pItem == '"') ? pEnd - 1 : pEnd;
                for (char *p = pEqual + 1; p < pValueEnd; ++p)
                    *p = '*';
            }
        }
        // At the end of the text pItem stays on the terminator, which ends the loop.
        pItem = *pEnd ? pEnd + 1 : pEnd;
    }
}

} // namespace

bool TCommandLine::SaveStyleImageOnly() const
{
    // Only the first argument counts; value(1) is an empty string when there is none.
    return m_ssArguments.value(1).compare(QLatin1String("/SaveStyleImageOnly"), Qt::CaseInsensitive) == 0;
}

QString TCommandLine::StyleImageFileName() const
{
    return QString(StyleName()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png");
}

// Splits at the first "@", then at the first "/" before it: "scott/a/b@db1" gives user "scott",
// password "a/b" and database "db1". Without "@" the whole text is the database, slashes included.
TCommandLine::TConnectAs TCommandLine::SplitConnectAs(const QString &sArgument)
{
    TConnectAs result;
    const qsizetype nAt = sArgument.indexOf(QLatin1Char('@'));
    if (nAt < 0) {
        result.sDatabase = sArgument;
        return result;
    }
    const QString sUser = sArgument.left(nAt);
    result.sDatabase = sArgument.mid(nAt + 1);
    const qsizetype nSlash = sUser.indexOf(QLatin1Char('/'));
    result.sUserName = nSlash < 0 ? sUser : sUser.left(nSlash);
    if (nSlash >= 0)
        result.sPassword = sUser.mid(nSlash + 1);
    return result;
}

// bLoadError and bTempLoad are written only when their switch occurs, so the caller must set them
// beforehand. Of several session switches the last one wins.
void TCommandLine::ExecuteParamNoFile(ICommandLineHost &Host, bool &bLoadError, bool &bTempLoad) const
{
    if (SaveStyleImageOnly())
        return;
    Host.OpenMailslot();
    bool bChanged = false;
    try {
        for (qsizetype i = 1; i < m_ssArguments.size(); ++i) {
            const QString sSwitch = CommandLineSwitch(m_ssArguments[i]);
            const bool bHasNext = i + 1 < m_ssArguments.size();
            const QString sNext = m_ssArguments.value(i + 1);
            if (sSwitch == QLatin1String("/CONNECT") || sSwitch == QLatin1String("/CONNECTAS")) {
                if (!bHasNext)
                    continue;
                // Definitions changed by earlier switches must be reloaded before the connect that
                // may name them. Clearing the flag spares a second reload at the end.
                if (bChanged) {
                    Host.ReloadDB();
                    bChanged = false;
                }
                const TConnectAs target
                    = sSwitch == QLatin1String("/CONNECT") ? TConnectAs { {}, {}, sNext } : SplitConnectAs(sNext);
                // A refused connection ends the pass, so later switches are not carried out.
                if (!Host.OpenDatabase(target.sDatabase, target.sUserName, target.sPassword))
                    throw EVelqAbort();
                ++i;
            } else if (sSwitch == QLatin1String("/ADDDB") || sSwitch == QLatin1String("/SETDB")) {
                // /ADDDB refuses a name that exists; /SETDB replaces it.
                const bool bAdd = sSwitch == QLatin1String("/ADDDB");
                const QString &sError = bAdd ? kAddDBError : kSetDBError;
                if (!bHasNext)
                    throw EVelqError(sError);
                QString sName, sConnectionString;
                SplitDefinition(sNext, sError, sName, sConnectionString);
                if (bAdd && !Host.ReadDataSource(sName).isEmpty())
                    throw EVelqError(QStringLiteral("%1 はすでに存在します。").arg(sName));
                Host.WriteDataSource(sName, sConnectionString);
                bChanged = true;
                ++i;
            } else if (sSwitch == QLatin1String("/DELDB")) {
                if (!bHasNext)
                    throw EVelqError(kDelDBError);
                Host.DeleteDataSource(sNext);
                bChanged = true;
                ++i;
            } else if (sSwitch == QLatin1String("/DELALLDB")) {
                Host.DeleteAllDataSources();
                bChanged = true;
            } else if (sSwitch == QLatin1String("/RESTORESESSION")) {
                bTempLoad = true;
            } else if (sSwitch == QLatin1String("/NORESTORESESSION")) {
                bTempLoad = false;
            } else if (sSwitch == QLatin1String("/EXIT")) {
                // Only sets the flag; the switches after it are still carried out.
                bLoadError = true;
            } else if (SwitchTakesArgument(sSwitch)) {
                ++i;
            }
        }
    } catch (...) {
        // What was changed before the bad switch still reaches the tree.
        if (bChanged)
            Host.ReloadDB();
        throw;
    }
    if (bChanged)
        Host.ReloadDB();
}

bool TCommandLine::ExecuteParamOpenFile(ICommandLineHost &Host) const
{
    if (SaveStyleImageOnly())
        return false;
    const bool bActive = Host.OpenMailslot();
    bool bOpened = false;
    int nSent = 0;
    const auto openHere = [&](const QString &sFileName) {
        try {
            Host.OpenFile(sFileName);
            bOpened = true;
        } catch (const EVelqAbort &) {
            // An abort ends the whole pass instead of being shown as the failure of one file.
            throw;
        } catch (const EVelqError &e) {
            // One file that cannot be opened does not keep the others shut.
            Host.ShowMessage(e.Message());
        }
    };
    for (qsizetype i = 1; i < m_ssArguments.size(); ++i) {
        const QString &sArgument = m_ssArguments[i];
        const QString sSwitch = CommandLineSwitch(sArgument);
        if (sSwitch == QLatin1String("/E")) {
            // A file given with /E is opened here even when bActive is false; it is not offered to
            // SendOpenFile.
            if (i + 1 < m_ssArguments.size())
                openHere(m_ssArguments[++i]);
        } else if (sSwitch == QLatin1String("/NEWSQL")) {
            Host.NewSqlEditor();
            bOpened = true;
        } else if (!sSwitch.isEmpty()) {
            if (SwitchTakesArgument(sSwitch))
                ++i;
        } else if (sArgument.startsWith(QLatin1Char('/')) && !QFileInfo::exists(sArgument)) {
            // A name like a switch that names no file: most likely a mistyped switch.
            Host.ShowMessage(kParamError.arg(sArgument));
        } else if (bActive) {
            openHere(sArgument);
        } else if (Host.SendOpenFile(QFileInfo(sArgument).absoluteFilePath())) {
            ++nSent;
        } else {
            openHere(sArgument);
        }
    }
    // Leaves only if every argument was a file that was sent: two files give 2 == 3 - 1, but
    // "/NEWSQL a.sql" gives 1 against 2 and the program stays.
    if (nSent > 0 && nSent == m_ssArguments.size() - 1)
        Host.Exit(0);
    return bOpened;
}

// Overwrites argv itself, keeping each length, because the system shows that memory as the
// process's command line. Arguments must be copied out before this runs, or the switches would
// read stars.
void TCommandLine::BlankSecrets(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const QString sSwitch = CommandLineSwitch(QString::fromLocal8Bit(argv[i]));
        if (!SwitchTakesArgument(sSwitch))
            continue;
        char *pArgument = argv[++i];
        if (sSwitch == QLatin1String("/CONNECTAS")) {
            char *pAt = std::strchr(pArgument, '@');
            char *pSlash = pAt ? static_cast<char *>(std::memchr(pArgument, '/', size_t(pAt - pArgument))) : nullptr;
            if (pSlash)
                for (char *p = pSlash + 1; p < pAt; ++p)
                    *p = '*';
        } else if (sSwitch == QLatin1String("/ADDDB") || sSwitch == QLatin1String("/SETDB")) {
            if (char *pEqual = std::strchr(pArgument, '='))
                BlankConnectionStringSecrets(pEqual + 1);
        }
    }
}
