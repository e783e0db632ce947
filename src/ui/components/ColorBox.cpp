/*
 * Fills a combo box with named colours, each item holding its TColor as item data and a swatch
 * icon drawn from it. The style flags decide which groups Populate lists, and changing the style
 * rebuilds the list. With cbCustomColor, item 0 is the custom entry, and searching, activation and
 * the remembered index all rely on that position. Picking that entry runs ColorDialog: an accepted
 * colour recolours item 0, while a cancelled dialog returns to the item remembered in
 * m_nLastIndex.
 */
#include "ui/components/ColorBox.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {

struct TNamedColor
{
    TColor Color;
    const char *szName;
    const char *szPrettyName;
};

constexpr TNamedColor kStandard[] = {
    { clBlack, "clBlack", "Black" },   { clMaroon, "clMaroon", "Maroon" }, { clGreen, "clGreen", "Green" },
    { clOlive, "clOlive", "Olive" },   { clNavy, "clNavy", "Navy" },       { clPurple, "clPurple", "Purple" },
    { clTeal, "clTeal", "Teal" },      { clGray, "clGray", "Gray" },       { clSilver, "clSilver", "Silver" },
    { clRed, "clRed", "Red" },         { clLime, "clLime", "Lime" },       { clYellow, "clYellow", "Yellow" },
    { clBlue, "clBlue", "Blue" },      { clFuchsia, "clFuchsia", "Fuchsia" }, { clAqua, "clAqua", "Aqua" },
    { clWhite, "clWhite", "White" },
};
constexpr TNamedColor kExtended[] = {
    { clMoneyGreen, "clMoneyGreen", "Money Green" },
    { clSkyBlue, "clSkyBlue", "Sky Blue" },
    { clCream, "clCream", "Cream" },
    { clMedGray, "clMedGray", "Medium Gray" },
};

QIcon Swatch(TColor color, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // One less than the pixmap each way, because drawRect with a one-pixel pen covers one pixel
    // more than the rectangle's size: 21 by 11 here fills a 22 by 12 icon.
    const QRect r(0, 0, size.width() - 1, size.height() - 1);
    if (color == clNone || color == clDefault) {
        painter.fillRect(r, Qt::white);
        painter.setPen(Qt::gray);
        painter.drawLine(r.bottomLeft(), r.topRight());
    } else {
        const TColor rgb = ColorToRGB(color);
        painter.fillRect(r, QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    }
    painter.setPen(Qt::black);
    painter.drawRect(r);
    return QIcon(pixmap);
}

} // namespace

TColorBox::TColorBox(QWidget *pParent, unsigned nStyle)
    : QComboBox(pParent)
    , m_nStyle(nStyle)
{
    // Must precede Populate, which draws each swatch at the current icon size.
    setIconSize(QSize(22, 12));
    ColorDialog = [this](TColor initial) -> std::optional<TColor> {
        const TColor rgb = ColorToRGB(initial);
        const QColor chosen = QColorDialog::getColor(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)), this);
        if (!chosen.isValid())
            return std::nullopt;
        return RGBColor(chosen.red(), chosen.green(), chosen.blue());
    };
    // Qt emits activated only for a choice made by the user, so selecting item 0 from code does
    // not open the dialog.
    connect(this, qOverload<int>(&QComboBox::activated), this, &TColorBox::OnActivated);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int nIndex) {
        // Skips the custom entry, so that while the dialog is open m_nLastIndex still holds the
        // item to go back to on cancel.
        if (nIndex != 0 || !(m_nStyle & cbCustomColor))
            m_nLastIndex = nIndex;
    });
    Populate();
}

void TColorBox::SetStyle(unsigned nStyle)
{
    // Selected() also gives clBlack when nothing is selected. Without this flag a style change
    // would turn an empty selection into black.
    const bool bHadSelection = currentIndex() >= 0;
    const TColor selected = Selected();
    m_nStyle = nStyle;
    Populate();
    if (bHadSelection)
        SetSelected(selected);
}

void TColorBox::Populate()
{
    clear();
    const bool bPretty = m_nStyle & cbPrettyNames;
    const auto add = [this, bPretty](const TNamedColor &named) {
        AddItem(QString::fromLatin1(bPretty ? named.szPrettyName : named.szName), named.Color);
    };
    // Has to be added first, since the other methods take item 0 for the custom entry.
    if (m_nStyle & cbCustomColor)
        AddItem(bPretty ? QStringLiteral("Custom...") : QStringLiteral("clCustom"), clBlack);
    if (m_nStyle & cbStandardColors) {
        for (const TNamedColor &named : kStandard)
            add(named);
    }
    if (m_nStyle & cbExtendedColors) {
        for (const TNamedColor &named : kExtended)
            add(named);
    }
    if (m_nStyle & cbIncludeNone)
        add({ clNone, "clNone", "None" });
    if (m_nStyle & cbIncludeDefault)
        add({ clDefault, "clDefault", "Default" });
    // Qt makes the first item added to an empty combo box current, so the selection is cleared
    // once the list is complete.
    setCurrentIndex(-1);
    m_nLastIndex = -1;
}

TColor TColorBox::Selected() const
{
    return currentIndex() < 0 ? clBlack : ItemColor(currentIndex());
}

void TColorBox::SetSelected(TColor color)
{
    // The search passes over the custom entry so that a named item wins: clBlack selects "Black",
    // not item 0, which also starts out as clBlack.
    const int nFirst = (m_nStyle & cbCustomColor) ? 1 : 0;
    for (int i = nFirst; i < count(); ++i) {
        if (ItemColor(i) == color) {
            setCurrentIndex(i);
            return;
        }
    }
    if (m_nStyle & cbCustomColor) {
        SetItemColor(0, color);
        setCurrentIndex(0);
        // Set by hand because the currentIndexChanged handler ignores item 0. A later cancel then
        // stays on the custom colour.
        m_nLastIndex = 0;
    } else {
        setCurrentIndex(-1);
    }
}

int TColorBox::AddItem(const QString &sCaption, TColor color)
{
    InsertItem(count(), sCaption, color);
    return count() - 1;
}

void TColorBox::InsertItem(int nIndex, const QString &sCaption, TColor color)
{
    insertItem(nIndex, Swatch(color, iconSize()), sCaption, QVariant::fromValue<qint32>(color));
}

TColor TColorBox::ItemColor(int nIndex) const
{
    return itemData(nIndex).value<qint32>();
}

int TColorBox::IndexOfCaption(const QString &sCaption) const
{
    // The match is against the displayed caption, so "clRed" is found only without cbPrettyNames
    // and "Red" only with it; -1 means no match.
    return findText(sCaption, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TColorBox::SetItemColor(int nIndex, TColor color)
{
    setItemData(nIndex, QVariant::fromValue<qint32>(color));
    setItemIcon(nIndex, Swatch(color, iconSize()));
}

void TColorBox::OnActivated(int nIndex)
{
    if (nIndex != 0 || !(m_nStyle & cbCustomColor) || !ColorDialog)
        return;
    const std::optional<TColor> chosen = ColorDialog(ItemColor(0));
    if (chosen) {
        SetItemColor(0, *chosen);
        m_nLastIndex = 0;
    } else {
        // With item 5 selected before, choosing the custom entry and cancelling returns to 5; with
        // nothing selected before, it returns to -1.
        setCurrentIndex(m_nLastIndex);
    }
}
