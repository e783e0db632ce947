/*
 * Checks the rules that turn a snapshot of the window, a TMainMenuContext, into the state of a
 * menu item, without any window or menu. Contexts are built up in steps from nothing selected over
 * a selected node to an open connection, and MainMenuItemState is asked for each item by name. The
 * expected results are whole sets of enabled items, so an item wrongly switched on fails as surely
 * as one wrongly off. The last test checks the table of menu rows itself.
 */
#include "shell/MainMenuRules.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// The items of the Database menu whose state follows the selected node and
// connection.
const QStringList kDatabaseItems = { QStringLiteral("menuDBOpen"), QStringLiteral("menuDBClose"),
    QStringLiteral("menuDBBatchExport"), QStringLiteral("menuDBBatchImport"), QStringLiteral("menuDBTableSpecification"),
    QStringLiteral("menuDBTableSpecificationCSV"), QStringLiteral("menuDBDataPump"), QStringLiteral("menuDBCreateTable"),
    QStringLiteral("menuDBImportWithCreateTable"), QStringLiteral("menuDBObjectSource"), QStringLiteral("menuDBAi"),
    QStringLiteral("menuDBAiLogicalName"), QStringLiteral("menuDBERReverse"), QStringLiteral("menuDBERAssign"),
    QStringLiteral("menuDBERUnAssign"), QStringLiteral("menuDBShowControlPanel"), QStringLiteral("menuDBReloadCurrent"),
    QStringLiteral("menuDBChangeCurrentSchema") };

// A database node is selected but there is no connection yet; bOpen is only what the node says of
// itself.
TMainMenuContext Selected(bool bOpen)
{
    TMainMenuContext c;
    c.bHasItem = true;
    c.sTargetTypeName = QStringLiteral("データベース");
    c.bItemOpen = bOpen;
    c.sDatabaseName = QStringLiteral("pg");
    return c;
}

// Builds on an open node and grants comment and schema support, so a test takes away just the one
// thing it is about. The control panel and an assigned diagram stay off until a test sets them.
TMainMenuContext Connected(TDBVendorFamily Family, bool bReadOnly = false)
{
    TMainMenuContext c = Selected(true);
    c.bConnected = true;
    c.Family = Family;
    c.bReadOnly = bReadOnly;
    c.bSupportSetComment = true;
    c.bSupportChangeSchema = true;
    return c;
}

// Every name in the list must have a rule: value() throws for an item without one, so a misspelt
// name cannot pass as disabled.
QSet<QString> EnabledItems(const TMainMenuContext &Context)
{
    QSet<QString> enabled;
    for (const QString &sName : kDatabaseItems)
        if (MainMenuItemState(sName, Context).value().bEnabled)
            enabled << sName;
    return enabled;
}

// Starts from the full list and takes names out, which keeps the rows below down to the items that
// differ.
QSet<QString> AllBut(std::initializer_list<const char *> Names)
{
    QSet<QString> items(kDatabaseItems.begin(), kDatabaseItems.end());
    for (const char *pName : Names)
        items.remove(QString::fromLatin1(pName));
    return items;
}

TEST(MainMenuRules, DatabaseItemsFollowTheSelectedNodeAndConnection)
{
    // Still without a connection, and even Open has to be off so that a second attempt cannot
    // begin during the first.
    TMainMenuContext connecting = Selected(false);
    connecting.bConnecting = true;
    TMainMenuContext noComments = Connected(dvfPostgreSQL);
    noComments.bSupportSetComment = false;
    TMainMenuContext withDiagram = Connected(dvfMySQL);
    withDiagram.bERAssigned = true;
    withDiagram.bSupportControlPanel = true;
    const TMainMenuContext none;

    // Removing a diagram needs one assigned and the control panel needs support, so both are
    // missing in every connected row but the last. Read-only also takes away the batch import, the
    // data pump and the writing of logical names. SQL Server Compact loses the two items that
    // create tables, and a connection without comment support loses only the logical names on top
    // of the usual two.
    const struct
    {
        const char *pCase;
        TMainMenuContext Context;
        QSet<QString> Enabled;
    } cases[] = {
        { "none selected", none, {} },
        { "unconnected", Selected(false), { QStringLiteral("menuDBOpen") } },
        { "connecting", connecting, {} },
        { "read-only PostgreSQL", Connected(dvfPostgreSQL, true),
            AllBut({ "menuDBBatchImport", "menuDBDataPump", "menuDBAiLogicalName", "menuDBERUnAssign",
                "menuDBShowControlPanel" }) },
        { "SQL Server Compact", Connected(dvfSQLServerCE),
            AllBut({ "menuDBCreateTable", "menuDBImportWithCreateTable", "menuDBERUnAssign",
                "menuDBShowControlPanel" }) },
        { "no comment support", noComments,
            AllBut({ "menuDBAiLogicalName", "menuDBERUnAssign", "menuDBShowControlPanel" }) },
        { "ER file and control panel", withDiagram, AllBut({}) },
    };
    for (const auto &c : cases)
        EXPECT_EQ(EnabledItems(c.Context), c.Enabled) << c.pCase;
}

TEST(MainMenuRules, CaptionsNameTheNodeKindAndTheDatabase)
{
    const TMainMenuContext none;
    const TMainMenuContext connected = Connected(dvfOracle);
    // Open and Close put the kind of node in front, the other two name the database behind. For
    // the schema item the name goes before the dots, giving "- pg ..." and not "... - pg".
    const struct
    {
        const char *pName;
        QString sNone;
        QString sConnected;
    } cases[] = {
        { "menuDBOpen", QStringLiteral("開く(&O)"), QStringLiteral("データベース を開く(&O)") },
        { "menuDBClose", QStringLiteral("閉じる(&C)"), QStringLiteral("データベース を閉じる(&C)") },
        { "menuDBReloadCurrent", QStringLiteral("データベース情報の再読み込み"),
            QStringLiteral("データベース情報の再読み込み - pg") },
        { "menuDBChangeCurrentSchema", QStringLiteral("カレントスキーマの変更 ..."),
            QStringLiteral("カレントスキーマの変更 - pg ...") },
    };
    for (const auto &c : cases) {
        const QString sName = QString::fromLatin1(c.pName);
        EXPECT_EQ(MainMenuItemState(sName, none)->sCaption, c.sNone) << c.pName;
        EXPECT_EQ(MainMenuItemState(sName, connected)->sCaption, c.sConnected) << c.pName;
    }
}

TEST(MainMenuRules, CheckMarksAndTheViewMenu)
{
    TMainMenuContext c;
    c.bUseAsyncSQL = false;
    c.bTreeVisible = false;
    c.bPropertyVisible = true;
    c.bConsoleVisible = true;
    c.bMaxViewMode = true;
    // In the expected state the first value is enabled, the second checked and the last the
    // caption. The empty caption says that these rules set none.
    EXPECT_EQ(*MainMenuItemState(QStringLiteral("menuDBUseAsyncSQL"), c), (TMainMenuItemState { true, false, true, {} }));
    EXPECT_EQ(*MainMenuItemState(QStringLiteral("menuViewDBTreeVisible"), c),
        (TMainMenuItemState { true, false, true, {} }));
    // The property pane follows the tree pane it lives in.
    EXPECT_EQ(*MainMenuItemState(QStringLiteral("menuViewPropertyAndSourceVisible"), c),
        (TMainMenuItemState { false, true, true, {} }));
    EXPECT_TRUE(MainMenuItemState(QStringLiteral("menuViewConsoleVisible"), c)->bChecked);
    EXPECT_TRUE(MainMenuItemState(QStringLiteral("menuViewMaxViewMode"), c)->bChecked);
    // Items whose state no rule sets keep their own.
    EXPECT_FALSE(MainMenuItemState(QStringLiteral("menuDBReload"), c).has_value());
}

TEST(MainMenuRules, EveryRowHasOneNameAndKnownSubmenus)
{
    QSet<QString> names;
    for (const TMainMenuRow &row : DatabaseMenuRows()) {
        const QString sName = QString::fromLatin1(row.pName);
        // Separators all share the name "-" and are the one permitted repetition.
        if (sName != QLatin1String("-")) {
            EXPECT_FALSE(names.contains(sName)) << row.pName;
            names << sName;
        }
        // pSubMenu is an empty string for a row directly in the menu, so it is dereferenced
        // without a null check. A title that DatabaseSubMenuName does not know would leave the row
        // without a menu to live in.
        if (*row.pSubMenu) {
            EXPECT_FALSE(DatabaseSubMenuName(QString::fromUtf8(row.pSubMenu)).isEmpty()) << row.pName;
        }
    }
}

} // namespace
