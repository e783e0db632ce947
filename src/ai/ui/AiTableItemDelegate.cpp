/*
 * Draws the rows of a table list from item data roles. PictureIndex() yields the number a model
 * stores under kPictureRole, and paint() hands it to Picture() to get the pixmap. sizeHint() sets
 * the row height from the font, and paint() derives the picture size and the text offsets from
 * that height.
 */
#include "ai/ui/AiTableItemDelegate.h"

#include "db/connection/TableList.h"
#include "sql/editor/CodeAssistImageList.h"
#include "ui/components/ControlRoutines.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

TAiTableItemDelegate::TAiTableItemDelegate(QObject *pParent, TCodeAssistImageList *pImages)
    : QStyledItemDelegate(pParent)
    , m_Images(pImages)
{
}

int TAiTableItemDelegate::PictureIndex(const TTableInfo &Info)
{
    // Views are tested first, so an entry that is both a view and a system object gets 3, not 4.
    if (Info.IsView() || Info.IsMaterializedView())
        return 3;
    if (Info.IsSynonym() || Info.IsSystem())
        return 4;
    return 2;
}

QPixmap TAiTableItemDelegate::Picture(int nIndex, int nSize) const
{
    // The list is held by QPointer, so one deleted elsewhere reads as null and the style's icons
    // step in.
    if (m_Images && nIndex < m_Images->Count())
        return m_Images->Image(nIndex);
    const QStyle::StandardPixmap kind = nIndex == 3 ? QStyle::SP_FileDialogContentsView
        : nIndex == 4                               ? QStyle::SP_FileLinkIcon
                                                    : QStyle::SP_FileDialogDetailedView;
    return QApplication::style()->standardIcon(kind).pixmap(nSize, nSize);
}

QSize TAiTableItemDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    // Fixed row height: the picture is as high as the text.
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    // A font 20 pixels high gives a row of 22; one of 14 gives the minimum of 18.
    size.setHeight(qMax(18, Option.fontMetrics.height() + 2));
    return size;
}

void TAiTableItemDelegate::paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    const bool bSelected = Option.state & QStyle::State_Selected;
    const QPalette &palette = Option.palette;
    pPainter->save();
    pPainter->fillRect(Option.rect, bSelected ? palette.highlight() : palette.base());
    pPainter->setPen(bSelected ? palette.highlightedText().color() : palette.text().color());
    const QRect rect = Option.rect;
    const QString sName = Index.data(Qt::DisplayRole).toString();
    const QVariant picture = Index.data(kPictureRole);
    // Validity decides, not the value: a stored 0 would still count as a picture.
    if (!picture.isValid()) {
        pPainter->drawText(rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, sName);
        // An entity row: its logical name follows without a picture.
        if (const QVariant comment = Index.data(kCommentRole); comment.isValid()) {
            // The width of "AA" is the gap after the name, so it grows with the font.
            const int nNoteLeft = rect.left() + 1 + Option.fontMetrics.horizontalAdvance(sName + QStringLiteral("AA"));
            UseCommentStyle(*pPainter, Option.font, bSelected);
            pPainter->drawText(QRect(nNoteLeft, rect.top(), qMax(0, rect.right() - nNoteLeft), rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, comment.toString());
        }
        pPainter->restore();
        return;
    }
    // In a row 22 high the picture is 20 pixels square and the name starts 23 pixels from the left
    // edge.
    const int nSize = rect.height() - 2;
    pPainter->drawPixmap(QRect(rect.left() + 1, rect.top() + 1, nSize, nSize), Picture(picture.toInt(), nSize));
    const int nNameLeft = rect.left() + 1 + rect.height();
    pPainter->drawText(
        QRect(nNameLeft, rect.top(), rect.right() - nNameLeft, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, sName);
    const int nNoteLeft = nNameLeft + Option.fontMetrics.horizontalAdvance(sName + QStringLiteral("AA"));
    UseCommentStyle(*pPainter, Option.font, bSelected);
    pPainter->drawText(QRect(nNoteLeft, rect.top(), qMax(0, rect.right() - nNoteLeft), rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter, Index.data(kKindRole).toString() + Index.data(kCommentRole).toString());
    pPainter->restore();
}
