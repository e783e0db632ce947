/*
 * Gives the menu bar, its submenus at every depth and two pop-up menus one shared style object.
 * The style holds a callback instead of colours, and the callback builds the look from the theme
 * and options in force when it is called. The bar's background is a separate matter: it comes from
 * the palette, which is rewritten only when the theme colour differs from the last one applied.
 */
#include "shell/frmSqlEx.h"

#include "core/Colors.h"
#include "settings/KqOption.h"
#include "settings/ui/AppearanceRules.h"
#include "shell/MenuDrawStyle.h"
#include "ui/components/DarkMode.h"
#include "ui/components/GDIPlusHelper.h"

#include <QMenu>
#include <QMenuBar>

// The menus drawn in the theme's colours and the form font.

TMenuLook TfrmSqlEx::MenuLook() const
{
    const TKqOption &Options = GlobalOption();
    TMenuLook Look;
    Look.Theme = ColorToQColor(GetThemeColor());
    Look.Selected = ColorToQColor(GetThemeSelectedColor());
    Look.Text = ColorToQColor(GetThemeTextColor());
    Look.GrayText = ColorToQColor(GetSystemColor(clGrayText));
    Look.BtnHighlight = ColorToQColor(GetSystemColor(clBtnHighlight));
    Look.StyleWindow = ColorToQColor(GetSystemColor(clWindow));
    Look.bCustomStyle = !IsSystemStyleActive();
    Look.Font = font();
    if (!Options.GenFormFontName.isEmpty())
        Look.Font.setFamily(Options.GenFormFontName);
    // A size of 0 or less keeps the window font's own size. The scaled size is held at 1 or more,
    // as Qt refuses point sizes below that.
    if (Options.GenFormFontSize > 0)
        Look.Font.setPointSize(std::max(1, ScaledFontSize(Options.GenFormFontSize, 0)));
    Look.nFontHeight = QFontMetrics(font()).height();
    Look.nPixelsPerInch = m_nCurrentPixelsPerInch;
    Look.bHideCues = !style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this);
    return Look;
}

TMenuDrawStyle *TfrmSqlEx::MenuDrawStyle()
{
    // A child of this window: it goes after the menus made before it.
    if (!m_MenuDrawStyle) {
        // Made on first use. QWidget::setStyle does not take ownership, so this parent is what
        // deletes the style.
        m_MenuDrawStyle = new TMenuDrawStyle([this] { return MenuLook(); });
        m_MenuDrawStyle->setParent(this);
    }
    return m_MenuDrawStyle;
}

void TfrmSqlEx::SettingMenuOwnerDraw(QMenuBar *pMenu)
{
    if (!pMenu)
        return;
    pMenu->setStyle(MenuDrawStyle());
    // In Qt a widget's style does not pass to its children, so each submenu has to be given it
    // too.
    for (QAction *pItem : pMenu->actions())
        if (QMenu *pSub = pItem->menu()) {
            pSub->setStyle(MenuDrawStyle());
            SettingMenuItemOwnerDraw(pSub);
        }
    ChangeMenuBrush();
}

void TfrmSqlEx::SettingPopMenuOwnerDraw(QMenu *pMenu)
{
    if (!pMenu)
        return;
    pMenu->setStyle(MenuDrawStyle());
    SettingMenuItemOwnerDraw(pMenu);
    ChangeMenuBrush();
}

void TfrmSqlEx::SettingMenuItemOwnerDraw(QMenu *pMenu)
{
    // Actions without a menu end the recursion. A submenu added later stays unstyled until this
    // runs again.
    for (QAction *pItem : pMenu->actions())
        if (QMenu *pSub = pItem->menu()) {
            pSub->setStyle(MenuDrawStyle());
            SettingMenuItemOwnerDraw(pSub);
        }
}

void TfrmSqlEx::ChangeMenuBrush()
{
    const QColor Theme = ColorToQColor(GetThemeColor());
    // MarkMenusOwnerDraw can get here three times in a row; after a colour change only the first
    // call repaints.
    if (m_MenuBgColor == Theme)
        return;
    m_MenuBgColor = Theme;
    QMenuBar *pBar = menuBar();
    QPalette Palette = pBar->palette();
    Palette.setColor(QPalette::Window, Theme);
    Palette.setColor(QPalette::Button, Theme);
    pBar->setPalette(Palette);
    pBar->setAutoFillBackground(true);
    RepaintMainMenu();
}

void TfrmSqlEx::RepaintMainMenu()
{
    menuBar()->repaint();
}

void TfrmSqlEx::MarkMenusOwnerDraw()
{
    SettingMenuOwnerDraw(menuBar());
    SettingPopMenuOwnerDraw(popmenuTab);
    SettingPopMenuOwnerDraw(popmenuAiSelectedPersona);
}
