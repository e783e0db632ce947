/*
 * Checks the rules that decide how a menu item looks for a given tree node and connection. A
 * context describing the node goes into TreeMenuItemState together with an item name, and the
 * visibility, enabled state, caption and check mark come back. The first test walks a table of
 * cases, applying each to a fresh context of a connected table. The second changes one context
 * step by step, so its expectations depend on the order of the assignments, and it ends by asking
 * for a rule for the named rows of the menu.
 */
#include "shell/TreeMenuRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// A connected PostgreSQL table node of a writable, commentable database.
TTreeMenuContext ConnectedTable()
{
    // Fields not set here, such as bReadOnly, bConnecting and nAddonTableCount, keep their
    // defaults; the cases below set them where they need them.
    TTreeMenuContext c;
    c.bHasItem = true;
    c.sTargetTypeName = QStringLiteral("テーブル");
    c.sDatabaseName = QStringLiteral("pg");
    c.bConnected = true;
    c.Family = dvfPostgreSQL;
    c.bSupportSetComment = true;
    c.Kind = tikTable;
    c.bSubItem = true;
    c.sObjectType = QStringLiteral("TABLE");
    return c;
}

// Both flags are compared even for a hidden item, so { false, true } means hidden but still
// enabled, which differs from { false, false }.
struct TVisibleEnabled
{
    bool bVisible;
    bool bEnabled;
};

// A case holds only its difference from ConnectedTable() and the items worth checking; items
// missing from Expected are not looked at.
struct TCase
{
    const char *pName;
    // Edits the context in place, so an empty lambda tests the plain connected table.
    std::function<void(TTreeMenuContext &)> Change;
    std::map<QString, TVisibleEnabled> Expected;
};

} // namespace

TEST(TreeMenuRules, EdgeCasesOfTheNodeAndConnection)
{
    const std::vector<TCase> cases {
        { "table", [](TTreeMenuContext &) {},
            { { "popmenuTableDesigin", { true, true } }, { "popmenuTableImportCsv", { true, true } },
                { "popmenuDBBatchImport", { true, true } }, { "popmenuDBEditTableAndColumnComment", { true, true } },
                { "popmenuDBAddFavorites", { true, true } }, { "popmenuDBAddon", { false, true } },
                { "popmenuDBMaskData", { false, true } }, { "popmenuDBOpenSource", { true, true } } } },
        { "view", [](TTreeMenuContext &c) { c.sObjectType = QStringLiteral("VIEW"); },
            { { "popmenuTableDesigin", { false, true } }, { "popmenuTableExportCsv", { true, true } } } },
        { "other product", [](TTreeMenuContext &c) { c.Family = dvfOther; },
            { { "popmenuTableDesigin", { true, false } } } },
        { "read-only table", [](TTreeMenuContext &c) { c.bReadOnly = true; },
            { { "popmenuTableImportCsv", { true, true } }, { "popmenuDBBatchImport", { false, false } },
                { "popmenuDBEditTableAndColumnComment", { false, true } } } },
        { "table add-ons", [](TTreeMenuContext &c) { c.nAddonTableCount = 1; },
            { { "popmenuDBAddon", { true, true } } } },
        { "database without add-ons", [](TTreeMenuContext &c) {
             // The count of 1 that shows popmenuDBAddon on a table in the case before must leave
             // it hidden on a database node.
             c.Kind = tikDatabase;
             c.nAddonTableCount = 1;
         },
            { { "popmenuDBAddon", { false, true } }, { "popmenuDBReloadCurrent", { true, true } },
                { "popmenuImportWithCreateTable", { true, true } }, { "popmenuDBTranStartCommit", { true, true } },
                { "popmenuDBTranRollback", { false, true } }, { "popmenuDBCancelConnect", { false, true } } } },
        { "connecting", [](TTreeMenuContext &c) {
             // The base context is connected, so bConnected has to be cleared as well. While
             // connecting, open and close both stay visible but disabled, and cancelling becomes
             // available.
             c.Kind = tikDatabase;
             c.bConnected = false;
             c.bConnecting = true;
         },
            { { "popmenuDBCancelConnect", { true, true } }, { "popmenuDBOpen", { true, false } },
                { "popmenuDBClose", { true, false } } } },
        { "unconnected", [](TTreeMenuContext &c) {
             // Differs from the case before only in bConnecting, which is enough to enable
             // popmenuDBOpen and hide popmenuDBCancelConnect.
             c.Kind = tikDatabase;
             c.bConnected = false;
         },
            { { "popmenuDBOpen", { true, true } }, { "popmenuDBCancelConnect", { false, true } },
                { "popmenuDBOpenSource", { false, true } }, { "popmenuDBReloadCurrent", { false, false } },
                { "popmenuDBTranStartCommit", { false, true } }, { "popmenuDBEnumAllSchema", { false, true } },
                { "popmenuDBAi", { true, true } }, { "popmenuDBAiLogicalName", { true, false } },
                { "popmenuDBCopy", { true, true } }, { "popmenuDBReload", { true, true } },
                { "popmenuDBAddDatabase", { true, true } } } },
        { "favourite", [](TTreeMenuContext &c) { c.bFavorite = true; },
            { { "popmenuDBAddFavorites", { false, true } }, { "popmenuDBRenameFavorites", { true, true } },
                { "popmenuDBDelFavorites", { true, true } }, { "popmenuDBRemoveTableHistory", { false, true } } } },
        { "stored as favourite", [](TTreeMenuContext &c) { c.bExistFavorites = true; },
            { { "popmenuDBAddFavorites", { true, false } } } },
        { "history entry", [](TTreeMenuContext &c) { c.bTableHistory = true; },
            { { "popmenuDBRemoveTableHistory", { true, true } }, { "popmenuDBRemoveTableHistoryAll", { true, true } } } },
        { "schema", [](TTreeMenuContext &c) {
             // On a read-only schema the editing and data pump items disappear, while reloading,
             // comparing and changing the current schema remain.
             c.Kind = tikSchema;
             c.bReadOnly = true;
         },
            { { "popmenuDBReloadSchema", { true, true } }, { "popmenuDBChangeCurrentSchema", { true, true } },
                { "popmenuDBEditTableComments", { false, true } }, { "popmenuDBDataPump", { false, true } },
                { "popmenuDBCompareSchema", { true, true } }, { "popmenuTableExportCsv", { false, true } } } },
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.pName);
        // Built anew for each case, so that a change made by one case cannot leak into the next.
        TTreeMenuContext c = ConnectedTable();
        test.Change(c);
        for (const auto &[sName, expected] : test.Expected) {
            // Nested inside the case's trace, so a failure reports both the case and the menu
            // item.
            SCOPED_TRACE(sName.toStdString());
            const std::optional<TTreeMenuItemState> state = TreeMenuItemState(sName, c);
            // An unknown name gives an empty optional. The assertion leaves the test before the
            // state is dereferenced below.
            ASSERT_TRUE(state);
            EXPECT_EQ(state->bVisible, expected.bVisible);
            EXPECT_EQ(state->bEnabled, expected.bEnabled);
        }
    }
}

TEST(TreeMenuRules, CaptionsFollowTheNodeAndTransaction)
{
    TTreeMenuContext c = ConnectedTable();
    c.Kind = tikDatabase;
    c.sTargetTypeName = QStringLiteral("データベース");
    // The caption begins with the node's type name, taken from sTargetTypeName; the ampersand
    // marks the shortcut letter.
    EXPECT_EQ(TreeMenuItemState(QStringLiteral("popmenuDBOpen"), c)->sCaption, QStringLiteral("データベース を開く(&O)"));
    EXPECT_EQ(TreeMenuItemState(QStringLiteral("popmenuDBTranStartCommit"), c)->sCaption,
        QStringLiteral("トランザクションの開始 - pg(&T)"));
    // The same item now commits instead of starting a transaction: only this flag changed, and the
    // caption follows it while the database name pg stays in place.
    c.bInTransaction = true;
    EXPECT_EQ(TreeMenuItemState(QStringLiteral("popmenuDBTranStartCommit"), c)->sCaption,
        QStringLiteral("トランザクションのコミット - pg(&T)"));
    EXPECT_EQ(TreeMenuItemState(QStringLiteral("popmenuDBTranRollback"), c)->sCaption,
        QStringLiteral("トランザクションのロールバック - pg(&R)"));
    EXPECT_EQ(TreeMenuItemState(QStringLiteral("popmenuDBReloadCurrent"), c)->sCaption,
        QStringLiteral("データベース情報の再読み込み - pg"));
    // These two flags reach the menu as check marks and not as captions.
    c.bEnumAllSchema = true;
    c.bPropertyVisible = true;
    EXPECT_TRUE(TreeMenuItemState(QStringLiteral("popmenuDBEnumAllSchema"), c)->bChecked);
    EXPECT_TRUE(TreeMenuItemState(QStringLiteral("popmenuDBPropertyAndSourceVisible"), c)->bChecked);

    // A default context has no node, so captions lose the type and database names, and the
    // transaction item shows a neutral text naming both start and commit.
    const TTreeMenuContext none;
    EXPECT_EQ(TreeMenuItemState(QStringLiteral("popmenuDBOpen"), none)->sCaption, QStringLiteral("開く(&O)"));
    EXPECT_EQ(TreeMenuItemState(QStringLiteral("popmenuDBTranStartCommit"), none)->sCaption,
        QStringLiteral("トランザクションの開始/コミット(&T)"));
    EXPECT_FALSE(TreeMenuItemState(QStringLiteral("popmenuDBEnumAllSchema"), none)->bChecked);
    // This name lacks the leading "pop" of the others and has no rule, so the result is empty and
    // not a default state.
    EXPECT_FALSE(TreeMenuItemState(QStringLiteral("menuDBOpen"), none));
    // Every row of the menu has its rule.
    for (const TTreeMenuRow &row : TreeMenuRows()) {
        // Rows named "-" are left out of the check; for the rest a missing rule is reported by the
        // row's name.
        if (QLatin1String(row.pName) != QLatin1String("-")) {
            EXPECT_TRUE(TreeMenuItemState(QString::fromLatin1(row.pName), none)) << row.pName;
        }
    }
}
