/*
 * Shows index type numbers as names while the combo's items stay bare numbers. The delegate paints
 * the open list and paintEvent the closed box; both pass a row number through IndexTypeName, which
 * works only because each item's text equals its row.
 */
#include "ui/components/IndexTypeCombo.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

namespace {

class TIndexTypeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem Item = Option;
        initStyleOption(&Item, Index);
        // The style still draws the background and selection, but without the text, or the number
        // would show beneath the name.
        Item.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &Item, pPainter);
        pPainter->setPen(Item.palette.color(
            Item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        pPainter->drawText(Option.rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignVCenter,
            IndexTypeName(QString::number(Index.row())));
    }
};

} // namespace

QString IndexTypeName(const QString &sType)
{
    if (sType == QLatin1String("1"))
        return QStringLiteral("ユニークインデックス");
    if (sType == QLatin1String("2"))
        return QStringLiteral("ユニーク制約");
    return QString();
}

TIndexTypeCombo::TIndexTypeCombo(QWidget *pParent)
    : QComboBox(pParent)
{
    // The order matters, since the painting looks names up by row and not by item text.
    addItems({ QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2") });
    setItemDelegate(new TIndexTypeDelegate(this));
}

void TIndexTypeCombo::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    QStyleOptionComboBox Option;
    initStyleOption(&Option);
    // With no selection the index is -1, which has no name, so the box is drawn blank.
    Option.currentText = IndexTypeName(QString::number(currentIndex()));
    style()->drawComplexControl(QStyle::CC_ComboBox, &Option, &Painter, this);
    style()->drawControl(QStyle::CE_ComboBoxLabel, &Option, &Painter, this);
}
