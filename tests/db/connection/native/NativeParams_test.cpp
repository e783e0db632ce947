/*
 * Checks that named markers in SQL text become numbered placeholders such as $1, while look-alikes
 * in quotes, comments, dollar-quoted bodies and casts stay as they are. Both tests go through one
 * helper that fixes the placeholder style and returns the rewritten text.
 */
#include "db/connection/native/NativeParams.h"

#include <gtest/gtest.h>

namespace {

QString Rewrite(const QString &sSql, const TKqExParameters *Params, bool bReuse, bool bDollar,
    std::vector<qsizetype> *pIndex = nullptr)
{
    const TNativeSqlText text = RewriteParamMarkers(
        sSql, Params, TSqlQuoteRules(false, bDollar), [](int n) { return QStringLiteral("$%1").arg(n + 1); }, bReuse);
    if (pIndex)
        *pIndex = text.lstParamIndex;
    return text.sSql;
}

TEST(NativeParams, RewritesOnlyRealMarkers)
{
    TKqExParameters params;
    params.AddParam(QStringLiteral("a"), ftInteger, 0, 1, pdInput);
    // Added as B but written :b in the cases, as a is also written :A, so names have to match
    // without regard to case.
    params.AddParam(QStringLiteral("B"), ftInteger, 0, 2, pdInput);
    struct Case
    {
        const char *sIn;
        const char *sOut;
    };
    const Case cases[] = {
        { "select :a, :b", "select $1, $2" },
        { "select ':a', \":a\", x::int, :b::text", "select ':a', \":a\", x::int, $1::text" },
        { "select 1 -- :a\n, :a /* :b */", "select 1 -- :a\n, $1 /* :b */" },
        { "select $$ :a $$, $q$:b$q$, :b", "select $$ :a $$, $q$:b$q$, $1" },
        { "begin x := :a; end", "begin x := $1; end" },
        { "select :a, :b, :A", "select $1, $2, $1" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rewrite(QString::fromUtf8(c.sIn), &params, true, true), QString::fromUtf8(c.sOut)) << c.sIn;

    std::vector<qsizetype> index;
    EXPECT_EQ(Rewrite(QStringLiteral(":b + :a + :b"), &params, false, false, &index), QStringLiteral("$1 + $2 + $3"));
    // Without reuse the second :b gets its own $3, so this list is what ties $1, $2 and $3 to
    // parameters 1, 0 and 1.
    EXPECT_EQ(index, (std::vector<qsizetype> { 1, 0, 1 }));
}

TEST(NativeParams, LeavesTextWithoutParametersAlone)
{
    TKqExParameters empty;
    const QString sSql = QStringLiteral("select :a, ':b'");
    EXPECT_EQ(Rewrite(sSql, nullptr, true, true), sSql);
    EXPECT_EQ(Rewrite(sSql, &empty, true, true), sSql);
    TKqExParameters params;
    params.AddParam(QStringLiteral("a"), ftInteger, 0, 1, pdInput);
    // Once the list holds a parameter, an unknown name raises instead of passing through.
    EXPECT_THROW(Rewrite(QStringLiteral("select :a, :zz"), &params, true, true), std::exception);
}

} // namespace
