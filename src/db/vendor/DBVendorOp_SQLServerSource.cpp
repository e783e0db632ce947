/*
 * Reads and writes the descriptions of tables and columns, supplies the source text of database
 * objects, and turns plan rows into a tree plus a list of accessed tables. The reading methods
 * build a catalog query in one of two forms, chosen by IsNewGeneration, and gather its rows into a
 * dictionary or a text. A plan request runs through GetExplain_General, which switches a session
 * option on, has ShowPlanToTree walk the rows, and switches it off; during that walk
 * AddTableAccess picks the table out of each row. That option outlives the single call, so it has
 * to be reset on failure too.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlFormatSupport.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

// Comments (the MS_Description extended property), object sources and
// SHOWPLAN_ALL execution plans of SQL Server.

namespace {

// A comment column: the property value can arrive as raw bytes, which are
// UTF-16 little-endian text.
QString CommentText(const TDataSet &DataSet, const char *sName)
{
    const TField *field = DataSet.FindField(QLatin1String(sName));
    // A column that is absent and one that is null both give a null string, so the callers need no
    // check of their own.
    if (!field || field->IsNull())
        return QString();
    if (IsBinaryField(*field)) {
        const QByteArray bytes = field->AsBytes();
        // The bytes carry no terminator, so the length is passed along, counted in 16-bit units: 6
        // bytes make 3 units, and an odd last byte is dropped. The cast reads the units in the
        // machine's own byte order, which fits the data on a little-endian host.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    }
    return field->AsString();
}

// Unlike CommentText this does not look for raw bytes, so it suits names and plan texts, not the
// property value.
QString Text(const TDataSet &DataSet, const char *sName)
{
    const TField *field = DataSet.FindField(QLatin1String(sName));
    return field && !field->IsNull() ? field->AsString() : QString();
}

// A name as the DDL writes it: bare only when it is a plain upper-case
// identifier that is no reserved word.
QString DdlName(const QString &sName)
{
    if (IsAsciiIdentifier(sName) && sName == sName.toUpper() && !IsReservedWord(sName))
        return sName;
    // Within brackets only the closing one has to be doubled: a]b becomes [a]]b], and MyCol, which
    // fails the upper-case test, becomes [MyCol]. The replacement changes a string in place, hence
    // the copy.
    return u'[' + QString(sName).replace(u']', QLatin1String("]]")) + u']';
}

QString CostText(double nCost)
{
    // The number is first formatted with a point whatever the locale, so exchanging that one
    // character is enough: 0.0327 gives 0.033, or 0,033 where the separator is a comma.
    return QString::asprintf("%.3f", nCost).replace(u'.', DefaultFormatSettings().DecimalSeparator);
}

} // namespace

// ---- Comments

std::unique_ptr<TCommentDictionary> TDBVendorOp_SQLServer::CreateTableCommentList(
    TKqExConnection &Connection, const QString &sSchema)
{
    // The dictionary is keyed by the full object name that SafedFullObjectName forms from schema
    // and table, so a lookup has to form its key the same way. Objects without a description have
    // no entry, because the queries use inner joins.
    auto comments = std::make_unique<TCommentDictionary>();
    QString sSql;
    if (IsNewGeneration(Connection)) {
        // An empty schema means no restriction; the filter is then an empty string and the same
        // query text serves both cases.
        const QString sFilter = sSchema.isEmpty() ? QString() : QLatin1String(" and s.name = ") + NameLiteral(sSchema);
        // Class 1 covers objects and their columns alike; minor_id 0 picks the property of the
        // object itself, while a column's property carries the column's number there.
        const auto part = [&](const char *sView) {
            return QLatin1String("select s.name as SCHEMA_NAME, t.name as TABLE_NAME, ep.value as COMMENTS from ")
                + QLatin1String(sView)
                + QLatin1String(" t inner join sys.extended_properties ep on ep.major_id = t.object_id"
                                " inner join sys.schemas s on s.schema_id = t.schema_id"
                                " where ep.class = 1 and ep.name = 'MS_Description' and ep.minor_id = 0")
                + sFilter;
        };
        // The sort clause comes after the second part because it applies to the whole union, which
        // is also why it names the result columns and not s.name or t.name.
        sSql = part("sys.tables") + QLatin1String(" union all ") + part("sys.views")
            + QLatin1String(" order by SCHEMA_NAME, TABLE_NAME");
    } else {
        // The older catalog query reports every object under the fixed schema dbo, so the keys
        // have the same two-part form as in the other branch.
        sSql = QStringLiteral("select 'dbo' as SCHEMA_NAME, tbl.name as TABLE_NAME, cmt.value as COMMENTS"
                              " from sysobjects tbl inner join sysproperties cmt on tbl.id = cmt.id"
                              " and cmt.name = 'MS_Description' and cmt.smallid = 0");
        // Here the schema filter compares two constants: for dbo it holds for every row, for a
        // schema such as sales it holds for none and the list stays empty.
        if (!sSchema.isEmpty())
            sSql += QLatin1String(" where 'dbo' = ") + NameLiteral(sSchema);
        sSql += QLatin1String(" order by tbl.name");
    }
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        for (; !dataSet->Eof(); dataSet->Next())
            comments->Put(Connection.SafedFullObjectName(Text(*dataSet, "SCHEMA_NAME"), Text(*dataSet, "TABLE_NAME")),
                CommentText(*dataSet, "COMMENTS"));
    } catch (const std::exception &e) {
        // Comments are an extra, so a failing query is only logged. The caller still gets a
        // dictionary, never null, holding whatever rows were read before the failure.
        Connection.Logger().WriteDebug(QStringLiteral("SQL Server: table comments: ") + QString::fromUtf8(e.what()));
    }
    return comments;
}

// Works like CreateTableCommentList but for the columns of one table or view, and the keys are
// bare column names. A failure likewise ends in a debug message and a dictionary that may be empty
// or partly filled.
std::unique_ptr<TCommentDictionary> TDBVendorOp_SQLServer::CreateTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    auto comments = std::make_unique<TCommentDictionary>();
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // The queries compare the schema by equality, so a name given without one needs the current
    // schema filled in; an empty text would match nothing.
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    QString sSql;
    if (IsNewGeneration(Connection)) {
        // For a column the property's minor_id equals its column_id: a property with minor_id 3
        // joins to the column numbered 3. Names are unique within a schema, so at most one half of
        // the union, tables or views, returns rows.
        const auto part = [&](const char *sView) {
            return QLatin1String("select c.name as COLUMN_NAME, c.column_id as ID, ep.value as COLUMN_COMMENT from ")
                + QLatin1String(sView)
                + QLatin1String(" t inner join sys.extended_properties ep on ep.major_id = t.object_id"
                                " inner join sys.schemas s on s.schema_id = t.schema_id"
                                " inner join sys.columns c on c.object_id = t.object_id and c.column_id = ep.minor_id"
                                " where s.name = ")
                + NameLiteral(sSchema) + QLatin1String(" and t.name = ") + NameLiteral(sTable)
                + QLatin1String(" and ep.class = 1 and ep.name = 'MS_Description' and ep.minor_id <> 0");
        };
        sSql = part("sys.tables") + QLatin1String(" union all ") + part("sys.views") + QLatin1String(" order by ID");
    } else {
        sSql = QLatin1String("select col.name as COLUMN_NAME, col.colid as ID, cmt.value as COLUMN_COMMENT"
                             " from sysobjects tbl inner join syscolumns col on tbl.id = col.id"
                             " inner join sysproperties cmt on cmt.id = col.id and cmt.name = 'MS_Description'"
                             " and cmt.smallid = col.colid where 'dbo' = ")
            + NameLiteral(sSchema) + QLatin1String(" and tbl.name = ") + NameLiteral(sTable)
            + QLatin1String(" order by col.colid");
    }
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        for (; !dataSet->Eof(); dataSet->Next())
            comments->Put(Text(*dataSet, "COLUMN_NAME"), CommentText(*dataSet, "COLUMN_COMMENT"));
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QStringLiteral("SQL Server: column comments: ") + QString::fromUtf8(e.what()));
    }
    return comments;
}

// Shared by the two setters. sTail is pasted on as the last two arguments of the procedure call,
// so it must begin with a comma and be quoted already; sFailure is the first line of the message
// if every attempt fails.
void TDBVendorOp_SQLServer::WriteDescription(TKqExConnection &Connection, const QString &sFullTableName,
    const QString &sComment, const QString &sTail, const QString &sFailure)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // Add, else update; as a table, else as a view.
    QString sLastError;
    // The kind of object is not known here, so it is found by trial, up to four calls. For a view
    // that already has a description, adding and updating as TABLE fail, adding as VIEW fails
    // because the property exists, and updating as VIEW succeeds.
    for (const char *sKind : { "TABLE", "VIEW" }) {
        for (const char *sProcedure : { "sp_addextendedproperty", "sp_updateextendedproperty" }) {
            // The N before each quoted text makes it a Unicode literal; without it, characters
            // outside the database's code page would be lost from comments and names.
            const QString sSql = QLatin1String("EXECUTE ") + QLatin1String(sProcedure)
                + QLatin1String(" N'MS_Description', N") + QuoteSqlString(sComment) + QLatin1String(", N'SCHEMA', N")
                + QuoteSqlString(sSchema) + QLatin1String(", N'") + QLatin1String(sKind) + QLatin1String("', N")
                + QuoteSqlString(sTable) + sTail;
            try {
                Connection.ExecuteSQL(sSql);
                return;
            } catch (const std::exception &e) {
                // Each failure overwrites the one before, so the exception below carries the
                // message of the last attempt, the update as VIEW.
                sLastError = ExceptionMessage(e);
            }
        }
    }
    throw EVelqError(sFailure + u'\r' + sLastError);
}

void TDBVendorOp_SQLServer::SetTableComment(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sComment)
{
    // Two NULLs leave the lowest level of the address unset, so the property belongs to the table
    // or view itself; this is the entry CreateTableCommentList finds under minor_id 0.
    WriteDescription(Connection, sFullTableName, sComment, QStringLiteral(", NULL, NULL"),
        QStringLiteral("テーブルコメントの設定に失敗しました。"));
}

void TDBVendorOp_SQLServer::SetTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sColumnName, const QString &sComment)
{
    // The additional level names the column, so the property is stored with the column's number
    // and CreateTableColumnComment can find it.
    WriteDescription(Connection, sFullTableName, sComment, QLatin1String(", N'COLUMN', N") + QuoteSqlString(sColumnName),
        QStringLiteral("テーブルカラムコメントの設定に失敗しました。"));
}

// ---- Sources

QString TDBVendorOp_SQLServer::GetSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType, const QString &)
{
    // A table has no stored source text, so a create statement is put together from its columns
    // and primary key. The other types take their text from the catalog further down.
    if (sObjectType == QLatin1String("TABLE")) {
        const std::unique_ptr<TColumnList> columns = CreateTableColumnDetailList(Connection, sFullObjectName);
        // No columns means the table was not found or could not be read; an empty result is
        // returned in place of a statement with an empty list.
        if (columns->Count() == 0)
            return QString();
        QString sSource = QLatin1String("create table ") + sFullObjectName + QLatin1String(" (\r\n");
        for (qsizetype i = 0; i < columns->Count(); ++i) {
            const std::shared_ptr<TColumnInfo> column = columns->GetColumnInfo(i);
            // Commas lead the lines, so only the first column goes without one and the primary key
            // line can be appended without touching the line before it.
            sSource += (i == 0 ? QLatin1String("  ") : QLatin1String("  , ")) + DdlName(column->Name());
            // A computed column is written as its name and expression alone; data type, default
            // and not null belong to ordinary columns only.
            if (column->IsVirtualColumn()) {
                sSource += QLatin1String(" as ") + column->VirtualColumnDef();
            } else {
                sSource += u' ' + column->DataType();
                if (!column->DefalutValue().isEmpty())
                    sSource += QLatin1String(" default ") + column->DefalutValue();
                if (column->IsNotNull())
                    sSource += QLatin1String(" not null");
            }
            sSource += QLatin1String("\r\n");
        }
        const QString sKey = GetTablePrimaryKey(Connection, sFullObjectName);
        if (!sKey.isEmpty()) {
            QStringList ssKey;
            // The key arrives as one comma-separated text. It is split so that each name is
            // bracketed by itself: ID,MyCol turns into primary key (ID,[MyCol]).
            for (const QString &sColumn : sKey.split(u','))
                ssKey << DdlName(sColumn);
            sSource += QLatin1String("  , primary key (") + ssKey.join(u',') + QLatin1String(")\r\n");
        }
        return sSource + QLatin1String(");\r\n");
    }
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullObjectName, sSchema, sName);
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    QString sSql;
    if (IsNewGeneration(Connection)) {
        // The view narrows the search to the requested type; types without a view of their own
        // here, such as functions and triggers, are looked up among all objects.
        const char *sView = sObjectType == QLatin1String("VIEW") ? "sys.all_views"
            : sObjectType == QLatin1String("SYNONYM")            ? "sys.synonyms"
            : sObjectType == QLatin1String("PROCEDURE")          ? "sys.procedures"
                                                                 : "sys.all_objects";
        sSql = QLatin1String("select c.text from syscomments c inner join ") + QLatin1String(sView)
            + QLatin1String(" t on t.object_id = c.id inner join sys.schemas s on s.schema_id = t.schema_id"
                            " where s.name = ")
            + NameLiteral(sSchema) + QLatin1String(" and t.name = ") + NameLiteral(sName)
            + QLatin1String(" order by c.colid");
    } else {
        sSql = QLatin1String("select c.text from syscomments c inner join sysobjects o on o.id = c.id where 'dbo' = ")
            + NameLiteral(sSchema) + QLatin1String(" and o.name = ") + NameLiteral(sName)
            + QLatin1String(" order by c.colid");
    }
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    QString sSource;
    // The server stores a long source in several rows cut at arbitrary places, even inside a word.
    // They must therefore be read in colid order and joined with nothing between them. A null
    // piece adds nothing, and no rows at all give an empty source.
    for (; !dataSet->Eof(); dataSet->Next())
        sSource += Text(*dataSet, "text");
    return sSource;
}

// ---- Execution plans

void TDBVendorOp_SQLServer::ShowPlanToTree(
    TKqExConnection &Connection, TDataSet &Rows, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    // The rows arrive in depth-first order, so the last node added and its level are enough to
    // place the next one; no stack is needed.
    TExplainNode *current = nullptr;
    int nPreviousLevel = 0;
    for (; !Rows.Eof(); Rows.Next()) {
        const TField *costField = Rows.FindField(QStringLiteral("TotalSubtreeCost"));
        // A missing cost is kept apart from a cost of zero: without one no bracket is appended,
        // while zero shows as 0.000.
        const bool bNoCost = !costField || costField->IsNull();
        const double nCost = bNoCost ? -1 : costField->AsFloat();
        QString sText = Text(Rows, "StmtText");
        if (!bNoCost)
            sText += QLatin1String("  (") + CostText(nCost) + u')';
        // The server indents each level by five characters of blanks, bars
        // and hyphens.
        qsizetype nFirst = 0;
        while (nFirst < sText.size()
            && (sText.at(nFirst) == u' ' || sText.at(nFirst) == u'+' || sText.at(nFirst) == u'-'
                || sText.at(nFirst) == u'|'))
            ++nFirst;
        sText = sText.mid(nFirst);
        // Rounds the indent up to whole steps and starts at 1: no indent gives 5 / 5 = 1, five
        // characters give 10 / 5 = 2, ten give 15 / 5 = 3.
        const int nLevel = int(nFirst + 1 + 4) / 5;
        if (!current) {
            // The first row holds the statement itself, so its text is replaced by a fixed caption
            // and only its cost is shown. This node becomes the root.
            current = ExplainTree.AddChild(nullptr,
                bNoCost ? QStringLiteral("SHOWPLAN_ALL") : QLatin1String("SHOWPLAN_ALL  (") + CostText(nCost) + u')');
        } else {
            TExplainNode *parent = current;
            if (nLevel <= nPreviousLevel) {
                // A deeper row goes below the last node. Otherwise the climb is the difference in
                // levels plus one: from level 4 to level 2 it takes 3 steps, and a row at the same
                // level takes 1, to the shared parent. The climb stops at the root, so another row
                // of level 1 becomes the root's child and not a second root.
                for (int n = nPreviousLevel - nLevel + 1; n > 0 && parent->Parent(); --n)
                    parent = parent->Parent();
            }
            current = ExplainTree.AddChild(parent, sText);
        }
        nPreviousLevel = nLevel;
        AddTableAccess(Connection, sText, ExplainInfo);
    }
    ExplainInfo.MarkTokens() << QStringLiteral("Clustered Index Scan");
}

void TDBVendorOp_SQLServer::AddTableAccess(TKqExConnection &Connection, const QString &sText, TExplainInfo &ExplainInfo)
{
    const qsizetype nObject = sText.indexOf(QLatin1String("OBJECT:("));
    if (nObject < 0)
        return;
    // For a text starting with OBJECT:([db].[dbo].[T1].[PK] AS [a]) the bracket stands at position
    // 8 and the group ends before position 37. The scanner counts from 1 and QString from 0, so
    // nOpen as an index is already the character after the bracket, and nEnd - 2 is the closing
    // one.
    const int nOpen = int(nObject) + 8; // 1-based position of the "("
    const int nEnd = SkipBracketGroup(sText, nOpen, false, true, TSqlQuoteRules(false), false);
    if (nEnd > int(sText.size()) + 1 || sText.at(nEnd - 2) != u')')
        return; // an unclosed group names no table
    const QString sInside = sText.mid(nOpen, nEnd - nOpen - 2);
    // The search includes the brackets on both sides, so the word AS within a name is not taken
    // for the separator. An object without an alias adds no entry.
    const qsizetype nAs = sInside.indexOf(QLatin1String("] AS ["));
    if (nAs < 0)
        return;
    auto access = std::make_shared<TExplainTableAccess>();
    // In the example nAs is 19, the bracket that closes [PK]. Adding 5 skips "] AS " and yields
    // [a], so the alias keeps its brackets, while the name parts lose theirs below.
    access->TableAlias = sInside.mid(nAs + 5);
    QStringList ssParts = sInside.left(nAs + 1).split(u'.');
    for (QString &sPart : ssParts) {
        if (sPart.startsWith(u'['))
            sPart = sPart.mid(1, sPart.size() - 2);
    }
    // The parts are database, schema, table and index, in that order. The database is left out of
    // the table name, and the index is there only when the row has a fourth part.
    if (ssParts.size() > 2)
        access->TableName = Connection.SafedFullObjectName(ssParts.at(1), ssParts.at(2));
    if (ssParts.size() > 3)
        access->IndexNames << ssParts.at(3);
    if (!access->TableName.isEmpty())
        ExplainInfo.TableAccessList() << access;
}

bool TDBVendorOp_SQLServer::GetExplain(
    TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    // Over ODBC the session option and the statement share the one driver
    // connection too, so the general way serves both providers.
    return GetExplain_General(Connection, sSql, ExplainTree, ExplainInfo);
}

bool TDBVendorOp_SQLServer::GetExplain_General(
    TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    // Sent as a call of its own because the server accepts this option only as the sole statement
    // of a batch. It stands before the try block: if it fails, there is nothing to switch off.
    Connection.ExecuteSQL(QStringLiteral("set SHOWPLAN_ALL on"));
    try {
        QString sStatement = sSql;
        TKqExParameters params;
        // The parameters are worked into a local copy of the statement. The list is declared
        // outside the inner block so that it outlives the result set that was opened with it.
        if (GlobalOption().SqlParameterMode != spmNone)
            GetParamManager().ApplyParam(sStatement, params, TSqlQuoteRules(false));
        {
            // The inner block destroys the result set before the next command goes out on the same
            // connection.
            const std::unique_ptr<TDataSet> dataSet
                = Connection.CreateResultSet_Meta(sStatement, params.ParamCount() > 0 ? &params : nullptr);
            ShowPlanToTree(Connection, *dataSet, ExplainTree, ExplainInfo);
        }
    } catch (...) {
        // The option is reset on any exception. If the reset fails as well, that is only logged,
        // so that the rethrow below still delivers the original error.
        try {
            Connection.ExecuteSQL(QStringLiteral("set SHOWPLAN_ALL off"));
        } catch (const std::exception &e) {
            Connection.Logger().WriteError(QStringLiteral("SQL Server: set SHOWPLAN_ALL off: ") + ExceptionMessage(e));
        }
        throw;
    }
    // Left on, the session would show plans for later statements and run
    // none of them: a failure here is the caller's to see.
    Connection.ExecuteSQL(QStringLiteral("set SHOWPLAN_ALL off"));
    return true;
}
