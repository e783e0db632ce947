/*
 * Tests how the text before a caret is scanned for the call or INSERT value list being typed, and
 * how the hint lines for it are built. Each case marks its caret with a bar; At removes it,
 * ScanFunctionHint finds the name and the opening parenthesis, and FunctionHintArgumentIndex
 * counts arguments from there. Columns stands in for the catalog when the scan needs the columns
 * of a table.
 */
#include "db/connection/SPParamList.h"
#include "sql/assist/FunctionHintScan.h"

#include <gtest/gtest.h>

namespace {

// The caret is where the "|" stands; it is taken out of the text.
struct TCaretText
{
    QString sText;
    // Zero-based: the number of characters before the caret.
    int nCaret;
};

TCaretText At(const QString &sMarked)
{
    // The text must hold a marker, and only the first one is taken out.
    const int nCaret = int(sMarked.indexOf(QLatin1Char('|')));
    return { QString(sMarked).remove(nCaret, 1), nCaret };
}

// Knows two spellings of one table; other names give no columns. C2 is in capitals so that the
// tests can tell a name taken from here from one typed in the statement.
TFunctionHintColumns Columns(const QString &sTable)
{
    if (sTable != QLatin1String("t") && sTable != QLatin1String("s.t"))
        return {};
    return { { QStringLiteral("c1"), QStringLiteral("integer") }, { QStringLiteral("C2"), QStringLiteral("text") } };
}

} // namespace

TEST(FunctionHintScan, FindsTheInnermostCallAndTheArgument)
{
    struct TCase
    {
        const char *pText;
        const char *pName;
        int nIndex;
    };
    // Commas in strings, comments and nested parentheses do not count. In the s.pkg.fn case only
    // the commas after 'a,b' and after (1, 2) do, giving index 2. An empty name means no hint: a
    // caret in a string, a plain parenthesis, or a call already closed.
    const TCase cases[] = {
        { "select fn(a, b|, c)", "fn", 1 },
        { "select fn(a, g(x|), c)", "g", 0 },
        { "select fn(a, g(x), c|)", "fn", 2 },
        { "select s.pkg.fn('a,b', (1, 2), |", "s.pkg.fn", 2 },
        { "select \"My Fn\"(1, |", "\"My Fn\"", 1 },
        { "select fn(a /* , */, -- ,\n b|)", "fn", 1 },
        { "select 'f(|'", "", 0 },
        { "select 1 + (2|)", "", 0 },
        { "select fn(1); select x|", "", 0 },
        { "select fn(1, 2) + |3", "", 0 },
        { "fn(|", "fn", 0 },
    };
    for (const TCase &c : cases) {
        const TCaretText t = At(QString::fromUtf8(c.pText));
        SCOPED_TRACE(c.pText);
        const TFunctionHintScan scan = ScanFunctionHint(t.sText, t.nCaret, int(t.sText.size()) + 1, {}, Columns);
        EXPECT_EQ(scan.sName, QString::fromUtf8(c.pName));
        if (!scan.sName.isEmpty()) {
            // Counting starts just past the opening parenthesis, a position that has a meaning
            // only when a name was found.
            EXPECT_EQ(FunctionHintArgumentIndex(t.sText, scan.nOpenPos + 1, t.nCaret, {}), c.nIndex);
        }
    }
}

TEST(FunctionHintScan, InsertValuesListTheColumns)
{
    struct TCase
    {
        const char *pText;
        QStringList ssColumns;
        int nIndex;
    };
    // With a column list the names keep the statement's spelling and get their type whatever the
    // case, so c2 finds C2. Without one the catalog's names are used. The unknown column nope
    // stays in the list without a type, which keeps the later positions aligned.
    const TCase cases[] = {
        { "INSERT INTO t (c1, c2) VALUES (1, |", { QStringLiteral("c1  integer"), QStringLiteral("c2  text") }, 1 },
        { "insert into s.t values (|", { QStringLiteral("c1  integer"), QStringLiteral("C2  text") }, 0 },
        { "insert into t (c1, nope) values ('a,b', |)", { QStringLiteral("c1  integer"), QStringLiteral("nope") }, 1 },
    };
    for (const TCase &c : cases) {
        const TCaretText t = At(QString::fromUtf8(c.pText));
        SCOPED_TRACE(c.pText);
        const TFunctionHintScan scan = ScanFunctionHint(t.sText, t.nCaret, int(t.sText.size()) + 1, {}, Columns);
        EXPECT_EQ(scan.sName, TFunctionHintScan::kInsertValues);
        EXPECT_EQ(scan.ssInsertColumns, c.ssColumns);
        EXPECT_EQ(FunctionHintArgumentIndex(t.sText, scan.nOpenPos + 1, t.nCaret, {}), c.nIndex);
    }
    // After the statement's end the columns are forgotten.
    const TCaretText t = At(QStringLiteral("insert into t values (1); select fn(|"));
    const TFunctionHintScan scan = ScanFunctionHint(t.sText, t.nCaret, int(t.sText.size()) + 1, {}, Columns);
    EXPECT_EQ(scan.sName, QStringLiteral("fn"));
    EXPECT_TRUE(scan.ssInsertColumns.isEmpty());
}

TEST(FunctionHintScan, DeclaredRoutinesAndParameterLines)
{
    // The call comes after both declarations, so the scan has to collect them on its way to the
    // caret.
    const TCaretText t = At(QStringLiteral(
        "create procedure add_item(p_id in number, p_name varchar2) is begin null; end;\n"
        "create function total return number is begin return 1; end;\n"
        "begin add_item(1, |"));
    const TFunctionHintScan scan = ScanFunctionHint(t.sText, t.nCaret, int(t.sText.size()) + 1, {}, Columns);
    EXPECT_EQ(scan.sName, QStringLiteral("add_item"));
    // The name is stored in upper case and the parameters as written. The function total has no
    // parameter list and leaves no entry.
    EXPECT_EQ(scan.ssDeclarations, QStringList { QStringLiteral("ADD_ITEM=p_id in number, p_name varchar2") });
    // The lookup ignores case and splits the stored parameters into one line each.
    EXPECT_EQ(DeclaredFunctionHintLines(scan.ssDeclarations, QStringLiteral("Add_Item")),
        (QStringList { QStringLiteral("p_id in number"), QStringLiteral("p_name varchar2") }));
    EXPECT_TRUE(DeclaredFunctionHintLines(scan.ssDeclarations, QStringLiteral("other")).isEmpty());

    TSPParamList params;
    // A return value is no argument, so five parameters give four lines.
    params.AddParamInfo(QStringLiteral("result"), ftInteger, QStringLiteral("integer"), pdReturnValue, false);
    params.AddParamInfo(QStringLiteral("a"), ftInteger, QStringLiteral("integer"), pdInput, false);
    params.AddParamInfo(QStringLiteral("b"), ftString, QStringLiteral("text"), pdOutput, false);
    params.AddParamInfo(QStringLiteral("c"), ftString, QStringLiteral("text"), pdInputOutput, true);
    params.AddParamInfo(QStringLiteral("d"), ftString, QStringLiteral("text"), pdUnknown, false);
    // An optional parameter is put in brackets. An unknown direction leaves its place empty, hence
    // the two spaces in the last line.
    EXPECT_EQ(FunctionHintLines(params),
        (QStringList { QStringLiteral("a in integer"), QStringLiteral("b out text"), QStringLiteral("[c in/out text]"),
            QStringLiteral("d  text") }));
}
