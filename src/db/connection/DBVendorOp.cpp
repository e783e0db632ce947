/*
 * Answers questions about a database with general SQL and the connection's provider. Most catalog
 * reads go straight to the provider, with a null list turned into an empty one; where there is no
 * general answer the result is empty or an exception is raised. Plain column lists come from the
 * fields of a query that selects no rows. Names run through two opposite steps, one splitting a
 * full name and removing quotes, the other quoting parts where needed and joining them. Comment
 * and probe statements take a name as typed only if it scans as a plain qualified name.
 */
#include "db/connection/DBVendorOp.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/ListErrors.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/FieldTypeNames.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/PublicSynonymList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/SqlErrorInfo.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

namespace {

// Turns a missing provider into an exception here, so the catalog methods can use the reference
// without a null check of their own.
TKqConnectionProvider &ProviderOf(TKqExConnection &Connection)
{
    TKqConnectionProvider *provider = Connection.ConnectionProvider();
    if (!provider)
        throw EVelqError(QStringLiteral("Not connected"));
    return *provider;
}

// Every value other than ciLower folds to upper case.
QString AsciiCaseOf(const QString &sText, TCaseIdentifier Case)
{
    return Case == ciLower ? AsciiLowerCase(sText) : AsciiUpperCase(sText);
}

// Blanks and control characters, as trimmed around the parts of a name.
bool IsTrimmed(QChar c)
{
    return c.unicode() <= u' ';
}

// The second loop stops at nStart, so a text of nothing but blanks gives an empty result.
QString TrimControls(QStringView s)
{
    qsizetype nStart = 0;
    qsizetype nEnd = s.size();
    while (nStart < nEnd && IsTrimmed(s[nStart]))
        ++nStart;
    while (nEnd > nStart && IsTrimmed(s[nEnd - 1]))
        --nEnd;
    return s.mid(nStart, nEnd - nStart).toString();
}

// The one character of a quote text; none for an empty or longer text, which
// then never matches.
std::optional<QChar> SingleChar(const QString &s)
{
    if (s.size() != 1)
        return std::nullopt;
    return s.at(0);
}

// The opening quote decides: a part that does not begin with it comes back as it is. Otherwise the
// first and last characters go and doubled closing quotes are halved, so with [ and ] the part
// [a]]b] becomes a]b.
QString Unquote(const QString &sPart, const QString &sQuoteCharStart, const QString &sQuoteCharEnd)
{
    const std::optional<QChar> cStart = SingleChar(sQuoteCharStart);
    if (!cStart || sPart.isEmpty() || sPart.at(0) != *cStart)
        return sPart;
    QString s = sPart.mid(1, sPart.size() - 2);
    if (!sQuoteCharEnd.isEmpty())
        s.replace(sQuoteCharEnd + sQuoteCharEnd, sQuoteCharEnd);
    return s;
}

// The reverse of Unquote. Only the closing quote is doubled, as only that one could end the
// section early: with [ and ] the part a]b becomes [a]]b]. The doubling has to come before the
// outer quotes are added.
QString QuotePart(const QString &sPart, const QString &sQuoteCharStart, const QString &sQuoteCharEnd)
{
    QString s = sPart;
    if (!sQuoteCharEnd.isEmpty())
        s.replace(sQuoteCharEnd, sQuoteCharEnd + sQuoteCharEnd);
    return sQuoteCharStart + s + sQuoteCharEnd;
}

// Characters a bare name part may hold in a statement: the scanners' word
// characters, and "@" of database links.
bool IsBareNameChar(QChar c)
{
    return IsSqlWordChar(c) || c == u'@';
}

// True when sName reads as a name and nothing else: parts joined by ".", each
// a closed quoted section or a run of name characters, blanks only beside the
// dots. Only such a name may stand in a statement as it was given.
bool IsPlainQualifiedName(const QString &sName, const QString &sQuoteCharStart, const QString &sQuoteCharEnd)
{
    const std::optional<QChar> cStart = SingleChar(sQuoteCharStart);
    const std::optional<QChar> cEnd = SingleChar(sQuoteCharEnd);
    const qsizetype n = sName.size();
    qsizetype i = 0;
    bool bAnyPart = false;
    // Each turn reads one part with the blanks around it and must then stand at the end or on a
    // dot. "a . b" passes; "a b" fails, because after the blank comes neither. Empty parts are let
    // through, so "a..b" passes, but "." alone fails since bAnyPart is still false.
    for (;;) {
        while (i < n && sName.at(i) == u' ')
            ++i;
        if (i < n && cStart && cEnd && sName.at(i) == *cStart) {
            bool bClosed = false;
            for (++i; i < n; ++i) {
                if (sName.at(i) != *cEnd)
                    continue;
                // A doubled closing quote belongs to the name, so both characters are stepped over
                // and the section goes on.
                if (i + 1 < n && sName.at(i + 1) == *cEnd) {
                    ++i;
                    continue;
                }
                ++i;
                bClosed = true;
                break;
            }
            // An unclosed section would take in whatever the statement puts after the name, so the
            // text does not count as a name.
            if (!bClosed)
                return false;
            bAnyPart = true;
        } else {
            while (i < n && IsBareNameChar(sName.at(i))) {
                ++i;
                bAnyPart = true;
            }
        }
        while (i < n && sName.at(i) == u' ')
            ++i;
        if (i == n)
            return bAnyPart;
        if (sName.at(i) != u'.')
            return false;
        ++i;
    }
}

// Provider lists may come back empty-handed as null; callers always get a list.
template<class T> std::unique_ptr<T> OrEmpty(std::unique_ptr<T> List)
{
    return List ? std::move(List) : std::make_unique<T>();
}

} // namespace

// ---- Recognition and features

bool TDBVendorOp::ValidateDriver(TKqExConnection &Connection)
{
    Connection.Logger().Write(QStringLiteral("DB : Unknown"));
    return true;
}

bool TDBVendorOp::IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId)
{
    // The order of the two tests matters: the schema list is read from the provider only when
    // dbfSchema is asked for. Each such question reads it again, and raises when there is no
    // provider.
    return FunctionId == dbfSchema && !CreateSchemaList(Connection).isEmpty();
}

// ---- Catalog lists

QStringList TDBVendorOp::CreateSchemaList(TKqExConnection &Connection)
{
    return ProviderOf(Connection).CreateSchemaList();
}

std::unique_ptr<TTableList> TDBVendorOp::CreateTableList(
    TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    return OrEmpty(ProviderOf(Connection).CreateTableList(sSchema, bEnumSysTable, bEnumView));
}

// Reads the columns by opening a select whose condition is never true, which yields field
// descriptions but no rows. The result is never null. Unless the connection check raises, a
// failure goes to the debug log only, and the caller gets what was gathered so far: an empty list
// when the probe failed, or columns without keys when only the key lookup did.
std::unique_ptr<TColumnList> TDBVendorOp::CreateTableColumnList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    auto list = std::make_unique<TColumnList>();
    try {
        QString sName = sFullTableName;
        std::unique_ptr<TDataSet> dataSet;
        const auto probe = [this, &Connection](const QString &sTable) {
            return OpenColumnProbe(Connection, QLatin1String("select * from ") + sTable + QLatin1String(" where 0=1"));
        };
        // Splits a name and has the connection join it again with its own quoting rules.
        const auto rebuilt = [&Connection](const QString &sTable) {
            QString sSchemaName;
            QString sTableName;
            Connection.SepalateFullObjectName(sTable, sSchemaName, sTableName);
            return Connection.SafedFullObjectName(sSchemaName, sTableName);
        };
        if (!IsPlainQualifiedName(sName, Connection.QuoteCharStart(), Connection.QuoteCharEnd())) {
            // Text that is more than a name never reaches the statement.
            sName = rebuilt(sName);
            dataSet = probe(sName);
        } else {
            // The name as typed is tried first, and only a refusal leads to the rebuilt form. A
            // second failure leaves this block for the outer handler. sName keeps the form that
            // worked, because the primary key lookup below uses it too.
            try {
                dataSet = probe(sName);
            } catch (const std::exception &) {
                // A name typed in another case than the product folds to, or
                // holding characters that need quotes.
                sName = rebuilt(sName);
                dataSet = probe(sName);
            }
        }
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField &field = *dataSet->Fields(i);
            list->AddColumnInfo(field.FieldName(), FieldTypeToTypeName(field.DataType()), field.DataType(),
                QString::number(field.Size()), field.Size(), -1, field.Required(), QString(), false, QString(),
                QString());
            // Position i is the column just added, since the list starts empty and each turn adds
            // one entry.
            list->GetColumnInfo(i)->SetIsBooleanInteger(field.SubType() == kSubTypeBooleanInteger);
        }
        // The probe is closed and released before the key lookup, so that lookup does not run
        // while this result set is still open on the connection.
        dataSet->Close();
        dataSet.reset();
        list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sName));
    } catch (const std::exception &e) {
        // Raises to abort the caller when the connection itself was lost.
        TKqExConnection::CheckDatabaseConnections();
        Connection.Logger().WriteDebug(
            QLatin1String("Column probe of ") + sFullTableName + QLatin1String(" : ") + ExceptionMessage(e));
    }
    return list;
}

std::unique_ptr<TDataSet> TDBVendorOp::OpenColumnProbe(TKqExConnection &Connection, const QString &sSql)
{
    return Connection.CreateResultSet(sSql, nullptr, true, false, false);
}

std::unique_ptr<TColumnList> TDBVendorOp::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    return OrEmpty(ProviderOf(Connection).CreateTableColumnDetailList(sFullTableName));
}

// Reads the tables of a schema and then the details of each one, so the work grows with the number
// of tables. The lists are keyed by the quoted full name.
TColumnListDictionary TDBVendorOp::CreateSchemaColumnListDictionary(
    TKqExConnection &Connection, const QString &sSchemaName, bool bEnumSysTable, bool bEnumView)
{
    TColumnListDictionary dictionary;
    const std::unique_ptr<TTableList> tables = CreateTableList(Connection, sSchemaName, bEnumSysTable, bEnumView);
    const QString sQuoteStart = QuoteCharStart();
    const QString sQuoteEnd = QuoteCharEnd();
    for (qsizetype i = 0; i < tables->Count(); ++i) {
        const std::shared_ptr<TTableInfo> info = tables->GetTableInfo(i);
        // The case-sensitive form keeps names apart that differ only in case: where the product
        // folds to upper case, EMP stays bare while Emp gets quotes. The same text also serves as
        // the table name for the detail read.
        const QString sKey = SafedFullObjectName(info->SchemaName, info->TableName, sQuoteStart, sQuoteEnd, true);
        // A repeated key ends the whole read; inserting it would silently replace the columns of
        // the earlier table.
        if (dictionary.contains(sKey))
            throw EListError(QStringLiteral("Duplicates not allowed"));
        dictionary.insert(sKey, std::shared_ptr<TColumnList>(CreateTableColumnDetailList(Connection, sKey)));
    }
    return dictionary;
}

QString TDBVendorOp::GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName)
{
    return ProviderOf(Connection).GetTablePrimaryKey(sFullTableName);
}

std::unique_ptr<TIndexList> TDBVendorOp::CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName)
{
    return OrEmpty(ProviderOf(Connection).CreateIndexList(sFullTableName));
}

// Raises where an empty dictionary could be mistaken for a schema without indexes. The three
// methods that follow do the same for constraints, triggers and properties.
TIndexListDictionary TDBVendorOp::CreateSchemaIndexListDictionary(TKqExConnection &, const QString &)
{
    throw EVelqError(QStringLiteral("Reading a schema's indexes at once is not supported by this database type."));
}

TConstraintListDictionary TDBVendorOp::CreateSchemaConstraintListDictionary(TKqExConnection &, const QString &)
{
    throw EVelqError(QStringLiteral("Reading a schema's constraints at once is not supported by this database type."));
}

TTriggerListDictionary TDBVendorOp::CreateSchemaTriggerListDictionary(TKqExConnection &, const QString &)
{
    throw EVelqError(QStringLiteral("Reading a schema's triggers at once is not supported by this database type."));
}

TExtendPropertyDictionary TDBVendorOp::CreateSchemaExtendPropertyDictionary(
    TKqExConnection &, const QString &, const QString &)
{
    throw EVelqError(QStringLiteral("Reading a schema's properties at once is not supported by this database type."));
}

std::unique_ptr<TProcList> TDBVendorOp::CreateProcedureList(TKqExConnection &Connection, const QString &sSchema)
{
    return OrEmpty(ProviderOf(Connection).CreateProcedureList(sSchema));
}

std::unique_ptr<TSPParamList> TDBVendorOp::CreateProcedureParameterList(
    TKqExConnection &Connection, const QString &sFullProcedureName, const QString &sOverloadId)
{
    return OrEmpty(ProviderOf(Connection).CreateProcedureParameterList(sFullProcedureName, sOverloadId));
}

// Wraps the one parameter list read with an empty overload id. The result holds exactly one entry,
// even for a procedure without parameters, because a null list from the provider has already
// become an empty one.
std::unique_ptr<TSPParamListOverloads> TDBVendorOp::CreateProcedureParameterListAll(
    TKqExConnection &Connection, const QString &sFullProcedureName)
{
    auto overloads = std::make_unique<TSPParamListOverloads>();
    overloads->Items().append(
        std::shared_ptr<TSPParamList>(CreateProcedureParameterList(Connection, sFullProcedureName, QString())));
    return overloads;
}

std::unique_ptr<TFKList> TDBVendorOp::CreateFkList(
    TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    return OrEmpty(ProviderOf(Connection).CreateFkList(sPkFullTableName, sFkFullTableName));
}

std::unique_ptr<TConstraintList> TDBVendorOp::CreateConstraintList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    return OrEmpty(ProviderOf(Connection).CreateConstraintList(sFullTableName));
}

// Returns an empty list without touching the connection, so a caller can loop over it with no null
// check. The synonym and comment reads below follow the same rule.
std::unique_ptr<TTriggerList> TDBVendorOp::CreateTriggerList(TKqExConnection &, const QString &)
{
    return std::make_unique<TTriggerList>();
}

std::unique_ptr<TPublicSynonymList> TDBVendorOp::CreatePublicSynonymList(TKqExConnection &)
{
    return std::make_unique<TPublicSynonymList>();
}

std::unique_ptr<TCommentDictionary> TDBVendorOp::CreateTableCommentList(TKqExConnection &, const QString &)
{
    return std::make_unique<TCommentDictionary>();
}

std::unique_ptr<TCommentDictionary> TDBVendorOp::CreateTableColumnComment(TKqExConnection &, const QString &)
{
    return std::make_unique<TCommentDictionary>();
}

// ---- Comments

void TDBVendorOp::SetTableComment(TKqExConnection &Connection, const QString &sFullTableName, const QString &sComment)
{
    // For table A.B and comment x this runs: comment on table A.B is 'x'. The name and the comment
    // need different treatment, one as an identifier and the other as a string literal.
    Connection.ExecuteSQL(QLatin1String("comment on table ") + SafedSqlObjectName(Connection, sFullTableName)
        + QLatin1String(" is ") + QuoteSqlString(sComment));
}

void TDBVendorOp::SetTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sColumnName, const QString &sComment)
{
    // The table name may already consist of several parts, so the column is quoted on its own and
    // attached with a dot here.
    Connection.ExecuteSQL(QLatin1String("comment on column ") + SafedSqlObjectName(Connection, sFullTableName) + u'.'
        + Connection.SafedIdentifier(sColumnName) + QLatin1String(" is ") + QuoteSqlString(sComment));
}

// ---- Other objects

std::optional<QStringList> TDBVendorOp::CreateChildPartitionList(TKqExConnection &, const QString &)
{
    // No value, rather than an empty list, so a caller can tell the two answers apart.
    return std::nullopt;
}

std::unique_ptr<TDBObjectList> TDBVendorOp::CreateObjectList(TKqExConnection &, const QString &)
{
    return std::make_unique<TDBObjectList>();
}

std::unique_ptr<TDBObjectList> TDBVendorOp::CreateAdminObjectList(TKqExConnection &)
{
    return std::make_unique<TDBObjectList>();
}

QStringList TDBVendorOp::CreateExtendPropertyList(TKqExConnection &, const QString &, const QString &)
{
    return {};
}

QString TDBVendorOp::GetSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType, const QString &)
{
    // The type is compared exactly, so "table" in small letters gets the empty text like all other
    // types.
    if (sObjectType == QLatin1String("TABLE"))
        return GetTableSource(Connection, sFullObjectName);
    return QString();
}

// Writes a create table statement from the column details and the primary key. A table for which
// no columns are found gives an empty text, not a statement with an empty body.
QString TDBVendorOp::GetTableSource(TKqExConnection &Connection, const QString &sFullTableName)
{
    const std::unique_ptr<TColumnList> columns = CreateTableColumnDetailList(Connection, sFullTableName);
    if (columns->Count() == 0)
        return QString();
    static const QLatin1String kCrLf("\r\n");
    const TCaseIdentifier ciCase = CaseIdentifier();
    // The table name goes in just as it was passed, so its quoting is up to the caller.
    QString sText = QLatin1String("create table ") + sFullTableName + QLatin1String(" (") + kCrLf;
    for (qsizetype i = 0; i < columns->Count(); ++i) {
        const std::shared_ptr<TColumnInfo> column = columns->GetColumnInfo(i);
        QString sName = column->Name();
        // A bare name would be folded by the product, so a name that folding would change is
        // quoted: under upper-case folding ID stays bare and Id gets quotes.
        if (!IsAsciiIdentifier(sName) || sName != AsciiCaseOf(sName, ciCase))
            sName = QuotePart(sName, QuoteCharStart(), QuoteCharEnd());
        // The comma leads each line after the first, so no line has to know whether another one
        // follows.
        sText += (i == 0 ? QLatin1String("  ") : QLatin1String("  , ")) + sName + u' ' + column->DataType();
        if (!column->DefalutValue().isEmpty())
            sText += QLatin1String(" default ") + column->DefalutValue();
        if (column->IsNotNull())
            sText += QLatin1String(" not null");
        sText += kCrLf;
    }
    const QString sPrimaryKeys = GetTablePrimaryKey(Connection, sFullTableName);
    // The leading comma is right here because the early return above ensures at least one column
    // line. The key text is inserted as it was read.
    if (!sPrimaryKeys.isEmpty())
        sText += QLatin1String("  , primary key (") + sPrimaryKeys + u')' + kCrLf;
    sText += QLatin1String(");") + kCrLf;
    return sText;
}

// ---- Errors, schemas, plans, row limits

void TDBVendorOp::GetLastErrorPos(TKqExConnection &, TSqlErrorInfo &SqlErrorInfo)
{
    // No position is worked out; the other members of the record stay as they came.
    SqlErrorInfo.Position = -1;
}

// Completes a bare table name with the current schema. A dot anywhere in the text counts as
// already qualified, and without a known schema the name comes back unchanged.
QString TDBVendorOp::NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName)
{
    if (sIncompleteTableName.contains(u'.'))
        return sIncompleteTableName;
    const QString sSchema = GetCurrentSchema(Connection);
    if (sSchema.isEmpty())
        return sIncompleteTableName;
    // Folding comes before quoting, as quotes would otherwise fix the case the user happened to
    // type. Under upper-case folding, emp goes to the connection as EMP.
    return Connection.SafedFullObjectName(sSchema, AsciiCaseOf(sIncompleteTableName, CaseIdentifier()));
}

// Takes the user name in the connection definition as the schema and asks the server nothing. The
// result is empty when the definition has no such item, and the callers here test for that.
QString TDBVendorOp::GetCurrentSchema(TKqExConnection &Connection)
{
    return GetConnectionStringValue(Connection.ConnectionString(), QStringLiteral("User ID"));
}

void TDBVendorOp::SetCurrentSchema(TKqExConnection &, const QString &)
{
    throw TKqDBException(QStringLiteral("このデータベースではスキーマの変更はサポートされていません"));
}

QStringList TDBVendorOp::CreateOmittedSchemaList(TKqExConnection &Connection)
{
    const QString sSchema = GetCurrentSchema(Connection);
    if (sSchema.isEmpty())
        return {};
    return { sSchema };
}

bool TDBVendorOp::IsOmittableSchema(TKqExConnection &, const QString &)
{
    return false;
}

bool TDBVendorOp::GetExplain(TKqExConnection &, const QString &, TExplainTree &, TExplainInfo &)
{
    // The tree and the info object are left untouched, so they hold nothing to show after a false
    // result.
    return false;
}

bool TDBVendorOp::IsRowLimitQuery(const QString &)
{
    return false;
}

QString TDBVendorOp::ToRowLimitQuery(const QString &, int)
{
    // An empty text, not the query unchanged, so the result has to be tested before it is run.
    return QString();
}

// ---- Naming and literals

QString TDBVendorOp::QuoteSqlString(const QString &sValue)
{
    // The inner text is escaped before the outer quotes are added; doing it afterwards would
    // escape those quotes as well. BackSlashEscape tells the escaping how to treat backslashes.
    return u'\'' + EscapeSqlString(sValue, BackSlashEscape()) + u'\'';
}

// ---- Product and version

QString TDBVendorOp::GetRDBMSName(TKqExConnection &Connection)
{
    return ProviderOf(Connection).GetRDBMSName();
}

QString TDBVendorOp::GetRDBMSVersion(TKqExConnection &Connection)
{
    return ProviderOf(Connection).GetRDBMSVersion();
}

// Takes the text before the first dot, so "12.3.4" gives "12"; a version without a dot comes back
// whole.
QString TDBVendorOp::GetRDBMSMajorVersion(TKqExConnection &Connection)
{
    const QString sVersion = GetRDBMSVersion(Connection);
    const qsizetype nDot = sVersion.indexOf(u'.');
    return nDot < 0 ? sVersion : sVersion.left(nDot);
}

int TDBVendorOp::GetRDBMSMajorVersionNo(TKqExConnection &Connection)
{
    // The whole text must read as a decimal number. An empty version, or one with letters in front
    // such as "v8", gives -1.
    bool bOk = false;
    const int nMajor = GetRDBMSMajorVersion(Connection).toInt(&bOk, 10);
    return bOk ? nMajor : -1;
}

QString TDBVendorOp::SafedFullObjectName(const QString &sSchemaName, const QString &sTableName,
    const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive)
{
    // Uses the case rule of this object, takes the schema as one single part and exempts no names
    // from quoting.
    return SafedFullObjectName_(
        sSchemaName, sTableName, sQuoteCharStart, sQuoteCharEnd, bCaseSencitive, false, m_ciCaseIdentifier, nullptr);
}

QString TDBVendorOp::DateToExpression(TDateTime Val)
{
    const TDateParts d = DecodeDate(Val);
    // Zero padding keeps the widths fixed: month 3 is written 03. The time part of the value is
    // dropped.
    return QString::asprintf("DATE '%04d-%02d-%02d'", d.nYear, d.nMonth, d.nDay);
}

QString TDBVendorOp::TimeToExpression(TDateTime Val)
{
    const TTimeParts t = DecodeTime(Val);
    // Milliseconds take three digits, since they stand for a decimal fraction: 5 ms must read
    // .005, as .5 would mean half a second.
    return QString::asprintf("TIME '%02d:%02d:%02d.%03d'", t.nHour, t.nMinute, t.nSecond, t.nMilliSecond);
}

QString TDBVendorOp::DateTimeToExpression(TDateTime Val)
{
    TDateParts d;
    TTimeParts t;
    DecodeDateTime(Val, d, t);
    return QString::asprintf("TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d.%03d'", d.nYear, d.nMonth, d.nDay, t.nHour,
        t.nMinute, t.nSecond, t.nMilliSecond);
}

QString TDBVendorOp::BinaryToExpression(const QByteArray &)
{
    // The bytes are not used; whatever they hold, the expression is the SQL word null.
    return QStringLiteral("null");
}

QWidget *TDBVendorOp::ShowControlPanel(TKqExConnection &, QWidget *)
{
    return nullptr;
}

// ---- Helpers

QString TDBVendorOp::GetFullProvider(TKqExConnection &Connection)
{
    QStringList lines;
    ConnectionStringToStrings(Connection.ConnectionString(), lines);
    return ValueOfName(lines, QStringLiteral("Provider"));
}

QString TDBVendorOp::GetProvider(TKqExConnection &Connection)
{
    const QString sProvider = GetFullProvider(Connection);
    const qsizetype nDot = sProvider.indexOf(u'.');
    // Keeps the part before the first dot: "A.B.1" gives "A", and a provider name without dots
    // stays whole.
    return nDot < 0 ? sProvider : sProvider.left(nDot);
}

QVariant TDBVendorOp::GetDatabaseProperty(TKqExConnection &Connection, const QString &sPropertyName)
{
    // This name is answered here with an empty text, in whatever case it is written, and the
    // request never gets to the provider.
    if (sPropertyName.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
        return QString();
    return ProviderOf(Connection).GetDatabaseProperty(sPropertyName);
}

// Maps the type name of a column to a field type. Whole names are compared, so a name that still
// carries its length, such as VARCHAR(20), is not found and gives ftUnknown.
TFieldType TDBVendorOp::FieldTypeNameToFieldType(const QString &sFieldTypeName) const
{
    struct TGroup
    {
        std::initializer_list<const char16_t *> Names;
        TFieldType FieldType;
    };
    static const TGroup kGroups[] = {
        { { u"INTEGER", u"INT", u"BINARY_INTEGER", u"TINYINT", u"MEDIUMINT", u"BIGINT", u"YEAR", u"SMALLINT" },
            ftInteger },
        { { u"VARCHAR2", u"NVARCHAR2", u"VARCHAR", u"NVARCHAR", u"CHAR", u"NCHAR", u"CHARACTER", u"NCHARACTER",
              u"CHARACTER VARYING", u"NCHARACTER VARYING", u"LONG", u"TEXT", u"MEDIUMTEXT", u"LONGTEXT" },
            ftString },
        { { u"MONEY", u"CURRENCY" }, ftCurrency },
        { { u"NUMBER", u"BINARY_FLOAT", u"BINARY_DOUBLE", u"DECIMAL", u"NUMERIC", u"SINGLE", u"REAL", u"FLOAT",
              u"DOUBLE" },
            ftFloat },
        { { u"DATETIME", u"DATE/TIME", u"DATE TIME", u"TIMESTAMP", u"TIMESTAMP WITH LOCAL TIME ZONE",
              u"TIMESTAMP WITH TIME ZONE" },
            ftDateTime },
        { { u"TIME", u"TIME WITH TIME ZONE", u"TIME WITHOUT TIME ZONE" }, ftTime },
        { { u"BOOL", u"BOOLEAN" }, ftBoolean },
    };
    // Tested apart from the table because the answer depends on the product: a DATE in Oracle also
    // holds a time of day, which ftDate would lose.
    if (SameTextAscii(sFieldTypeName, u"DATE"))
        return VendorFamily() == dvfOracle ? ftDateTime : ftDate;
    for (const TGroup &group : kGroups) {
        for (const char16_t *sName : group.Names) {
            if (SameTextAscii(sFieldTypeName, sName))
                return group.FieldType;
        }
    }
    return ftUnknown;
}

// Prepares a full name for use in a statement. A plain name passes as typed, which leaves its
// folding to the database; other text is split and quoted again by the connection.
QString TDBVendorOp::SafedSqlObjectName(TKqExConnection &Connection, const QString &sFullObjectName)
{
    if (IsPlainQualifiedName(sFullObjectName, Connection.QuoteCharStart(), Connection.QuoteCharEnd()))
        return sFullObjectName;
    QString sSchemaName;
    QString sObjectName;
    Connection.SepalateFullObjectName(sFullObjectName, sSchemaName, sObjectName);
    return Connection.SafedFullObjectName(sSchemaName, sObjectName);
}

QString TDBVendorOp::SafedFullObjectName_(const QString &sSchemaName, const QString &sTableName,
    const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive, bool bCascade,
    TCaseIdentifier ciCaseIdentifier, const QStringList *ssNoQuotedList)
{
    QStringList parts;
    if (bCascade) {
        // Joining first and cutting at the dots afterwards lets a schema text of several parts be
        // quoted part by part: A.B with table C gives the parts A, B and C. Without bCascade, A.B
        // stays one part and is quoted as a whole.
        parts = ReadDelimitedText(sSchemaName + u'.' + sTableName, u'.', true);
    } else {
        if (!sSchemaName.isEmpty())
            parts << sSchemaName;
        parts << sTableName;
    }
    // An empty schema leaves a leading dot in the joined text and so an empty first part, which
    // would otherwise be quoted as a name of no characters. An empty table name without a schema
    // is dropped here too and gives an empty result.
    if (!parts.isEmpty() && parts.first().isEmpty())
        parts.removeFirst();
    for (QString &sPart : parts) {
        // Listed names skip all the tests below and stay bare, even when they are reserved words.
        if (ssNoQuotedList && IndexOfText(*ssNoQuotedList, sPart, false) >= 0)
            continue;
        // One reason is enough for quotes. a-b gets them in either mode, as it is no plain
        // identifier; Emp gets them only in the case-sensitive mode, because folding would change
        // it.
        const bool bQuote = !IsAsciiIdentifier(sPart) || GetReservedWords().Contains(sPart)
            || (bCaseSencitive && sPart != AsciiCaseOf(sPart, ciCaseIdentifier));
        if (bQuote)
            sPart = QuotePart(sPart, sQuoteCharStart, sQuoteCharEnd);
    }
    return parts.join(u'.');
}

// Cuts a full name at its first dot outside quotes: "a.b".c gives a.b and c, while a.b.c gives a
// and b.c. A name without such a dot is all object name with an empty schema.
void TDBVendorOp::SepalateFullObjectName_(const QString &sSafedFullObjectName, QString &sSchemaName,
    QString &sObjectName, const QString &sQuoteCharStart, const QString &sQuoteCharEnd)
{
    // Both outputs are emptied before the input is read, so neither may be the same string object
    // as the input.
    sSchemaName.clear();
    sObjectName.clear();
    const QString &s = sSafedFullObjectName;
    if (s.isEmpty())
        return;
    const std::optional<QChar> cStart = SingleChar(sQuoteCharStart);
    const std::optional<QChar> cEnd = SingleChar(sQuoteCharEnd);
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (cStart && s.at(i) == *cStart) {
            // Skip the quoted section; a doubled closing quote stays inside it.
            for (++i; i < s.size(); ++i) {
                // Without a single-character closing quote the section never ends, so the scan
                // runs to the end of the text and no later dot is found.
                if (!cEnd || s.at(i) != *cEnd)
                    continue;
                if (i + 1 < s.size() && s.at(i + 1) == *cEnd)
                    ++i;
                else
                    break;
            }
            // i stands on the closing quote here, and the step of the outer loop moves past it.
            continue;
        }
        if (s.at(i) == u'.') {
            sSchemaName = TrimControls(QStringView(s).left(i));
            sObjectName = TrimControls(QStringView(s).mid(i + 1));
            break;
        }
    }
    // Reached without a dot, and also when nothing follows the dot: "a." gives the object name
    // "a." and no schema. The text is taken untrimmed in this case.
    if (sObjectName.isEmpty()) {
        sSchemaName.clear();
        sObjectName = s;
    }
    // Quotes come off last, because the search for the dot needs them to tell a dot inside a name
    // from a separator.
    sSchemaName = Unquote(sSchemaName, sQuoteCharStart, sQuoteCharEnd);
    sObjectName = Unquote(sObjectName, sQuoteCharStart, sQuoteCharEnd);
}

void TDBVendorOp::SepalateFullObjectName(const QString &sSafedFullObjectName, QString &sSchemaName, QString &sTableName,
    const QString &sQuoteCharStart, const QString &sQuoteCharEnd)
{
    SepalateFullObjectName_(sSafedFullObjectName, sSchemaName, sTableName, sQuoteCharStart, sQuoteCharEnd);
}

// Trims both ends and shrinks each inner run of spaces, tabs and line breaks to one space, so "  a
// \r\n b " gives "a b". Text inside quotes is treated no differently, and other control characters
// in the middle are kept.
QString TDBVendorOp::TrimString(const QString &sText)
{
    const QString sTrimmed = TrimControls(sText);
    QString sResult;
    sResult.reserve(sTrimmed.size());
    bool bInRun = false;
    for (const QChar c : sTrimmed) {
        const bool bBlank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
        if (bBlank) {
            // Only the first blank of a run writes a space, whichever kind of blank it is.
            if (!bInRun)
                sResult += u' ';
            bInRun = true;
        } else {
            sResult += c;
            bInRun = false;
        }
    }
    return sResult;
}
