/*
 * Checks which tables, procedures, schemas, parameters and snippets the engine offers for a caret
 * position, against a canned catalog. Most tests pass a text with '|' at the caret and compare the
 * codes, filtered by image index where only one kind matters. The engine loads a schema's objects
 * when a statement needs them and keeps them, so runs within one test share that cache and their
 * order counts; the engine's call records show what was loaded. TOwner serves the overload that
 * reads text, caret and match mode from an editor.
 */
#include "AssistTestSupport.h"
#include "CannedCodeAssist.h"
#include "sql/assist/SQLCodeAssist.h"

namespace {

// An owner standing for the editor: its text, caret and match mode.
class TOwner : public TCodeAssistOwner
{
public:
    QString sText;
    int nSelStart = 0;
    TCodeAssistMatchMode Mode = cammPrefixMatch;

    QString CodeAssistText() const override { return sText; }
    int CodeAssistSelStart() const override { return nSelStart; }
    TCodeAssistMatchMode MatchMode() const override { return Mode; }
};

class SQLCodeAssistTest : public AssistOptionsTest
{
protected:
    std::unique_ptr<TCodeListupList> Run(const QString &sText, TMatchMode mode = mmPrefixMatch)
    {
        return RunAssist(m_Engine, sText, mode);
    }

    // The default -2 takes the codes of all entries; -1 would not do, as it is a real image index
    // that snippets carry.
    QStringList RunCodes(const QString &sText, int nImageIdx = -2) { return Codes(*Run(sText), nImageIdx); }

    TCannedCodeAssist m_Engine;
};

TEST_F(SQLCodeAssistTest, NumberAndDotOfferNothingNotEvenSnippets)
{
    // The dot here belongs to the number 1., not to a qualifier, and the empty call record shows
    // that no schema was even loaded.
    EXPECT_TRUE(RunCodes("select 1.|").isEmpty());
    EXPECT_TRUE(m_Engine.EnumTableCalls.isEmpty());
}

TEST_F(SQLCodeAssistTest, BindParametersThenSnippets)
{
    const auto all = Run("select * from emp where id = :|");
    EXPECT_EQ(Codes(*all), QStringList({ "abc", "AbX", "other", "selall" }));
    EXPECT_EQ(all->Item(0).ImageIdx, 8);
    EXPECT_EQ(all->Item(0).Comment, "<Parameter>");
    const TCodeListupItem &snipet = all->Item(3);
    EXPECT_EQ(snipet.Comment, "<Snipet> All rows");
    EXPECT_EQ(snipet.ImageIdx, -1);
    EXPECT_EQ(snipet.InsertCode, "select * from");

    // Parameter names match without regard to case, so both ab and AB find abc and AbX, and @
    // works like the colon. The snippet selall stays although it does not start with ab.
    EXPECT_EQ(RunCodes("select * from emp where id = :ab|"), QStringList({ "abc", "AbX", "selall" }));
    EXPECT_EQ(RunCodes("select @AB|"), QStringList({ "abc", "AbX", "selall" }));
}

TEST_F(SQLCodeAssistTest, TablesViewsSynonymsAndSchemasWithoutQualifier)
{
    const auto list = Run("select * from |");
    const struct
    {
        const char *pszCode;
        const char *pszComment;
        int nImageIdx;
    } cases[] = {
        { "EMP", "<Table> Employees", 2 },
        { "EMP_V", "<View> ", 3 },
        { "EMP_MV", "<Materialized View> ", 3 },
        { "EMP_SYN", "<Synonym> ", 4 },
        { "CALC_TAX", "<Procedure>", 9 },
        { "PKG_UTIL", "<Procedure>", 9 },
        { "SALES", "<Schema>", 1 },
        { "PUBLIC", "<Schema>", 1 },
    };
    for (const auto &c : cases) {
        const TCodeListupItem *item = Find(*list, c.pszCode);
        ASSERT_NE(item, nullptr) << c.pszCode;
        EXPECT_EQ(item->Comment, c.pszComment) << c.pszCode;
        EXPECT_EQ(item->ImageIdx, c.nImageIdx) << c.pszCode;
    }
    // Objects of other schemas wait for their schema and a dot; the package
    // is offered once, by its name.
    for (const char *psz : { "ORDERS", "SHIP_ORDER", "FORMAT_DATE", "PUBLIC.EMP" })
        EXPECT_EQ(Find(*list, psz), nullptr) << psz;
}

TEST_F(SQLCodeAssistTest, QualifierInQuotesOrBracketsIsComparedUnquotedInCapitals)
{
    for (const char *psz : { "select * from sales.|", "select * from \"sales\".|", "select * from [Sales].|" }) {
        const auto list = Run(psz);
        EXPECT_EQ(Codes(*list), QStringList({ "ITEMS", "ORDERS", "PKG_SHIP.SEND", "SHIP_ORDER", "selall" })) << psz;
        EXPECT_EQ(Find(*list, "ORDERS")->Comment, "<Table> Orders");
    }
}

TEST_F(SQLCodeAssistTest, IdentifierCaseOption)
{
    // Quoted names keep their case under either option, since case is significant inside quotes.
    const struct
    {
        TSqlFormatCase Case;
        const char *pszIn;
        const char *pszOut;
    } cases[] = {
        { sfcLowerCase, "EMP_V", "emp_v" },
        { sfcLowerCase, "\"Emp\"", "\"Emp\"" },
        { sfcUpperCase, "Emp", "EMP" },
        { sfcUpperCase, "\"Emp\"", "\"Emp\"" },
        { sfcNoproc, "Emp", "Emp" },
        { sfcLowerCase, "", "" },
    };
    for (const auto &c : cases) {
        GlobalOption().SqlFormatCaseIdentifier = c.Case;
        EXPECT_EQ(TSQLCodeAssist::IdentConv(c.pszIn), c.pszOut) << c.pszIn;
    }
    GlobalOption().SqlFormatCaseIdentifier = sfcLowerCase;
    const QStringList tables = RunCodes("select * from e|", 2);
    EXPECT_EQ(tables, QStringList({ "emp" }));
}

TEST_F(SQLCodeAssistTest, TableOfferedByItsCommentInPrefixMode)
{
    const auto list = Run("select * from Depa|");
    EXPECT_NE(Find(*list, "BUMON"), nullptr);
    EXPECT_EQ(Find(*list, "EMP"), nullptr);
    EXPECT_NE(Find(*Run("select * from rtme|", mmPartialMatch), "BUMON"), nullptr);
}

TEST_F(SQLCodeAssistTest, ProceduresOnlyWithTheOptionAndSynonymsOnlyThen)
{
    // With the option off even the qualified util. gives no procedures, and the synonym list is
    // not created. The counter then reaches 1 with the first run that lists procedures.
    GlobalOption().SqlAssistEnumSP = false;
    EXPECT_TRUE(RunCodes("select |", 9).isEmpty());
    EXPECT_TRUE(RunCodes("select util.|", 9).isEmpty());
    EXPECT_EQ(m_Engine.nSynonymListCreated, 0);

    GlobalOption().SqlAssistEnumSP = true;
    EXPECT_EQ(RunCodes("select |", 9), QStringList({ "CALC_TAX", "PKG_UTIL" }));
    EXPECT_EQ(m_Engine.nSynonymListCreated, 1);
}

TEST_F(SQLCodeAssistTest, PackageMembersBySchemaAndPackageOrPackageAlone)
{
    // PKG_UTIL answers to its bare name, while PKG_SHIP needs its schema: pkg_ship. gives nothing
    // and sales.pkg_ship. gives SEND. After the dot a typed pa narrows the members to PARSE_DATE.
    const struct
    {
        const char *pszText;
        QStringList members;
    } cases[] = {
        { "select pkg_util.|", { "FORMAT_DATE", "PARSE_DATE" } },
        { "select pkg_util.pa|", { "PARSE_DATE" } },
        { "select public.pkg_util.|", { "FORMAT_DATE", "PARSE_DATE" } },
        { "select util.|", { "FORMAT_DATE", "PARSE_DATE" } },
        { "select sales.pkg_ship.|", { "SEND" } },
        { "select pkg_ship.|", {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunCodes(c.pszText, 9), c.members) << c.pszText;
}

TEST_F(SQLCodeAssistTest, SchemasLoadWhenNamedAnywhereInTheStatementOnce)
{
    RunCodes("select * from emp|");
    EXPECT_EQ(m_Engine.EnumTableCalls, QStringList({ "PUBLIC" }));
    // Naming a schema inside a string literal is enough to load it, here SALES. The next run names
    // it again without a second load, so three runs leave two calls.
    RunCodes("select * from emp where note = 'see sales'|");
    RunCodes("select * from sales.orders; select * from emp|");
    EXPECT_EQ(m_Engine.EnumTableCalls, QStringList({ "PUBLIC", "SALES" }));

    // Keys that sort close together (A_B, AB) are both found.
    RunCodes("select * from a_b.t1, ab.t2|");
    const TAssistNameList &tables = m_Engine.TalbeSortedList();
    for (const char *psz : { "A_B.T1", "AB.T2", "ab.t2", "EMP", "SALES.ITEMS" })
        EXPECT_GE(tables.IndexOf(psz), 0) << psz;

    // A cleared cache starts over, the entries taken out of it stay valid.
    const auto info = tables.Objects(tables.IndexOf("EMP"));
    // The shared pointer taken above keeps the EMP entry alive through the clear. Afterwards o
    // finds no table, because ORDERS belongs to SALES and only PUBLIC is loaded again, its second
    // call.
    m_Engine.CodeListCacheClear();
    EXPECT_EQ(RunCodes("select * from o|", 2), QStringList());
    EXPECT_EQ(m_Engine.EnumTableCalls.count("PUBLIC"), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<TTableInfo>(info)->TableName, "EMP");
}

TEST_F(SQLCodeAssistTest, FailingEnumerationReachesCallerAndIsRetried)
{
    m_Engine.FailingSchemas = { "SALES" };
    EXPECT_THROW(Run("select * from sales.|"), EVelqError);
    // The cache stays usable for what did load.
    EXPECT_EQ(RunCodes("select * from e|", 2), QStringList({ "EMP" }));
    m_Engine.FailingSchemas.clear();
    EXPECT_EQ(RunCodes("select * from sales.|", 2), QStringList({ "ITEMS", "ORDERS" }));
    // SALES is asked for twice because the failed load is not remembered as done; PUBLIC, once
    // loaded, is not read again.
    EXPECT_EQ(m_Engine.EnumTableCalls.count("SALES"), 2);
    EXPECT_EQ(m_Engine.EnumTableCalls.count("PUBLIC"), 1);
}

TEST_F(SQLCodeAssistTest, ReplaceDirectiveIsFollowedWithTheCaretKept)
{
    // The directive turns "sch" into SALES: the qualifier and the typed word
    // come from the rewritten text.
    EXPECT_EQ(RunCodes("/** REPLACE 'sch' 'SALES' */\nselect * from sch.|", 2), QStringList({ "ITEMS", "ORDERS" }));
    // In the query SALES is two characters longer than sch, so the caret must move with the
    // rewritten text for or to be read as the prefix.
    EXPECT_EQ(RunCodes("/** REPLACE 'sch' 'SALES' */\nselect * from sch.or|", 2), QStringList({ "ORDERS" }));
    // After a blank the last word is no prefix.
    EXPECT_EQ(RunCodes("--* REPLACE 'zz' 'x'\nselect * from e |", 2), QStringList({ "BUMON", "EMP" }));

    EXPECT_THROW(Run("/** REPLACE '(' 'x' R */\nselect * from e|"), EVelqError);
    EXPECT_EQ(RunCodes("select * from e|", 2), QStringList({ "EMP" }));
}

TEST_F(SQLCodeAssistTest, EditorFormMapsTheMatchMode)
{
    TOwner owner;
    owner.sText = "select * from mp";
    // 16 is the length of the text, so the caret stands after mp. The words are passed nearest
    // first, beginning with the prefix.
    owner.nSelStart = 16;
    owner.Mode = cammPartialMatch;
    TCodeListupList list;
    m_Engine.CodeListup(owner, list, "mp", { "mp", "from", "*", "select" });
    EXPECT_EQ(Codes(list, 2), QStringList({ "EMP" }));
    EXPECT_NE(Find(list, "EMP_SYN"), nullptr);

    owner.Mode = cammPrefixMatch;
    list.Clear();
    m_Engine.CodeListup(owner, list, "mp", { "mp", "from", "*", "select" });
    EXPECT_EQ(Find(list, "EMP"), nullptr);

    // A value outside the enumeration must be refused instead of being taken for one of the modes.
    // The message is compared too, hence the try block in place of EXPECT_THROW.
    owner.Mode = static_cast<TCodeAssistMatchMode>(7);
    try {
        m_Engine.CodeListup(owner, list, QString(), {});
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), "Not implements: TMatchMode");
    }
}

TEST_F(SQLCodeAssistTest, UnclosedQuotesCommentsAndParenthesesGiveCandidates)
{
    for (const char *psz : { "select 'abc|", "select * from emp /* x|", "select ((a, (b|", "select \"EMP|",
             "select $$ a|", "select [x|" }) {
        // The inner check is wrapped so that an exception is reported for its text and the loop
        // goes on with the next one.
        EXPECT_NO_THROW(EXPECT_TRUE(RunCodes(psz).contains("selall")) << psz);
    }
}

} // namespace
