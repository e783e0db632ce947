#pragma once

#include "core/Colors.h"

#include <QString>
#include <QStringList>

class TDataSet;
class TKqOption;

// The appearance rules that need no window: the theme colour palette, which
// of the three schemes is in force, the colours each scheme gives, and the
// display widths of data-set fields.

// Number of theme colour entries; the last six exist only with ExtraOption.
inline constexpr int ThemeColorCount = 37;
inline constexpr int ThemeColorCountBasic = 31;

// The caption of a theme colour entry; empty for an unknown index.
QString ThemeColorCaption(int nIndex);
// The background colour of a theme colour entry; clBtnFace for the system
// entry 0 and for every index not in the table.
TColor ThemeColorOf(int nIndex);

// Which scheme paints the program now.
enum TAppearanceScheme
{
    asCustomStyle, // a style of its own (not the system style) brings its colours
    asOwnDark, // the system style with a dark theme colour
    asLight,
};
TAppearanceScheme CurrentAppearanceScheme();
// The surface is dark: under a custom style when its window colour is dark,
// otherwise while the own dark scheme is on.
bool IsDarkSurface();

// The colours of the style in force, by the names the style services give
// them. Under the system style and under a custom style alike they come from
// the application palette, which the start-up installs from the style.
enum TStyleColor
{
    scBorder,
    scButtonDisabled,
    scButtonFocused,
    scButtonHot,
    scButtonNormal,
    scButtonPressed,
    scCategoryButtons,
    scCategoryButtonsGradientBase,
    scCategoryButtonsGradientEnd,
    scCategoryPanelGroup,
    scComboBox,
    scComboBoxDisabled,
    scEdit,
    scEditDisabled,
    scGrid,
    scGenericBackground,
    scGenericGradientBase,
    scGenericGradientEnd,
    scHintGradientBase,
    scHintGradientEnd,
    scListBox,
    scListBoxDisabled,
    scPanel,
    scPanelDisabled,
    scSplitter,
    scToolBarGradientBase,
    scToolBarGradientEnd,
    scWindow,
};
TColor StyleServicesColor(TStyleColor Color);
// The text colour of an edit box under the style in force.
TColor StyleServicesEditTextColor();
// A system colour as the style in force paints it; the colour itself when it
// is no system colour.
TColor StyleServicesSystemColor(TColor Color);

// The colour getters of the three schemes.
TColor GetThemeColor(int nIndex);
TColor GetThemeColor();
TColor GetThemeTextColor();
TColor GetThemeSelectedColor();
TColor GetSystemColor(TColor Color);
TColor GetStyleColor(TStyleColor Color);

// Sets the display width of every field of the data set from the maximum
// column widths of the options: binary and memo fields first widened from
// their size, then each width kept within its class's maximum and minimum
// (a maximum of 0: no limit and no minimum).
void ApplyDataSetColWidth(TDataSet &DataSet, const TKqOption &Option);
