// The editor helpers of the options dialog.
#include "settings/ui/frmOption.h"

#include "settings/EditorConfig.h"
#include "settings/KqOption.h"
#include "settings/ui/KqSQLHighlighter.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/DarkMode.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/PictureLoader.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerxml.h>

#include <vector>

namespace {

// Guide colours for a dark and a light editor surface. The indentation guides, the right edge line
// and the marks for blanks share them, so a change here shows in three places.
constexpr TColor DarkGuideColor = 0x4A3636;
constexpr TColor LightGuideColor = 0xDAC6C6;
// Inclusive upper bound of the style scan in ApplyEditor_FontSize, which skips style numbers the
// lexer has no description for.
constexpr int LastLexerStyle = 127;

// Resolves symbolic colours such as clWindowText to real RGB first. clNone means "no colour" and
// is not one to convert, which is why ApplyKind tests a background for it before calling this.
QColor Q(TColor color)
{
    return ColorToQColor(ColorToRGB(color));
}

// The styles of a highlighter that take each kind of option colour.
struct TLexerStyles
{
    // The members are filled by position from the brace lists in LexerStylesOf, so a reordering
    // here must be repeated in each of those lists.
    std::vector<int> Keyword;
    std::vector<int> Value;
    std::vector<int> Comment;
    std::vector<int> Symbol;
    // Asks ApplyEditor_SyntaxFormat to colour the blank marks as well.
    bool bBlanks = false;
};

// False for a highlighter kind without syntax colours of ours.
bool LexerStylesOf(const QsciLexer *pLexer, TLexerStyles &styles)
{
    // qobject_cast also accepts subclasses, so a highlighter derived from the SQL lexer gets the
    // SQL styles. The assignment replaces the whole struct, and nothing is left of what the caller
    // passed in.
    if (qobject_cast<const QsciLexerSQL *>(pLexer)) {
        styles = { { QsciLexerSQL::Keyword },
                   { QsciLexerSQL::SingleQuotedString, QsciLexerSQL::Number },
                   { QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                     QsciLexerSQL::CommentLineHash },
                   { QsciLexerSQL::Operator },
                   true };
        return true;
    }
    if (qobject_cast<const QsciLexerJavaScript *>(pLexer)) {
        styles = { { QsciLexerJavaScript::Keyword },
                   { QsciLexerJavaScript::DoubleQuotedString, QsciLexerJavaScript::SingleQuotedString,
                     QsciLexerJavaScript::Number },
                   { QsciLexerJavaScript::Comment, QsciLexerJavaScript::CommentLine, QsciLexerJavaScript::CommentDoc },
                   { QsciLexerJavaScript::Operator },
                   true };
        return true;
    }
    if (qobject_cast<const QsciLexerJSON *>(pLexer)) {
        // JSON has no keywords here: property names take the keyword colour, strings and numbers
        // the value colour.
        styles = { { QsciLexerJSON::Property },
                   { QsciLexerJSON::String, QsciLexerJSON::Number },
                   { QsciLexerJSON::CommentLine, QsciLexerJSON::CommentBlock },
                   { QsciLexerJSON::Operator },
                   true };
        return true;
    }
    if (qobject_cast<const QsciLexerXML *>(pLexer)) {
        // With no keyword or value styles, ApplyKind loops over nothing for those two kinds, and
        // such parts of an XML text keep the plain colours set for style -1.
        styles = { {},
                   {},
                   { QsciLexerXML::HTMLComment },
                   { QsciLexerXML::Tag, QsciLexerXML::XMLTagEnd, QsciLexerXML::XMLStart, QsciLexerXML::XMLEnd },
                   true };
        return true;
    }
    return false;
}

// Exact comparison against the full-width and Latin spellings of two families; a proportional
// variant such as "MS PGothic" does not match.
bool IsBitmapJapaneseFont(const QString &sName)
{
    return sName == QStringLiteral("ＭＳ ゴシック") || sName == QStringLiteral("ＭＳ 明朝")
        || sName == QLatin1String("MS Gothic") || sName == QLatin1String("MS Mincho");
}

// The editor font of the options at a size, plain.
QFont EditorFontOf(int nPointSize)
{
    const TKqOption &o = GlobalOption();
    QFont font(o.SqlEditorFontName);
    // A size of zero or less is no valid point size for QFont, so the font then keeps its default
    // size.
    if (nPointSize > 0)
        font.setPointSize(nPointSize);
    // The smoothing choice looks at the stored option size, not at nPointSize. The strategy is
    // held as an int because the ligature flag below is or-ed onto it.
    int nStrategy = UseEditorAntiAlias(o.SqlEditorFontName, o.SqlEditorFontSize, ScreenPPI()) ? QFont::PreferAntialias
                                                                                               : QFont::NoAntialias;
    if (!o.SqlEditorUseLigature)
        nStrategy |= QFont::PreferNoShaping;
    font.setStyleStrategy(QFont::StyleStrategy(nStrategy));
    return font;
}

// Vim mode overrides the theme colours, and bDarkSurface matters in that mode alone. Otherwise the
// own dark scheme has its palette and the other schemes take the edit colour of the style.
TColor EditorColor(bool bDarkSurface)
{
    if (GlobalOption().GenVimMode)
        return bDarkSurface ? 0x332222 : 0xCCFFFF;
    return CurrentAppearanceScheme() == asOwnDark ? DarkModeBackgroundColor() : StyleServicesColor(scEdit);
}

// The light scheme leaves the switch and ends at the system's window text colour, as would a
// scheme without a case of its own.
TColor EditorTextColor()
{
    switch (CurrentAppearanceScheme()) {
    case asCustomStyle:
        return StyleServicesEditTextColor();
    case asOwnDark:
        return DarkModeTextColor();
    case asLight:
        break;
    }
    return ColorToRGB(clWindowText);
}

// Gives one kind of option colour to a list of lexer styles. A background of clNone falls back to
// the editor's paper, so the text blends with its surroundings; an empty list changes nothing.
void ApplyKind(QsciLexer &lexer, const std::vector<int> &styles, const QFont &base, const QColor &paper, TColor color,
               TColor background, bool bBold, bool bItalic)
{
    // Bold is refused for MS Gothic under both spellings. MS Mincho, though on the bitmap font
    // list above, may still be bold.
    const bool bBoldAllowed = GlobalOption().SqlEditorFontName != QStringLiteral("ＭＳ ゴシック")
        && GlobalOption().SqlEditorFontName != QLatin1String("MS Gothic");
    QFont font = base;
    font.setBold(bBold && bBoldAllowed);
    font.setItalic(bItalic);
    for (int nStyle : styles) {
        lexer.setColor(Q(color), nStyle);
        lexer.setPaper(background == clNone ? paper : Q(background), nStyle);
        lexer.setFont(font, nStyle);
    }
}

// Scintilla's own font and the widget's, which the editor measures and
// draws its glyphs with.
void SetEditorFont(TCodeAssistEditor &Editor, const QFont &font)
{
    Editor.setFont(font);
    // The qualified call is needed because the editor class has its own setFont, which hides the
    // one of QWidget.
    Editor.QWidget::setFont(font);
}

} // namespace

// Multiplies before dividing, since the arithmetic is integer: a scaled size of 11 at 90 percent
// gives 990 / 100 = 9, whereas 90 / 100 first would give 0. Small inputs can still end at 0, so
// users of the result test for a positive size.
int EditorFontPointSize()
{
    const TKqOption &o = GlobalOption();
    return ShellServices().MainWindow().ScaledFontSize(o.SqlEditorFontSize, 0) * o.SqlEditorFontSizePct / 100;
}

bool UseEditorAntiAlias(const QString &sFontName, int nFontSize, int nPixelsPerInch)
{
    if (!IsBitmapJapaneseFont(sFontName) || nPixelsPerInch <= 0)
        return true;
    // The limit falls as the resolution rises. At 96 pixels per inch it is 1536 / 96 = 16, so 16
    // points stay unsmoothed and 17 are smoothed; at 144 it is 10, and smoothing starts at 11.
    return 1536 / nPixelsPerInch < nFontSize;
}

void TfrmOption::ApplyEditor(QWidget *Editor, const TEditorConfig *EditorConfig)
{
    // The cast gives null for a null pointer and for other widgets, which are then ignored. Its
    // typed result selects the other overload, so this does not recurse.
    if (auto *editor = qobject_cast<TCodeAssistEditor *>(Editor))
        ApplyEditor(editor, EditorConfig);
}

void TfrmOption::ApplyEditor(TCodeAssistEditor *Editor, const TEditorConfig *EditorConfig)
{
    if (!Editor)
        return;
    const TKqOption &o = GlobalOption();
    const bool bDark = IsDarkSurface();

    // An editor that brought its own lexer keeps it. The others share the dialog's highlighter, so
    // its colours and fonts change for all of them together.
    if (!Editor->lexer())
        Editor->setLexer(m_SQLHighlighter);
    Editor->setPaper(Q(EditorColor(bDark)));

    QFont gutterFont(o.SqlEditorFontName);
    if (o.SqlEditorFontSize > 0)
        gutterFont.setPointSize(o.SqlEditorFontSize);
    Editor->setMarginsFont(gutterFont);
    const TColor gutterColor
        = CurrentAppearanceScheme() == asOwnDark ? DarkModeSubBackgroundColor() : StyleServicesColor(scButtonNormal);
    Editor->setMarginsBackgroundColor(Q(gutterColor));
    // Picks the line number colour by contrast: a gutter that reduces to white gets dark digits,
    // any other gets light ones.
    Editor->setMarginsForegroundColor(Q(ToMonochromeColor(gutterColor) == clWhite ? 0x333333 : 0xCCCCCC));
    // Scintilla draws the fold margin as a pattern of two colours; passing the same one twice
    // makes it plain.
    Editor->setFoldMarginColors(Q(gutterColor), Q(gutterColor));

    // The completion list shows its comments in the keyword colour.
    Editor->SetCodeAssistCommentColor(Q(o.SqlEditorKeywordColor));
    Editor->setFolding(QsciScintilla::BoxedTreeFoldStyle);

    // Colours and fonts come first, then the size pass, which also sets the gutter font. The
    // gutter width below is measured from a text, so it has to follow both.
    ApplyEditor_SyntaxFormat(Editor, Editor->lexer());
    ApplyEditor_FontSize(Editor);
    // Room for four digits; whether the gutter shows at all is the window's.
    if (Editor->marginWidth(0) > 0)
        Editor->setMarginWidth(0, QStringLiteral("00000"));
    Editor->setMarginLineNumbers(0, true);

    // A blank stands for a mark that is switched off, because showing marks is one switch for the
    // four kinds. With tabs alone chosen, tabs show as ^ and the rest stay blank.
    Editor->SetSpecialCharsSpace(o.SqlEditorSpaceCharVisible ? QChar(0x2219) : QChar(' '));
    Editor->SetSpecialCharsNoAsciiSpace(o.SqlEditorFullWidthSpaceCharVisible ? QChar(0x2395) : QChar(' '));
    Editor->SetSpecialCharsTab(o.SqlEditorTabCharVisible ? QChar('^') : QChar(' '));
    QChar lineBreak(' ');
    if (o.SqlEditorReturnCharVisible) {
        // The arrow tells the line end mode: down for Unix, left for Mac, and the bent return
        // arrow for what remains, Windows included.
        switch (Editor->eolMode()) {
        case QsciScintilla::EolUnix:
            lineBreak = QChar(0xFFEC);
            break;
        case QsciScintilla::EolMac:
            lineBreak = QChar(0xFFE9);
            break;
        default:
            lineBreak = QChar(0x21B5);
            break;
        }
    }
    Editor->SetSpecialCharsLineBreak(lineBreak);
    Editor->SetShowSpecialChars(o.SqlEditorSpaceCharVisible || o.SqlEditorFullWidthSpaceCharVisible
                                || o.SqlEditorTabCharVisible || o.SqlEditorReturnCharVisible);

    Editor->setIndentationGuides(o.SqlEditorIndentGuideVisible);
    if (o.SqlEditorIndentGuideVisible)
        Editor->setIndentationGuidesForegroundColor(Q(bDark ? DarkGuideColor : LightGuideColor));
    Editor->setAutoIndent(o.SqlEditorAutoIndent);
    Editor->setWrapMode(o.SqlEditorWordWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    if (o.SqlEditorRightEdge) {
        Editor->setEdgeMode(QsciScintilla::EdgeLine);
        Editor->setEdgeColumn(o.SqlEditorRightEdgeCol);
        Editor->setEdgeColor(Q(bDark ? DarkGuideColor : LightGuideColor));
    } else {
        Editor->setEdgeMode(QsciScintilla::EdgeNone);
        Editor->setEdgeColumn(0);
    }

    const bool bTabChar = o.SqlEditorTabAction == setaChar;
    Editor->SetWantTabs(bTabChar);
    // 1 means spaces and 0 means tab characters; another value leaves the editor's setting as it
    // is.
    const auto tabCharTypeToSpaces = [&] {
        if (o.SqlEditorTabCharType == 1)
            Editor->setIndentationsUseTabs(false);
        else if (o.SqlEditorTabCharType == 0)
            Editor->setIndentationsUseTabs(true);
    };
    if (!EditorConfig) {
        if (bTabChar) {
            Editor->setTabIndents(true);
            tabCharTypeToSpaces();
        }
        Editor->setTabWidth(o.SqlEditorTabWidth);
    } else if (bTabChar) {
        Editor->setTabIndents(true);
        // An indent style from the EditorConfig wins over the option, which decides when the
        // config names neither style. The size works alike: a config with tabs and size 2 gives a
        // tab width of 2 even if the option says 4.
        if (EditorConfig->IndentStyle == ecisTab)
            Editor->setIndentationsUseTabs(true);
        else if (EditorConfig->IndentStyle == ecisSpace)
            Editor->setIndentationsUseTabs(false);
        else
            tabCharTypeToSpaces();
        Editor->setTabWidth(EditorConfig->IndentSize.None ? o.SqlEditorTabWidth : EditorConfig->IndentSize.Value);
    }

    Editor->SetWineMode(ShellServices().MainWindow().IsWine());
    Editor->SetVimKeyEnable(o.GenVimMode);
    Editor->SetUseAutoBrackets(o.SqlEditorUseAutoBrackets);
}

void TfrmOption::ApplyEditor_SyntaxFormat(TCodeAssistEditor *Editor, QsciLexer *Highlighter)
{
    if (!Editor)
        return;
    const TKqOption &o = GlobalOption();
    const bool bDark = IsDarkSurface();
    const QFont font = EditorFontOf(EditorFontPointSize());
    const QColor textColor = Q(EditorTextColor());
    const QColor paper = Q(EditorColor(bDark));
    // The editor's own font and text colour are set before the lexer is looked at, so an editor
    // with no lexer or an unknown one still follows the options.
    SetEditorFont(*Editor, font);
    Editor->setColor(textColor);

    TLexerStyles styles;
    if (!Highlighter || !LexerStylesOf(Highlighter, styles))
        return;
    Highlighter->setDefaultFont(font);
    // Style -1 addresses the lexer's styles as a whole. This base has to precede the ApplyKind
    // calls, or it would wipe out their colours and fonts.
    Highlighter->setFont(font, -1);
    Highlighter->setDefaultColor(textColor);
    Highlighter->setColor(textColor, -1);
    Highlighter->setDefaultPaper(paper);
    Highlighter->setPaper(paper, -1);
    ApplyKind(*Highlighter, styles.Keyword, font, paper, o.SqlEditorKeywordColor, o.SqlEditorKeywordBgColor,
              o.SqlEditorKeywordBold, o.SqlEditorKeywordItalic);
    ApplyKind(*Highlighter, styles.Value, font, paper, o.SqlEditorValueColor, o.SqlEditorValueBgColor,
              o.SqlEditorValueBold, o.SqlEditorValueItalic);
    ApplyKind(*Highlighter, styles.Comment, font, paper, o.SqlEditorCommentColor, o.SqlEditorCommentBgColor,
              o.SqlEditorCommentBold, o.SqlEditorCommentItalic);
    ApplyKind(*Highlighter, styles.Symbol, font, paper, o.SqlEditorSymbolColor, o.SqlEditorSymbolBgColor,
              o.SqlEditorSymbolBold, o.SqlEditorSymbolItalic);
    if (styles.bBlanks)
        Editor->setWhitespaceForegroundColor(Q(bDark ? DarkGuideColor : LightGuideColor));
}

void TfrmOption::ApplyEditor_FontSize(TCodeAssistEditor *Editor)
{
    if (!Editor)
        return;
    const int nSize = EditorFontPointSize();
    if (nSize <= 0)
        return;
    QFont font = Editor->font();
    // Changes the size on a copy of the current font, so family and smoothing survive, and skips
    // the call when the size already fits.
    if (font.pointSize() != nSize) {
        font.setPointSize(nSize);
        SetEditorFont(*Editor, font);
    }
    // Scintilla does not tell the gutter's font: it is set again.
    QFont gutter(GlobalOption().SqlEditorFontName);
    gutter.setPointSize(nSize);
    Editor->setMarginsFont(gutter);
    TLexerStyles styles;
    QsciLexer *pLexer = Editor->lexer();
    if (!pLexer || !LexerStylesOf(pLexer, styles))
        return;
    for (int nStyle = 0; nStyle <= LastLexerStyle; ++nStyle) {
        if (pLexer->description(nStyle).isEmpty())
            continue;
        // Starts from the style's own font to keep its bold and italic. Editors that share this
        // lexer get the new size too.
        QFont styleFont = pLexer->font(nStyle);
        if (styleFont.pointSize() != nSize) {
            styleFont.setPointSize(nSize);
            pLexer->setFont(styleFont, nStyle);
        }
    }
}
