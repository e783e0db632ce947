/*
 * Reads and writes MySQL table and column comments, fetches the CREATE text of tables, views and
 * routines, and turns EXPLAIN rows into a tree. The server's major version and the connection
 * provider decide which statement is sent. Changing a column comment depends on the source side:
 * GetTableSource supplies the CREATE TABLE text, ColumnDefinition cuts the column out of it, and
 * the result goes back in an ALTER TABLE. The comment readers log a failure and return what they
 * have, while the setters let exceptions reach the caller. Text positions given to the scanner
 * functions count from 1, unlike QString indexes.
 */
#include "core/DataSet.h"
#include "core/Logger.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/MySqlCatalogText.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlScanner.h"

#include <QHash>

namespace {

const QLatin1String kCrLf("\r\n");
// A backslash in a MySQL literal escapes the next character, so a quote written as \' must not end
// the literal, or brackets and commas after it would be misread.
const TSqlQuoteRules kBackslashEscapes(true);
const TSqlQuoteRules kNoEscapes(false);

// What SHOW TABLE STATUS appends to InnoDB table comments on old servers.
QString WithoutInnoDbFree(const QString &sComment)
{
    if (sComment.startsWith(QLatin1String("InnoDB free: ")))
        return QString();
    // The separator goes with the note: "orders; InnoDB free: 4096 kB" gives "orders".
    const qsizetype nFree = sComment.indexOf(QLatin1String("; InnoDB free: "));
    return nFree < 0 ? sComment : sComment.left(nFree);
}

// The token at nPos, a bracket group taken whole; nEnd gets the position
// after it.
QString TokenOrGroup(const QString &sText, int nPos, TSqlQuoteRules Rules, int &nEnd)
{
    // Taking the group whole hides the commas inside it: decimal(10,2) reaches ColumnDefinition as
    // the token decimal and the group (10,2), so its comma does not end the column. Rules governs
    // plain tokens only; a group is skipped with kBackslashEscapes whatever the caller passes.
    if (SqlCharAt(sText, nPos) == u'(' || SqlCharAt(sText, nPos) == u'{' || SqlCharAt(sText, nPos) == u'[') {
        nEnd = SkipBracketGroup(sText, nPos, false, true, kBackslashEscapes, false);
        return SqlCopy(sText, nPos, nEnd - nPos);
    }
    const QString sToken = GetSqlToken(sText, nPos, false, Rules);
    nEnd = nPos + int(sToken.size());
    return sToken;
}

// The routine's CREATE statement up to the end of its parameter list.
QString RoutineHeader(const QString &sCreate)
{
    // The first round bracket group after the word PROCEDURE or FUNCTION is taken as the parameter
    // list, so "CREATE PROCEDURE p(IN a INT) BEGIN" gives "CREATE PROCEDURE p(IN a INT)". If no
    // such group follows, the whole text is returned trimmed.
    bool bRoutineSeen = false;
    int nPos = SkipBlanks(sCreate, 1, true);
    while (nPos <= sCreate.size()) {
        int nEnd = nPos;
        const QString sToken = TokenOrGroup(sCreate, nPos, kNoEscapes, nEnd);
        if (bRoutineSeen && sToken.startsWith(u'('))
            return SqlCopy(sCreate, 1, nEnd - 1).trimmed();
        const QString sUpper = AsciiUpperCase(sToken);
        if (sUpper == QLatin1String("PROCEDURE") || sUpper == QLatin1String("FUNCTION"))
            bRoutineSeen = true;
        nPos = SkipBlanks(sCreate, nEnd, true);
    }
    return sCreate.trimmed();
}

QString UnquotedColumnName(const QString &sToken)
{
    // The outer backquotes go first, then each doubled one becomes single: `a``b` gives a`b.
    if (!sToken.startsWith(u'`'))
        return sToken;
    return sToken.mid(1, sToken.size() - 2).replace(QLatin1String("``"), QLatin1String("`"));
}

} // namespace

// ---- Comments

std::unique_ptr<TCommentDictionary> TDBVendorOp_MySQL::CreateTableCommentList(
    TKqExConnection &Connection, const QString &sSchema)
{
    // Created outside the try block so that entries read before a failure are still returned. One
    // failing statement ends the whole loop, so databases after it contribute no comments.
    auto dictionary = std::make_unique<TCommentDictionary>();
    try {
        const bool bInformationSchema = GetRDBMSMajorVersionNo(Connection) >= 8;
        // Every database at once: one statement however many databases the
        // server holds.
        if (bInformationSchema && m_bUsingSchema && sSchema.isEmpty()) {
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(QStringLiteral(
                "select TABLE_SCHEMA as SchemaName, TABLE_NAME as Name, TABLE_COMMENT as Comment"
                " from information_schema.tables where TABLE_TYPE='BASE TABLE'"));
            for (; !dataSet->Eof(); dataSet->Next()) {
                dictionary->Put(Connection.SafedFullObjectName(MySqlFieldText(*dataSet, QStringLiteral("SchemaName")),
                                    MySqlFieldText(*dataSet, QStringLiteral("Name"))),
                    WithoutInnoDbFree(MySqlFieldText(*dataSet, QStringLiteral("Comment"))));
            }
            return dictionary;
        }
        QStringList ssSchemas;
        // Without schemas, a single empty entry makes the loop run once for the current database.
        // With schemas, an empty sSchema gets here only below version 8, where each database needs
        // its own SHOW statement.
        if (!m_bUsingSchema)
            ssSchemas << QString();
        else if (!sSchema.isEmpty())
            ssSchemas << sSchema;
        else
            ssSchemas = CreateSchemaList(Connection);
        for (const QString &sSchemaName : ssSchemas) {
            QString sSql;
            if (!bInformationSchema) {
                sSql = m_bUsingSchema ? QLatin1String("SHOW TABLE STATUS FROM ") + MySqlBackquoted(sSchemaName)
                                      : QStringLiteral("show table status");
            } else {
                // information_schema covers the whole server, so the condition needs a database
                // name even when schemas are not in use; SHOW TABLE STATUS falls back to the
                // current database by itself.
                const QString sDatabase = m_bUsingSchema ? sSchemaName : CurrentDatabase(Connection);
                sSql
                    = QLatin1String("select TABLE_NAME as Name, TABLE_COMMENT as Comment from information_schema.tables"
                                    " where TABLE_SCHEMA=")
                    + QuoteSqlString(sDatabase) + QLatin1String(" and TABLE_TYPE='BASE TABLE'");
            }
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sName = MySqlFieldText(*dataSet, QStringLiteral("Name"));
                // With schemas, the full name keeps equal table names in different databases apart
                // and matches the keys of the single-query branch above.
                dictionary->Put(m_bUsingSchema ? Connection.SafedFullObjectName(sSchemaName, sName) : sName,
                    WithoutInnoDbFree(MySqlFieldText(*dataSet, QStringLiteral("Comment"))));
            }
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("MySQL table comments : ") + ExceptionMessage(e));
    }
    return dictionary;
}

std::unique_ptr<TCommentDictionary> TDBVendorOp_MySQL::CreateTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    auto dictionary = std::make_unique<TCommentDictionary>();
    try {
        // Keys are bare column names as the server spells them. After a logged failure the
        // dictionary may be empty or partly filled, so a missing entry does not prove that the
        // column has no comment.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("show full columns from ") + SafedSqlObjectName(Connection, sFullTableName));
        for (; !dataSet->Eof(); dataSet->Next()) {
            dictionary->Put(
                MySqlFieldText(*dataSet, QStringLiteral("Field")), MySqlFieldText(*dataSet, QStringLiteral("Comment")));
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("MySQL column comments : ") + ExceptionMessage(e));
    }
    return dictionary;
}

void TDBVendorOp_MySQL::SetTableComment(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sComment)
{
    Connection.ExecuteSQL(QLatin1String("ALTER TABLE ") + SafedSqlObjectName(Connection, sFullTableName)
        + QLatin1String(" COMMENT ") + QuoteSqlString(sComment));
}

void TDBVendorOp_MySQL::SetTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sColumnName, const QString &sComment)
{
    // MODIFY replaces the whole column definition, and attributes left out, such as NOT NULL or a
    // default, would be lost. The current definition is therefore read back and sent again with
    // the new comment: MODIFY `qty` int NOT NULL COMMENT 'pieces'.
    const QString sDefinition = ColumnDefinition(GetTableSource(Connection, sFullTableName), sColumnName);
    // Empty means that the source or the column was not found; stopping here keeps an incomplete
    // ALTER TABLE from being sent.
    if (sDefinition.isEmpty())
        throw EVelqError(QLatin1String("comment set error: ") + sFullTableName + u'.' + sColumnName);
    Connection.ExecuteSQL(QLatin1String("ALTER TABLE ") + SafedSqlObjectName(Connection, sFullTableName)
        + QLatin1String(" MODIFY ") + sDefinition + QLatin1String(" COMMENT ") + QuoteSqlString(sComment));
}

QString TDBVendorOp_MySQL::ColumnDefinition(const QString &sTableSource, const QString &sColumnName)
{
    // The first bracket opens the column list. nOpen is a 0-based index, hence the + 1 for the
    // scanner below.
    const qsizetype nOpen = sTableSource.indexOf(u'(');
    if (nOpen < 0)
        return QString();
    // The added comma closes the last entry, so the final column is matched by the same test as
    // the others.
    const QString sBody = BracketContents(sTableSource, int(nOpen) + 1, kBackslashEscapes) + u',';
    QString sName;
    QString sText;
    int nPos = SkipBlanks(sBody, 1, true);
    while (nPos <= sBody.size()) {
        int nEnd = nPos;
        const QString sToken = TokenOrGroup(sBody, nPos, kBackslashEscapes, nEnd);
        // A column called `comment` keeps its backquotes in the token and so is not mistaken for
        // the keyword.
        const bool bComment = SameTextAscii(sToken, u"comment");
        if (sToken != QLatin1String(",") && !bComment) {
            // The first token of an entry that is not blank is its name. Blank tokens still go
            // into sText, which keeps the words of the definition apart.
            if (sName.isEmpty() && !sToken.trimmed().isEmpty())
                sName = UnquotedColumnName(sToken);
            sText += sToken;
            nPos = nEnd;
            continue;
        }
        // For "`id` int NOT NULL COMMENT 'key'" the keyword is met with sName id and sText "`id`
        // int NOT NULL ", so a search for id returns the definition without its comment. Case is
        // ignored in the comparison.
        if (SameTextAscii(sName, sColumnName))
            return sText.trimmed();
        // In a column that was not asked for, only the keyword is dropped and the scan runs on to
        // the comma, where name and text are reset.
        if (bComment) {
            nPos = nEnd;
            continue;
        }
        sName.clear();
        sText.clear();
        nPos = SkipBlanks(sBody, nEnd, true);
    }
    return QString();
}

// ---- Sources

QString TDBVendorOp_MySQL::GetSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType, const QString &)
{
    // Type names are compared exactly, in upper case, and any other type gives empty text. Stored
    // functions are requested as PROCEDURE too.
    if (sObjectType == QLatin1String("TABLE"))
        return GetTableSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("VIEW"))
        return GetViewSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("PROCEDURE"))
        return GetProcedureSource(Connection, sFullObjectName);
    return QString();
}

QString TDBVendorOp_MySQL::GetTableSource(TKqExConnection &Connection, const QString &sFullTableName)
{
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("show create table ") + SafedSqlObjectName(Connection, sFullTableName));
    // The statement is in the second column and is read by position. Empty text returned here
    // makes SetTableColumnComment throw.
    if (dataSet->Eof() || dataSet->FieldCount() < 2)
        return QString();
    return GetMySqlFieldText(*dataSet->Fields(1));
}

QString TDBVendorOp_MySQL::GetViewSource(TKqExConnection &Connection, const QString &sFullViewName)
{
    // Servers up to major version 4 have no views, so nothing is sent to them.
    if (GetRDBMSMajorVersionNo(Connection) <= 4)
        return QString();
    const TKqConnectionProvider *provider = Connection.ConnectionProvider();
    // Over ODBC the statement is rebuilt: VIEW_DEFINITION holds only the SELECT, so the create
    // view line is put in front, with the name as the caller wrote it.
    if (provider && provider->Kind() == cpkOdbc) {
        QString sSchema;
        QString sView;
        SplitFullName(Connection, sFullViewName, sSchema, sView, true);
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select VIEW_DEFINITION from information_schema.views where TABLE_SCHEMA = ")
            + QuoteSqlString(sSchema) + QLatin1String(" and TABLE_NAME = ") + QuoteSqlString(sView));
        const QString sDefinition
            = dataSet->Eof() ? QString() : MySqlFieldText(*dataSet, QStringLiteral("VIEW_DEFINITION"));
        return QLatin1String("create view ") + sFullViewName + QLatin1String(" as") + kCrLf + sDefinition + kCrLf;
    }
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("show create view ") + SafedSqlObjectName(Connection, sFullViewName));
    if (dataSet->Eof() || dataSet->FieldCount() < 2)
        return QString();
    return GetMySqlFieldText(*dataSet->Fields(1));
}

QString TDBVendorOp_MySQL::GetProcedureSource(TKqExConnection &Connection, const QString &sFullProcedureName)
{
    QString sSchema;
    QString sName;
    SplitFullName(Connection, sFullProcedureName, sSchema, sName, true);
    const QString sSqlName = SafedSqlObjectName(Connection, sFullProcedureName);
    QString sCreate;
    // Functions are listed as procedures: the server tells which it is.
    QLatin1String sRoutineType("PROCEDURE");
    // SHOW CREATE PROCEDURE fails for a function, and that error is the signal to try the other
    // kind. If the second statement fails as well, its exception leaves this method.
    try {
        const std::unique_ptr<TDataSet> dataSet
            = Connection.CreateResultSet_Meta(QLatin1String("show create procedure ") + sSqlName);
        if (!dataSet->Eof())
            sCreate = MySqlFieldText(*dataSet, QStringLiteral("Create Procedure"));
    } catch (const std::exception &) {
        sRoutineType = QLatin1String("FUNCTION");
        const std::unique_ptr<TDataSet> dataSet
            = Connection.CreateResultSet_Meta(QLatin1String("show create function ") + sSqlName);
        if (!dataSet->Eof())
            sCreate = MySqlFieldText(*dataSet, QStringLiteral("Create Function"));
    }
    if (GetRDBMSMajorVersionNo(Connection) <= 4)
        return sCreate;
    // A procedure and a function may share a name in one database, so the type found above is part
    // of the condition. Only the header comes from the SHOW text; the body is taken from this
    // query.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("select CAST(ROUTINE_DEFINITION as CHAR) from information_schema.ROUTINES"
                      " where ROUTINE_SCHEMA = ")
        + QuoteSqlString(sSchema) + QLatin1String(" and ROUTINE_NAME = ") + QuoteSqlString(sName)
        + QLatin1String(" and ROUTINE_TYPE = '") + sRoutineType + u'\'');
    const QString sBody = dataSet->Eof() ? QString() : dataSet->Fields(0)->AsString();
    return RoutineHeader(sCreate) + kCrLf + sBody + kCrLf;
}

// ---- Execution plans

bool TDBVendorOp_MySQL::GetExplain(
    TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    QString sStatement = sSql;
    // Stays null when parameters are switched off, and the null pointer is then passed along with
    // the unchanged statement.
    std::unique_ptr<TKqExParameters> params;
    if (GlobalOption().SqlParameterMode != spmNone) {
        params = std::make_unique<TKqExParameters>();
        GetParamManager().ApplyParam(sStatement, *params, kBackslashEscapes);
    }
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(QLatin1String("explain ") + sStatement, params.get());

    // Rows of a derived table hang under the row that reads it; labels are
    // kept upper-cased so that they match in any case.
    QHash<QString, TExplainNode *> derived;
    TExplainNode *root = ExplainTree.AddChild(nullptr, QStringLiteral("explain"));
    // The outermost select has id 1, so its rows find the root through the same lookup as the rows
    // of derived tables.
    derived.insert(QStringLiteral("<DERIVED1>"), root);
    // A column that the server does not return counts as null, so the label simply leaves it out.
    const auto isNull = [&](const char *sName) {
        const TField *field = dataSet->FindField(QLatin1String(sName));
        return !field || field->IsNull();
    };
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sTable = MySqlPlainText(*dataSet, QStringLiteral("table"));
        bool bOk = false;
        int nId = MySqlPlainText(*dataSet, QStringLiteral("id")).toInt(&bOk);
        // A row whose id is not a number is treated as id 1 and lands under the root.
        if (!bOk)
            nId = 1;
        const TField *extraField = dataSet->FindField(QStringLiteral("Extra"));
        const QString sExtra = extraField ? extraField->GetText(TFormatSettings::Invariant()) : QString();
        // A finished label looks like "SIMPLE orders ref  PRIMARY const (Using where)"; key, ref
        // and Extra appear only when filled.
        QString sText = MySqlPlainText(*dataSet, QStringLiteral("select_type")) + u' ' + sTable + u' '
            + MySqlPlainText(*dataSet, QStringLiteral("type")) + u' ';
        if (!isNull("key"))
            sText += u' ' + MySqlPlainText(*dataSet, QStringLiteral("key"));
        if (!isNull("ref"))
            sText += u' ' + MySqlPlainText(*dataSet, QStringLiteral("ref"));
        if (!sExtra.isEmpty())
            sText += QLatin1String(" (") + sExtra + u')';
        // A row with id 1 and table <derived2> is stored under <DERIVED2>, and a later row with id
        // 2 becomes its child. The reading row has to come first; an id with no stored label goes
        // under the top item.
        TExplainNode *parent
            = derived.value(QLatin1String("<DERIVED") + QString::number(nId) + u'>', ExplainTree.TopItem());
        TExplainNode *node = ExplainTree.AddChild(parent, sText);
        if (sTable.startsWith(u'<'))
            derived.insert(AsciiUpperCase(sTable), node);
    }
    // The blank belongs to the token: the access type ALL, a full table scan, follows a blank in
    // the label, while a word such as SMALL does not contain " ALL".
    ExplainInfo.MarkTokens() << QStringLiteral(" ALL");
    return true;
}
