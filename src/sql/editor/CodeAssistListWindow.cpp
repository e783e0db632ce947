/*
 * Builds and lays out a popup that never takes the focus: a list on top and, below it, a panel
 * with a label and a sizing grip. The model's strings supply the row count and tooltips, while
 * painting goes through the delegate to a callback that receives only the painter, row number,
 * rectangle and selected flag. A change of window size or panel height runs through the same
 * layout routine.
 */
#include "sql/editor/CodeAssistListWindow.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

void TCodeAssistListModel::SetStrings(const QStringList &ssStrings)
{
    // The reset also makes an attached view drop its current row, so a selection has to be set
    // again after each refill.
    beginResetModel();
    m_ssStrings = ssStrings;
    endResetModel();
}

int TCodeAssistListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_ssStrings.size());
}

QVariant TCodeAssistListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ssStrings.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_ssStrings.at(index.row());
    return {};
}

TCodeAssistItemDelegate::TCodeAssistItemDelegate(DrawFn fnDraw, QObject *pParent)
    : QStyledItemDelegate(pParent)
    , m_fnDraw(std::move(fnDraw))
{
}

void TCodeAssistItemDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base class paint is not called, so background, text and selection mark are all up to the
    // callback.
    m_fnDraw(painter, index.row(), option.rect, option.state & QStyle::State_Selected);
}

QSize TCodeAssistItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The width is only nominal, because the list view stretches its rows to the viewport; the
    // height is what counts.
    return QSize(1, m_nItemHeight);
}

TCodeAssistListBox::TCodeAssistListBox(QWidget *pParent)
    : QListView(pParent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setViewportMargins(1, 1, 1, 1);
    setFocusPolicy(Qt::ClickFocus);
}

int TCodeAssistListBox::ItemIndex() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TCodeAssistListBox::SetItemIndex(int nIndex)
{
    // An index out of range, or any index on an empty list, clears the current row, and ItemIndex
    // then returns -1.
    if (!model() || nIndex < 0 || nIndex >= model()->rowCount()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = model()->index(nIndex, 0);
    setCurrentIndex(index);
    scrollTo(index);
}

int TCodeAssistListBox::Count() const
{
    return model() ? model()->rowCount() : 0;
}

TCodeAssistGrip::TCodeAssistGrip(QWidget *pParent)
    : QWidget(pParent)
{
    setCursor(Qt::SizeFDiagCursor);
}

void TCodeAssistGrip::SetColors(const QColor &background, int nLineStep)
{
    m_Background = background;
    // paintEvent advances its loop by this step, so a zero would keep it from ending.
    m_nLineStep = qMax(1, nLineStep);
    update();
}

void TCodeAssistGrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_Background);
    painter.setPen(QColor(187, 187, 187));
    const int w = width();
    const int h = height();
    // Each line runs from the right edge to the bottom edge. At 16 by 16 with step 4 they start at
    // heights 0, 4, 8 and 12, parallel and shorter towards the bottom right corner.
    for (int i = 0; i < qMax(w, h); i += m_nLineStep)
        painter.drawLine(w, i, i, h);
}

TCodeAssistListWindow::TCodeAssistListWindow(TCodeAssistItemDelegate::DrawFn fnDraw, QWidget *pParent)
    : QWidget(pParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_ListBox(new TCodeAssistListBox(this))
    , m_Model(new TCodeAssistListModel(this))
    , m_Delegate(new TCodeAssistItemDelegate(std::move(fnDraw), this))
    , m_Panel(new QWidget(this))
    , m_Label(new QLabel(m_Panel))
    , m_Grip(new TCodeAssistGrip(m_Panel))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    m_ListBox->setModel(m_Model);
    m_ListBox->setItemDelegate(m_Delegate);
    m_Panel->setAutoFillBackground(true);
    m_Label->move(1, 1);
}

void TCodeAssistListWindow::SetPanelHeight(int nHeight)
{
    m_nPanelHeight = qMax(1, nHeight);
    LayOut();
}

void TCodeAssistListWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayOut();
    // Sent after the layout, so receivers find the list and panel already in place.
    emit Resized();
}

void TCodeAssistListWindow::LayOut()
{
    const int w = width();
    const int h = height();
    // With height 200 and panel 16 the list gets 184 pixels and the panel starts at 184. In a
    // window lower than the panel the list shrinks to nothing and the panel stays at the top.
    m_ListBox->setGeometry(0, 0, w, qMax(0, h - m_nPanelHeight));
    m_Panel->setGeometry(0, qMax(0, h - m_nPanelHeight), w, m_nPanelHeight);
    m_Grip->setGeometry(w - m_nPanelHeight, 0, m_nPanelHeight, m_nPanelHeight);
    m_Label->resize(qMax(0, w - m_nPanelHeight - 2), qMax(0, m_nPanelHeight - 1));
}
