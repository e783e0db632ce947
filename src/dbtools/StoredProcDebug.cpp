/*
 * Builds the catalog query and the ALTER statement of an Oracle debug compile, reduces type texts
 * to the bare type and picks a line's gutter mark. The functions work on their arguments alone and
 * run nothing themselves. The upper-case OBJECT_TYPE the query reads is what DebugCompileStatement
 * compares against, and its empty result means there is nothing to compile.
 */
#include "dbtools/StoredProcDebug.h"

#include "dbtools/StoredProcSource.h"

namespace {

// Doubling the quotes keeps the name inside its literal: O'NEIL becomes 'O''NEIL'.
QString TextLiteral(const QString &sText)
{
    return u'\'' + QString(sText).replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

QString DebugCompileTypeQuery(const QString &sOwner, const QString &sName)
{
    return QStringLiteral("select OBJECT_TYPE from ALL_OBJECTS where OWNER = ") + TextLiteral(sOwner)
        + QStringLiteral(" and OBJECT_NAME = ") + TextLiteral(sName)
        + QStringLiteral(" and OBJECT_TYPE <> 'PACKAGE BODY'");
}

QString DebugCompileStatement(const QString &sObjectType, const QString &sQuotedFullName)
{
    if (sObjectType == QLatin1String("FUNCTION"))
        return QStringLiteral("alter function ") + sQuotedFullName + QStringLiteral(" compile debug");
    if (sObjectType == QLatin1String("PROCEDURE"))
        return QStringLiteral("alter procedure ") + sQuotedFullName + QStringLiteral(" compile debug");
    if (sObjectType == QLatin1String("PACKAGE"))
        return QStringLiteral("alter package ") + sQuotedFullName + QStringLiteral(" compile debug");
    return QString();
}

QString PlsqlVarListType(const QString &sVariableType)
{
    if (!sVariableType.startsWith(u'<'))
        return sVariableType;
    // "<x> NUMBER" gives "NUMBER"; a marker without its closing bracket gives an empty type.
    const qsizetype nEnd = sVariableType.indexOf(u'>');
    return nEnd < 0 ? QString() : sVariableType.mid(nEnd + 1).trimmed();
}

bool IsPlsqlUnquotedType(const QString &sType)
{
    static const QStringList types = QStringLiteral(
        "BINARY_DOUBLE,BINARY_FLOAT,BINARY_INTEGER,DEC,DECIMAL,DOUBLE PRECISION,FLOAT,INT,INTEGER,NATURAL,NATURALN,"
        "NUMBER,NUMERIC,PLS_INTEGER,POSITIVE,POSITIVEN,REAL,SIGNTYPE,SMALLINT,BOOLEAN")
                                         .split(u',');
    // An argument's type text begins with its mode and may end in its
    // default; neither is part of the type.
    QStringList words = sType.toUpper().simplified().split(u' ', Qt::SkipEmptyParts);
    while (!words.isEmpty()
        && (words.front() == QLatin1String("IN") || words.front() == QLatin1String("OUT")
            || words.front() == QLatin1String("NOCOPY")))
        words.removeFirst();
    QString sBare = words.join(u' ');
    // The blank added for the search lets " DEFAULT " match as the last word too. "in out number
    // := 5" has become "NUMBER := 5" here and ends as "NUMBER".
    for (const QString &sDefault : { QStringLiteral(":="), QStringLiteral(" DEFAULT ") }) {
        const qsizetype nAt = (sBare + u' ').indexOf(sDefault);
        if (nAt >= 0)
            sBare = sBare.left(nAt).trimmed();
    }
    // The whole text must match, so "NUMBER(10)" is not found.
    return types.contains(sBare);
}

int PlsqlGutterMark(int nLineMark, bool bStopLine, bool bDebugOn)
{
    if (!bDebugOn)
        return 0;
    // A refusal outweighs the breakpoint flag. The stop line is tested before the refusal, so a
    // refused breakpoint there shows 1, not 4.
    const bool bValid = (nLineMark & slmBreakpoint) && !(nLineMark & slmBreakpointRefused);
    if (bStopLine)
        return bValid ? 3 : 1;
    if (bValid)
        return 2;
    return (nLineMark & slmBreakpointRefused) ? 4 : 0;
}

QString NameValueOf(const QStringList &ssLines, const QString &sName)
{
    // With the "=" in the prefix, "A" does not match "AB=1". The first matching line wins, and a
    // later "=" stays in the value.
    const QString sPrefix = sName + u'=';
    for (const QString &sLine : ssLines) {
        if (sLine.startsWith(sPrefix))
            return sLine.mid(sPrefix.size());
    }
    return QString();
}
