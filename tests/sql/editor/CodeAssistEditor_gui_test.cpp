/*
 * Drives a shown TCodeAssistEditor with simulated keys and checks when its completion pulldown
 * opens, narrows, commits and closes, and where it is placed. The fixture's listup handler plays
 * the owner: it stores the arguments of the request and fills the list from m_Candidates. A test
 * therefore sets its candidates first, presses Ctrl+Space, and then reads the stored request, the
 * text or the list. Rows and columns passed to the handler or read with Row and Col count from 0,
 * columns in UTF-16 units.
 */
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/CodeAssistImageList.h"
#include "sql/editor/CodeAssistListWindow.h"
#include "support/FakeShellServices.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture for each test, so the editor, the call counter and the stored prefix
// start fresh and no test depends on another's candidates.
class CodeAssistEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Editor = std::make_unique<TCodeAssistEditor>();
        m_Editor->resize(600, 300);
        m_Editor->show();
        m_Editor->SetOnCodeListup([this](TCodeAssistEditor *, TCodeListupList &list, int nCol, int nRow,
                                      const QString &sPrefix, const QStringList &ssPrefixes) {
            ++m_nListupCalls;
            m_nCol = nCol;
            m_nRow = nRow;
            m_sPrefix = sPrefix;
            m_ssPrefixes = ssPrefixes;
            // The throw comes after the arguments are stored and before a candidate is added, so a
            // failing request is still counted but hands over nothing.
            if (m_fnThrow)
                m_fnThrow();
            for (const auto &[code, insert] : m_Candidates)
                list.Add(code, QString(), -1, insert);
        });
    }

    void SetCandidates(const QStringList &codes)
    {
        m_Candidates.clear();
        for (const QString &code : codes)
            m_Candidates.emplace_back(code, QString());
    }

    // Keys go to the editor widget, not to the list window. Running the event loop afterwards lets
    // posted events take effect before the test looks at the result.
    void Type(const QString &sText)
    {
        QTest::keyClicks(m_Editor.get(), sText);
        QCoreApplication::processEvents();
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(m_Editor.get(), key, mods);
        QCoreApplication::processEvents();
    }

    void CtrlSpace() { Key(Qt::Key_Space, Qt::ControlModifier); }

    int Row() const { return m_Editor->ListBox()->ItemIndex(); }

    std::unique_ptr<TCodeAssistEditor> m_Editor;
    std::vector<std::pair<QString, QString>> m_Candidates;
    std::function<void()> m_fnThrow;
    int m_nListupCalls = 0;
    int m_nCol = -1;
    int m_nRow = -1;
    QString m_sPrefix;
    QStringList m_ssPrefixes;
};

} // namespace

TEST_F(CodeAssistEditorTest, TypedPrefixNarrowsAndEnterCommits)
{
    SetCandidates({ "SELECT", "SET", "DELETE" });
    Type("se");
    CtrlSpace();
    ASSERT_TRUE(m_Editor->IsPulldown());
    EXPECT_EQ(m_nListupCalls, 1);
    EXPECT_EQ(m_sPrefix, "se");
    // SELECT and SET start with "se" when case is ignored; DELETE does not and is left out.
    EXPECT_EQ(m_Editor->ListBox()->Count(), 2);

    Type("l");
    EXPECT_EQ(m_nListupCalls, 1) << "a narrowing letter asks the owner no more";
    EXPECT_EQ(m_Editor->ListBox()->Count(), 1);

    Key(Qt::Key_Return);
    EXPECT_FALSE(m_Editor->IsPulldown());
    // The commit replaces the typed "sel" instead of adding to it, which leaves the caret at
    // column 6, the length of SELECT.
    EXPECT_EQ(m_Editor->text(), "SELECT");
    EXPECT_EQ(m_Editor->Col(), 6);
    EXPECT_EQ(m_Editor->LastSelected(), "SELECT");
    EXPECT_EQ(m_nListupCalls, 1);
}

TEST_F(CodeAssistEditorTest, CtrlSpaceTypesNothingAndScansWords)
{
    SetCandidates({ "a" });
    CtrlSpace();
    EXPECT_EQ(m_Editor->text(), "");
    EXPECT_EQ(m_sPrefix, "");
    EXPECT_TRUE(m_ssPrefixes.isEmpty());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(m_Editor->IsPulldown());

    Type("FROM t1, ");
    CtrlSpace();
    EXPECT_EQ(m_Editor->text(), "FROM t1, ");
    EXPECT_EQ(m_sPrefix, "");
    // Words are scanned backwards from the caret, nearest first. The comma is a word of its own
    // and spaces are dropped. The column is 4 + 1 + 2 + 1 + 1 = 9.
    EXPECT_EQ(m_ssPrefixes, QStringList({ ",", "t1", "FROM" }));
    EXPECT_EQ(m_nCol, 9);
    EXPECT_EQ(m_nRow, 0);
    // Ctrl+Space on the open pulldown moves to the next row, staying on the last.
    CtrlSpace();
    EXPECT_EQ(m_Editor->text(), "FROM t1, ");
    EXPECT_EQ(Row(), 0);
}

TEST_F(CodeAssistEditorTest, JapaneseAndSurrogatePairKeepPrefixAndCommit)
{
    SetCandidates({ "SELECT" });
    // Three kanji, a surrogate pair and a space make 3 + 2 + 1 = 6 UTF-16 units, so the expected
    // columns are 8 before the commit and 12 after it. Counting bytes or code points would give
    // other numbers.
    const QString head = QString::fromUtf16(u"日本語\U0001F600 ");
    m_Editor->setText(head + "se");
    m_Editor->SetCaret(0, int(head.size()) + 2);
    CtrlSpace();
    EXPECT_EQ(m_sPrefix, "se");
    EXPECT_EQ(m_nCol, head.size() + 2);
    Type(QString::fromUtf16(u"l"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(m_Editor->text(), head + "SELECT");
    EXPECT_EQ(m_Editor->Col(), head.size() + 6);
    // CaretXY is (column, row) counted from 1, hence one more than Col: 12 becomes 13.
    EXPECT_EQ(m_Editor->CaretXY(), QPoint(int(head.size()) + 7, 1));
}

TEST_F(CodeAssistEditorTest, CommitInsertCodeOfOneAndTwoLines)
{
    // An empty insert text commits the code itself. With two lines the caret ends behind the last
    // inserted character, so "  *" gives row 1, column 3.
    struct Case
    {
        QString insert;
        QString text;
        int row;
        int col;
    };
    const Case cases[] = {
        { "", "x SELECT y", 0, 8 },
        { "SELECT\n  *", "x SELECT\n  * y", 1, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.insert.toStdString());
        m_Candidates = { { "SELECT", c.insert } };
        m_Editor->setText("x se y");
        // Column 4 is right behind "se"; the " y" after the caret must survive the commit.
        m_Editor->SetCaret(0, 4);
        CtrlSpace();
        Key(Qt::Key_Return);
        EXPECT_EQ(m_Editor->text(), c.text);
        EXPECT_EQ(m_Editor->Row(), c.row);
        EXPECT_EQ(m_Editor->Col(), c.col);
        // The code is remembered even when a different insert text went into the editor.
        EXPECT_EQ(m_Editor->LastSelected(), "SELECT");
    }
}

TEST_F(CodeAssistEditorTest, RowKeysStayInsideTheList)
{
    QStringList codes;
    for (int i = 0; i < 10; ++i)
        codes << QString("c%1").arg(i);
    SetCandidates(codes);
    CtrlSpace();
    Key(Qt::Key_End);
    EXPECT_EQ(Row(), 9);
    Key(Qt::Key_Down);
    EXPECT_EQ(Row(), 9);
    Key(Qt::Key_Home);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Row(), 2);
    Key(Qt::Key_PageUp); // 7 div 2 = 3 rows up would leave the list
    // A page that does not fit is not shortened: 2 - 3 is below 0, so the row stays at 2 instead
    // of going to 0, while 2 + 3 = 5 is taken in full.
    EXPECT_EQ(Row(), 2);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Row(), 5);
    Key(Qt::Key_Up);
    EXPECT_EQ(Row(), 4);
    // With Shift the key steps backwards, here from row 4 to 3.
    Key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Row(), 3);
    EXPECT_EQ(m_Editor->text(), "") << "keys on the open pulldown never reach the text";
    EXPECT_EQ(m_Editor->Col(), 0);
}

TEST_F(CodeAssistEditorTest, HeightFollowsRowLimits)
{
    struct Case
    {
        int count;
        int rowsMin;
        int rows;
    };
    // Three candidates are padded to the minimum of 5 rows, twenty are capped at 7, and four lie
    // between the limits and get exactly 4.
    const Case cases[] = { { 3, 5, 5 }, { 20, 1, 7 }, { 4, 1, 4 } };
    for (const Case &c : cases) {
        QStringList codes;
        for (int i = 0; i < c.count; ++i)
            codes << QString("c%1").arg(i);
        SetCandidates(codes);
        m_Editor->SetPulldownRowsMin(c.rowsMin);
        CtrlSpace();
        const int h = m_Editor->ItemHeight();
        EXPECT_EQ(m_Editor->ListWindow()->height(), h * c.rows + 4 + h) << c.count;
        // The pulldown has to be closed here, since Ctrl+Space on an open one would move the row
        // instead of asking for the next case's candidates.
        Key(Qt::Key_Escape);
    }
}

TEST_F(CodeAssistEditorTest, PlacementStaysOnTheDesktop)
{
    SetCandidates({ "a", "b" });
    CtrlSpace();
    const QRect desk = m_Editor->screen()->availableGeometry();
    QWidget *win = m_Editor->ListWindow();
    // The height is taken from a normally opened pulldown with the same two candidates, so it
    // holds for the direct ShowPulldown calls below.
    const int total = win->height();
    m_Editor->PulldownClose();

    // Near the bottom the list opens above the caret line.
    const QPoint low(desk.left() + 10, desk.bottom() - 5);
    m_Editor->ShowPulldown(low);
    // The lower edge of the window meets the given point.
    EXPECT_EQ(win->y(), low.y() - total);
    EXPECT_EQ(win->x(), low.x());
    m_Editor->PulldownClose();

    // Near the right edge it is pushed left to fit; below the caret otherwise.
    const QPoint right(desk.right() - 20, desk.top() + 10);
    m_Editor->ShowPulldown(right);
    // QRect::right() is left + width - 1, so the outer edge is written as left + width on both
    // sides of the comparison.
    EXPECT_EQ(win->x() + win->width(), desk.left() + desk.width());
    EXPECT_GT(win->y(), right.y());
}

TEST_F(CodeAssistEditorTest, LeftPastTheOpeningColumnCloses)
{
    SetCandidates({ "SELECT" });
    Type("x se");
    // The caret goes between "s" and "e", column 3, so the pulldown opens on a prefix that is only
    // part of the word.
    Key(Qt::Key_Left);
    CtrlSpace();
    ASSERT_TRUE(m_Editor->IsPulldown());
    EXPECT_EQ(m_sPrefix, "s");
    Key(Qt::Key_Right);
    EXPECT_TRUE(m_Editor->IsPulldown());
    EXPECT_EQ(m_sPrefix, "se");
    Key(Qt::Key_Left);
    EXPECT_TRUE(m_Editor->IsPulldown());
    EXPECT_EQ(m_sPrefix, "s");
    // This step reaches column 2, left of column 3 where the pulldown was opened. The list closes,
    // but the caret still moves.
    Key(Qt::Key_Left);
    EXPECT_FALSE(m_Editor->IsPulldown());
    EXPECT_EQ(m_Editor->Col(), 2);
}

TEST_F(CodeAssistEditorTest, NonNarrowingCharacterAsksAgainAndEmptyListCloses)
{
    SetCandidates({ "t1" });
    Type("t");
    CtrlSpace();
    ASSERT_TRUE(m_Editor->IsPulldown());
    Type(".");
    // The dot ends the word: the new request has an empty prefix and finds "." as the nearest
    // word, so "t1" is offered again.
    EXPECT_EQ(m_sPrefix, "");
    EXPECT_EQ(m_ssPrefixes.value(0), ".");
    EXPECT_GE(m_nListupCalls, 2);
    Type("x"); // narrows the fetched list to nothing
    EXPECT_FALSE(m_Editor->IsPulldown());
    EXPECT_EQ(m_Editor->text(), "t.x");

    SetCandidates({});
    CtrlSpace();
    EXPECT_FALSE(m_Editor->IsPulldown()) << "a request without candidates opens nothing";
}

TEST_F(CodeAssistEditorTest, DrawsMarkedPrefixPicturesAndLongRowsUnclipped)
{
    TCodeAssistImageList images;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(red);
    m_Editor->SetImages(&images);
    const QString longCode = QString(400, u'W');
    m_Editor->SetOnCodeListup(
        [&](TCodeAssistEditor *, TCodeListupList &list, int, int, const QString &, const QStringList &) {
            // The rows cover a match inside the code with picture 0, a picture index beyond the
            // single image, and no match until the end of a 400 character code, which only partial
            // matching accepts.
            list.Add("xSELECT", QString::fromUtf16(u"選択"), 0, QString());
            list.Add("SET", "se comment", 7, QString());
            list.Add(longCode + "se", QString(300, u'c'), -1, QString());
        });
    m_Editor->SetMatchMode(cammPartialMatch);
    EXPECT_EQ(m_Editor->ListWindowLabel()->text(), QString::fromUtf16(u"部分一致"));
    Type("se");
    CtrlSpace();
    ASSERT_EQ(m_Editor->ListBox()->Count(), 3);
    const QImage shot = m_Editor->ListWindow()->grab().toImage();
    bool bYellow = false;
    bool bRed = false;
    // The scan looks for one pixel of each exact colour anywhere in the window, so it does not
    // depend on fonts or row positions.
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            bYellow = bYellow || c == QColor(255, 255, 0);
            bRed = bRed || c == QColor(255, 0, 0);
        }
    }
    EXPECT_TRUE(bYellow) << "the matched prefix of an unselected row is marked";
    EXPECT_TRUE(bRed) << "the candidate's picture is drawn";
}

TEST_F(CodeAssistEditorTest, ListupErrorsAreShownAndKeepTextAndPulldown)
{
    // The fake has to exist before the first failing request, because it collects the message
    // boxes that the editor would otherwise show.
    TFakeShellServices shell;
    SetCandidates({ "SELECT", "SET" });
    Type("se");
    m_fnThrow = [] {
        throw EVelqError("catalog gone");
    };
    CtrlSpace();
    EXPECT_FALSE(m_Editor->IsPulldown());
    ASSERT_EQ(shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(shell.MessageBoxCalls[0].sText, "catalog gone");
    EXPECT_TRUE(shell.MessageBoxCalls[0].nFlags & MB_ICONERROR);
    m_fnThrow = [] {
        throw EVelqAbort();
    };
    CtrlSpace();
    EXPECT_EQ(shell.MessageBoxCalls.size(), 1u) << "an abort is silent";

    // A refresh while typing fails in the handler: shown, the text kept.
    m_fnThrow = nullptr;
    CtrlSpace();
    ASSERT_TRUE(m_Editor->IsPulldown());
    m_fnThrow = [] {
        throw EVelqError("refresh failed");
    };
    Type(".");
    EXPECT_EQ(m_Editor->text(), "se.");
    // The number of boxes is left open, since one key may ask the owner more than once; the last
    // one has to carry the refresh error.
    ASSERT_GE(shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(shell.MessageBoxCalls.back().sText, "refresh failed");
    EXPECT_TRUE(m_Editor->IsPulldown());
}
