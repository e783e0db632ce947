/*
 * Writes entity definition workbooks from a small diagram, reads them back and checks titles,
 * cells, styles, links and progress. Each workbook test goes through the fixture's Write, which
 * saves to one fixed path in a temporary folder and records the progress steps, and then opens
 * sheets by a number starting at 1. Sheet 1 is the summary and sheet 2 the entity list; the domain
 * list is sheet 3 only when types are not decoded, so entity sheets start at 4 without decoding
 * and at 3 with it. The last test needs no workbook and checks the orders in which entities are
 * listed.
 */
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "er/model/ERTestSupport.h"
#include "er/model/ERView.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/XlsxReadBack.h"
#include "tablespec/EntityDefinitionWorkbook.h"
#include "tablespec/EntityListOrder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using velqtest::TXlsxReadBack;

QString Cell(const TXlsxReadBack &Sheet, const char *pRef)
{
    // A cell absent from the sheet reads as an empty string, so an empty result does not tell a
    // blank cell from a missing one.
    return Sheet.cells.value(QLatin1String(pRef)).sValue;
}

QString Column(const TXlsxReadBack &Sheet, char cColumn, int nFirstRow, int nCount)
{
    QStringList values;
    // Blank cells keep their place between the bars: rows 2 to 5 holding No., 1, nothing and 3
    // would give "No.|1||3".
    for (int r = nFirstRow; r < nFirstRow + nCount; ++r)
        values << Sheet.cells.value(QStringLiteral("%1%2").arg(QLatin1Char(cColumn)).arg(r)).sValue;
    return values.join(u'|');
}

// The column widths in whole points.
QString Points(const TXlsxReadBack &Sheet)
{
    QStringList points;
    // Each width is multiplied by 5.25 and rounded, so a stored width of 8 would read as 42
    // points.
    for (const double dWidth : Sheet.widths)
        points << QString::number(qRound(dWidth * 7 * 0.75));
    return points.join(u' ');
}

// A diagram with the cases the sheets tell apart: schema-qualified and
// dotted names, a slash and an over-long logical name, two entities of one
// logical name, a self-reference, a unique constraint, a view, a domain.
class EntityDefinitionWorkbookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.SetProjectName(QStringLiteral("販売"));
        doc.SetAuthor(QStringLiteral("hanako"));
        doc.SetComment(QStringLiteral("概要"));
        // The number is the place in the primary key, with -1 for none, and the flag means not
        // null. The entity sheet therefore shows "Yes (PK)" for ID, "(PK)" for CODE, "Yes" for
        // NAME and nothing for PRICE.
        TEREntity *orders = ERTest::AddEntity(
            doc, "SALES.ORDERS", { { "ID", 0, true }, { "CODE", 1 }, { "NAME", -1, true }, { "PRICE" } });
        orders->SetLName(QStringLiteral("受注/明細"));
        orders->Tag = QStringLiteral("t1");
        orders->Comment = QStringLiteral("注文");
        orders->GetAttribute(0)->LName = QStringLiteral("番号");
        orders->GetAttribute(3)->LName = QStringLiteral("価格");
        // The asterisk marks a reference to the domain MONEY. Without decoding, the text is
        // written as it stands.
        orders->GetAttribute(3)->DataType = QStringLiteral("*MONEY");
        orders->AddIndex(QStringLiteral("UQ_CODE"), 2, QStringLiteral("CODE"), QStringLiteral("opt"));
        // Split at the first dot only: the sheet shows schema A and physical name B.C.
        ERTest::AddEntity(doc, "A.B.C", { { "K", 0, true } })->SetLName(QStringLiteral("X"));
        // Differs from the title X by case alone, which still counts as a clash, so this sheet
        // becomes "x (2)".
        ERTest::AddEntity(doc, "X2")->SetLName(QStringLiteral("x"));
        // Forty characters, cut to the 31 that a sheet title may have.
        ERTest::AddEntity(doc, "LONG")->SetLName(QString(40, u'長'));
        ERTest::AddEntity(doc, "IT")->SetLName(QStringLiteral("it's"));
        auto *view = doc.Add(std::make_unique<TERView>(&doc, QStringLiteral("V"), QStringLiteral("ビュー")));
        // Mixes CRLF and LF on purpose; both must split the source, giving three numbered lines.
        view->Query = QStringLiteral("select ID\r\nfrom ORDERS\nwhere 1 = 1");
        // Both ends are the same entity, spelt in different case so that the sheet shows which end
        // a name came from. SALES.ORDERS with ID is the referenced end, and sales.orders with CODE
        // the referring one.
        ERTest::AddRelation(doc, "SALES.ORDERS", "sales.orders", "ID", "CODE")->RelationCaption
            = QStringLiteral("親");
        doc.AddDomain(std::make_unique<TERDomain>(
            TERDomain { QStringLiteral("MONEY"), QStringLiteral("AMOUNT"), QStringLiteral("@DECIMAL(12,2)"),
                QStringLiteral("金額") }));
    }

    QString Write(const QStringList &ssNames, bool bDecode = false)
    {
        const QString sFile = dir.filePath(QStringLiteral("book.xlsx"));
        // Cleared on each call, so a test that writes in a loop sees the steps of the latest
        // workbook only.
        progress.clear();
        // The clock passed in returns a fixed time, so the created date does not depend on when
        // the test runs. If the export throws, the path is not returned and the test has to build
        // it itself.
        OutputEntitySpecificationExcel(sFile, doc, bDecode, rtPostgreSQL, ssNames, doc.DomainList(), true, true,
            ecfWrapText, false, true, true,
            [this](int nPosition, int nMax) { progress << QStringLiteral("%1/%2").arg(nPosition).arg(nMax); },
            QStringLiteral("タグ"), &cancel, [] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0)); });
        return sFile;
    }

    TOptionRestorer options;
    TERDocument doc;
    QTemporaryDir dir;
    QStringList progress;
    std::atomic<bool> cancel { false };
};

TEST_F(EntityDefinitionWorkbookTest, SummaryListAndDomainSheets)
{
    // The lower-case name still finds SALES.ORDERS. MISSING is not in the diagram: it keeps its
    // row in the entity list, with a blank logical name, but gets no sheet.
    const QString sFile
        = Write({ QStringLiteral("sales.orders"), QStringLiteral("MISSING"), QStringLiteral("A.B.C") });
    // The maximum is the three fixed sheets plus the three requested names, 6. The unknown name
    // counts towards it but reports no step, so the run ends at 5/6.
    EXPECT_EQ(progress.join(u' '), QStringLiteral("0/6 1/6 2/6 3/6 4/6 5/6")) << "no step for the missing name";

    const TXlsxReadBack summary(sFile, 1);
    ASSERT_TRUE(summary.bOk);
    EXPECT_EQ(summary.sheetNames,
        (QStringList { "サマリ", "エンティティ一覧", "ドメイン一覧", "受注_明細", "X" }));
    EXPECT_EQ(Cell(summary, "A1"), QStringLiteral("エンティティ定義書　サマリ"));
    EXPECT_TRUE(summary.StyleOf(QStringLiteral("A1")).bBold && summary.StyleOf(QStringLiteral("A1")).bItalic);
    EXPECT_FALSE(summary.StyleOf(QStringLiteral("A1")).bWrap) << "the title never wraps";
    EXPECT_TRUE(summary.StyleOf(QStringLiteral("C2")).bWrap);
    EXPECT_EQ(summary.StyleOf(QStringLiteral("C2")).sFontName, QStringLiteral("游ゴシック"));
    EXPECT_EQ(QStringList({ Cell(summary, "B2"), Cell(summary, "C2"), Cell(summary, "B3"), Cell(summary, "B4"),
                  Cell(summary, "B5"), Cell(summary, "E2"), Cell(summary, "F2"), Cell(summary, "E3") }),
        (QStringList { "システム名", "販売", "サブシステム名", "備考", "概要", "作成者", "hanako", "作成日" }));
    // Only checked for being filled in; the entity sheet test compares its own date with this
    // cell.
    EXPECT_FALSE(Cell(summary, "F3").isEmpty());
    EXPECT_EQ(summary.merges, (QStringList { "C2:D2", "F2:G2", "C3:D3", "F3:G3", "B4:G4", "B5:G60" }));
    EXPECT_EQ(summary.StyleOf(QStringLiteral("B5")).sVertical, QStringLiteral("top"));
    // G60 is the far corner of the merged range B5:G60, so this shows that the frame is set on the
    // covered cells and not just on B5.
    EXPECT_EQ(summary.StyleOf(QStringLiteral("G60")).sBorders, QStringLiteral("thin,medium,thin,medium"));
    EXPECT_FALSE(summary.StyleOf(QStringLiteral("B2")).sFillColor.isEmpty()) << "labels in the heading colours";
    EXPECT_EQ(summary.sHeader, QStringLiteral("&Lエンティティ定義書&R&D"));
    EXPECT_EQ(summary.sFooter, QStringLiteral("&P/&N"));
    EXPECT_TRUE(summary.bFitToPage);
    EXPECT_EQ(summary.nFitToHeight, 0);
    EXPECT_EQ(summary.sCreator, QStringLiteral("hanako"));
    EXPECT_EQ(Points(summary), QStringLiteral("18 96 84 84 48 48 168"));

    const TXlsxReadBack list(sFile, 2);
    EXPECT_EQ(Column(list, 'A', 2, 4), QStringLiteral("No.|1|2|3"));
    EXPECT_EQ(Column(list, 'B', 2, 4), QStringLiteral("論理エンティティ名|受注/明細||X"));
    EXPECT_EQ(Column(list, 'C', 2, 4), QStringLiteral("物理エンティティ名|SALES.ORDERS|MISSING|A.B.C"));
    EXPECT_EQ(Column(list, 'E', 2, 4), QStringLiteral("タグ|t1||"));
    // The link has to use the sheet title, where the slash became an underscore, while the cell in
    // column B keeps the logical name with its slash.
    EXPECT_EQ(list.links.value(QStringLiteral("C3")), QStringLiteral("'受注_明細'!A1"));
    EXPECT_FALSE(list.links.contains(QStringLiteral("C4")));
    EXPECT_EQ(list.links.value(QStringLiteral("C5")), QStringLiteral("'X'!A1"));
    EXPECT_EQ(list.StyleOf(QStringLiteral("C3")).sFontColor, QStringLiteral("FF0000FF"));
    EXPECT_TRUE(list.StyleOf(QStringLiteral("C3")).bUnderline);
    EXPECT_EQ(list.StyleOf(QStringLiteral("E5")).sBorders, QStringLiteral("thin,medium,dashed,medium"));
    EXPECT_EQ(list.sHeader, QStringLiteral("エンティティ定義書    &D"));
    EXPECT_EQ(list.nFitToWidth, 1);
    EXPECT_EQ(Points(list), QStringLiteral("24 180 180 180 90"));

    const TXlsxReadBack domains(sFile, 3);
    EXPECT_EQ(Points(domains), QStringLiteral("24 120 120 180"));
    EXPECT_EQ(Points(TXlsxReadBack(sFile, 4)), QStringLiteral("18 120 120 120 120 120 120"));
    EXPECT_EQ(Column(domains, 'B', 2, 2), QStringLiteral("ドメイン名|MONEY"));
    EXPECT_EQ(Column(domains, 'C', 3, 1) + Column(domains, 'D', 3, 1), QStringLiteral("@DECIMAL(12,2)金額"));
}

TEST_F(EntityDefinitionWorkbookTest, EmptyListsGiveNoEntitySheet)
{
    const struct
    {
        bool bDecode;
        QStringList sheets;
        // Without decoding there are three fixed sheets and so a maximum of 3. Decoding drops the
        // domain list, which lowers it to 2. In both cases the last step reaches the maximum.
        const char *pProgress;
    } cases[] = {
        { false, { "サマリ", "エンティティ一覧", "ドメイン一覧" }, "0/3 1/3 2/3 3/3" },
        { true, { "サマリ", "エンティティ一覧" }, "0/2 1/2 2/2" },
    };
    for (const auto &c : cases) {
        // Sheet 2 is the entity list in both cases. Write runs here, before progress is read
        // below.
        const TXlsxReadBack book(Write({}, c.bDecode), 2);
        EXPECT_EQ(book.sheetNames, c.sheets) << c.bDecode;
        EXPECT_EQ(progress.join(u' '), QLatin1String(c.pProgress)) << c.bDecode;
        EXPECT_EQ(Column(book, 'A', 2, 2), QStringLiteral("No.|")) << "the heading row only";
    }
}

TEST_F(EntityDefinitionWorkbookTest, EntitySheets)
{
    // The order decides the sheet numbers used below: after the three fixed sheets, SALES.ORDERS
    // is 4, A.B.C is 5 and the view V is 8.
    const QStringList ssNames { QStringLiteral("SALES.ORDERS"), QStringLiteral("A.B.C"), QStringLiteral("X2"),
        QStringLiteral("LONG"), QStringLiteral("V"), QStringLiteral("IT") };
    const QString sFile = Write(ssNames);
    const TXlsxReadBack list(sFile, 2);
    EXPECT_EQ(list.sheetNames.mid(3),
        (QStringList { "受注_明細", "X", "x (2)", QString(31, u'長'), "ビュー", "it's" }));
    // One entry per requested name, for list rows 3 to 8. The null entry leaves the link of the
    // cut title unchecked. An apostrophe within a title is doubled in its link.
    const char *links[] = { "'受注_明細'!A1", "'X'!A1", "'x (2)'!A1", nullptr, "'ビュー'!A1", "'it''s'!A1" };
    for (int i = 0; i < 6; ++i) {
        if (!links[i])
            continue;
        EXPECT_EQ(list.links.value(QStringLiteral("C%1").arg(i + 3)), QString::fromUtf8(links[i])) << i;
    }

    const TXlsxReadBack orders(sFile, 4);
    EXPECT_EQ(Column(orders, 'C', 2, 5), QStringLiteral("販売||SALES|受注/明細|ORDERS"));
    // The placeholder is filled with the date cell of the summary, so the two sheets must agree
    // whatever the date format is.
    EXPECT_EQ(Column(orders, 'F', 2, 4), QStringLiteral("hanako|%1||t1").arg(Cell(TXlsxReadBack(sFile, 1), "F3")));
    EXPECT_EQ(Cell(orders, "E5"), QStringLiteral("タグ"));
    EXPECT_EQ(Cell(orders, "B8"), QStringLiteral("注文"));
    EXPECT_EQ(orders.sHeader, QStringLiteral("エンティティ定義書    &D"));
    EXPECT_EQ(Cell(orders, "A12"), QStringLiteral("カラム情報"));
    EXPECT_EQ(Column(orders, 'C', 13, 5), QStringLiteral("物理名|ID|CODE|NAME|PRICE"));
    EXPECT_EQ(Column(orders, 'E', 13, 5), QStringLiteral("Not Null|Yes (PK)|(PK)|Yes|"));
    EXPECT_EQ(Cell(orders, "D17"), QStringLiteral("*MONEY")) << "stored types without decoding";
    // The blocks follow one another with a blank row between them, so positions depend on the row
    // counts: four columns fill rows 14 to 17 and the index block starts at 19. Adding an
    // attribute or an index to the fixture moves every row checked below it.
    EXPECT_EQ(Column(orders, 'A', 19, 3), QStringLiteral("インデックス情報|No.|1"));
    EXPECT_EQ(Column(orders, 'B', 21, 1) + u'|' + Column(orders, 'C', 21, 1), QStringLiteral("UQ_CODE|CODE"));
    EXPECT_EQ(Column(orders, 'E', 20, 2), QStringLiteral("主キー|")) << "a unique constraint is no key";
    EXPECT_EQ(Column(orders, 'F', 20, 2), QStringLiteral("ユニーク|Yes"));
    EXPECT_EQ(Cell(orders, "G21"), QStringLiteral("opt"));
    // A self-reference shows in both relationship blocks.
    EXPECT_EQ(Column(orders, 'A', 23, 3), QStringLiteral("リレーションシップ情報(FK側)|No.|1"));
    // Read from the referring end: its own column CODE, then the referenced entity and its ID. The
    // other block turns this round and adds the caption.
    EXPECT_EQ(Column(orders, 'C', 25, 1) + Column(orders, 'E', 25, 1) + Column(orders, 'G', 25, 1),
        QStringLiteral("CODESALES.ORDERSID"));
    EXPECT_EQ(Column(orders, 'A', 27, 3), QStringLiteral("リレーションシップ情報(PK側)|No.|1"));
    EXPECT_EQ(Column(orders, 'B', 29, 1) + Column(orders, 'C', 29, 1) + Column(orders, 'E', 29, 1)
            + Column(orders, 'G', 29, 1),
        QStringLiteral("親IDsales.ordersCODE"));
    EXPECT_TRUE(orders.merges.contains(QStringLiteral("C29:D29")) && orders.merges.contains(QStringLiteral("E29:F29")));

    const TXlsxReadBack dotted(sFile, 5);
    EXPECT_EQ(Column(dotted, 'C', 4, 3), QStringLiteral("A|X|B.C"));
    EXPECT_FALSE(Column(dotted, 'A', 15, 10).contains(QStringLiteral("ビューのソース"))) << "a table has no source";

    const TXlsxReadBack view(sFile, 8);
    // The view has no columns, so its source block already starts at row 15. Three source lines
    // fill rows 17 to 19, which puts the index block at 21.
    EXPECT_EQ(Column(view, 'A', 15, 5), QStringLiteral("ビューのソース|No.|1|2|3"));
    EXPECT_EQ(Column(view, 'B', 16, 4), QStringLiteral("ソース|select ID|from ORDERS|where 1 = 1"));
    EXPECT_TRUE(view.merges.contains(QStringLiteral("B19:G19")));
    EXPECT_EQ(Cell(view, "A21"), QStringLiteral("インデックス情報"));
}

TEST_F(EntityDefinitionWorkbookTest, DecodingAndItsFailure)
{
    const QString sFile = Write({ QStringLiteral("SALES.ORDERS") }, true);
    const TXlsxReadBack book(sFile, 3);
    EXPECT_EQ(book.sheetNames, (QStringList { "サマリ", "エンティティ一覧", "受注_明細" }));
    const QString sDecoded = TERDomainDecoder(rtPostgreSQL, true, true)
                                 .DecodeType(&doc.DomainDictionary(), QStringLiteral("*MONEY"), QString());
    // Guards the next check: if the decoder returned its input unchanged, the cell would match
    // even without any decoding.
    EXPECT_NE(sDecoded, QStringLiteral("*MONEY"));
    EXPECT_EQ(Cell(book, "D17"), sDecoded);

    // A domain the diagram lacks names the field; no file is left, and an
    // earlier one stays as it was.
    QFile::remove(sFile);
    doc.SearchEntity(QStringLiteral("SALES.ORDERS"))->GetAttribute(3)->DataType = QStringLiteral("*NOPE");
    try {
        Write({ QStringLiteral("SALES.ORDERS") }, true);
        ADD_FAILURE() << "no error";
    } catch (const EVelqError &e) {
        // The message gives the domain without its asterisk and the place as logical entity name,
        // dot, logical attribute name.
        EXPECT_EQ(ExceptionMessage(e), QStringLiteral("ユーザー定義ドメイン [NOPE] が見つかりません。: 受注/明細.価格"));
    }
    EXPECT_FALSE(QFile::exists(sFile));
}

TEST_F(EntityDefinitionWorkbookTest, CancelLeavesNoFile)
{
    // Set before the export starts, yet the three fixed sheets are still reported. The maximum is
    // 4, three sheets and one name, and step 4/4 never comes.
    cancel = true;
    EXPECT_THROW(Write({ QStringLiteral("X2") }), EVelqAbort);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("book.xlsx"))));
    EXPECT_EQ(progress.join(u' '), QStringLiteral("0/4 1/4 2/4 3/4")) << "stopped before the entity sheet";
}

// Titles the workbook refuses (an apostrophe at an end) fall back to the
// cut base with "~n", then to the sheet's default title.
TEST_F(EntityDefinitionWorkbookTest, RefusedTitlesFallBack)
{
    doc.SearchEntity(QStringLiteral("X2"))->SetLName(QStringLiteral("'quoted"));
    const TXlsxReadBack list(Write({ QStringLiteral("X2") }), 2);
    // Stops the test here if the sheet is missing, because index 3 is read next.
    ASSERT_EQ(list.sheetNames.size(), 4);
    EXPECT_FALSE(list.sheetNames[3].startsWith(u'\'')) << list.sheetNames[3].toStdString();
    EXPECT_EQ(list.links.value(QStringLiteral("C3")), u'\'' + list.sheetNames[3] + QStringLiteral("'!A1"));
}

TEST(EntityListOrderTest, ThreeOrders)
{
    TERDocument doc;
    const struct
    {
        // Upper and lower case are mixed so that a case-sensitive sort would show: by code value,
        // D would come before b in the physical order.
        const char *pPName, *pLName, *pTag;
    } entities[] = { { "b", "Y", "t2" }, { "A", "z", "" }, { "c", "x", "t2" }, { "D", "Y", "T1" } };
    for (const auto &e : entities) {
        TEREntity *entity = ERTest::AddEntity(doc, e.pPName);
        entity->SetLName(QString::fromUtf8(e.pLName));
        entity->Tag = QString::fromUtf8(e.pTag);
    }
    doc.Add(std::make_unique<TERView>(&doc, QStringLiteral("v"), QStringLiteral("w")));
    doc.Add(std::make_unique<TERSubtype>(&doc, QStringLiteral("SUB"), QString()));
    const auto names = [&](TListEntityMode Mode) {
        QStringList ss;
        for (const TEREntity *entity : ListEntity(doc, Mode))
            ss << entity->PName();
        return ss.join(u' ');
    };
    EXPECT_EQ(names(lemPhisical), QStringLiteral("A b c D v")) << "subtypes are never listed";
    // The logical names sort as w, x, Y, Y, z. The two entities named Y come out as b, then D.
    EXPECT_EQ(names(lemLogical), QStringLiteral("v c b D A"));
    EXPECT_EQ(names(lemTag), QStringLiteral("A v D b c")) << "untagged first, ties by physical name";
    // A value outside the three modes gives an empty list and no error.
    EXPECT_EQ(names(TListEntityMode(3)), QString());
}

} // namespace
