/*
 * Loads small ER diagram texts into a TERDocument and checks what the reader accepts, corrects or
 * refuses with an EERLoadError. The first test is driven by a table: each text is split at "|"
 * into lines and read into a fresh document, then either the error message is compared or a check
 * function looks at the objects that were built. The other tests cover what remains after a failed
 * load, text that has no [Manager] section, line breaks in saved names, and the repairs that
 * Validation makes to pages and relationships.
 */
#include "ERTestSupport.h"

#include "er/model/ERPageKinds.h"
#include "er/model/ERTextFormat.h"
#include "er/model/ERView.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ERTest;

// Builds the expected message with the same exception class that the reader throws, so the table
// holds only the line number and the reason and does not depend on how the two are joined.
QString LoadError(int nLine, const char *pszReason)
{
    return EERLoadError(nLine, QString::fromUtf8(pszReason)).Message();
}

// Returns the first object, in document order, whose dynamic type is T or derived from it, and
// null if there is none. The checks use the result without testing it, so the text of such a case
// must define an object of that type. The document keeps the object.
template<typename T> T *First(TERDocument &Doc)
{
    for (TERObject *Object : Doc.Objects()) {
        if (auto *Found = dynamic_cast<T *>(Object))
            return Found;
    }
    return nullptr;
}

struct TSectionCase
{
    const char *pszCase;
    const char *pszText; // lines separated by "|"
    // For a case that must fail this is the whole message, line number included, not a part of it.
    QString sError;      // empty: the text loads
    // Runs only after a load that did not throw; the cases that expect an error leave it empty.
    std::function<void(TERDocument &)> Check;
};

TEST(ERSections, ReadingTable)
{
    // Line numbers count from 1 and include blank lines: in "entity name twice" the empty line is
    // 4, so the second PName is on 6. A line starting with # is not counted: in "comment line
    // shifts numbers" the faulty Field is the sixth line of the text but is reported as 5. A value
    // missing from a whole section, such as PName or Entity1, is reported at the section's header.
    const TSectionCase cases[] = {
        {"entity on no page", "[Entity]|PName=E|Page=Main|Left=1|Top=2", LoadError(1, "オブジェクトはどのページにも配置されていません。"), {}},
        {"entity without name", "[Entity]|Position=\"main\",1,2", LoadError(1, "エンティティに物理名(PName)が付けられていません。"), {}},
        {"attribute without name", "[Entity]|PName=E|Position=\"Main\",1,2|Field=\"L\",\"\"",
            LoadError(4, "属性に物理名が付けられていません。"), {}},
        {"two ID attributes", "[Entity]|PName=E|Position=\"Main\",1,2|Field=,\"ID\"|Field=,\"id\"|Field=,\"ID\"",
            LoadError(6, "ID の属性が複数定義されています。"), {}},
        {"entity name twice", "[Entity]|PName=E|Position=\"Main\",1,2||[Entity]|PName=e|Position=\"Main\",1,2",
            LoadError(6, "e のエンティティが複数定義されています。"), {}},
        {"comment on a missing page", "[Comment]|Page=Nowhere", LoadError(1, "Nowhere はページとして定義されていません。"), {}},
        {"relationship without ends", "[Relation]|Entity2=B", LoadError(1, "リレーションシップの Entity1 が指定されていません。"), {}},
        {"relationship without child", "[Relation]|Entity1=A", LoadError(1, "リレーションシップの Entity2 が指定されていません。"), {}},
        {"entity NoDDL=yes", "[Entity]|PName=E|Position=\"Main\",1,2|NoDDL=yes",
            LoadError(4, "'yes' は有効な整数値ではありません。"), {}},
        {"comment line shifts numbers", "[Entity]|#x|PName=E|Position=\"Main\",1,2|Left=1|Field=,\"\"",
            LoadError(5, "属性に物理名が付けられていません。"), {}},
        {"page info of one field", "[Manager]|PageInfo=\"P\"", LoadError(2, "PageInfo にはページ名と表示レベルが必要です。"), {}},
        {"no section of a diagram", "#!/bin/sh||echo [Entity]|[Other]|x=1", LoadError(3, "ER図のデータではありません。"), {}},
        {"size beyond an integer", "[Manager]|MaxEntityRowShow=1e308",
            LoadError(2, "'1e308' は有効な整数値ではありません。"), {}},
        {"positions and sizes",
            "[Entity]|PName=E|Position=\"main\",1,2,3|Position=\"SHEET2\",5,6,,9|Position=\"Gone\",7,8",
            {}, [](TERDocument &Doc) {
                TEREntity *E = Doc.SearchEntity(QStringLiteral("E"));
                // Three positions are given but two count: "Gone" is no page of the document and
                // is dropped, while "main" and "SHEET2" match their pages without regard to case.
                EXPECT_EQ(E->ShowPageCount(), 2);
                // A size needs both of its numbers. The first position gives only the 3 and the
                // second leaves that place blank and gives only the 9, so neither page uses a
                // size.
                EXPECT_FALSE(E->GetPosition(QStringLiteral("Main"))->UseSize);
                EXPECT_FALSE(E->GetPosition(QStringLiteral("Sheet2"))->UseSize);
                QStringList lines;
                E->Save(lines, smComplate);
                // Saving writes the page name as the page itself spells it, not as the text
                // spelled it, and leaves out the incomplete size.
                EXPECT_TRUE(lines.contains(QStringLiteral("Position=\"Main\",1,2")));
                EXPECT_TRUE(lines.contains(QStringLiteral("Page=MAIN")));
            }},
        {"field forms",
            "[Entity]|PName=E|Position=\"Main\",1,2|Field=,\"A\",,,,,,|Field=,\"B\",,,,,,$FF,,\"ENABLE,DISABLE\"|"
            "Field=L,C,NUMBER,,,f(1,2),c,$FFFFFFFF|Field=,\"D\",,\"not null\",1,,,,,\"disable enable\"",
            {}, [](TERDocument &Doc) {
                TEREntity *E = Doc.SearchEntity(QStringLiteral("E"));
                // An empty colour is read as -1, not as 0, which would be a real colour.
                EXPECT_EQ(E->GetAttribute(0)->Color, -1);
                // In a list separated by commas DISABLE wins even after ENABLE. The fourth field
                // has a blank where the comma would be, "disable enable", and stays enabled.
                EXPECT_FALSE(E->GetAttribute(1)->Enable);
                EXPECT_EQ(E->GetAttribute(1)->Color, 0xFF);
                // The comma inside the parentheses does not split the unquoted value. If it did,
                // the default would end at "f(1" and the comment would be read from the wrong
                // place.
                EXPECT_EQ(E->GetAttribute(2)->DefaultValue, QStringLiteral("f(1,2)"));
                EXPECT_EQ(E->GetAttribute(2)->Comment, QStringLiteral("c"));
                EXPECT_TRUE(E->GetAttribute(3)->NotNull);
                EXPECT_EQ(E->GetAttribute(3)->KeyIdx, 1);
                EXPECT_TRUE(E->GetAttribute(3)->Enable);
            }},
        {"older index form", "[Entity]|PName=E|Position=\"Main\",1,2|Index=IX=2,A,B|IndexOption=opt|IndexInfo=\"N\",1,\"C\",\"\"|Index=X=1,Z",
            {}, [](TERDocument &Doc) {
                TEREntity *E = Doc.SearchEntity(QStringLiteral("E"));
                // Three index lines leave two indexes: once an IndexInfo line has been read, the
                // later Index=X=1,Z adds nothing. When this assertion fails it leaves only the
                // lambda, and the loop goes on with the next case.
                ASSERT_EQ(E->IndexCount(), 2);
                EXPECT_EQ(E->GetIndex(0)->Type, 2);
                // In IX=2,A,B the name stands before the second equals sign, the first number is
                // the type, and all the rest is the attribute list.
                EXPECT_EQ(E->GetIndex(0)->Attributes, QStringLiteral("A,B"));
                EXPECT_EQ(E->GetIndex(0)->Option, QStringLiteral("opt"));
                EXPECT_EQ(E->GetIndex(1)->Name, QStringLiteral("N"));
            }},
        {"relationship routes", "[Relation]|Entity1=A|Entity2=B|NoDDL=yes|Position=\"main\",10,1,2,3,\"R\",\"L\"|"
                                "Position=\"Sheet2\",11,1,2,3,R,R,\"1;2;3\"",
            {}, [](TERDocument &Doc) {
                TERRelation *R = First<TERRelation>(Doc);
                // NoDDL=yes is accepted here and means false, whereas the same line in an entity
                // is an error, as "entity NoDDL=yes" shows.
                EXPECT_FALSE(R->NoDDL);
                // 10 is read as lmFreeConnect; 11, on the other page, falls back to lmAuto.
                EXPECT_EQ(R->GetPosition(QStringLiteral("Main"))->LineMode, lmFreeConnect);
                EXPECT_EQ(R->GetPosition(QStringLiteral("Main"))->TermPos2, QStringLiteral("L"));
                EXPECT_EQ(R->GetPosition(QStringLiteral("Sheet2"))->LineMode, lmAuto);
                // The three numbers of "1;2;3" make one connect position.
                EXPECT_EQ(R->GetPosition(QStringLiteral("Sheet2"))->ConnectPositions().size(), 1);
            }},
        {"relationship without routes", "[R]|Entity1=A|Entity2=B|RelationType1=9|RelationType2=5", {}, [](TERDocument &Doc) {
                TERRelation *R = First<TERRelation>(Doc);
                // Without a Position line the relationship gets a route on each page of the
                // document, here Main and Sheet2, with the default line mode, bar position and
                // ends checked below.
                ASSERT_EQ(R->Positions().size(), 2u);
                EXPECT_EQ(R->Positions().at(1).sPage, QStringLiteral("SHEET2"));
                const TERRelationPosition *P = R->GetPosition(QStringLiteral("Main"));
                EXPECT_EQ(P->LineMode, lmAuto);
                EXPECT_EQ(P->BarPos2, 5000);
                EXPECT_EQ(P->TermPos1, QStringLiteral("R"));
                // 9 is out of range and becomes rtZeroOne, while 5 is kept as rtFixedN. The header
                // [R] is read like [Relation].
                EXPECT_EQ(R->RelationType1, rtZeroOne);
                EXPECT_EQ(R->RelationType2, rtFixedN);
            }},
        {"subtype, line and shape corrections",
            "[Subtype]|PName=S|Position=\"Main\",1,2|SharedMode=yes||[Line]|LineType=1|TermSize=9|StartLineTermType=7||"
            "[Shape]|RoundRectR=0|ShapeType=Hexagon|TextAlign=$9|LineWidth=2.6||[Line]|TermSize=0",
            {}, [](TERDocument &Doc) {
                EXPECT_TRUE(First<TERSubtype>(Doc)->SharedMode);
                TERLine *Line = First<TERLine>(Doc);
                EXPECT_EQ(Line->LineType, ltSolid);
                // Term sizes are held between 1 and 5: 9 becomes 5 here, and the 0 of the second
                // line becomes 1 below.
                EXPECT_EQ(Line->TermSize, 5);
                EXPECT_EQ(Line->StartLineTermType, lttAllow);
                TERShape *Shape = First<TERShape>(Doc);
                EXPECT_EQ(Shape->RoundRectR, 1);
                // An unknown shape name gives a rectangle instead of an error, and so does an
                // alignment out of range give taLeftTop.
                EXPECT_EQ(Shape->ShapeType, stRectangle);
                EXPECT_EQ(Shape->TextAlign, taLeftTop);
                // The width is rounded, not cut: 2.6 becomes 3.
                EXPECT_EQ(Shape->LineWidth, 3);
                // First would return the line checked above, so the second one is taken as the
                // last object of the document.
                EXPECT_EQ(dynamic_cast<TERLine *>(Doc.GetObj(Doc.Count() - 1))->TermSize, 1);
            }},
        // Not the member that the low byte of the number names.
        {"enumerations above their last member",
            "[Manager]|RDBMSType=263||[R]|Entity1=A|Entity2=B|RelationType1=258|RelationType2=260|"
            "Position=\"main\",258,1,2,3,R,R||[Line]|LineType=258|EndLineTermType=258||[Shape]|LineType=259",
            {}, [](TERDocument &Doc) {
                // 263 is 256 + 7, so storing it in a byte before testing the range would select
                // member 7. In the same way 258, 259 and 260 would turn into 2, 3 and 4.
                EXPECT_EQ(Doc.RDBMSType(), rtOracle);
                TERRelation *R = First<TERRelation>(Doc);
                EXPECT_EQ(R->RelationType1, rtZeroOne);
                EXPECT_EQ(R->RelationType2, rtZeroUpper);
                EXPECT_EQ(R->GetPosition(QStringLiteral("Main"))->LineMode, lmAuto);
                TERLine *Line = First<TERLine>(Doc);
                EXPECT_EQ(Line->LineType, ltSolid);
                EXPECT_EQ(Line->EndLineTermType, lttAllow);
                EXPECT_EQ(First<TERShape>(Doc)->LineType, ltSolid);
            }},
        {"entity renamed twice frees its first name",
            "[Entity]|PName=A|PName=B|Position=\"Main\",1,2||[Entity]|PName=a|Position=\"Main\",3,4",
            {}, [](TERDocument &Doc) {
                // The first entity is read as A and then renamed to B. Unless the rename releases
                // A, the second entity, named a, would be refused as a duplicate.
                ASSERT_EQ(Doc.Count(), 2);
                ASSERT_TRUE(Doc.SearchEntity(QStringLiteral("A")));
                EXPECT_EQ(Doc.SearchEntity(QStringLiteral("A"))->PName(), QStringLiteral("a"));
                EXPECT_EQ(Doc.SearchEntity(QStringLiteral("B"))->PName(), QStringLiteral("B"));
            }},
        {"manager keys", "[Manager]|generatecomment=yes|FontSize=10,5|PageInfo=\"P1\",1|PageInfo=\"p1\",4,\"A4Portrait\",$00FF00|"
                         "Domain=M=@INT|DomainInfo=\"m\",\"@CHAR(2)\",\"c\",\"col\"",
            {}, [](TERDocument &Doc) {
                EXPECT_FALSE(Doc.GenerateComment());
                EXPECT_FALSE(Doc.BugFixEntityWidth());
                // A decimal comma is accepted: 10,5 is read as 10.5.
                EXPECT_DOUBLE_EQ(Doc.FontSize(), 10.5);
                // The second PageInfo differs only in case, so it updates P1 and keeps its
                // spelling. The Main and Sheet2 pages that the document had before the load are
                // gone.
                ASSERT_EQ(Doc.Pages().Count(), 1);
                EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("P1"));
                EXPECT_EQ(Doc.GetPageInfo(0)->ViewMode, vmAttrAndType2);
                EXPECT_EQ(Doc.GetPageInfo(0)->Color(), 0x00FF00);
                // Domain and DomainInfo name the same domain but for case, so the later line
                // replaces the earlier one. The dictionary then lacks the key M, and *m resolves
                // to the new type.
                ASSERT_EQ(Doc.DomainList().size(), 1u);
                EXPECT_EQ(Doc.DomainList().front()->ColumnName, QStringLiteral("col"));
                EXPECT_FALSE(Doc.DomainDictionary().contains(QStringLiteral("M")));
                EXPECT_EQ(Doc.DecodeUserDomain(QStringLiteral("*m")), QStringLiteral("@CHAR(2)"));
            }},
        {"manager without pages", "[Manager]|Author=x|[Unknown]|Author=y", {}, [](TERDocument &Doc) {
                // The Author line under [Unknown] does not reach the manager section read before
                // it.
                EXPECT_EQ(Doc.Author(), QStringLiteral("x"));
                // A [Manager] section that lists no pages resets them to the single page Main, so
                // the Sheet2 added before the load disappears.
                EXPECT_EQ(Doc.Pages().Count(), 1);
                EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("Main"));
            }},
    };
    for (const TSectionCase &c : cases) {
        TERDocument Doc;
        // Gives the texts without a [Manager] section a second page to refer to.
        Doc.Pages().Add(QStringLiteral("Sheet2"), std::make_unique<TERPage>());
        const QStringList lines = QString::fromUtf8(c.pszText).split(QLatin1Char('|'));
        try {
            Doc.OpenDocument(lines, QString());
            // Reached only when nothing was thrown, so it fails for a case that should have been
            // refused. An unexpected error fails below instead, where the message is compared with
            // an empty one.
            EXPECT_TRUE(c.sError.isEmpty()) << c.pszCase;
            if (c.Check)
                c.Check(Doc);
        } catch (const EERLoadError &e) {
            EXPECT_EQ(e.Message(), c.sError) << c.pszCase;
        }
    }
}

TEST(ERSections, AFailedLoadKeepsWhatWasReadAndMarksKeys)
{
    TERDocument Doc;
    const QStringList lines = QStringLiteral("[Entity]|PName=P|Position=\"Main\",1,2|Field=,\"ID\",,,0|"
                                             "[Entity]|PName=C|Position=\"Main\",1,2|Field=,\"P_ID\"|"
                                             "[Relation]|Entity1=P|Entity2=C|Fields1=ID|Fields2=P_ID|"
                                             "[Comment]|Page=Gone")
                                  .split(QLatin1Char('|'));
    EXPECT_THROW(Doc.OpenDocument(lines, QString()), EERLoadError);
    // The load stops at the comment on the missing page "Gone", yet both entities, the
    // relationship and the comment itself stay in the document.
    EXPECT_EQ(Doc.Count(), 4);
    // The foreign key mark comes from the relationship's Fields2, so the marking of keys has to
    // run even when the load ends with an exception.
    EXPECT_TRUE(Doc.SearchEntity(QStringLiteral("C"))->GetAttribute(0)->IsFkFlag);
}

TEST(ERSections, TextWithoutManagerAddsObjectsOnly)
{
    TERDocument Doc;
    Doc.SetAuthor(QStringLiteral("me"));
    // With the page renamed, a load that reset the pages would be noticed, as it would bring Main
    // back.
    Doc.RenamePage(QStringLiteral("Main"), QStringLiteral("First"));
    Doc.OpenDocument({QStringLiteral("[Entity]"), QStringLiteral("PName=E"), QStringLiteral("Position=\"first\",1,2")},
        QString());
    EXPECT_EQ(Doc.Author(), QStringLiteral("me"));
    EXPECT_EQ(Doc.Pages().Name(0), QStringLiteral("First"));
    EXPECT_EQ(Doc.Count(), 1);
}

TEST(ERSections, PlainTextLineBreaksBecomeBlanks)
{
    TERDocument Doc;
    TEREntity *E = AddEntity(Doc, "E");
    // The pair \r\n must become one blank, not two; a lone \r or \n becomes one as well. A break
    // left in the value would end the LName line early in the saved text.
    E->SetLName(QStringLiteral("two\r\nlines\rand\nmore"));
    E->SetPosition(QStringLiteral("Main"), 0, 0);
    QStringList lines;
    E->Save(lines, smComplate);
    EXPECT_TRUE(lines.contains(QStringLiteral("LName=two lines and more")));
}

TEST(ERSections, ValidationRepairsPagesAndReportsMissingEnds)
{
    TERDocument Doc;
    auto *Note = Doc.Add(std::make_unique<TERComment>(&Doc));
    Note->SetPage(QStringLiteral("Gone"));
    TEREntity *Lost = AddEntity(Doc, "LOST");
    Lost->SetPosition(QStringLiteral("Gone"), 5, 6);
    TEREntity *Bare = AddEntity(Doc, "BARE");
    AddRelation(Doc, "LOST", "NOPE");
    // Has to exist before Validation runs, so that the message box is recorded here.
    TFakeShellServices Fake;
    const QStringList messages = Doc.Validation();
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.MessageBoxCalls.front().sText, messages.front());
    EXPECT_EQ(Note->Page(), QStringLiteral("Main"));
    // The position on the missing page is moved to Main and keeps its coordinates.
    EXPECT_EQ(Lost->GetPosition(QStringLiteral("Main"))->Left, 5);
    // An entity without any position is given one on Main.
    EXPECT_NE(Bare->GetPosition(QStringLiteral("main")), nullptr);
    // The page repairs above are made without a message; only the end that names no entity, NOPE,
    // is reported.
    EXPECT_EQ(messages, QStringList{QStringLiteral("リレーションシップに紐づくエンティティが見つかりません。: NOPE")});
}

} // namespace
