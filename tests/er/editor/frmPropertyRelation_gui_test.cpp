/*
 * Drives the relationship page of a diagram's property window through its real controls and checks
 * what reaches the model. The fixture opens relation.kqer in the main window. A test then shows a
 * relationship with Show(), changes combos or grid cells, presses the apply button with Apply(),
 * and compares the TERRelation, the child's attributes, the undo steps and the messages caught by
 * m_Fake. Grid rows pair a parent column with a child column, and a row filled on one side blocks
 * a save, so tests that save PARENT to CHILD first clear or replace its incomplete third row.
 * Answers to questions must be queued before the action that asks them.
 */
#include "ERWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/ERRelationPage.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "support/CutOffTexts.h"
#include "ui/components/ColorBox.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>

#include <gtest/gtest.h>

// gtest finds this by argument-dependent lookup when a comparison of pairs fails, which is why it
// stands outside the unnamed namespace. A failed row then reads "(ID1, P1)" instead of a dump of
// bytes.
void PrintTo(const TERRelAttributePair &Pair, std::ostream *pOut)
{
    *pOut << '(' << Pair.sParent.toStdString() << ", " << Pair.sChild.toStdString() << ')';
}

namespace {

// The refusal shown on apply while a row has a column on one side and nothing on the other, such
// as the pair of "" and P3.
const QString kIncomplete = QStringLiteral("入力されていないカラムがあります。");

// A diagram of a parent with a two-column key, a child, a subtype, a
// relationship whose parent is missing and one whose route is on P2 only.
class frmPropertyRelationTest : public ERWindowFixture
{
protected:
    // The base comes first because the diagram is opened in the window it builds. If the diagram
    // is null, the fatal assertion in SetUp keeps gtest from running the test body. Messages from
    // opening are dropped, so a test counts its own from zero.
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        m_frmER = OpenDataDiagram(QStringLiteral("relation.kqer"));
        ASSERT_NE(m_frmER, nullptr);
        m_Fake.MessageBoxCalls.clear();
    }
    TfrmProperty &Prop() { return m_frmER->PropertyWindow(); }
    TERRelationPage &Page() { return *Prop().pnlRelation; }
    TERRelationGrid &Grid() { return *Page().gridRelAttributes; }
    TEREntity *Entity(const char *pName) { return m_frmER->Document().SearchEntity(QLatin1String(pName)); }
    // The relationship whose child (or, for the missing parent, parent) has that name.
    TERRelation *Relation(const char *pParent, const char *pChild)
    {
        // Compares the names stored in the relationship and not the entities, so one whose parent
        // does not exist (GHOST) is found as well. The first match wins, and nullptr means there
        // is none.
        for (TERObject *Object : m_frmER->Document().Objects())
            if (auto *Relation = dynamic_cast<TERRelation *>(Object); Relation
                && Relation->EntityPName1() == QLatin1String(pParent)
                && Relation->EntityPName2() == QLatin1String(pChild))
                return Relation;
        return nullptr;
    }
    // Sets the object directly, without a mouse click on the diagram. The checks are EXPECT and
    // not ASSERT because gtest's ASSERT macros need a function that returns void.
    TERRelation *Show(const char *pParent, const char *pChild)
    {
        TERRelation *Shown = Relation(pParent, pChild);
        Prop().SetERObj(Shown);
        Prop().show();
        EXPECT_EQ(Prop().m_ERObj, Shown);
        EXPECT_TRUE(Page().isVisible());
        return Shown;
    }
    // Reads the cells as they stand in the grid, saved or not. Rows count from 0 with no header
    // row; column 0 is the parent's side and column 1 the child's.
    QList<TERRelAttributePair> Rows()
    {
        QList<TERRelAttributePair> rows;
        for (int nRow = 0; nRow < Grid().RowCount(); ++nRow)
            rows.append({ Grid().Cells(0, nRow), Grid().Cells(1, nRow) });
        return rows;
    }
    static QStringList Items(const QComboBox &Combo)
    {
        QStringList ss;
        for (int i = 0; i < Combo.count(); ++i)
            ss << Combo.itemText(i);
        return ss;
    }
    // Captions in the order of the undo manager, where new steps come last, so mid(n) with an
    // earlier count n gives the steps added since.
    QStringList Steps() const
    {
        QStringList ss;
        for (int i = 0; i < m_frmER->UndoManager().Count(); ++i)
            ss << m_frmER->UndoManager().Data(i).sCaption;
        return ss;
    }
    void Apply() { Page().btRelApply->click(); }
    // Empties a grid cell as a choice of the empty item would.
    void Clear(int nCol, int nRow)
    {
        // A combo may be lying over the current cell with a value of its own, which goes back into
        // the cell when it leaves. It is put away first so that it cannot undo the emptying.
        Grid().ControlHide();
        Grid().SetCells(nCol, nRow, QString());
    }

    TfrmER *m_frmER = nullptr;
};

} // namespace

// Follows one page from load through a refused save to an accepted one. The third child column P3
// has no parent partner, which makes row 2 the incomplete one.
TEST_F(frmPropertyRelationTest, LoadsByDoubleClickAndRefusesTheFirstIncompleteRow)
{
    TERRelation *Shown = Relation("PARENT", "CHILD");
    DoubleClickObject(*m_frmER, *Shown);
    ASSERT_EQ(Prop().m_ERObj, Shown);
    EXPECT_EQ(Prop().windowTitle(), QStringLiteral("プロパティ : 親 - 子"));
    EXPECT_EQ(Page().lbEntityName1->text() + Page().lbEntityName2->text(), QStringLiteral("親子"));
    EXPECT_EQ(Rows(), QList<TERRelAttributePair>({ { "ID1", "P1" }, { "ID2", "P2" }, { "", "P3" } }));
    EXPECT_EQ(Page().cmbRelLineMode->currentText(), QStringLiteral("横－縦－横"));
    EXPECT_EQ(Page().cbRelType1->currentText(), QStringLiteral("0以上"));
    // The parent end is "0 or more" here: dependence needs a parent end of one, and the N box
    // opens with the fixed-N type.
    EXPECT_FALSE(Page().ckRelDependence->isEnabled());
    EXPECT_FALSE(Page().txRelCardN1->isEnabled());
    EXPECT_EQ(Items(*Page().cbRelAttribute1), QStringList({ "", "ID1", "ID2", "NAME" }));
    EXPECT_EQ(Items(*Page().cbRelAttribute2), QStringList({ "", "C_ID", "P1", "P2", "P3", "NOTE" }));
    EXPECT_EQ(Items(*Page().cbRelFkOnUpdateOption).size(), 6);
    EXPECT_FALSE(Prop().m_bModified);

    // The "N" texts count as edits.
    Page().cbRelType2->setCurrentIndex(rtFixedN);
    ASSERT_TRUE(Page().txRelCardN2->isEnabled());
    // The flag is cleared after the type was chosen, so that the typing alone has to set it again.
    Prop().m_bModified = false;
    Page().txRelCardN2->setFocus();
    QTest::keyClicks(Page().txRelCardN2, QStringLiteral("3"));
    EXPECT_TRUE(Prop().m_bModified);

    const int nSteps = m_frmER->UndoManager().Count();
    // The focus check after the refusal needs the window to be active, since Qt gives keyboard
    // focus to a widget of the active window.
    Prop().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Prop()));
    Apply();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList({ kIncomplete }));
    // Row 2, column 0 is the empty parent cell beside P3: the refusal moves the grid to the cell
    // that needs filling.
    EXPECT_EQ(std::pair(Grid().Row(), Grid().Col()), std::pair(2, 0));
    EXPECT_TRUE(Grid().hasFocus() || Grid().isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(Shown->Attributes2, QStringLiteral("P1,P2,P3"));
    // The combo already says rtFixedN, but the check of the rows comes before any writing, so the
    // model still holds the loaded type.
    EXPECT_EQ(Shown->RelationType2, rtZeroUpper) << "nothing written";
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps);

    // A row blank on both sides drops from both lists.
    Clear(1, 2);
    // Row 2 is now empty on both sides, and row 1 gets "" and two spaces, which count as blank
    // too. Of three rows just ID1 with P1 is left to save.
    Grid().SetCells(0, 1, QString());
    Grid().SetCells(1, 1, QStringLiteral("  "));
    Apply();
    EXPECT_EQ(Shown->Attributes1, QStringLiteral("ID1"));
    EXPECT_EQ(Shown->Attributes2, QStringLiteral("P1"));
    EXPECT_EQ(Shown->Cardinarity2, QStringLiteral("3"));
    // The foreign key marks of the child's attributes follow the saved list: P1 is still in it, P2
    // has dropped out.
    EXPECT_TRUE(Entity("CHILD")->GetAttributeByName(QStringLiteral("P1"))->IsFkFlag);
    EXPECT_FALSE(Entity("CHILD")->GetAttributeByName(QStringLiteral("P2"))->IsFkFlag);
    EXPECT_EQ(Steps().mid(nSteps), QStringList({ QStringLiteral("プロパティの更新") }));
    EXPECT_FALSE(Prop().m_bModified);
}

// While dependence is checked, the parent side is fixed to the parent's key and just the child
// side can be chosen.
TEST_F(frmPropertyRelationTest, DependenceLocksTheParentColumnToTheKey)
{
    Show("PARENT", "CHILD");
    Page().cbRelType1->setCurrentIndex(rtOne);
    ASSERT_TRUE(Page().ckRelDependence->isEnabled());
    Page().ckRelDependence->click();
    // ID1 and ID2 are the parent's whole key, so the third row, which had no parent column, goes.
    EXPECT_EQ(Rows(), QList<TERRelAttributePair>({ { "ID1", "P1" }, { "ID2", "P2" } }));
    // Column 0 is locked now, so the cursor has to stand in the child's column.
    EXPECT_EQ(Grid().Col(), 1);
    EXPECT_FALSE(Page().cbRelAttribute1->isEnabled());
    // Key columns only, and the stored P1 while the combo stands on it.
    EXPECT_EQ(Items(*Page().cbRelAttribute2), QStringList({ "", "C_ID", "P1" }));

    // Unchecking gives the choice back but does not restore the dropped row with P3.
    Page().ckRelDependence->click();
    EXPECT_TRUE(Page().cbRelAttribute1->isEnabled());
    EXPECT_EQ(Rows(), QList<TERRelAttributePair>({ { "ID1", "P1" }, { "ID2", "P2" } }));
    // Six items are the empty one plus the five child columns C_ID, P1, P2, P3 and NOTE.
    EXPECT_EQ(Items(*Page().cbRelAttribute2).size(), 6);

    // A "many" parent end takes dependence away and every child column back.
    Page().ckRelDependence->click();
    Page().cbRelType1->setCurrentIndex(rtZeroUpper);
    EXPECT_FALSE(Page().ckRelDependence->isChecked());
    EXPECT_FALSE(Page().ckRelDependence->isEnabled());
    EXPECT_EQ(Items(*Page().cbRelAttribute2).size(), 6);
    EXPECT_TRUE(Page().cbRelAttribute1->isEnabled());
}

TEST_F(frmPropertyRelationTest, ActionsFollowTheDatabaseAndATypedOneIsSavedAsTyped)
{
    // The database type is set before the page is shown, because loading a relationship fills the
    // action lists from it.
    m_frmER->Document().SetRDBMSType(rtOracle);
    TERRelation *Shown = Show("PARENT", "CHILD");
    EXPECT_EQ(Items(*Page().cbRelFkOnDeleteOption), QStringList({ "", "cascade" }));
    EXPECT_FALSE(Page().cbRelFkOnUpdateOption->isEnabled());
    // Empties P3 so that the third row is blank on both sides; otherwise the apply would be
    // refused and the typed text not saved.
    Clear(1, 2);
    Page().cbRelFkOnDeleteOption->setEditText(QStringLiteral("CASCADE -- typed"));
    Apply();
    EXPECT_EQ(Shown->FkOnDeleteOption, QStringLiteral("CASCADE -- typed"));

    // Letting go of the relationship first makes the next Show() load it again with the lists of
    // the new database.
    Prop().SetERObj(nullptr);
    m_frmER->Document().SetRDBMSType(rtDB2);
    Show("PARENT", "CHILD");
    EXPECT_EQ(Items(*Page().cbRelFkOnUpdateOption), QStringList({ "", "no action", "restrict" }));
    EXPECT_TRUE(Page().cbRelFkOnUpdateOption->isEnabled());
    EXPECT_EQ(Page().cbRelFkOnDeleteOption->currentText(), QStringLiteral("CASCADE -- typed"));
}

// A parent end of "one" or "zero or one" raises a yes/no question about NOT NULL on the child
// columns. The answer decides about the columns only; the relationship itself is saved after Yes
// and after No.
TEST_F(frmPropertyRelationTest, NotNullOfTheChildColumnsFollowsTheParentEnd)
{
    const struct
    {
        TERRelationType ParentType;
        QList<TERRelAttributePair> Cells;
        int nAnswer;
        bool bNotNull; // of both child columns afterwards
    } Cases[] = {
        { rtOne, { { "ID1", "P1" }, { "ID2", "P2" } }, IDYES, true },
        { rtZeroOne, { { "ID1", "C_ID" }, { "ID2", "P3" } }, IDNO, true },
    };
    for (const auto &Case : Cases) {
        TERRelation *Shown = Show("PARENT", "CHILD");
        Page().cbRelType1->setCurrentIndex(Case.ParentType);
        // Replaces the loaded rows by two complete ones, so the only message to come is the
        // question.
        Page().PutRows(Case.Cells);
        m_Fake.MessageBoxCalls.clear();
        m_Fake.Answers = { Case.nAnswer };
        Apply();
        // Fatal, because the next line reads element 0 and must not do so on an empty list.
        ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u) << int(Case.ParentType);
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & MB_YESNO, MB_YESNO);
        for (const TERRelAttributePair &Row : Case.Cells)
            EXPECT_EQ(Entity("CHILD")->GetAttributeByName(Row.sChild)->NotNull, Case.bNotNull)
                << Row.sChild.toStdString();
        EXPECT_EQ(Shown->RelationType1, Case.ParentType) << "the relationship is saved either way";
        // Empties the page so that the next case loads the same relationship afresh and starts
        // from saved values.
        Prop().SetERObj(nullptr);
    }
}

// The page remembers in m_sRelCurrentPage which diagram page was current at load, and a save puts
// the line mode on that page's route.
TEST_F(frmPropertyRelationTest, LineModeGoesToTheRouteOfTheLoadPageOnly)
{
    TERRelation *Shown = Show("FAR", "FAR2");
    EXPECT_EQ(Prop().m_sRelCurrentPage, QStringLiteral("Main"));
    EXPECT_EQ(Page().cmbRelLineMode->currentIndex(), int(lmAuto));
    // Chosen for Main, where this relationship has no route. After the move to P2 the save must
    // neither apply lmKO to P2's route nor create one on Main. It then loads again, now for P2,
    // whose lmHV appears.
    Page().cmbRelLineMode->setCurrentIndex(lmKO);
    m_frmER->SetCurrentPage(QStringLiteral("P2"));
    Apply();
    EXPECT_EQ(Shown->GetPosition(QStringLiteral("P2"))->LineMode, lmHV) << "no mode set";
    EXPECT_EQ(Shown->GetPosition(QStringLiteral("Main")), nullptr);
    EXPECT_EQ(Prop().m_sRelCurrentPage, QStringLiteral("P2"));
    EXPECT_EQ(Page().cmbRelLineMode->currentIndex(), int(lmHV));
    // The next save writes there.
    Page().cmbRelLineMode->setCurrentIndex(lmVHV);
    Apply();
    EXPECT_EQ(Shown->GetPosition(QStringLiteral("P2"))->LineMode, lmVHV);
}

TEST_F(frmPropertyRelationTest, ASubtypeEndChangesOnlyTheLineMode)
{
    TERRelation *Shown = Show("PARENT", "S_KIND");
    for (QWidget *pControl : std::initializer_list<QWidget *> { Page().cbRelType1, Page().ckRelDependence,
             Page().ckRelCreateDDL, Page().cbRelFkOnDeleteOption, Page().cbRelLineColor })
        EXPECT_FALSE(pControl->isEnabled()) << pControl->objectName().toStdString();
    EXPECT_TRUE(Page().txRelCaption->isReadOnly());
    EXPECT_TRUE(Page().cmbRelLineMode->isEnabled());
    EXPECT_TRUE(Page().btRelApply->isEnabled());
    // Setting the index from code works on a disabled combo too, so this gets a changed value past
    // the lock and tests the save itself.
    Page().cbRelType1->setCurrentIndex(rtOne);
    Page().cmbRelLineMode->setCurrentIndex(lmVH);
    Apply();
    EXPECT_EQ(Shown->GetPosition(QStringLiteral("Main"))->LineMode, lmVH);
    EXPECT_EQ(Shown->RelationType1, rtOne) << "as loaded";
    // The model held rtOne already, so the check above cannot tell a skipped write from a done
    // one. A different value can.
    Page().cbRelType1->setCurrentIndex(rtZeroOne);
    Apply();
    EXPECT_EQ(Shown->RelationType1, rtOne);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());

    // An ordinary relationship shown next is editable again.
    Show("PARENT", "CHILD");
    EXPECT_TRUE(Page().cbRelType1->isEnabled());
    EXPECT_FALSE(Page().txRelCaption->isReadOnly());
}

TEST_F(frmPropertyRelationTest, AMissingParentShowsItsNameAndSavesTheRest)
{
    TERRelation *Shown = Show("GHOST", "CHILD");
    // With no parent entity to ask for a logical name, the stored name GHOST stands in the title;
    // the child still shows its logical name.
    EXPECT_EQ(Prop().windowTitle(), QStringLiteral("プロパティ : GHOST - 子"));
    EXPECT_EQ(Page().lbEntityName1->text(), QStringLiteral("GHOST"));
    EXPECT_EQ(Rows(), QList<TERRelAttributePair>({ { "G_ID", "P1" } }));
    // No parent attribute to pick; the combo over the stored name keeps it
    // as its one other item while it stands there.
    Grid().SetCol(0);
    ASSERT_EQ(Grid().ControlShowing(), Page().cbRelAttribute1);
    EXPECT_EQ(Items(*Page().cbRelAttribute1), QStringList({ "", "G_ID" }));
    // Moving to the other column takes the combo off the cell, and the stored name must survive
    // that.
    Grid().SetCol(1);
    EXPECT_EQ(Grid().Cells(0, 0), QStringLiteral("G_ID"));
    Page().txRelCaption->setText(QStringLiteral("refers"));
    // With an existing parent this choice raises the NOT NULL question; here the save goes through
    // and P1 stays nullable.
    Page().cbRelType1->setCurrentIndex(rtOne);
    Apply();
    EXPECT_EQ(Shown->RelationCaption, QStringLiteral("refers"));
    EXPECT_EQ(Shown->Attributes1, QStringLiteral("G_ID"));
    EXPECT_FALSE(Entity("CHILD")->GetAttributeByName(QStringLiteral("P1"))->NotNull) << "no NOT NULL step";
}

TEST_F(frmPropertyRelationTest, DownInAnAttributeComboOnTheLastRowAppendsARow)
{
    Show("PARENT", "CHILD");
    Prop().activateWindow();
    Grid().setFocus();
    // Row 2 is the last of the three loaded rows, the place where Down has to append instead of
    // move.
    Grid().SetRow(2);
    Grid().SetCol(1);
    QWidget *pCombo = Grid().ControlShowing();
    ASSERT_EQ(pCombo, Page().cbRelAttribute2);
    pCombo->setFocus();
    // Cleared so that the flag checked below can come from the appended row alone.
    Prop().m_bModified = false;
    QTest::keyClick(pCombo, Qt::Key_Down);
    EXPECT_EQ(Grid().RowCount(), 4);
    EXPECT_EQ(Grid().Row(), 3);
    EXPECT_TRUE(Prop().m_bModified);
    EXPECT_EQ(Rows().last(), TERRelAttributePair());
    EXPECT_EQ(Rows().at(2), (TERRelAttributePair { "", "P3" })) << "the combo's value went back into its cell";
    QTest::keyClick(Grid().ControlShowing(), Qt::Key_Up);
    EXPECT_EQ(Grid().Row(), 2);

    // The page with a pick list open.
    Prop().resize(620, 480);
    // Runs just when a folder for pictures is set. The pick list is a window of its own, so the
    // whole screen is grabbed, after a wait that lets it be painted.
    if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR")) {
        Page().cbRelAttribute2->showPopup();
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/relation-page.png"));
        Page().cbRelAttribute2->hidePopup();
    }
}

// Every label and box of the relationship page shows its whole text.
TEST_F(frmPropertyRelationTest, ThePageShowsEveryTextWhole)
{
    // Pending layout and paint events are handled before the texts are measured, as sizes may not
    // be final right after show().
    Show("PARENT", "CHILD");
    QApplication::processEvents();
    EXPECT_EQ(velqtest::CutOffTexts(Prop()), QStringList());
    Shoot(Prop(), QStringLiteral("er-relation-page.png"));
}
