/*
 * Checks the diagram menu from two sides: the rules that turn a document's state into checked,
 * enabled and visible flags, and the commands that change the document through a host. The switch
 * commands are table driven. kSwitches pairs a command with a function that reads the value it
 * changes, and two tests run that table, once on a writable and once on a read-only document. Each
 * round builds its own fake host, which collects undo captions, the modified flag at each step and
 * the draws, so no round sees the changes of another. Estimation also reports by message box,
 * which the fake shell captures.
 */
#include "er/editor/ERDiagramMenu.h"

#include "er/model/ERDocument.h"
#include "er/model/ERPage.h"

#include "ERFakeCommandHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(ERDiagramMenuRules, ChecksAndItemsFollowTheDocument)
{
    TFakeCommandHost Host;
    TERDocument &Doc = Host.Doc;
    TERDiagramMenuState State;

    Doc.GetCurrentPageInfo()->ViewMode = vmKey;
    Doc.SetDecodeDomain(2);
    Doc.SetViewFormat(vfIDEF1X);
    Doc.SetLogicalView(false);
    Doc.Modified = true;
    ERMenuRules::DiagramMenuPopup(Doc, State);
    EXPECT_TRUE(State.ViewLevels[vmKey].bChecked);
    EXPECT_FALSE(State.ViewLevels[vmAttribute].bChecked);
    EXPECT_TRUE(State.DecodeDomains[2].bChecked);
    EXPECT_FALSE(State.DecodeDomains[0].bChecked);
    EXPECT_TRUE(State.FormatIDEF1X.bChecked);
    EXPECT_FALSE(State.FormatIE.bChecked);
    EXPECT_FALSE(State.UseNondependenceDashLine.bEnabled) << "IDEF1X disables the dashed item";
    EXPECT_FALSE(State.DrawLName.bChecked);
    EXPECT_TRUE(State.LockEdit.bVisible);
    EXPECT_FALSE(State.LockEdit.bEnabled) << "no lock while modified";
    EXPECT_FALSE(State.UnlockEdit.bVisible);
    EXPECT_TRUE(State.ViewLevel.bEnabled);

    Doc.SetViewFormat(vfIE);
    Doc.Modified = false;
    Doc.SetIsReadOnly(true);
    // The same State is passed a second time on purpose. The rules must write a flag both ways,
    // not just set it: the dashed item was disabled by the first call and has to come back, and
    // LockEdit has to give way to UnlockEdit.
    ERMenuRules::DiagramMenuPopup(Doc, State);
    EXPECT_TRUE(State.UseNondependenceDashLine.bEnabled);
    EXPECT_FALSE(State.LockEdit.bVisible);
    EXPECT_TRUE(State.UnlockEdit.bVisible);
    for (const TERMenuItemState *Item : {&State.EditAdd, &State.Page, &State.ViewLevel, &State.Format, &State.Resync})
        EXPECT_FALSE(Item->bEnabled);
    EXPECT_TRUE(State.DrawLName.bEnabled) << "display switches stay in read-only mode";
}

struct TSwitchCase
{
    const char *pszWhat;
    std::function<void(TERDiagramCommands &)> Run;
    // Reads the switched value as text, so that enums, numbers and flags compare alike; a flag
    // becomes "0" or "1".
    std::function<QString(const TERDocument &)> Value;
    QString sUndoCaption;
    // In read-only mode: whether the display still switches.
    bool bSwitchesReadOnly;
};

// Commands that set a fixed value need a new document that starts with another one, because the
// first test demands a difference. If the default format became IDEF1X or the default decode
// domain 1, that row would fail although the command works.
const TSwitchCase kSwitches[] = {
    { "display level", [](TERDiagramCommands &c) { c.SetViewLevel(vmAttrLandPandType2); },
        [](const TERDocument &d) { return QString::number(d.GetCurrentPageInfo()->ViewMode); },
        QStringLiteral("「属性（論理名と物理名）とデータ型」へ切り替え"), false },
    { "IDEF1X", [](TERDiagramCommands &c) { c.SetViewFormat(vfIDEF1X); },
        [](const TERDocument &d) { return QString::number(d.ViewFormat()); }, QStringLiteral("IDEF1X表記へ切り替え"),
        false },
    { "dashed", [](TERDiagramCommands &c) { c.ToggleNondependenceDashLine(); },
        [](const TERDocument &d) { return QString::number(d.UseNondependenceDashLine()); },
        QStringLiteral("「非依存リレーションシップを点線で描く」の切り替え"), false },
    { "physical names", [](TERDiagramCommands &c) { c.ToggleLogicalView(); },
        [](const TERDocument &d) { return QString::number(d.LogicalView()); }, QStringLiteral("物理名表示へ切り替え"),
        true },
    { "decoding", [](TERDiagramCommands &c) { c.SetDecodeDomain(1); },
        [](const TERDocument &d) { return QString::number(d.DecodeDomain()); },
        QStringLiteral("型ドメインのデコード表示変更"), true },
    { "page-out", [](TERDiagramCommands &c) { c.ToggleShowPageoutRelation(); },
        [](const TERDocument &d) { return QString::number(d.ShowPageoutRelation()); },
        QStringLiteral("他ページのエンティティへのリレーションシップを表示するかの切り替え"), false },
    { "common columns", [](TERDiagramCommands &c) { c.ToggleShowCommonAttributes(); },
        [](const TERDocument &d) { return QString::number(d.ShowCommonAttributes()); },
        QStringLiteral("「共通列を表示」の切り替え"), true },
};

TEST(ERDiagramCommands, SwitchesMarkModifiedThenRecordOneStep)
{
    for (const TSwitchCase &c : kSwitches) {
        TFakeCommandHost Host;
        TERDiagramCommands Commands(Host);
        const QString sBefore = c.Value(Host.Doc);
        c.Run(Commands);
        // Only a change is asked for, not a certain value, which lets toggles and setters share
        // one table.
        EXPECT_NE(c.Value(Host.Doc), sBefore) << c.pszWhat;
        // Comparing the whole list checks the caption and also that exactly one step was recorded.
        EXPECT_EQ(Host.Undo, QStringList { c.sUndoCaption }) << c.pszWhat;
        // The step knows of the change, so that undoing past it asks.
        EXPECT_EQ(Host.UndoModified, QList<bool> { true }) << c.pszWhat;
        EXPECT_TRUE(Host.Doc.Modified) << c.pszWhat;
        // At least one draw is required; the exact number is left open, so extra redraws do not
        // break the test.
        EXPECT_GE(Host.nDraws, 1) << c.pszWhat;
    }
}

TEST(ERDiagramCommands, ReadOnlySwitchesOnlyShow)
{
    for (const TSwitchCase &c : kSwitches) {
        TFakeCommandHost Host;
        Host.Doc.SetIsReadOnly(true);
        TERDiagramCommands Commands(Host);
        const QString sBefore = c.Value(Host.Doc);
        c.Run(Commands);
        // Compares two truths at once: "physical names" has to change and "IDEF1X" has to stay,
        // each according to its row.
        EXPECT_EQ(c.Value(Host.Doc) != sBefore, c.bSwitchesReadOnly) << c.pszWhat;
        // This holds for the switches that do take effect as well: in read-only mode they alter
        // the display without an undo step and without marking the document modified.
        EXPECT_TRUE(Host.Undo.isEmpty()) << c.pszWhat;
        EXPECT_FALSE(Host.Doc.Modified) << c.pszWhat;
    }
}

TEST(ERDiagramCommands, DecodingAlreadyInEffectAndTheHighlightRecordNoStep)
{
    TFakeCommandHost Host;
    TERDiagramCommands Commands(Host);
    // Passing the current value back keeps this independent of the default decode domain.
    Commands.SetDecodeDomain(Host.Doc.DecodeDomain());
    Commands.SetNonAttributesRelationToRed(true);
    EXPECT_EQ(Host.Doc.NonAttributesRelationColor(), TColor(0x000028FF));
    Commands.SetNonAttributesRelationToRed(false);
    EXPECT_EQ(Host.Doc.NonAttributesRelationColor(), TColor(-1)) << "off draws those relationships as usual";
    EXPECT_TRUE(Host.Undo.isEmpty());
    EXPECT_FALSE(Host.Doc.Modified);
}

TEST(ERDiagramCommands, EstimationSelectsWhatItAddedOrSaysNothingWasAdded)
{
    // Declared outside the inner block because it collects the messages of both halves; the list
    // is cleared between them so that the second half sees its own message alone.
    TFakeShellServices Shell;
    {
        TFakeCommandHost Host;
        TERDiagramCommands Commands(Host);
        const int nBefore = Host.Doc.Count();
        // With nothing to add, the call returns 0 and still tells the user, but leaves the object
        // count, the undo list and the modified flag as they were.
        EXPECT_EQ(Commands.EstimateRelation(0x0000FF), 0);
        EXPECT_EQ(Host.Doc.Count(), nBefore);
        EXPECT_EQ(Shell.MessageTexts(), QStringList { QStringLiteral("リレーションシップは追加されませんでした。") });
        EXPECT_TRUE(Host.Undo.isEmpty());
        EXPECT_FALSE(Host.Doc.Modified);
    }
    Shell.MessageBoxCalls.clear();
    TFakeCommandHost Host;
    // The host's own objects are removed first, so that the lookup and the counts below rest on
    // the loaded file alone.
    Host.Doc.Clear();
    OpenLaidOut(Host.Doc, Host.G, QStringLiteral("estimate.kqer"));
    TERDiagramCommands Commands(Host);
    Host.Select({ Host.Entity("CUSTOMER") });
    EXPECT_EQ(Commands.EstimateRelation(0x0000FF), 2);
    // New relationships are appended to the object list, so the two just added are its last two
    // entries. The selection must hold the entity chosen before, followed by these two in the
    // order they were added.
    const TERObjectList &Objects = Host.Doc.Objects();
    EXPECT_EQ(Host.Doc.SelectedObjects(), (QList<TERObject *> { Host.Entity("CUSTOMER"), Objects[Objects.size() - 2],
                                              Objects.last() }));
    EXPECT_EQ(Shell.MessageTexts(), QStringList { QStringLiteral("2 個のリレーションシップを推定して追加しました。") });
    EXPECT_EQ(Host.Undo, QStringList { QStringLiteral("リレーションシップの推定") });
    EXPECT_TRUE(Host.Doc.Modified);
}

} // namespace
