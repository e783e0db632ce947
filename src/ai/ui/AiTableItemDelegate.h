#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class TCodeAssistImageList;
class TTableInfo;

// Rows of the AI table pickers: a schema row is its name; an entity row (no
// picture, a comment) its name and the comment; a table row is the
// code-assist picture of its kind (2 table, 3 view, 4 synonym or system
// table), the full name, the kind label and the comment in the SQL editor's
// comment style (its colour unless the row is selected).
class TAiTableItemDelegate : public QStyledItemDelegate
{
public:
    // Item roles beside the display text (the full or schema name).
    static constexpr int kPictureRole = Qt::UserRole + 1; // picture index; none on a schema row
    static constexpr int kKindRole = Qt::UserRole + 2; // kind label
    static constexpr int kCommentRole = Qt::UserRole + 3;

    explicit TAiTableItemDelegate(QObject *pParent, TCodeAssistImageList *pImages = nullptr);

    // 3 view or materialized view, 4 synonym or system table, 2 table.
    static int PictureIndex(const TTableInfo &Info);

    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

private:
    // From the image list when it has the picture, else a picture of the style.
    QPixmap Picture(int nIndex, int nSize) const;

    QPointer<TCodeAssistImageList> m_Images;
};
