/*
 * Answers catalog questions about InterBase and Firebird databases, partly with queries on the
 * RDB$ system tables and partly through the base class. The reads run as lambdas inside
 * InCatalogTransaction, which notes the open transactions first and afterwards commits those the
 * read started. Object names enter the SQL through NameLiteral, which drops the schema part and
 * quotes the rest. Column rows pass through FieldTypeText, and ArraySuffix for arrays, before they
 * reach the column list. Names lose their CHAR padding before they are stored or used in a further
 * query.
 */
#include "db/vendor/DBVendorOp_IB_FB.h"

#include "core/DataSet.h"
#include "core/Logger.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"

#include <optional>

namespace {

// Remembers which transactions were open before a catalog read, so that the
// read can close exactly those it opened itself.
class TCatalogTransaction
{
public:
    // Construct this before the first catalog statement: a transaction the read has already
    // started would count as the user's and stay open. Members are initialised in the order of
    // their declaration, and m_bMetaOpen reads m_Meta, so m_Meta has to stay declared before it.
    explicit TCatalogTransaction(TKqExConnection &Connection)
        : m_Connection(Connection)
        , m_bMainOpen(Connection.InTransaction())
        , m_Meta(SeparateMeta(Connection))
        , m_bMetaOpen(m_Meta && m_Meta->InTransaction())
    {
    }

    // Commits what the read left open; a transaction open before stays.
    void Close()
    {
        // Two conditions: the transaction was not open at the start, and one is open now. If the
        // user had one open, m_bMainOpen is true and nothing is committed here.
        if (!m_bMainOpen && m_Connection.InTransaction())
            m_Connection.CommitTrans();
        // The saved pointer is compared with the current catalog provider before it is
        // dereferenced, so a provider replaced during the read is not reached through the old
        // pointer. In that case nothing is committed on the new one either.
        if (m_Meta && m_Meta == SeparateMeta(m_Connection) && !m_bMetaOpen && m_Meta->InTransaction())
            m_Meta->CommitTrans();
    }

private:
    // The catalog provider when it is not the main one.
    static TKqConnectionProvider *SeparateMeta(TKqExConnection &Connection)
    {
        // Null when one provider serves both roles; otherwise Close would deal with the same
        // transaction twice.
        TKqConnectionProvider *meta = Connection.ConnectionProviderMeta();
        return meta != Connection.ConnectionProvider() ? meta : nullptr;
    }

    TKqExConnection &m_Connection;
    bool m_bMainOpen;
    // Not owned; null when there is no separate catalog provider.
    TKqConnectionProvider *m_Meta;
    bool m_bMetaOpen;
};

// Runs a catalog read and closes the transactions it opened, also when it
// fails. A failing close after a failed read is logged so that the read's own
// error is the one raised.
template<class TWork> auto InCatalogTransaction(TKqExConnection &Connection, TWork &&Work)
{
    TCatalogTransaction transaction(Connection);
    try {
        // The result is held in a local until the commit is through. If that commit throws, the
        // result is dropped, the handler below tries Close once more and the commit's error is
        // raised.
        auto result = Work();
        transaction.Close();
        return result;
    } catch (...) {
        try {
            transaction.Close();
        } catch (const std::exception &e) {
            Connection.Logger().WriteError(
                QLatin1String("Commit after a failed catalog read : ") + ExceptionMessage(e));
        }
        // Raises the first exception again with its own type; the inner handler has ended by now,
        // so the bare throw does not refer to the commit's error.
        throw;
    }
}

// Catalog names and descriptions are padded CHAR values.
QString TrimRightBlanks(const QString &s)
{
    // Everything up to U+0020 counts as a blank, so trailing tabs, line ends and null characters
    // go too, while leading blanks stay. For "AB" followed by two blanks n goes from 4 to 2; a
    // text of blanks only becomes empty.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= u' ')
        --n;
    return s.left(n);
}

// Keeps NULL apart from 0, and each caller picks its own fallback with value_or. sField must be a
// column of the query.
std::optional<qint64> IntOf(const TDataSet &DataSet, const QString &sField)
{
    const TField *field = DataSet.FieldByName(sField);
    if (field->IsNull())
        return std::nullopt;
    return field->AsLargeInt();
}

// NULL becomes an empty text, a stored 0 becomes "0".
QString IntTextOf(const TDataSet &DataSet, const QString &sField)
{
    const std::optional<qint64> n = IntOf(DataSet, sField);
    return n ? QString::number(*n) : QString();
}

// Scaled integers and their declared precision.
struct TExactType
{
    const char *sPlain; // the name without scale
    int nMaxPrecision; // the precision when the catalog has none
};

// NUMERIC and DECIMAL columns are stored in these integer types, so the type number alone does not
// settle the declared type. An empty result sends FieldTypeText on to its other cases.
std::optional<TExactType> ExactTypeOf(int nFieldType)
{
    switch (nFieldType) {
    case 7:
        return TExactType { "SMALLINT", 4 };
    case 8:
        return TExactType { "INTEGER", 9 };
    case 16:
        return TExactType { "BIGINT", 18 };
    case 26:
        return TExactType { "INT128", 38 };
    default:
        return std::nullopt;
    }
}

// Types whose text needs no length, scale or sub type. FieldTypeText turns a null answer into
// "(unknown)".
const char *FixedTypeText(int nFieldType)
{
    switch (nFieldType) {
    case 9:
        return "BIGINT";
    case 10:
        return "FLOAT";
    case 11:
        return "???";
    case 12:
        return "DATE";
    case 13:
        return "TIME";
    case 15:
        return "TEXT2";
    case 18:
        return "DOMAIN_NAME";
    case 19:
        return "DOMAIN_NAME2";
    case 20:
        return "NOT_NULLABLE";
    case 21:
        return "COLUMN_NAME";
    case 22:
        return "COLUMN_NAME2";
    case 23:
        return "BOOLEAN";
    case 24:
        return "DECFLOAT(16)";
    case 25:
        return "DECFLOAT(34)";
    case 27:
        return "DOUBLE PRECISION";
    case 28:
        return "TIME WITH TIME ZONE";
    case 29:
        return "TIMESTAMP WITH TIME ZONE";
    case 35:
        return "TIMESTAMP";
    case 40:
        return "CSTRING";
    case 41:
        return "CSTRING2";
    case 45:
        return "BLOB_ID";
    default:
        return nullptr;
    }
}

// The declared type of a column from its RDB$FIELDS values. nSize and nScale
// are set for types that have them (length, precision and scale).
QString FieldTypeText(const TDataSet &Row, std::int32_t &nSize, std::int32_t &nScale)
{
    // A NULL type is read as 0, which matches no case below and ends as "(unknown)".
    const int nFieldType = static_cast<int>(IntOf(Row, QStringLiteral("RDB$FIELD_TYPE")).value_or(0));
    const int nSubType = static_cast<int>(IntOf(Row, QStringLiteral("RDB$FIELD_SUB_TYPE")).value_or(0));
    const std::optional<qint64> nLength = IntOf(Row, QStringLiteral("RDB$CHARACTER_LENGTH"));
    if (const std::optional<TExactType> exact = ExactTypeOf(nFieldType)) {
        // ColumnQuery has already multiplied the stored scale by -1, so a column stored with scale
        // -2 arrives here as 2.
        const int nCatalogScale = static_cast<int>(IntOf(Row, QStringLiteral("RDB$FIELD_SCALE")).value_or(0));
        // Sub type 0 with a scale is a NUMERIC of a database from the old
        // dialect, which records no sub type.
        if (nSubType != 1 && nSubType != 2 && nCatalogScale == 0)
            return QLatin1String(exact->sPlain);
        // Plain integers have returned above with nSize and nScale untouched. Type 8 with sub type
        // 1, precision 9 and scale 2 gives NUMERIC(9,2); with sub type 0, scale 2 and no
        // precision, the fallback of 9 gives the same text.
        int nPrecision = static_cast<int>(IntOf(Row, QStringLiteral("RDB$FIELD_PRECISION")).value_or(0));
        if (nPrecision <= 0)
            nPrecision = exact->nMaxPrecision;
        nSize = nPrecision;
        nScale = nCatalogScale;
        return (nSubType == 2 ? QLatin1String("DECIMAL(") : QLatin1String("NUMERIC(")) + QString::number(nPrecision)
            + u',' + QString::number(nCatalogScale) + u')';
    }
    const QString sLength = nLength ? QString::number(*nLength) : QString();
    switch (nFieldType) {
    case 14:
        nSize = static_cast<std::int32_t>(nLength.value_or(0));
        return QLatin1String("CHAR(") + sLength + u')';
    case 37:
        nSize = static_cast<std::int32_t>(nLength.value_or(0));
        return QLatin1String("VARCHAR(") + sLength + u')';
    case 38:
        nSize = static_cast<std::int32_t>(nLength.value_or(0));
        return QLatin1String("VARCHAR2(") + sLength + u')';
    // A NULL sub type was read as 0 and so counts as binary. Sub types other than 0 and 1 show
    // their number, for example "BLOB SUB_TYPE -1".
    case 261:
        if (nSubType == 0)
            return QStringLiteral("BLOB SUB_TYPE BINARY");
        if (nSubType == 1)
            return QStringLiteral("BLOB SUB_TYPE TEXT");
        return QLatin1String("BLOB SUB_TYPE ") + QString::number(nSubType);
    default:
        break;
    }
    if (const char *sFixed = FixedTypeText(nFieldType))
        return QLatin1String(sFixed);
    return QStringLiteral("(unknown)");
}

// sDimensions is an SQL expression, either the real column or NULL. Both forms return the same
// column names, so one reading loop serves both. sTableLiteral is inserted as it stands and must
// already be quoted, as NameLiteral does.
QString ColumnQuery(const QString &sDimensions, const QString &sTableLiteral)
{
    // RDB$RELATION_FIELDS holds the column's own name and position, RDB$FIELDS the definition it
    // refers to. The definition's name is returned as well, since array bounds are filed under it
    // and not under the column name.
    return QLatin1String("select RF.RDB$FIELD_NAME, F.RDB$FIELD_NAME as INTERNAL_FIELD_NAME, F.RDB$FIELD_TYPE, "
                         "F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_SCALE * -1 as RDB$FIELD_SCALE, "
                         "RF.RDB$NULL_FLAG, F.RDB$FIELD_PRECISION, ")
        + sDimensions
        + QLatin1String(" as RDB$DIMENSIONS from RDB$RELATION_FIELDS RF inner join RDB$FIELDS F on F.RDB$FIELD_NAME = "
                        "RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME = ")
        + sTableLiteral + QLatin1String(" order by RF.RDB$FIELD_POSITION");
}

// Name -> description of every row, both without their padding.
std::unique_ptr<TCommentDictionary> ReadComments(TKqExConnection &Connection, const QString &sSql)
{
    // Fields are read by position: sSql must select the name first and the description second. No
    // rows give an empty dictionary, not a null pointer.
    auto comments = std::make_unique<TCommentDictionary>();
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    for (; !dataSet->Eof(); dataSet->Next()) {
        comments->Put(TrimRightBlanks(dataSet->Fields(0)->AsString()), TrimRightBlanks(dataSet->Fields(1)->AsString()));
    }
    return comments;
}

} // namespace

// The native provider type is checked first, and the product name is asked for only when that does
// not match. The name is upper-cased, so its case in the driver's answer does not matter.
bool TDBVendorOp_IB_FB::ValidateDriver(TKqExConnection &Connection)
{
    bool bAccepted = Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptInterbase;
    if (!bAccepted) {
        const QString sName = GetRDBMSName(Connection).toUpper();
        bAccepted = sName.contains(QLatin1String("INTERBASE")) || sName.contains(QLatin1String("INTRBASE"))
            || sName.contains(QLatin1String("FIREBIRD"));
    }
    if (bAccepted)
        Connection.Logger().Write(QStringLiteral("DB : Interbase / Firebird"));
    return bAccepted;
}

bool TDBVendorOp_IB_FB::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    return FunctionId == dbfSetComment;
}

QStringList TDBVendorOp_IB_FB::CreateSchemaList(TKqExConnection &)
{
    return {};
}

// The base class does the reading, and the wrapper adds only the commit. Capturing by reference
// works because the lambda has run before InCatalogTransaction returns.
std::unique_ptr<TTableList> TDBVendorOp_IB_FB::CreateTableList(
    TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    return InCatalogTransaction(
        Connection, [&] { return TDBVendorOp::CreateTableList(Connection, sSchema, bEnumSysTable, bEnumView); });
}

// One transaction scope covers the column query, the queries for array bounds and the key lookup,
// so the commit comes after the last of them.
std::unique_ptr<TColumnList> TDBVendorOp_IB_FB::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    return InCatalogTransaction(Connection, [&] {
        const QString sTable = NameLiteral(Connection, sFullTableName);
        std::unique_ptr<TDataSet> dataSet;
        try {
            dataSet = Connection.CreateResultSet_Meta(ColumnQuery(QStringLiteral("F.RDB$DIMENSIONS"), sTable));
        } catch (const std::exception &e) {
            // Servers whose RDB$FIELDS has no RDB$DIMENSIONS column.
            Connection.Logger().WriteDebug(QLatin1String("Column query without dimensions : ") + ExceptionMessage(e));
            // Reached after any std::exception of the first query, whatever its cause; if this one
            // fails too, its error goes to the caller. With NULL as dimensions no column gets an
            // array suffix.
            dataSet = Connection.CreateResultSet_Meta(ColumnQuery(QStringLiteral("NULL"), sTable));
        }
        auto list = std::make_unique<TColumnList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            std::int32_t nSize = 0;
            // -1 stands for "no scale" and stays for types where FieldTypeText sets none, which
            // keeps them apart from a NUMERIC with scale 0.
            std::int32_t nScale = -1;
            QString sType = FieldTypeText(*dataSet, nSize, nScale);
            // Sends a further query for each array column while the column result set is still
            // being read.
            if (IntOf(*dataSet, QStringLiteral("RDB$DIMENSIONS")).value_or(0) > 0) {
                sType += ArraySuffix(Connection,
                    TrimRightBlanks(dataSet->FieldByName(QStringLiteral("INTERNAL_FIELD_NAME"))->AsString()));
            }
            // A null flag of 1 marks a NOT NULL column. NULL in the catalog gives an empty
            // optional, which never equals 1, so it counts like 0.
            list->AddColumnInfo(TrimRightBlanks(dataSet->FieldByName(QStringLiteral("RDB$FIELD_NAME"))->AsString()),
                sType, ftUnknown, IntTextOf(*dataSet, QStringLiteral("RDB$CHARACTER_LENGTH")), nSize, nScale,
                IntOf(*dataSet, QStringLiteral("RDB$NULL_FLAG")) == 1, QString(), false, QString(), QString());
        }
        // Releases the column result set before the key lookup sends its own requests and before
        // the commit.
        dataSet.reset();
        list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sFullTableName));
        return list;
    });
}

std::unique_ptr<TProcList> TDBVendorOp_IB_FB::CreateProcedureList(TKqExConnection &Connection, const QString &sSchema)
{
    return InCatalogTransaction(Connection, [&] { return TDBVendorOp::CreateProcedureList(Connection, sSchema); });
}

// The schema is ignored because there is none. RDB$RELATIONS holds views as well as tables, so
// descriptions of views are listed too.
std::unique_ptr<TCommentDictionary> TDBVendorOp_IB_FB::CreateTableCommentList(
    TKqExConnection &Connection, const QString &)
{
    return InCatalogTransaction(Connection, [&] {
        return ReadComments(Connection,
            QStringLiteral("select RDB$RELATION_NAME as TABLE_NAME, RDB$DESCRIPTION as COMMENTS from RDB$RELATIONS "
                           "where RDB$DESCRIPTION is not null order by RDB$RELATION_NAME"));
    });
}

// Columns without a description get no entry.
std::unique_ptr<TCommentDictionary> TDBVendorOp_IB_FB::CreateTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    return InCatalogTransaction(Connection, [&] {
        return ReadComments(Connection,
            QLatin1String("select RDB$FIELD_NAME as COLUMN_NAME, RDB$DESCRIPTION as COMMENTS from RDB$RELATION_FIELDS "
                          "where RDB$DESCRIPTION is not null and RDB$RELATION_NAME = ")
                + NameLiteral(Connection, sFullTableName) + QLatin1String(" order by RDB$FIELD_ID"));
    });
}

QStringList TDBVendorOp_IB_FB::CreateExtendPropertyList(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType)
{
    // Tables and views share one catalog table. The type words must match exactly, in upper case;
    // another word returns before anything is read.
    QString sSql;
    if (sObjectType == QLatin1String("TABLE") || sObjectType == QLatin1String("VIEW"))
        sSql = QStringLiteral("select * from RDB$RELATIONS where RDB$RELATION_NAME = ");
    else if (sObjectType == QLatin1String("PROCEDURE"))
        sSql = QStringLiteral("select * from RDB$PROCEDURES where RDB$PROCEDURE_NAME = ");
    else
        return {};
    return InCatalogTransaction(Connection, [&] {
        // Declared outside the try so that lines made before a failure are kept. As the error is
        // caught in here, InCatalogTransaction sees a normal return and commits in the usual way.
        QStringList lines;
        try {
            const std::unique_ptr<TDataSet> dataSet
                = Connection.CreateResultSet_Meta(sSql + NameLiteral(Connection, sFullTableName));
            // An unknown object has no properties, not a list of empty ones.
            for (int i = 0; !dataSet->Eof() && i < dataSet->FieldCount(); ++i) {
                const TField &field = *dataSet->Fields(i);
                lines << field.DisplayLabel() + u'=' + field.AsString();
            }
        } catch (const std::exception &e) {
            Connection.Logger().Write(
                QLatin1String("Properties of ") + sFullTableName + QLatin1String(" : ") + ExceptionMessage(e), llWarn);
        }
        return lines;
    });
}

QString TDBVendorOp_IB_FB::GetSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType, const QString &sOverloadId)
{
    if (sObjectType == QLatin1String("VIEW"))
        return GetViewSource(Connection, sFullObjectName);
    return TDBVendorOp::GetSource(Connection, sFullObjectName, sObjectType, sOverloadId);
}

QString TDBVendorOp_IB_FB::GetViewSource(TKqExConnection &Connection, const QString &sFullViewName)
{
    // The result set is closed when the lambda returns, so before the commit. An unknown view
    // gives an empty text, and the source keeps its blanks and line ends, unlike the names.
    return InCatalogTransaction(Connection, [&] {
        const std::unique_ptr<TDataSet> dataSet
            = Connection.CreateResultSet_Meta(QLatin1String("select RDB$VIEW_SOURCE from RDB$RELATIONS where "
                                                            "RDB$RELATION_NAME = ")
                + NameLiteral(Connection, sFullViewName));
        return dataSet->Eof() || dataSet->FieldCount() == 0 ? QString() : dataSet->Fields(0)->AsString();
    });
}

// The result is a string literal, not a quoted identifier, because it is compared with values in a
// catalog column. No case is changed here, so the name has to come in the case the catalog stores.
QString TDBVendorOp_IB_FB::NameLiteral(TKqExConnection &Connection, const QString &sFullName)
{
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullName, sSchema, sName);
    return QuoteSqlString(sName);
}

// sInternalFieldName is the name in RDB$FIELDS, passed without its padding. Rows are ordered by
// dimension so that the bounds appear in the declared order.
QString TDBVendorOp_IB_FB::ArraySuffix(TKqExConnection &Connection, const QString &sInternalFieldName)
{
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(QLatin1String("select * from RDB$FIELD_DIMENSIONS where RDB$FIELD_NAME=")
            + QuoteSqlString(sInternalFieldName) + QLatin1String(" order by RDB$DIMENSION"));
    QStringList dimensions;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const std::optional<qint64> nLower = IntOf(*dataSet, QStringLiteral("RDB$LOWER_BOUND"));
        const QString sUpper = IntTextOf(*dataSet, QStringLiteral("RDB$UPPER_BOUND"));
        // A lower bound of 1 is left out. Bounds 1 to 3 and 0 to 5 give "3" and "0:5", joined
        // below to "[3,0:5]"; a NULL lower bound also leaves the upper one alone.
        dimensions << (nLower && *nLower != 1 ? QString::number(*nLower) + u':' + sUpper : sUpper);
    }
    if (dimensions.isEmpty())
        return QString();
    return u'[' + dimensions.join(u',') + u']';
}
