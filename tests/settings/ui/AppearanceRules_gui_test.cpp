/*
 * Pins down the rules that turn the appearance options into theme, style and system colours, data
 * set column widths and editor anti-aliasing, and how the SQL highlighter takes its key words. The
 * first three groups set global options through TOptionScope and then call a free function that
 * reads them. TOptionScope and TAppPalette put the global options and the application palette back
 * when they go out of scope, so one test's settings do not reach the next. The highlighter test
 * changes the shared reserved word list instead and restores it by hand.
 */
#include "core/MemDataSet.h"
#include "settings/ui/AppearanceRules.h"
#include "settings/ui/KqSQLHighlighter.h"
#include "settings/ui/OptionScope.h"
#include "settings/ui/frmOption.h"
#include "sql/ReservedWordList.h"
#include "ui/components/DarkMode.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The application palette for one test: a custom style's colours.
class TAppPalette
{
public:
    // The initializer saves the current palette before the body replaces it. Only the Window role
    // differs in the copy, so other roles keep their colours.
    explicit TAppPalette(const QColor &window)
        : m_Saved(QApplication::palette())
    {
        QPalette palette = m_Saved;
        palette.setColor(QPalette::Window, window);
        QApplication::setPalette(palette);
    }
    ~TAppPalette() { QApplication::setPalette(m_Saved); }

private:
    QPalette m_Saved;
};

} // namespace

TEST(AppearanceRules, ThemeColorOfIndexesAndUnderCustomStyle)
{
    // Declared before the palette guard further down, so at the end the palette goes back first
    // and the option fields after it.
    TOptionScope options;
    options.Set(&TKqOption::GenThemeName, QStringLiteral("Windows"));
    EXPECT_EQ(GetThemeColor(0), clBtnFace);
    // Indexes outside the list, here 37 and -1, fall back to the colour of entry 0 instead of
    // failing.
    EXPECT_EQ(GetThemeColor(37), clBtnFace);
    EXPECT_EQ(GetThemeColor(-1), clBtnFace);
    EXPECT_EQ(GetThemeColor(4), 0xCEE2EA);
    EXPECT_EQ(GetThemeColor(36), 0xEE82EE);
    EXPECT_EQ(ThemeColorCaption(31), QStringLiteral("<墨 （すみ）>"));

    // Light: the chosen entry; own dark scheme: the dark palette's background.
    options.Set(&TKqOption::GenThemeColorIndex3, 5);
    EXPECT_EQ(GetThemeColor(), 0xC3D1E8);
    // Without an argument the index comes from the option, and index 2 selects a dark scheme. The
    // expected values are therefore read from that scheme's palette and not written as numbers.
    options.Set(&TKqOption::GenThemeColorIndex3, 2);
    EXPECT_EQ(GetThemeColor(), DarkModeColorsOf(2).Background);
    EXPECT_EQ(GetThemeSelectedColor(), DarkModeColorsOf(2).Highlight);

    const TAppPalette palette(QColor(0x10, 0x20, 0x30));
    options.Set(&TKqOption::GenThemeName, QStringLiteral("Custom"));
    // Under a custom style the index no longer counts: valid and out-of-range ones alike give the
    // palette's window colour.
    for (int nIndex : { -1, 0, 1, 4, 31, 37 })
        EXPECT_EQ(GetThemeColor(nIndex), RGBColor(0x10, 0x20, 0x30)) << nIndex;
    EXPECT_EQ(CurrentAppearanceScheme(), asCustomStyle);
    // A dark custom style makes a dark surface, with the dark palette's colours.
    EXPECT_TRUE(IsDarkSurface());
    EXPECT_EQ(GetSystemColor(clWindowText), DarkModeTextColor());
    EXPECT_EQ(GetSystemColor(clBtnShadow), DarkModeBorderColor());
    // A value that is no named system colour also turns into the dark background here; on a dark
    // surface it does not pass through unchanged.
    EXPECT_EQ(GetSystemColor(0x123456), DarkModeBackgroundColor());
}

TEST(AppearanceRules, StyleColorsTakeTheDarkPaletteOnlyInTheOwnDarkScheme)
{
    TOptionScope options;
    options.Set(&TKqOption::GenThemeName, QStringLiteral("Windows"));
    // Index 3 selects a dark scheme, index 0 further down a light one. The same functions are
    // asked in both, so the switch depends on the stored index alone.
    options.Set(&TKqOption::GenThemeColorIndex3, 3);
    EXPECT_EQ(GetStyleColor(scBorder), DarkModeColorsOf(3).Border);
    EXPECT_EQ(GetStyleColor(scButtonHot), DarkModeColorsOf(3).Highlight);
    EXPECT_EQ(GetStyleColor(scEditDisabled), DarkModeColorsOf(3).ButtonFace);
    EXPECT_EQ(GetStyleColor(scPanelDisabled), DarkModeColorsOf(3).Background);
    EXPECT_EQ(GetThemeTextColor(), DarkModeColorsOf(3).Text);
    options.Set(&TKqOption::GenThemeColorIndex3, 0);
    // In the light scheme style colours come from the style services, and system colours come back
    // as they were passed in.
    EXPECT_EQ(GetStyleColor(scWindow), StyleServicesColor(scWindow));
    EXPECT_EQ(GetThemeTextColor(), clWindowText);
    EXPECT_EQ(GetSystemColor(clBtnFace), clBtnFace);
    EXPECT_EQ(GetThemeSelectedColor(), 0xEFD3C6);
}

TEST(AppearanceRules, DataSetColumnWidthsKeepWithinTheirClassLimits)
{
    struct TCase
    {
        const char *sName;
        TFieldType type;
        int nSize;
        bool bZone;
        // The display width the field has before the rule runs; nExpected is the width after it.
        int nWidth;
        int nMaxStr, nMaxDate, nMaxOther;
        int nExpected;
    };
    // Text is held between 1 and its maximum, but a maximum of 0 switches both limits off, so
    // width 0 stays 0. Dates are not simply cut: from width 10, a maximum of 10 gives 20, while 5
    // gives 5. Blob and memo fields first widen from their size (size 80 turns 10 into 100) and
    // are cut afterwards, as the memo row shows with 40.
    const TCase cases[] = {
        { "text above maximum", ftString, 50, false, 50, 30, 0, 0, 30 },
        { "text of width 0", ftString, 50, false, 0, 30, 0, 0, 1 },
        { "no maximum keeps wide text", ftString, 50, false, 50, 0, 0, 0, 50 },
        { "no maximum keeps width 0", ftString, 50, false, 0, 0, 0, 0, 0 },
        { "date below a small maximum's minimum", ftDateTime, 0, false, 10, 0, 10, 0, 20 },
        { "date above maximum", ftDateTime, 0, false, 10, 0, 5, 0, 5 },
        { "date with a time zone", ftDateTime, 0, true, 10, 0, 30, 0, 26 },
        { "binary widened from its size", ftBlob, 80, false, 10, 0, 0, 0, 100 },
        { "binary without size", ftBlob, 0, false, 10, 0, 0, 0, 20 },
        { "memo widened then cut", ftMemo, 30, false, 10, 40, 0, 0, 40 },
    };
    for (const TCase &c : cases) {
        // A new scope for each row restores the options before the next row sets its own.
        TOptionScope options;
        options.Set(&TKqOption::DBMaxColWidth_Str, c.nMaxStr);
        options.Set(&TKqOption::DBMaxColWidth_Date, c.nMaxDate);
        options.Set(&TKqOption::DBMaxColWidth_Other, c.nMaxOther);
        // No row has a numeric field, so this limit is switched off to keep a stored setting out
        // of the results.
        options.Set(&TKqOption::DBMaxColWidth_Num, 0);
        TMemDataSet ds;
        TFieldDef def;
        def.sName = QStringLiteral("F");
        def.nDataType = c.type;
        def.nSize = c.nSize;
        def.bTimeZone = c.bZone;
        // The definition must be in place before CreateDataSet, which builds the field that
        // Fields(0) returns.
        ds.FieldDefs().push_back(def);
        ds.CreateDataSet();
        // Set after the field exists and before the rule runs, since the rule starts from the
        // current width.
        ds.Fields(0)->SetDisplayWidth(c.nWidth);
        ApplyDataSetColWidth(ds, GlobalOption());
        EXPECT_EQ(ds.Fields(0)->DisplayWidth(), c.nExpected) << c.sName;
    }
}

TEST(AppearanceRules, EditorAntiAliasOfBitmapStyleFonts)
{
    struct TCase
    {
        const char *sFont;
        int nSize;
        int nPPI;
        bool bAntiAlias;
    };
    // Anti-aliasing is off for the bitmap style fonts up to a size limit that scales with the
    // resolution: 16 at 96 PPI is still off, 17 is on. Size 9 at 192 PPI is as large as 18 at 96,
    // so it is on. "MS Gothicx" shows that a name which merely begins like a listed font does not
    // count.
    const TCase cases[] = {
        { "MS Gothic", 12, 96, false },
        { "MS Gothic", 16, 96, false },
        { "MS Gothic", 17, 96, true },
        { "ＭＳ 明朝", 9, 192, true },
        { "MS Gothicx", 9, 96, true },
        { "Consolas", 9, 96, true },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(UseEditorAntiAlias(QString::fromUtf8(c.sFont), c.nSize, c.nPPI), c.bAntiAlias)
            << c.sFont << " " << c.nSize;
}

TEST(KqSQLHighlighter, KeyWordsAreTheSharedListForKeywordsOnly)
{
    // The word list is shared by the whole process, so it is kept here and assigned back below.
    // The checks in between are EXPECTs, which do not leave the function, so the restoring line is
    // reached.
    const QStringList saved = GetReservedWords().Words();
    GetReservedWords().Assign({ QStringLiteral("from"), QStringLiteral("SELECT"), QStringLiteral("zap") });
    TKqSQLHighlighter highlighter;
    // The same list has two forms: upper case with commas here, lower case with spaces for the
    // lexer's keywords(1).
    EXPECT_EQ(highlighter.GetKeyWords(TKqSQLHighlighter::tkKey), QStringLiteral("FROM,SELECT,ZAP"));
    for (int nKind : { 0, 1, 5, 7, 12 })
        EXPECT_EQ(highlighter.GetKeyWords(nKind), QString()) << nKind;
    EXPECT_STREQ(highlighter.keywords(1), "from select zap");
    // Only set 1 is checked to hold words; set 2 answers a null pointer, not an empty string.
    EXPECT_EQ(highlighter.keywords(2), nullptr);

    // A changed list reaches the lexer after a reset only.
    GetReservedWords().Assign({ QStringLiteral("WITH") });
    EXPECT_STREQ(highlighter.keywords(1), "from select zap");
    highlighter.ResetKeyWords();
    EXPECT_STREQ(highlighter.keywords(1), "with");
    GetReservedWords().Assign(saved);

    // Hash comments and backslash escapes depend on the database type given to the constructor.
    // The highlighter built without one does not take hash comments.
    TKqSQLHighlighter mysql(nullptr, sqlMySQL);
    EXPECT_TRUE(mysql.hashComments());
    EXPECT_TRUE(mysql.backslashEscapes());
    EXPECT_FALSE(highlighter.hashComments());
}
