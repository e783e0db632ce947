/*
 * Lists the font families that pass two feature filters and paints each row through a private
 * delegate. A changed filter goes through RebuildList, which refills the rows and ends in
 * SelectValue. The stored m_sValue leads and the selected row is derived from it, so a rebuild
 * does not lose the chosen name. The opposite path starts with a pick by the user: activated calls
 * Change, which stores the row's text and then fires OnChange.
 */
#include "ui/components/FontNameComboBox.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

constexpr int ItemHeight = 16;
constexpr int TextIndent = 20;

class TFontNameDelegate : public QStyledItemDelegate
{
public:
    explicit TFontNameDelegate(TFontNameComboBox *combo)
        : QStyledItemDelegate(combo)
        , m_pCombo(combo)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool bSelected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        painter->save();
        painter->fillRect(option.rect, pal.color(bSelected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(pal.color(bSelected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(m_pCombo->font());
        // The mark is drawn in the window text colour on selected rows too; only the name switches
        // to the highlighted text colour.
        const QImage mark = TFontNameComboBox::TrueTypeMark(pal.color(QPalette::WindowText));
        const bool bTrueType = index.data(TFontNameComboBox::TrueTypeRole).toBool();
        TFontNameComboBox::DrawCell(painter, option.rect, bTrueType ? &mark : nullptr, index.data().toString(),
                                    m_pCombo->TextFontFace());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // DrawCell starts the name TextIndent pixels in, so the width grows by as much. The fixed
        // height equals that of the 16 pixel mark, whatever face the name uses.
        return { QStyledItemDelegate::sizeHint(option, index).width() + TextIndent, ItemHeight };
    }

private:
    TFontNameComboBox *m_pCombo;
};

} // namespace

TFontNameComboBox::TFontNameComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new TFontNameDelegate(this));
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so SetValue and a
    // rebuild do not end in OnChange.
    connect(this, &QComboBox::activated, this, [this] { Change(); });
    RebuildList();
}

void TFontNameComboBox::SetCollectFilters(TFontNameFeatures Value)
{
    if (m_CollectFilters == Value)
        return;
    m_CollectFilters = Value;
    RebuildList();
}

void TFontNameComboBox::SetExclusiveFilters(TFontNameFeatures Value)
{
    if (m_ExclusiveFilters == Value)
        return;
    m_ExclusiveFilters = Value;
    RebuildList();
}

void TFontNameComboBox::SetUsingNoSelect(bool Value)
{
    if (m_bUsingNoSelect == Value)
        return;
    m_bUsingNoSelect = Value;
    RebuildList();
}

void TFontNameComboBox::SetValue(const QString &Value)
{
    if (m_sValue == Value)
        return;
    m_sValue = Value;
    SelectValue();
}

void TFontNameComboBox::SetTextFontFace(bool Value)
{
    if (m_bTextFontFace == Value)
        return;
    m_bTextFontFace = Value;
    update();
}

void TFontNameComboBox::RebuildList()
{
    if (m_bUpdatingList)
        return;
    m_bUpdatingList = true;
    const QList<TFontNameEntry> entries = ListupFont(m_CollectFilters, m_ExclusiveFilters);
    {
        // Emptying and filling the box moves the current index several times. The blocker hides
        // these passing states from listeners, and its scope ends before SelectValue sets up one
        // of its own.
        const QSignalBlocker blocker(this);
        clear();
        // The empty entry must come first, as SelectValue takes index 0 for an empty value.
        if (m_bUsingNoSelect)
            addItem(QString());
        for (const TFontNameEntry &entry : entries) {
            addItem(entry.Name);
            // The row is counted from the end because the empty entry, if present, shifts the font
            // rows by one.
            setItemData(count() - 1, entry.TrueType, TrueTypeRole);
        }
    }
    SelectValue();
    m_bUpdatingList = false;
}

void TFontNameComboBox::SelectValue()
{
    const QSignalBlocker blocker(this);
    if (!m_bUsingNoSelect || !m_sValue.isEmpty()) {
        // The whole name must match, case included: "arial" does not find "Arial". A miss gives
        // index -1, which leaves no row selected and lets the placeholder show.
        setCurrentIndex(findText(m_sValue, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        // A font missing from the list still shows its name.
        setPlaceholderText(m_sValue);
    } else if (count() > 0) {
        setCurrentIndex(0);
    }
}

void TFontNameComboBox::Change()
{
    if (m_bUpdatingList)
        return;
    // The value is stored before the callback, so OnChange already reads the new one from Value().
    m_sValue = currentText();
    if (OnChange)
        OnChange(this);
}

QImage TFontNameComboBox::TrueTypeMark(const QColor &WindowText)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // The background stays transparent, as its bottom-left pixel says.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Draws the same T-shaped figure at an offset. The grey copy comes first because the second, 4
    // pixels right and down, must cover it where they cross. The furthest points, x 9 and y 11,
    // then land on 13 and 15, still inside the 16 pixels.
    auto strokes = [&painter](const QColor &color, int dx, int dy) {
        painter.setPen(color);
        const QPoint t[] = { { 2, 4 }, { 2, 2 }, { 9, 2 }, { 9, 5 } };
        QPolygon top;
        for (const QPoint &p : t)
            top << p + QPoint(dx, dy);
        painter.drawPolyline(top);
        painter.drawLine(QPoint(5, 2) + QPoint(dx, dy), QPoint(5, 11) + QPoint(dx, dy));
        painter.drawLine(QPoint(6, 2) + QPoint(dx, dy), QPoint(6, 11) + QPoint(dx, dy));
        painter.drawLine(QPoint(3, 10) + QPoint(dx, dy), QPoint(9, 10) + QPoint(dx, dy));
        painter.drawPoint(QPoint(3, 3) + QPoint(dx, dy));
        painter.drawPoint(QPoint(8, 3) + QPoint(dx, dy));
    };
    strokes(Qt::gray, 0, 0);
    strokes(WindowText, 4, 4);
    return image;
}

void TFontNameComboBox::DrawCell(QPainter *Canvas, const QRect &Rect, const QImage *Bitmap,
                                 const QString &sFontName, bool bTextFontFace)
{
    if (!Canvas)
        return;
    // Centres the mark in the row: a 20 pixel row puts it 2 pixels down. Starting 2 pixels in and
    // 16 wide, it ends 2 pixels short of the name.
    if (Bitmap)
        Canvas->drawImage(Rect.left() + 2, Rect.top() + (Rect.height() - Bitmap->height()) / 2, *Bitmap);
    if (sFontName.isEmpty())
        return;
    const QRect textRect = Rect.adjusted(TextIndent, 0, 0, 0);
    Canvas->save();
    if (bTextFontFace) {
        QFont font = Canvas->font();
        // Only the family changes, so the name keeps the size and style already set on the
        // painter.
        font.setFamily(sFontName);
        Canvas->setFont(font);
    }
    Canvas->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, sFontName);
    Canvas->restore();
}
