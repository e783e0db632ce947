/*
 * Turns the text around a caret into a function hint. The statement at the caret is scanned first:
 * INSERT values lead to the table's columns, while a call has its name resolved against the
 * schemas and its overloads fetched. Catalog reads go through WaitForCatalogWork, and the schemas,
 * resolved name, overload list and overload number stay in members, so a refresh can reuse them.
 * Declarations in the text are the fallback when the catalog gives no lines.
 */
#include "editor/ConnectionFunctionHint.h"

#include "db/connection/ColumnList.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqExConnection.h"
#include "shell/CatalogWait.h"
#include "sql/SqlScanner.h"
#include "sql/assist/FunctionHintScan.h"
#include "sql/assist/SQLCodeAssistDB.h"
#include "sql/editor/frmFunctionHint.h"

namespace {

// The table's columns with their types: the detailed list, or the plain one
// when the detailed read fails. Read on the connection's worker.
TFunctionHintColumns ReadInsertColumns(TKqExConnection &Connection, const QString &sTable)
{
    // The lambdas hold the list by shared pointer, so it lives as long as a copy of the work does,
    // however the wait ends.
    auto columns = std::make_shared<TFunctionHintColumns>();
    auto read = [&Connection, sTable, columns](bool bDetail) {
        WaitForCatalogWork(Connection, [&Connection, sTable, columns, bDetail] {
            const std::unique_ptr<TColumnList> list
                = bDetail ? Connection.CreateTableColumnDetailList(sTable) : Connection.CreateTableColumnList(sTable);
            // Drops rows a failed detailed read may have added, so the plain read starts empty; a
            // null list leaves no columns.
            columns->clear();
            for (qsizetype i = 0; list && i < list->Count(); ++i)
                columns->emplace_back(list->GetColumnInfo(i)->Name(), list->GetColumnInfo(i)->DataType());
        });
    };
    try {
        read(true);
    } catch (const EVelqAbort &) {
        // Stands ahead of the general handler so that an abort is passed on instead of starting
        // the plain read.
        throw;
    } catch (const std::exception &) {
        read(false);
    }
    return *columns;
}

} // namespace

void TConnectionFunctionHintTarget::ShowConnectionFunctionHint(
    TKqExConnection &Connection, const QString &sText, int nPosition, TMultiSqlSeparator Separator)
{
    const TSqlQuoteRules rules = ConnectionSqlDialect(Connection).Quoting;
    // nPosition is 0-based and the range 1-based, so a caret at 0 asks for position 1.
    const TSqlRange range = GetSqlRangeAtPos(sText, nPosition + 1, Separator == mssSemicolon,
        Separator == mssSlash, Separator == mssGO, rules);
    // The call and the INSERT lie in the statement around the caret: the
    // text before it is scanned only for declarations, when needed.
    const TFunctionHintScan scan = ScanFunctionHint(sText, nPosition, range.EndPos, rules,
        [&Connection](const QString &sTable) { return ReadInsertColumns(Connection, sTable); }, range.StartPos);
    if (scan.sName.isEmpty()) {
        HideFunctionHint();
        return;
    }
    if (scan.sName == TFunctionHintScan::kInsertValues) {
        // Forgetting the routine makes the next call hint fetch its overloads anew.
        m_sHintFunctionName.clear();
        m_HintFunctionParamListAll.reset();
        FunctionHint()->ShowEx(this, scan.ssInsertColumns,
            FunctionHintArgumentIndex(sText, scan.nOpenPos + 1, nPosition, rules));
        return;
    }

    TSQLCodeAssistDB &engine = TSQLCodeAssistDB::GetCodeAssist(Connection);
    const bool bHintShown = m_frmFunctionHint && m_frmFunctionHint->isVisible();
    if (!bHintShown || m_pHintSchemaConnection != &Connection
        || m_nHintSchemaStatementCount != Connection.StatementCount()) {
        auto schemas = std::make_shared<QStringList>();
        auto currentSchema = std::make_shared<QString>();
        WaitForCatalogWork(Connection, [&Connection, schemas, currentSchema] {
            *schemas = Connection.CreateSchemaList();
            *currentSchema = Connection.GetCurrentSchema();
        });
        m_ssHintSchemas = *schemas;
        m_sHintCurrentSchema = *currentSchema;
        m_pHintSchemaConnection = &Connection;
    }
    const QString sName = ResolveFunctionHintName(scan.sName, engine, m_ssHintSchemas, m_sHintCurrentSchema);
    // The same name with a list in hand skips the catalog; a null list is asked for again on the
    // next refresh.
    if (sName != m_sHintFunctionName || !m_HintFunctionParamListAll) {
        auto overloads = std::make_shared<std::unique_ptr<TSPParamListOverloads>>();
        WaitForCatalogWork(Connection,
            [&Connection, sName, overloads] { *overloads = Connection.CreateProcedureParameterListAll(sName); });
        m_HintFunctionParamListAll = std::move(*overloads);
        m_sHintFunctionName = sName;
        m_nHintFunctionOverloadNo = 0;
    }
    // The hint's own reads change no schema.
    m_nHintSchemaStatementCount = Connection.StatementCount();
    const int nOverloads = m_HintFunctionParamListAll ? int(m_HintFunctionParamListAll->Count()) : 0;
    // Wraps a number outside the list: with 3 overloads, 3 becomes 0 and -1 becomes 2. With none
    // it ends at 0, and the count check below keeps it from being used as an index.
    if (m_nHintFunctionOverloadNo >= nOverloads)
        m_nHintFunctionOverloadNo = 0;
    else if (m_nHintFunctionOverloadNo < 0)
        m_nHintFunctionOverloadNo = std::max(0, nOverloads - 1);
    QStringList ssLines;
    if (nOverloads > 0)
        ssLines = FunctionHintLines(*m_HintFunctionParamListAll->Items().at(m_nHintFunctionOverloadNo));
    // The script's own declaration, by the name as resolved or as written,
    // also one made before the statement.
    if (ssLines.isEmpty()) {
        // The scan above began at range.StartPos, so for a later statement the text is scanned
        // again without that start. Only the declarations are taken from it, hence no column
        // reader is passed.
        const QStringList ssDeclarations = range.StartPos > 1
            ? ScanFunctionHint(sText, nPosition, range.EndPos, rules, nullptr).ssDeclarations
            : scan.ssDeclarations;
        ssLines = DeclaredFunctionHintLines(ssDeclarations, sName);
        if (ssLines.isEmpty())
            ssLines = DeclaredFunctionHintLines(ssDeclarations, scan.sName);
    }
    if (ssLines.isEmpty()) {
        HideFunctionHint();
        return;
    }
    FunctionHint()->ShowEx(this, ssLines, FunctionHintArgumentIndex(sText, scan.nOpenPos + 1, nPosition, rules));
}
