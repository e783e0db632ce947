/*
 * Fills the AI persona boxes, takes a choice back into the options and draws the entries. Each
 * entry carries the address of its persona as a number, and the code that needs the persona gets
 * it through PersonaOf, which checks that address against the current options list. A box filled
 * before the list changed can therefore still be drawn and used. Painting and size calculation
 * share AiPersonaEntryLayout, so the measured width fits what is drawn.
 */
#include "ui/components/AiPersonaPulldown.h"

#include "settings/KqOption.h"
#include "ui/components/GDIPlusHelper.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Holds the address of the entry's persona as a quintptr; the box does not own the persona.
constexpr int kPersonaRole = Qt::UserRole;

// The stored address may belong to a persona that has since been deleted, so it is only compared
// with the list and not dereferenced here. An entry without the data gives address 0 and thus
// null.
TAiPersona *PersonaOf(const QModelIndex &Index)
{
    auto *pPersona = reinterpret_cast<TAiPersona *>(Index.data(kPersonaRole).value<quintptr>());
    const auto &List = GlobalOption().AiPersonaList;
    // Only a persona still in the options' list is used.
    const bool bListed = std::any_of(List.begin(), List.end(), [pPersona](const auto &p) { return p.get() == pPersona; });
    return bListed ? pPersona : nullptr;
}

} // namespace

void InitializeAiPulldown(QComboBox *ComboBox)
{
    TKqOption &Options = GlobalOption();
    // When the box is hidden its old entries stay in it; they are cleared at the next filling.
    if (!Options.AiEnabled || Options.AiPersonaList.size() < 2) {
        ComboBox->hide();
        return;
    }
    ComboBox->show();
    // Clearing and adding change the current entry, and a connected change handler would take that
    // for a choice by the user and replace the chosen persona.
    const QSignalBlocker Quiet(ComboBox);
    ComboBox->clear();
    TAiPersona *pSelected = Options.AiSelectedPersona();
    for (const auto &pPersona : Options.AiPersonaList) {
        ComboBox->addItem(pPersona->Name, QVariant::fromValue(quintptr(pPersona.get())));
        if (pPersona.get() == pSelected)
            ComboBox->setCurrentIndex(ComboBox->count() - 1);
    }
    // Adding the first entry to an empty box selects it, so "none" has to be set explicitly.
    if (!pSelected)
        ComboBox->setCurrentIndex(-1);
}

// An index outside the box, such as the -1 of a box without a selection, gives null instead of
// reaching the model.
TAiPersona *AiPersonaOfEntry(const QComboBox *ComboBox, int nIndex)
{
    return nIndex < 0 || nIndex >= ComboBox->count() ? nullptr : PersonaOf(ComboBox->model()->index(nIndex, 0));
}

// With no selection, or an entry whose persona left the list, the chosen persona stays as it was.
void cmbAiSelectedPersonaChange(QComboBox *ComboBox)
{
    if (TAiPersona *pPersona = AiPersonaOfEntry(ComboBox, ComboBox->currentIndex()))
        GlobalOption().SetAiSelectedPersona(pPersona);
}

QString AiPersonaDetailText(const TAiPersona &Persona)
{
    QString sModel = Persona.Model;
    // Removes the 7 characters of "models/", so "models/abc" is shown as "abc (Google)". Other
    // services keep the model name unchanged.
    if (Persona.Service == QLatin1String("Google") && sModel.startsWith(QLatin1String("models/")))
        sModel.remove(0, 7);
    return sModel + QStringLiteral(" (") + Persona.Service + QLatin1Char(')');
}

TAiPersonaEntryLayout AiPersonaEntryLayout(const QRect &Rect, const QFont &Font, const QString &sName)
{
    TAiPersonaEntryLayout Layout;
    Layout.NameTopLeft = Rect.topLeft() + QPoint(2, 2);
    Layout.DetailFont = Font;
    // A font sized in pixels reports -1 as its point size and the other way round, so the size is
    // scaled in the unit the font uses. 10 points become 80 / 9 = 8.
    if (Font.pointSize() > 0)
        Layout.DetailFont.setPointSize(Font.pointSize() * 8 / 9);
    else if (Font.pixelSize() > 0)
        Layout.DetailFont.setPixelSize(Font.pixelSize() * 8 / 9);
    Layout.DetailFont.setItalic(true);
    // Measured in the name's own font, not the smaller detail font. With the left edge at 0 and an
    // advance of 60 the detail starts at 62.
    Layout.nDetailLeft = Rect.left() + QFontMetrics(Font).horizontalAdvance(sName + QStringLiteral("  ")) + 2;
    // QRect's bottom is the last row inside; the entry ends one row lower.
    Layout.nDetailBottom = Rect.top() + Rect.height() - 3;
    return Layout;
}

void TAiPersonaItemDelegate::paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    const bool bSelected = Option.state & QStyle::State_Selected;
    const QPalette &Palette = Option.palette;
    pPainter->save();
    pPainter->fillRect(Option.rect, Palette.brush(bSelected ? QPalette::Highlight : QPalette::Base));
    const QColor Text = Palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text);
    const QString sName = Index.data(Qt::DisplayRole).toString();
    const TAiPersonaEntryLayout Layout = AiPersonaEntryLayout(Option.rect, Option.font, sName);
    pPainter->setFont(Option.font);
    pPainter->setPen(Text);
    const QFontMetrics NameMetrics(Option.font);
    // drawText with a point takes the baseline, so the ascent is added to the top here, and the
    // descent is subtracted from the bottom for the detail below.
    pPainter->drawText(Layout.NameTopLeft + QPoint(0, NameMetrics.ascent()), sName);
    // An entry whose persona is gone shows its name alone.
    if (const TAiPersona *pPersona = PersonaOf(Index)) {
        pPainter->setFont(Layout.DetailFont);
        const bool bFocused = Option.state & QStyle::State_HasFocus;
        pPainter->setPen(bFocused ? Text : ColorToQColor(GlobalOption().SqlEditorCommentColor));
        const QFontMetrics DetailMetrics(Layout.DetailFont);
        pPainter->drawText(
            QPoint(Layout.nDetailLeft, Layout.nDetailBottom - DetailMetrics.descent()), AiPersonaDetailText(*pPersona));
    }
    pPainter->restore();
}

QSize TAiPersonaItemDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    const QString sName = Index.data(Qt::DisplayRole).toString();
    // An empty rectangle starts at 0, so nDetailLeft is directly the width used before the detail:
    // 62 plus a detail of 100 plus 4 gives 166. The 5 pixels added to the height are the 2 above
    // the name and the 3 below the detail.
    const TAiPersonaEntryLayout Layout = AiPersonaEntryLayout(QRect(), Option.font, sName);
    const TAiPersona *pPersona = PersonaOf(Index);
    const int nDetail = pPersona ? QFontMetrics(Layout.DetailFont).horizontalAdvance(AiPersonaDetailText(*pPersona)) : 0;
    return { Layout.nDetailLeft + nDetail + 4, QFontMetrics(Option.font).height() + 5 };
}
