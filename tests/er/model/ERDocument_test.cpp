/*
 * Checks the core of the document: its starting values, the object list with its z-order, unit
 * conversion, database type names, page lookups and domain decoding. The list owns its objects,
 * and a removed one leaves a null slot until PackNullObjects runs, so counts and indexes hold
 * steady during removals. Names of pages and entities match without regard to case, while user
 * domain names do not.
 */
#include "core/ListErrors.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

#include <gtest/gtest.h>

namespace {

TEST(ERDocument, NewDocumentValues)
{
    TERDocument Doc;
    EXPECT_EQ(Doc.Pages().Count(), 1);
    EXPECT_EQ(Doc.Pages().Name(0), QStringLiteral("Main"));
    EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("Main"));
    EXPECT_EQ(Doc.GetCurrentPageInfo()->PaperSize(), psA3Landscape);
    EXPECT_EQ(Doc.GetCurrentPageInfo()->ViewMode, vmAttribute);
    EXPECT_EQ(Doc.Scale(), 100);
    EXPECT_EQ(Doc.DPI(), 96);
    EXPECT_EQ(Doc.FontName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(Doc.FontSize(), 9.0);
    EXPECT_TRUE(Doc.LogicalView());
    EXPECT_EQ(Doc.MaxEntityRowShow(), 1000);
    EXPECT_EQ(Doc.RDBMSType(), rtOracle);
    EXPECT_TRUE(Doc.RDBMSTypeName().isEmpty());
    EXPECT_EQ(Doc.Width_(), 2870);
    EXPECT_EQ(Doc.Height_(), 2000);
    EXPECT_EQ(Doc.DefaultIndexName(), QStringLiteral("%0:s_IX%1:d"));
    EXPECT_EQ(Doc.TextAntiAlies(), aaAntiAlias);
    EXPECT_TRUE(Doc.BugFixEntityWidth());
    EXPECT_EQ(Doc.Document(), &Doc);
    EXPECT_FALSE(Doc.Modified);
}

TEST(ERDocument, ZOrderFollowsTheListOrder)
{
    TERDocument Doc;
    TERObject *a = Doc.AddObj(std::make_unique<TERPageObject>(&Doc));
    TERObject *b = Doc.AddObj(std::make_unique<TERPageObject>(&Doc));
    TERObject *c = Doc.AddObj(std::make_unique<TERPageObject>(&Doc));
    // Each object added goes behind the last one, so numbers count down from -1.
    EXPECT_EQ(a->ZOrder, -1);
    EXPECT_EQ(b->ZOrder, -2);
    EXPECT_EQ(c->ZOrder, -3);
    // Inserting at the front puts the object above a's -1 and leaves it at the front of the
    // drawing order.
    TERObject *x = Doc.InsertObj(0, std::make_unique<TERPageObject>(&Doc));
    EXPECT_EQ(x->ZOrder, 1);
    // An insert between two objects numbers the whole list again, so five objects get 4 down to 0
    // and list order and z-order agree.
    TERObject *y = Doc.InsertObj(1, std::make_unique<TERPageObject>(&Doc));
    const TERObject *expected[] = {x, y, a, b, c};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Doc.GetObj(i), expected[i]);
        EXPECT_EQ(Doc.GetObj(i)->ZOrder, 4 - i);
    }
    // The upper value is one past the front object's 4, while the lower one is the last object's
    // own 0.
    EXPECT_EQ(Doc.MaxZOrder(), 5);
    EXPECT_EQ(Doc.MinZOrder(), 0);
    // An index equal to Count appends, and the new object gets one below the lowest, -1.
    TERObject *z = Doc.InsertObj(Doc.Count(), std::make_unique<TERPageObject>(&Doc));
    EXPECT_EQ(z->ZOrder, -1);

    TERObjectList List = Doc.CreateObjectList();
    // Sorting by load order first may disturb the sequence, so the result rests on SortZOrder,
    // which puts the highest number first.
    List.SortLoadOrder();
    List.SortZOrder();
    EXPECT_EQ(List.first(), x);
    EXPECT_EQ(List.last(), z);
}

TEST(ERDocument, SlotsAndBadIndexes)
{
    TERDocument Doc;
    TERObject *a = Doc.AddObj(std::make_unique<TERPageObject>(&Doc));
    TERObject *b = Doc.AddObj(std::make_unique<TERPageObject>(&Doc));
    // The bounds are not treated alike: -1 throws, but the index just past the end reads as null.
    // Deleting at that same index throws.
    EXPECT_THROW(Doc.GetObj(-1), EListError);
    EXPECT_EQ(Doc.GetObj(2), nullptr);
    EXPECT_THROW(Doc.DelAndFreeObj(2), EListError);
    EXPECT_EQ(Doc.Count(), 2);

    // DelObj gives ownership to the caller and keeps the slot as null, so Count stays 2.
    std::unique_ptr<TERObject> Taken = Doc.DelObj(a);
    EXPECT_EQ(Taken.get(), a);
    EXPECT_EQ(Doc.GetObj(0), nullptr);
    EXPECT_EQ(Doc.Count(), 2);
    // The list is now a, null, b. Packing drops the null and brings the count from 3 back to 2.
    Doc.InsertObj(0, std::move(Taken));
    Doc.PackNullObjects();
    EXPECT_EQ(Doc.Count(), 2);
    EXPECT_EQ(Doc.GetObj(0), a);

    // A freed object leaves the selection.
    Doc.SelectedObjects() = {a, b};
    Doc.DelAndFreeObj(b);
    // The selection holds plain pointers, so b must be taken out before it would dangle.
    EXPECT_EQ(Doc.SelectedObjects(), QList<TERObject *>{a});
    EXPECT_EQ(Doc.GetObj(2), nullptr);
    Doc.Clear();
    EXPECT_EQ(Doc.Count(), 0);
    EXPECT_TRUE(Doc.SelectedObjects().isEmpty());
}

TEST(ERDocument, CoordinatesAndFonts)
{
    TERDocument Doc;
    // There are 254 logical units to the inch and 96 pixels, so 2870 × 96 / 254 is about 1084.72.
    // L2P keeps the fraction, which lets P2L get back to exactly 2870.
    EXPECT_NEAR(Doc.L2P(2870), 1084.72, 0.01);
    EXPECT_EQ(Doc.P2L(Doc.L2P(2870)), 2870);
    EXPECT_EQ(Doc.L2P(254), 96);
    Doc.SetScale(150);
    // The font follows the scale: 9 points at 150 percent is 13.5.
    EXPECT_DOUBLE_EQ(Doc.CalcFontSize(), 13.5);
}

TEST(ERDocument, RDBMSTypeNames)
{
    // Loose spellings map to a type and are stored in a fixed form, for example "mysql 8" as
    // "MySQL" and the SQL Server label without its trailing mark. Unknown text gives rtOracle with
    // an empty stored name, so the name tells it apart from a real choice.
    const struct
    {
        const char *pszText;
        TRDBMSType Type;
        const char *pszStored;
    } cases[] = {
        {"Microsoft SQL Server 2016 ～", rtSQLServer2016, "Microsoft SQL Server 2016"},
        {"pgsql", rtPostgreSQL, "PostgreSQL"},
        {"ibm db2 for i", rtDB2, "IBM Db2"},
        {"MSSQL2005", rtSQLServer2005, "Microsoft SQL Server 2005"},
        {"mysql 8", rtMySQL, "MySQL"},
        {"Access", rtOracle, ""},
    };
    for (const auto &c : cases) {
        TERDocument Doc;
        Doc.SetRDBMSTypeName(QString::fromUtf8(c.pszText));
        EXPECT_EQ(Doc.RDBMSType(), c.Type) << c.pszText;
        EXPECT_EQ(Doc.RDBMSTypeName(), QString::fromUtf8(c.pszStored));
    }
    // This spelling differs from the "IBM Db2" stored by SetRDBMSTypeName, so the two strings
    // can't be compared directly.
    EXPECT_EQ(TERDocument::GetRDBMSTypeName(rtDB2), QStringLiteral("IBM DB2"));
    EXPECT_EQ(TERDocument::GetRDBMSTypeLabel(rtSQLServer2016), QStringLiteral("Microsoft SQL Server 2016 ～"));
    // A value outside the known types gives an empty name and no error.
    EXPECT_TRUE(TERDocument::GetRDBMSTypeName(static_cast<TRDBMSType>(9)).isEmpty());
    QStringList names;
    TERDocument::GetRDBMSTypeNames(names);
    EXPECT_EQ(names.size(), 8);
    EXPECT_EQ(names.last(), QStringLiteral("PostgreSQL"));
}

TEST(ERDocument, CurrentPageAndPageLookups)
{
    TERDocument Doc;
    Doc.SetCurrentPage(QStringLiteral("main"));
    // The page is found in another case, and the caller's spelling is kept instead of the page's
    // own. Code that compares it with page names must ignore case.
    EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("main"));
    try {
        Doc.SetCurrentPage(QStringLiteral("Nowhere"));
        // Reached only when nothing was thrown. A plain EXPECT_THROW couldn't check the message.
        ADD_FAILURE();
    } catch (const EERError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ページが見つかりません。 : Nowhere"));
    }
    // The failed change must leave the earlier page in place.
    EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("main"));
    // With one page, index 1 is already out of range and throws, unlike GetObj. An unknown name
    // throws EListError here but EERError in SetCurrentPage.
    EXPECT_THROW(Doc.GetPageInfo(1), EListError);
    EXPECT_THROW(Doc.GetPageInfo(QStringLiteral("Nowhere")), EListError);
    EXPECT_EQ(Doc.GetPageInfo(QStringLiteral("MAIN")), Doc.GetPageInfo(0));
}

TEST(ERDocument, DomainWrappers)
{
    TERDocument Doc;
    Doc.AddDomain(std::make_unique<TERDomain>(TERDomain{QStringLiteral("MONEY"), QString(), QStringLiteral("@DECIMAL(12,2)"), QString()}));
    EXPECT_EQ(Doc.DecodeUserDomain(QStringLiteral("*MONEY")), QStringLiteral("@DECIMAL(12,2)"));
    // User domains match by exact case, so "*money" is returned as it came.
    EXPECT_EQ(Doc.DecodeUserDomain(QStringLiteral("*money")), QStringLiteral("*money"));
    // Two steps are chained: *MONEY gives @DECIMAL(12,2), and the current database type, Oracle by
    // default, turns that into NUMBER(12,2). With PostgreSQL the same domain gives numeric(12,2).
    EXPECT_EQ(Doc.DecodeUserAndDefaultDomain(QStringLiteral("*MONEY")), QStringLiteral("NUMBER(12,2)"));
    Doc.SetRDBMSType(rtPostgreSQL);
    EXPECT_EQ(Doc.DecodeUserAndDefaultDomain(QStringLiteral("*MONEY")), QStringLiteral("numeric(12,2)"));
    // A default domain that isn't known passes through unchanged.
    EXPECT_EQ(Doc.DecodeUserAndDefaultDomain(QStringLiteral("@NOPE")), QStringLiteral("@NOPE"));
}

TEST(ERDocument, NewEntityNames)
{
    TERDocument Doc;
    Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("NEW_ENTITY1"), QString()));
    // The lower-case name still counts as taken, so the next entity without a PName gets number 3
    // and not 2.
    Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("new_entity2"), QString()));
    auto *Third = Doc.Add(std::make_unique<TEREntity>(&Doc, QString(), QStringLiteral("logical")));
    EXPECT_EQ(Third->PName(), QStringLiteral("NEW_ENTITY3"));
    EXPECT_EQ(Doc.SearchEntity(QStringLiteral("new_entity3")), Third);
    EXPECT_EQ(Doc.SearchEntity(QStringLiteral("none")), nullptr);
}

} // namespace
