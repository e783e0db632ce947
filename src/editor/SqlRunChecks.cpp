/*
 * Examines an already split script before it is run and words the questions and console lines
 * around the run. CheckRunStatements goes over the statements once and gathers its findings in a
 * TSqlRunCheck; CheckReadOnlyStatements takes that result for the same list and throws when the
 * script must not run. The remaining functions keep no state: they choose a text or a yes/no from
 * the statement keyword, the mode or a row count, or cut the token at an error position out of the
 * SQL.
 */
#include "editor/SqlRunChecks.h"

#include "core/VelqError.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlQuerySupport.h"
#include "sql/SqlScanner.h"
#include "sql/SqlTextQueries.h"

// The comparison is exact and case-sensitive, so sStatement has to arrive in upper case like the
// words in the lists.
bool IsStatementOf(const QString &sStatement, std::initializer_list<const char *> Words)
{
    for (const char *p : Words)
        if (sStatement == QLatin1String(p))
            return true;
    return false;
}

TSqlRunCheck CheckRunStatements(const TSqlDataList &SqlList, bool bWhereCheck, TSqlQuoteRules Rules)
{
    TSqlRunCheck check;
    for (const auto &pSql : SqlList) {
        const QString &sStatement = pSql->Statement();
        if (IsStatementOf(sStatement, { "CREATE", "ALTER", "DROP" }))
            check.bSchemaChange = true;
        if (pSql->SqlType() != stQuery)
            check.bAllQuery = false;
        // With the check off, or for other statements, neither bNoWhere nor ssTables is touched.
        if (!bWhereCheck || !IsStatementOf(sStatement, { "UPDATE", "DELETE" }))
            continue;
        if (!ContainsKeyword(pSql->Sql(), QStringLiteral("WHERE"), Rules))
            check.bNoWhere = true;
        const QString sTable = GetFirstTableName(pSql->Sql());
        if (!check.ssTables.contains(sTable))
            check.ssTables << sTable;
    }
    return check;
}

void CheckReadOnlyStatements(const TSqlDataList &SqlList, const TSqlRunCheck &Check, TSqlQuoteRules Rules)
{
    if (!Check.bAllQuery)
        throw EVelqError(SqlRunText::ReadOnlyQueryOnly);
    for (const auto &pSql : SqlList) {
        const QString &sSql = pSql->Sql();
        // bAllQuery alone does not decide: the text of each statement is searched as well, because
        // a query can hold a second statement or a changing word.
        const bool bSemicolon = FindTokenPos(sSql, QStringLiteral(";"), false, Rules) > 0;
        bool bChanging = false;
        for (const char *pWord : { "insert", "update", "delete", "create", "alter", "drop" })
            bChanging = bChanging || FindTokenPos(sSql, QLatin1String(pWord), false, Rules) > 0;
        // Tested first, so a text with both a semicolon and a changing word is refused with the
        // semicolon message.
        if (bSemicolon)
            throw EVelqError(SqlRunText::ReadOnlySemicolon);
        if (bChanging)
            throw EVelqError(SqlRunText::ReadOnlyQueryOnly);
    }
}

QString ProductionQuestion(const QString &sDatabaseName)
{
    return QStringLiteral("このデータベースは本番環境（または注意が必要なデータベース）です。検索処理以外のSQLを実行してもよろしいですか？")
        + QStringLiteral("\r\r") + sDatabaseName;
}

QString NoWhereQuestion(const QStringList &ssTables)
{
    return QStringLiteral("WHERE 句のない UPDATE または DELETE 文があります。実行してよろしいですか？\r\rテーブル名: %1")
        .arg(ssTables.join(QLatin1Char(',')));
}

bool UsesSqlParameters(const TSqlData &SqlData, TSqlParameterMode Mode, TSqlRunOption RunOption, bool bBackSlashEscape)
{
    return IsStatementOf(SqlData.Statement(), { "SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "MERGE", "(", "SHOW" })
        && !HasColonAssignment(SqlData.Sql(), bBackSlashEscape) && Mode != spmNone && RunOption != roProcedureDDL;
}

bool IsSqlHistoryTarget(const QString &sStatement, TSqlHistoryMode Mode)
{
    switch (Mode) {
    case shmAll:
        return true;
    case shmDMLOnly:
        // SHOW is missing here although UsesSqlParameters accepts it, so a SHOW is recorded only
        // under shmAll.
        return IsStatementOf(sStatement, { "SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "WITH", "(" });
    case shmNone:
        break;
    }
    return false;
}

QString AffectedRowsConsoleLine(const QString &sStatement, std::int32_t nRows, bool bFailed)
{
    QString sText;
    if (sStatement == QLatin1String("INSERT"))
        sText = QStringLiteral("%1 件のレコードを挿入しました。");
    else if (sStatement == QLatin1String("UPDATE"))
        sText = QStringLiteral("%1 件のレコードを更新しました。");
    else if (sStatement == QLatin1String("DELETE"))
        sText = QStringLiteral("%1 件のレコードを削除しました。");
    else if (!bFailed)
        sText = QStringLiteral("%1 件のレコードを操作しました。");
    else
        return QString();
    return SqlRunText::ConsoleSql + sText.arg(nRows);
}

QString SelectedRowsConsoleLine(int nRecordCount, int nMaxRecords)
{
    // A limit of 0 means none. With a limit of 1000, 1000 rows already give the "or more" text,
    // while 999 give the plain count.
    const QString sText = nMaxRecords != 0 && nRecordCount >= nMaxRecords ? QStringLiteral("%1 件以上結果セットが存在します。")
                                                                         : QStringLiteral("%1 件選択しました。");
    return SqlRunText::ConsoleSql + sText.arg(nRecordCount);
}

QString GetErrorTokenText(const QString &sText, int nPos, TSqlQuoteRules Rules)
{
    // Positions are 1-based, hence the - 1 in at() and mid(). For "dbo . t1" and nPos 1 the token
    // is "dbo", nDot is 5 and nName is 7, so the result has 7 + 2 - 1 = 8 characters.
    QString sToken = GetSqlToken(sText, nPos, false, Rules);
    int nNext = nPos + int(sToken.size());
    const int nDot = SkipBlanks(sText, nNext, true);
    // The blanks may run to the end of the text, so the bound is tested before the character is
    // read.
    if (nDot > int(sText.size()) || sText.at(nDot - 1) != QLatin1Char('.'))
        return sToken;
    const int nName = SkipBlanks(sText, nDot + 1, true);
    const QString sName = GetSqlToken(sText, nName, false, Rules);
    // Without an identifier after the dot the marked text ends at the dot: "dbo ." in the example,
    // 5 - 1 + 1 = 5 characters.
    if (sName.isEmpty() || !IsSqlIdentifier(sName))
        return sText.mid(nPos - 1, nDot - nPos + 1);
    return sText.mid(nPos - 1, nName + int(sName.size()) - nPos);
}
