/*
 * Drives the parameter hint window through a small fake of the SQL window and checks its overload
 * label, buttons, line wrapping and place on the screen. In the fixture tests SetRoutine gives the
 * target a name and a number of overloads, then ShowFunctionHint brings the overload number into
 * range and passes the parameter texts to ShowEx. A click on an overload button comes back through
 * the same ShowFunctionHint, so both ways share one wrapping rule. The last test builds the hint
 * alone and gives it a null target.
 */
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/FunctionHintTarget.h"
#include "sql/editor/frmFunctionHint.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window like the SQL editor's: an editor, another field, and the hint's
// fields; ShowFunctionHint wraps the overload number as the real ones do.
class TFakeHintTarget : public QWidget, public TFunctionHintTarget
{
public:
    TFakeHintTarget()
        : m_Editor(new TCodeAssistEditor(this))
        , m_Other(new QLineEdit(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_Editor);
        layout->addWidget(m_Other);
        resize(500, 300);
    }

    // Replaces the overload list as a whole, so entries of an earlier call don't add up. The
    // entries stay empty because ShowFunctionHint reads only their count. nShown is zero-based and
    // stored unchecked; the next ShowFunctionHint brings it into range.
    void SetRoutine(const QString &sName, int nOverloads, int nShown)
    {
        m_sHintFunctionName = sName;
        m_HintFunctionParamListAll = std::make_unique<TSPParamListOverloads>();
        for (int i = 0; i < nOverloads; ++i)
            m_HintFunctionParamListAll->Items().append(std::make_shared<TSPParamList>());
        m_nHintFunctionOverloadNo = nShown;
    }

    void ShowFunctionHint() override
    {
        ++nShowCalls;
        const int nCount = int(m_HintFunctionParamListAll->Count());
        // A step past either end arrives here as nCount or -1. With three overloads 3 becomes 0
        // and -1 becomes 2, so the buttons go round in a circle.
        if (m_nHintFunctionOverloadNo >= nCount)
            m_nHintFunctionOverloadNo = 0;
        else if (m_nHintFunctionOverloadNo < 0)
            m_nHintFunctionOverloadNo = nCount - 1;
        FunctionHint()->ShowEx(this, ssParameters, nSelectedNo);
    }
    TCodeAssistEditor *FunctionHintEditor() const override { return m_Editor; }

    int OverloadNo() const { return m_nHintFunctionOverloadNo; }
    QLineEdit *Other() const { return m_Other; }

    QStringList ssParameters { "a NUMBER", "b VARCHAR2" };
    // Zero-based index into ssParameters of the parameter shown in bold. An index outside the
    // list, such as -1, leaves them all in normal type.
    int nSelectedNo = 0;
    int nShowCalls = 0;

private:
    TCodeAssistEditor *m_Editor;
    QLineEdit *m_Other;
};

class FunctionHintTest : public ::testing::Test
{
protected:
    // The focus tests read QApplication::focusWidget(), so the window has to be active and the
    // editor focused before they start. processEvents lets the events queued by these calls take
    // effect first.
    void SetUp() override
    {
        m_Target.show();
        m_Target.activateWindow();
        m_Target.FunctionHintEditor()->setFocus();
        QCoreApplication::processEvents();
    }

    TfrmFunctionHint &Hint() { return *m_Target.FunctionHint(); }

    // Declared before m_Target so that it is constructed first and destroyed last; the widgets
    // live entirely within its lifetime.
    TFakeShellServices m_Fake;
    TFakeHintTarget m_Target;
};

} // namespace

TEST_F(FunctionHintTest, OneOverloadShowsItsNameWithBothButtonsDisabled)
{
    m_Target.SetRoutine("NVL", 1, 0);
    m_Target.ShowFunctionHint();
    EXPECT_TRUE(Hint().isVisible());
    // The stored overload number 0 is shown one-based, hence 1/1.
    EXPECT_EQ(Hint().lbOverloadNo()->text(), QStringLiteral("(1/1) NVL( )   "));
    EXPECT_FALSE(Hint().btUp()->isEnabled());
    EXPECT_FALSE(Hint().btDown()->isEnabled());
    EXPECT_EQ(Hint().btUp()->text(), QStringLiteral("▲"));
    EXPECT_EQ(Hint().btUp()->size(), QSize(16, 16));
    // Buttons at the bottom left, the label 4 pixels right of them.
    EXPECT_EQ(Hint().btUp()->geometry().bottom(), Hint().height() - 1);
    EXPECT_EQ(Hint().btDown()->x(), 17);
    // The second button starts at 17 and is as wide as the first: 17 + 16 + 4 = 37.
    EXPECT_EQ(Hint().lbOverloadNo()->x(), 37);

    // Without a routine name the buttons are off and the label stays.
    m_Target.SetRoutine("", 3, 0);
    m_Target.ShowFunctionHint();
    EXPECT_EQ(Hint().lbOverloadNo()->text(), QStringLiteral("(1/1) NVL( )   "));
    EXPECT_FALSE(Hint().btDown()->isEnabled());
}

TEST_F(FunctionHintTest, OverloadButtonsStepTheTargetAndGiveItTheFocus)
{
    m_Target.SetRoutine("F", 3, 1);
    m_Target.ShowFunctionHint();
    EXPECT_EQ(Hint().lbOverloadNo()->text(), QStringLiteral("(2/3) F( )   "));
    ASSERT_TRUE(Hint().btDown()->isEnabled());

    QTest::mouseClick(Hint().btDown(), Qt::LeftButton);
    EXPECT_EQ(m_Target.OverloadNo(), 2);
    EXPECT_EQ(m_Target.nShowCalls, 2);
    EXPECT_EQ(Hint().lbOverloadNo()->text(), QStringLiteral("(3/3) F( )   "));
    QTest::mouseClick(Hint().btDown(), Qt::LeftButton); // past the end: the first
    EXPECT_EQ(Hint().lbOverloadNo()->text(), QStringLiteral("(1/3) F( )   "));

    // The focus is moved away first, so the check below passes only if the click itself brings it
    // back to the editor.
    m_Target.Other()->setFocus();
    QCoreApplication::processEvents();
    QTest::mouseClick(Hint().btUp(), Qt::LeftButton); // below the first: the last
    EXPECT_EQ(m_Target.OverloadNo(), 2);
    EXPECT_EQ(QApplication::focusWidget(), m_Target.FunctionHintEditor());
}

TEST_F(FunctionHintTest, TypingGoesOnInTheEditorWhileTheHintShows)
{
    m_Target.SetRoutine("F", 1, 0);
    m_Target.ShowFunctionHint();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Hint().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), m_Target.FunctionHintEditor());
    QTest::keyClicks(QApplication::focusWidget(), "x, 1");
    EXPECT_EQ(m_Target.FunctionHintEditor()->text(), QStringLiteral("x, 1"));
}

TEST_F(FunctionHintTest, LongParametersWrapAndSizeTheWindow)
{
    m_Target.SetRoutine("P", 1, 0);
    // The first text ends just past 640, so it alone fills the first line.
    const QFontMetrics hintMetrics(Hint().font());
    QString sFirst = QStringLiteral("first");
    while (3 + hintMetrics.horizontalAdvance(sFirst) <= 640)
        sFirst += u'x';
    m_Target.ssParameters = QStringList { sFirst };
    for (int i = 1; i < 10; ++i)
        m_Target.ssParameters << QStringLiteral("parameter_%1 IN VARCHAR2 DEFAULT NULL").arg(i);
    // Without a selected parameter no text is bold, so measuring with the plain font below gives
    // the true widths.
    m_Target.nSelectedNo = -1;
    m_Target.ShowFunctionHint();

    const TfrmFunctionHint::TLayout layout = Hint().Layout();
    const QFontMetrics metrics(Hint().font());
    // A font of 12 pixels gives 15.6, rounded to a line height of 16.
    const int nLineHeight = qRound(QFontInfo(Hint().font()).pixelSize() * 1.3);
    // Walk the parameter pieces (every other piece is a separator): a line
    // ends exactly after the first text whose end passes 640, and the
    // separator of the next one begins the new line.
    int nWraps = 0;
    // Right end of the widest line so far, measured over the parameter texts only. The window
    // width is checked against it plus a margin of 3.
    int nLongest = 0;
    // Ten parameter texts with nine separators between them.
    ASSERT_EQ(layout.pieces.size(), 19u);
    for (size_t i = 0; i < layout.pieces.size(); i += 2) {
        const TfrmFunctionHint::TPiece &piece = layout.pieces[i];
        const int nEnd = piece.pos.x() + metrics.horizontalAdvance(piece.sText);
        nLongest = qMax(nLongest, nEnd);
        EXPECT_EQ(piece.pos.y(), 2 + nWraps * nLineHeight) << i;
        if (nEnd > 640)
            ++nWraps;
        if (i + 1 < layout.pieces.size()) {
            const QPoint next = layout.pieces[i + 1].pos;
            EXPECT_EQ(next.y(), 2 + nWraps * nLineHeight) << i;
            if (nEnd > 640) {
                EXPECT_EQ(next.x(), 3) << i;
            }
        }
    }
    EXPECT_EQ(layout.pieces[1].pos, QPoint(3, 2 + nLineHeight));
    EXPECT_GE(nWraps, 3);
    EXPECT_EQ(Hint().width(), nLongest + 3);
    // A top margin of 2, nWraps + 1 text lines and 16 for the button row. With a line height of 16
    // and three wraps that is 2 + 48 + 16 + 16 = 82.
    EXPECT_EQ(Hint().height(), 2 + nWraps * nLineHeight + nLineHeight + 16);
}

TEST_F(FunctionHintTest, BoldOnlyForAnIndexInsideTheList)
{
    m_Target.SetRoutine("F", 1, 0);
    // The list has two entries, so 1 is the last valid index, 2 lies just past the end and -1 just
    // before the start.
    for (const int nSelected : { 1, 2, -1 }) {
        m_Target.nSelectedNo = nSelected;
        m_Target.ShowFunctionHint();
        QStringList ssBold;
        for (const auto &piece : Hint().Layout().pieces)
            if (piece.bBold)
                ssBold << piece.sText;
        EXPECT_EQ(ssBold, nSelected == 1 ? QStringList({ "b VARCHAR2" }) : QStringList()) << nSelected;
    }
}

TEST_F(FunctionHintTest, StaysUnderTheCaretAndInsideTheDesktop)
{
    const QRect desktop = m_Target.screen()->availableGeometry();
    TCodeAssistEditor &editor = *m_Target.FunctionHintEditor();
    editor.setText("SELECT f(");
    editor.SetCaret(0, 9);
    m_Target.SetRoutine("F", 1, 0);
    m_Target.ShowFunctionHint();
    const QPoint caret = editor.CaretScreenPoint();
    // The hint starts at the caret's x, one font height plus 2 pixels below its y. A caret at
    // (200, 100) with a 12 pixel font gives (200, 114).
    EXPECT_EQ(Hint().pos(), QPoint(caret.x(), caret.y() + QFontInfo(editor.font()).pixelSize() + 2));

    // Near the right edge the window ends at the desktop's edge.
    Hint().hide();
    // Only 120 pixels of the window are left before the right edge, too few for the hint to start
    // at the caret. It was hidden first so that the next show places it anew instead of refreshing
    // it.
    m_Target.move(desktop.x() + desktop.width() - 120, m_Target.y());
    QCoreApplication::processEvents();
    m_Target.ShowFunctionHint();
    EXPECT_EQ(Hint().geometry().right(), desktop.x() + desktop.width() - 1);
    // A refresh keeps the place.
    const QPoint place = Hint().pos();
    m_Target.ssParameters << "c DATE";
    m_Target.ShowFunctionHint();
    // The added parameter can widen the hint, so its left side may move. Only the right edge and
    // the y are held fixed.
    EXPECT_EQ(Hint().geometry().right(), desktop.x() + desktop.width() - 1);
    EXPECT_EQ(Hint().y(), place.y());
}

TEST(FunctionHint, ButtonsDoNothingWithoutATarget)
{
    TFakeShellServices fake;
    TCodeAssistEditor editor;
    TfrmFunctionHint hint(&editor);
    hint.btUpClick();
    hint.btDownClick();
    // A null target must leave the hint hidden even though there is a parameter to show.
    hint.ShowEx(nullptr, { "a" }, 0);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_EQ(hint.Target(), nullptr);
}
