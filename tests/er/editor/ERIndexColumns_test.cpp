/*
 * Checks the way from an index's column text to the entries a user edits and back. Split cuts the
 * text into names and options, Load swaps physical names for logical ones and puts a tab before
 * the option, and Join writes the physical names again. ToggleOption works on one such entry
 * without needing the entity. The tests that look names up build a small table whose physical and
 * logical names differ, so a missed conversion shows.
 */
#include "ERDialogTestSupport.h"
#include "core/VelqError.h"
#include "er/editor/ERIndexColumns.h"

#include <gtest/gtest.h>

// The first blank outside quotes ends the name, so " A" has an empty name and the option A. Two
// commas make three empty items, while empty text makes none. Inside quotes a doubled quote stands
// for one, and a quote left open runs to the end of the text.
TEST(ERIndexColumnsTest, SplitReadsQuotedNamesWholeAndKeepsBlanks)
{
    const struct
    {
        const char *pText;
        QList<std::pair<QString, QString>> items;
    } cases[] = {
        { "A,B DESC", { { "A", "" }, { "B", "DESC" } } },
        { "\"my col\" DESC,\"a\"\"b\"", { { "my col", "DESC" }, { "a\"b", "" } } },
        { ",,", { { "", "" }, { "", "" }, { "", "" } } },
        { " A", { { "", "A" } } },
        { "F(X) ASC", { { "F(X)", "ASC" } } },
        { "\"open", { { "open", "" } } },
        { "", {} },
    };
    for (const auto &c : cases) {
        QList<std::pair<QString, QString>> items;
        for (const TERIndexColumnItem &Item : TERIndexColumns::Split(QString::fromUtf8(c.pText)))
            items.append({ Item.sName, Item.sOption });
        EXPECT_EQ(items, c.items) << c.pText;
    }
}

// Names are looked up without regard to case, so b finds B, while the option keeps the case it was
// written in. An entry without an option still ends in a tab. One bad column refuses the whole
// text.
TEST(ERIndexColumnsTest, LoadConvertsToLogicalNamesOrRefuses)
{
    TERDocument Doc;
    const TERIndexColumns Columns(*AddNamedEntity(Doc, QStringLiteral("T"),
        { { QStringLiteral("A"), QStringLiteral("L1") }, { QStringLiteral("B"), QStringLiteral("L2") },
            { QStringLiteral("my col"), QStringLiteral("L3") } }));
    const QString kFunction = QStringLiteral("関数インデックスは編集できません。");
    const QString kColumn = QStringLiteral("カラム定義に誤りがあるため編集できません。");
    const struct
    {
        const char *pText;
        QStringList entries;
        // Empty where Load must succeed; otherwise Load must return no value and exactly this
        // message.
        QString sError;
    } cases[] = {
        { "A,b DESC", { "L1\t", "L2\tDESC" }, {} },
        { "\"my col\" desc", { "L3\tdesc" }, {} },
        { "", {}, {} },
        { "UPPER(A)", {}, kFunction },
        { "A,X", {}, kColumn },
        { "A,,B", {}, kColumn },
        // Written bare, the name is cut at its blank.
        { "my col", {}, kColumn },
    };
    for (const auto &c : cases) {
        QString sError;
        const std::optional<QStringList> entries = Columns.Load(QString::fromUtf8(c.pText), &sError);
        EXPECT_EQ(entries.has_value(), c.sError.isEmpty()) << c.pText;
        EXPECT_EQ(sError, c.sError) << c.pText;
        // A refused text has no value, so it must not be dereferenced.
        if (entries) {
            EXPECT_EQ(*entries, c.entries) << c.pText;
        }
    }
}

// Covers both directions together: what Load returns can be passed to Join and gives the same
// text, quotes included. The available list is compared with the chosen names without regard to
// case, so "same" takes out both columns named "Same".
TEST(ERIndexColumnsTest, JoinWritesPhysicalNamesQuotedWhereNeeded)
{
    TERDocument Doc;
    const TERIndexColumns Columns(*AddNamedEntity(Doc, QStringLiteral("T"),
        { { QStringLiteral("A"), QStringLiteral("L1") }, { QStringLiteral("B"), QStringLiteral("L2") },
            { QStringLiteral("my col"), QStringLiteral("L3") }, { QStringLiteral("C1"), QStringLiteral("Same") },
            { QStringLiteral("C2"), QStringLiteral("Same") } }));
    EXPECT_EQ(Columns.Join(*Columns.Load(QStringLiteral("A,B DESC"), nullptr)), QStringLiteral("A,B DESC"));
    // A column added from the available list is written bare.
    EXPECT_EQ(Columns.Join({ QStringLiteral("L2"), QStringLiteral("L1\t") }), QStringLiteral("B,A"));
    // The physical name holds a blank, so it needs quotes; written bare it would be read back as
    // the name my with the option col.
    EXPECT_EQ(Columns.Join({ QStringLiteral("L3\tDESC") }), QStringLiteral("\"my col\" DESC"));
    EXPECT_EQ(Columns.Load(QStringLiteral("\"my col\" DESC"), nullptr), QStringList({ "L3\tDESC" }));
    EXPECT_EQ(Columns.Join({}), QString());
    // Two columns of one logical name: both leave the available list, and
    // the first one's physical name is written.
    EXPECT_EQ(Columns.BuildAllColumnList({ QStringLiteral("same") }), QStringList({ "L1", "L2", "L3" }));
    EXPECT_EQ(Columns.BuildAllColumnList({}), QStringList({ "L1", "L2", "L3", "Same", "Same" }));
    EXPECT_EQ(Columns.Join({ QStringLiteral("Same") }), QStringLiteral("C1"));
}

// An empty option becomes desc, and desc in any case, even with blanks around it, becomes empty.
// ASC turns into DESC only when written wholly in capitals; "asc" and "Asc" both give the
// lower-case form.
TEST(ERIndexColumnsTest, ToggleSwitchesTheSortOrderOrRefuses)
{
    const struct
    {
        const char *pEntry;
        const char *pToggled;
    } cases[] = {
        { "L1", "L1\tdesc" },
        { "L1\t", "L1\tdesc" },
        { "L1\tdesc", "L1\t" },
        { "L1\t DeSc ", "L1\t" },
        { "L1\tASC", "L1\tDESC" },
        { "L1\tasc", "L1\tdesc" },
        { "L1\tAsc", "L1\tdesc" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TERIndexColumns::ToggleOption(QString::fromUtf8(c.pEntry)), QString::fromUtf8(c.pToggled))
            << c.pEntry;
    // Caught by hand because the message is compared too, not just the exception's type.
    try {
        TERIndexColumns::ToggleOption(QStringLiteral("L1\tx"));
        ADD_FAILURE() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(),
            QStringLiteral("オプション値が ASC, DESC または空でないため切り替えられません。"
                           "オプション値を直接入力して切り替えてください。"));
    }
}
