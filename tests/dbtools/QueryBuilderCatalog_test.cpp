/*
 * Checks how table lists become the names offered to the query builder, how such lists come from a
 * document or a connection, and how the builder's SQL format options are derived. Lists made by
 * hand, from a document or by a fake vendor go through ObjectNames, where the connection's vendor
 * family decides which entries drop out and how names are quoted. Without a connection the names
 * follow the rules of a document. The format options take the layout from the user's settings and
 * only the kind of quote from the connection.
 */
#include "dbtools/QueryBuilderCatalog.h"

#include "db/connection/DBVendorOp.h"
#include "db/connection/TableList.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"
#include "settings/KqOption.h"
#include "support/FakeVendorConnection.h"

#include <gtest/gtest.h>

using namespace QueryBuilderCatalog;

namespace {

// A product known only by its family.
class TFamilyVendorOp : public TDBVendorOp
{
public:
    explicit TFamilyVendorOp(TDBVendorFamily Family)
        : m_Family(Family)
    {
    }
    TDBVendorFamily VendorFamily() const override { return m_Family; }

private:
    TDBVendorFamily m_Family;
};

// A product whose sessions work in the schema "scott", noting the schemas
// its tables are asked for.
class TSchemaVendorOp : public TDBVendorOp
{
public:
    QString GetCurrentSchema(TKqExConnection &) override { return QStringLiteral("scott"); }
    std::unique_ptr<TTableList> CreateTableList(TKqExConnection &, const QString &sSchema, bool, bool) override
    {
        // Notes the schema of each request, while the list returned holds the same single table
        // whatever was asked. The test therefore reads ssAsked to see the difference between the
        // requests.
        ssAsked << sSchema;
        auto list = std::make_unique<TTableList>();
        list->AddTableInfo(QStringLiteral("scott.T"), QStringLiteral("scott"), QStringLiteral("T"), false, false,
            false, false, true);
        return list;
    }
    QStringList ssAsked;
};

// One entry of a hand-made list: a table unless one of the flags is set, and an empty pSchema for
// an entry without a schema.
struct TEntry
{
    const char *pSchema;
    const char *pTable;
    bool bView = false;
    bool bSynonym = false;
};

std::unique_ptr<TTableList> ListOf(std::initializer_list<TEntry> Entries)
{
    auto list = std::make_unique<TTableList>();
    for (const TEntry &e : Entries) {
        const QString sSchema = QString::fromUtf8(e.pSchema);
        const QString sTable = QString::fromUtf8(e.pTable);
        // The full name is "schema.table", or the table alone when there is no schema, so { "",
        // "LOOSE" } is listed as LOOSE and not as .LOOSE.
        list->AddTableInfo(sSchema.isEmpty() ? sTable : sSchema + u'.' + sTable, sSchema, sTable, e.bView, false,
            e.bSynonym, false, true);
    }
    return list;
}

} // namespace

TEST(QueryBuilderCatalog, NamesOfEachKindFollowTheProductsRules)
{
    // One list serves all the products. The dbo names from MSreplication_options to
    // sysmatrixageforget appear in no expected result, whatever the family. The name spt_values is
    // kept as a table but dropped as a view and as a synonym.
    const auto list = ListOf({ { "SYS", "DUAL" }, { "SYSTEM", "T" }, { "CTXSYS", "T" }, { "MDSYS", "T" },
        { "TSMSYS", "T" }, { "sys", "lower" }, { "HR", "EMP" }, { "", "LOOSE" }, { "mysql", "dual" },
        { "dbo", "MSreplication_options" }, { "dbo", "spt_fallback_db" }, { "dbo", "spt_fallback_dev" },
        { "dbo", "spt_fallback_usg" }, { "dbo", "spt_monitor" }, { "dbo", "sysmatrixageforget" },
        { "dbo", "spt_values" }, { "dbo", "spt_values", true }, { "HR", "V_EMP", true }, { "SYS", "V_SYS", true },
        { "dbo", "spt_values", false, true }, { "HR", "SYN", false, true }, { "SYS", "SYN", false, true } });

    // Kept entries as "schema.table" (the connection quotes them), and the
    // MySQL one-row table as its own text.
    struct Case
    {
        const char *pName;
        TDBVendorFamily Family;
        QStringList ssTables, ssViews, ssSynonyms;
    };
    // For Oracle the five system schemas drop out by their exact spelling: SYS.DUAL goes,
    // sys.lower stays.
    const QStringList ssOracleTables { QStringLiteral("sys.lower"), QStringLiteral("HR.EMP"),
        QStringLiteral("LOOSE"), QStringLiteral("mysql.dual"), QStringLiteral("dbo.spt_values") };
    // The five entries stand in front because names must come out in the order of the list, where
    // they are the first five.
    const QStringList ssAllSchemaTables = QStringList { QStringLiteral("SYS.DUAL"), QStringLiteral("SYSTEM.T"),
        QStringLiteral("CTXSYS.T"), QStringLiteral("MDSYS.T"), QStringLiteral("TSMSYS.T") } + ssOracleTables;
    const Case cases[] = {
        { "Oracle", dvfOracle, ssOracleTables, { QStringLiteral("HR.V_EMP") }, { QStringLiteral("HR.SYN") } },
        { "SQL Server", dvfSQLServer, ssAllSchemaTables, { QStringLiteral("HR.V_EMP"), QStringLiteral("SYS.V_SYS") },
            { QStringLiteral("HR.SYN"), QStringLiteral("SYS.SYN") } },
        { "MySQL", dvfMySQL, ssAllSchemaTables, { QStringLiteral("HR.V_EMP"), QStringLiteral("SYS.V_SYS") },
            { QStringLiteral("HR.SYN"), QStringLiteral("SYS.SYN") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pName);
        TFamilyVendorOp vendor(c.Family);
        // The fake gets the address of vendor, so vendor is declared first and outlives it.
        TFakeVendorConnection fake(&vendor);
        TKqExConnection &connection = fake.Connection();
        // Turns the plain names of a case into the expected text by the connection's own quoting.
        // A name without a full stop stays bare, and mysql.dual becomes mysql.`dual` only for the
        // MySQL family; for the others it is quoted like the rest.
        const auto quoted = [&](const QStringList &ssNames) {
            QStringList ss;
            for (const QString &sName : ssNames) {
                const qsizetype nDot = sName.indexOf(u'.');
                if (nDot < 0)
                    ss << sName;
                else if (c.Family == dvfMySQL && sName == QLatin1String("mysql.dual"))
                    ss << QStringLiteral("mysql.`dual`");
                else
                    ss << connection.SafedFullObjectName(sName.left(nDot), sName.mid(nDot + 1));
            }
            return ss;
        };
        EXPECT_EQ(ObjectNames(list.get(), &connection, qbkTables), quoted(c.ssTables));
        EXPECT_EQ(ObjectNames(list.get(), &connection, qbkViews), quoted(c.ssViews));
        EXPECT_EQ(ObjectNames(list.get(), &connection, qbkSynonyms), c.ssSynonyms);
    }

    // A document's names: each part in double quotes; synonyms plain.
    const QStringList ssDocumentTables = ObjectNames(list.get(), nullptr, qbkTables);
    EXPECT_TRUE(ssDocumentTables.contains(QStringLiteral("\"HR\".\"EMP\"")));
    EXPECT_TRUE(ssDocumentTables.contains(QStringLiteral("\"mysql\".\"dual\"")));
    EXPECT_TRUE(ssDocumentTables.contains(QStringLiteral("LOOSE")));
    EXPECT_FALSE(ssDocumentTables.contains(QStringLiteral("\"dbo\".\"spt_monitor\"")));
    EXPECT_EQ(ObjectNames(list.get(), nullptr, qbkSynonyms), (QStringList { QStringLiteral("HR.SYN"), QStringLiteral("SYS.SYN") }));
    // A null list gives no names instead of failing.
    EXPECT_TRUE(ObjectNames(nullptr, nullptr, qbkTables).isEmpty());
}

TEST(QueryBuilderCatalog, DocumentEntitiesSplitAtTheirFirstFullStop)
{
    TERDocument document;
    document.Add(std::make_unique<TEREntity>(&document, QStringLiteral("HR.EMP"), QString()));
    document.Add(std::make_unique<TEREntity>(&document, QStringLiteral("EMP"), QString()));
    document.Add(std::make_unique<TERView>(&document, QStringLiteral("A.B.V"), QString()));
    const std::unique_ptr<TTableList> list = CreateDocumentTableList(document);
    // Tables and views share one list, so the count is 3. The test stops here on a wrong count,
    // because the next lines read index 2.
    ASSERT_EQ(list->Count(), 3);
    // "A.B.V" splits into schema A and table B.V. The second full stop stays inside the table
    // name, so the quoted form below is "A"."B.V" with two parts, not three.
    EXPECT_EQ(list->GetTableInfo(2)->SchemaName, QStringLiteral("A"));
    EXPECT_EQ(list->GetTableInfo(2)->TableName, QStringLiteral("B.V"));
    EXPECT_EQ(ObjectNames(list.get(), nullptr, qbkTables),
        (QStringList { QStringLiteral("\"HR\".\"EMP\""), QStringLiteral("EMP") }));
    EXPECT_EQ(ObjectNames(list.get(), nullptr, qbkViews), QStringList { QStringLiteral("\"A\".\"B.V\"") });
}

TEST(QueryBuilderCatalog, CurrentSchemaOnlyAsksForThatSchema)
{
    TSchemaVendorOp vendor;
    TFakeVendorConnection fake(&vendor);
    fake.Server().ssSchemas = QStringList { QStringLiteral("scott"), QStringLiteral("other") };
    EXPECT_EQ(CreateConnectionTableList(fake.Connection(), true)->Count(), 1);
    // The cached list is dropped so that the second request reaches the vendor and is noted there
    // as well.
    fake.Connection().ClearTableListCache();
    CreateConnectionTableList(fake.Connection(), false);
    // With true the vendor is asked for "scott", the session's current schema; with false it gets
    // an empty schema name.
    EXPECT_EQ(vendor.ssAsked, (QStringList { QStringLiteral("scott"), QString() }));
}

TEST(QueryBuilderCatalog, FormatOptionsTakeTheUsersLayoutAndTheConnectionsQuotes)
{
    TKqOption option;
    option.SqlFormatLineFeedPos = 80;
    option.SqlFormatParenthesesLineFeedPos = 30;
    option.SqlFormatCaseKeyword = sfcUpperCase;
    option.SqlFormatCaseIdentifier = sfcLowerCase;
    // The comma and AND/OR get opposite places, so mixing up the two settings would fail the
    // checks below. The second set turns both round.
    option.SqlFormatCommmaPosition = scpAfter;
    option.SqlFormatAndOrPosition = scpBefore;
    option.SqlFormatChangeCommaComment = true;
    option.SqlFormatIndentTabChar = false;
    option.SqlFormatIndentWidth = 2;
    option.SqlFormatLineCommentPosition = 41;
    option.SqlFormatLineCommentIndependentLine = true;
    option.SqlFormatSelectDoubleIndent = true;
    // Switches the builder never follows.
    option.SqlFormatAlignColumn = true;
    option.SqlFormatCommentAfterNoSpace = true;
    option.SqlFormatBlockCommentIndependentLine = true;
    option.SqlFormatIndependentSemicolon = true;
    option.SqlFormatJoinOnLineEnd = true;

    TSqlFormatOptions o = FormatOptions(option, nullptr);
    EXPECT_EQ(o.m_nLineLength, 80);
    EXPECT_EQ(o.m_nGroupLength, 30);
    EXPECT_EQ(o.m_CaseKeyword, slcUpperCase);
    EXPECT_EQ(o.m_CaseIdentifier, slcLowerCase);
    EXPECT_TRUE(o.m_bCommaAfter);
    EXPECT_FALSE(o.m_bAndOrAfter);
    EXPECT_TRUE(o.m_bMoveCommaAcrossComment);
    EXPECT_FALSE(o.m_bIndentTab);
    EXPECT_EQ(o.m_nIndentWidth, 2);
    EXPECT_EQ(o.m_nLineCommentColumn, 41);
    EXPECT_TRUE(o.m_bSelectDoubleIndent);
    // Joined by ||, so a single switch that is on makes the check fail, although each matching
    // user setting above is on.
    EXPECT_FALSE(o.m_bAlignColumn || o.m_bNoSpaceAfterComment || o.m_bBlockCommentOwnLine || o.m_bSemicolonOwnLine
        || o.m_bJoinOnLineEnd || o.m_QuoteRules.bBackSlashEscape);
    // Without a connection there is no quote character to follow, and double quotes are used.
    EXPECT_EQ(o.m_QuoteKind, sqkDoubleQuote);

    // The other set: unknown case values give none, tabs on, AND/OR after.
    option.SqlFormatCaseKeyword = TSqlFormatCase(7);
    option.SqlFormatCaseIdentifier = sfcNoproc;
    option.SqlFormatCommmaPosition = scpBefore;
    option.SqlFormatAndOrPosition = scpAfter;
    option.SqlFormatIndentTabChar = true;
    o = FormatOptions(option, nullptr);
    EXPECT_EQ(o.m_CaseKeyword, slcNoproc);
    EXPECT_EQ(o.m_CaseIdentifier, slcNoproc);
    EXPECT_FALSE(o.m_bCommaAfter);
    EXPECT_TRUE(o.m_bAndOrAfter);
    EXPECT_TRUE(o.m_bIndentTab);

    TFakeVendorConnection fake;
    // The opening quote character alone picks the kind. A blank, as from a connection without a
    // quote character, falls back to double quotes, the same as having no connection.
    const std::pair<const char *, TSqlQuoteKind> quotes[]
        = { { "[", sqkBracket }, { "`", sqkBackQuote }, { "\"", sqkDoubleQuote }, { " ", sqkDoubleQuote } };
    for (const auto &[pQuote, Kind] : quotes) {
        fake.Connection().SetQuoteCharStart(QString::fromLatin1(pQuote));
        EXPECT_EQ(FormatOptions(option, &fake.Connection()).m_QuoteKind, Kind) << pQuote;
    }
}
