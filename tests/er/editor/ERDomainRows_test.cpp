/*
 * Checks the rows behind a domain editor: validation, sorting, row operations and the way from a
 * document and back. Rows are copies of the document's domains, so edits reach the document only
 * through SaveTo, which replaces the whole list. An editor needs a row to type in, so the list
 * keeps at least one, blank if need be, and blank rows are dropped again on saving.
 */
#include "core/VelqError.h"
#include "er/editor/ERDomainRows.h"
#include "er/model/ERDocument.h"

#include <gtest/gtest.h>

namespace {

// Turns the exception of Check into its message, or an empty string when the rows pass. Check
// stops at the first fault, so the cases can test which rule comes first.
QString CheckError(const QList<TERDomainRow> &rows)
{
    try {
        TERDomainRows(rows).Check();
    } catch (const EVelqError &e) {
        return e.Message();
    }
    return QString();
}

// Shows a row as name=type; a blank row therefore appears as a lone "=".
QStringList Names(const TERDomainRows &Rows)
{
    QStringList names;
    for (const TERDomainRow &Row : Rows.Rows())
        names << Row.Name + u'=' + Row.DataType;
    return names;
}

} // namespace

TEST(ERDomainRowsTest, ChecksRefuseTheFirstBadRowInOrder)
{
    const struct
    {
        // The fields are name, data type, column name and comment. A row with just a comment is
        // not empty, so it is refused for its missing name instead of being skipped.
        QList<TERDomainRow> rows;
        QString sError;
    } cases[] = {
        { { { QString(), QString(), QString(), QStringLiteral("コメントだけ") } },
            QStringLiteral("ドメイン名が空です。") },
        { { { QStringLiteral("D"), QString(), QStringLiteral("COL"), QString() } },
            QStringLiteral("ドメイン型が空です。") },
        { { { QStringLiteral("a=b"), QStringLiteral("INT"), QString(), QString() } },
            QStringLiteral("ドメイン名には '=' を含めることはできません。") },
        // Empty rows are skipped; the reader keeps one domain per name
        // without regard to case, so such a pair is refused.
        { { { QStringLiteral("Money"), QStringLiteral("NUMBER(10)"), QString(), QString() }, {},
              { QStringLiteral("MONEY"), QStringLiteral("NUMBER(12)"), QString(), QString() } },
            QStringLiteral("ドメイン名が重複しています。 - MONEY") },
        // The name is checked before the type, the type before "=".
        { { { QString(), QString(), QStringLiteral("X"), QString() },
              { QStringLiteral("="), QString(), QString(), QString() } },
            QStringLiteral("ドメイン名が空です。") },
        { { { QStringLiteral("=x"), QString(), QString(), QString() } }, QStringLiteral("ドメイン型が空です。") },
        { { { QStringLiteral("A"), QStringLiteral("INT"), QString(), QString() }, {} }, QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckError(c.rows), c.sError) << c.sError.toStdString();
}

TEST(ERDomainRowsTest, SortFoldsOnlyAsciiLettersAndDropsEmptyRows)
{
    const auto row = [](const char *pName, const char *pType) {
        return TERDomainRow { QString::fromUtf8(pName), QString::fromUtf8(pType), QString(), QString() };
    };
    const struct
    {
        // Folding goes to upper case, and the pair a_ and AB shows it: B (42) comes before _ (5F),
        // whereas a folded b (62) would come after it. ä is not folded and sorts behind the ASCII
        // names.
        QList<TERDomainRow> rows;
        QStringList ssSorted;
    } cases[] = {
        { { row("b", "INT"), row("A", "INT") }, { "A=INT", "b=INT" } },
        // Equal names order by their types (the whole entry text).
        { { row("X", "VARCHAR"), row("X", "CHAR") }, { "X=CHAR", "X=VARCHAR" } },
        // Code points: "B" (42) before "_" (5F) once "a" is folded.
        { { row("a_", "INT"), row("AB", "INT"), row("", ""), row("ä", "INT") }, { "AB=INT", "a_=INT", "ä=INT" } },
        { { row("", "") }, { "=" } },
    };
    for (const auto &c : cases) {
        TERDomainRows Rows(c.rows);
        // Sorting drops blank rows, but a list of nothing else keeps one, shown as "=" in the last
        // case.
        Rows.Sort();
        EXPECT_EQ(Names(Rows), c.ssSorted);
    }
}

TEST(ERDomainRowsTest, RowOperationsKeepOneRowAndStopAtTheEnds)
{
    const TERDomainRow a { QStringLiteral("A"), QStringLiteral("INT"), QString(), QString() };
    const TERDomainRow b { QStringLiteral("B"), QStringLiteral("INT"), QString(), QString() };
    TERDomainRows Only({ a });
    // Deleting the only row leaves a blank one in its place instead of an empty list.
    Only.Delete(0);
    ASSERT_EQ(Only.Count(), 1);
    EXPECT_TRUE(Only.Row(0).IsEmpty());

    TERDomainRows Rows({ a, b });
    // The move functions return the row's index afterwards, so a caller can keep it selected. At
    // either end the index comes back unchanged.
    EXPECT_EQ(Rows.MoveUp(0), 0);
    EXPECT_EQ(Rows.MoveDown(1), 1);
    EXPECT_EQ(Rows.MoveDown(0), 1);
    EXPECT_EQ(Names(Rows), QStringList({ "B=INT", "A=INT" }));
    // The blank row goes in at the given index and pushes the row there, A, one down.
    Rows.Insert(1);
    EXPECT_EQ(Names(Rows), QStringList({ "B=INT", "=", "A=INT" }));
    Rows.Delete(0);
    EXPECT_EQ(Names(Rows), QStringList({ "=", "A=INT" }));
}

TEST(ERDomainRowsTest, SaveReplacesEveryDomainOfTheDocument)
{
    TERDocument Doc;
    // A document without domains still yields one blank row, and saving that row must not create a
    // domain.
    TERDomainRows Empty = TERDomainRows::FromDocument(Doc);
    ASSERT_EQ(Empty.Count(), 1);
    Empty.SaveTo(Doc);
    EXPECT_TRUE(Doc.DomainList().empty());
    EXPECT_TRUE(Doc.DomainDictionary().isEmpty());

    // TERDomain takes the data type as its third field, while TERDomainRow takes it as its second.
    Doc.AddDomain(
        std::make_unique<TERDomain>(TERDomain { QStringLiteral("OLD"), QString(), QStringLiteral("INT"), QString() }));
    // Kept for its address alone. SaveTo replaces the domain, so the pointer is compared
    // afterwards but must not be followed.
    const TERDomain *Old = Doc.DomainList().front().get();
    TERDomainRows Rows = TERDomainRows::FromDocument(Doc);
    EXPECT_EQ(Names(Rows), QStringList({ "OLD=INT" }));
    // The right side is built before the assignment, so Rows.Row(0) still reads the loaded OLD
    // row. The blank row in the middle must vanish on saving, which leaves two domains.
    Rows = TERDomainRows(
        { { QStringLiteral("NAME"), QStringLiteral("VARCHAR(20)"), QStringLiteral("NAME_COL"), QStringLiteral("名前") },
            {}, Rows.Row(0) });
    Rows.SaveTo(Doc);
    ASSERT_EQ(Doc.DomainList().size(), 2u);
    const TERDomain *Name = Doc.DomainDictionary().value(QStringLiteral("NAME"));
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->ColumnName, QStringLiteral("NAME_COL"));
    EXPECT_EQ(Name->Comment, QStringLiteral("名前"));
    EXPECT_NE(Doc.DomainDictionary().value(QStringLiteral("OLD")), Old);
    // The leading * marks a reference to a user domain, which is resolved through the dictionary
    // SaveTo has refilled.
    EXPECT_EQ(Doc.DecodeUserDomain(QStringLiteral("*NAME")), QStringLiteral("VARCHAR(20)"));
}
