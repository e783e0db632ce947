/*
 * Reads columns of a result's current row as text and builds or takes apart small pieces of SQL
 * text. The two readers that end in GetMySqlFieldText get binary columns decoded from their bytes,
 * while MySqlPlainText skips that step and formats with invariant settings. The string helpers
 * keep no state.
 */
#include "db/vendor/MySqlCatalogText.h"

#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/FieldText.h"
#include "core/FormatSettings.h"
#include "core/SystemLocale.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "sql/SqlScanner.h"

QString GetMySqlFieldText(const TField &Field, const TEncoding *Encoding)
{
    if (!IsBinaryFieldType(Field.DataType()))
        return Field.AsString();
    const QByteArray bytes = Field.AsBytes();
    try {
        // The strict decoder, so that bytes which are no UTF-8 reach the
        // legacy code page instead of turning into replacement characters.
        return Encoding ? Encoding->GetString(bytes) : TUTF8NEncoding::GetEncoding()->GetString(bytes);
    } catch (const EVelqError &) {
    }
    // Reached when the first decoder raised. The same bytes are tried in the system code page; a
    // missing encoding or a second EVelqError gives empty text.
    try {
        const std::unique_ptr<TEncoding> ansi = TEncoding::GetEncoding(GetACP());
        return ansi ? ansi->GetString(bytes) : QString();
    } catch (const EVelqError &) {
        return QString();
    }
}

QString MySqlFieldText(const TDataSet &DataSet, const QString &sName)
{
    return GetMySqlFieldText(*DataSet.FieldByName(sName));
}

QString MySqlOptionalFieldText(const TDataSet &DataSet, const QString &sName)
{
    const TField *field = DataSet.FindField(sName);
    if (!field)
        return QString();
    try {
        return GetMySqlFieldText(*field);
    } catch (const EVelqError &) {
        return QString();
    }
}

QString MySqlPlainText(const TDataSet &DataSet, const QString &sName)
{
    return DataSet.FieldByName(sName)->GetText(TFormatSettings::Invariant());
}

QString MySqlBackquoted(const QString &sName)
{
    QString s = sName;
    s.replace(u'`', QLatin1String("``"));
    return u'`' + s + u'`';
}

QString MySqlAsciiLower(const QString &sText)
{
    QString s = sText;
    for (QChar &c : s) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return s;
}

QString BracketContents(const QString &sText, int nOpen, TSqlQuoteRules Rules)
{
    const int nEnd = SkipBracketGroup(sText, nOpen, false, true, Rules, false);
    const QChar cOpen = SqlCharAt(sText, nOpen);
    const QChar cClose = cOpen == u'[' ? u']' : cOpen == u'{' ? u'}' : u')';
    // The closing bracket is taken off the count when it is there: "(ab)" opened at 1 gives nEnd 5
    // and 5 - 1 - 2 = 2 characters, the unclosed "(ab" gives nEnd 4 and 4 - 1 - 1 = 2, so both
    // yield "ab".
    const bool bClosed = nEnd - 1 > nOpen && SqlCharAt(sText, nEnd - 1) == cClose;
    return SqlCopy(sText, nOpen + 1, nEnd - nOpen - (bClosed ? 2 : 1));
}
