/*
 * Converts OLE DB style connection strings to ODBC ones, reads and writes single ODBC items, and
 * rewrites named SQL parameters as question marks. Conversion splits the text with
 * SplitOleDbItems, maps each name, and puts values through OdbcValue so that separators inside
 * them survive. OdbcConnectionStringItems is the splitter for text already in ODBC form, used both
 * for nested extended properties and for looking up a value. The parameter rewriting is
 * independent of the rest and leans on the SQL scanner to step over quotes and comments.
 */
#include "db/connection/odbc/OdbcConnectionString.h"

#include "core/VelqError.h"
#include "sql/SqlScanner.h"

// Splits at semicolons outside braces and keeps the braces in the items. "DRIVER={a;b}};c};UID=x"
// gives "DRIVER={a;b}};c}" and "UID=x". Empty text, or a trailing semicolon, yields an empty item,
// which callers have to tolerate.
QStringList OdbcConnectionStringItems(const QString &sText)
{
    QStringList items;
    QString sItem;
    bool bInBraces = false;
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const QChar c = sText.at(i);
        if (bInBraces) {
            sItem += c;
            if (c == u'}') {
                // A doubled closing brace is an escaped one: both characters are kept and the
                // value stays open.
                if (i + 1 < sText.size() && sText.at(i + 1) == u'}')
                    sItem += sText.at(++i);
                else
                    bInBraces = false;
            }
        } else if (c == u';') {
            items << sItem;
            sItem.clear();
        } else {
            // A brace opens a quoted value only after the equals sign; within a name it is an
            // ordinary character.
            if (c == u'{' && sItem.contains(u'='))
                bInBraces = true;
            sItem += c;
        }
    }
    items << sItem;
    return items;
}

namespace {

// Reverses OdbcValue: "{a}}b}" becomes "a}b". A value without both outer braces is returned as it
// is.
QString Unbraced(const QString &sValue)
{
    if (sValue.size() >= 2 && sValue.startsWith(u'{') && sValue.endsWith(u'}'))
        return sValue.mid(1, sValue.size() - 2).replace(QLatin1String("}}"), QLatin1String("}"));
    return sValue;
}

// Items of an OLE DB style string: an item enclosed in double quotes as a
// whole (the connection object's form), or name=value with the value in
// double or single quotes (the ADO form), or plain; "" inside quotes stands
// for one quote.
QStringList SplitOleDbItems(const QString &sText)
{
    QStringList items;
    const qsizetype n = sText.size();
    qsizetype i = 0;
    // Expects i on the opening quote and leaves it just past the closing one. An unterminated
    // quote runs to the end of the text.
    const auto readQuoted = [&sText, n, &i](QChar quote) {
        QString s;
        ++i;
        while (i < n) {
            if (sText.at(i) == quote) {
                if (i + 1 < n && sText.at(i + 1) == quote) {
                    s += quote;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            s += sText.at(i++);
        }
        return s;
    };
    while (i < n) {
        while (i < n && sText.at(i) == u' ')
            ++i;
        QString sItem;
        if (i < n && sText.at(i) == u'"') {
            sItem = readQuoted(u'"');
        } else {
            // The name ends at the equals sign, or at a semicolon for an item that has no value.
            while (i < n && sText.at(i) != u';' && sText.at(i) != u'=')
                sItem += sText.at(i++);
            if (i < n && sText.at(i) == u'=') {
                sItem += sText.at(i++);
                if (i < n && (sText.at(i) == u'"' || sText.at(i) == u'\''))
                    sItem += readQuoted(sText.at(i));
                else if (i < n && sText.at(i) == u'{') {
                    // An ODBC braced value stays braced.
                    while (i < n) {
                        sItem += sText.at(i);
                        if (sText.at(i++) == u'}') {
                            if (i < n && sText.at(i) == u'}')
                                sItem += sText.at(i++);
                            else
                                break;
                        }
                    }
                }
            }
            // Takes the rest of an unquoted value, or whatever follows a closing quote or brace,
            // up to the separator.
            while (i < n && sText.at(i) != u';')
                sItem += sText.at(i++);
        }
        items << sItem;
        // After an item quoted as a whole, anything before the next semicolon is dropped. The
        // final increment steps over that semicolon, or past the end, which stops the outer loop.
        while (i < n && sText.at(i) != u';')
            ++i;
        ++i;
    }
    return items;
}

// A value that the driver would cut or misread goes in braces.
QString OdbcValue(const QString &sValue)
{
    // Outer spaces count as not plain, since they could be trimmed away without braces. "a}b;"
    // becomes "{a}}b;}".
    const bool bPlain
        = !sValue.contains(u';') && !sValue.contains(u'{') && !sValue.contains(u'}') && sValue == sValue.trimmed();
    if (bPlain)
        return sValue;
    // Works on a copy because replace changes the string in place.
    QString s = sValue;
    return u'{' + s.replace(QLatin1String("}"), QLatin1String("}}")) + u'}';
}

void AddOdbcItem(QStringList &Out, const QString &sName, const QString &sValue)
{
    Out << sName + u'=' + OdbcValue(sValue);
}

} // namespace

QString OleDbStringToOdbcConnectionString(const QString &sConnectionString)
{
    QStringList lines = SplitOleDbItems(sConnectionString);
    // Only leading items are dropped here; the first item that is neither blank nor prefixed with
    // two underscores ends the loop.
    while (!lines.isEmpty() && (lines.first().trimmed().isEmpty() || lines.first().startsWith(QLatin1String("__"))))
        lines.removeFirst();

    QStringList out;
    for (const QString &sLine : std::as_const(lines)) {
        if (sLine.trimmed().isEmpty())
            continue;
        // Only the first equals sign separates, so a value may contain more of them. An item with
        // none is treated as a name with an empty value and comes out as "name=".
        const qsizetype nEq = sLine.indexOf(u'=');
        const QString sName = (nEq < 0 ? sLine : sLine.left(nEq)).trimmed();
        const QString sValue = nEq < 0 ? QString() : sLine.mid(nEq + 1);
        const auto is = [&sName](const char *s) {
            return sName.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
        };
        if (is("Provider")) {
            // "MSDASQL" and its versioned forms ("MSDASQL.1") are the ODBC bridge.
            const QString sProvider = sValue.trimmed().section(u'.', 0, 0);
            // An empty provider is accepted like the bridge itself, and neither adds anything to
            // the result.
            if (!sProvider.isEmpty() && sProvider.compare(QLatin1String("MSDASQL"), Qt::CaseInsensitive) != 0)
                throw EVelqError(QStringLiteral("OLE DB providers are not available; use an ODBC data source"));
        } else if (is("Data Source")) {
            AddOdbcItem(out, QStringLiteral("DSN"), sValue);
        } else if (is("User ID")) {
            AddOdbcItem(out, QStringLiteral("UID"), sValue);
        } else if (is("Password")) {
            AddOdbcItem(out, QStringLiteral("PWD"), sValue);
        } else if (is("Initial Catalog")) {
            AddOdbcItem(out, QStringLiteral("DATABASE"), sValue);
        } else if (is("Extended Properties")) {
            // The value is itself an ODBC string, so its items are copied unchanged; passing them
            // through OdbcValue would brace them a second time.
            for (const QString &sItem : OdbcConnectionStringItems(sValue)) {
                if (!sItem.trimmed().isEmpty())
                    out << sItem;
            }
        } else if (is("Persist Security Info") || is("Prompt") || is("Mode") || is("Connect Timeout")
            || is("Location")) {
            // Settings of the bridge itself; the driver knows none of them.
        } else if (sValue.startsWith(u'{') && sValue.endsWith(u'}')) {
            // Already in the ODBC form.
            out << sName + u'=' + sValue;
        } else {
            // Unmapped names are kept. Values in braces were handled above because OdbcValue would
            // turn "{x}" into "{{x}}}".
            AddOdbcItem(out, sName, sValue);
        }
    }
    return out.join(u';');
}

QString OdbcConnectionStringItem(const QString &sName, const QString &sValue)
{
    return sName + u'=' + OdbcValue(sValue);
}

// Names compare without regard to case, and the first match wins when a name repeats. A missing
// name and an empty value both give an empty string.
QString OdbcConnectionStringValue(const QString &sOdbcConnectionString, const QString &sName)
{
    for (const QString &sItem : OdbcConnectionStringItems(sOdbcConnectionString)) {
        const qsizetype nEq = sItem.indexOf(u'=');
        if (nEq >= 0 && sItem.left(nEq).trimmed().compare(sName, Qt::CaseInsensitive) == 0)
            return Unbraced(sItem.mid(nEq + 1));
    }
    return QString();
}

// Appends one name per marker, in order of appearance and with repeats, because ODBC markers are
// bound by position. "a = :id or b = :id" becomes "a = ? or b = ?" with id added twice. ssNames is
// not cleared first.
QString OdbcParameterMarkers(const QString &sSql, QStringList &ssNames, bool bBackSlashEscape, bool bDollarQuotes)
{
    const TSqlQuoteRules rules(bBackSlashEscape, bDollarQuotes);
    QString out;
    out.reserve(sSql.size());
    const int nSize = int(sSql.size());
    // Positions count from 1, as the scanner functions expect, so the last character is at nSize.
    int nPos = 1;
    while (nPos <= nSize) {
        const QChar c = SqlCharAt(sSql, nPos);
        const QChar next = SqlCharAt(sSql, nPos + 1);
        int nEnd = nPos + 1;
        if (c == u'\'' || c == u'"' || c == u'`' || (c == u'$' && StartsDollarQuote(sSql, nPos, rules)))
            nEnd = SkipQuotedString(sSql, nPos, rules);
        else if (c == u'/' && next == u'*')
            nEnd = SkipBlockComment(sSql, nPos);
        else if (c == u'-' && next == u'-')
            nEnd = SkipLineComment(sSql, nPos);
        else if (c == u':' && next == u':') {
            // A run of colons is copied whole, so the second colon of a cast such as "x::int" does
            // not start a parameter.
            nEnd = nPos + 2;
            while (SqlCharAt(sSql, nEnd) == u':')
                ++nEnd;
        } else if (c == u':' && IsSqlWordChar(next) && !(nPos > 1 && IsSqlWordChar(SqlCharAt(sSql, nPos - 1)))) {
            nEnd = nPos + 1;
            while (nEnd <= nSize && IsSqlWordChar(SqlCharAt(sSql, nEnd)))
                ++nEnd;
            // The name is stored without its colon: nEnd is one past the last word character,
            // hence the extra 1 in the length.
            ssNames << SqlCopy(sSql, nPos + 1, nEnd - nPos - 1);
            out += u'?';
            nPos = nEnd;
            continue;
        }
        // The clamp guarantees that each pass advances by at least one character and never copies
        // beyond the end of the text.
        nEnd = std::min(std::max(nEnd, nPos + 1), nSize + 1);
        out += SqlCopy(sSql, nPos, nEnd - nPos);
        nPos = nEnd;
    }
    return out;
}
