/*
 * Reads PostgreSQL catalog columns as text, NULL state or flag, treating a missing column as
 * empty, NULL or false, and strips type casts from column defaults.
 */
#include "db/vendor/PostgreSQLSupport.h"

#include "core/DataSet.h"
#include "sql/SqlScanner.h"

QString PgFieldText(const TDataSet &DataSet, const QString &sName)
{
    const TField *field = DataSet.FindField(sName);
    return field ? field->AsString() : QString();
}

bool PgFieldIsNull(const TDataSet &DataSet, const QString &sName)
{
    const TField *field = DataSet.FindField(sName);
    return !field || field->IsNull();
}

bool PgFieldFlag(const TDataSet &DataSet, const QString &sName)
{
    const QString s = PgFieldText(DataSet, sName);
    return SameTextAscii(s, u"t") || SameTextAscii(s, u"true") || s == QLatin1String("1");
}

QString RemoveTypeCast(const QString &sDefault)
{
    const int nLength = int(sDefault.size());
    int nPos = 1;
    while (nPos <= nLength) {
        const QChar c = SqlCharAt(sDefault, nPos);
        if (c == u'\'' || c == u'"') {
            // Quoted strings and bracket groups are jumped over whole: 'a::b'::text is cut at
            // position 7 and gives 'a::b', while nextval('s'::regclass) has its cast inside the
            // brackets and comes back unchanged.
            nPos = SkipQuotedString(sDefault, nPos, TSqlQuoteRules(false));
        } else if (c == u'(' || c == u'[' || c == u'{') {
            nPos = SkipBracketGroup(sDefault, nPos, false, true, TSqlQuoteRules(false), false);
        } else if (c == u':' && SqlCharAt(sDefault, nPos + 1) == u':') {
            return sDefault.left(nPos - 1);
        } else {
            ++nPos;
        }
    }
    return sDefault;
}
