/*
 * Tests what TfrmOption does to other widgets and to itself as a preview, not how its pages are
 * filled. ApplyForm() walks a form and sets fonts, row heights and light or dark colours,
 * TempApply() shows unsaved choices on the dialog, and ApplyEditor() sets up an SQL editor with
 * the shared highlighter. All of them read GlobalOption(), which the tests change through
 * m_Options before the call. Nothing follows an option by itself: after a change the apply method
 * has to be called again.
 */
#include "settings/EditorConfig.h"
#include "settings/ui/KqSQLHighlighter.h"
#include "settings/ui/OptionScope.h"
#include "settings/ui/frmOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"
#include "ui/components/DarkMode.h"
#include "ui/components/FontNameComboBox.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <Qsci/qscilexerpython.h>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A dialog with controls nested in a panel and a layout, as forms are built.
struct TTestForm
{
    // Must stay the first member: the initialisers below use it, and then panel, as parents. The
    // children are created with new and are deleted by their parent.
    QDialog form;
    QFrame *panel = new QFrame(&form);
    QCheckBox *check = new QCheckBox(QStringLiteral("データベースツリーで表示する"), panel);
    QLabel *label = new QLabel(QStringLiteral("ラベル"), panel);
    QComboBox *ownerDrawn = new QComboBox(panel);
    QComboBox *plain = new QComboBox(panel);
    TStringGrid *grid = new TStringGrid(panel);
    QSplitter *splitter = new QSplitter(&form);
    TGradationBox *gradation = new TGradationBox(&form);

    TTestForm()
    {
        auto *panelLayout = new QVBoxLayout(panel);
        for (QWidget *w : std::initializer_list<QWidget *> { check, label, ownerDrawn, plain, grid })
            panelLayout->addWidget(w);
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(panel);
        layout->addWidget(splitter);
        // The property marks this combo box for a row height of its own. The plain box goes
        // without it and serves as the counterexample.
        ownerDrawn->setProperty("OwnerDraw", true);
        // Switched off so that the test can see ApplyForm() switch it on.
        splitter->setOpaqueResize(false);
    }
};

class frmOptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs after the members are constructed, so m_frm already exists here. These values act
        // on it when a test calls one of the apply methods. The tests count on them as known
        // starting values, such as size 9 in the preview test.
        m_Options.Set(&TKqOption::GenThemeName, QStringLiteral("Windows"));
        m_Options.Set(&TKqOption::GenThemeColorIndex3, 0);
        m_Options.Set(&TKqOption::GenFormFontName, QStringLiteral("DejaVu Sans"));
        m_Options.Set(&TKqOption::GenFormFontSize, 9);
        m_Options.Set(&TKqOption::GenVimMode, false);
        m_Options.Set(&TKqOption::SqlEditorFontName, QStringLiteral("DejaVu Sans Mono"));
        m_Options.Set(&TKqOption::SqlEditorFontSize, 10);
        m_Options.Set(&TKqOption::SqlEditorFontSizePct, 100);
        m_Options.Set(&TKqOption::SqlEditorTabWidth, 4);
    }

    TOptionScope m_Options;
    TFakeShellServices m_Shell;
    // Declared last, so the dialog is built after the option scope and the fake shell and
    // destroyed before them.
    TfrmOption m_frm;
};

QColor WindowColor(const QWidget &w)
{
    return w.palette().color(QPalette::Window);
}

} // namespace

TEST_F(frmOptionTest, ApplyFormSetsFontsAndClassRulesThroughTheTree)
{
    TTestForm t;
    // Hidden first, so that its being shown afterwards is the work of ApplyForm().
    t.gradation->hide();
    m_frm.ApplyForm(&t.form);

    EXPECT_EQ(t.form.font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(t.form.font().pointSize(), 9);
    const QFontMetrics metrics(t.form.font());
    // The check box must fit its whole text in the new font plus 30 pixels, and be as high as one
    // line of that font.
    EXPECT_EQ(t.check->minimumWidth(), metrics.horizontalAdvance(t.check->text()) + 30);
    EXPECT_EQ(t.check->minimumHeight(), metrics.height());
    EXPECT_EQ(t.label->minimumHeight(), 16);

    // The row height is 1.7 times the pixel size of the font actually used, cut to a whole number.
    // A pixel size of 12 gives 20.4 and so 20.
    const int nRowHeight = int(std::trunc(QFontInfo(t.form.font()).pixelSize() * 1.7));
    EXPECT_EQ(t.ownerDrawn->property("ItemHeight").toInt(), nRowHeight);
    EXPECT_FALSE(t.plain->property("ItemHeight").isValid());
    EXPECT_EQ(t.grid->DefaultRowHeight(), nRowHeight);
    EXPECT_TRUE(t.grid->Options() & goThumbTracking);
    EXPECT_TRUE(t.splitter->opaqueResize());
    EXPECT_FALSE(t.gradation->isHidden());
    EXPECT_EQ(t.gradation->Color1(), clBtnHighlight);

    // A bigger form font gives bigger rows.
    m_Options.Set(&TKqOption::GenFormFontSize, 12);
    // The same form is applied a second time, so sizes set by the first call must be computed anew
    // from the larger font.
    m_frm.ApplyForm(&t.form);
    EXPECT_EQ(t.form.font().pointSize(), 12);
    EXPECT_EQ(t.grid->DefaultRowHeight(), int(std::trunc(QFontInfo(t.form.font()).pixelSize() * 1.7)));
}

TEST_F(frmOptionTest, ApplyFormTurnsDarkForTheDarkIndexesAndBackToLight)
{
    TTestForm t;
    m_Options.Set(&TKqOption::GenThemeColorIndex3, 4);
    m_frm.ApplyForm(&t.form);
    // The light colour is recorded before the first dark round and is what each return to light is
    // compared with.
    const QColor lightForm = WindowColor(t.form);
    EXPECT_EQ(WindowColor(*t.panel), ColorToQColor(0xCEE2EA));
    EXPECT_EQ(t.gradation->Color2(), 0xCEE2EA);

    // Each round goes dark and then back to light on the same controls, so anything left over from
    // one round would disturb the next.
    for (int nIndex : { 1, 2, 3, 31 }) {
        m_Options.Set(&TKqOption::GenThemeColorIndex3, nIndex);
        m_frm.ApplyForm(&t.form);
        EXPECT_TRUE(m_frm.GenDarkmode()) << nIndex;
        const QColor dark = ColorToQColor(DarkModeColorsOf(nIndex).Background);
        EXPECT_EQ(WindowColor(t.form), dark) << nIndex;
        EXPECT_EQ(WindowColor(*t.check), dark) << nIndex;
        EXPECT_EQ(WindowColor(*t.panel), dark) << nIndex;

        m_Options.Set(&TKqOption::GenThemeColorIndex3, 4);
        m_frm.ApplyForm(&t.form);
        EXPECT_FALSE(m_frm.GenDarkmode());
        EXPECT_EQ(WindowColor(t.form), lightForm) << nIndex;
        EXPECT_EQ(WindowColor(*t.panel), ColorToQColor(0xCEE2EA)) << nIndex;
        // No remembered state may remain once the check box is light again.
        EXPECT_EQ(FindOriginalState(t.check), nullptr) << nIndex;
    }

    // A custom style hides the gradient and is never the own dark scheme.
    m_Options.Set(&TKqOption::GenThemeColorIndex3, 1);
    m_Options.Set(&TKqOption::GenThemeName, QStringLiteral("Custom"));
    // Index 1 was dark in the loop above. Under another theme name the same index must not turn
    // the dark scheme on.
    m_frm.ApplyForm(&t.form);
    EXPECT_TRUE(t.gradation->isHidden());
    EXPECT_FALSE(m_frm.GenDarkmode());
    EXPECT_TRUE(m_frm.IsCustomStyleActive());
}

namespace {

// ApplyForm fails, as a broken form might make it.
class TFailingOption : public TfrmOption
{
public:
    void ApplyForm(QWidget *form) override
    {
        // Runs in the middle of TempApply(), when the options must hold the values chosen in the
        // controls. That proves there is something to put back after the throw.
        EXPECT_EQ(GlobalOption().GenFormFontName, cmbGenFormFontName->Value());
        EXPECT_EQ(GlobalOption().GenThemeColorIndex3, 3);
        (void)form;
        throw EVelqError(QStringLiteral("broken"));
    }
};

} // namespace

TEST_F(frmOptionTest, TempApplyPutsTheFourOptionsBackWhenApplyFormFails)
{
    TFailingOption frm;
    frm.cmbGenFormFontName->SetValue(QStringLiteral("DejaVu Serif"));
    frm.seGenFormFontSize->setValue(11);
    frm.cbGenThemeColorIndex->setCurrentIndex(3);
    frm.cmbGenThemes->setCurrentIndex(frm.cmbGenThemes->count() - 1);
    // The exception must reach the caller, and the options must be restored on its way out. The
    // values expected below are those from SetUp().
    EXPECT_THROW(frm.TempApply(), EVelqError);
    EXPECT_EQ(GlobalOption().GenFormFontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(GlobalOption().GenFormFontSize, 9);
    EXPECT_EQ(GlobalOption().GenThemeColorIndex3, 0);
    EXPECT_EQ(GlobalOption().GenThemeName, QStringLiteral("Windows"));

    // Without a failure the preview shows on the dialog, the options unchanged.
    m_frm.cmbGenFormFontName->SetValue(QStringLiteral("DejaVu Serif"));
    m_frm.seGenFormFontSize->setValue(11);
    m_frm.TempApply();
    EXPECT_EQ(m_frm.font().pointSize(), 11);
    // The dialog's font has size 11 while the option is still 9: the preview borrows the options
    // just for the duration of the call.
    EXPECT_EQ(GlobalOption().GenFormFontSize, 9);
}

TEST_F(frmOptionTest, SwapMacButtonLayoutActsUnderWineOnly)
{
    struct TCase
    {
        bool bWine;
        int nOkWidth;
        // Whether a second call restores the first layout. Outside Wine nothing moves, so it holds
        // trivially; under Wine it depends on equal widths.
        bool bBackAfterTwo;
    };
    for (const TCase &c : { TCase { false, 80, true }, TCase { true, 80, true }, TCase { true, 60, false } }) {
        m_Shell.bIsWine = c.bWine;
        QWidget form;
        QPushButton ok(&form), cancel(&form);
        ok.setGeometry(100, 10, c.nOkWidth, 24);
        cancel.setGeometry(200, 10, 80, 24);
        m_frm.SwapMacButtonLayout(&ok, &cancel);
        if (c.bWine) {
            // Cancel takes the left edge of OK, and OK ends where Cancel ended, at 200 + 80 = 280.
            // With a width of 80 OK moves to 200, with 60 to 220.
            EXPECT_EQ(ok.x(), 280 - c.nOkWidth);
            EXPECT_EQ(cancel.x(), 100);
        } else {
            EXPECT_EQ(ok.x(), 100);
            EXPECT_EQ(cancel.x(), 200);
        }
        // The same rule applied again. With equal widths both return to 100 and 200. With an OK
        // width of 60 it gives 220 for Cancel and 100 + 80 - 60 = 120 for OK, so the start is not
        // reached.
        m_frm.SwapMacButtonLayout(&ok, &cancel);
        EXPECT_EQ(ok.x() == 100 && cancel.x() == 200, c.bBackAfterTwo) << c.bWine << " " << c.nOkWidth;
    }
}

TEST_F(frmOptionTest, ApplyEditorGivesTheSharedHighlighterAndTheOptionColours)
{
    m_Options.Set(&TKqOption::SqlEditorKeywordColor, 0x0000FF);
    m_Options.Set(&TKqOption::SqlEditorKeywordBgColor, clNone);
    m_Options.Set(&TKqOption::SqlEditorKeywordBold, true);
    m_Options.Set(&TKqOption::SqlEditorKeywordItalic, false);
    m_Options.Set(&TKqOption::SqlEditorCommentColor, 0x008000);
    m_Options.Set(&TKqOption::SqlEditorCommentBgColor, 0xEEEEEE);
    m_Options.Set(&TKqOption::SqlEditorCommentItalic, true);
    m_Options.Set(&TKqOption::SqlEditorRightEdge, true);
    m_Options.Set(&TKqOption::SqlEditorRightEdgeCol, 80);
    // Scales the font size: 10 at 150 percent gives the 15 expected below for both lexer and
    // editor.
    m_Options.Set(&TKqOption::SqlEditorFontSizePct, 150);

    TCodeAssistEditor editor;
    m_frm.ApplyEditor(&editor);
    ASSERT_EQ(editor.lexer(), m_frm.SQLHighlighter());
    // The reference remains usable after later ApplyEditor() calls on this editor, because the
    // highlighter is one shared object that is updated in place.
    QsciLexer &lexer = *editor.lexer();
    EXPECT_EQ(lexer.color(QsciLexerSQL::Keyword), ColorToQColor(0x0000FF));
    EXPECT_TRUE(lexer.font(QsciLexerSQL::Keyword).bold());
    // The background option is clNone, which means no colour of its own: the keyword style takes
    // the editor's background.
    EXPECT_EQ(lexer.paper(QsciLexerSQL::Keyword), editor.paper());
    EXPECT_EQ(lexer.paper(QsciLexerSQL::CommentLine), ColorToQColor(0xEEEEEE));
    EXPECT_TRUE(lexer.font(QsciLexerSQL::Comment).italic());
    EXPECT_EQ(lexer.font(QsciLexerSQL::Keyword).pointSize(), 15);
    EXPECT_EQ(editor.font().pointSize(), 15);
    // Compared with the keyword colour set above, not with the comment colour 0x008000.
    EXPECT_EQ(editor.CodeAssistCommentColor(), ColorToQColor(0x0000FF));
    EXPECT_EQ(editor.edgeColumn(), 80);
    EXPECT_EQ(editor.edgeMode(), QsciScintilla::EdgeLine);

    // Keyword bold is dropped for the bitmap-style Gothic fonts, italic kept.
    m_Options.Set(&TKqOption::SqlEditorKeywordItalic, true);
    for (const QString &sFont : { QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic") }) {
        m_Options.Set(&TKqOption::SqlEditorFontName, sFont);
        // The bold option is still true from above, so a keyword that is not bold results from the
        // font name alone.
        m_frm.ApplyEditor(&editor);
        EXPECT_FALSE(lexer.font(QsciLexerSQL::Keyword).bold()) << sFont.toStdString();
        EXPECT_TRUE(lexer.font(QsciLexerSQL::Keyword).italic()) << sFont.toStdString();
        EXPECT_EQ(editor.font().family(), sFont);
        // The editor keeps the requested family name, while Qt's substitution table must offer a
        // font to draw it with where that family is not installed.
        EXPECT_TRUE(QFont::substitutes(sFont).contains(QStringLiteral("Noto Sans Mono CJK JP"), Qt::CaseInsensitive));
    }
}

TEST_F(frmOptionTest, ApplyEditorDrawsMsGothicWithoutAntiAliasBelowSize17)
{
    m_Options.Set(&TKqOption::SqlEditorFontName, QStringLiteral("MS Gothic"));
    TCodeAssistEditor editor;
    // The limit lies just below 17: size 17 itself is drawn smoothly again. The percentage is 100
    // from SetUp(), so these sizes count unscaled.
    for (const auto &[nSize, bAntiAlias] : { std::pair { 12, false }, std::pair { 17, true } }) {
        m_Options.Set(&TKqOption::SqlEditorFontSize, nSize);
        m_frm.ApplyEditor(&editor);
        EXPECT_EQ(!(editor.font().styleStrategy() & QFont::NoAntialias), bAntiAlias) << nSize;
        EXPECT_EQ(!(editor.lexer()->font(QsciLexerSQL::Keyword).styleStrategy() & QFont::NoAntialias), bAntiAlias)
            << nSize;
    }
}

TEST_F(frmOptionTest, ApplyEditorTabsFollowTheTabActionAndTheEditorConfig)
{
    TEditorConfig config;
    config.IndentSize.Value = 2;
    // None set to false marks the indent size as given, so the 2 may override the option.
    config.IndentSize.None = false;
    config.IndentStyle = ecisSpace;
    m_Options.Set(&TKqOption::SqlEditorTabCharType, 0);

    TCodeAssistEditor editor;
    // Differs from both the option's 4 and the configuration's 2, so an untouched width can be
    // told apart from one that was set.
    editor.setTabWidth(7);
    m_Options.Set(&TKqOption::SqlEditorTabAction, setaFocus);
    // When Tab moves the focus, a given configuration leaves the tab width alone, so the 7 stays.
    // Without a configuration the next call does set the option's 4, even in this mode.
    m_frm.ApplyEditor(&editor, &config);
    EXPECT_EQ(editor.tabWidth(), 7);
    EXPECT_FALSE(editor.WantTabs());

    m_frm.ApplyEditor(&editor);
    EXPECT_EQ(editor.tabWidth(), 4);

    m_Options.Set(&TKqOption::SqlEditorTabAction, setaChar);
    // When Tab inserts text, the configuration wins: width 2 and spaces. The call without it below
    // returns to width 4 and tab characters, so nothing of the configuration may stick to the
    // editor.
    m_frm.ApplyEditor(&editor, &config);
    EXPECT_EQ(editor.tabWidth(), 2);
    EXPECT_TRUE(editor.WantTabs());
    EXPECT_FALSE(editor.indentationsUseTabs());
    m_frm.ApplyEditor(&editor);
    EXPECT_EQ(editor.tabWidth(), 4);
    EXPECT_TRUE(editor.indentationsUseTabs());
}

TEST_F(frmOptionTest, TabMovesTheFocusWhenTheEditorDoesNotWantTabs)
{
    QWidget form;
    auto *editor = new TCodeAssistEditor(&form);
    auto *next = new QPushButton(QStringLiteral("next"), &form);
    auto *layout = new QHBoxLayout(&form);
    layout->addWidget(editor);
    layout->addWidget(next);
    form.show();
    // focusWidget() is null without an active window, and the key below is sent to whatever it
    // returns.
    QApplication::setActiveWindow(&form);
    for (const auto &[action, bMoves] : { std::pair { setaFocus, true }, std::pair { setaChar, false } }) {
        m_Options.Set(&TKqOption::SqlEditorTabAction, action);
        m_frm.ApplyEditor(editor);
        // The editor is reused in both rounds, so it is emptied before looking for an inserted
        // character and takes the focus back from the button.
        editor->setText(QString());
        editor->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget() == next, bMoves);
        // Either a tab character or a space counts as inserted, as the Tab key may produce the one
        // or the other.
        EXPECT_EQ(editor->text().contains(QLatin1Char('\t')) || editor->text().contains(QLatin1Char(' ')), !bMoves);
    }
}

TEST_F(frmOptionTest, AnotherHighlighterGetsEditorFontAndColourOnly)
{
    TCodeAssistEditor editor;
    QsciLexerPython python;
    editor.setLexer(&python);
    // Colour and font are recorded before the call, since they must be the same afterwards: a
    // lexer other than the shared one keeps its own styles.
    const QColor keyword = python.color(QsciLexerPython::Keyword);
    const QFont keywordFont = python.font(QsciLexerPython::Keyword);
    m_Options.Set(&TKqOption::SqlEditorKeywordColor, 0x0000FF);
    m_frm.ApplyEditor(&editor);
    EXPECT_EQ(editor.lexer(), &python);
    EXPECT_EQ(python.color(QsciLexerPython::Keyword), keyword);
    EXPECT_EQ(python.font(QsciLexerPython::Keyword), keywordFont);
    EXPECT_EQ(editor.font().family(), QStringLiteral("DejaVu Sans Mono"));
    // The lexer is declared after the editor and so is destroyed first. It is detached here while
    // both still exist.
    editor.setLexer(nullptr);
}
