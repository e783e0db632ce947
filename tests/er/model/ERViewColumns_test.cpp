/*
 * Checks how a TERView derives its columns from the SQL of its query, and how those columns are
 * laid out on a page. The fixture supplies tables for a star to expand to; its tests call the
 * parser directly or set the query and call UpdateAttribute. The last test loads a view from text,
 * lets Fit fill its attributes, and watches that the view level of the page is back in place after
 * layout, drawing and a failure.
 */
#include "support/ERRecordingGraphics.h"
#include "ERTestSupport.h"
#include "er/model/ERPage.h"
#include "er/model/ERView.h"

#include <gtest/gtest.h>

namespace {

using namespace ERTest;

class ERViewColumnsTest : public ::testing::Test
{
protected:
    ERViewColumnsTest()
    {
        // The column "my col" contains a blank, which shows that such names are quoted in the
        // parser's list and bare again in the attributes.
        AddEntity(Doc, "T1", {{"id", 0}, {"p"}, {"q"}});
        AddEntity(Doc, "T2", {{"id2", 0}, {"my col"}});
        AddEntity(Doc, "T", {{"only"}});
        View = Doc.Add(std::make_unique<TERView>(&Doc, QStringLiteral("V1"), QString()));
    }

    QString Parse(const QString &sSql, QStringList *ssLNames = nullptr) const
    {
        // Positions count from 1 and the end lies one past the last character: for "SELECT a", 8
        // characters long, the range is 1 to 9.
        return View->parseSqlColumns(sSql, 1, static_cast<int>(sSql.size()) + 1, ssLNames);
    }

    QStringList Names(bool bLogical) const
    {
        QStringList names;
        for (const TERAttribute *Attribute : View->Attributes())
            names.append(bLogical ? Attribute->LName : Attribute->PName);
        return names;
    }

    TERDocument Doc;
    TERView *View = nullptr;
};

TEST_F(ERViewColumnsTest, SelectListColumns)
{
    struct TCase
    {
        const char *pszSql;
        const char *pszColumns;
    };
    // An expression without an alias counts by a trailing name, so a + b gives b, while COUNT(*)
    // and bare literals give no column. Quoted names holding a blank, such as "a b", are left out.
    // A star takes the columns of the tables, derived tables or WITH queries in scope, and of a
    // UNION only the first SELECT counts.
    const TCase cases[] = {
        {"SELECT a, b AS x, t.c, COUNT(*) FROM T1", "a,x,c"},
        {"SELECT a + b FROM T1", "b"},
        {"SELECT 'lit' AS y, 'z', 1, 2.5 FROM T1", "y"},
        {"SELECT \"a b\", [c d], `e`, 名前 FROM T1", "e,名前"},
        {"SELECT * FROM T1 p, T2 q", "id,p,q,id2,\"my col\""},
        {"SELECT q.* FROM T1 p, T2 q", "id2,\"my col\""},
        {"select P.* from t1 p", "id,p,q"},
        {"SELECT a, * FROM X", "a,"},
        {"SELECT * FROM X", ""},
        // AS is reserved: the alias is the table itself.
        {"SELECT p.* FROM T1 AS p", ""},
        {"SELECT T1.* FROM T1 AS p", "id,p,q"},
        {"SELECT * FROM T1 JOIN T2 ON T1.id = T2.id2", "id,p,q,id2,\"my col\",id,p,q,id2,\"my col\""},
        {"SELECT d.* FROM (SELECT p, q FROM T1) d", "p,q"},
        {"WITH d AS (SELECT p, q FROM T1) SELECT d.*, x FROM T2", "p,q,x"},
        {"SELECT a FROM T1 UNION SELECT b FROM T2", "a"},
        {"SELECT a FROM T1 WHERE b = 1 ORDER BY c", "a"},
        {"(SELECT a, b FROM T1)", "a,b"},
        {"SELECT * FROM T", "only"},
        {"SELECT * FROM \"T1\" \"x y\"", "id,p,q"},
        {"SELECT {fn NOW()} AS n, m FROM T1", "n,m"},
        {"SELECT (SELECT MAX(p) FROM T1) AS m FROM T2", "m"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Parse(QString::fromUtf8(c.pszSql)), QString::fromUtf8(c.pszColumns)) << c.pszSql;
}

TEST_F(ERViewColumnsTest, MalformedSqlNeverFails)
{
    // Unclosed parentheses, strings, comments and names, and clauses cut short. Only the absence
    // of an exception is checked, not which columns come out.
    const char *const cases[] = {"SELECT a, (b FROM T1", "SELECT 'abc FROM T1", "SELECT a /* x FROM T1",
        "SELECT a -- x", "SELECT ((((", "(SELECT (SELECT a", "SELECT \"a FROM T1", "SELECT [a FROM", "{", "SELECT a.",
        "WITH d AS (SELECT", "WITH AS", "SELECT * FROM T1 \"", ")))", ""};
    for (const char *pszSql : cases) {
        QStringList ssLNames;
        EXPECT_NO_THROW(Parse(QString::fromUtf8(pszSql), &ssLNames)) << pszSql;
    }
    // Deeply nested derived tables end without exhausting the stack.
    const QString sDeep = QStringLiteral("SELECT * FROM ") + QStringLiteral("(SELECT * FROM ").repeated(5000);
    EXPECT_NO_THROW(Parse(sDeep));
    // The same view still parses a normal query after all the broken ones.
    EXPECT_EQ(Parse(QStringLiteral("SELECT a FROM T1"), nullptr), QStringLiteral("a"));
}

TEST_F(ERViewColumnsTest, LogicalNamesFromComments)
{
    struct TCase
    {
        const char *pszSql;
        QStringList comments;
    };
    // A comment names the column that ends just before it on the same line, even past the comma,
    // as in "a, -- Alpha". A comment on a line of its own, one standing before AS, or one that
    // spans two lines names nothing.
    const TCase cases[] = {
        {"SELECT a, -- Alpha\r\n b /* Beta */ , c FROM T1", {"a=Alpha", "b=Beta"}},
        {"SELECT a,\n-- own line\nb FROM T1", {}},
        {"SELECT a /* c */ AS x FROM T1", {}},
        {"SELECT a /* two\nlines */, b FROM T1", {}},
        {"SELECT a, b -- last\nFROM T1", {"b=last"}},
    };
    for (const TCase &c : cases) {
        QStringList ssLNames;
        Parse(QString::fromUtf8(c.pszSql), &ssLNames);
        EXPECT_EQ(ssLNames, c.comments) << c.pszSql;
    }

    View->Query = QStringLiteral("SELECT a, -- Alpha\r\n b /* Beta */ , c FROM T1");
    View->LNameByComment = true;
    // Changing Query or LNameByComment does not touch the attributes by itself; UpdateAttribute
    // has to follow each change.
    View->UpdateAttribute();
    EXPECT_EQ(Names(false), QStringList({"a", "b", "c"}));
    // The column c has no comment, so its logical name falls back to the physical one.
    EXPECT_EQ(Names(true), QStringList({"Alpha", "Beta", "c"}));
    View->LNameByComment = false;
    View->UpdateAttribute();
    EXPECT_EQ(Names(true), QStringList({"a", "b", "c"}));

    // A bare star over an unknown table leaves one empty name.
    View->Query = QStringLiteral("SELECT a, * FROM X");
    View->UpdateAttribute();
    // The parser's result "a," is split into a and an empty name, and the empty one is kept as an
    // attribute.
    EXPECT_EQ(Names(false), QStringList({"a", ""}));
    View->Query = QStringLiteral("SELECT * FROM T2");
    View->UpdateAttribute();
    EXPECT_EQ(Names(false), QStringList({"id2", "my col"}));
    View->Query.clear();
    View->UpdateAttribute();
    // An empty query removes the attributes left from the query before.
    EXPECT_EQ(View->AttributeCount(), 0);
}

// A surface whose text measuring fails, to break a layout half way.
class TFailingGraphics : public TERRecordingGraphics
{
public:
    double StringWidth(const QString &) const override { throw EVelqError(QStringLiteral("measure")); }
};

TEST(ERView, AttributesAtTheFirstFitAndTheLevelOfThePage)
{
    TERDocument Doc;
    // The 6 is read as the view level vmAttrLandPandType. In the Query line the doubled backslash
    // leaves a backslash and an n in the text; the reader turns them into a line break, which ends
    // the comment, so that 'x' AS y is still parsed.
    Doc.OpenDocument({QStringLiteral("[Manager]"), QStringLiteral("PageInfo=\"Main\",6,\"A3Landscape\",$FFFFFF"),
                         QStringLiteral("[Entity]"), QStringLiteral("PName=T1"),
                         QStringLiteral("Field=\"Ident\",\"id\",\"INT\",\"NOT NULL\",0,\"\",\"\",$FFFFFFFF,\"\""),
                         QStringLiteral("Position=\"Main\",100,100"), QStringLiteral("[View]"), QStringLiteral("PName=V1"),
                         QStringLiteral("Query=SELECT id, -- Ident\\n'x' AS y FROM T1"), QStringLiteral("LNameByComment=1"),
                         QStringLiteral("Position=\"Main\",1000,100")},
        QString());
    auto *View = dynamic_cast<TERView *>(Doc.SearchEntity(QStringLiteral("V1")));
    ASSERT_TRUE(View);
    // Loading does not parse the query; the attributes stay empty until the first Fit.
    EXPECT_EQ(View->AttributeCount(), 0);

    TERRecordingGraphics G;
    Doc.SetGraphics(&G);
    TERPage *Page = Doc.GetCurrentPageInfo();
    ASSERT_EQ(Page->ViewMode, vmAttrLandPandType);
    View->Fit();
    ASSERT_EQ(View->AttributeCount(), 2);
    EXPECT_EQ(View->GetAttribute(0)->LName, QStringLiteral("Ident"));
    EXPECT_EQ(View->GetAttribute(1)->PName, QStringLiteral("y"));
    // Laid out with aligned logical and physical columns, as vmAttrLandP.
    EXPECT_GT(View->DataTypeLeft(), 0);
    EXPECT_EQ(Page->ViewMode, vmAttrLandPandType);
    // Drops what Fit recorded, so the texts found below were written by Draw.
    G.Calls.clear();
    View->Draw(false, true, false);
    EXPECT_FALSE(G.Text(QStringLiteral("Ident")).sOp.isEmpty());
    // The physical name carries two leading blanks when it is drawn beside the logical one; below,
    // where names stand alone, it is drawn without them.
    EXPECT_FALSE(G.Text(QStringLiteral("  id")).sOp.isEmpty());
    EXPECT_EQ(Page->ViewMode, vmAttrLandPandType);

    // Without logical names from comments: names alone, as vmAttribute.
    View->LNameByComment = false;
    View->UpdateAttribute();
    G.Calls.clear();
    View->Fit();
    View->Draw(false, true, false);
    EXPECT_TRUE(G.Text(QStringLiteral("Ident")).sOp.isEmpty());
    EXPECT_TRUE(G.Text(QStringLiteral("  id")).sOp.isEmpty());
    EXPECT_FALSE(G.Text(QStringLiteral("id")).sOp.isEmpty());
    EXPECT_EQ(Page->ViewMode, vmAttrLandPandType);

    // The page's level comes back also when the layout fails.
    TFailingGraphics Failing;
    Doc.SetGraphics(&Failing);
    // The exception from measuring must pass through Fit to the caller, with the page's level
    // restored on the way.
    EXPECT_THROW(View->Fit(), EVelqError);
    EXPECT_EQ(Page->ViewMode, vmAttrLandPandType);
    // Doc was declared before both surfaces and is destroyed after them, so it must not keep a
    // pointer to either.
    Doc.SetGraphics(nullptr);
}

} // namespace
