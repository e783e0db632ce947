/*
 * Decides the program's colours and the column widths of data sets. CurrentAppearanceScheme picks
 * the scheme from two global states, and the colour getters branch on it: a custom style is served
 * from the application palette, the own dark scheme mainly from the DarkMode functions, the light
 * one from the theme table, the palette or the plain system colours. No colour is cached here, so
 * a change of style, palette or option shows at the next call. ApplyDataSetColWidth stands apart
 * and uses none of the colour rules.
 */
#include "settings/ui/AppearanceRules.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/FieldType.h"
#include "settings/KqOption.h"
#include "ui/components/DarkMode.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace {

// The caption is UTF-8. The colour is written blue first, 0xBBGGRR: the light blue entry is
// 0xFFAAAA and the pink one 0xAAAAFF.
struct TThemeColorEntry
{
    const char *sCaption;
    TColor Color;
};

// Index 0 follows the system; 1 to 3 and 31 are the dark entries, whose
// colours are the backgrounds of the dark palettes.
const std::array<TThemeColorEntry, ThemeColorCount> ThemeColors = { {
    { "(OSデフォルト)", clBtnFace },
    { "ダークモード", 0x202020 },
    { "ダークモード - 黒曜石", 0x202624 },
    { "ダークモード - 鉄紺", 0x3B2E2F },
    { "素色　（しろいろ）", 0xCEE2EA },
    { "薄香色　（うすこういろ）", 0xC3D1E8 },
    { "薄灰桜　（うすはいざくら）", 0xD4D2E9 },
    { "薄滅紫　（うすけしむらさき）", 0xD2C9D4 },
    { "薄藍鼠　（うすあいねずみ）", 0xDEDAD5 },
    { "薄裏葉柳　（うすうらばやなぎ）", 0xCDD9D4 },
    { "薄藁色　（うすわらいろ）", 0xBDE1EA },
    { "砥粉色　（とのこいろ）", 0xB3D0E8 },
    { "薄蘇芳　（うすすおう）", 0xB8BFE7 },
    { "薄梅紫　（うすうめむらさき）", 0xC8C0E7 },
    { "浅紫　（あさむらさき）", 0xC5B1BF },
    { "薄竜胆　（うすりんどう）", 0xD1C1BF },
    { "薄千草　（うすちぐさ）", 0xCBD0BF },
    { "薄青磁　（うすせいじ）", 0xBBCFBE },
    { "裏葉柳　（うらばやなぎ）", 0xBCD8D4 },
    { "枯竹色　（かれたけいろ）", 0x8FC6D2 },
    { "香色　（こういろ）", 0x87B5D1 },
    { "丁子色　（ちょうじいろ）", 0x7892CD },
    { "薄梅茶　（うすうめちゃ）", 0x9492CF },
    { "灰蘇芳　（はいすおう）", 0xA193CF },
    { "浅滅紫　（あさけしむらさき）", 0xA08DBD },
    { "錆桔梗　（さびききょう）", 0x9F8195 },
    { "薄藤納戸　（うすふじなんど）", 0xB4A193 },
    { "薄錆浅葱　（うすさびあさぎ）", 0xBEB092 },
    { "錆青磁　（さびせいじ）", 0xAFAF91 },
    { "山葵色　（わさびいろ）", 0x8FAE8E },
    { "柳茶　 （やなぎちゃ）", 0x8FBEBD },
    { "<墨 （すみ）>", 0x333333 },
    { "<ライトブルー>", 0xFFAAAA },
    { "<ピンク>", 0xAAAAFF },
    { "<ライトグリーン>", 0xAAFFAA },
    { "<ライトイエロー>", 0x88FFFF },
    { "<バイオレット>", 0xEE82EE },
} };

// Only red, green and blue are carried over; any transparency in the palette is dropped.
TColor ToTColor(const QColor &c)
{
    return RGBColor(c.red(), c.green(), c.blue());
}

// The application-wide palette answers, not that of a single widget, and its active group unless
// the caller asks for another.
TColor PaletteColor(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    return ToTColor(QGuiApplication::palette().color(group, role));
}

// The class of a field chooses which of the four maximum-width options limits its column in
// ApplyDataSetColWidth.
enum TFieldWidthClass
{
    fwcText,
    fwcNumber,
    fwcDate,
    fwcOther,
};

TFieldWidthClass WidthClassOf(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
        return fwcText;
    default:
        // Number widths apply to the classic kinds except large integers,
        // which are measured like other columns.
        if (IsClassicNumberFieldType(type) && type != ftLargeint)
            return fwcNumber;
        return IsDateTimeFieldType(type) ? fwcDate : fwcOther;
    }
}

// A list separate from the one in WidthClassOf: ftOraClob is named here but not among the text
// kinds there, so a change to one does not reach the other.
bool IsMemoType(TFieldType type)
{
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

} // namespace

QString ThemeColorCaption(int nIndex)
{
    if (nIndex < 0 || nIndex >= ThemeColorCount)
        return QString();
    return QString::fromUtf8(ThemeColors[size_t(nIndex)].sCaption);
}

TColor ThemeColorOf(int nIndex)
{
    // GetThemeColor passes a stored option in here, so a number outside 0 to 36 has to be caught
    // before it indexes the array.
    if (nIndex < 0 || nIndex >= ThemeColorCount)
        return clBtnFace;
    return ThemeColors[size_t(nIndex)].Color;
}

TAppearanceScheme CurrentAppearanceScheme()
{
    // The custom style is tested first, so dark mode counts only while the system style is active.
    if (!IsSystemStyleActive())
        return asCustomStyle;
    return IsDarkModeActive() ? asOwnDark : asLight;
}

bool IsDarkSurface()
{
    switch (CurrentAppearanceScheme()) {
    case asCustomStyle:
        // Here the palette decides, not IsDarkModeActive: the window colour counts as dark when
        // ToMonochromeColor turns it into clBlack.
        return ToMonochromeColor(StyleServicesColor(scWindow)) == clBlack;
    case asOwnDark:
        return true;
    case asLight:
        break;
    }
    return false;
}

// A palette has fewer roles than there are style names, so several names share one colour; edit,
// grid and list box all get Base. The switch has no default, which lets a compiler warn about a
// name added to the enum but not placed here; the last group leaves the switch and takes the
// Window role.
TColor StyleServicesColor(TStyleColor Color)
{
    switch (Color) {
    case scBorder:
    case scSplitter:
        return PaletteColor(QPalette::Mid);
    case scButtonDisabled:
        return PaletteColor(QPalette::Button, QPalette::Disabled);
    case scButtonFocused:
    case scButtonHot:
        return PaletteColor(QPalette::Midlight);
    case scButtonPressed:
        return PaletteColor(QPalette::Dark);
    case scButtonNormal:
    case scCategoryButtons:
    case scCategoryButtonsGradientBase:
    case scCategoryButtonsGradientEnd:
    case scToolBarGradientBase:
    case scToolBarGradientEnd:
        return PaletteColor(QPalette::Button);
    case scComboBox:
    case scEdit:
    case scGrid:
    case scListBox:
        return PaletteColor(QPalette::Base);
    case scComboBoxDisabled:
    case scEditDisabled:
    case scListBoxDisabled:
        return PaletteColor(QPalette::Base, QPalette::Disabled);
    case scHintGradientBase:
    case scHintGradientEnd:
        return PaletteColor(QPalette::ToolTipBase);
    case scPanelDisabled:
        return PaletteColor(QPalette::Window, QPalette::Disabled);
    case scCategoryPanelGroup:
    case scGenericBackground:
    case scGenericGradientBase:
    case scGenericGradientEnd:
    case scPanel:
    case scWindow:
        break;
    }
    return PaletteColor(QPalette::Window);
}

TColor StyleServicesEditTextColor()
{
    return PaletteColor(QPalette::Text);
}

TColor StyleServicesSystemColor(TColor Color)
{
    // Under the system style a system colour goes back as the same symbolic constant, not as a
    // palette colour.
    if (!IsSystemColor(Color) || IsSystemStyleActive())
        return Color;
    switch (Color) {
    case clWindow:
    case clInfoBk:
        return PaletteColor(QPalette::Base);
    case clWindowText:
    case clInfoText:
    case clMenuText:
        return PaletteColor(QPalette::Text);
    case clBtnFace:
    case clMenu:
    case clMenuBar:
        return PaletteColor(QPalette::Button);
    case clBtnText:
        return PaletteColor(QPalette::ButtonText);
    case clHighlight:
    case clActiveCaption:
        return PaletteColor(QPalette::Highlight);
    case clHighlightText:
    case clCaptionText:
        return PaletteColor(QPalette::HighlightedText);
    case clGrayText:
    case clInactiveCaptionText:
        return PaletteColor(QPalette::Text, QPalette::Disabled);
    case clBtnShadow:
    case clWindowFrame:
        return PaletteColor(QPalette::Dark);
    case clBtnHighlight:
    case cl3DLight:
        return PaletteColor(QPalette::Light);
    case cl3DDkShadow:
        return PaletteColor(QPalette::Shadow);
    default:
        return ColorToRGB(Color);
    }
}

// Under a custom style the index is ignored. In the own dark scheme it still reads the table,
// unlike the overload without an index.
TColor GetThemeColor(int nIndex)
{
    if (CurrentAppearanceScheme() == asCustomStyle)
        return StyleServicesColor(scWindow);
    return ThemeColorOf(nIndex);
}

TColor GetThemeColor()
{
    switch (CurrentAppearanceScheme()) {
    case asCustomStyle:
        return StyleServicesColor(scWindow);
    case asOwnDark:
        return DarkModeBackgroundColor();
    case asLight:
        break;
    }
    // Reached in the light scheme only, the one case where the stored option counts: index 4 gives
    // 0xCEE2EA, index 0 gives clBtnFace.
    return GetThemeColor(GlobalOption().GenThemeColorIndex3);
}

TColor GetThemeTextColor()
{
    switch (CurrentAppearanceScheme()) {
    case asCustomStyle:
        // GetSystemColor looks at the surface again: a dark custom style gets DarkModeTextColor, a
        // light one the palette's Text role.
        return GetSystemColor(clWindowText);
    case asOwnDark:
        return DarkModeTextColor();
    case asLight:
        break;
    }
    return clWindowText;
}

TColor GetThemeSelectedColor()
{
    // The fixed colour is blue first like the table, so red 0xC6, green 0xD3 and blue 0xEF make a
    // pale blue. It serves the light scheme and custom styles alike.
    return CurrentAppearanceScheme() == asOwnDark ? DarkModeHighlightColor() : 0xEFD3C6;
}

// The test is the surface, not the scheme, so a dark custom style also gets the DarkMode colours.
// Pass system colours only: the light path hands an ordinary colour back unchanged, but on a dark
// surface every value not listed becomes the background colour.
TColor GetSystemColor(TColor Color)
{
    if (!IsDarkSurface())
        return StyleServicesSystemColor(Color);
    switch (Color) {
    case clActiveCaption:
    case clHighlight:
    case clGradientActiveCaption:
        return DarkModeHighlightColor();
    case clInactiveCaption:
    case clMenu:
    case clBtnFace:
    case clBtnHighlight:
    case cl3DLight:
    case clInfoBk:
    case clGradientInactiveCaption:
    case clMenuBar:
        return DarkModeButtonFaceColor();
    case clWindowFrame:
    case clBtnShadow:
    case cl3DDkShadow:
        return DarkModeBorderColor();
    case clMenuText:
    case clWindowText:
    case clCaptionText:
    case clHighlightText:
    case clBtnText:
    case clInactiveCaptionText:
    case clInfoText:
        return DarkModeTextColor();
    case clGrayText:
        return DarkModeGrayTextColor();
    default:
        return DarkModeBackgroundColor();
    }
}

TColor GetStyleColor(TStyleColor Color)
{
    // The test is the scheme, so a dark custom style keeps its own palette colours here, although
    // GetSystemColor gives it the DarkMode ones.
    if (CurrentAppearanceScheme() != asOwnDark)
        return StyleServicesColor(Color);
    switch (Color) {
    case scBorder:
    case scSplitter:
        return DarkModeBorderColor();
    case scButtonFocused:
    case scButtonHot:
    case scButtonPressed:
    case scCategoryButtonsGradientBase:
    case scHintGradientBase:
    case scHintGradientEnd:
    case scToolBarGradientBase:
        return DarkModeHighlightColor();
    case scButtonNormal:
    case scCategoryButtons:
    case scCategoryPanelGroup:
    case scComboBoxDisabled:
    case scEditDisabled:
    case scListBoxDisabled:
    case scToolBarGradientEnd:
        return DarkModeButtonFaceColor();
    default:
        return DarkModeBackgroundColor();
    }
}

void ApplyDataSetColWidth(TDataSet &DataSet, const TKqOption &Option)
{
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField &field = *DataSet.Fields(i);
        int nMax = Option.DBMaxColWidth_Other;
        int nMin = 1;
        switch (WidthClassOf(field.DataType())) {
        case fwcText:
            nMax = Option.DBMaxColWidth_Str;
            break;
        case fwcNumber:
            nMax = Option.DBMaxColWidth_Num;
            break;
        case fwcDate:
            // The offset "+09:00" takes 6 characters, the step from 20 to 26.
            nMax = Option.DBMaxColWidth_Date;
            // A value with its zone offset needs the room of "+09:00".
            nMin = field.HasTimeZone() ? 26 : 20;
            break;
        case fwcOther:
            break;
        }
        if (IsBinaryField(field) || IsMemoType(field.DataType())) {
            // Twice the size, at most 100, and 20 when the size is not positive: size 16 asks for
            // 32, size 80 for 100, size 0 for 20.
            int w = 2 * field.Size();
            if (w >= 100)
                w = 100;
            else if (w <= 0)
                w = 20;
            // This step only widens; a field that is already wider keeps its width.
            if (field.DisplayWidth() < w)
                field.SetDisplayWidth(w);
        }
        // Stands after the widening, so binary and memo fields get that even when their class has
        // no limit.
        if (nMax == 0)
            continue;
        // The limit also cuts back the widening above: with a text maximum of 50, a memo widened
        // to 100 ends at 50.
        if (field.DisplayWidth() > nMax)
            field.SetDisplayWidth(nMax);
        else if (field.DisplayWidth() < nMin)
            field.SetDisplayWidth(nMin);
    }
}
