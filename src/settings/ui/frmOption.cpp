/*
 * Applies the appearance options to forms and previews them on the options dialog itself.
 * ApplyForm sets the font, then lets WalkOwned visit the form's object tree, where ApplyClassRule
 * chooses one rule per widget by its class; colours and the active scheme come from free functions
 * that the getters forward to. TempApply runs the same path with the dialog's unsaved choices
 * placed in GlobalOption for the length of the call. Forms read the shared options at the time
 * they are styled, so a later change shows only after ApplyForm runs again.
 */
#include "settings/ui/frmOption.h"

#include "core/FormatSettings.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "settings/ui/FontSubstitutions.h"
#include "settings/ui/KqSQLHighlighter.h"
#include "settings/ui/OptionDialogRules.h"
#include "ui/components/DarkMode.h"
#include "ui/components/FontNameComboBox.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/StringGrid.h"
#include "ui/components/TabInterface.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

TfrmOption *g_pfrmOption = nullptr;

// A list or combo box whose owner draws its items says so with this property
// and reads its row height from "ItemHeight".
constexpr char OwnerDrawProperty[] = "OwnerDraw";
constexpr char ItemHeightProperty[] = "ItemHeight";

// Window manager attributes: the dark title bar and the corner style.
constexpr quint32 DwmUseImmersiveDarkMode = 20;
constexpr quint32 DwmWindowCornerPreference = 33;

// Any parent that has a layout counts as managing the widget, even when the widget was never added
// to that layout.
bool ManagedByLayout(const QWidget *pWidget)
{
    return pWidget->parentWidget() && pWidget->parentWidget()->layout();
}

// Sizes the form's rules ask for, as minimums so that layouts keep them; a
// widget placed by hand is resized to them as well. -1 leaves a side alone.
void SetRuleSize(QWidget *pWidget, int nWidth, int nHeight)
{
    // Starting from the present minimum is what leaves a side given as -1 unchanged.
    QSize minimum = pWidget->minimumSize();
    if (nWidth >= 0)
        minimum.setWidth(nWidth);
    if (nHeight >= 0)
        minimum.setHeight(nHeight);
    pWidget->setMinimumSize(minimum);
    if (!ManagedByLayout(pWidget))
        pWidget->resize(nWidth >= 0 ? nWidth : pWidget->width(), nHeight >= 0 ? nHeight : pWidget->height());
}

void SetFontFace(QWidget *pWidget, const QString &sName, int nPointSize)
{
    QFont font = pWidget->font();
    font.setFamily(sName);
    // setPointSize accepts only positive sizes; with 0 or less the widget keeps the size it has.
    if (nPointSize > 0)
        font.setPointSize(nPointSize);
    pWidget->setFont(font);
}

// Comparing meta objects accepts QFrame itself and not its subclasses, such as scroll areas, which
// qobject_cast lets through as well. Frames used as separator lines are left out so that they are
// not filled like panels.
bool IsPlainPanel(const QWidget *pWidget)
{
    const auto *frame = qobject_cast<const QFrame *>(pWidget);
    return frame && frame->metaObject() == &QFrame::staticMetaObject && frame->frameShape() != QFrame::HLine
        && frame->frameShape() != QFrame::VLine;
}

// Measures worked out once per ApplyForm call from the form's new font and shared by the whole
// walk.
struct TWalkContext
{
    QFontMetrics Metrics;
    int nRowHeight;
};

// Touches only objects that carry the owner-draw flag; on others no item height property is
// created.
void SetOwnerDrawRowHeight(QObject *pObject, int nRowHeight)
{
    if (pObject->property(OwnerDrawProperty).toBool() && pObject->property(ItemHeightProperty).toInt() != nRowHeight)
        pObject->setProperty(ItemHeightProperty, nRowHeight);
}

// The first class that matches wins and later tests are skipped, so a derived class has to be
// tested before its base. Objects that are not widgets, such as layouts, get no rule, but
// WalkOwned still visits their children.
void ApplyClassRule(const TfrmOption &Option, QObject *pObject, const TWalkContext &Context)
{
    auto *pWidget = qobject_cast<QWidget *>(pObject);
    if (!pWidget)
        return;
    const TKqOption &o = GlobalOption();
    const int nScaledGridSize = ShellServices().MainWindow().ScaledFontSize(o.GenGridFontSize, 0);
    if (auto *check = qobject_cast<QCheckBox *>(pWidget)) {
        // The text width alone would leave no room for the indicator: a caption of 100 pixels
        // gives a minimum of 130.
        SetRuleSize(check, Context.Metrics.horizontalAdvance(check->text()) + 30, Context.Metrics.height());
    } else if (auto *radio = qobject_cast<QRadioButton *>(pWidget)) {
        SetRuleSize(radio, Context.Metrics.horizontalAdvance(radio->text()) + 30, -1);
    } else if (auto *fontBox = qobject_cast<TFontNameComboBox *>(pWidget)) {
        SetFontFace(fontBox, o.GenFormFontName, o.GenFormFontSize);
    } else if (qobject_cast<QListView *>(pWidget) || qobject_cast<QComboBox *>(pWidget)) {
        SetOwnerDrawRowHeight(pWidget, Context.nRowHeight);
    } else if (auto *dbGrid = qobject_cast<TKVDBGrid *>(pWidget)) {
        ApplyFormToKVDBGrid(*dbGrid, o, nScaledGridSize);
    } else if (auto *grid = qobject_cast<TStringGrid *>(pWidget)) {
        // The control grid is a string grid: both take the row height.
        grid->SetDefaultRowHeight(Context.nRowHeight);
        // The flag is added to the grid's present options, so those set elsewhere stay.
        grid->SetOptions(grid->Options() | goThumbTracking);
    } else if (auto *box = qobject_cast<TGradationBox *>(pWidget)) {
        // Gradients appear under the system style only. The other branch calls show explicitly,
        // which brings back a box hidden by an earlier run under another style.
        if (!IsSystemStyleActive()) {
            box->hide();
        } else {
            // In dark mode the first colour stays as it was and only the second follows the theme.
            if (!Option.GenDarkmode())
                box->SetColor1(o.GenThemeColorIndex3 == 31 ? 0x666666 : clBtnHighlight);
            box->SetColor2(Option.GetThemeColor());
            box->SetHighQualityOnly(false);
            box->show();
        }
    } else if (auto *label = qobject_cast<QLabel *>(pWidget)) {
        // Only a lower minimum is raised to 16; a label that already asks for more keeps its
        // height.
        if (label->minimumHeight() < 16)
            SetRuleSize(label, -1, 16);
    } else if (auto *statusBar = qobject_cast<QStatusBar *>(pWidget)) {
        SetFontFace(statusBar, o.GenFormFontName, o.GenFormFontSize);
    } else if (auto *splitter = qobject_cast<QSplitter *>(pWidget)) {
        splitter->setOpaqueResize(true);
    } else if (auto *tabs = qobject_cast<TTabInterface *>(pWidget)) {
        tabs->SetCloseButtonColor(
            TabCloseButtonColor(!IsSystemStyleActive(), Option.GetSystemColor(clWindow), Option.GenDarkmode()));
    } else if (IsPlainPanel(pWidget)) {
        QPalette palette = pWidget->palette();
        palette.setColor(QPalette::Window, ColorToQColor(Option.GetThemeColor()));
        pWidget->setPalette(palette);
        // A child widget does not paint its palette's window colour unless told to fill its
        // background, so the colour set above would not show without this.
        pWidget->setAutoFillBackground(true);
    }
}

void WalkOwned(const TfrmOption &Option, QObject *pObject, const TWalkContext &Context)
{
    ApplyClassRule(Option, pObject, Context);
    // Iterating over a copy keeps the loop valid if a rule adds or removes children of this
    // object.
    const QObjectList children = pObject->children();
    for (QObject *child : children)
        WalkOwned(Option, child, Context);
}

} // namespace

TfrmOption *frmOption()
{
    // Null before the first dialog is made and again after that one is destroyed, so callers must
    // allow for it.
    return g_pfrmOption;
}

TfrmOption::TfrmOption(QWidget *pParent)
    : QDialog(pParent)
    , cmbGenFormFontName(new TFontNameComboBox(this))
    , seGenFormFontSize(new QSpinBox(this))
    , cbGenThemeColorIndex(new QComboBox(this))
    , cmbGenThemes(new QComboBox(this))
    // Editors anywhere may hold them: they belong to the application.
    , m_SQLHighlighter(new TKqSQLHighlighter(QCoreApplication::instance()))
    , m_MySQLHighlighter(new TKqSQLHighlighter(QCoreApplication::instance(), sqlMySQL))
    , pcOption(new QTabWidget(this))
{
    // Only the first instance registers itself. A second one leaves the pointer alone, and the
    // destructor clears it only if it is the registered one.
    if (!g_pfrmOption)
        g_pfrmOption = this;
    InstallFontSubstitutions();
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));

    seGenFormFontSize->setRange(6, 12);
    // Items must stand in the order of the theme colour indices, because TempApply stores
    // currentIndex as the colour index.
    for (int i = 0; i < ThemeColorCountBasic; ++i)
        cbGenThemeColorIndex->addItem(ThemeColorCaption(i));
    cbGenThemeColorIndex->setProperty(OwnerDrawProperty, true);
    cmbGenThemes->addItems(StyleBoxNames(QStyleFactory::keys()));
    cmbGenThemes->setProperty(OwnerDrawProperty, true);
    OpenUrl = [](const QUrl &Url) {
        return QDesktopServices::openUrl(Url);
    };
    // The default formats are in the options before BuildPages runs, so the pages can already use
    // them.
    const TFormatSettings &Format = DefaultFormatSettings();
    GlobalOption().DefaultDateFormat = Format.ShortDateFormat;
    GlobalOption().DefaultTimeFormat = Format.LongTimeFormat;

    BuildPages();
}

TfrmOption::~TfrmOption()
{
    if (g_pfrmOption == this)
        g_pfrmOption = nullptr;
}

void TfrmOption::ApplyForm(QWidget *form)
{
    if (!form)
        return;
    const TKqOption &o = GlobalOption();
    const bool bDark = GenDarkmode();

    QFont font = form->font();
    font.setFamily(o.GenFormFontName);
    const int nSize = ShellServices().MainWindow().ScaledFontSize(o.GenFormFontSize, 0);
    if (nSize > 0)
        font.setPointSize(nSize);
    form->setFont(font);

    // Light colours are restored before the walk and dark ones applied after it. In light mode the
    // walk's panel and gradient colours therefore have the last word, in dark mode those of
    // ApplyDarkMode.
    if (!bDark)
        RestoreLightMode(form);

    // QFontInfo reports the font really in use, which can differ from the one requested. The row
    // height is 1.7 times its pixel size, cut to a whole number: 15 pixels give 25.5 and so 25.
    const int nFontHeight = std::abs(QFontInfo(font).pixelSize());
    const TWalkContext context { QFontMetrics(font), int(std::trunc(nFontHeight * 1.7)) };
    WalkOwned(*this, form, context);

    if (bDark)
        ApplyDarkMode(form);
    SetupCommonDialogDarkMode(form);

    const quint32 nDarkTitle = bDark ? 0xFFFFFFFFu : 0u;
    DwmSetWindowAttributeProc(form, DwmUseImmersiveDarkMode, &nDarkTitle, sizeof nDarkTitle);
    // Unless both conditions hold, the corner attribute is not touched, and a preference set on
    // the form earlier stays in force.
    if (SettingsHost().m_nWindowsVersion >= 110 && IsCustomStyleActive()) {
        const quint32 nCorner = form == ShellServices().MainWindow().MainWindow() ? 2u : 3u;
        DwmSetWindowAttributeProc(form, DwmWindowCornerPreference, &nCorner, sizeof nCorner);
    }
}

void TfrmOption::ApplyDataSetColWidth(TDataSet &DataSet)
{
    ::ApplyDataSetColWidth(DataSet, GlobalOption());
}

TColor TfrmOption::GetThemeColor(int nIndex) const
{
    // The leading :: selects the free function; without it the call would find this member and
    // recurse without end.
    return ::GetThemeColor(nIndex);
}

TColor TfrmOption::GetThemeColor() const
{
    return ::GetThemeColor();
}

TColor TfrmOption::GetThemeTextColor() const
{
    return ::GetThemeTextColor();
}

TColor TfrmOption::GetThemeSelectedColor() const
{
    return ::GetThemeSelectedColor();
}

TColor TfrmOption::GetSystemColor(TColor Color) const
{
    return ::GetSystemColor(Color);
}

TColor TfrmOption::GetStyleColor(TStyleColor Color) const
{
    return ::GetStyleColor(Color);
}

bool TfrmOption::GenDarkmode() const
{
    // True for the program's own dark scheme only: under a custom style this is false, however
    // dark that style's colours are.
    return CurrentAppearanceScheme() == asOwnDark;
}

bool TfrmOption::IsCustomStyleActive() const
{
    return CurrentAppearanceScheme() == asCustomStyle;
}

// Exchanges the two buttons under Wine while keeping their outer edges and the gap. With OK at 100
// (width 80) and Cancel at 190 (width 90), OK moves to 190 + 90 - 80 = 200 and Cancel to 100, so
// the pair still spans 100 to 280.
void TfrmOption::SwapMacButtonLayout(QWidget *btOk, QWidget *btCancel)
{
    if (!btOk || !btCancel || !ShellServices().MainWindow().IsWine())
        return;
    // Kept because the next line overwrites the position that Cancel is to take.
    const int nOkLeft = btOk->x();
    btOk->move(btCancel->x() + btCancel->width() - btOk->width(), btOk->y());
    btCancel->move(nOkLeft, btCancel->y());
}

// ApplyForm reads its settings from GlobalOption, so the choices on the page are lent to it for
// one call and then withdrawn without being saved.
void TfrmOption::TempApply()
{
    TKqOption &o = GlobalOption();
    // Puts the four values back however ApplyForm ends.
    struct TRestore
    {
        TKqOption &Option;
        QString sFontName;
        qint32 nFontSize;
        qint32 nThemeColorIndex;
        QString sThemeName;
        ~TRestore()
        {
            Option.GenFormFontName = sFontName;
            Option.GenFormFontSize = nFontSize;
            Option.GenThemeColorIndex3 = nThemeColorIndex;
            Option.GenThemeName = sThemeName;
        }
    } restore { o, o.GenFormFontName, o.GenFormFontSize, o.GenThemeColorIndex3, o.GenThemeName };

    // The restore object above has copied the old values by now; these assignments must stay below
    // it.
    o.GenFormFontName = cmbGenFormFontName->Value();
    o.GenFormFontSize = seGenFormFontSize->value();
    o.GenThemeColorIndex3 = cbGenThemeColorIndex->currentIndex();
    o.GenThemeName = cmbGenThemes->currentText();
    // Only this dialog is restyled, and it keeps the previewed look after the options return to
    // their former values.
    ApplyForm(this);
}
