#include "dbtools/StoredProcSource.h"

#include "db/connection/KqExConnection.h"
#include "dbtools/ProcedureInfo.h"
#include "sql/SqlQuerySupport.h"
#include "sql/SqlScanner.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The tokens of a text from its start, blanks and comments stepped over.
class TSourceTokens
{
public:
    TSourceTokens(const QString &sText, TSqlQuoteRules Rules) : m_sText(sText), m_Rules(Rules) { }
    // The next token in upper case; empty at the end.
    QString NextUpper()
    {
        m_nPos = SkipBlanksAndComments(m_sText, m_nPos);
        const QString sToken = GetSqlToken(m_sText, m_nPos, false, m_Rules);
        m_nPos += std::max<int>(1, int(sToken.size()));
        return sToken.toUpper();
    }

private:
    const QString &m_sText;
    TSqlQuoteRules m_Rules;
    int m_nPos = 1;
};

} // namespace

bool CheckPLSQL(const QString &sText, TSqlQuoteRules Rules, QString &sTypeName, QString &sSchemaName, QString &sProcName)
{
    // The SQL editor's reading also knows triggers, which have no source unit
    // here.
    if (CheckCreateProcedure(sText, sTypeName, sSchemaName, sProcName, Rules)
        && sTypeName != QLatin1String("TRIGGER"))
        return true;
    sTypeName.clear();
    sSchemaName.clear();
    sProcName.clear();
    return false;
}

TSourceApplyStatement ReadApplyStatement(const QString &sText, TSqlQuoteRules Rules)
{
    TSourceApplyStatement statement;
    TSourceTokens tokens(sText, Rules);
    if (tokens.NextUpper() != QLatin1String("CREATE"))
        return statement;
    statement.bCreate = true;
    QString sToken = tokens.NextUpper();
    if (sToken == QLatin1String("OR")) {
        sToken = tokens.NextUpper();
        statement.bOrReplace = sToken == QLatin1String("REPLACE");
        if (statement.bOrReplace)
            sToken = tokens.NextUpper();
    }
    statement.sKind = sToken;
    return statement;
}

QString SourceDropStatement(const TSourceApplyStatement &Statement, const QString &sFullName)
{
    if (!Statement.bCreate || Statement.bOrReplace
        || (Statement.sKind != QLatin1String("PROCEDURE") && Statement.sKind != QLatin1String("FUNCTION")))
        return QString();
    return QStringLiteral("drop ") + Statement.sKind.toLower() + u' ' + sFullName;
}

QStringList SourceLines(const QString &sText)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return sText.split(lineBreak);
}

QList<int> CarryLineMarks(const QList<int> &OldMarks, int nNewLineCount)
{
    QList<int> marks(std::max(0, nNewLineCount), 0);
    const qsizetype nKept = std::min<qsizetype>(marks.size(), OldMarks.size());
    std::copy(OldMarks.cbegin(), OldMarks.cbegin() + nKept, marks.begin());
    return marks;
}

QString ReadUnitSource(TKqExConnection &Connection, TProcedureInfo &Unit)
{
    if (!Unit.ObjectType.isEmpty())
        return Connection.GetSource(Unit.ObjectName, Unit.ObjectType, Unit.OverloadId);
    for (const char *pType : { "PROCEDURE", "FUNCTION", "PACKAGE BODY" }) {
        const QString sType = QLatin1String(pType);
        const QString sSource = Connection.GetSource(Unit.ObjectName, sType, QString());
        if (!sSource.isEmpty()) {
            Unit.ObjectType = sType;
            return sSource;
        }
    }
    Unit.ObjectType = QStringLiteral("PACKAGE BODY");
    return QString();
}
