/*
 * Fetches the source text of Db2 objects, lists the triggers of a table and turns an explained
 * statement into a plan tree. For triggers, the catalog columns are combined with facts that
 * ParseTriggerText scans out of the trigger's own text. For plans, GetExplain has the server
 * explain the statement, reads the four values that identify the newest plan, loads its operators
 * and lets WalkStreams descend from operator 1. Those four values bind the later explain queries
 * and the delete that finally removes the plan, so they must be read before anything else.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlScanner.h"

// Db2 object sources, triggers and execution plans from the explain tables.

namespace {

QString Text(const TDataSet &DataSet, const char *sName)
{
    const TField *field = DataSet.FindField(QLatin1String(sName));
    return field && !field->IsNull() ? field->AsString() : QString();
}

QString RightTrimmed(QString sText)
{
    while (!sText.isEmpty() && sText.back().isSpace())
        sText.chop(1);
    return sText;
}

// An absent or null value counts as 0 and shows as "0.000". asprintf always writes a point, which
// is then swapped for the configured separator: 1234.5 becomes "1234,500" where that is a comma.
QString Number(const TDataSet &DataSet, const char *sName)
{
    const TField *field = DataSet.FindField(QLatin1String(sName));
    const double n = field && !field->IsNull() ? field->AsFloat() : 0;
    return QString::asprintf("%.3f", n).replace(u'.', DefaultFormatSettings().DecimalSeparator);
}

TTriggerTiming Db2TriggerTiming(const QString &sCode)
{
    if (sCode == QLatin1String("BS"))
        return ttBeforeStatement;
    if (sCode == QLatin1String("BR"))
        return ttBeforeRow;
    if (sCode == QLatin1String("AR"))
        return ttAfterRow;
    if (sCode == QLatin1String("AS"))
        return ttAfterStatement;
    if (sCode.startsWith(u'I'))
        return ttInsteadOf;
    return ttUnknown;
}

// Finds the streams that flow into one operator. The time is compared in the char() form in which
// it was first read, so the bound text matches exactly. There is no order by, so a caller can
// append one.
const QString kStreamQuery = QStringLiteral(
    "select STREAM_ID, SOURCE_ID, TARGET_ID, OBJECT_SCHEMA, OBJECT_NAME, STREAM_COUNT from EXPLAIN_STREAM"
    " where EXPLAIN_REQUESTER = :EXPLAIN_REQUESTER and char(EXPLAIN_TIME) = :EXPLAIN_TIME"
    " and SOURCE_NAME = :SOURCE_NAME and SOURCE_SCHEMA = :SOURCE_SCHEMA and TARGET_ID = :TARGET_ID");

const QString kIdentityFilter = QStringLiteral(
    " where EXPLAIN_REQUESTER = :EXPLAIN_REQUESTER and char(EXPLAIN_TIME) = :EXPLAIN_TIME"
    " and SOURCE_NAME = :SOURCE_NAME and SOURCE_SCHEMA = :SOURCE_SCHEMA");

// Fixes the order of the identity list: GetExplain fills it and FillParams binds it by walking
// these names.
const char *const kIdentityNames[] = { "EXPLAIN_REQUESTER", "EXPLAIN_TIME", "SOURCE_NAME", "SOURCE_SCHEMA" };

// The identifying values of one explain, and the target operator when one
// is given (0: none).
void FillParams(TKqExParameters &Params, const QStringList &ssIdentity, int nTargetId = 0)
{
    for (int i = 0; i < 4; ++i)
        Params.AddParam(QLatin1String(kIdentityNames[i]), ftString, 32, ssIdentity.value(i), pdInput);
    // Bound only for a positive id, because just the stream query has this marker; the operator
    // query and the delete do without it.
    if (nTargetId > 0)
        Params.AddParam(QStringLiteral("TARGET_ID"), ftString, 0, nTargetId, pdInput);
}

} // namespace

// ---- Sources

QString TDBVendorOp_DB2::GetSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType, const QString &)
{
    // Tables have no stored text to fetch, so their source comes from GetTableSource. The other
    // types each select one catalog query below, whose text column is named TEXT in every case.
    if (sObjectType == QLatin1String("TABLE"))
        return GetTableSource(Connection, sFullObjectName);
    const char *sPattern = nullptr;
    if (sObjectType == QLatin1String("VIEW") || sObjectType == QLatin1String("MATERIALIZED VIEW"))
        sPattern = "select TEXT from SYSCAT.VIEWS where VIEWSCHEMA=%1 and VIEWNAME=%2";
    else if (sObjectType == QLatin1String("PROCEDURE"))
        sPattern = "select TEXT from SYSCAT.PROCEDURES where PROCSCHEMA=%1 and PROCNAME=%2";
    else if (sObjectType == QLatin1String("FUNCTION"))
        sPattern = "select BODY as TEXT from SYSCAT.FUNCTIONS where FUNCSCHEMA=%1 and FUNCNAME=%2";
    else if (sObjectType == QLatin1String("TRIGGER"))
        sPattern = "select TEXT from SYSCAT.TRIGGERS where TRIGSCHEMA=%1 and TRIGNAME=%2";
    // A type without a query gives empty text, the same answer as an object that is not found.
    if (!sPattern)
        return QString();
    // Upper-cased as the column list does it: only a name without quotes,
    // so a quoted mixed-case name is still found.
    const QString sName = sFullObjectName.contains(u'"') ? sFullObjectName : sFullObjectName.toUpper();
    QString sSchema;
    QString sObject;
    Split(Connection, sName, true, sSchema, sObject);
    // Both literals are filled in by one arg() call. With two chained calls, a "%2" inside the
    // schema name would be replaced as well. No handler surrounds the query, so its exceptions
    // reach the caller.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QString::fromLatin1(sPattern).arg(QuoteSqlString(sSchema), QuoteSqlString(sObject)));
    if (dataSet->Eof())
        return QString();
    // Trailing blanks and line ends are cut first, so the text always ends in exactly one line
    // break.
    return RightTrimmed(Text(*dataSet, "TEXT")) + QLatin1String("\r\n");
}

// ---- Triggers

TDBVendorOp_DB2::TTriggerTextFacts TDBVendorOp_DB2::ParseTriggerText(const QString &sText)
{
    // Scans the trigger header token by token. "AFTER UPDATE OF A, B ON X WHEN (A > 1)" sets
    // bUpdate, gives the columns "A,B" and the condition "A > 1".
    TTriggerTextFacts facts;
    const TSqlQuoteRules rules(false);
    const auto is = [](const QString &sToken, const char *sWord) {
        return sToken.compare(QLatin1String(sWord), Qt::CaseInsensitive) == 0;
    };
    // 0 until the timing words, 1 while events are read, 2 from ON onwards. Event words count only
    // in phase 1, so an UPDATE in the trigger body is not taken for an event.
    int nPhase = 0;
    bool bList = false;
    QString sPrevious;
    QStringList ssColumns;
    // Positions are 1-based here, while mid() and at() count from 0. Hence mid(nPos) starts just
    // after the token's first character.
    int nPos = SkipBlanksAndComments(sText, 1);
    while (nPos <= sText.size()) {
        const QString sToken = GetSqlToken(sText, nPos, false, rules);
        if (sToken.isEmpty())
            break;
        if (sToken == u"(" && is(sPrevious, "WHEN")) {
            const int nEnd = SkipBracketGroup(sText, nPos, false, true, rules, false);
            // An unclosed bracket gives the condition to the end of the text.
            const int nLast = std::min<int>(nEnd - 1, int(sText.size()) + 1);
            const bool bClosed = nEnd <= int(sText.size()) + 1 && sText.at(nEnd - 2) == u')';
            // For "(A>1)" at position 1, nEnd is 6 and nLast is 5, so three characters from index
            // 1 are taken: "A>1", without the brackets.
            facts.sWhen = sText.mid(nPos, (bClosed ? nLast - 1 : nLast) - nPos);
            break;
        }
        // OF counts as timing only after INSTEAD; the OF of an update list is met later, in phase
        // 1.
        if (nPhase == 0 && (is(sToken, "BEFORE") || is(sToken, "AFTER") || (is(sPrevious, "INSTEAD") && is(sToken, "OF")))) {
            nPhase = 1;
        } else if (nPhase == 1 && is(sToken, "ON")) {
            nPhase = 2;
            bList = false;
        } else if (nPhase == 1 && is(sToken, "INSERT")) {
            facts.bInsert = true;
        } else if (nPhase == 1 && is(sToken, "UPDATE")) {
            facts.bUpdate = true;
        } else if (nPhase == 1 && is(sToken, "DELETE")) {
            facts.bDelete = true;
        } else if (nPhase == 1 && is(sPrevious, "UPDATE") && is(sToken, "OF")) {
            bList = true;
        } else if (bList) {
            // A name is expected right after OF or a comma. Any other token except a comma closes
            // the list, as OR does in "UPDATE OF A OR DELETE".
            if (is(sPrevious, "OF") || sPrevious == u",")
                ssColumns << sToken;
            else if (sToken != u",")
                bList = false;
        }
        sPrevious = sToken;
        nPos = SkipBlanksAndComments(sText, nPos + int(sToken.size()));
    }
    facts.sColumnNames = ssColumns.join(u',');
    return facts;
}

std::unique_ptr<TTriggerList> TDBVendorOp_DB2::CreateTriggerList(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Split(Connection, sFullTableName, false, sSchema, sTable);
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select * from SYSCAT.TRIGGERS where TABSCHEMA = ") + QuoteSqlString(sSchema)
            + QLatin1String(" and TABNAME = ") + QuoteSqlString(sTable)
            + QLatin1String(" order by TABSCHEMA, TABNAME, TRIGSCHEMA, TRIGNAME"));
        auto list = std::make_unique<TTriggerList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sEvent = Text(*dataSet, "TRIGEVENT").trimmed().toUpper();
            // The text is parsed because TRIGEVENT is compared with one code only. A trigger for
            // INSERT OR UPDATE gets its second flag from the facts, which are combined with the
            // catalog code by "or".
            const TTriggerTextFacts facts = ParseTriggerText(Text(*dataSet, "TEXT"));
            const QString sTriggerSchema = Text(*dataSet, "TRIGSCHEMA").trimmed();
            const QString sName = Text(*dataSet, "TRIGNAME").trimmed();
            list->AddTrigger(Connection.SafedFullObjectName(sTriggerSchema, sName), sTriggerSchema, sName,
                Text(*dataSet, "TABSCHEMA").trimmed(), Text(*dataSet, "TABNAME").trimmed(), QStringLiteral("TABLE"),
                facts.sColumnNames, sEvent == QLatin1String("I") || facts.bInsert,
                sEvent == QLatin1String("U") || facts.bUpdate, sEvent == QLatin1String("D") || facts.bDelete,
                Db2TriggerTiming((Text(*dataSet, "TRIGTIME").trimmed() + Text(*dataSet, "GRANULARITY").trimmed()).toUpper()),
                Text(*dataSet, "VALID").trimmed() == QLatin1String("Y"), true, facts.sWhen, false);
        }
        return list;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QStringLiteral("Db2: triggers: ") + ExceptionMessage(e));
    }
    return TDBVendorOp::CreateTriggerList(Connection, sFullTableName);
}

// ---- Execution plans

bool TDBVendorOp_DB2::GetExplain(
    TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    try {
        // A probe whose count is not used. It fails when the explain tables cannot be read, and
        // the user then gets advice on creating them instead of a bare SQL error.
        Connection.Query1(QStringLiteral("select count(*) as CNT from EXPLAIN_INSTANCE"));
    } catch (const std::exception &) {
        throw EVelqError(QStringLiteral("Db2 で実行計画の取得に失敗しました。EXPLAIN表が存在しない可能性があります。\r"
                                        "EXPLAIN表はDb2のサーバーにインストールされているexplain.ddl を実行することで作成します。"));
    }
    // The prefix is added before the parameters are applied, so they are resolved against the text
    // that is really sent. Explaining stores the plan without running the statement.
    QString sExplain = QLatin1String("explain all with snapshot for ") + sSql;
    TKqExParameters params;
    if (GlobalOption().SqlParameterMode != spmNone)
        GetParamManager().ApplyParam(sExplain, params, TSqlQuoteRules(false));
    Connection.ExecuteSQL(sExplain, &params);

    QStringList ssIdentity;
    QList<std::shared_ptr<TExplainTableAccess>> accesses;
    // Does nothing while the identity is still empty, so a failure before the plan is found
    // deletes no rows.
    const auto cleanUp = [&] {
        if (ssIdentity.isEmpty())
            return;
        TKqExParameters identity;
        FillParams(identity, ssIdentity);
        Connection.ExecuteSQL(QLatin1String("delete from EXPLAIN_INSTANCE") + kIdentityFilter, &identity);
    };
    try {
        {
            // Newest first, and only the first row is read, which is taken as the plan just stored
            // for the current user.
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(QStringLiteral(
                "select EXPLAIN_REQUESTER, char(EXPLAIN_TIME) as EXPLAIN_TIME, SOURCE_NAME, SOURCE_SCHEMA"
                " from EXPLAIN_STATEMENT where EXPLAIN_REQUESTER = CURRENT_USER and EXPLAIN_LEVEL='P'"
                " order by EXPLAIN_TIME desc"));
            if (dataSet->Eof())
                throw EVelqError(QStringLiteral("Db2: the explain tables hold no plan of this statement"));
            for (const char *sName : kIdentityNames)
                ssIdentity << Text(*dataSet, sName);
        }
        QString sRows;
        {
            TKqExParameters streamParams;
            FillParams(streamParams, ssIdentity, 1);
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(kStreamQuery, &streamParams);
            if (!dataSet->Eof())
                sRows = QLatin1String("  (Estimated rows=") + Number(*dataSet, "STREAM_COUNT") + u')';
        }
        // The empty entry at index 0 lets an operator id serve directly as index, which relies on
        // ids that run from 1 without gaps.
        QStringList ssOperators { QString() };
        {
            TKqExParameters operatorParams;
            FillParams(operatorParams, ssIdentity);
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
                QLatin1String("select OPERATOR_ID, OPERATOR_TYPE, TOTAL_COST from EXPLAIN_OPERATOR") + kIdentityFilter
                    + QLatin1String(" order by OPERATOR_ID"),
                &operatorParams);
            for (; !dataSet->Eof(); dataSet->Next())
                ssOperators << Text(*dataSet, "OPERATOR_TYPE").trimmed() + QLatin1String("  (Cost=")
                        + Number(*dataSet, "TOTAL_COST") + u')';
        }
        // A tree that cannot be read to its end keeps the nodes read so far.
        try {
            TExplainNode *root = ExplainTree.AddChild(nullptr, ssOperators.value(1) + sRows);
            WalkStreams(Connection, ExplainTree, root, 1, ssOperators, ssIdentity, { 1 }, accesses);
        } catch (const std::exception &e) {
            Connection.Logger().WriteDebug(QStringLiteral("Db2: plan tree: ") + ExceptionMessage(e));
        }
    } catch (...) {
        // The removal has its own try, so that its failure is only logged and the original
        // exception is the one thrown on.
        try {
            cleanUp();
        } catch (const std::exception &e) {
            Connection.Logger().WriteError(QStringLiteral("Db2: explain rows not removed: ") + ExceptionMessage(e));
        }
        throw;
    }
    // Outside the try, so a failed delete is not attempted twice. It reaches the caller before
    // ExplainInfo is filled.
    cleanUp();
    ExplainInfo.MarkTokens() << QStringLiteral("TBSCAN");
    ExplainInfo.TableAccessList() << accesses;
    return true;
}

// Adds one node per stream into nTargetId and recurses into the operator that feeds it. Path is
// passed by value, so each branch knows only its own ancestors, while Accesses is one list shared
// by the whole walk. Each level keeps its data set open while the levels below run theirs.
void TDBVendorOp_DB2::WalkStreams(TKqExConnection &Connection, TExplainTree &ExplainTree, TExplainNode *Parent,
    int nTargetId, const QStringList &ssOperators, const QStringList &ssIdentity, QList<int> Path,
    QList<std::shared_ptr<TExplainTableAccess>> &Accesses)
{
    TKqExParameters params;
    FillParams(params, ssIdentity, nTargetId);
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(kStreamQuery + QLatin1String(" order by STREAM_ID"), &params);
    // Finds the entry of a table or creates it, so a table reached through several streams appears
    // once and collects all its indexes.
    const auto access = [&](const QString &sTable) {
        for (const auto &entry : Accesses) {
            if (entry->TableName == sTable)
                return entry;
        }
        auto entry = std::make_shared<TExplainTableAccess>();
        entry->TableName = sTable;
        Accesses << entry;
        return entry;
    };
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sObjectSchema = Text(*dataSet, "OBJECT_SCHEMA").trimmed();
        const QString sObjectName = Text(*dataSet, "OBJECT_NAME").trimmed();
        const QString sObject = sObjectName.isEmpty() ? QString() : Connection.SafedFullObjectName(sObjectSchema, sObjectName);
        const QString sRows = QLatin1String("  (Estimated rows=") + Number(*dataSet, "STREAM_COUNT") + u')';
        // Text that is not a number gives 0, which matches neither branch and adds no node. A
        // source of -1 becomes a leaf named after the data object.
        const int nSource = Text(*dataSet, "SOURCE_ID").trimmed().toInt();
        if (nSource == -1) {
            ExplainTree.AddChild(Parent, sObject + sRows);
        } else if (nSource > 0 && nSource < ssOperators.size() && !Path.contains(nSource)) {
            // An operator id outside the list, or one already on this path
            // (a cycle), ends the branch.
            TExplainNode *node = ExplainTree.AddChild(Parent, ssOperators.at(nSource) + sRows);
            WalkStreams(Connection, ExplainTree, node, nSource, ssOperators, ssIdentity, Path + QList<int> { nSource },
                Accesses);
        }
        if (sObject.isEmpty())
            continue;
        // A non-empty result means the object is an index, which is noted under its table.
        // Otherwise it is recorded only if it is a table itself, so other objects stay out of the
        // access list.
        const QString sTable = IndexToTableName(Connection, sObject);
        if (!sTable.isEmpty())
            access(sTable)->IndexNames << sObject;
        else if (IsTable(Connection, sObject))
            access(sObject);
    }
}
