#include "db/connection/DBVendorOp.h"

#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SqlErrorInfo.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"

namespace {

TKqConnectionProvider &ProviderOf(TKqExConnection &Connection)
{
    TKqConnectionProvider *provider = Connection.ConnectionProvider();
    if (!provider)
        throw EVelqError(QStringLiteral("Not connected"));
    return *provider;
}

QString AsciiCase(const QString &sText, bool bUpper)
{
    QString s = sText;
    for (QChar &c : s) {
        if (bUpper && c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (!bUpper && c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return s;
}

QString Unquote(const QString &sPart, const QString &sQuoteCharStart, const QString &sQuoteCharEnd)
{
    if (sQuoteCharStart.isEmpty() || !sPart.startsWith(sQuoteCharStart))
        return sPart;
    QString s = sPart.mid(1, sPart.size() - 2);
    if (!sQuoteCharEnd.isEmpty())
        s.replace(sQuoteCharEnd + sQuoteCharEnd, sQuoteCharEnd);
    return s;
}

} // namespace

bool TDBVendorOp::IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId)
{
    return FunctionId == dbfSchema && !CreateSchemaList(Connection).isEmpty();
}

QStringList TDBVendorOp::CreateSchemaList(TKqExConnection &Connection)
{
    return ProviderOf(Connection).CreateSchemaList();
}

void TDBVendorOp::GetLastErrorPos(TKqExConnection &, TSqlErrorInfo &SqlErrorInfo)
{
    SqlErrorInfo.Position = -1;
}

bool TDBVendorOp::IsRowLimitQuery(const QString &)
{
    return false;
}

QString TDBVendorOp::GetRDBMSName(TKqExConnection &Connection)
{
    return ProviderOf(Connection).GetRDBMSName();
}

QString TDBVendorOp::GetRDBMSVersion(TKqExConnection &Connection)
{
    return ProviderOf(Connection).GetRDBMSVersion();
}

QWidget *TDBVendorOp::ShowControlPanel(TKqExConnection &, QWidget *)
{
    return nullptr;
}

QString TDBVendorOp::SafedFullObjectName(const QString &sSchemaName, const QString &sTableName,
    const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive)
{
    QStringList parts;
    if (!sSchemaName.isEmpty())
        parts << sSchemaName;
    parts << sTableName;
    if (parts.first().isEmpty())
        parts.removeFirst();
    for (QString &sPart : parts) {
        bool bQuote = !IsAsciiIdentifier(sPart) || GetReservedWords().Contains(sPart);
        if (!bQuote && bCaseSencitive)
            bQuote = sPart != AsciiCase(sPart, m_ciCaseIdentifier == ciUpper);
        if (!bQuote)
            continue;
        if (!sQuoteCharEnd.isEmpty())
            sPart.replace(sQuoteCharEnd, sQuoteCharEnd + sQuoteCharEnd);
        sPart = sQuoteCharStart + sPart + sQuoteCharEnd;
    }
    return parts.join(u'.');
}

void TDBVendorOp::SepalateFullObjectName(const QString &sSafedFullObjectName, QString &sSchemaName, QString &sTableName,
    const QString &sQuoteCharStart, const QString &sQuoteCharEnd)
{
    sSchemaName.clear();
    sTableName.clear();
    const QString &s = sSafedFullObjectName;
    const QChar cStart = sQuoteCharStart.size() == 1 ? sQuoteCharStart.at(0) : QChar();
    const QChar cEnd = sQuoteCharEnd.size() == 1 ? sQuoteCharEnd.at(0) : QChar();
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!cStart.isNull() && s.at(i) == cStart) {
            // Skip the quoted section; a doubled end quote stays inside it.
            for (++i; i < s.size(); ++i) {
                if (s.at(i) != cEnd)
                    continue;
                if (i + 1 < s.size() && s.at(i + 1) == cEnd)
                    ++i;
                else
                    break;
            }
            continue;
        }
        if (s.at(i) == u'.') {
            sSchemaName = s.left(i).trimmed();
            sTableName = s.mid(i + 1).trimmed();
            break;
        }
    }
    if (sTableName.isEmpty()) {
        sSchemaName.clear();
        sTableName = s;
    }
    sSchemaName = Unquote(sSchemaName, sQuoteCharStart, sQuoteCharEnd);
    sTableName = Unquote(sTableName, sQuoteCharStart, sQuoteCharEnd);
}

QString TDBVendorOp::GetFullProvider(TKqExConnection &Connection)
{
    return GetConnectionStringValue(Connection.ConnectionString(), QStringLiteral("Provider"));
}
