/*
 * Lays down two one-column tables on a scripted connection, has TSchemaComparer::CompareTable
 * compare them and checks for exactly one line, or none when they are equal. The cases fix which
 * difference wins when several are present: type before size.
 */
#include "dbtools/ScriptedConnection.h"
#include "dbtools/SchemaComparer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// One table's columns compared on laid-down catalog answers: which single
// line the first differing column gives.

TEST(SchemaComparer, FirstDifferingColumnGivesOneLine)
{
    // The size is given both as text and as a number, since the comparer looks at the text but
    // prints the number: 10,2 against 10,4 gives [10], [10]. A null pszLine means that no line is
    // expected.
    const struct
    {
        const char *pszType1;
        const char *pszSize1;
        int nSize1;
        bool bNotNull1;
        const char *pszType2;
        const char *pszSize2;
        int nSize2;
        bool bNotNull2;
        const char *pszLine; // after the two qualified names
    } cases[] = {
        { "VARCHAR", "10", 10, false, "VARCHAR", "20", 20, false, " で V のカラムサイズが異なります。[10], [20]" },
        // Type and size both differ: the type line only.
        { "VARCHAR", "10", 10, false, "CHAR", "20", 20, false, " で V のデータ型が異なります。[VARCHAR], [CHAR]" },
        // Sizes that differ only in their text print their numbers.
        { "NUMERIC", "10,2", 10, false, "NUMERIC", "10,4", 10, false, " で V のカラムサイズが異なります。[10], [10]" },
        { "INT", "", 0, true, "INT", "", 0, false, " で V のNOT NULL指定が異なります。[NULL不可], [NULL可]" },
        { "INT", "", 0, true, "INT", "", 0, true, nullptr },
    };
    TScriptedDatabase db;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszType1);
        auto columns1 = std::make_shared<TColumnList>();
        // The field type is ftString in every case, so a type difference can only come from the
        // type's name.
        columns1->AddColumnInfo(QStringLiteral("V"), QLatin1String(c.pszType1), ftString, QLatin1String(c.pszSize1),
            c.nSize1, 0, c.bNotNull1, QString(), false, QString(), QString());
        auto columns2 = std::make_shared<TColumnList>();
        columns2->AddColumnInfo(QStringLiteral("V"), QLatin1String(c.pszType2), ftString, QLatin1String(c.pszSize2),
            c.nSize2, 0, c.bNotNull2, QString(), false, QString(), QString());
        // One connection serves both sides, and the schema in the key keeps their columns apart.
        // insert() replaces the entry of the case before, so db can be used for the whole loop.
        db.Connection.Columns.insert(QStringLiteral("S1.T"), columns1);
        db.Connection.Columns.insert(QStringLiteral("S2.T"), columns2);
        QStringList ssResult;
        TSchemaComparer::CompareTable({ &db.Connection, QStringLiteral("db1"), QStringLiteral("S1") },
            { &db.Connection, QStringLiteral("db2"), QStringLiteral("S2") }, QStringLiteral("T"), QStringLiteral("T"),
            ssResult);
        EXPECT_EQ(ssResult, c.pszLine ? QStringList { QStringLiteral("テーブル db1.S1.T とテーブル db2.S2.T")
                                                          + QString::fromUtf8(c.pszLine) }
                                      : QStringList());
    }
}
