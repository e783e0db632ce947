/*
 * Exercises the attribute grid's row model, in which the cell texts (Rows) and the physical names
 * the rows were loaded under (Fields) are parallel lists. Inserting, moving, deleting and pasting
 * have to change both together, since the loaded name ties an edited row to its column in the
 * entity; an empty one marks a new row. Row numbers passed to these methods count from 1, while
 * the lists are indexed from 0. Further tests cover refused changes, hints, the splitting of
 * physical names and the clipboard text.
 */
#include "er/editor/ERAttributeRows.h"
#include "er/editor/EREntityPageData.h"
#include "er/model/ERDocument.h"
#include "er/model/ERDomain.h"
#include "er/model/EREntity.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

namespace {

// Rows named by their logical names, each loaded under its physical name.
TERAttributeRows MakeRows(const QStringList &ssNames)
{
    // Fields gets one entry per row, which keeps both lists the same length; Number then fills the
    // number column from 1.
    TERAttributeRows Rows;
    for (const QString &sName : ssNames) {
        QStringList Row = TEREntityPageData::EmptyAttributeRow();
        Row[eacLName] = sName;
        Row[eacPName] = sName;
        Rows.Rows << Row;
        Rows.Fields << sName;
    }
    Rows.Number();
    return Rows;
}

QStringList Column(const TERAttributeRows &Rows, int nCol)
{
    QStringList ssCells;
    for (const QStringList &Row : Rows.Rows)
        ssCells << Row[nCol];
    return ssCells;
}

} // namespace

TEST(ERAttributeRowsTest, RowOperationsKeepTheLoadedNamesWithTheirRows)
{
    TERAttributeRows Rows = MakeRows({ "A", "B", "C" });
    // Goes in before row 1 with an empty loaded name.
    Rows.Insert(1);
    Rows.Number();
    EXPECT_EQ(Column(Rows, eacLName), QStringList({ "", "A", "B", "C" }));
    EXPECT_EQ(Rows.Fields, QStringList({ "", "A", "B", "C" }));
    EXPECT_EQ(Rows.Rows[0][eacEnable], "1");
    EXPECT_EQ(Column(Rows, eacNo), QStringList({ "1", "2", "3", "4" }));

    EXPECT_EQ(Rows.MoveUp(1), 1) << "nothing above row 1";
    EXPECT_EQ(Rows.MoveDown(4), 4) << "nothing below the last";
    EXPECT_EQ(Rows.Fields, QStringList({ "", "A", "B", "C" }));
    // The result is the row's number after the move: A goes from row 2 to 3, then C from 4 to 3,
    // which gives blank, B, C, A.
    EXPECT_EQ(Rows.MoveDown(2), 3);
    EXPECT_EQ(Column(Rows, eacLName), QStringList({ "", "B", "A", "C" }));
    EXPECT_EQ(Rows.Fields, QStringList({ "", "B", "A", "C" }));
    EXPECT_EQ(Rows.MoveUp(4), 3);
    EXPECT_EQ(Rows.Fields, QStringList({ "", "B", "C", "A" }));

    // The grid moved the cells of row 3 to row 1 itself.
    Rows.Rows.move(2, 0);
    // Moves the entry in Fields alone. The cells are already in place, so moving them here as well
    // would part them from their loaded names.
    Rows.RowDragged(3, 1);
    EXPECT_EQ(Rows.Fields, Column(Rows, eacPName));

    Rows.Delete(2);
    EXPECT_EQ(Rows.Fields, QStringList({ "C", "B", "A" }));

    // A row appended straight to Rows has blank cells and no entry in Fields; Extended supplies
    // the empty loaded name and the enabled mark.
    Rows.Rows << QStringList(kEntityAttributeCols);
    Rows.Extended();
    EXPECT_EQ(Rows.Fields, QStringList({ "C", "B", "A", "" }));
    EXPECT_EQ(Rows.Rows.last()[eacEnable], "1");
}

TEST(ERAttributeRowsTest, TheLastRowGoesOnlyWhenNamesTypeAndKeyAreEmpty)
{
    const struct
    {
        int nCol;
        bool bCanDrop;
    } Cases[] = { { eacNo, true }, { eacLName, false }, { eacPName, false }, { eacDataType, false },
        { eacNotNull, true }, { eacKey, false }, { eacDefault, true }, { eacComment, true }, { eacColor, true } };
    // One cell of a new row is filled per case, so the result depends on that column alone.
    for (const auto &Case : Cases) {
        QStringList Row = TEREntityPageData::EmptyAttributeRow();
        Row[Case.nCol] = QStringLiteral("1");
        EXPECT_EQ(TERAttributeRows::CanDropLastRow(Row), Case.bCanDrop) << Case.nCol;
    }
}

TEST(ERAttributeRowsTest, DeleteIsRefusedForTheOnlyRowAndForAForeignKeyName)
{
    const QStringList ssFk { QStringLiteral("cust_id") };
    EXPECT_EQ(MakeRows({ "A" }).DeleteRefusal(1, {}), QStringLiteral("行をこれ以上削除することは出来ません。"));
    TERAttributeRows Rows = MakeRows({ "ID", "CUST_ID" });
    // CUST_ID is refused because of the key name cust_id: the names compare without regard to
    // case.
    EXPECT_EQ(Rows.DeleteRefusal(2, ssFk), QStringLiteral("リレーションシップで外部キー(FK)に指定されている列は削除できません。"));
    EXPECT_EQ(Rows.DeleteRefusal(1, ssFk), std::nullopt);
    Rows.Rows[1][eacPName] = QStringLiteral("CUSTOMER");
    EXPECT_EQ(Rows.DeleteRefusal(2, ssFk), std::nullopt) << "judged by the cell, not the loaded name";
}

TEST(ERAttributeRowsTest, DisablingKeyForeignKeyAndIndexColumnsIsRefused)
{
    TERDocument Doc;
    TEREntity Entity(&Doc, QStringLiteral("T"), QStringLiteral("T"));
    for (const char *pName : { "ID", "FK", "IX", "FREE" }) {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = QLatin1String(pName);
        Attribute->IsFkFlag = Attribute->PName == QLatin1String("FK");
        Entity.Attributes().AddAttribute(std::move(Attribute));
    }
    // FREE2 starts with FREE, so the FREE case below passes only if index columns are compared as
    // whole names.
    Entity.AddIndex(QStringLiteral("IX_T"), 0, QStringLiteral("FREE2,IX"), QString());
    const struct
    {
        const char *pLoaded;
        const char *pKey;
        const char *pRefusal;
    } Cases[] = {
        { "ID", "1", "主キー列を無効化することはできません。" },
        { "fk", "", "リレーションシップから使参照されている列を無効化することはできません。" },
        { "IX", "", "インデックスに使用されている列を無効化することはできません。" },
        { "FREE", "", nullptr },
        { "", "1", nullptr },  // a row added since loading
        { "NEW", "1", nullptr },
    };
    for (const auto &Case : Cases) {
        QStringList Row = TEREntityPageData::EmptyAttributeRow();
        Row[eacKey] = QLatin1String(Case.pKey);
        // The key mark comes from the row's cell, foreign key and index use from the loaded name
        // looked up in the entity. A key mark on a row the entity doesn't know, such as NEW,
        // refuses nothing.
        const auto Refusal = TERAttributeRows::DisableRefusal(Entity, Row, QLatin1String(Case.pLoaded));
        EXPECT_EQ(Refusal.value_or(QString()), Case.pRefusal ? QString::fromUtf8(Case.pRefusal) : QString())
            << Case.pLoaded;
    }
}

TEST(ERAttributeRowsTest, HintFollowsColumnAndType)
{
    TERDocument Doc;
    auto Domain = std::make_unique<TERDomain>();
    Domain->Name = QStringLiteral("MONEY");
    Domain->DataType = QStringLiteral("numeric(10,2)");
    Domain->ColumnName = QStringLiteral("AMOUNT");
    Doc.AddDomain(std::move(Domain));
    // A built-in type is found by the text before its bracket and in exact case, so @VARCHAR(20)
    // has a hint and @varchar none. A domain, marked by an asterisk, is found in either case.
    const struct
    {
        int nCol;
        const char *pType;
        const char *pHint;
    } Cases[] = {
        { eacDataType, "@VARCHAR(20)", "可変長文字列です。 - \"@VARCHAR(n)\" 形式で指定してください。" },
        { eacDataType, "@varchar", "" },
        { eacDataType, "@CHAR", "固定長文字列です。 - \"@CHAR(n)\" 形式で指定してください。" },
        { eacDataType, "@UNKNOWN", "" },
        { eacDataType, "*money", "ユーザー定義 : numeric(10,2)" },
        { eacDataType, "*OTHER", "" },
        { eacDataType, "", "RDBMSのデータ型またはドメインを指定して下さい。" },
        { eacDataType, "(x", "" },
        { eacDataType, "integer", "" },
        { eacOption, "@INT", "列制約や、その他の列オプションを指定します。" },
        { eacLName, "@INT", "" },
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(ERAttributeHint(Doc, Case.nCol, QString::fromUtf8(Case.pType)), QString::fromUtf8(Case.pHint))
            << Case.pType;
    // The asterisk is required: without it MONEY is not taken as a domain, and the column name
    // comes back empty.
    EXPECT_EQ(ERDomainColumnName(Doc, QStringLiteral("*Money")), QStringLiteral("AMOUNT"));
    EXPECT_EQ(ERDomainColumnName(Doc, QStringLiteral("MONEY")), QString());
}

TEST(ERAttributeRowsTest, PhysicalNameShowsTheDomainColumnNameAsPartOrNote)
{
    const struct
    {
        const char *pPName;
        const char *pColumn;
        TERPNameParts::TKind Kind;
        const char *pBefore;
        const char *pMatch;
        const char *pAfter;
    } Cases[] = {
        { "ORDER_AMOUNT_X", "AMOUNT", TERPNameParts::pkSplit, "ORDER_", "AMOUNT", "_X" },
        { "AMOUNT", "AMOUNT", TERPNameParts::pkPlain, "AMOUNT", "", "" },
        { "PRICE", "AMOUNT", TERPNameParts::pkNote, "PRICE", "", "" },
        { "PRICE", "", TERPNameParts::pkPlain, "PRICE", "", "" },
    };
    for (const auto &Case : Cases) {
        // ORDER_AMOUNT_X is cut around AMOUNT into three parts. A name equal to the column name
        // stays plain, as does one without a column name; if the column name does not occur in it,
        // a note is given instead.
        const auto Parts = TERPNameParts::Of(QLatin1String(Case.pPName), QLatin1String(Case.pColumn));
        EXPECT_EQ(Parts.Kind, Case.Kind) << Case.pPName;
        EXPECT_EQ(Parts.sBefore, QLatin1String(Case.pBefore));
        EXPECT_EQ(Parts.sMatch, QLatin1String(Case.pMatch));
        EXPECT_EQ(Parts.sAfter, QLatin1String(Case.pAfter));
    }
    EXPECT_EQ(TERPNameParts::Of(QStringLiteral("PRICE"), QStringLiteral("AMOUNT")).sNote,
        QStringLiteral("(ドメイン定義: AMOUNT)"));
}

TEST(ERAttributeRowsTest, CopyThenPasteGivesEveryCellBack)
{
    TERAttributeRows From = MakeRows({ "A", "B" });
    From.Rows[0] = QStringList { "1", "名\t前", "NA\"ME", "'q'\\x", "1", "1", "now()", "line1\r\nline2", "opt",
        "1", "FFFFFFFF" };
    From.Rows[1][eacColor] = QStringLiteral("fffffffe");
    From.Rows[1][eacEnable] = QStringLiteral("0");
    From.Rows << QStringList(kEntityAttributeCols);  // a trailing blank row
    // Lines hold the ten cells from the logical name on, without the row number. Tab, quotes,
    // backslash and line break are escaped, so they can't be mistaken for separators: 'q'\x
    // becomes \qq\q\\x.
    const QString sText = From.CopyText();
    const QStringList ssLines = sText.split(QStringLiteral("\r\n"));
    ASSERT_EQ(ssLines.size(), 4);
    EXPECT_EQ(ssLines[0].split(u'\t'),
        QStringList({ "名\\t前", "NA\\QME", "\\qq\\q\\\\x", "NOT NULL", "1", "now()", "line1\\nline2", "opt", "1",
            "Default Color" }));
    EXPECT_EQ(ssLines[1].split(u'\t')[9], QStringLiteral("Invisible"));
    EXPECT_EQ(ssLines[2], QString(9, u'\t'));
    EXPECT_EQ(ssLines[3], QString());

    TERAttributeRows To = MakeRows({ "X" });
    EXPECT_EQ(To.Paste(1, sText), 3);
    EXPECT_EQ(To.Count(), 4);
    for (int nCol = eacLName; nCol < kEntityAttributeCols; ++nCol)
        EXPECT_EQ(To.Rows[0][nCol], From.Rows[0][nCol]) << nCol;
    // Copied as the word Invisible, the colour comes back in upper-case digits although the source
    // cell had lower case.
    EXPECT_EQ(To.Rows[1][eacColor], QStringLiteral("FFFFFFFE"));
    EXPECT_EQ(To.Rows[1][eacEnable], QStringLiteral("0"));
    EXPECT_EQ(To.Rows[2][eacNotNull], QStringLiteral("0"));
    EXPECT_EQ(Column(To, eacLName), QStringList({ "名\t前", "B", "", "X" })) << "inserted before row 1, in order";
    EXPECT_EQ(To.Fields, QStringList({ "", "", "", "X" })) << "pasted rows are new";
    EXPECT_EQ(Column(To, eacNo), QStringList({ "1", "2", "3", "4" }));
}

TEST(ERAttributeRowsTest, PasteFillsOnlyTheFieldsALineHas)
{
    const struct
    {
        const char *pText;
        QStringList Row;  // logical .. colour
    } Cases[] = {
        { "name", { "name", "", "", "0", "", "", "", "", "1", "" } },
        { "\r\n", { "", "", "", "0", "", "", "", "", "1", "" } },
        { "a\tA\tint\t1\t2", { "a", "A", "int", "1", "2", "", "", "", "1", "" } },
        { "a\tA\tint\tnot null\t\tdef\tc\topt\t0", { "a", "A", "int", "1", "", "def", "c", "opt", "0", "" } },
        { "\"a\"\"b\"\tP", { "a\"b", "P", "", "0", "", "", "", "", "1", "" } },
        { "a\tA\t\tNULL\t\t\t\t\t\t000000FF", { "a", "A", "", "0", "", "", "", "", "", "000000FF" } },
    };
    // Where a line stops short, not-null becomes 0, enabled becomes 1 and the other cells stay
    // empty. A field that is present wins even when empty, which is why the last case has a blank
    // enabled cell.
    for (const auto &Case : Cases) {
        TERAttributeRows Rows;
        ASSERT_EQ(Rows.Paste(1, QString::fromUtf8(Case.pText)), 1) << Case.pText;
        EXPECT_EQ(Rows.Rows[0].mid(eacLName), Case.Row) << Case.pText;
    }
    TERAttributeRows Rows = MakeRows({ "A" });
    EXPECT_EQ(Rows.Paste(1, QString()), 0) << "an empty clipboard inserts nothing";
    // CR, LF and CRLF each end a line, a blank line gives an empty row and the final CRLF adds
    // none. Row 2 is one past the end, so the four rows are appended.
    EXPECT_EQ(Rows.Paste(2, QStringLiteral("x\ry\n\nz\r\n")), 4);
    EXPECT_EQ(Column(Rows, eacLName), QStringList({ "A", "x", "y", "", "z" }));
}
