/*
 * Checks how a schema node builds its folders from catalog lists, how a name filter narrows them,
 * and how a table node opens, all without a database. TCannedConnection answers the catalog calls
 * from functions that a test replaces before opening the node, and the recording host notes the
 * work asked of it. Opening runs from TSqlExItemSC through these lists into the tree, which
 * Outline then turns into text lines for comparison. The filter's matching rules are tested on
 * their own, without a tree.
 */
#include "shell/SqlExItem.h"

#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "shell/DBTreeImages.h"
#include "shell/SchemaFilter.h"

#include "DatabaseTreeFixture.h"
#include "support/QtPrinters.h"

namespace {

// A connection whose catalog answers are laid down by the test.
class TCannedConnection : public TKqExConnection
{
public:
    TCannedConnection() { SetVendorOp(&m_Vendor); }

    // Functions and not stored lists, because each call has to hand over a new list that the
    // caller then owns. The defaults give empty lists, not null ones.
    std::function<std::unique_ptr<TTableList>()> Tables = [] { return std::make_unique<TTableList>(); };
    std::function<std::unique_ptr<TProcList>()> Procs = [] { return std::make_unique<TProcList>(); };
    std::function<std::unique_ptr<TDBObjectList>()> Objects = [] { return std::make_unique<TDBObjectList>(); };
    // Comments by qualified name, such as S.ORDERS. They reach the nodes through
    // CreateTableLNameList.
    QMap<QString, QString> LNames;
    // Lets a test prove that a type was looked up once and not again.
    int nTableTypeCalls = 0;

    // The arguments are ignored in these overrides, so the answer is the same for any schema or
    // option, and leaving out system tables is up to the code under test.
    std::unique_ptr<TTableList> CreateTableList(const QString &, bool, bool) override { return Tables(); }
    std::unique_ptr<TProcList> CreateProcedureList(const QString &) override { return Procs(); }
    std::unique_ptr<TDBObjectList> CreateObjectList(const QString &) override { return Objects(); }
    std::unique_ptr<TCommentDictionary> CreateTableLNameList(const QString &, TDBCommentMode) override
    {
        auto list = std::make_unique<TCommentDictionary>();
        for (auto it = LNames.begin(); it != LNames.end(); ++it)
            list->Put(it.key(), it.value());
        return list;
    }
    QString GetTableType(const QString &) override
    {
        ++nTableTypeCalls;
        return QStringLiteral("VIEW");
    }
    // The same name as the node made by Schema(), which makes that node the current schema and
    // gives it the matching comment.
    QString GetCurrentSchema() override { return QStringLiteral("S"); }

private:
    TDBVendorOp m_Vendor;
};

// Nine entries, one or more for each folder and each reason to be left out or drawn differently.
// With system tables off, the table folder shows three: ORDERS, CUSTOMER and MEASURE.
std::unique_ptr<TTableList> SampleTables()
{
    auto list = std::make_unique<TTableList>();
    const auto add = [&](const char *pName, bool bView, bool bMView, bool bSynonym, bool bSystem, bool bValid) {
        const QString sName = QString::fromLatin1(pName);
        return list->AddTableInfo(QStringLiteral("S.") + sName, QStringLiteral("S"), sName, bView, bMView, bSynonym,
                                  bSystem, bValid);
    };
    add("ORDERS", false, false, false, false, true);
    // The last flag is false, so this table is expected with image 17 where the valid ORDERS has
    // 6.
    add("CUSTOMER", false, false, false, false, false);
    add("V_ORDERS", true, false, false, false, true);
    // Both view flags are set, yet the entry must appear among the materialized views alone: the
    // plain view folder counts 1, not 2.
    add("MV_SALES", true, true, false, false, true);
    add("SYN_X", false, false, true, false, true);
    add("SYS_T", false, false, false, true, true);
    const auto parent = add("MEASURE", false, false, false, false, true);
    // The child list has to be created before the loop can add names to it.
    parent->AssiginPartitionChildList();
    for (const char *pPart : { "MEASURE_2024", "MEASURE_2025" }) {
        *parent->PartitionChildList() << QStringLiteral("S.") + QString::fromLatin1(pPart);
        // Partitions are linked both ways: the parent lists their names and each one names its
        // parent. Having a parent is what keeps them out of the folder as tables of their own.
        add(pPart, false, false, false, false, true)->SetPartitionParentName(QStringLiteral("S.MEASURE"));
    }
    return list;
}

// Two routines carry a package prefix and one stands alone. The folder counts its direct children,
// PKG and ORDER_TOTAL, which makes 2 although there are three routines.
std::unique_ptr<TProcList> SampleProcs()
{
    auto list = std::make_unique<TProcList>();
    list->AddProcInfo(QStringLiteral("S.PKG.P1"), QStringLiteral("S"), QStringLiteral("PKG.P1"), QString(), ptProcedure,
                      true, QString(), QString());
    list->AddProcInfo(QStringLiteral("S.PKG.F1"), QStringLiteral("S"), QStringLiteral("PKG.F1"), QString(), ptFunction,
                      true, QString(), QString());
    // Has an overload id of 2, which shows up as the comment "(2)", and passes false where the
    // package routines pass true.
    list->AddProcInfo(QStringLiteral("S.ORDER_TOTAL"), QStringLiteral("S"), QStringLiteral("ORDER_TOTAL"),
                      QStringLiteral("2"), ptFunction, false, QString(), QString());
    return list;
}

// The children of a node as "text [image]", indented by level.
QStringList Outline(const TDBTreeNode *pNode, int nDepth = 0)
{
    QStringList ssLines;
    for (int i = 0; i < pNode->Count(); ++i) {
        const TDBTreeNode *pChild = pNode->Item(i);
        // Two spaces per level. A table in a folder of the schema is at depth 1 and gives "
        // ORDERS [6]".
        ssLines << QStringLiteral("%1%2 [%3]").arg(QString(nDepth * 2, QLatin1Char(' ')), pChild->Text()).arg(pChild->ImageIndex());
        // Children follow their parent directly, so the flat list keeps the order in which the
        // tree is drawn.
        ssLines << Outline(pChild, nDepth + 1);
    }
    return ssLines;
}

// Gives each test its own host and connection, so recorded calls and catalog answers start afresh.
class SqlExItemTest : public DatabaseTreeTest
{
protected:
    // A schema node "S" with its placeholder, as the database node makes it.
    TSqlExItemSC &Schema()
    {
        TDBTreeNode *pNode = m_Host.Model.Root()->AddChild(QStringLiteral("S"), kImgSchema);
        pNode->SetData(std::make_unique<TSqlExItemSC>(nullptr, &m_Host, QStringLiteral("db"), &m_Connection, QStringLiteral("S")));
        // The placeholder makes the unopened node expandable. Opening has to replace it, and the
        // expected outlines would show it if it stayed.
        pNode->AddChild(QStringLiteral("#dummy"));
        return *static_cast<TSqlExItemSC *>(pNode->Data());
    }

    TRecordingTreeHost m_Host;
    TCannedConnection m_Connection;
};

} // namespace

TEST(SchemaFilter, MatchesSubstringsOrExpressionsWithoutRegardToCase)
{
    struct TCase
    {
        const char *pFilter;
        const char *pName;
        bool bMatch;
    };
    // A filter is an expression when it both starts and ends with a slash. A lone "/" is therefore
    // a plain substring that finds "a/b" but not "ab", while "//" is an empty expression that
    // matches anything.
    const TCase cases[] = {
        { "", "ANYTHING", true },        { "ord", "CUSTOMER_ORDERS", true }, { "ORD", "items", false },
        { "/^ORD/", "orders", true },     { "/^ORD/", "CUSTOMER_ORDERS", false }, { "/", "a/b", true },
        { "/", "ab", false },              { "//", "x", true },                { "/\\d$/", "t1", true },
        { "/\\d$/", "tx", false },         { "/^o.*s$/", "ORDERS", true },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TSchemaFilter(QString::fromUtf8(c.pFilter)).Match(QString::fromUtf8(c.pName)), c.bMatch)
            << c.pFilter << " " << c.pName;
    // A broken expression is refused when the filter is constructed, before any name is matched.
    EXPECT_THROW(TSchemaFilter(QStringLiteral("/[a/")), EVelqError);
}

TEST_F(SqlExItemTest, SchemaFillsFoldersWithCountsAndSkipsPartitions)
{
    // The outline depends on these global options: the first brings in the SEQUENCE folder, the
    // second loads the comments, and the third hides SYS_T.
    GlobalOption().GenDBTreeShowOtherObjects = true;
    GlobalOption().GenDBTreeShowTableComment = true;
    GlobalOption().GenEnumSystemTable = false;
    m_Connection.Tables = SampleTables;
    m_Connection.Procs = SampleProcs;
    m_Connection.LNames.insert(QStringLiteral("S.ORDERS"), QStringLiteral("受注"));
    m_Connection.Objects = [] {
        auto list = std::make_unique<TDBObjectList>();
        list->AddObjectInfo(QStringLiteral("S.SEQ1"), QStringLiteral("S"), QStringLiteral("SEQ1"),
                            QStringLiteral("SEQUENCE"), QString());
        return list;
    };
    TSqlExItemSC &schema = Schema();
    ASSERT_TRUE(schema.Open());
    // All lists are fetched within one piece of catalog work, not one for each folder.
    EXPECT_EQ(m_Host.nCatalogWorks, 1);
    EXPECT_EQ(Outline(schema.GetTreeNode()),
              QStringList({ QStringLiteral("フィルタ [19]"), QStringLiteral("テーブル (3) [3]"),
                            QStringLiteral("  ORDERS [6]"), QStringLiteral("  CUSTOMER [17]"),
                            QStringLiteral("  MEASURE [22]"), QStringLiteral("ビュー (1) [4]"),
                            QStringLiteral("  V_ORDERS [6]"), QStringLiteral("マテリアライズドビュー (1) [5]"),
                            QStringLiteral("  MV_SALES [6]"), QStringLiteral("シノニム (1) [9]"),
                            QStringLiteral("  SYN_X [6]"), QStringLiteral("ストアドプロシージャ (2) [7]"),
                            QStringLiteral("  PKG [16]"), QStringLiteral("    P1 [8]"), QStringLiteral("    F1 [8]"),
                            QStringLiteral("  ORDER_TOTAL [18]"), QStringLiteral("SEQUENCE (1) [16]"),
                            QStringLiteral("  SEQ1 [16]") }));
    const TDBTreeNode *pTables = schema.GetTreeNode()->Item(1);
    const TSqlExItem *pOrders = pTables->Item(0)->Data();
    EXPECT_EQ(pOrders->ItemName(), QStringLiteral("S.ORDERS"));
    EXPECT_EQ(pOrders->GetComment(), QStringLiteral("受注"));
    EXPECT_NE(dynamic_cast<const TSqlExItemTB *>(pOrders), nullptr);
    // Index 5 follows from the fixed order: filter line, tables, views, materialized views,
    // synonyms, procedures.
    const TDBTreeNode *pProcs = schema.GetTreeNode()->Item(5);
    // Only the product whose packages are objects of their own gives the
    // package node data.
    EXPECT_EQ(pProcs->Item(0)->Data(), nullptr);
    auto *pTotal = dynamic_cast<TSqlExItemSP *>(pProcs->Item(1)->Data());
    ASSERT_NE(pTotal, nullptr);
    EXPECT_EQ(pTotal->GetComment(), QStringLiteral("(2)"));
    EXPECT_EQ(pTotal->OverloadId(), QStringLiteral("2"));
    EXPECT_EQ(pTotal->GetObjectType(), QStringLiteral("FUNCTION"));

    // A second expansion keeps what was built.
    ASSERT_TRUE(schema.Open());
    EXPECT_EQ(m_Host.nCatalogWorks, 1);
}

TEST_F(SqlExItemTest, FilterKeepsMatchingNamesAndReloadKeepsExpandedFolders)
{
    m_Connection.Tables = SampleTables;
    m_Connection.Procs = SampleProcs;
    TSqlExItemSC &schema = Schema();
    TDBTreeNode *pSchema = schema.GetTreeNode();
    ASSERT_TRUE(schema.Open());
    // The schema and two of its folders are opened and the view folder is left closed, so the
    // reload can be checked for both states.
    pSchema->Expand();
    pSchema->Item(1)->Expand();
    pSchema->Item(5)->Expand();

    // Setting the filter rebuilds the children at once; no further Open is needed.
    schema.SetFilter(QStringLiteral("/^ORD/"));
    EXPECT_EQ(schema.GetComment(), QStringLiteral("<カレントスキーマ> "));
    // The anchor lets ORDERS and ORDER_TOTAL through but not V_ORDERS. PKG goes as well, since
    // none of its routines match. Folders left empty stay, without a count.
    EXPECT_EQ(Outline(pSchema),
              QStringList({ QStringLiteral("フィルタ [19]"), QStringLiteral("テーブル (1) [3]"),
                            QStringLiteral("  ORDERS [6]"), QStringLiteral("ビュー [4]"),
                            QStringLiteral("マテリアライズドビュー [5]"), QStringLiteral("シノニム [9]"),
                            QStringLiteral("ストアドプロシージャ (1) [7]"), QStringLiteral("  ORDER_TOTAL [18]") }));
    EXPECT_TRUE(pSchema->Expanded());
    EXPECT_TRUE(pSchema->Item(1)->Expanded());
    EXPECT_FALSE(pSchema->Item(2)->Expanded());
    EXPECT_TRUE(pSchema->Item(5)->Expanded());
    EXPECT_EQ(m_Host.Model.Selected(), pSchema);

    // Nothing passes: the filter line and the five folders stay, uncounted.
    schema.SetFilter(QStringLiteral("nothing"));
    // Six is the filter line plus five folders. Other object kinds add none here, because the
    // default object list is empty.
    EXPECT_EQ(pSchema->Count(), 6);
    EXPECT_EQ(pSchema->Item(1)->Text(), QStringLiteral("テーブル"));

    // An invalid expression fails after the fixed nodes are made.
    EXPECT_THROW(schema.SetFilter(QStringLiteral("/(/")), EVelqError);
    EXPECT_EQ(pSchema->Count(), 6);
    EXPECT_EQ(pSchema->Item(0)->Text(), QStringLiteral("フィルタ"));
}

TEST_F(SqlExItemTest, TableNodeOpensUnlessTheConnectionIsBusy)
{
    TDBTreeNode *pNode = m_Host.Model.Root()->AddChild(QStringLiteral("T"), kImgTable);
    auto item = std::make_unique<TSqlExItemTB>(nullptr, &m_Host, QStringLiteral("db"), &m_Connection, QStringLiteral("S.T"));
    item->SetObjectType(QStringLiteral("UNKNOWN"));
    pNode->SetData(std::move(item));
    // Taken from the node, because the local pointer is empty after the move.
    TSqlExItem &table = *pNode->Data();

    {
        // The reservation lasts to the end of this block, so the connection counts as busy for the
        // first Open and is free for the later ones.
        const TKqBusyReservation busy = m_Connection.ReserveBusy();
        EXPECT_FALSE(table.Open());
    }
    EXPECT_TRUE(m_Host.Opened.isEmpty());
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("SQLが実行中のため、この処理を行うことができません。"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & MB_ICONMASK, MB_ICONEXCLAMATION);
    // The refusal comes before the type lookup, so a busy connection is not asked anything.
    EXPECT_EQ(m_Connection.nTableTypeCalls, 0);

    // The "UNKNOWN" type is asked for once, when first needed.
    EXPECT_TRUE(table.Open());
    EXPECT_TRUE(table.Open());
    // Both calls open the table with the looked-up VIEW in place of UNKNOWN, and the second takes
    // it from the item, which is why the counter stays at 1.
    EXPECT_EQ(m_Host.Opened, QStringList({ QStringLiteral("table S.T VIEW"), QStringLiteral("table S.T VIEW") }));
    EXPECT_EQ(m_Connection.nTableTypeCalls, 1);
}
