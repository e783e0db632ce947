/*
 * Feeds small catalog snapshots and a table list built in memory to the reverse-engineering code
 * and checks the listings and diagrams that come out, so no database is needed. Two helpers make
 * tables and columns, and a third runs a snapshot through TERReverse into a new document that the
 * test then owns. The tests read that document back as flat strings, so one comparison covers
 * names, types, key positions, indexes and relationships together with their order. The layout
 * checks rely on a fixed random source.
 */
#include "db/connection/CommentDictionary.h"
#include "db/connection/TableList.h"
#include "er/generate/ERReverse.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// Listing filters and diagrams built from hand-made catalog snapshots.

namespace {

// pszKey holds the key columns separated by commas, such as "id,id2"; an empty string means no
// primary key.
TERCatalogTable Table(const char *pszSchema, const char *pszName, const char *pszKey,
    std::vector<TERCatalogColumn> Columns = {})
{
    TERCatalogTable t;
    t.SchemaName = QString::fromUtf8(pszSchema);
    t.ObjectName = QString::fromUtf8(pszName);
    t.PrimaryKey = QString::fromUtf8(pszKey);
    t.Columns = std::move(Columns);
    return t;
}

TERCatalogColumn Column(const char *pszName, const char *pszType = "int", bool bNotNull = false)
{
    TERCatalogColumn c;
    c.Name = QString::fromUtf8(pszName);
    c.DataType = QString::fromUtf8(pszType);
    c.NotNull = bNotNull;
    return c;
}

std::unique_ptr<TERDocument> Build(const TERCatalogSnapshot &Snapshot, TERReverseOptions Options = {})
{
    auto Doc = std::make_unique<TERDocument>();
    TERReverse Reverse;
    Reverse.Options = Options;
    // The source has to be replaced before Build runs: relationship bends draw on it, and the
    // constant 3 makes them repeatable, 300 in the expected values.
    Reverse.SetRandomSource([](int) { return 3; });
    Reverse.Build(Snapshot, *Doc);
    return Doc;
}

TEST(ERReverseTest, ListingFilters)
{
    TTableList List;
    List.AddTableInfo("public.m_user", "public", "m_user", false, false, false, false, true);
    List.AddTableInfo("public.M_ITEM", "public", "M_ITEM", false, false, false, false, true);
    List.AddTableInfo("public.orders", "public", "orders", false, false, false, false, true);
    List.AddTableInfo("public.v_sum", "public", "v_sum", true, false, false, false, true);
    List.AddTableInfo("Public.t9", "Public", "t9", false, false, false, false, true);
    TCommentDictionary LNames;
    // The letter x occurs in none of the five table names, so the later filter "x" can only find
    // public.orders through this logical name, and only when case is ignored.
    LNames.Put("public.orders", "受注 Xref");
    const TERListupOptions all;
    // A filter between slashes is a regular expression matched without regard to case:
    // "/^public\.M_/" also finds m_user. A lone slash, an empty pattern and an unclosed group list
    // nothing. The schema argument does respect case, so "public" leaves out Public.t9. Results
    // keep the order of the list.
    struct
    {
        const char *pszSchema;
        const char *pszFilter;
        QStringList Expected;
    } const cases[] = {
        {"", "", {"public.m_user", "public.M_ITEM", "public.orders", "public.v_sum", "Public.t9"}},
        {"", "/^public\\.M_/", {"public.m_user", "public.M_ITEM"}},
        {"", "/T\\d/", {"Public.t9"}},
        {"", "/", {}},
        {"", "//", {}},
        {"", "/(/", {}},
        {"", "x", {"public.orders"}},
        {"", "受注", {"public.orders"}},
        {"public", "", {"public.m_user", "public.M_ITEM", "public.orders", "public.v_sum"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ERListupTables(List, c.pszSchema, c.pszFilter, &LNames, all), c.Expected) << c.pszFilter;
    // With tables switched off only the view remains, and the logical names may be null.
    TERListupOptions viewsOnly;
    viewsOnly.bTable = false;
    EXPECT_EQ(ERListupTables(List, "", "", nullptr, viewsOnly), QStringList({"public.v_sum"}));
}

TEST(ERReverseTest, ColumnsKeysIndexesAndViews)
{
    TERCatalogSnapshot s;
    TERCatalogColumn large = Column("big", "(Largeint)");
    large.NDataType = ftLargeint;
    TERCatalogColumn text = Column("name", "(String)");
    text.NDataType = ftString;
    text.nSize = 20;
    TERCatalogColumn bcd = Column("amount", "(FMTBcd)");
    bcd.NDataType = ftFMTBcd;
    bcd.nSize = 12;
    // The key list says "id2" while the column is "ID2"; it must still become key column 1, so key
    // names are matched without regard to case.
    TERCatalogColumn key2 = Column("ID2", "int", true);
    key2.LName = "第二キー";
    // The NUL is added as a QChar because it would end a plain C string; it is expected back as a
    // space, "a b".
    key2.Comment = QStringLiteral("a") + QChar(0) + "b";
    s.Tables.push_back(Table("", "t", "id,id2", {Column("id", "int", true), key2, large, text, bcd}));
    // t_pk and t_same repeat the primary key's columns in the same order and are dropped. t_turned
    // has them as "id2,id", a different index, so it stays. The remaining ones come back as type 1
    // for unique, 2 for a unique constraint and 0 for plain.
    s.Tables.back().Indexes = {{"t_pk", true, true, false, "id,id2", "id,id2", ""},
        {"t_same", false, true, false, "id,id2", "id,id2", ""}, {"t_turned", false, true, false, "id2,id", "id2,id", ""},
        {"t_uc", false, true, true, "name", "name", ""}, {"t_ix", false, false, false, "name", "name desc", "opt"}};
    s.Tables.push_back(Table("", "empty", ""));
    TERCatalogTable with = Table("", "v_with", "");
    with.View = true;
    // The query itself contains "as" twice more, so the header must be cut at the first one,
    // leaving the text from "with a as" onwards.
    with.Source = "create view v_with as with a as (select 1 x) select * from a";
    s.Tables.push_back(with);
    TERCatalogTable odd = Table("", "v_odd", "");
    odd.View = true;
    odd.MaterializedView = true;
    // There is no create header to cut here, so the source must become the query unchanged.
    odd.Source = "values (1)";
    s.Tables.push_back(odd);
    auto Doc = Build(s);

    TEREntity *t = Doc->SearchEntity("t");
    ASSERT_TRUE(t);
    // The slots are name, logical name, type, key position, NOT NULL and comment. A column without
    // a logical name shows its own name, and -1 marks a column outside the key. Bracketed types
    // give way to sized ones where the field type allows: ftString with size 20 becomes
    // @VARCHAR(20), while "(Largeint)" stays as it is.
    QStringList attributes;
    for (const TERAttribute *a : t->Attributes())
        attributes.append(QStringLiteral("%1/%2/%3/%4/%5/%6").arg(a->PName, a->LName, a->DataType,
            QString::number(a->KeyIdx), a->NotNull ? "nn" : "", a->Comment));
    EXPECT_EQ(attributes, QStringList({"id/id/int/0/nn/", "ID2/第二キー/int/1/nn/a b", "big/big/(Largeint)/-1//",
                              "name/name/@VARCHAR(20)/-1//", "amount/amount/@CHAR(12)/-1//"}));
    QStringList indexes;
    for (int i = 0; i < t->IndexCount(); ++i)
        indexes.append(QStringLiteral("%1:%2:%3:%4").arg(t->GetIndexName(i), QString::number(t->GetIndex(i)->Type),
            t->GetIndexAttributes(i), t->GetIndexOption(i)));
    EXPECT_EQ(indexes, QStringList({"t_turned:1:id2,id:", "t_uc:2:name:", "t_ix:0:name desc:opt"}));
    EXPECT_FALSE(t->NoDDL);
    // A table that came without columns is kept in the diagram but excluded from the script.
    EXPECT_TRUE(Doc->SearchEntity("empty")->NoDDL);
    auto *v = dynamic_cast<TERView *>(Doc->SearchEntity("v_with"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Query, QStringLiteral("with a as (select 1 x) select * from a"));
    auto *m = dynamic_cast<TERView *>(Doc->SearchEntity("v_odd"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Query, QStringLiteral("values (1)"));
    EXPECT_TRUE(m->MaterializedView);
}

TEST(ERReverseTest, ForeignKeysSchemasAndLayout)
{
    TERCatalogSnapshot s;
    // boss refers to its own table and may be null, which gives rtZeroOne; a_id below is NOT NULL
    // and gives rtOne.
    s.Tables.push_back(Table("A", "T", "id", {Column("id", "int", true), Column("boss", "int")}));
    s.Tables.push_back(Table("B", "T", "id", {Column("id", "int", true), Column("a_id", "int", true)}));
    // The last two keys name C.GONE, which is not in the snapshot, once as the referring and once
    // as the referenced table; neither may produce a relationship.
    s.ForeignKeys = {{"A", "T", "id", "A", "T", "boss"}, {"A", "T", "id", "B", "T", "a_id"},
        {"A", "T", "id", "C", "GONE", "x"}, {"C", "GONE", "id", "A", "T", "boss"}};
    // Together with the two T tables this makes 99, one more than the 14 by 7 layout grid holds.
    for (int i = 0; i < 97; ++i)
        s.Tables.push_back(Table("", QByteArray("X" + QByteArray::number(i)).constData(), "", {Column("c")}));
    TERReverseOptions options;
    options.RelationFromFkColor = 0xAB;
    auto Doc = Build(s, options);

    QStringList relations;
    QList<std::vector<int>> bends;
    for (TERObject *Object : Doc->Objects()) {
        if (auto *r = dynamic_cast<TERRelation *>(Object)) {
            relations.append(QStringLiteral("%1(%2)-%3(%4)/%5/%6").arg(r->EntityPName1(), r->Attributes1,
                r->EntityPName2(), r->Attributes2, QString::number(r->RelationType1), QString::number(r->LineColor)));
            const TERRelationPosition *p = r->GetPosition(Doc->CurrentPage());
            bends.append({p->BarPos1, p->BarPos2, p->BarPos3});
        }
    }
    // The first T keeps the short name, the second its schema.
    EXPECT_EQ(relations, QStringList({QStringLiteral("T(id)-T(boss)/%1/171").arg(int(rtZeroOne)),
                             QStringLiteral("T(id)-B.T(a_id)/%1/171").arg(int(rtOne))}));
    // In the order of the relationships above: the self reference gets a fixed loop, the other one
    // the bends from the random source.
    EXPECT_EQ(bends, QList<std::vector<int>>({{7500, 2500, 9500}, {300, 300, 300}}));
    EXPECT_TRUE(Doc->SearchEntity("B.T"));

    // nTable must be the index of an entity, since the cast result is used at once.
    auto at = [&](int nTable) {
        const TERPosition *p = dynamic_cast<TEREntity *>(Doc->GetObj(nTable))->CurrentPosition();
        return QPoint(int(p->Left), int(p->Top));
    };
    // Columns are 300 apart and rows 400, starting at 50: table 13 is at 50 + 13 * 300 = 3950,
    // table 14 opens the second row, and table 98 starts again at the first place.
    EXPECT_EQ(at(13), QPoint(3950, 50));
    EXPECT_EQ(at(14), QPoint(50, 450));
    EXPECT_EQ(at(97), QPoint(3950, 2450));
    EXPECT_EQ(at(98), QPoint(50, 50));

    options.bUseSchema = true;
    auto Kept = Build(s, options);
    EXPECT_TRUE(Kept->SearchEntity("A.T"));
    EXPECT_TRUE(Kept->SearchEntity("B.T"));
}

} // namespace
