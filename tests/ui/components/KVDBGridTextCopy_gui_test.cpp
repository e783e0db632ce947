/*
 * Drives the grid's text copy commands and reads the result back from the clipboard. The fixture
 * shows three records with one hidden field and parks the data set on record 2, so a copy that
 * fails to return there is noticed. The tests cover column and row order, the effect of selection,
 * orientation and the clipboard switch, and what stays untouched when a copy cannot run or raises.
 * They write to the application's clipboard, so each check relies on the copy or marker text
 * placed just before it.
 */
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "support/FakeShellServices.h"
#include "ui/components/KVDBGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Opens up column moves and selection toggling for the tests, and shows the layout lock count,
// which must be back at 0 after a copy.
class TTextGrid : public TKVDBGrid
{
public:
    using TKVDBGrid::MoveColumn;
    using TKVDBGridCore::ToggleSelected;
    int LayoutLock() const { return FLayoutLock; }
};

QString ClipText()
{
    return QGuiApplication::clipboard()->text();
}

// Puts a known text on the clipboard, so that a command that must not write can be told from one
// that wrote an empty text.
void KeepOnClipboard()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
}

class KVDBGridTextCopyGuiTest : public ::testing::Test
{
protected:
    // Record 3 has a NULL name for the empty-cell cases. HIDDEN has values but is invisible, so an
    // "h" column in a result would mean that visibility was ignored.
    void SetUp() override
    {
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds.AddFieldDef(QStringLiteral("NAME"), ftString, 20);
        ds.AddFieldDef(QStringLiteral("HIDDEN"), ftString, 20);
        ds.CreateDataSet();
        ds.AppendRecord({ 1, QStringLiteral("a"), QStringLiteral("h") });
        ds.AppendRecord({ 2, QStringLiteral("b"), QStringLiteral("h") });
        ds.AppendRecord({ 3, QVariant(), QStringLiteral("h") });
        ds.FieldByName(QStringLiteral("HIDDEN"))->SetVisible(false);
        ds.SetRecNo(2);
        grid.resize(500, 300);
        grid.show();
        grid.SetDataSource(&source);
    }
    // Toggles the records in the order given, and the selection keeps that order. Returns to
    // record 2, because toggling had to move the data set.
    void Select(std::initializer_list<int> recNos)
    {
        grid.SetMultiSelect(true);
        for (const int n : recNos) {
            ds.SetRecNo(n);
            grid.ToggleSelected(ds.GetBookmark());
        }
        ds.SetRecNo(2);
    }

    // Declared first, so the fake services exist before the grid is built and outlive it.
    TFakeShellServices shell;
    TMemDataSet ds;
    TDataSource source { &ds };
    TTextGrid grid;
};

} // namespace

TEST_F(KVDBGridTextCopyGuiTest, CopiesPutTheirTextAloneInDisplayOrderAndReturnToTheRecord)
{
    grid.MoveColumn(2, 1); // NAME before ID
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    // False copies the whole result. The text follows the moved columns, and the NULL name in
    // record 3 becomes an empty value before the comma.
    grid.CopyToClipBoard_CSV(false);
    EXPECT_EQ(ClipText(), QStringLiteral("NAME,ID\r\na,1\r\nb,2\r\n,3\r\n"));
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    // Plain text must be the only format, so nothing of the old clipboard content or another
    // representation stays beside it.
    EXPECT_EQ(mime->formats(), QStringList({ QStringLiteral("text/plain") }));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(grid.LayoutLock(), 0);

    // The horizontal Markdown keeps the data set's field order.
    grid.CopyToClipBoard_MD(false, false);
    EXPECT_EQ(ClipText(), QStringLiteral("|ID|NAME|\r\n|---:|:---|\r\n|1|a|\r\n|2|b|\r\n|3||\r\n"));

    grid.CopyToClipBoard_InsertStatement(QStringLiteral("T"), false);
    // Unlike the horizontal Markdown above, INSERT follows the moved columns, in the column list
    // and the values alike.
    EXPECT_EQ(ClipText().split(QStringLiteral("\r\n")).first(),
              QStringLiteral("INSERT INTO T (NAME, ID) VALUES ('a', 1);"));
    grid.CopyToClipBoard_Json(false);
    EXPECT_TRUE(ClipText().startsWith(QStringLiteral("[\r\n  {\r\n    \"NAME\": \"a\",")));
    grid.CopyToClipBoard_HTMLSource(false);
    EXPECT_TRUE(ClipText().startsWith(QStringLiteral("<table>\r\n<thead>\r\n<tr><th>NAME</th><th>ID</th>")));
    grid.CopyToClipBoard_DBUnit(QStringLiteral("T"), false);
    EXPECT_TRUE(ClipText().contains(QStringLiteral("  <T NAME=\"a\" ID=\"1\"/>\r\n")));
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(KVDBGridTextCopyGuiTest, SelectedRowsFollowTheListAndNeedMultiSelect)
{
    // Nothing is selected yet, so CSV gives just its header line. INSERT has no frame around its
    // rows and puts an empty text on the clipboard.
    grid.CopyToClipBoard_CSV(true);
    EXPECT_EQ(ClipText(), QStringLiteral("ID,NAME\r\n"));
    grid.CopyToClipBoard_InsertStatement(QString(), true);
    EXPECT_EQ(ClipText(), QString());

    // Selected against the record order: the copies list record 3 before record 1.
    Select({ 3, 1 });
    grid.CopyToClipBoard_CSV(true);
    EXPECT_EQ(ClipText(), QStringLiteral("ID,NAME\r\n3,\r\n1,a\r\n"));
    grid.CopyToClipBoard_MD(true, false);
    EXPECT_EQ(ClipText(), QStringLiteral("|ID|NAME|\r\n|---:|:---|\r\n|3||\r\n|1|a|\r\n"));
    // Scheme B ignores the selection without MultiSelect; the horizontal
    // Markdown does not look at it.
    grid.SetMultiSelect(false);
    grid.CopyToClipBoard_Json(true);
    EXPECT_EQ(ClipText(), QStringLiteral("[]"));
    grid.CopyToClipBoard_MD(true, false);
    EXPECT_TRUE(ClipText().endsWith(QStringLiteral("|3||\r\n|1|a|\r\n")));
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(KVDBGridTextCopyGuiTest, OrientationViewTextAndPreconditions)
{
    // In vertical orientation a field becomes a line and a record a column, so the record with the
    // NULL name ends its line with a comma.
    grid.SetOrientation(goVertical);
    grid.CopyToClipBoard_CSV(false);
    EXPECT_EQ(ClipText(), QStringLiteral("ID,1,2,3\r\nNAME,a,b,\r\n"));
    grid.CopyToClipBoard_MD(false, false);
    EXPECT_TRUE(ClipText().startsWith(QStringLiteral("|  | 1 | 2 | 3 |\r\n")));
    grid.SetOrientation(goHorizontal);

    // The horizontal Markdown asks the owner for each cell text; a failing
    // cell is left empty.
    grid.OnViewTextEvent = [](TKVDBGridCore *, TField *Field, QString &Text, TViewTextEventMode Mode) {
        EXPECT_EQ(Mode, vtemAll);
        // Raises for record 2 only, so the other cells show that one failing text does not stop
        // the copy.
        if (Field->FieldName() == QStringLiteral("NAME") && Text == QStringLiteral("b"))
            throw EVelqError(QStringLiteral("no text"));
        Text += u'!';
    };
    grid.CopyToClipBoard_MD(false, true);
    // The last argument pads the columns. "a!" is filled up to the four characters of NAME and the
    // failed cell is four blanks. The ID column is three wide, as its "--:" needs that. The NULL
    // name still passes through the handler and becomes "!".
    EXPECT_EQ(ClipText(), QStringLiteral("|ID |NAME|\r\n|--:|:---|\r\n| 1!|a!  |\r\n| 2!|    |\r\n| 3!|!   |\r\n"));

    // Off: only the horizontal Markdown stops.
    grid.SetUseClipBoardOperation(false);
    KeepOnClipboard();
    grid.CopyToClipBoard_MD(false, false);
    EXPECT_EQ(ClipText(), QStringLiteral("kept"));
    grid.CopyToClipBoard_CSV(false);
    EXPECT_TRUE(ClipText().startsWith(QStringLiteral("ID,NAME\r\n")));
    grid.SetUseClipBoardOperation(true);

    // Inactive link or no visible field: the clipboard stays.
    KeepOnClipboard();
    // With both remaining fields hidden there is no column left to copy, so even the frame of the
    // format is not written.
    ds.FieldByName(QStringLiteral("ID"))->SetVisible(false);
    ds.FieldByName(QStringLiteral("NAME"))->SetVisible(false);
    grid.CopyToClipBoard_Json(false);
    EXPECT_EQ(ClipText(), QStringLiteral("kept"));
    // Closing makes the link inactive, which stops both the Markdown and the CSV path.
    ds.Close();
    grid.CopyToClipBoard_MD(false, false);
    grid.CopyToClipBoard_CSV(false);
    EXPECT_EQ(ClipText(), QStringLiteral("kept"));
}

TEST_F(KVDBGridTextCopyGuiTest, AFailureLeavesClipboardPositionAndLockAsTheyWere)
{
    KeepOnClipboard();
    // Fails in the middle of the copy, when the walk reaches record 3 after two records were
    // already read.
    ds.SetAfterScroll([](TDataSet &DataSet) {
        if (DataSet.RecNo() == 3)
            throw EVelqError(QStringLiteral("read failed"));
    });
    EXPECT_THROW(grid.CopyToClipBoard_CSV(false), EVelqError);
    // Removes the handler so that later moves to record 3 do not raise.
    ds.SetAfterScroll({});
    // The clipboard is written only after the whole text exists, so the half-finished copy leaves
    // no trace. Position and lock are restored although the exception passes through.
    EXPECT_EQ(ClipText(), QStringLiteral("kept"));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(grid.LayoutLock(), 0);

    ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("名前"));
    // The space makes the table name unusable as an XML element name. The Japanese label plays no
    // part, since DbUnit attributes use the field name.
    EXPECT_THROW(grid.CopyToClipBoard_DBUnit(QStringLiteral("bad name"), false), EVelqError);
    EXPECT_EQ(ClipText(), QStringLiteral("kept"));
}
