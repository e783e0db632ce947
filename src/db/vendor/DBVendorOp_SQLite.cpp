#include "db/vendor/DBVendorOp_SQLite.h"

#include "core/DataSet.h"
#include "core/FieldText.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeCatalog.h"
#include "db/connection/native/NativeMetaData.h"
#include "sql/SqlFormatter.h"
#include "sql/SqlScanner.h"

#include <QHash>

namespace {

// SQLite text: a backslash escapes nothing, there are no dollar quotes.
constexpr TSqlQuoteRules kSQLiteQuoting(false);

// Line ends are also written out in the foreign key statement below, in the same two-character
// form.
const QLatin1String kCrLf("\r\n");

QString FieldText(const TDataSet &DataSet, const QString &sName)
{
    return DataSet.FieldByName(sName)->AsString();
}

// Both characters have to match, so a lone minus or slash counts as part of an expression and not
// as a comment.
bool StartsComment(const QString &sText, int nPos)
{
    const QChar c = SqlCharAt(sText, nPos);
    const QChar cNext = SqlCharAt(sText, nPos + 1);
    return (c == u'-' && cNext == u'-') || (c == u'/' && cNext == u'*');
}

// The comma-separated items of a column and constraint definition list, as
// written but with comments dropped and each run of white space (or comment)
// one blank; every word is preceded by a blank of its own. Brackets and
// quoted texts are taken whole, so their commas split nothing; an unclosed
// one runs to the end.
QStringList SplitDefinitionItems(const QString &sText)
{
    // As an example, "a int, b decimal(10,2)" gives two items; the comma in the brackets does not
    // split. The words of an item end up two blanks apart, one from the white space and one from
    // the word itself, and searches in an item have to allow for that.
    QStringList items;
    QString sItem;
    const int nLength = int(sText.size());
    int nPos = SkipBlanksAndComments(sText, 1);
    while (nPos <= nLength) {
        const QChar c = SqlCharAt(sText, nPos);
        int nNext = nPos + 1;
        if (c == u',') {
            items << sItem.trimmed();
            sItem.clear();
        } else if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || StartsComment(sText, nPos)) {
            sItem += u' ';
            // The whole run of blanks and comments is passed at once, so it leaves a single blank
            // however long it is.
            nNext = SkipBlanksAndComments(sText, nPos);
        } else if (c == u'(' || c == u'[' || c == u'{') {
            nNext = SkipBracketGroup(sText, nPos, false, true, kSQLiteQuoting, false);
            sItem += SqlCopy(sText, nPos, nNext - nPos);
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            nNext = SkipQuotedString(sText, nPos, kSQLiteQuoting);
            sItem += SqlCopy(sText, nPos, nNext - nPos);
        } else {
            nNext = GetSqlTokenEnd(sText, nPos, true, kSQLiteQuoting);
            // The blank in front separates a word from a bracket or quoted text that touches it in
            // the source, which lets MarkGeneratedColumn search for a word with blanks around it.
            sItem += u' ' + SqlCopy(sText, nPos, nNext - nPos);
        }
        // Moves on by at least one character even if a helper returns the position it was given,
        // so the loop always ends.
        nPos = qMax(nNext, nPos + 1);
    }
    // The last item has no comma behind it and is added here. An empty text therefore yields one
    // empty item, which the caller has to skip.
    items << sItem.trimmed();
    return items;
}

// The text between the first "(" of a CREATE TABLE text (outside a quoted
// table name) and its matching ")", or up to the end when that is missing.
QString DefinitionListOf(const QString &sCreate)
{
    const int nOpen = FindKeywordPos(sCreate, 1, int(sCreate.size()), QStringLiteral("("), kSQLiteQuoting);
    // A position beyond the end is the sign for not found; a text without any bracket has no
    // definitions.
    if (nOpen > sCreate.size())
        return QString();
    int nEnd = int(sCreate.size()) + 1;
    try {
        // With the last argument true the helper throws on an unclosed group, where the call in
        // SplitDefinitionItems lets it run to the end. Subtracting 1 gives the position of the
        // closing bracket itself.
        nEnd = SkipBracketGroup(sCreate, nOpen, false, true, kSQLiteQuoting, true) - 1;
    } catch (const EVelqError &) {
        // Unclosed: the definitions run to the end of the text.
    }
    // In "create table t(a,b)" the brackets stand at 15 and 19, so 19 - 15 - 1 = 3 characters are
    // copied from position 16: a,b. If the closing bracket is missing, nEnd is one past the end,
    // also 19, and the result is the same.
    return SqlCopy(sCreate, nOpen + 1, nEnd - nOpen - 1);
}

// An item that begins with one of these words is a constraint of the table and defines no column;
// the comparison ignores case.
bool IsTableConstraintWord(const QString &sWord)
{
    static const QStringList kWords { QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
        QStringLiteral("CHECK"), QStringLiteral("FOREIGN") };
    return kWords.contains(AsciiUpperCase(sWord));
}

// Marks the column as generated when its definition item says so: by
// GENERATED ... AS (expression), or by the short form AS (expression).
void MarkGeneratedColumn(TColumnInfo &Column, const QString &sItem)
{
    const QString sUpper = AsciiUpperCase(sItem);
    // The blanks on both sides keep a name such as GENERATED_AT from matching. A column item
    // starts with the column's name, so the keyword has a blank in front of it.
    const qsizetype nGenerated = sUpper.indexOf(QLatin1String(" GENERATED "));
    QString sDefinition;
    if (nGenerated >= 0) {
        const QString sRest = sUpper.mid(nGenerated);
        const qsizetype nAs = sRest.indexOf(QLatin1String("AS "));
        // Here nAs counts from 0, so 2 more skips the two letters.
        if (nAs >= 0)
            sDefinition = sRest.mid(nAs + 2).trimmed();
    } else {
        // Only the generated form has AS outside brackets and quotes.
        const int nAs = FindTokenPos(sUpper, QStringLiteral("AS"), false, kSQLiteQuoting);
        // Zero means no such word was found: an ordinary column, which is left as it is.
        if (nAs == 0)
            return;
        // This nAs counts from 1, so adding 1 reaches the same place: AS at position 13 covers the
        // indexes 12 and 13, and the expression starts at 14.
        sDefinition = sUpper.mid(nAs + 1).trimmed();
    }
    Column.SetIsVirtualColumn(true);
    // When no expression was found the column is still marked as generated, but its definition is
    // not overwritten with an empty text.
    if (!sDefinition.isEmpty())
        Column.SetVirtualColumnDef(sDefinition);
    // The fixed caption takes the place of the declared type in listings.
    Column.SetDataType(QStringLiteral("<Virtual column>"));
}

// The statement of CreateFkList: one row per column of every foreign key.
// A key declared without target columns refers to the parent's primary key,
// whose columns are looked up by position.
const QString kForeignKeySql = QStringLiteral("select\r\n"
                                              "  m.name as FK_TABLE_NAME\r\n"
                                              "  , f.id as FK_ID\r\n"
                                              "  , f.seq as FK_SEQ\r\n"
                                              "  , f.\"table\" as PK_TABLE_NAME\r\n"
                                              "  , f.\"from\" as FK_COLUMN_NAME\r\n"
                                              "  , coalesce(f.\"to\", (\r\n"
                                              "      select p.name from pragma_table_info(f.\"table\") p\r\n"
                                              "      where p.pk = f.seq + 1)) as PK_COLUMN_NAME\r\n"
                                              "  , f.on_delete as DELETE_RULE\r\n"
                                              "  , f.on_update as UPDATE_RULE\r\n"
                                              "from\r\n"
                                              "  sqlite_master m\r\n"
                                              "  join pragma_foreign_key_list(m.name) f\r\n"
                                              "where\r\n"
                                              "  m.type = 'table'\r\n"
                                              "order by\r\n"
                                              "  m.name, f.id, f.seq\r\n");

} // namespace

bool TDBVendorOp_SQLite::ValidateDriver(TKqExConnection &Connection)
{
    // The tests run from cheap to costly and stop at the first that holds: the internal provider
    // type, then the provider's name, then the product name reported by the database. The last one
    // only has to contain the word, since drivers may add to it.
    const bool bSQLite = (Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptSQLite)
        || AsciiUpperCase(GetProvider(Connection)) == QLatin1String("SQLITE")
        || AsciiUpperCase(GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString())
               .contains(QLatin1String("SQLITE"));
    if (bSQLite)
        Connection.Logger().Write(QStringLiteral("DB : SQLite"));
    return bSQLite;
}

// Names the optional functions offered for SQLite; for any other id the answer is false.
bool TDBVendorOp_SQLite::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    return FunctionId == dbfExplain || FunctionId == dbfConstraintList || FunctionId == dbfValueToExpression;
}

std::unique_ptr<TColumnList> TDBVendorOp_SQLite::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // The base class supplies the columns; what follows only adds details to them. A failure in
    // that part is logged, and the list is returned with the details set so far.
    std::unique_ptr<TColumnList> list = TDBVendorOp::CreateTableColumnDetailList(Connection, sFullTableName);
    try {
        QString sSchema;
        QString sTable;
        Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
        // The declared defaults, as the table's definition writes them.
        const std::unique_ptr<TDataSet> defaults = Connection.CreateResultSet_Meta(
            QLatin1String("select name, dflt_value from pragma_table_info(") + QuoteSqlString(sTable)
            + QLatin1String(") where dflt_value is not null"));
        for (; !defaults->Eof(); defaults->Next()) {
            // Defaults are matched by column name. A name that is not in the base list gives -1
            // and is passed over.
            const qsizetype nIdx = list->ColumnList().Keys().indexOf(FieldText(*defaults, QStringLiteral("name")));
            if (nIdx >= 0)
                list->GetColumnInfo(nIdx)->SetDefalutValue(FieldText(*defaults, QStringLiteral("dflt_value")));
        }
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select sql from sqlite_master where type='table' and name = ") + QuoteSqlString(sTable));
        // Only tables are asked for, so a view finds no row here and keeps the list as it stands.
        if (dataSet->Eof())
            return list;
        // The items are matched to the columns by position, so the base list must be in the order
        // of the definition. With "a int, b int as (a+1), primary key (a)" the first two items go
        // to columns 0 and 1 and the third is skipped.
        qsizetype nColumn = 0;
        for (const QString &sItem :
            SplitDefinitionItems(DefinitionListOf(FieldText(*dataSet, QStringLiteral("sql"))))) {
            // Skipped items must not advance nColumn, or the later columns would get their
            // neighbour's definition.
            if (sItem.isEmpty() || IsTableConstraintWord(GetSqlToken(sItem, 1, true, kSQLiteQuoting)))
                continue;
            // Guards the index in case the text holds more column items than the base list has
            // columns.
            if (nColumn >= list->Count())
                break;
            MarkGeneratedColumn(*list->GetColumnInfo(nColumn++), sItem);
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QLatin1String("Generated columns of ") + sFullTableName + QLatin1String(" : ") + ExceptionMessage(e));
    }
    return list;
}

std::unique_ptr<TFKList> TDBVendorOp_SQLite::CreateFkList(
    TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    try {
        // The statement sorts by table, key id and seq, and the loop relies on this: the rows of
        // one key must be adjacent and its columns in order. Where the parent columns are not
        // declared, seq counts from 0 and pk from 1, so seq 0 is paired with the column whose pk
        // is 1. No table filter is applied; the two names passed in are used only by the fallback
        // at the end.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(kForeignKeySql);
        auto list = std::make_unique<TFKList>();
        struct TGroup
        {
            QString sKey, sName, sChild, sParent, sChildColumns, sParentColumns, sDeleteRule, sUpdateRule;
        };
        // Holds the key being collected. It is empty before the first row, so addGroup does
        // nothing then, nor when there are no foreign keys at all.
        std::optional<TGroup> group;
        const auto addGroup = [&list, &group] {
            if (group) {
                list->AddFkInfo(group->sName, QString(), group->sParent, group->sParentColumns, QString(),
                    group->sChild, group->sChildColumns, group->sDeleteRule, group->sUpdateRule);
            }
        };
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sTable = FieldText(*dataSet, QStringLiteral("FK_TABLE_NAME"));
            const QString sId = FieldText(*dataSet, QStringLiteral("FK_ID"));
            const QString sChildColumn = FieldText(*dataSet, QStringLiteral("FK_COLUMN_NAME"));
            const QString sParentColumn = FieldText(*dataSet, QStringLiteral("PK_COLUMN_NAME"));
            // The id is unique only within its table, so the table name is part of the group key.
            const QString sKey = sTable + u'.' + sId;
            // Another column of the same key: rows (orders, 0, a) and (orders, 0, b) end as one
            // entry with the child columns a,b. The parent columns grow in step, so both lists
            // pair up by position.
            if (group && group->sKey == sKey) {
                group->sChildColumns += u',' + sChildColumn;
                group->sParentColumns += u',' + sParentColumn;
                continue;
            }
            addGroup();
            group = TGroup { sKey, sTable.trimmed() + QLatin1String("_fk") + sId.trimmed(), sTable.trimmed(),
                FieldText(*dataSet, QStringLiteral("PK_TABLE_NAME")).trimmed(), sChildColumn, sParentColumn,
                FieldText(*dataSet, QStringLiteral("DELETE_RULE")).trimmed(),
                FieldText(*dataSet, QStringLiteral("UPDATE_RULE")).trimmed() };
        }
        // The loop stores a key only when the next one begins, so the last key is stored here.
        addGroup();
        return list;
    } catch (const std::exception &e) {
        // The partly filled list is dropped with the try block, and the base class starts afresh.
        Connection.Logger().Write(QLatin1String("TDBVendorOp_SQLite.CreateFkList() failed. :") + ExceptionMessage(e));
    }
    return TDBVendorOp::CreateFkList(Connection, sPkFullTableName, sFkFullTableName);
}

std::unique_ptr<TConstraintList> TDBVendorOp_SQLite::CreateConstraintList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    auto list = std::make_unique<TConstraintList>();
    // The lookup below uses the internal SQLite provider type, so other connections get an empty
    // list, not null.
    if (!Connection.IsInternalConnection())
        return list;
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // Makes a new metadata source at each call, because the catalog and the constraint listing
    // each need one. The callback refers to the connection by reference, so the sources must not
    // outlive this method.
    const auto source = [&Connection] {
        return CreateNativeMetaDataSource(iptSQLite, [&Connection](const QString &sSql, TKqExParameters *Params) {
            return Connection.CreateResultSet_Meta(sSql, Params);
        });
    };
    TKqNativeCatalog catalog(Connection, source(), iptSQLite);
    TNativeMetaData rows = source()->CreateMetaData(QStringLiteral("constraints"),
        { QLatin1String("TABLE_SCHEMA=") + sSchema, QLatin1String("TABLE_NAME=") + sTable });
    for (; !rows.Eof(); rows.Next()) {
        const QString sName = rows.Value(QStringLiteral("CONSTRAINT_NAME"));
        const QString sType = rows.Value(QStringLiteral("CONSTRAINT_TYPE"));
        // The listing names a table's key only through its automatic index.
        const QString sColumnsOf
            = sName.isEmpty() && sType == QLatin1String("PRIMARY KEY") ? QStringLiteral("autoindex0") : sName;
        // The substitute name serves only to look up the columns; an unnamed primary key keeps its
        // empty name in the result.
        list->AddConstraintInfo(
            sName, sType, sSchema, sTable, catalog.GetConstraintColumns_Uni(sSchema, sTable, sSchema, sColumnsOf));
    }
    return list;
}

QString TDBVendorOp_SQLite::GetSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType, const QString &)
{
    QString sSchema;
    QString sName;
    // The types in sqlite_master are in lower case and are compared case by case, so the caller's
    // type, such as TABLE, is converted first.
    Connection.SepalateFullObjectName(sFullObjectName, sSchema, sName);
    // An index or trigger has a name of its own; a table's or view's name is
    // also its tbl_name.
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(QLatin1String("select * from SQLite_master where type=")
            + QuoteSqlString(AsciiLowerCase(sObjectType)) + QLatin1String(" and name=") + QuoteSqlString(sName));
    // An object that does not exist gives an empty text and not an error.
    if (dataSet->Eof())
        return QString();
    // Fixed settings: the user's formatting options do not apply here.
    TSqlFormatOptions options;
    options.m_nLineLength = 100;
    options.m_nGroupLength = 50;
    options.m_CaseKeyword = slcNoproc;
    options.m_CaseIdentifier = slcNoproc;
    options.m_bCommaAfter = false;
    options.m_bAndOrAfter = false;
    options.m_bMoveCommaAcrossComment = false;
    options.m_bIndentTab = false;
    options.m_nIndentWidth = 2;
    options.m_nLineCommentColumn = 51;
    options.m_bSelectDoubleIndent = false;
    options.m_bAlignColumn = false;
    options.m_QuoteKind = sqkNone;
    options.m_bNoSpaceAfterComment = false;
    // The formatter has to see quoted texts as SQLite does: 'C:\' is a complete text, and with
    // backslash escapes the rest of the statement would be taken as part of it.
    options.m_QuoteRules = kSQLiteQuoting;
    options.m_bBlockCommentOwnLine = false;
    options.m_bSemicolonOwnLine = false;
    options.m_bJoinOnLineEnd = false;
    return FormatSqlText(FieldText(*dataSet, QStringLiteral("sql")), options);
}

bool TDBVendorOp_SQLite::GetExplain(
    TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    ExplainInfo.MarkTokens() << QStringLiteral("SCAN TABLE");
    // Maps each step number to its tree node. Top-level steps name 0 as their parent, so the root
    // is entered under 0 before the first row is read.
    QHash<qint64, TExplainNode *> nodes;
    nodes.insert(0, ExplainTree.AddChild(nullptr, QStringLiteral("(0) EXPLAIN QUERY PLAN")));
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet(QLatin1String("explain query plan ") + sSql, nullptr, true, false, false);
    for (; !dataSet->Eof(); dataSet->Next()) {
        const qint64 nId = dataSet->FieldByName(QStringLiteral("id"))->AsLargeInt();
        const qint64 nParent = dataSet->FieldByName(QStringLiteral("parent"))->AsLargeInt();
        // A parent has to come before its children: a step (5, parent 2) needs step 2 to be in the
        // map. An unknown number gives a null pointer, which is turned into an error so that the
        // step is not attached in a wrong place.
        TExplainNode *parent = nodes.value(nParent);
        if (!parent)
            throw EVelqError(QStringLiteral("Plan step %1 names an unknown parent step %2").arg(nId).arg(nParent));
        // A repeated number would replace the earlier node in the map and draw later children to
        // the wrong step. A step numbered 0 is refused too, because the root holds that number.
        if (nodes.contains(nId))
            throw EVelqError(QStringLiteral("Plan step %1 occurs twice").arg(nId));
        nodes.insert(nId,
            ExplainTree.AddChild(parent,
                u'(' + QString::number(nId) + QLatin1String(") ") + FieldText(*dataSet, QStringLiteral("detail"))));
    }
    return true;
}

QString TDBVendorOp_SQLite::GetRDBMSName(TKqExConnection &)
{
    return QStringLiteral("SQLite");
}

// SQLite accepts dates only with four digits for the year and two for month and day, hence the
// padding: 5 March 2024 becomes DATE('2024-03-05').
QString TDBVendorOp_SQLite::DateToExpression(TDateTime Val)
{
    const TDateParts d = DecodeDate(Val);
    return QLatin1String("DATE(") + QuoteSqlString(QString::asprintf("%04d-%02d-%02d", d.nYear, d.nMonth, d.nDay))
        + u')';
}

// SQLite's TIME() and DATETIME() drop fractions of seconds; a value with
// milliseconds goes through STRFTIME with %f, which keeps them.
QString TDBVendorOp_SQLite::TimeToExpression(TDateTime Val)
{
    const TTimeParts t = DecodeTime(Val);
    const QString sText
        = QString::asprintf("%02d:%02d:%02d.%03d", t.nHour, t.nMinute, t.nSecond, t.nMilliSecond);
    // The format has no separate seconds field, since %f stands for seconds and fraction together:
    // 9:05:07 and 250 ms becomes STRFTIME('%H:%M:%f','09:05:07.250'). Without milliseconds the
    // shorter TIME('09:05:07.000') is used, and dropping the zeros loses nothing.
    if (t.nMilliSecond != 0)
        return QLatin1String("STRFTIME('%H:%M:%f',") + QuoteSqlString(sText) + u')';
    return QLatin1String("TIME(") + QuoteSqlString(sText) + u')';
}

// Follows the rule of TimeToExpression with the date in front. Both halves come from one decoding
// of the value, so they belong to the same moment.
QString TDBVendorOp_SQLite::DateTimeToExpression(TDateTime Val)
{
    TDateParts d;
    TTimeParts t;
    DecodeDateTime(Val, d, t);
    const QString sText = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", d.nYear, d.nMonth, d.nDay, t.nHour,
        t.nMinute, t.nSecond, t.nMilliSecond);
    if (t.nMilliSecond != 0)
        return QLatin1String("STRFTIME('%Y-%m-%d %H:%M:%f',") + QuoteSqlString(sText) + u')';
    return QLatin1String("DATETIME(") + QuoteSqlString(sText) + u')';
}

QString TDBVendorOp_SQLite::BinaryToExpression(const QByteArray &Bytes)
{
    // SQLite writes a blob literal as X and a quoted run of hex digits, two for each byte: the
    // bytes 1 and 35 become X'0123'.
    return u'X' + QuoteSqlString(BinaryToText(Bytes, bemHex));
}
