/*
 * Checks how TKqNativeCatalog turns raw metadata listings into schema, table, column, index,
 * procedure and parameter lists, without a server. A test fills m_Listings with rows, Catalog()
 * builds a new catalog over a source that serves them, and the result is compared with the
 * expected names and flags. The listings and the request log belong to the fixture and are shared
 * by reference, so they outlive the temporary catalogs and a listing can change between two calls.
 */
#include "db/connection/ColumnList.h"
#include "db/connection/ConnectionTestSupport.h"
#include "db/connection/IndexList.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TableList.h"
#include "db/connection/native/KqNativeCatalog.h"
#include "db/connection/native/NativeMetaData.h"
#include "support/QtPrinters.h"

#include <QHash>

namespace {

// Listings laid down by the test; every request is recorded as the kind and
// its restrictions.
class TCannedMetaDataSource : public INativeMetaDataSource
{
public:
    explicit TCannedMetaDataSource(QHash<QString, TNativeMetaData> &Listings, QStringList &Requests)
        : m_Listings(Listings)
        , m_Requests(Requests)
    {
    }
    TNativeMetaData CreateMetaData(const QString &sKind, const QStringList &ssRestrictions) override
    {
        // Recorded before the look-up, so a kind that is then refused still shows in the log.
        m_Requests << sKind + u'(' + ssRestrictions.join(u';') + u')';
        if (!m_Listings.contains(sKind))
            throw EVelqError(QStringLiteral("metadata kind not supported: ") + sKind);
        // The restrictions are not applied: the listing comes back whole, so a row missing from a
        // result was dropped by the catalog itself.
        return m_Listings.value(sKind);
    }

private:
    QHash<QString, TNativeMetaData> &m_Listings;
    QStringList &m_Requests;
};

TNativeMetaData Listing(const QStringList &Columns, const std::vector<QStringList> &Rows)
{
    TNativeMetaData listing(Columns);
    for (const QStringList &row : Rows)
        listing.AddRow(row);
    return listing;
}

// Probe columns a, b, c for every table; the current schema "cur".
class TProbeVendorOp : public TTestVendorOp
{
public:
    TProbeVendorOp()
        : TTestVendorOp(dvfOther, ciLower)
    {
    }
    QString GetCurrentSchema(TKqExConnection &) override { return QStringLiteral("cur"); }
    // The table name is ignored. The type text "probe" is there to be replaced by the type the
    // columns listing gives.
    std::unique_ptr<TColumnList> CreateTableColumnList(TKqExConnection &, const QString &) override
    {
        auto list = std::make_unique<TColumnList>();
        for (const char *sName : { "a", "b", "c" })
            list->AddColumnInfo(QLatin1String(sName), QStringLiteral("probe"), ftString, QString(), 0, 0, false,
                QString(), false, QString(), QString());
        return list;
    }
};

class NativeCatalogTest : public ConnectionTest
{
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        Conn().SetVendorOp(&m_VendorOp);
    }

    // A new catalog and source per call, so nothing kept in a catalog carries over, while the
    // listings and the log persist. Type matters where SQLite has a rule of its own.
    TKqNativeCatalog Catalog(TInternalDBProviderType Type = iptPostgreSQL)
    {
        return TKqNativeCatalog(Conn(), std::make_unique<TCannedMetaDataSource>(m_Listings, m_Requests), Type);
    }

    TProbeVendorOp m_VendorOp;
    QHash<QString, TNativeMetaData> m_Listings;
    QStringList m_Requests;
};

const QStringList kTableColumns { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
    QStringLiteral("TABLE_TYPE") };

// The row with the empty schema ends the walk, so s3 after it is never seen; s1, which comes
// twice, is listed once, and the current schema is added last.
TEST_F(NativeCatalogTest, SchemaListEndsAtTheFirstRowWithoutASchema)
{
    m_Listings.insert(QStringLiteral("tables"),
        Listing(kTableColumns,
            { { "s1", "t1", "TABLE" }, { "s1", "t2", "VIEW" }, { "s2", "t3", "TABLE" }, { "", "t4", "TABLE" },
                { "s3", "t5", "TABLE" } }));
    EXPECT_EQ(Catalog().CreateSchemaList(),
        (QStringList { QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("cur") }));
    m_Listings.insert(QStringLiteral("tables"), Listing(kTableColumns, { { "", "only", "TABLE" } }));
    EXPECT_EQ(Catalog().CreateSchemaList(), QStringList { QStringLiteral("cur") });
    // Without a listing the source throws; the catalog answers with an empty list and does not add
    // the current schema either.
    m_Listings.clear();
    EXPECT_TRUE(Catalog().CreateSchemaList().isEmpty());
}

// The two flags ask for system objects and for views. Views are left out through the TABLE_TYPE
// restriction, system objects by the catalog after the rows arrive.
TEST_F(NativeCatalogTest, TableListAsksForTheKindsItWantsAndSkipsSystemObjects)
{
    m_Listings.insert(QStringLiteral("tables"),
        Listing(kTableColumns,
            { { "app", "orders", "TABLE" }, { "app", "v", "view" }, { "app", "mv", "MATERIALIZED VIEW" },
                { "app", "syn", "SYNONYM" }, { "System", "dual", "TABLE" } }));
    const std::unique_ptr<TTableList> all = Catalog().CreateTableList(QStringLiteral("app"), true, true);
    ASSERT_EQ(all->Count(), 5);
    EXPECT_TRUE(all->GetTableInfo(QStringLiteral("app.v"))->IsView());
    EXPECT_TRUE(all->GetTableInfo(QStringLiteral("app.mv"))->IsMaterializedView());
    EXPECT_TRUE(all->GetTableInfo(QStringLiteral("app.syn"))->IsSynonym());
    // Names fold to lower case, so the mixed-case System needs quotes in the key.
    EXPECT_TRUE(all->GetTableInfo(QStringLiteral("\"System\".dual"))->IsSystem());
    // System.dual goes, 5 - 1 = 4; the view rows stay because the canned source does not act on
    // the restriction that no longer names VIEW.
    EXPECT_EQ(Catalog().CreateTableList(QString(), false, false)->Count(), 4);
    EXPECT_EQ(m_Requests,
        (QStringList { QStringLiteral("tables(TABLE_SCHEMA=app;TABLE_TYPE=TABLE,VIEW,SYNONYM)"),
            QStringLiteral("tables(TABLE_SCHEMA=;TABLE_TYPE=TABLE,SYNONYM)") }));
}

// The columns come from the vendor's list a, b, c; the listing adds details to them, so its extra
// row "gone" yields no column.
TEST_F(NativeCatalogTest, ColumnTypesGetLengthPrecisionAndScaleWhereTheyMatter)
{
    m_Listings.insert(QStringLiteral("columns"),
        Listing({ QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_TYPE"), QStringLiteral("DATA_LENGTH"),
                    QStringLiteral("DATA_PRECISION"), QStringLiteral("DATA_SCALE"), QStringLiteral("NULLABLE") },
            { { "a", "number", "22", "10", "0", "Y" }, { "b", "Numeric", "", "10", "2", "no" },
                { "c", "varchar2", "20", "", "", "1" }, { "gone", "date", "", "", "", "N" } }));
    m_Listings.insert(QStringLiteral("constraints"),
        Listing(
            { QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("CONSTRAINT_TYPE") }, { { "pk_t", "PRIMARY KEY" } }));
    m_Listings.insert(QStringLiteral("constraintcolumns"),
        Listing({ QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("COLUMN_NAME") },
            { { "pk_t", "b" }, { "other", "c" }, { "pk_t", "a" } }));
    const std::unique_ptr<TColumnList> columns = Catalog().CreateTableColumnDetailList(QStringLiteral("app.t"));
    ASSERT_EQ(columns->Count(), 3);
    // A scale of 0 is not written and the length 22 gives way to the precision, hence NUMBER(10);
    // NUMERIC keeps its scale of 2 and VARCHAR2 falls back to its length. Y and 1 mean nullable,
    // no means not null.
    const std::pair<const char *, bool> expected[]
        = { { "NUMBER(10)", false }, { "NUMERIC(10, 2)", true }, { "VARCHAR2(20)", false } };
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(columns->GetColumnInfo(i)->DataType(), QLatin1String(expected[i].first));
        EXPECT_EQ(columns->GetColumnInfo(i)->IsNotNull(), expected[i].second);
    }
    // The key follows the row order of the listing, b before a, and the row of the constraint
    // "other" is skipped by name.
    EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("b,a"));
    EXPECT_TRUE(
        m_Requests.contains(QStringLiteral("constraintcolumns(TABLE_SCHEMA=app;TABLE_NAME=t;CONSTRAINT_NAME=pk_t)")));
}

// The key constraint has no name here. For SQLite the catalog then looks for autoindex0; for
// PostgreSQL no key is found.
TEST_F(NativeCatalogTest, OnlySQLiteTakesItsAutomaticIndexForTheKey)
{
    m_Listings.insert(QStringLiteral("constraints"),
        Listing({ QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("CONSTRAINT_TYPE") }, { { "", "PRIMARY KEY" } }));
    m_Listings.insert(QStringLiteral("constraintcolumns"),
        Listing({ QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("COLUMN_NAME") },
            { { "autoindex0", "id" }, { "AutoIndex0", "x" } }));
    m_Listings.insert(QStringLiteral("indexes"),
        Listing({ QStringLiteral("INDEX_SCHEMA"), QStringLiteral("INDEX_NAME"), QStringLiteral("UNIQUE") },
            { { "", "ix", "f" }, { "", "AutoIndex0", "t" } }));
    m_Listings.insert(QStringLiteral("indexcolumns"),
        Listing({ QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMN_NAME") },
            { { "ix", "n" }, { "AutoIndex0", "id" } }));

    // The column rows are matched with case, so AutoIndex0 with its column x does not join the key
    // and the result is id alone.
    EXPECT_EQ(Catalog(iptSQLite).GetTablePrimaryKey(QStringLiteral("t")), QStringLiteral("id"));
    EXPECT_EQ(Catalog(iptPostgreSQL).GetTablePrimaryKey(QStringLiteral("t")), QString());
    for (const TInternalDBProviderType type : { iptSQLite, iptPostgreSQL }) {
        const std::unique_ptr<TIndexList> indexes = Catalog(type).CreateIndexList(QStringLiteral("t"));
        ASSERT_EQ(indexes->Count(), 2);
        const bool bSQLite = type == iptSQLite;
        // The index name is matched without case: AutoIndex0 becomes the key index and moves ahead
        // of ix. For PostgreSQL the listing order stays, which puts it at position 1.
        EXPECT_EQ(indexes->GetIndexInfo(0)->IndexName(), bSQLite ? QStringLiteral("AutoIndex0") : QStringLiteral("ix"));
        EXPECT_EQ(indexes->GetIndexInfo(0)->IsPrimaryKey(), bSQLite);
        EXPECT_EQ(indexes->GetIndexInfo(bSQLite ? 0 : 1)->ColumnNameList(), QStringLiteral("id"));
        EXPECT_TRUE(indexes->GetIndexInfo(bSQLite ? 0 : 1)->IsUnique());
    }
}

// The list is sorted by name, so p1 comes first although the listing gives p2 before it. Without a
// STATUS column a procedure counts as valid.
TEST_F(NativeCatalogTest, ProceduresAreValidUnlessTheListingSaysInvalid)
{
    const QStringList columns { QStringLiteral("PROCEDURE_SCHEMA"), QStringLiteral("PROCEDURE_NAME") };
    m_Listings.insert(QStringLiteral("procedures"), Listing(columns, { { "app", "p2" }, { "app", "p1" } }));
    std::unique_ptr<TProcList> procs = Catalog().CreateProcedureList(QStringLiteral("app"));
    ASSERT_EQ(procs->Count(), 2);
    EXPECT_EQ(procs->GetProcInfo(0)->ProcName(), QStringLiteral("p1"));
    EXPECT_TRUE(procs->GetProcInfo(0)->Valid());
    EXPECT_EQ(procs->GetProcInfo(0)->Args(), QStringLiteral("?"));

    m_Listings.insert(QStringLiteral("procedures"),
        Listing(columns + QStringList { QStringLiteral("STATUS") },
            { { "app", "p1", "INVALID" }, { "app", "p2", "VALID" } }));
    procs = Catalog().CreateProcedureList(QString());
    EXPECT_FALSE(procs->GetProcInfo(0)->Valid());
    EXPECT_TRUE(procs->GetProcInfo(1)->Valid());
    m_Listings.clear();
    EXPECT_EQ(Catalog().CreateProcedureList(QString())->Count(), 0);
}

TEST_F(NativeCatalogTest, ParametersTakeTheirDirectionFromTextOrNumber)
{
    // A leading @ is cut from the name, and the row without name and direction becomes the return
    // value, named Result. The name return_value outweighs its direction IN. An unknown direction
    // gives pdUnknown, and the type blob gives ftUnknown.
    m_Listings.insert(QStringLiteral("procedureparameters"),
        Listing({ QStringLiteral("PARAMETER_NAME"), QStringLiteral("DIRECTION"), QStringLiteral("DATA_TYPE") },
            { { "@id", "input", "3" }, { "", "", "varchar" }, { "return_value", "IN", "int" },
                { "io", "in,out", "numeric" }, { "x", "sideways", "blob" }, { "b", "INOUT", "int" } }));
    std::unique_ptr<TSPParamList> params
        = Catalog().CreateProcedureParameterList(QStringLiteral("app.\"My\"\"Proc\""), QStringLiteral("7"));
    // Both name parts are sent quoted, with the doubled quote kept; the second argument, 7, leaves
    // no trace in the request.
    EXPECT_EQ(m_Requests.last(),
        QStringLiteral("procedureparameters(PROCEDURE_SCHEMA=\"app\";PROCEDURE_NAME=\"My\"\"Proc\")"));
    const std::tuple<const char *, TParamDirection, TFieldType> expected[] = {
        { "id", pdInput, ftInteger },
        { "Result", pdReturnValue, ftString },
        { "return_value", pdReturnValue, ftInteger },
        { "io", pdInputOutput, ftFloat },
        { "x", pdUnknown, ftUnknown },
        { "b", pdInputOutput, ftInteger },
    };
    ASSERT_EQ(params->Count(), 6);
    for (qsizetype i = 0; i < 6; ++i) {
        const auto &[sName, direction, fieldType] = expected[i];
        EXPECT_EQ(params->GetParamInfo(i)->FieldName(), QLatin1String(sName));
        EXPECT_EQ(params->GetParamInfo(i)->Direction(), direction) << sName;
        EXPECT_EQ(params->GetParamInfo(i)->FieldType(), fieldType) << sName;
    }

    // PARAMETER_TYPE gives the direction as a number: 0 is the return value, 1 input, 2 output, 3
    // both ways, and 9 is unknown.
    m_Listings.insert(QStringLiteral("procedureparameters"),
        Listing({ QStringLiteral("PARAMETER_NAME"), QStringLiteral("PARAMETER_TYPE"), QStringLiteral("DATA_TYPE") },
            { { "r", "0", "int" }, { "a", "1", "int" }, { "b", "2", "int" }, { "c", "3", "int" },
                { "d", "9", "int" } }));
    params = Catalog().CreateProcedureParameterList(QStringLiteral("app.p"), QString());
    QList<TParamDirection> directions;
    for (qsizetype i = 0; i < params->Count(); ++i)
        directions << params->GetParamInfo(i)->Direction();
    EXPECT_EQ(directions, (QList<TParamDirection> { pdReturnValue, pdInput, pdOutput, pdInputOutput, pdUnknown }));
}

} // namespace
