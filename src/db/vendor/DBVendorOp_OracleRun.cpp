/*
 * Turns an Oracle failure into a character position in the statement, fetches buffered server
 * output one line per call, and turns a statement's execution plan into a tree. The position comes
 * from the line and column in an ORA-06550 message; when the failure carries none, the statement
 * is compiled again inside a PL/SQL block that never runs it. A plan takes three steps that must
 * stay in order: EXPLAIN PLAN writes rows under a fresh id, ReadPlan builds the tree from them,
 * and the rows are deleted again whether or not the reading worked.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/SecureRandom.h"
#include "core/Utils.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SqlErrorInfo.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/OracleSupport.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlScanner.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

// Error positions, DBMS_OUTPUT lines and execution plans.

namespace {

const QString kProbePrefix = QStringLiteral("begin if (false) then ");

// Whether the statement can stand inside the probe block without running:
// a ";" outside strings and comments would end the block's IF early and let
// the rest run, and an alternative q'...' quote is not read by the scanner.
bool IsProbeSafe(const QString &sSql)
{
    // Positions are 1-based here, as in the scanner helpers, so the last character sits at
    // nLength.
    const int nLength = int(sSql.size());
    int nPos = 1;
    while (nPos <= nLength) {
        const QChar c = SqlCharAt(sSql, nPos);
        const QChar next = SqlCharAt(sSql, nPos + 1);
        if (c == u'-' && next == u'-') {
            nPos = SkipLineComment(sSql, nPos);
        } else if (c == u'/' && next == u'*') {
            nPos = SkipBlockComment(sSql, nPos);
        } else if ((c == u'q' || c == u'Q') && next == u'\'') {
            // The test looks at the character right before the quote, so nq'...' is caught as
            // well.
            return false;
        } else if (c == u'\'' || c == u'"') {
            nPos = SkipQuotedString(sSql, nPos, TSqlQuoteRules(false));
        } else if (c == u';') {
            // A ";" that merely ends the statement is refused too.
            return false;
        } else {
            ++nPos;
        }
    }
    return true;
}

// The number in the token that follows the word; nMissing when the word does
// not occur or no number follows it.
int NumberAfter(const QString &sMessage, const QString &sMark, const QString &sWord, int nSkip, int nMissing)
{
    int nStart = 0;
    qsizetype nFound = sMessage.indexOf(sMark);
    if (nFound >= 0) {
        // Both branches yield a 1-based start. The mark is one character long, so the text after
        // it begins at the 0-based index plus 2.
        nStart = int(nFound) + 2;
    } else {
        nFound = sMessage.indexOf(sWord);
        if (nFound < 0)
            return nMissing;
        nStart = int(nFound) + 1 + nSkip;
    }
    bool bOk = false;
    const int n = GetSqlToken(sMessage, nStart, true, TSqlQuoteRules(false)).toInt(&bOk, 10);
    return bOk ? n : nMissing;
}

} // namespace

// ---- Error positions

void TDBVendorOp_Oracle::GetLastErrorPos(TKqExConnection &Connection, TSqlErrorInfo &SqlErrorInfo)
{
    // A probe fills the connection's record with its own failure; the record
    // describes the user's statement again afterwards.
    const QString sSql = SqlErrorInfo.Sql;
    const QString sMessage = SqlErrorInfo.ErrorMessage;
    const int nPosition = ErrorMessageToPos(Connection, sSql, sMessage);
    SqlErrorInfo.Sql = sSql;
    SqlErrorInfo.ErrorMessage = sMessage;
    SqlErrorInfo.Position = nPosition;
    SqlErrorInfo.Line = -1;
    SqlErrorInfo.Col = -1;
}

// Returns a 1-based position in sSql, or -1 when none can be told. An ORA-06550 message is used as
// it is; any other one is replaced by the message of a probe, which has Oracle compile the
// statement in a branch that is never entered.
int TDBVendorOp_Oracle::ErrorMessageToPos(
    TKqExConnection &Connection, const QString &sSql, const QString &sErrorMessage)
{
    const auto isPlsqlError = [](const QString &s) {
        return s.startsWith(QLatin1String("ORA-06550:"), Qt::CaseInsensitive);
    };
    QString sMessage = sErrorMessage;
    int nPrefix = 0;
    if (!isPlsqlError(sMessage)) {
        const QString sFirst
            = AsciiUpperCase(GetSqlToken(sSql, SkipBlanksAndComments(sSql, 1), false, TSqlQuoteRules(false)));
        // These are statement starts that PL/SQL can compile inside a block. DDL cannot stand
        // there, and its probe would report an error that has nothing to do with the user's
        // mistake.
        static const QStringList probed = { QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("("),
            QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE") };
        if (!probed.contains(sFirst) || !IsProbeSafe(sSql))
            return -1;
        try {
            Connection.ExecuteSQL(kProbePrefix + sSql + QLatin1String("; end if; end;"));
            // The block compiled, so the original failure has no place in the text; a duplicate
            // key on an INSERT is one such case.
            return -1;
        } catch (const std::exception &e) {
            sMessage = ExceptionMessage(e);
        }
        // PLS-00428 complains about a missing INTO clause. The block itself causes it for a plain
        // query, so it says nothing about the user's statement.
        if (sMessage.contains(QLatin1String("PLS-00428")))
            return -1;
        nPrefix = int(kProbePrefix.size());
    }
    // The probe can also fail for other reasons, such as a lost connection, and then there is no
    // line or column to read.
    if (!isPlsqlError(sMessage))
        return -1;
    // Both the Japanese and the English message wording are understood. A missing line number
    // gives up below, while a missing column falls back to 1.
    const int nLine = NumberAfter(sMessage, QStringLiteral("行"), QStringLiteral("line"), 5, -1);
    int nColumn = NumberAfter(sMessage, QStringLiteral("列"), QStringLiteral("column"), 7, 1);
    if (nLine == 1)
        nColumn -= nPrefix;
    // A column below 1 after the shift lies in the prefix, not in the user's text.
    if (nLine < 1 || nColumn < 1)
        return -1;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList ssLines = sSql.split(lineBreak);
    // A final line break ends the last line; it opens no empty one.
    if (ssLines.size() > 1 && ssLines.last().isEmpty())
        ssLines.removeLast();
    // The block's closing text can be reported on a line that the statement does not have.
    if (nLine > ssLines.size())
        return -1;
    int nBefore = 0;
    for (int i = 0; i < nLine - 1; ++i)
        nBefore += int(ssLines[i].size()) + 2;
    const int nLength = int(ssLines[nLine - 1].size());
    // A column past the end of its line, as for an error in the text that closes the block, yields
    // the position just after the line and its two-character break.
    return nColumn <= nLength ? nBefore + nColumn : nBefore + nLength + 2;
}

// ---- DBMS_OUTPUT

bool TDBVendorOp_Oracle::DbmsOutputGetLine(TKqExConnection &Connection, QString &sMessage)
{
    try {
        TKqExParameters params;
        // A line holds up to 32767 bytes; a shorter buffer would end the
        // reading loop at the first long line.
        params.AddParam(QStringLiteral("pData"), ftString, 32767, QString(), pdOutput);
        // GET_LINE reports 0 for a line and 1 for none left, so the starting value already means
        // "no line".
        params.AddParam(QStringLiteral("pStat"), ftInteger, 0, 1, pdOutput);
        {
            const TInfoMessageDetach detach(Connection);
            Connection.ExecuteSQL(QStringLiteral("begin DBMS_OUTPUT.GET_LINE(:pData, :pStat); end;"), &params);
        }
        const QVariant stat = params.GetParam(1).Value;
        bool bOk = false;
        // A status that is null or not a number also ends the reading.
        if (stat.toInt(&bOk) != 0 || !bOk)
            return false;
        const QVariant data = params.GetParam(0).Value;
        // Oracle keeps an empty string as null, so an empty output line comes back as the text
        // NULL.
        sMessage = data.isNull() ? QStringLiteral("NULL") : data.toString();
        return true;
    } catch (const std::exception &e) {
        // A failure is logged and then looks to the caller like the end of the output, so a
        // reading loop stops instead of throwing.
        Connection.Logger().WriteDebug(QLatin1String("Oracle: DBMS_OUTPUT line: ") + ExceptionMessage(e));
    }
    return false;
}

// ---- Execution plan

namespace {

// A plan row's optional column as text; empty when the table lacks it or
// the value cannot be read (logged).
QString PlanText(TKqExConnection &Connection, const TDataSet &DataSet, const char *sName)
{
    try {
        return OracleText(DataSet, QLatin1String(sName));
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QLatin1String("Oracle: plan column ") + QLatin1String(sName) + QLatin1String(": ") + ExceptionMessage(e));
    }
    return QString();
}

} // namespace

// Divides by 1024 until the number is below 1048576, dropping remainders, so a unit changes late:
// 1048575 stays "1048575 bytes", 5000000 becomes "4882 Kbytes" and 3221225472 becomes "3072
// Mbytes".
QString TDBVendorOp_Oracle::PlanSize(qint64 nBytes)
{
    static const char *const units[] = { "K", "M", "G", "T" };
    QString sUnit;
    for (int i = 0; i < 4 && nBytes >= 1048576; ++i) {
        nBytes /= 1024;
        sUnit = QLatin1String(units[i]);
    }
    return QString::number(nBytes) + u' ' + sUnit + QLatin1String("bytes");
}

// Returns true or throws; there is no false result. The statement itself is not executed, since
// EXPLAIN PLAN merely writes its plan to PLAN_TABLE.
bool TDBVendorOp_Oracle::GetExplain(
    TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    // The process id stands for the window handle: together with a random
    // part it keeps the plans of two sessions apart.
    const QString sId = QStringLiteral("Velq.")
        + QString::number(QCoreApplication::applicationPid(), 16).toUpper().rightJustified(4, u'0')
        + QString::number(SecureRandom(std::int32_t(65536)), 16).toUpper().rightJustified(4, u'0');
    const TInfoMessageDetach detach(Connection);
    QString sStatement = sSql;
    TKqExParameters params;
    // Parameters are applied to the copy in sStatement, which leaves sSql as the caller passed it.
    if (GlobalOption().SqlParameterMode != spmNone && Connection.IsInternalConnection())
        GetParamManager().ApplyParam(sStatement, params, TSqlQuoteRules(false));
    Connection.ExecuteSQL(
        QLatin1String("explain plan set statement_id = ") + QuoteSqlString(sId) + QLatin1String(" for ") + sStatement,
        params.ParamCount() > 0 ? &params : nullptr);

    // The id limits the delete to the rows written by this call.
    const QString sDelete = QLatin1String("delete from PLAN_TABLE where statement_id = ") + QuoteSqlString(sId);
    try {
        ReadPlan(Connection, sId, ExplainTree, ExplainInfo);
    } catch (...) {
        try {
            // A failing delete is logged here so that it cannot take the place of the error that
            // stopped the reading.
            Connection.ExecuteSQL(sDelete);
        } catch (const std::exception &e) {
            Connection.Logger().WriteDebug(QLatin1String("Oracle: plan rows left: ") + ExceptionMessage(e));
        }
        // The inner handler has ended by now, so this passes on the exception from ReadPlan.
        throw;
    }
    Connection.ExecuteSQL(sDelete);
    // These match node texts that ReadPlan joins from the operation and its options with one
    // blank, so the two must change together.
    ExplainInfo.MarkTokens() << QStringLiteral("TABLE ACCESS FULL") << QStringLiteral("MAT_VIEW ACCESS FULL");
    return true;
}

void TDBVendorOp_Oracle::ReadPlan(
    TKqExConnection &Connection, const QString &sId, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    // The order matters: Oracle numbers a parent before its children, so each parent node exists
    // when its child is read. The first column adds the cost to row 0, as in "SELECT STATEMENT
    // Cost = 12", and is read by index because PLAN_TABLE.* brings a second OPERATION column.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet(
        QLatin1String("select   operation || ' ' || decode(ID, 0, 'Cost = ' || position) \"OPERATION\"  , "
                      "PLAN_TABLE.*  from   PLAN_TABLE  where STATEMENT_ID = ")
        + QuoteSqlString(sId) + QLatin1String(" order by ID"));
    // The message advises using an OCI or direct connection instead of ADO to get the plan of a
    // statement with parameters.
    if (dataSet->Eof())
        throw TKqDBException(QStringLiteral("パラメータ付きのSQLで実行計画を取得する場合は、ADOではなく「OCI接続」また"
                                            "は「直接接続」を利用して下さい。"));
    // Maps a row's ID, as text, to its node, so that PARENT_ID can be looked up directly.
    QHash<QString, TExplainNode *> nodes;
    QHash<TExplainNode *, std::shared_ptr<TExplainTableAccess>> accesses;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sIdText = QString::number(OracleInt(*dataSet, QStringLiteral("ID"), 0));
        const QString sOperation = OracleText(*dataSet, 0);
        if (sIdText == QLatin1String("0")) {
            nodes.insert(sIdText, ExplainTree.AddChild(nullptr, sOperation));
            continue;
        }
        // An unknown PARENT_ID gives null; without the check below, the row would be added as a
        // further root.
        TExplainNode *parent = nodes.value(OracleText(*dataSet, QStringLiteral("PARENT_ID")).trimmed());
        if (!parent)
            throw TKqDBException(QLatin1String("Plan row ") + sIdText + QLatin1String(" has no parent row"));
        QString sText = sOperation.trimmed();
        const QString sOptions = OracleText(*dataSet, QStringLiteral("OPTIONS")).trimmed();
        if (!sOptions.isEmpty())
            sText += u' ' + sOptions;
        const QString sObject = OracleText(*dataSet, QStringLiteral("OBJECT_NAME"));
        const QString sObjectName = sObject.isEmpty()
            ? QString()
            : Connection.SafedFullObjectName(OracleText(*dataSet, QStringLiteral("OBJECT_OWNER")), sObject);
        QString sRows = PlanText(Connection, *dataSet, "CARDINALITY");
        if (!sRows.isEmpty())
            sRows += QLatin1String(" rows");
        const QString sBytes = PlanText(Connection, *dataSet, "BYTES");
        const QString sSize = sBytes.isEmpty() ? QString() : PlanSize(sBytes.toLongLong());
        const QString sTime = PlanText(Connection, *dataSet, "TIME") + QLatin1String(" sec.");
        const QString sTemp = PlanText(Connection, *dataSet, "TEMP_SPACE");
        const QString sAccess = PlanText(Connection, *dataSet, "ACCESS_PREDICATES");
        const QString sAlias = PlanText(Connection, *dataSet, "OBJECT_ALIAS").trimmed();

        // Tabs separate the parts of the node text. Object, rows with size, and time keep their
        // places even when empty, while temporary space and access predicates are appended only
        // when present.
        sText += QLatin1String(" \t");
        if (!sObjectName.isEmpty())
            sText += QLatin1String(" (") + sObjectName + (sAlias.isEmpty() ? QString() : u' ' + sAlias) + u')';
        sText += QLatin1String(" \t") + sRows;
        if (!sSize.isEmpty())
            sText += QLatin1String(" (") + sSize + u')';
        sText += QLatin1String(" \t") + sTime + QLatin1String(" \t");
        if (!sTemp.isEmpty())
            sText += sTemp + QLatin1String(" \t");
        if (!sAccess.isEmpty())
            sText += sAccess + QLatin1String(" \t");
        TExplainNode *node = ExplainTree.AddChild(parent, sText);
        nodes.insert(sIdText, node);

        if (!ExplainInfo.UseTableInfo())
            continue;
        const QString sType = AsciiUpperCase(PlanText(Connection, *dataSet, "OBJECT_TYPE"));
        // The table test comes first, so a row that meets both tests is recorded as a table
        // access.
        if (sOperation.contains(QLatin1String("TABLE ACCESS")) || sType.contains(QLatin1String("TABLE"))) {
            auto access = std::make_shared<TExplainTableAccess>();
            access->TableName = sObjectName;
            access->TableAlias = sAlias;
            accesses.insert(node, access);
        } else if (sOperation.contains(QLatin1String("INDEX")) || sType.contains(QLatin1String("INDEX"))
            || sType == QLatin1String("UNIQUE") || sType == QLatin1String("NONE-UNIQUE")) {
            // An index scan below a recorded access, as with TABLE ACCESS BY INDEX ROWID, adds its
            // name to that record and gets none of its own.
            if (const auto parentAccess = accesses.value(parent)) {
                parentAccess->IndexNames << sObjectName;
            } else {
                auto access = std::make_shared<TExplainTableAccess>();
                // Without such a parent the index is read on its own, so the catalog has to tell
                // which table it belongs to.
                access->TableName = IndexTableName(Connection, sObjectName);
                access->IndexNames << sObjectName;
                accesses.insert(node, access);
            }
        }
    }
    // The hash has no useful order; walking the tree lists the accesses in the order of its nodes.
    for (qsizetype i = 0; i < ExplainTree.Count(); ++i) {
        if (const auto access = accesses.value(ExplainTree.GetItem(i)))
            ExplainInfo.TableAccessList() << access;
    }
}

// Takes apart the full name that ReadPlan built and returns the full name of the indexed table.
QString TDBVendorOp_Oracle::IndexTableName(TKqExConnection &Connection, const QString &sFullIndexName)
{
    QString sOwner;
    QString sName;
    Connection.SepalateFullObjectName(sFullIndexName, sOwner, sName);
    // An index can belong to another owner than its table, so the table's owner is read from the
    // catalog too.
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
        QLatin1String("select TABLE_OWNER, TABLE_NAME from ") + OraclePrefix(Connection)
            + QLatin1String("_INDEXES where OWNER = '") + DoubleSingleQuotes(sOwner)
            + QLatin1String("' and INDEX_NAME = '") + DoubleSingleQuotes(sName) + u'\'');
    // For an index the catalog does not list, the result is whatever SafedFullObjectName makes of
    // two empty parts.
    if (dataSet->Eof())
        return Connection.SafedFullObjectName(QString(), QString());
    return Connection.SafedFullObjectName(
        OracleText(*dataSet, QStringLiteral("TABLE_OWNER")), OracleText(*dataSet, QStringLiteral("TABLE_NAME")));
}
