/*
 * Drives the entity page of the property window: its attribute and index grids, the controls shown
 * over their cells, the dialogs it opens, the clipboard and the hints. Window tests call Show
 * first, which puts an entity on the page by double-click, and then act on the grids with keys,
 * mouse events or button clicks. Results are read from the cells, from m_ssEntityFields, which has
 * one entry for each attribute row, and from the m_bModified flag. A handler for a modal dialog
 * has to be registered before the click that opens it. The placing of the hint is tested as plain
 * arithmetic, without a window.
 */
#include "ERWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/ERGridCellHint.h"
#include "er/editor/EREntityPage.h"
#include "er/editor/EREntityPageData.h"
#include "er/editor/frmERDomainEditor.h"
#include "er/editor/frmEREntityAttributeColor.h"
#include "er/editor/frmERIndexEdit.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/HintWindow.h"
#include "ui/components/ImageControls.h"
#include "ui/components/frmMultiLineInput.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The diagram of two entities and a relationship between them, opened from
// the main window, with the property window showing one of them.
class frmPropertyAttributesTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        m_frmER = OpenDataDiagram(QStringLiteral("property.kqer"));
        ASSERT_NE(m_frmER, nullptr);
        // Drops what was recorded while opening, so tests see the message boxes of their own
        // actions.
        m_Fake.MessageBoxCalls.clear();
    }
    TfrmProperty &Prop() { return m_frmER->PropertyWindow(); }
    TEREntityPage &Page() { return *Prop().pnlEntity; }
    TEREntityGrid &Grid() { return *Page().gridEntityAttributes; }
    // The name is taken as Latin-1, which suits the plain ASCII names used here.
    TEREntity *Entity(const char *pName) { return m_frmER->Document().SearchEntity(QLatin1String(pName)); }
    // Shows the entity as a double-click does, on its attribute tab.
    TEREntity *Show(const char *pName)
    {
        // The local variable hides the method of the same name, hence this->.
        TEREntity *Entity = this->Entity(pName);
        DoubleClickObject(*m_frmER, *Entity);
        EXPECT_EQ(Prop().m_ERObj, Entity);
        // Wide enough for every column to be on the screen.
        Prop().resize(1150, 460);
        Prop().activateWindow();
        // Key focus needs an active window, so the helper waits for it before the test sends keys.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Prop()));
        // The page may still be on the index tab, so the attribute tab is chosen on each call.
        Page().pageEntity->setCurrentIndex(etAttributes);
        return Entity;
    }
    QStringList Column(int nCol)
    {
        QStringList ssCells;
        // Starts below the heading row: index 0 of the result is grid row 1, and mid(5) starts at
        // grid row 6.
        for (int nRow = 1; nRow < Grid().RowCount(); ++nRow)
            ssCells << Grid().Cells(nCol, nRow);
        return ssCells;
    }
    void Select(int nCol, int nRow)
    {
        // Moving to another cell also ends the work on the previous one. Tests rely on this to
        // bring text from a combo box into its cell.
        Grid().SetRow(nRow);
        Grid().SetCol(nCol);
        Grid().setFocus();
    }
    void Key(QWidget *pWidget, Qt::Key Key) { QTest::keyClick(pWidget, Key); }
    // Toggles the enable box of a row as Space on its cell does.
    void ToggleEnable(int nRow)
    {
        Select(eacEnable, nRow);
        Key(&Grid(), Qt::Key_Space);
    }
    void MoveOver(int nCol, int nRow)
    {
        const QPoint At = Grid().CellRect(nCol, nRow).center();
        // No button is held, so the grid sees a hover and not a drag. The event goes straight to
        // the viewport and the real mouse pointer is not moved.
        QMouseEvent Event(QEvent::MouseMove, At, Grid().viewport()->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(Grid().viewport(), &Event);
    }
    // Set in SetUp; the accessors above reach the window, page and grid through it on each call.
    TfrmER *m_frmER = nullptr;
};

} // namespace

TEST_F(frmPropertyAttributesTest, RowOperationsMoveTheLoadedNamesWithTheirRows)
{
    Show("ORDERS");
    // The names as loaded, in row order. The rest of the test depends on this starting point.
    ASSERT_EQ(Prop().m_ssEntityFields, QStringList({ "ORDER_ID", "CUST_ID", "MEMO" }));
    Select(eacLName, 1);
    Page().btEntityAttributeInsert->click();
    // The blank row goes in above the current row 1, and the same gap opens in m_ssEntityFields.
    EXPECT_EQ(Column(eacPName), QStringList({ "", "ORDER_ID", "CUST_ID", "MEMO" }));
    EXPECT_EQ(Prop().m_ssEntityFields, QStringList({ "", "ORDER_ID", "CUST_ID", "MEMO" }));
    EXPECT_EQ(Column(eacEnable)[0], QStringLiteral("1"));
    EXPECT_EQ(Column(eacNo), QStringList({ "1", "2", "3", "4" }));
    EXPECT_TRUE(Prop().m_bModified);

    // The cases run in order, each on the result of the one before. Up on row 1 and Down on row 4
    // change nothing. Down on row 1 then swaps the blank row with ORDER_ID, and Up on row 4 swaps
    // MEMO with CUST_ID.
    const struct
    {
        QPushButton *pButton;
        int nRow;
        int nRowAfter;
        QStringList Fields;
    } Moves[] = {
        { Page().btEntityAttributeUpper, 1, 1, { "", "ORDER_ID", "CUST_ID", "MEMO" } },
        { Page().btEntityAttributeLower, 4, 4, { "", "ORDER_ID", "CUST_ID", "MEMO" } },
        { Page().btEntityAttributeLower, 1, 2, { "ORDER_ID", "", "CUST_ID", "MEMO" } },
        { Page().btEntityAttributeUpper, 4, 3, { "ORDER_ID", "", "MEMO", "CUST_ID" } },
    };
    for (const auto &Move : Moves) {
        Select(eacLName, Move.nRow);
        Move.pButton->click();
        // The current row follows the row that was moved.
        EXPECT_EQ(Grid().Row(), Move.nRowAfter) << Move.nRow;
        EXPECT_EQ(Prop().m_ssEntityFields, Move.Fields) << Move.nRow;
        EXPECT_EQ(Column(eacPName), Move.Fields) << "cells and names stay together";
    }

    // Row 3 dragged by its number cell onto row 1.
    const auto Send = [this](QEvent::Type Type, int nRow, Qt::MouseButtons Buttons) {
        const QPoint At = Grid().CellRect(eacNo, nRow).center();
        // For a move Qt expects no causing button, with the held ones passed in Buttons. Press and
        // release name the left button, and the release passes none as still held.
        QMouseEvent Event(Type, At, Grid().viewport()->mapToGlobal(At),
            Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Grid().viewport(), &Event);
    };
    Send(QEvent::MouseButtonPress, 3, Qt::LeftButton);
    Send(QEvent::MouseMove, 1, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, 1, Qt::NoButton);
    // MEMO goes from row 3 to row 1, and the rows it passed, ORDER_ID and the blank one, move down
    // by one.
    EXPECT_EQ(Column(eacPName), QStringList({ "MEMO", "ORDER_ID", "", "CUST_ID" }));
    EXPECT_EQ(Prop().m_ssEntityFields, Column(eacPName));
    // The number cells do not travel with the rows; they are counted anew from the top.
    EXPECT_EQ(Column(eacNo), QStringList({ "1", "2", "3", "4" }));

    // Down on the last row appends an enabled row; Up drops it again while empty.
    Select(eacLName, 4);
    Key(&Grid(), Qt::Key_Down);
    // The heading, the four rows from before and the appended one.
    ASSERT_EQ(Grid().RowCount(), 6);
    EXPECT_EQ(Grid().Cells(eacEnable, 5), QStringLiteral("1"));
    EXPECT_EQ(Prop().m_ssEntityFields.size(), 5);
    Key(&Grid(), Qt::Key_Up);
    EXPECT_EQ(Grid().RowCount(), 5);
    // The entry for the dropped row goes too, so names and rows stay the same in number.
    EXPECT_EQ(Prop().m_ssEntityFields.size(), 4);
    Select(eacLName, 4);
    Key(&Grid(), Qt::Key_Up);
    EXPECT_EQ(Grid().RowCount(), 5) << "a filled last row stays";
}

TEST_F(frmPropertyAttributesTest, DeleteAndDisableRefuseWhatMustStay)
{
    Show("ORDERS");
    // In ORDERS row 1 is the primary key ORDER_ID, row 2 is CUST_ID with its relationship, and row
    // 3 is MEMO, which an index uses.
    const struct
    {
        int nRow;
        const char *pRefusal;
    } Disables[] = {
        { 1, "主キー列を無効化することはできません。" },
        { 2, "リレーションシップから使参照されている列を無効化することはできません。" },
        { 3, "インデックスに使用されている列を無効化することはできません。" },
    };
    for (const auto &Case : Disables) {
        // Cleared for each case, so the comparison sees just the box raised by this toggle.
        m_Fake.MessageBoxCalls.clear();
        ToggleEnable(Case.nRow);
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QString::fromUtf8(Case.pRefusal) }) << Case.nRow;
        EXPECT_EQ(Grid().Cells(eacEnable, Case.nRow), QStringLiteral("1")) << "checked again";
    }
    // A new row may be disabled, and is then struck through.
    Select(eacLName, 1);
    Page().btEntityAttributeInsert->click();
    m_Fake.MessageBoxCalls.clear();
    ToggleEnable(1);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_EQ(Grid().Cells(eacEnable, 1), QStringLiteral("0"));

    const QString kFk = QStringLiteral("リレーションシップで外部キー(FK)に指定されている列は削除できません。");
    // The inserted row has pushed CUST_ID from row 2 to row 3.
    Select(eacLName, 3);
    m_Fake.MessageBoxCalls.clear();
    Page().btEntityAttributeDel->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { kFk });
    EXPECT_EQ(Grid().RowCount(), 5);
    // With another name in the cell the delete goes through, so the refusal depends on the cell's
    // present text and not on the name that was loaded.
    Grid().SetCells(eacPName, 3, QStringLiteral("CUSTOMER_REF"));
    Page().btEntityAttributeDel->click();
    EXPECT_EQ(Column(eacPName), QStringList({ "", "ORDER_ID", "MEMO" }));
    EXPECT_EQ(Prop().m_ssEntityFields, QStringList({ "", "ORDER_ID", "MEMO" }));
    // Two more deletes take the three remaining rows down to one.
    for (int i = 0; i < 2; ++i)
        Page().btEntityAttributeDel->click();
    m_Fake.MessageBoxCalls.clear();
    Page().btEntityAttributeDel->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("行をこれ以上削除することは出来ません。") });
    // The heading and the last row, which the refused delete leaves in place.
    EXPECT_EQ(Grid().RowCount(), 2);
}

TEST_F(frmPropertyAttributesTest, HintLineFollowsTheColumnAndTheType)
{
    Show("CUSTOMER");
    // Row 2 has a built-in type and is explained by its format, while row 3 has a domain and shows
    // the type behind it. The logical name column has no hint, so an earlier text must be cleared.
    const struct
    {
        int nCol;
        int nRow;
        const char *pHint;
    } Cells[] = {
        { eacDataType, 2, "可変長文字列です。 - \"@VARCHAR(n)\" 形式で指定してください。" },
        { eacDataType, 3, "ユーザー定義 : numeric(10,2)" },
        { eacOption, 2, "列制約や、その他の列オプションを指定します。" },
        { eacLName, 2, "" },
    };
    for (const auto &Case : Cells) {
        const QPoint At = Grid().CellRect(Case.nCol, Case.nRow).center();
        Grid().SetRow(Case.nRow);
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, At);
        EXPECT_EQ(Page().lbHint->text(), QString::fromUtf8(Case.pHint)) << Case.nCol << "," << Case.nRow;
    }
    Select(eacDataType, 2);
    // The hint follows the text in the combo box before it reaches the cell. A bare "@varchar"
    // gives none, "*money" is resolved to its domain although the next test writes *MONEY, and an
    // empty text gives the general prompt.
    for (const auto &[pType, pHint] : { std::pair { "@varchar", "" }, std::pair { "*money", "ユーザー定義 : numeric(10,2)" },
             std::pair { "", "RDBMSのデータ型またはドメインを指定して下さい。" } }) {
        Page().cbEntityType->setEditText(QLatin1String(pType));
        EXPECT_EQ(Page().lbHint->text(), QString::fromUtf8(pHint)) << pType;
    }
}

TEST_F(frmPropertyAttributesTest, ComboKeysMoveByRowsAndTheDomainNamesAnEmptyColumn)
{
    Show("ORDERS");
    Select(eacKey, 3);
    ASSERT_EQ(Grid().ControlShowing(), Page().cbEntityPKIdx);
    Page().cbEntityPKIdx->setFocus();
    Key(Page().cbEntityPKIdx, Qt::Key_Down);
    // Down in the combo box appends no row, unlike Down in the grid itself, so the count stays at
    // the heading and three rows.
    EXPECT_EQ(Grid().Row(), 3) << "the last row stays";
    EXPECT_EQ(Grid().RowCount(), 4);
    Key(Page().cbEntityPKIdx, Qt::Key_Up);
    EXPECT_EQ(Grid().Row(), 2);
    EXPECT_EQ(Grid().Col(), eacKey);
    // The row changes but the column and the focus do not, so the user can go on with the keys in
    // the same control.
    EXPECT_EQ(Prop().focusWidget(), Page().cbEntityPKIdx);

    // A new row typed "*MONEY" takes the domain's column name as physical name.
    Select(eacLName, 3);
    Key(&Grid(), Qt::Key_Down);
    ASSERT_EQ(Grid().RowCount(), 5);
    Select(eacDataType, 4);
    Page().cbEntityType->setFocus();
    Page().cbEntityType->setEditText(QStringLiteral("*MONEY"));
    // Leaving the type cell takes over the combo box text, and with it the domain's column name.
    Select(eacComment, 4);
    EXPECT_EQ(Grid().Cells(eacDataType, 4), QStringLiteral("*MONEY"));
    EXPECT_EQ(Grid().Cells(eacPName, 4), QStringLiteral("AMOUNT"));
    Grid().SetCells(eacPName, 4, QStringLiteral("MINE"));
    Select(eacDataType, 4);
    // The type cell is entered and left again with *MONEY still in it; that must not put AMOUNT
    // over the name already there.
    Select(eacComment, 4);
    EXPECT_EQ(Grid().Cells(eacPName, 4), QStringLiteral("MINE")) << "a filled name stays";
}

// Tab into the type and the key-order cell and type: the text goes into the
// cell's control from the first key, and Tab goes on to the next cell; in the
// index grid too, Tab stays in the grid.
TEST_F(frmPropertyAttributesTest, KeysTypedAfterTabGoIntoTheCellsControl)
{
    Show("ORDERS");
    // The property window is a tool window of the diagram's: made the
    // active window, it gets the keys as it does on a desktop.
    QApplication::setActiveWindow(&Prop());
    ASSERT_EQ(QApplication::activeWindow(), &Prop());
    // Keys go where the focus is, as a user's keys do.
    const auto typeInto = [](const QString &sText) {
        // The focus is asked for anew at each character, because the first key may move it from
        // the grid to the cell's control. toLatin1 limits the text to Latin-1 characters.
        for (const QChar c : sText)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    };
    const auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
    Select(eacLName, 3);
    Key(&Grid(), Qt::Key_Down);
    ASSERT_EQ(Grid().RowCount(), 5);
    Select(eacPName, 4);
    typeInto(QStringLiteral("QTY"));
    // Tab ends the text cell and brings up the type combo box on the next one.
    tab();
    ASSERT_EQ(Grid().Col(), eacDataType);
    ASSERT_EQ(Grid().ControlShowing(), Page().cbEntityType);
    typeInto(QStringLiteral("integer"));
    tab();
    // The type typed before has been taken, and one more Tab passes over this cell to the
    // key-order one.
    EXPECT_EQ(Grid().Col(), eacNotNull);
    tab();
    ASSERT_EQ(Grid().Col(), eacKey);
    typeInto(QStringLiteral("2"));
    tab();
    EXPECT_EQ(Grid().Col(), eacDefault);
    EXPECT_EQ(Grid().Cells(eacPName, 4), QStringLiteral("QTY"));
    EXPECT_EQ(Grid().Cells(eacDataType, 4), QStringLiteral("integer"));
    EXPECT_EQ(Grid().Cells(eacKey, 4), QStringLiteral("2"));
    // The focus may be on the grid or on a control inside it; both mean that Tab has not left the
    // grid.
    EXPECT_TRUE(Grid().hasFocus() || Grid().isAncestorOf(QApplication::focusWidget()));
    // A cell that holds a type is typed over, as a text cell is.
    Select(eacPName, 4);
    tab();
    // The cell still holds "integer". The result must be "bigint" alone, not the two joined.
    typeInto(QStringLiteral("bigint"));
    tab();
    EXPECT_EQ(Grid().Cells(eacDataType, 4), QStringLiteral("bigint"));

    Page().pageEntity->setCurrentIndex(etIndexes);
    TEREntityGrid &Indexes = *Page().gridEntityIndex;
    Indexes.SetRow(1);
    Indexes.SetCol(eicName);
    // The index grid needs the focus first, since tab sends its key to whatever has it.
    Indexes.setFocus();
    tab();
    EXPECT_EQ(Indexes.Col(), eicType);
    EXPECT_TRUE(Indexes.hasFocus() || Indexes.isAncestorOf(QApplication::focusWidget()));
}

TEST_F(frmPropertyAttributesTest, DomainEditorWorksReadOnlyAndMarksAnEditableDocument)
{
    Show("CUSTOMER");
    const int nSteps = m_frmER->UndoManager().Count();
    WhenModal<TfrmERDomainEditor>([](TfrmERDomainEditor &Dialog) {
        // Works on a copy of the rows, which goes back into the dialog through LoadData before OK
        // is clicked.
        QList<TERDomainRow> Rows = Dialog.GridRows().Rows();
        Rows.append({ QStringLiteral("CODE"), QStringLiteral("char(4)"), QString(), QString() });
        Dialog.LoadData(TERDomainRows(Rows));
        Dialog.btOk->click();
    });
    Page().btEntityDomainEdit->click();
    // Domains stand in the type list with a leading asterisk, so CODE is looked up as *CODE.
    EXPECT_GE(Page().cbEntityType->findText(QStringLiteral("*CODE")), 0) << "the type list follows";
    EXPECT_TRUE(m_frmER->GetModified());
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 1);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("ドメインの編集"));

    m_frmER->SetReadOnly(true);
    // CUSTOMER is already on the page. Taking it off first makes the next Show put it there anew,
    // now under the read-only state.
    Prop().SetERObj(nullptr);
    Show("CUSTOMER");
    EXPECT_FALSE(Page().btEntityAttributeInsert->isEnabled());
    // In a read-only document the insert button is off, but the domain editor can still be opened
    // to look at.
    ASSERT_TRUE(Page().btEntityDomainEdit->isEnabled());
    bool bShown = false;
    WhenModal<TfrmERDomainEditor>([&bShown](TfrmERDomainEditor &) { bShown = true; });
    Page().btEntityDomainEdit->click();
    EXPECT_TRUE(bShown);
    // The count from the first edit stands: opening the editor read-only adds no step.
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 1);

    // Ctrl+C copies the current cell of a read-only grid.
    Select(eacPName, 2);
    QTest::keyClick(&Grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("NAME"));
}

TEST_F(frmPropertyAttributesTest, CopyAndPasteCarryAttributesToAnotherEntity)
{
    Show("CUSTOMER");
    // The comment holds a tab, a line break, both kinds of quotes and a backslash, characters that
    // could be mistaken for separators or escapes in clipboard text.
    Grid().SetCells(eacComment, 2, QStringLiteral("a\tb\r\nc \"d\" 'e' \\f"));
    Page().btCopy->click();
    // Kept before the page changes to ORDERS, so that the pasted cells can be compared with their
    // source.
    const QList<QStringList> Copied = Page().AttributeRows();
    // The answer No is queued before Show, so a question raised on leaving the edited CUSTOMER
    // finds its reply waiting.
    m_Fake.Answers.push_back(IDNO);
    Show("ORDERS");
    Select(eacLName, 1);
    Page().btPaste->click();
    // The heading, the three rows of ORDERS and the five copied from CUSTOMER.
    ASSERT_EQ(Grid().RowCount(), 1 + 3 + 5);
    // Grid rows count from 1 and Copied from 0, hence nRow - 1. The comparison starts at the
    // logical name, so the cells before it are not part of it.
    for (int nRow = 1; nRow <= 5; ++nRow)
        for (int nCol = eacLName; nCol < kEntityAttributeCols; ++nCol)
            EXPECT_EQ(Grid().Cells(nCol, nRow), Copied[nRow - 1][nCol]) << nRow << "," << nCol;
    EXPECT_EQ(Column(eacPName).mid(5), QStringList({ "ORDER_ID", "CUST_ID", "MEMO" }));
    // Pasted rows get empty entries, as an inserted row does, because they were not loaded from
    // this entity.
    EXPECT_EQ(Prop().m_ssEntityFields, QStringList({ "", "", "", "", "", "ORDER_ID", "CUST_ID", "MEMO" }));
    EXPECT_TRUE(Prop().m_bModified);

    // A list of names gives one enabled row each; an empty clipboard nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("alpha\r\nbeta\r\n"));
    // Row 8 is MEMO, after five pasted rows and two of its own entity. The new names go in above
    // it.
    Select(eacLName, 8);
    Page().btPaste->click();
    // The line break after "beta" makes no third row: rows 8 and 9 are new and the old row 8 is
    // now row 10.
    EXPECT_EQ(Column(eacLName).mid(7), QStringList({ "alpha", "beta", "メモ" }));
    EXPECT_EQ(Column(eacEnable).mid(7, 2), QStringList({ "1", "1" }));
    QGuiApplication::clipboard()->clear();
    Page().btPaste->click();
    // The heading and ten rows, so pasting from the empty clipboard has added none.
    EXPECT_EQ(Grid().RowCount(), 11);
}

TEST_F(frmPropertyAttributesTest, ColourCellCommentCellAndTheLongTextHint)
{
    Show("CUSTOMER");
    // -2 is no list index, so the value stays recognisable if the dialog never runs or no item is
    // checked.
    int nPreselected = -2;
    WhenModal<TfrmEREntityAttributeColor>([&nPreselected](TfrmEREntityAttributeColor &Dialog) {
        for (int i = 0; i < Dialog.lstAttributes->count(); ++i)
            if (Dialog.lstAttributes->item(i)->checkState() == Qt::Checked)
                nPreselected = i;
        Dialog.btHidden->click();
    });
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, Grid().CellRect(eacColor, 2).center());
    // The list counts from 0 and the grid from 1, so the clicked row 2 is item 1.
    EXPECT_EQ(nPreselected, 1);
    EXPECT_EQ(Grid().Cells(eacColor, 2), QStringLiteral("FFFFFFFE"));
    EXPECT_TRUE(Prop().m_bModified);
    EXPECT_NE(Grid().Col(), eacColor) << "the colour column is never current";

    QString sCaption;
    WhenModal<TfrmMultiLineInput>([&sCaption](TfrmMultiLineInput &Dialog) {
        sCaption = Dialog.windowTitle();
        Dialog.SetText(QStringLiteral("one\r\ntwo"));
        Dialog.btOk->click();
    });
    QTest::mouseDClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, Grid().CellRect(eacComment, 1).center());
    // The caption is built with the logical name of the clicked row, which tells the user whose
    // comment is open.
    EXPECT_EQ(sCaption, QStringLiteral("顧客ID のコメントを入力してください"));
    // The line break is kept in the cell as typed and not flattened to one line.
    EXPECT_EQ(Grid().Cells(eacComment, 1), QStringLiteral("one\r\ntwo"));

    // The long comment of row 5 shows whole below its cell, on the screen.
    MoveOver(eacComment, 5);
    TfrmHintWindow *pHint = GetHintWindow();
    ASSERT_TRUE(pHint->isVisible());
    EXPECT_EQ(pHint->memoHint()->toPlainText(), Grid().Cells(eacComment, 5));
    // Moving on to a colour cell must hide the hint that the comment cell brought up, and turn the
    // pointer into a hand.
    MoveOver(eacColor, 5);
    EXPECT_FALSE(GetHintWindow()->isVisible());
    EXPECT_EQ(Grid().viewport()->cursor().shape(), Qt::PointingHandCursor);
    // GetHintWindow hands out a shared window, so it is freed here and not left over for the next
    // test.
    FreeHintWindow();
}

TEST(ERGridCellHintTest, TheHintStaysOnTheDesktop)
{
    const QRect Desktop(0, 0, 1000, 800);
    const QSize Hint(300, 40);
    // The hint is 300 by 40. Normally it starts at the cell's left edge and just below it: 100 +
    // 18 = 118. A cell at x 900 would need 1200 of 1000, so x becomes 1000 - 300 = 700. A cell at
    // y 770 would need 788 + 40 = 828 of 800, so the hint goes above it: 770 - 40 = 730. The last
    // case has both.
    const struct
    {
        QRect Cell;
        QPoint At;
    } Cases[] = {
        { QRect(100, 100, 80, 18), QPoint(100, 118) },
        { QRect(900, 100, 80, 18), QPoint(700, 118) },
        { QRect(100, 770, 80, 18), QPoint(100, 730) },
        { QRect(950, 780, 50, 18), QPoint(700, 740) },
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(ERGridHintPosition(Case.Cell, Hint, Desktop), Case.At) << Case.Cell.x() << "," << Case.Cell.y();
}

TEST_F(frmPropertyAttributesTest, IndexRowsAndTheColumnEditorMarkThePage)
{
    Show("ORDERS");
    Page().pageEntity->setCurrentIndex(etIndexes);
    TEREntityGrid &Index = *Page().gridEntityIndex;
    // Reset so that the flag shows the effect of the next action alone.
    Prop().m_bModified = false;
    Page().btEntityIndexDel->click();
    // The last index row is emptied, not removed: the heading and one row of blank cells remain.
    EXPECT_EQ(Index.RowCount(), 2);
    EXPECT_EQ(Index.Rows(1), QStringList(kEntityIndexCols));
    EXPECT_TRUE(Prop().m_bModified) << "emptying the only index is an edit";

    Page().btEntityIndexAdd->click();
    EXPECT_EQ(Index.RowCount(), 3);
    // The new row goes to the end and becomes the current one.
    EXPECT_EQ(Index.Row(), 2);
    Index.SetCells(eicAttributes, 2, QStringLiteral("MEMO"));
    Prop().m_bModified = false;
    WhenModal<TfrmERIndexEdit>([](TfrmERIndexEdit &Dialog) {
        // The first entry of the column list is ORDER_ID, and adding it puts it after MEMO, which
        // the index already has.
        Dialog.ltAllColumn->setCurrentRow(0);
        Dialog.btUseAdd->click();
        Dialog.btOk->click();
    });
    // The double-click is on the name cell, yet the dialog edits the column list in eicAttributes
    // of that row.
    QTest::mouseDClick(Index.viewport(), Qt::LeftButton, Qt::NoModifier, Index.CellRect(eicName, 2).center());
    EXPECT_EQ(Index.Cells(eicAttributes, 2), QStringLiteral("MEMO,ORDER_ID"));
    EXPECT_TRUE(Prop().m_bModified) << "the edited list counts as an edit";
    // Row 1 is the blank row left by the first delete. With two rows present it is really removed,
    // and the edited index moves up to row 1.
    Index.SetRow(1);
    Page().btEntityIndexDel->click();
    EXPECT_EQ(Index.RowCount(), 2);
    EXPECT_EQ(Index.Cells(eicAttributes, 1), QStringLiteral("MEMO,ORDER_ID"));
}

TEST_F(frmPropertyAttributesTest, Screenshots)
{
    Show("CUSTOMER");
    // Comes after Show, which sets a size of its own.
    Prop().resize(1250, 420);
    Prop().show();
    Select(eacLName, 1);
    // Gives pending layout and paint events time to run before the picture is taken.
    QTest::qWait(20);
    Shoot(Prop(), QStringLiteral("entity-attributes.png"));
    Page().pageEntity->setCurrentIndex(etIndexes);
    Page().gridEntityIndex->SetRow(1);
    Page().gridEntityIndex->SetCol(eicType);
    // The combo box appears only once its cell is current, and the popup below needs it on the
    // screen.
    ASSERT_EQ(Page().gridEntityIndex->ControlShowing(), Page().cbEntityIndexType);
    Page().cbEntityIndexType->showPopup();
    QTest::qWait(20);
    Shoot(Prop(), QStringLiteral("entity-indexes.png"));
    // The popup is a window of its own and is therefore grabbed separately, and only when
    // VELQ_SHOT_DIR names a folder to save it in.
    if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
        Page().cbEntityIndexType->view()->window()->grab().save(
            qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/entity-index-types.png"));
    // Closed again so that no open popup is left when the window is torn down.
    Page().cbEntityIndexType->hidePopup();
}
