/*
 * Checks how SQL text is cut into statement records under different dialects, run options,
 * separators and caret positions. Most tests go through Split, which runs SplitSqlStatements over
 * the whole text and flattens the records into strings, so that one comparison covers type,
 * keyword, offset, length and text. Tests that look at run modes, directives, CTE names, a
 * sub-range or the list left behind by an exception call SplitSqlStatements themselves and read
 * the records. The last two tests cover RemoveTrailingSlashLine and SeparateColonFromDigits, which
 * return text instead of records. The constant dialects are the only state the tests share here.
 */
#include "core/VelqError.h"
#include "sql/SqlSplitter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const TSqlDialect kOther;
const TSqlDialect kPostgres = TSqlDialect::ForFamily(spfPostgreSQL);
const TSqlDialect kSqlServer = TSqlDialect::ForFamily(spfSqlServer);
const TSqlDialect kOracle = TSqlDialect::ForFamily(spfOracle);
// The true turns on backslash escapes inside strings. kOther does without them, and the backslash
// test below runs both over the same text.
const TSqlDialect kMySql = TSqlDialect::ForFamily(spfOther, true);
const TSqlDialect kMongo = TSqlDialect::ForFamily(spfMongoDB);

// Callers name just the options that differ from these defaults. Designated initializers have to
// follow the declaration order, so moving a member breaks calls such as { .option = roCaretPos,
// .caret = 10 } at compile time.
struct TSplit
{
    TSqlDialect dialect = kOther;
    TSqlRunOption option = roAll;
    TMultiSqlSeparator separator = mssSemicolon;
    int caret = 1; // 1-based
    bool shift = false;
};

// A type outside the three listed becomes "?", which no expected line contains, so it fails the
// comparison instead of passing for another type.
const char *TypeName(TSqlType t)
{
    switch (t) {
    case stQuery:
        return "Q";
    case stExec:
        return "X";
    case stUnknownStatement:
        return "U";
    default:
        return "?";
    }
}

// One line per record: type, keyword, StartPos+Length and the text.
QStringList Split(const QString &text, const TSplit &o = {})
{
    TSqlDataList list;
    // The range is given as 1-based first and last positions, both included, so 1 to size() covers
    // the whole text.
    SplitSqlStatements(
        text, list, o.dialect, 1, int(text.size()), o.caret, rmNormalRun, o.option, o.separator, o.shift);
    QStringList lines;
    for (const auto &d : list) {
        // The SQL has to go in last: a later arg() call would take a "%1" inside it for a
        // placeholder.
        lines << QStringLiteral("%1 %2 @%3+%4 %5")
                     .arg(QLatin1String(TypeName(d->SqlType())), d->Statement())
                     .arg(d->StartPos())
                     .arg(d->Length())
                     .arg(d->Sql());
    }
    return lines;
}

} // namespace

TEST(SqlSplitter, CutsAtSemicolonsAndDescribesEachStatement)
{
    const QString text = QStringLiteral("select 1; select 2;");
    TSqlDataList list;
    // rmExplain differs from the rmNormalRun that Split passes, so the RunMode check below shows
    // that the argument reaches the record.
    SplitSqlStatements(text, list, kOther, 1, int(text.size()), 1, rmExplain, roAll, mssSemicolon, false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Sql(), QStringLiteral("select 1"));
    EXPECT_EQ(list[0]->Statement(), QStringLiteral("SELECT"));
    EXPECT_EQ(list[0]->SqlType(), stQuery);
    EXPECT_EQ(list[0]->StartPos(), 0);
    EXPECT_EQ(list[0]->Length(), 8);
    EXPECT_EQ(list[0]->RunMode(), rmExplain);
    EXPECT_EQ(list[1]->Sql(), QStringLiteral("select 2"));
    // StartPos is a 0-based offset although range and caret are 1-based: the second statement
    // begins at character 11, offset 10. The semicolon at offset 8 and the blank at 9 belong to
    // neither record.
    EXPECT_EQ(list[1]->StartPos(), 10);
    EXPECT_EQ(list[1]->Length(), 8);

    // Quoted text, names and comments never cut; doubled quotes stay inside.
    EXPECT_EQ(Split(QStringLiteral("select 'a;''b', \"c;\", `d;` /* ; */ -- ;\nfrom t;\n\n  update t set a = 1")),
        (QStringList { "Q SELECT @0+46 select 'a;''b', \"c;\", `d;` /* ; */ -- ;\nfrom t",
            "X UPDATE @51+18 update t set a = 1" }));
}

TEST(SqlSplitter, PicksStatementsByRunOptionAndCaret)
{
    const QString text = QStringLiteral("select 1; select 2; select 3");
    // The caret right after a semicolon counts for the statement it ends.
    EXPECT_EQ(Split(text, { .option = roCaretPos, .caret = 10 }), QStringList { "Q SELECT @0+8 select 1" });
    // Caret 13 is offset 12, inside the second statement, which takes offsets 10 to 17. roCaretPos
    // picks that statement alone, roCaretAfter picks it and those that follow.
    EXPECT_EQ(Split(text, { .option = roCaretPos, .caret = 13 }), QStringList { "Q SELECT @10+8 select 2" });
    EXPECT_EQ(Split(text, { .option = roCaretAfter, .caret = 13 }),
        (QStringList { "Q SELECT @10+8 select 2", "Q SELECT @20+8 select 3" }));
    // A sub-range keeps editor offsets.
    TSqlDataList list;
    // Characters 10 to 18 are a blank and "select 2"; 18 is an end position, for as a length it
    // would reach into the third statement. StartPos stays 10, counted from the start of the whole
    // text and not of the range.
    SplitSqlStatements(text, list, kOther, 10, 18, 1, rmNormalRun, roAll, mssSemicolon, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Sql(), QStringLiteral("select 2"));
    EXPECT_EQ(list[0]->StartPos(), 10);
}

TEST(SqlSplitter, ProcedureDdlRunsTheRangeAsOneStatement)
{
    // The semicolons in the body do not cut under roProcedureDDL. The text has 41 characters and
    // Length counts them all, although Sql() drops the last line feed.
    const QString text = QStringLiteral("create procedure p as begin x; y; end;\n/\n");
    EXPECT_EQ(Split(text, { .option = roProcedureDDL }),
        QStringList { "X CREATE @0+41 create procedure p as begin x; y; end;\n/" });
    // For Oracle the slash line is taken off and the text ends in CR LF, the form
    // RemoveTrailingSlashLine also gives. Length still measures the source range, so it need not
    // equal the size of Sql().
    EXPECT_EQ(Split(text, { .dialect = kOracle, .option = roProcedureDDL }),
        QStringList { "X CREATE @0+41 create procedure p as begin x; y; end;\r\n" });
    // With the slash separator only the final slash line ends it.
    EXPECT_EQ(Split(QStringLiteral("begin\n x;\n/\n y;\n/"), { .option = roProcedureDDL, .separator = mssSlash }),
        QStringList { "X BEGIN @0+16 begin\n x;\n/\n y;" });
}

TEST(SqlSplitter, CutsAtSlashAndGoLines)
{
    // A slash cuts only when it stands on its line with nothing but blanks, so "4 / 2" stays
    // whole. Length 10 includes the line feed before the slash line, which Sql() leaves out; the
    // second record starts at 16, after the 6 characters of that slash line.
    EXPECT_EQ(Split(QStringLiteral("select 1;\n  /  \nselect 4 / 2\n/\n"), { .separator = mssSlash }),
        (QStringList { "Q SELECT @0+10 select 1;", "Q SELECT @16+13 select 4 / 2" }));
    // GO is found in either letter case and with blanks around it, but "GO x" is ordinary text.
    // The second record therefore spans three lines: 10 + 6 + 10 = 26 characters, CR LF pairs
    // included.
    EXPECT_EQ(Split(QStringLiteral("select 1\r\ngo\r\nselect 2\r\nGO x\r\nselect 3\r\n\tGo "), { .separator = mssGO }),
        (QStringList { "Q SELECT @0+10 select 1", "Q SELECT @14+26 select 2\r\nGO x\r\nselect 3" }));
    // A slash line inside a string is text.
    EXPECT_EQ(Split(QStringLiteral("select '\n/\n' from t"), { .separator = mssSlash }),
        QStringList { "Q SELECT @0+19 select '\n/\n' from t" });
}

TEST(SqlSplitter, CollectsDirectivesAndKeepsHints)
{
    TSqlDataList list;
    // A star right after the comment opening, or after a blank in "-- *", marks a directive. A
    // plus marks a hint, which must stay in the SQL, and a plain comment before the statement goes
    // into neither.
    const QString text = QStringLiteral("--*DATATITLE Orders\n/** CAPTIONS a,b */\n-- * X\r\n/* plain */ select * from "
                                        "orders;\n/*+ INDEX(t i) */ select * from t;\n--+ hint\nselect 1");
    SplitSqlStatements(text, list, kOracle, 1, int(text.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
    ASSERT_EQ(list.size(), 3u);
    // The directives of one statement are joined in source order. The block comment adds its own
    // CR LF, while the line comments keep what the source gave them, hence the mixed line ends.
    EXPECT_EQ(list[0]->Directives(), QStringLiteral("DATATITLE Orders\n CAPTIONS a,b \r\n X\r"));
    EXPECT_EQ(list[0]->StartPos(), text.indexOf(QStringLiteral("select")));
    EXPECT_EQ(list[0]->Sql(), QStringLiteral("select * from orders"));
    // The hint is part of the statement text, yet the keyword and type are read from the word
    // after it.
    EXPECT_EQ(list[1]->Sql(), QStringLiteral("/*+ INDEX(t i) */ select * from t"));
    EXPECT_EQ(list[1]->SqlType(), stQuery);
    EXPECT_EQ(list[1]->Statement(), QStringLiteral("SELECT"));
    EXPECT_TRUE(list[1]->Directives().isEmpty());
    EXPECT_EQ(list[2]->Sql(), QStringLiteral("--+ hint\nselect 1"));

    // Unclosed directive comments run to the end of the range; "/**/" is an empty one.
    list.clear();
    // The empty directive contributes only the CR LF that follows a block comment. The unclosed
    // one has no statement after it, so it makes no record and adds nothing to the first.
    const QString open = QStringLiteral("/**/select 1; /** TITLE");
    SplitSqlStatements(open, list, kOther, 1, int(open.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Directives(), QStringLiteral("\r\n"));
}

TEST(SqlSplitter, ClassifiesStatements)
{
    struct Case
    {
        const char16_t *text;
        TSplit options;
        const char *expected;
    };
    // After a WITH list the main verb decides the type, not the selects inside the parentheses.
    // RETURNING turns an insert into a query for PostgreSQL only outside parentheses, and OUTPUT
    // does so for SQL Server; in another dialect the same words change nothing. The shift flag
    // makes a query of what would otherwise be executed. Text that begins with a quoted or
    // non-ASCII name has no keyword and stays unknown.
    const Case cases[] = {
        { u"(select 1) union (select 2)", {}, "Q SELECT" },
        { u"values (1)", {}, "Q VALUES" },
        { u"show tables", {}, "Q SHOW" },
        { u"comment on table t is 'x'", {}, "X COMMENT" },
        { u"explain select 1", {}, "Q EXPLAIN" },
        { u"explain plan for select 1", { .dialect = kOracle }, "X EXPLAIN" },
        { u"call p()", {}, "X CALL" },
        { u"call p()", { .shift = true }, "Q CALL" },
        { u"insert into t values (1)", { .shift = true }, "Q INSERT" },
        { u"'text'", {}, "U " },
        { u"\"Schema\".\"proc\"", {}, "U " },
        { u"顧客", {}, "U " },
        { u"with a as (select 1) insert into t select * from a", {}, "X INSERT" },
        { u"with recursive r(n) as (select 1 union all select n + 1 from r) delete from t", {}, "X DELETE" },
        { u"insert into t values (1) returning id", { .dialect = kPostgres }, "Q INSERT" },
        { u"insert into t values ((select 1 returning)) ", { .dialect = kPostgres }, "X INSERT" },
        { u"insert into t values (1) returning id", { .dialect = kSqlServer }, "X INSERT" },
        { u"insert into t output inserted.id values (1)", { .dialect = kSqlServer }, "Q INSERT" },
        { u"delete from t output deleted.*", { .dialect = kSqlServer }, "Q DELETE" },
        { u"delete from t output deleted.*", { .dialect = kPostgres }, "X DELETE" },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QStringList records = Split(text, c.options);
        ASSERT_EQ(records.size(), 1) << text.toStdString();
        // The appended " @" closes the keyword, so an expected "Q SHOW" cannot match a longer word
        // that begins the same way.
        EXPECT_TRUE(records[0].startsWith(QLatin1String(c.expected) + u' ' + u'@'))
            << text.toStdString() << " -> " << records[0].toStdString();
    }
}

TEST(SqlSplitter, FindsCteNamesAndTheOneAtTheCaret)
{
    const QString text
        = QStringLiteral("with a as (select x as y from t), b (p, q) as (select 2, 3) select * from a, b as c");
    // Caret 12 is in the body of a and 50 in the body of b. Caret 80 is in the main select, just
    // behind its reference to b, and gives b as well; caret 1 touches no name. The column names p
    // and q and the alias c must not enter the list.
    for (const auto &[caret, alias] : { std::pair { 1, "" }, { 12, "a" }, { 50, "b" }, { 80, "b" } }) {
        TSqlDataList list;
        SplitSqlStatements(text, list, kOther, 1, int(text.size()), caret, rmRunCTE, roAll, mssSemicolon, false);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->SqlType(), stQuery);
        EXPECT_EQ(list[0]->Statement(), QStringLiteral("SELECT"));
        EXPECT_EQ(list[0]->WithSubqueryAliasList(), (QStringList { "a", "b" }));
        EXPECT_EQ(list[0]->WithSubqueryAlias(), QLatin1String(alias)) << caret;
    }
}

TEST(SqlSplitter, KeepsTheMergeTerminatorOnSqlServer)
{
    // SQL Server requires a semicolon at the end of MERGE, so the text keeps it there. Length
    // stays 60 in both dialects: it does not count the kept semicolon at offset 60.
    const QString text = QStringLiteral("merge into t using s on (t.a = s.a) when matched then delete;select 1;");
    EXPECT_EQ(Split(text, { .dialect = kSqlServer }),
        (QStringList { "X MERGE @0+60 merge into t using s on (t.a = s.a) when matched then delete;",
            "Q SELECT @61+8 select 1" }));
    EXPECT_EQ(Split(text, { .dialect = kPostgres }).first(),
        QStringLiteral("X MERGE @0+60 merge into t using s on (t.a = s.a) when matched then delete"));
}

TEST(SqlSplitter, KeepsPostgresDollarQuotedBodiesWhole)
{
    // The tags $$ and $x$ each open a body that runs to the same tag. The parameter $1 and the
    // name a$b$ must open none, or the semicolon after them would be swallowed.
    const QString text = QStringLiteral("create function f() returns int as $$ begin return 1; end $$ language "
                                        "plpgsql;\nselect $1, a$b$ from t; do $x$ begin; end $x$");
    EXPECT_EQ(Split(text, { .dialect = kPostgres }),
        (QStringList { "X CREATE @0+77 create function f() returns int as $$ begin return 1; end $$ language plpgsql",
            "Q SELECT @79+22 select $1, a$b$ from t", "X DO @103+21 do $x$ begin; end $x$" }));
    // Other products keep cutting at every semicolon outside their quotes.
    EXPECT_EQ(Split(text).size(), 5);
}

TEST(SqlSplitter, AppliesTheBackslashRuleOnlyWhenTheProductHasIt)
{
    const QString text = QStringLiteral("select 'a\\';b'; select 2");
    EXPECT_EQ(Split(text, { .dialect = kMySql }),
        (QStringList { "Q SELECT @0+14 select 'a\\';b'", "Q SELECT @16+8 select 2" }));
    // The count is 2 under both rules, so it proves little alone. Here the string ends after the
    // backslash, the cut comes at offset 11, and the quote after b opens a string that hides the
    // second semicolon. The first record tells the rules apart.
    EXPECT_EQ(Split(text).size(), 2);
    EXPECT_EQ(Split(text).first(), QStringLiteral("Q SELECT @0+11 select 'a\\'"));
}

TEST(SqlSplitter, StartsEachStatementWithoutTheKeywordOfTheOneBefore)
{
    // The quoted name has no keyword of its own, so a SELECT left over from the first record would
    // show up in the second.
    EXPECT_EQ(Split(QStringLiteral("select 1; \"x\"; (values (1))")),
        (QStringList { "Q SELECT @0+8 select 1", "U  @10+3 \"x\"", "Q VALUES @15+12 (values (1))" }));
}

TEST(SqlSplitter, RunsOnlyTheMongoCommandsItKnows)
{
    // The first command's keyword is 1, its only unquoted word, so its type Q cannot come from the
    // keyword. The unquoted insert gives both.
    EXPECT_EQ(
        Split(QStringLiteral("{\"find\": \"c\", \"filter\": {\"a\": 1}};{ insert: \"c\" }"), { .dialect = kMongo }),
        (QStringList { "Q 1 @0+33 {\"find\": \"c\", \"filter\": {\"a\": 1}}", "X INSERT @34+15 { insert: \"c\" }" }));

    // Each text starts with a valid find and fails on the second command: an unlisted command, a
    // line feed between the brace and the name, and shell syntax instead of a document.
    for (const char16_t *text : { u"{\"find\": \"c\"};\n{\"aggregate\": \"c\"}",
             u"{\"find\": \"c\"};{\n\"find\": \"c\"}", u"{\"find\": \"c\"}; db.c.find()" }) {
        TSqlDataList list;
        const QString s = QString::fromUtf16(text);
        try {
            SplitSqlStatements(s, list, kMongo, 1, int(s.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
            ADD_FAILURE() << "no error for " << s.toStdString();
        } catch (const EVelqError &e) {
            EXPECT_EQ(
                e.Message(), QStringLiteral("MongoDBのコマンドは find, insert, update, delete のみ実行可能です。"));
        }
        ASSERT_EQ(list.size(), 1u) << s.toStdString(); // what was cut before stays
        EXPECT_EQ(list[0]->SqlType(), stQuery);
    }
    EXPECT_FALSE(IsMongoDbQueryCommand(QStringLiteral("{\t\"Delete\": \"c\"}")));
}

TEST(SqlSplitter, RemovesATrailingSlashLine)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *expected;
    };
    // When a slash line is removed, the remaining line breaks all become CR LF, a lone CR or LF
    // included. Text without such a line comes back unchanged, as "a\n/x" shows by keeping its
    // bare LF.
    const Case cases[] = {
        { u"a\nb\r\n/", u"a\r\nb\r\n" },
        { u"a\r/  \n", u"a\r\n" },
        { u"a\n  / ", u"a\r\n" },
        { u"/", u"" },
        { u"a / b", u"a / b" },
        { u"a\n/x", u"a\n/x" },
        { u"", u"" },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(RemoveTrailingSlashLine(text), QString::fromUtf16(c.expected)) << text.toStdString();
    }
}

TEST(SqlSplitter, SeparatesColonsFromDigitsAndMapsEveryCharacter)
{
    const QString text = QStringLiteral("select :1, '12:30', a::int, x:2 -- :3\n :4 $$:5$$");
    TPositionMap map;
    // A blank goes in only between a colon and a digit outside quotes and comments. The second
    // quote rule covers dollar quotes, which is why ":5" stays as it is while ":4" is split.
    const QString out = SeparateColonFromDigits(text, &map, TSqlQuoteRules(false, true));
    EXPECT_EQ(out, QStringLiteral("select : 1, '12:30', a::int, x: 2 -- :3\n : 4 $$:5$$"));
    // The map is indexed by 1-based output position and holds 1-based source positions, so it has
    // one entry more than the output. Entry 0 belongs to no character, and the loop starts at 1.
    ASSERT_EQ(map.size(), out.size() + 1);
    EXPECT_EQ(map[0], 1);
    for (int k = 1; k < map.size(); ++k) {
        const int source = map[k];
        ASSERT_GE(source, 1);
        ASSERT_LE(source, text.size());
        // Every output character comes from its source character, or is the
        // blank inserted after a colon.
        if (out[k - 1] != text[source - 1]) {
            EXPECT_TRUE(out[k - 1] == u' ' && text[source - 1] == u':') << k;
        }
    }
    EXPECT_EQ(map[8], 8); // the colon
    EXPECT_EQ(map[9], 8); // and the blank inserted for it
    EXPECT_EQ(map[10], 9);
    // A colon at the very end has no next character to test, and the map may be null.
    EXPECT_EQ(SeparateColonFromDigits(QStringLiteral("a:"), nullptr, false), QStringLiteral("a:"));
}
