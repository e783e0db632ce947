/*
 * Drives the page assignment dialog and the keyword selection dialog of an open diagram window
 * through their own widgets. The fixture builds a small document in code, opens it and notes the
 * undo step count, so that a test can tell one new step from none. AssignPages selects ORDERS,
 * queues a callback for the modal dialog and then runs the command; the callback checks the dialog
 * while it is open, and the effects on the document are checked after the command returns. The
 * keyword test uses the same diagram and varies which texts are compared.
 */
#include "ERDialogTestSupport.h"
#include "ERWindowFixture.h"
#include "er/editor/ERUndoManager.h"
#include "er/editor/frmAssignPage.h"
#include "er/editor/frmERKeywordSearch.h"
#include "er/model/ERPage.h"
#include "er/model/ERView.h"
#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The pages Main, Sub and Third; ORDERS on Main and Third, CUSTOMER on Main.
class frmAssignPageTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TERDocument Doc;
        Doc.Pages().Add(QStringLiteral("Sub"), std::make_unique<TERPage>());
        Doc.Pages().Add(QStringLiteral("Third"), std::make_unique<TERPage>());
        TEREntity *Orders = AddNamedEntity(Doc, QStringLiteral("ORDERS"), {});
        // The fraction serves the rounding check in the first test: 300.4 on Main must arrive as
        // Left 300 on Sub, while 400 passes unchanged.
        Orders->SetPosition(QStringLiteral("Main"), 300.4f, 400);
        Orders->SetPosition(QStringLiteral("Third"), 700, 800);
        // With only the tag box checked, the keyword sales finds ORDERS through this value, while
        // V_SALES needs the PName box.
        Orders->Tag = QStringLiteral("sales");
        // The LName differs from the PName on purpose: kun occurs in Kunde but not in CUSTOMER, so
        // the match depends on the LName box.
        AddNamedEntity(Doc, QStringLiteral("CUSTOMER"), {})->SetLName(QStringLiteral("Kunde"));
        Doc.Add(std::make_unique<TERView>(&Doc, QStringLiteral("V_SALES"), QStringLiteral("Umsatz")))
            ->SetPosition(QStringLiteral("Sub"), 100, 100);
        m_frmER = OpenDiagram(Doc);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use m_frmER
        // without a null check.
        ASSERT_NE(m_frmER, nullptr);
        m_nSteps = m_frmER->UndoManager().Count();
    }
    // Looks in the window's own document, not in the local Doc of SetUp, which is gone when a test
    // body runs.
    TEREntity *Find(const QString &sPName) const { return m_frmER->Document().SearchEntity(sPName); }
    void AssignPages(std::function<void(TfrmAssignPage &)> Act)
    {
        // Selection, callback, command: the command works on the selection, and the callback must
        // be queued first because the command does not return while the dialog is open. Both
        // callers end Act with a click on OK or Cancel.
        m_frmER->Document().SelectedObjects() = { Find(QStringLiteral("ORDERS")) };
        WhenModal<TfrmAssignPage>(std::move(Act));
        m_frmER->popmenuObjAssignPageClick();
    }
    // Clicks the check box of a page's entry, as the user does.
    static void ClickCheck(TfrmAssignPage &frm, int nRow, Qt::KeyboardModifiers Modifiers)
    {
        QListWidgetItem *pItem = frm.lstPages->item(nRow);
        QStyleOptionViewItem Option;
        Option.initFrom(frm.lstPages->viewport());
        Option.rect = frm.lstPages->visualItemRect(pItem);
        // The style places the check box from these features, the text and the row's rectangle, so
        // the option must describe the row as a checkable one; the click position is then right
        // under whichever style is in use.
        Option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        Option.text = pItem->text();
        const QRect Check
            = frm.lstPages->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &Option, frm.lstPages);
        // The click goes to the viewport, not the list itself, because visualItemRect answers
        // viewport coordinates.
        QTest::mouseClick(frm.lstPages->viewport(), Qt::LeftButton, Modifiers, Check.center());
    }
    // Reads the states in page order: true, false, true means that Main and Third are checked and
    // Sub is not.
    static QList<bool> Checks(const TfrmAssignPage &frm)
    {
        QList<bool> checks;
        for (const QString &sPage : frm.PageList())
            checks.append(frm.GetChecked(sPage));
        return checks;
    }
    // Keeps the order of the stored positions, so a comparison also checks that order. The name
    // must belong to an existing entity, as the result of Find is used directly.
    QStringList PagesOf(const QString &sPName) const
    {
        QStringList ssPages;
        for (const TERPagePosition &Position : Find(sPName)->LPositions())
            ssPages.append(Position.sPage);
        return ssPages;
    }

    TfrmER *m_frmER = nullptr;
    // Undo steps present once the diagram is open. OK must add exactly one to it, Cancel none.
    int m_nSteps = 0;
};

TEST_F(frmAssignPageTest, ShiftClickLeavesOnePageAndOkPutsTheObjectOnTheCheckedPages)
{
    AssignPages([](TfrmAssignPage &frm) {
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("表示するページを選択"));
        EXPECT_EQ(frm.PageList(), (QStringList { "Main", "Sub", "Third" }));
        // The dialog starts from the positions ORDERS already has, on Main and Third.
        EXPECT_EQ(Checks(frm), (QList<bool> { true, false, true }));
        // The page was added as Third, so this lookup has to ignore case.
        EXPECT_TRUE(frm.GetChecked(QStringLiteral("THIRD")));
        EXPECT_TRUE(frm.btOk->isEnabled());
        // A plain click only toggles its entry.
        ClickCheck(frm, 1, Qt::NoModifier);
        EXPECT_EQ(Checks(frm), (QList<bool> { true, true, true }));
        ClickCheck(frm, 1, Qt::NoModifier);
        // Shift on an unchecked page: it alone is checked.
        ClickCheck(frm, 1, Qt::ShiftModifier);
        EXPECT_EQ(Checks(frm), (QList<bool> { false, true, false }));
        EXPECT_TRUE(frm.btOk->isEnabled());
        Shoot(frm, QStringLiteral("frmAssignPage.png"));
        frm.btOk->click();
    });
    // Taken from the current page's box, rounded; gone from Main and Third.
    EXPECT_EQ(PagesOf(QStringLiteral("ORDERS")), QStringList { "Sub" });
    const TERPosition *Position = Find(QStringLiteral("ORDERS"))->GetPosition(QStringLiteral("Sub"));
    EXPECT_EQ(Position->Left, 300);
    EXPECT_EQ(Position->Top, 400);
    // One page gained and two lost still make a single undo step.
    EXPECT_EQ(m_frmER->UndoManager().Count(), m_nSteps + 1);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("オブジェクトの表示ページ選択"));
    EXPECT_TRUE(m_frmER->Document().Modified);
}

TEST_F(frmAssignPageTest, NoCheckedPageDisablesOkAndCancelChangesNothing)
{
    AssignPages([](TfrmAssignPage &frm) {
        // ORDERS starts on Main and Third. Unchecking Third leaves row 0, Main, as the only
        // checked page, which the shift click below needs.
        frm.SetChecked(QStringLiteral("third"), false);
        // Shift on the only checked page: none is left.
        ClickCheck(frm, 0, Qt::ShiftModifier);
        EXPECT_EQ(Checks(frm), (QList<bool> { false, false, false }));
        EXPECT_FALSE(frm.btOk->isEnabled());
        // One click checks all pages and the next unchecks them; OK must follow both times, as it
        // is enabled only with a page checked.
        frm.ckSelectAll->click();
        EXPECT_EQ(Checks(frm), (QList<bool> { true, true, true }));
        EXPECT_TRUE(frm.btOk->isEnabled());
        frm.ckSelectAll->click();
        EXPECT_EQ(Checks(frm), (QList<bool> { false, false, false }));
        EXPECT_FALSE(frm.btOk->isEnabled());
        frm.btCancel->click();
    });
    // The file keeps page names of positions in upper case.
    EXPECT_EQ(PagesOf(QStringLiteral("ORDERS")), (QStringList { "MAIN", "THIRD" }));
    EXPECT_EQ(m_frmER->UndoManager().Count(), m_nSteps);
    EXPECT_FALSE(m_frmER->Document().Modified);
}

TEST_F(frmAssignPageTest, KeywordSelectsMatchingEntitiesByTheCheckedTexts)
{
    // Each row holds the keyword, the three check boxes and the expected PNames in selection
    // order. SALES with all boxes on finds ORDERS by its tag and V_SALES by its name, whatever the
    // case of the letters. An empty keyword selects nothing.
    const struct
    {
        const char *pKeyword;
        bool bLName;
        bool bPName;
        bool bTag;
        QStringList ssSelected;
    } cases[] = {
        { "SALES", true, true, true, { "ORDERS", "V_SALES" } },
        { "sales", false, false, true, { "ORDERS" } },
        { "kun", true, false, false, { "CUSTOMER" } },
        { "kun", false, true, true, {} },
        { "", true, true, true, {} },
    };
    for (const auto &c : cases) {
        // The command adds to an existing selection and the recorded messages pile up, so both are
        // emptied before each row.
        m_frmER->Document().SelectedObjects().clear();
        m_Fake.MessageBoxCalls.clear();
        WhenModal<TfrmERKeywordSearch>([&c](TfrmERKeywordSearch &frm) {
            // All three boxes must be checked at each opening, even when the row before turned
            // some off.
            EXPECT_TRUE(frm.ckEntityLName->isChecked() && frm.ckEntityPName->isChecked() && frm.ckTag->isChecked());
            frm.txKeyword->setText(QString::fromUtf8(c.pKeyword));
            frm.ckEntityLName->setChecked(c.bLName);
            frm.ckEntityPName->setChecked(c.bPName);
            frm.ckTag->setChecked(c.bTag);
            frm.btOk->click();
        });
        m_frmER->menuEditSelectFromKeywordClick();
        QStringList ssSelected;
        // Views pass this cast too, which is how V_SALES gets into the list.
        for (TERObject *Object : m_frmER->Document().SelectedObjects())
            ssSelected.append(dynamic_cast<TEREntity *>(Object)->PName());
        EXPECT_EQ(ssSelected, c.ssSelected) << c.pKeyword;
        // The message gives the number of objects selected; with no match no message is expected
        // at all.
        EXPECT_EQ(m_Fake.MessageTexts(),
            c.ssSelected.isEmpty()
                ? QStringList()
                : QStringList { QStringLiteral("%1 個のオブジェクトを選択しました。").arg(c.ssSelected.size()) })
            << c.pKeyword;
    }
    // Objects already selected are neither added again nor counted.
    m_frmER->Document().SelectedObjects() = { Find(QStringLiteral("ORDERS")) };
    m_Fake.MessageBoxCalls.clear();
    WhenModal<TfrmERKeywordSearch>([this](TfrmERKeywordSearch &frm) {
        frm.txKeyword->setText(QStringLiteral("sales"));
        Shoot(frm, QStringLiteral("frmERKeywordSearch.png"));
        frm.btOk->click();
    });
    m_frmER->menuEditSelectFromKeywordClick();
    // ORDERS matches by its tag but was selected before, so V_SALES alone is new: two selected,
    // one reported.
    EXPECT_EQ(m_frmER->Document().SelectedObjects().size(), 2);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("1 個のオブジェクトを選択しました。") });
}

} // namespace
