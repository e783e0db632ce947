/*
 * Drives a real grid over an in-memory data set with key, mouse and wheel events, then checks the
 * data set's state, the selection and the messages shown. The main fixture fills 20 records and
 * puts a row writer behind them that can refuse one record, which is how failed posts and deletes
 * are produced. Message boxes go to a fake shell that supplies the answers and records the calls.
 * A second fixture reads a large generated result in blocks, to see how much the grid fetches.
 */
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "core/MessageBoxFlags.h"
#include "support/DataSetFixtures.h"
#include "support/FakeShellServices.h"
#include "ui/components/KVDBGrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Replaces the clipboard operations with a log, so a test sees which one a key reached and with
// which arguments, and makes the scroll bar action callable from the tests.
class TEditGrid : public TKVDBGrid
{
public:
    using TKVDBGrid::OwnedScrollBarAction;
    QStringList lstClipboard;
    void CopyToClipboard(bool bSelectedOnly, const QString &sTitle) override
    {
        lstClipboard << QStringLiteral("copy %1 [%2]").arg(bSelectedOnly).arg(sTitle);
    }
    void PasteFromClipboard() override { lstClipboard << QStringLiteral("paste"); }
    void CutToClipboard() override { lstClipboard << QStringLiteral("cut"); }
};

// Refuses to delete or modify the record whose ID it is given.
class TRefusingWriter : public IRowWriter
{
public:
    void WriteRow(TRowChange &change) override
    {
        // Field 0 is the ID. Inserts pass before the old value is even asked for. The exception
        // text ends up in the grid's message, where the tests look for it.
        if (change.Kind() != ukInsert && change.OldValue(0).toInt() == nRefusedId)
            throw EVelqError(QStringLiteral("row %1 is locked").arg(nRefusedId));
    }
    // 0 refuses nothing, as the fixture's IDs start at 1.
    int nRefusedId = 0;
};

// Gives each test a shown, focused grid with multiple selection on, standing on record 1 of 20.
// Record n has ID n and the name "n" followed by n, so record numbers and IDs agree until
// something is deleted or inserted.
class KVDBGridEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dates as yyyy/mm/dd, whatever the machine's locale.
        SetDefaultFormatSettings(TFormatSettings());
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds.AddFieldDef(QStringLiteral("NAME"), ftString, 20);
        ds.AddFieldDef(QStringLiteral("D"), ftDate);
        ds.AddFieldDef(QStringLiteral("B"), ftBoolean);
        ds.AddFieldDef(QStringLiteral("S"), ftString, 5);
        ds.CreateDataSet();
        // D and B stay null; S holds "1", the checked state of its check box.
        for (int i = 1; i <= 20; ++i)
            ds.AppendRecord({ i, QStringLiteral("n%1").arg(i), QVariant(), QVariant(), QStringLiteral("1") });
        // Set after the records are appended, so filling the table does not pass through the
        // writer.
        ds.SetRowWriter(writer);
        ds.First();
        grid.resize(600, 500);
        grid.show();
        grid.SetDataSource(&source);
        grid.SetMultiSelect(true);
        // S is a text field; this makes the grid show and toggle it as a check box.
        grid.SetBooleanFields({ QStringLiteral("S") });
        grid.setFocus();
    }
    void TearDown() override { SetDefaultFormatSettings(m_savedSettings); }
    // Finds a field's column by asking the first data row, starting behind the indicator column.
    // The result is -1 when no column shows the field.
    int ColOf(const char *name)
    {
        for (int c = grid.IndicatorOffset(); c < grid.ColCount(); ++c)
            if (grid.CellField(c, 1)->FieldName() == QLatin1String(name))
                return c;
        return -1;
    }
    // The record numbers of the selection, in ascending order.
    QList<int> SelectedRecNos()
    {
        // Reading a record number means going to the record, so the data set moves through the
        // whole selection and then returns to where it stood.
        const TBookmark here = ds.GetBookmark();
        QList<int> result;
        for (const QByteArray &bookmark : grid.SelectedRows()) {
            ds.GotoBookmark(bookmark);
            result << ds.RecNo();
        }
        ds.GotoBookmark(here);
        std::sort(result.begin(), result.end());
        return result;
    }
    // Both ends are included: Range(5, 7) is 5, 6, 7.
    static QList<int> Range(int a, int b)
    {
        QList<int> result;
        for (int i = a; i <= b; ++i)
            result << i;
        return result;
    }
    // Sends a press and a release to the widget that would have the keyboard: the cell editor
    // while it is visible, otherwise the grid. Tests that want the grid itself to see a key must
    // therefore close the editor first.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = grid.InplaceEditor() && grid.InplaceEditor()->isVisible()
            ? static_cast<QWidget *>(grid.InplaceEditor())
            : static_cast<QWidget *>(&grid);
        // QTest would press Shift itself before every key, and Shift alone
        // drops the anchor; a held Shift sends only the keys.
        const QString text = key >= Qt::Key_A && key <= Qt::Key_Z && !(modifiers & Qt::ControlModifier)
            ? QString(QChar(key)).toLower()
            : QString();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &release);
    }
    // Clicks the middle of a cell. Row 0 holds the titles, so while the grid is scrolled to the
    // top, row r is record r.
    void Click(Qt::MouseButton button, int c, int r, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(grid.viewport(), button, modifiers, grid.CellRect(c, r).center());
    }
    // Takes angle units, 120 for one notch; a negative dy turns towards later records. The pixel
    // delta stays empty, as with an ordinary mouse wheel.
    void Wheel(int dy, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int dx = 0)
    {
        const QPointF pos = grid.viewport()->rect().center();
        QWheelEvent event(pos, grid.viewport()->mapToGlobal(pos), QPoint(), QPoint(dx, dy), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    }

    // Initialised before SetUp replaces the defaults, so it holds the settings that TearDown must
    // restore.
    const TFormatSettings m_savedSettings = DefaultFormatSettings();
    TFakeShellServices shell;
    std::shared_ptr<TRefusingWriter> writer = std::make_shared<TRefusingWriter>();
    // The order of these three matters: members are destroyed in reverse, so the grid goes first,
    // then the source it is connected to, then the data set.
    TMemDataSet ds;
    TDataSource source { &ds };
    TEditGrid grid;
};

} // namespace

TEST_F(KVDBGridEditTest, DownAppendsOnceAndUpCancelsTheEmptyInsert)
{
    ds.Last();
    Key(Qt::Key_Down);
    EXPECT_EQ(ds.State(), dsInsert);
    // ViewCount includes the row being inserted; RecordCount does not, as the checks further down
    // show.
    EXPECT_EQ(ds.ViewCount(), 21);
    // The insert is still untouched, so a second Down neither posts it nor adds another row.
    Key(Qt::Key_Down);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.ViewCount(), 21);
    Key(Qt::Key_Up);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecNo(), 20);
    EXPECT_EQ(ds.RecordCount(), 20);
    // A typed value is posted on leaving, with the next Down appending again.
    Key(Qt::Key_Down);
    grid.SetEditText(ColOf("NAME"), grid.Row(), QStringLiteral("new"));
    Key(Qt::Key_Down);
    // The typed record was posted as number 21, and the insert now open is not counted yet.
    EXPECT_EQ(ds.RecordCount(), 21);
    EXPECT_EQ(ds.State(), dsInsert);
}

TEST_F(KVDBGridEditTest, EscapeUndoesTheEditorOrCancelsTheInsert)
{
    ds.SetRecNo(3);
    grid.SetCol(ColOf("NAME"));
    grid.ShowEditor();
    ASSERT_TRUE(grid.InplaceEditor()->isVisible());
    QTest::keyClicks(grid.InplaceEditor(), QStringLiteral("typed"));
    // Typing reaches the field at once, so Escape has to put the old value back and not merely
    // close the editor.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("typed"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid.InplaceEditor()->isVisible());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n3"));
    // Escape ends only the editing of the cell. The record stays in edit state, which is why the
    // test cancels it before going on.
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Cancel();

    ds.Insert();
    Key(Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 20);
}

TEST_F(KVDBGridEditTest, MovingTheDataSetUnderAnOpenEditorWritesNothing)
{
    ds.SetRecNo(8);
    grid.SetCol(ColOf("NAME"));
    grid.ShowEditor();
    ASSERT_EQ(grid.InplaceEditor()->text(), QStringLiteral("n8"));
    // The editor still holds "n8" at this moment. If closing it stored that text, record 3 would
    // get the wrong name, or at least be put into edit state.
    ds.SetRecNo(3);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n3"));
}

TEST_F(KVDBGridEditTest, ShiftArrowsExtendFromTheAnchorAndShiftAloneReanchors)
{
    ds.SetRecNo(5);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Down, Qt::ShiftModifier);
    // The anchor is record 5, where the first Shift+Down started. Moving back up then takes 8 out
    // again, because the selection follows the span from the anchor to the current record.
    EXPECT_EQ(SelectedRecNos(), Range(5, 8));
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRecNos(), Range(5, 7));
    EXPECT_EQ(ds.RecNo(), 7);
    // A new anchor at 7, also with the editor open: going up no longer
    // drops 7.
    grid.SetCol(ColOf("NAME"));
    grid.ShowEditor();
    Key(Qt::Key_Shift);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    // The span is now 7 to 6, and 5 stays from the earlier selection. With the anchor still at 5
    // the span would be 5 to 6 and 7 would be lost.
    EXPECT_EQ(SelectedRecNos(), Range(5, 7));
    // With the editor open the next Escape would go there and leave the selection alone.
    grid.HideEditor();
    // Esc empties the selection; Ctrl+Space toggles one record.
    Key(Qt::Key_Escape);
    EXPECT_EQ(grid.SelectedCount(), 0);
    // Shift+Up left the data set on record 6, so that is the record toggled.
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(SelectedRecNos(), QList<int> { 6 });
}

TEST_F(KVDBGridEditTest, HomeWithShiftSelectsToTheFirstRecordByOrientation)
{
    struct Case
    {
        TGridOrientation orientation;
        Qt::KeyboardModifiers modifiers;
        QList<int> selected;
        int nRecNo;
    } cases[] = {
        { goHorizontal, Qt::ControlModifier | Qt::ShiftModifier, Range(1, 4), 1 },
        { goHorizontal, Qt::ShiftModifier, {}, 4 },
        { goVertical, Qt::ShiftModifier, Range(1, 4), 1 },
        { goVertical, Qt::ControlModifier | Qt::ShiftModifier, {}, 1 },
    };
    for (const Case &c : cases) {
        grid.SetOrientation(c.orientation);
        grid.ClearSelection();
        ds.SetRecNo(4);
        Key(Qt::Key_Home, c.modifiers);
        EXPECT_EQ(SelectedRecNos(), c.selected) << c.orientation << " " << c.modifiers;
        EXPECT_EQ(ds.RecNo(), c.nRecNo) << c.orientation << " " << c.modifiers;
    }
}

TEST_F(KVDBGridEditTest, MouseSelection)
{
    const int nName = ColOf("NAME");
    // Buffer row r is grid row r + 1.
    Click(Qt::LeftButton, nName, 2);
    Click(Qt::LeftButton, nName, 5, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRecNos(), Range(2, 5));
    // The second Shift+click still counts from record 2, the last plain click, not from 5.
    Click(Qt::LeftButton, nName, 8, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRecNos(), Range(2, 8));
    // Ctrl+click takes out a single record and leaves the other six selected.
    Click(Qt::LeftButton, nName, 4, Qt::ControlModifier);
    EXPECT_EQ(SelectedRecNos(), QList<int>({ 2, 3, 5, 6, 7, 8 }));

    // Right clicks: on a selected record the selection stays, on another data
    // cell it goes, on the indicator just that record is selected.
    Click(Qt::RightButton, nName, 6);
    EXPECT_EQ(grid.SelectedCount(), 6);
    EXPECT_EQ(ds.RecNo(), 6);
    Click(Qt::RightButton, nName, 10);
    EXPECT_EQ(grid.SelectedCount(), 0);
    EXPECT_EQ(ds.RecNo(), 10);
    Click(Qt::RightButton, 0, 12);
    EXPECT_EQ(SelectedRecNos(), QList<int> { 12 });
    // A click on the indicator changes the record but keeps the current column.
    EXPECT_EQ(grid.Col(), nName);

    // A plain click empties; on the indicator it selects that record.
    Click(Qt::LeftButton, 0, 3);
    EXPECT_EQ(SelectedRecNos(), QList<int> { 3 });
    Click(Qt::LeftButton, nName, 4);
    EXPECT_EQ(grid.SelectedCount(), 0);
}

TEST_F(KVDBGridEditTest, SelectAllReadsEverythingAndReturnsButCancelsAnUntouchedInsert)
{
    ds.SetRecNo(7);
    Key(Qt::Key_A, Qt::ControlModifier);
    // Selecting all visits every record, so the checks after it make sure that the old position is
    // restored and that the controls are enabled again.
    EXPECT_EQ(grid.SelectedCount(), 20);
    EXPECT_EQ(ds.RecNo(), 7);
    EXPECT_FALSE(ds.ControlsDisabled());

    ds.Insert();
    // On an untouched insert the key only cancels. The selection stays empty, and a second press
    // would be needed to select.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(grid.SelectedCount(), 0);
}

TEST_F(KVDBGridEditTest, DateAndBooleanShortcutsAndRejectedValues)
{
    const TDateTime today = EncodeDate(2024, 3, 10);
    // Noon, not midnight, shows that the time of day is cut off: "+7" must give exactly today + 7.
    grid.SetTodayClock([today] { return today + 0.5; });
    const int nDate = ColOf("D");
    TField *date = ds.FieldByName(QStringLiteral("D"));
    struct Case
    {
        const char *typed;
        QVariant expected; // a day number, or null
    } cases[] = {
        { "+7", today + 7 }, { "z", kMinDateTime }, { "null", QVariant() }, { "2024", today + 2024 },
    };
    ds.Edit();
    // Under the C locale the short form spells the month ("d MMM yyyy").
    for (const TFormatSettings &settings : { TFormatSettings(), TFormatSettings::FromLocale(QLocale::c()) }) {
        SCOPED_TRACE(settings.ShortDateFormat.toStdString());
        SetDefaultFormatSettings(settings);
        for (const Case &c : cases) {
            // Starts each case from a date none of them expects, so a value that was never written
            // cannot pass.
            date->SetAsDateTime(today - 100);
            grid.SetEditText(nDate, grid.Row(), QString::fromLatin1(c.typed));
            if (c.expected.isNull())
                EXPECT_TRUE(date->IsNull()) << c.typed;
            else
                EXPECT_DOUBLE_EQ(date->AsDateTime(), c.expected.toDouble()) << c.typed;
        }
        // A date typed as the cell shows it.
        grid.SetEditText(nDate, grid.Row(), DateToStr(today - 50, settings));
        EXPECT_DOUBLE_EQ(date->AsDateTime(), today - 50);
    }
    ds.Cancel();

    grid.SetBooleanStyle(bsTF);
    const int nBool = ColOf("B");
    TField *flag = ds.FieldByName(QStringLiteral("B"));
    grid.SetEditText(nBool, grid.Row(), QStringLiteral("yes"));
    EXPECT_TRUE(flag->AsBoolean());
    ds.Post();
    // A value the field refuses is dropped silently.
    grid.SetEditText(nBool, grid.Row(), QStringLiteral("maybe"));
    EXPECT_TRUE(flag->AsBoolean());
    EXPECT_TRUE(shell.MessageBoxCalls.empty());
    grid.SetEditText(ColOf("ID"), grid.Row(), QStringLiteral("abc"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

// An insert empties only its own grid's selection. The picture of both is
// saved when VELQ_SCREENSHOT_DIR names a folder.
TEST_F(KVDBGridEditTest, AnInsertWithItsEditorBesideAnotherGridsSelection)
{
    TMemDataSet other;
    other.AddFieldDef(QStringLiteral("CODE"), ftString, 10);
    other.CreateDataSet();
    for (int i = 1; i <= 8; ++i)
        other.AppendRecord({ QStringLiteral("c%1").arg(i) });
    other.First();
    TDataSource otherSource(&other);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(&grid);
    // The fixture's grid is handed back before the window deletes its children.
    const auto handBack = qScopeGuard([&] {
        layout->removeWidget(&grid);
        grid.setParent(nullptr);
    });
    // Owned by the window. The data set and source it shows are declared before the window and so
    // outlive it.
    auto *selecting = new TKVDBGrid(&window);
    layout->addWidget(selecting);
    selecting->SetDataSource(&otherSource);
    selecting->SetMultiSelect(true);
    window.resize(900, 400);
    window.show();
    QTest::mouseClick(selecting->viewport(), Qt::LeftButton, Qt::NoModifier, selecting->CellRect(1, 2).center());
    QTest::mouseClick(selecting->viewport(), Qt::LeftButton, Qt::ShiftModifier, selecting->CellRect(1, 4).center());
    ASSERT_EQ(selecting->SelectedCount(), 3);

    grid.setFocus();
    ds.SetRecNo(3);
    grid.SetCol(ColOf("NAME"));
    Key(Qt::Key_Insert);
    ASSERT_EQ(ds.State(), dsInsert);
    ASSERT_TRUE(grid.InplaceEditor() && grid.InplaceEditor()->isVisible());
    QTest::keyClicks(grid.InplaceEditor(), QStringLiteral("new row"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("new row"));
    EXPECT_EQ(selecting->SelectedCount(), 3);
    // Rows 2 to 4 were clicked, which are buffer rows 1 to 3; their neighbours must stay
    // unselected.
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(selecting->IsBufferRowSelected(r - 1), r >= 2 && r <= 4) << r;
    const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (!sDir.isEmpty())
        window.grab().save(sDir + QStringLiteral("/grid-insert-and-selection.png"));
    ds.Cancel();
}

TEST_F(KVDBGridEditTest, CheckBoxCellsToggleAndTakeNoTyping)
{
    const int nFlag = ColOf("S");
    grid.SetCol(nFlag);
    // The field object follows the current record, so after the click below it reads record 3.
    TField *field = ds.FieldByName(QStringLiteral("S"));
    Key(Qt::Key_Space);
    EXPECT_EQ(field->AsString(), QStringLiteral("0"));
    Key(Qt::Key_Space);
    EXPECT_EQ(field->AsString(), QStringLiteral("1"));
    Key(Qt::Key_A);
    EXPECT_FALSE(grid.InplaceEditor() && grid.InplaceEditor()->isVisible());
    EXPECT_EQ(field->AsString(), QStringLiteral("1"));
    // A click toggles the cell it lands on.
    ds.Post();
    Click(Qt::LeftButton, nFlag, 3);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(field->AsString(), QStringLiteral("0"));
    // Read-only grids toggle nothing.
    ds.Cancel();
    grid.SetReadOnly(true);
    Key(Qt::Key_Space);
    EXPECT_EQ(field->AsString(), QStringLiteral("1"));
}

TEST_F(KVDBGridEditTest, CtrlDeleteAsksDeletesWhatItCanAndReportsTheRestOnce)
{
    writer->nRefusedId = 4;
    ds.SetRecNo(2);
    Key(Qt::Key_Space, Qt::ControlModifier);
    ds.SetRecNo(4);
    Key(Qt::Key_Space, Qt::ControlModifier);
    ds.SetRecNo(6);
    Key(Qt::Key_Space, Qt::ControlModifier);
    // Moving the data set from code leaves the selection as it is, so 2, 4 and 6 are all selected.
    ASSERT_EQ(grid.SelectedCount(), 3);

    shell.Answers = { IDNO };
    Key(Qt::Key_Delete, Qt::ControlModifier);
    // After No, both the records and the selection are untouched, so the same key can ask again.
    EXPECT_EQ(ds.RecordCount(), 20);
    EXPECT_EQ(grid.SelectedCount(), 3);

    shell.Answers = { IDYES };
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds.RecordCount(), 18);
    // The selection is emptied even though record 4 is still there.
    EXPECT_EQ(grid.SelectedCount(), 0);
    // Two questions, one for each key press, and a single report for the record that was refused.
    ASSERT_EQ(shell.MessageBoxCalls.size(), 3u);
    EXPECT_EQ(shell.MessageBoxCalls[0].sText, QStringLiteral("選択データの削除を行いますか？"));
    EXPECT_EQ(shell.MessageBoxCalls[2].sText, QStringLiteral("1 行を削除できませんでした。\nrow 4 is locked"));
    QStringList ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids << ds.Fields(0)->AsString();
    EXPECT_FALSE(ids.contains(QStringLiteral("2")));
    EXPECT_TRUE(ids.contains(QStringLiteral("4")));
    EXPECT_FALSE(ids.contains(QStringLiteral("6")));
}

TEST_F(KVDBGridEditTest, PostFailuresKeepTheEditAndTheFocusStillLeaves)
{
    writer->nRefusedId = 3;
    ds.SetRecNo(3);
    const int nName = ColOf("NAME");
    grid.SetEditText(nName, grid.Row(), QStringLiteral("changed"));
    ASSERT_EQ(ds.State(), dsEdit);
    // A click elsewhere is refused without a message.
    Click(Qt::LeftButton, nName, 6);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_TRUE(shell.MessageBoxCalls.empty());
    // A key reports it.
    Key(Qt::Key_Down);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.State(), dsEdit);
    ASSERT_EQ(shell.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(shell.MessageBoxCalls[0].sText.contains(QStringLiteral("row 3 is locked")));
    // Focus loss posts what was typed since; an error is shown and the focus
    // goes on.
    QWidget window;
    grid.setParent(&window);
    QLineEdit other(&window);
    // Below the grid, which is 500 pixels high.
    other.move(0, 510);
    window.resize(600, 540);
    window.show();
    // Focus events are delivered only in an active window, and the checks below depend on them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid.setFocus();
    grid.SetEditText(nName, grid.Row(), QStringLiteral("changed again"));
    other.setFocus();
    EXPECT_EQ(shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(QApplication::focusWidget(), &other);
    EXPECT_EQ(ds.State(), dsEdit);
    // With nothing refused any more, the same change of focus posts the edit without another
    // message.
    writer->nRefusedId = 0;
    grid.setFocus();
    grid.SetEditText(nName, grid.Row(), QStringLiteral("changed"));
    other.setFocus();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("changed"));
    // Takes the grid back before the window goes, which would otherwise delete this member of the
    // fixture.
    grid.setParent(nullptr);
}

TEST_F(KVDBGridEditTest, ClipboardKeysReachTheirOperations)
{
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    // The 1 is the flag that asks for selected records only; the empty brackets are the missing
    // title.
    EXPECT_EQ(grid.lstClipboard,
              QStringList({ QStringLiteral("copy 1 []"), QStringLiteral("paste"), QStringLiteral("cut") }));
    // With the editor open they belong to the editor.
    grid.SetCol(ColOf("NAME"));
    grid.ShowEditor();
    Key(Qt::Key_C, Qt::ControlModifier);
    // The key went to the visible editor, so the grid's log did not grow.
    EXPECT_EQ(grid.lstClipboard.size(), 3);
}

TEST_F(KVDBGridEditTest, WheelMovesRecordsInWholeStepsAndCancelsAnUntouchedInsert)
{
    ds.SetRecNo(5);
    // Part steps add up: three turns of -40 make one notch of -120 and move one record.
    Wheel(-40);
    Wheel(-40);
    EXPECT_EQ(ds.RecNo(), 5);
    Wheel(-40);
    EXPECT_EQ(ds.RecNo(), 6);
    // Turning back drops the pending remainder.
    Wheel(-40);
    Wheel(40);
    // The direction change starts the sum again at 40, so this makes 80 and the next turn 120. If
    // the old -40 were kept, the next turn would reach only 80 and not move.
    Wheel(40);
    EXPECT_EQ(ds.RecNo(), 6);
    Wheel(40);
    EXPECT_EQ(ds.RecNo(), 5);
    // Ctrl does not zoom while the shortcut is off.
    Wheel(-240, Qt::ControlModifier);
    EXPECT_EQ(ds.RecNo(), 7);
    EXPECT_EQ(grid.Zoom(), 100);
    grid.SetZoomShortcut(true);
    // With the shortcut on, one notch adds 5 to the zoom and the record stays.
    Wheel(120, Qt::ControlModifier);
    EXPECT_EQ(grid.Zoom(), 105);
    EXPECT_EQ(ds.RecNo(), 7);
    // A tilt to the right (negative for Qt) moves the columns on.
    const int nLeft = grid.LeftCol();
    // Made narrow so that there are columns left to scroll to.
    grid.resize(120, 500);
    Wheel(0, Qt::NoModifier, -120);
    EXPECT_EQ(grid.LeftCol(), nLeft + 1);

    ds.Insert();
    Wheel(-120);
    EXPECT_EQ(ds.State(), dsBrowse);
    // The notch was used up by cancelling the insert, so the data set is back on record 7 and not
    // on 8.
    EXPECT_EQ(ds.RecNo(), 7);
}

TEST_F(KVDBGridEditTest, RecordScrollBarFollowsAndMovesTheDataSet)
{
    // Only the ID is given, and the writer lets inserts pass.
    for (int i = 21; i <= 1000; ++i)
        ds.AppendRecord({ i });
    ds.SetRecNo(500);
    QScrollBar *bar = grid.verticalScrollBar();
    const KVDBGridEdit::TRecordScrollBar expected = KVDBGridEdit::RecordScrollBar(
        1000, 500, grid.DataLink()->BufferCount(), grid.DataLink()->ActiveRecord(), grid.DataLink()->RecordCount());
    EXPECT_EQ(grid.RecordScrollBarInfo(), expected);
    EXPECT_EQ(bar->value(), 499);
    // The Qt bar ends at the last valid position, 1000 - 1. The range maximum from the rule is
    // larger because it includes the page.
    EXPECT_EQ(bar->maximum(), 999);
    EXPECT_EQ(bar->pageStep(), grid.DataLink()->BufferCount() - 1);

    const int nPage = grid.DataLink()->BufferCount() - 1;
    struct Case
    {
        // The action code, the tracked position, which counts from 0, and the record expected
        // afterwards. Each case starts where the one before it ended.
        int nCode, nTrack, nRecNo;
    } cases[] = {
        { 1, 0, 501 }, { 0, 0, 500 },   { 3, 0, 500 + nPage }, { 2, 0, 500 },
        { 5, 999, 1000 }, { 4, 0, 1 }, { 7, 0, 1000 },        { 6, 0, 1 },
    };
    for (const Case &c : cases) {
        grid.OwnedScrollBarAction(c.nCode, c.nTrack);
        EXPECT_EQ(ds.RecNo(), c.nRecNo) << c.nCode;
        EXPECT_EQ(bar->value(), c.nRecNo - 1) << c.nCode;
    }
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(ds.RecNo(), 1000);
    // With one buffer row the page would be 0; it counts as 1, so a page back from 1000 still
    // moves, to 999.
    grid.DataLink()->SetBufferCount(1);
    grid.OwnedScrollBarAction(2, 0);
    EXPECT_EQ(ds.RecNo(), 999);

    // Vertical orientation takes the horizontal bar.
    grid.SetOrientation(goVertical);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), ds.RecNo() - 1);
}

TEST_F(KVDBGridEditTest, BorderDoubleClickSizesFieldColumnsOnly)
{
    const int nName = ColOf("NAME");
    // Both columns start too narrow, so a width that changes is due to the double click.
    for (int c : { 0, nName })
        grid.SetColWidths(c, 9);
    // A point just past the column's right edge in the title row, where the border is taken hold
    // of.
    auto border = [this](int c) {
        const QRect rect = grid.CellRect(c, 0);
        return QPoint(rect.right() + 1, rect.center().y());
    };
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, border(0));
    EXPECT_EQ(grid.ColWidths(0), 9);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, border(nName));
    const int nSized = grid.ColWidths(nName);
    EXPECT_GT(nSized, 9);
    grid.SetColWidths(nName, 9);
    // Takes the column counted without the indicator, and must arrive at the same width as the
    // double click.
    grid.AdjustWidthColumn(nName - grid.IndicatorOffset(), 2147483647, 3000);
    EXPECT_EQ(grid.ColWidths(nName), nSized);
}

// A grid over a generated result fetched in blocks of 100.
class KVDBGridEditFetchTest : public ::testing::Test
{
protected:
    // The block size and the cursor have to be in place before the data set is opened. The cursor
    // belongs to the data set from then on.
    void Open(int nRows)
    {
        ds.SetFetchRows(100);
        ds.SetProviderCursor(std::make_unique<velqtest::TCountingCursor>(nRows));
        ds.Open();
        grid.resize(400, 300);
        grid.show();
        grid.SetDataSource(&source);
    }

    TDataSet ds;
    TDataSource source { &ds };
    TKVDBGrid grid;
};

TEST_F(KVDBGridEditFetchTest, SelectAllStopsWhereTheFetchWasCancelled)
{
    int nBlocks = 0;
    // The first three blocks pass and the fourth is cancelled, which leaves 3 * 100 = 300 records.
    // It is set before opening so that the first block is counted too.
    ds.SetBeforeFetch([&nBlocks](TDataSet &, bool &bCancel) { bCancel = ++nBlocks > 3; });
    Open(100000);
    grid.SetMultiSelect(true);
    ds.SetRecNo(2);
    grid.SelectAll();
    EXPECT_EQ(grid.SelectedCount(), 300);
    EXPECT_EQ(ds.RecordCount(), 300);
    // A cancelled fetch still ends with the data set back on the record it started from.
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(KVDBGridEditFetchTest, WheelAndPageDownFetchOnlyWhatTheyPass)
{
    Open(1000000);
    const int nBuffer = grid.DataLink()->BufferCount();
    for (int i = 0; i < 30; ++i) {
        // Three notches, so three records; the Page Down after it moves by a full buffer.
        QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
        QTest::keyClick(&grid, Qt::Key_PageDown);
    }
    // With 12 buffer rows, for example, this is 1 + 30 * 15 = 451.
    EXPECT_EQ(ds.RecNo(), 1 + 30 * (3 + nBuffer));
    // At most one block of 100 may be read beyond what the buffer needs, however large the result
    // is.
    EXPECT_LE(ds.RecordCount(), ds.RecNo() + nBuffer + 100);
    EXPECT_EQ(grid.RecordScrollBarInfo().Position, ds.RecNo() - 1);
}
