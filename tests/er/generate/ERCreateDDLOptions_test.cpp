/*
 * Checks the functions that translate between a document's DDL properties and positions in choice
 * lists, the rules that come with a database type, and the check of name patterns. The comment
 * choice is tested both ways: loading folds four properties into one item, and saving spreads the
 * item over the four again. Each comment case starts from a fresh document, so no property carries
 * over from the case before.
 */
#include "er/generate/ERCreateDDLOptions.h"
#include "er/model/ERDocument.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One state of the four comment properties and the list item that belongs to it. Items 1 and 2
// stand for one part alone, items 3 to 6 for both parts with one of four separators.
struct TCommentCase
{
    bool bOn;
    bool bLName;
    bool bComment;
    const char *pszSeparator;
    int nItem;
};

} // namespace

TEST(ERCreateDDLOptionsTest, CommentChoiceLoadsFromTheFourProperties)
{
    // The separator matters only when both parts are on. The first four rows vary it to show that
    // it is ignored otherwise: with bOn false even both parts and a tab give 0.
    const TCommentCase Cases[] = {
        { false, true, true, "\t", 0 },
        { true, false, false, ":", 0 },
        { true, true, false, ";", 1 },
        { true, false, true, ",", 2 },
        { true, true, true, "\t", 3 },
        { true, true, true, ":", 4 },
        { true, true, true, ",", 5 },
        { true, true, true, ";", 6 },
        // A separator the list does not offer shows as ":".
        { true, true, true, "|", 4 },
    };
    for (const TCommentCase &Case : Cases) {
        TERDocument Doc;
        Doc.SetGenerateCommentStatement(Case.bOn);
        Doc.SetGenerateCommentStatement_LName(Case.bLName);
        Doc.SetGenerateCommentStatement_Comment(Case.bComment);
        Doc.SetGenerateCommentStatement_Separator(QString::fromUtf8(Case.pszSeparator));
        EXPECT_EQ(ERDDLOptions::CommentStatementItem(Doc), Case.nItem) << Case.pszSeparator;
    }
}

TEST(ERCreateDDLOptionsTest, CommentChoiceSavesIntoTheFourProperties)
{
    const TCommentCase Cases[] = {
        { false, false, false, ":", 0 },
        { true, true, false, ":", 1 },
        { true, false, true, ":", 2 },
        { true, true, true, "\t", 3 },
        { true, true, true, ":", 4 },
        { true, true, true, ",", 5 },
        { true, true, true, ";", 6 },
    };
    for (const TCommentCase &Case : Cases) {
        TERDocument Doc;
        // The separator starts as one the list does not offer, so the ":" expected for items 0 to
        // 2 shows that saving writes it even where no separator is needed.
        Doc.SetGenerateCommentStatement_Separator(QStringLiteral("|"));
        ERDDLOptions::SetCommentStatementItem(Doc, Case.nItem);
        EXPECT_EQ(Doc.GenerateCommentStatement(), Case.bOn) << Case.nItem;
        EXPECT_EQ(Doc.GenerateCommentStatement_LName(), Case.bLName) << Case.nItem;
        EXPECT_EQ(Doc.GenerateCommentStatement_Comment(), Case.bComment) << Case.nItem;
        EXPECT_EQ(Doc.GenerateCommentStatement_Separator(), QString::fromUtf8(Case.pszSeparator)) << Case.nItem;
        // Every item reads back as itself.
        EXPECT_EQ(ERDDLOptions::CommentStatementItem(Doc), Case.nItem);
    }
}

TEST(ERCreateDDLOptionsTest, CreateOrderListPositions)
{
    const TERCreateOrder Orders[] = { coDefault, coDependent, coPName, coLName, coTag };
    // coTag is passed as the fallback, so a position wrongly treated as out of range would show up
    // for items 0 to 3.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ERDDLOptions::CreateOrderItem(Orders[i]), i);
        EXPECT_EQ(ERDDLOptions::CreateOrderOfItem(i, coTag), Orders[i]);
    }
    // A position before the first item gives back the second argument, which keeps the order the
    // caller already had.
    EXPECT_EQ(ERDDLOptions::CreateOrderOfItem(-1, coLName), coLName);
}

TEST(ERCreateDDLOptionsTest, TypeNameWinsOverTheTypePosition)
{
    QStringList ssNames;
    TERDocument::GetRDBMSTypeNames(ssNames);
    TERDocument Doc;
    // The name and the type disagree on purpose: the name mysql decides, and rtOracle is ignored.
    // Only the document without a name falls back to its type. Both expected values also tie the
    // position in the name list to the enum value.
    Doc.SetRDBMSTypeName(QStringLiteral("mysql"));
    Doc.SetRDBMSType(rtOracle);
    EXPECT_EQ(ERDDLOptions::RDBMSTypeItem(Doc, ssNames), int(rtMySQL));
    TERDocument Unnamed;
    Unnamed.SetRDBMSType(rtDB2);
    EXPECT_EQ(ERDDLOptions::RDBMSTypeItem(Unnamed, ssNames), int(rtDB2));
}

TEST(ERCreateDDLOptionsTest, TypeRules)
{
    const ERDDLOptions::TTypeRules Oracle = ERDDLOptions::TypeRules(rtOracle);
    EXPECT_EQ(Oracle.DeleteRules, QStringList({ QString(), QStringLiteral("cascade") }));
    EXPECT_FALSE(Oracle.bUpdateRuleEnabled);
    EXPECT_FALSE(Oracle.bDropIfExists);
    const ERDDLOptions::TTypeRules Db2 = ERDDLOptions::TypeRules(rtDB2);
    EXPECT_EQ(Db2.UpdateRules, QStringList({ QString(), QStringLiteral("no action"), QStringLiteral("restrict") }));
    EXPECT_EQ(Db2.DeleteRules.size(), 6);
    for (TRDBMSType Type : { rtSQLServer2016, rtMySQL, rtPostgreSQL })
        EXPECT_TRUE(ERDDLOptions::TypeRules(Type).bDropIfExists) << int(Type);
    // Of the SQL Server types just 2016 has the option, because drop table if exists came with
    // that version.
    for (TRDBMSType Type : { rtSQLServer2000, rtSQLServer2005, rtSQLServer2008 })
        EXPECT_FALSE(ERDDLOptions::TypeRules(Type).bDropIfExists) << int(Type);
    EXPECT_TRUE(ERDDLOptions::TypeRules(rtMySQL).bMySQLDecimalVisible);
    EXPECT_FALSE(ERDDLOptions::TypeRules(rtPostgreSQL).bMySQLDecimalVisible);
}

TEST(ERCreateDDLOptionsTest, FirstFailingPatternIsReported)
{
    const QString sPk = QStringLiteral("%0:s_PK");
    const QString sIx = QStringLiteral("%0:s_IX%1:d");
    // Each failing row repairs one more pattern from the front, so a warning appears only once the
    // patterns before it pass. The index pattern needs both placeholders: "%0:s_IX" is refused
    // because %1:d is absent. An empty text means that all four pass.
    struct TCase
    {
        QString sPk, sPkIndex, sIndex, sFk;
        const char *pszWarning;
    } Cases[] = {
        { sPk, sPk, sIx, sIx, "" },
        { QStringLiteral("PK"), QStringLiteral("PKI"), QStringLiteral("IX"), QStringLiteral("FK"),
            "主キー制約名には %0:s が含まれなければなりません" },
        { sPk, QStringLiteral("PKI"), QStringLiteral("IX"), QStringLiteral("FK"),
            "主キーインデックスには %0:s が含まれなければなりません" },
        { sPk, sPk, QStringLiteral("%0:s_IX"), QStringLiteral("FK"),
            "その他のインデックス名には %0:s と %1:d が含まれなければなりません" },
        { sPk, sPk, sIx, QStringLiteral("FK%1:d"), "外部キー名には %0:s と %1:d が含まれなければなりません" },
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(ERDDLOptions::CheckNamePatterns(Case.sPk, Case.sPkIndex, Case.sIndex, Case.sFk),
            QString::fromUtf8(Case.pszWarning));
}
