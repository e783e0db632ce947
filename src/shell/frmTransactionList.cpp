/*
 * Shows the connections in a frameless window and starts, commits or rolls back their
 * transactions. Rows store just the database name, and LineConnection looks the connection up
 * again whenever painting, button state or an action needs it. The delegate paints the pictures on
 * each line, while one set of three real buttons follows the mouse from eventFilter through
 * HoverLine and PlaceButtons. A click or double click ends in RunAction, which holds m_bBusy so
 * that losing the focus does not close the window, calls the main window, and then swaps this
 * window for a new one.
 */
#include "shell/frmTransactionList.h"

#include "core/Colors.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "shell/SqlExConnections.h"
#include "shell/TransactionList.h"
#include "shell/frmSqlEx.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/PictureLoader.h"

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kButtonSize = 22;
constexpr int kDatabaseNameRole = Qt::UserRole;

// Packs red into the lowest byte and blue into the third, so QColor(30, 140, 60) becomes 0x3C8C1E.
TColor ToTColor(const QColor &Color)
{
    return TColor(Color.red() | (Color.green() << 8) | (Color.blue() << 16));
}

// A button picture of the set, the first state of a two-state strip; none
// when the set has no such picture.
QImage SetPicture(TfrmSqlEx &Main, const char *pItem)
{
    TPictureLoader *pLoader = Main.PictureLoader();
    // A missing or disabled loader gives a null image, as does an unknown picture name below. The
    // constructor then falls back to DrawnPicture.
    const TPictureLoader::TModule *pModule =
        pLoader && pLoader->Enabled() ? pLoader->GetModule(QStringLiteral("frmSqlEx")) : nullptr;
    if (!pModule)
        return {};
    const auto it = pModule->find(QString::fromLatin1(pItem));
    if (it == pModule->end())
        return {};
    const QImage &Image = it->second;
    // A 32x16 strip is taken as two states and yields its left 16x16 half, while a 16x16 picture
    // is returned whole.
    return Image.width() >= 2 * Image.height() ? Image.copy(0, 0, Image.width() / 2, Image.height()) : Image;
}

// Without a picture set: a plain mark in the button's colour.
QImage DrawnPicture(const QString &sMark, const QColor &Color)
{
    QImage Image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared. Transparency lets the line's tint
    // show around the mark.
    Image.fill(Qt::transparent);
    QPainter Painter(&Image);
    QFont Font = QApplication::font();
    Font.setPixelSize(14);
    Font.setBold(true);
    Painter.setFont(Font);
    Painter.setPen(Color);
    Painter.drawText(Image.rect(), Qt::AlignCenter, sMark);
    return Image;
}

// Draws one connection line: the tinted background of a transaction, the
// pictures of the button columns, the name, the in-transaction text and
// the connection's colour mark.
class TTransactionLineDelegate : public QStyledItemDelegate
{
public:
    TTransactionLineDelegate(TfrmTransactionList &List)
        : QStyledItemDelegate(&List)
        , m_List(List)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const override
    {
        return { Option.rect.width(), m_List.LineHeight() };
    }

    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const QPalette &Palette = m_List.ltConnection->palette();
        // Looked up on every paint, so the line shows the present transaction state. A connection
        // that is gone gives null and is drawn as not in a transaction.
        TKqExConnection *pConnection = m_List.LineConnection(Index.row());
        const bool bInTransaction = pConnection && pConnection->InTransaction();
        const QColor Window = Palette.color(QPalette::Base);
        const QColor Back = bInTransaction
            ? ColorToQColor(BlendColor(ToTColor(Window), ToTColor(Palette.color(QPalette::Highlight)), 30))
            : Window;
        const QRect &Rect = Option.rect;
        pPainter->save();
        pPainter->fillRect(Rect, Back);
        const auto drawPicture = [&](const QImage &Image, const QToolButton *pButton) {
            if (Image.isNull())
                return;
            // The column comes from the real button's x even while that button is hidden, and just
            // the vertical position comes from the line. PlaceButtons therefore has to run before
            // the pictures can stand in their columns.
            const int nX = pButton->x() + (pButton->width() - Image.width()) / 2;
            pPainter->drawImage(nX, Rect.top() + (Rect.height() - Image.height()) / 2, Image);
        };
        if (bInTransaction) {
            drawPicture(m_List.CommitImage(), m_List.btTransCommit);
            drawPicture(m_List.RollbackImage(), m_List.btTransRollback);
        } else {
            drawPicture(m_List.StartImage(), m_List.btTransStart);
        }
        const int nPpi = m_List.logicalDpiX();
        const QString sName = Index.data(kDatabaseNameRole).toString();
        pPainter->setFont(Option.font);
        pPainter->setPen(Palette.color(QPalette::Text));
        // QRect::right() is the last pixel inside the rectangle, hence the + 1. At 96 DPI the gap
        // after the rollback column is 96 / 16 = 6 pixels.
        const int nTextLeft = m_List.btTransRollback->geometry().right() + 1 + nPpi / 16;
        const QRect TextRect(nTextLeft, Rect.top(), Rect.right() - nTextLeft, Rect.height());
        pPainter->drawText(TextRect, Qt::AlignLeft | Qt::AlignVCenter, sName);
        if (bInTransaction) {
            // The name and two spaces are measured as one string, so the in-transaction text
            // starts right behind the drawn name.
            const int nSuffixLeft = nTextLeft + Option.fontMetrics.horizontalAdvance(sName + QStringLiteral("  "));
            pPainter->setPen(ColorToQColor(GlobalOption().SqlEditorCommentColor));
            // A long name can push the start past the right edge. The lower bound of 0 keeps the
            // width from going negative.
            pPainter->drawText(QRect(nSuffixLeft, Rect.top(), std::max(0, Rect.right() - nSuffixLeft), Rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, kInTransactionText);
        }
        // clNone, clDefault and 0 all count as no colour, and such a line gets no bar.
        if (pConnection && pConnection->Color() != clNone && pConnection->Color() != clDefault
            && pConnection->Color() != 0) {
            // At 96 DPI the bar is 4 pixels wide, and one pixel of the base colour separates it
            // from the tinted background. The lower bound keeps it visible at a very low DPI.
            const int nBar = std::max(1, nPpi / 24);
            pPainter->fillRect(QRect(Rect.left(), Rect.top(), nBar, Rect.height()), ColorToQColor(pConnection->Color()));
            pPainter->fillRect(QRect(Rect.left() + nBar, Rect.top(), 1, Rect.height()), Window);
        }
        pPainter->restore();
    }

private:
    TfrmTransactionList &m_List;
};

} // namespace

// Builds the list first and the buttons second, because the buttons are children of the list's
// viewport. FormActivate comes last since it measures and places them.
TfrmTransactionList::TfrmTransactionList(TfrmSqlEx &Main)
    : QWidget(&Main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_Main(Main)
{
    setObjectName(QStringLiteral("frmTransactionList"));
    setWindowTitle(QStringLiteral("トランザクションの管理"));
    // Qt deletes the window through a deferred delete after close(), so a method that calls
    // close() can still return normally.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    ltConnection = new QListWidget(this);
    ltConnection->setObjectName(QStringLiteral("ltConnection"));
    ltConnection->setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a mouse button is held, and the buttons
    // would not follow a plain hover.
    ltConnection->setMouseTracking(true);
    ltConnection->setUniformItemSizes(true);
    ltConnection->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    ltConnection->setItemDelegate(new TTransactionLineDelegate(*this));
    // Mouse events of an item view go to its viewport and not to the list widget, so the filter
    // has to sit there.
    ltConnection->viewport()->installEventFilter(this);
    pLayout->addWidget(ltConnection);

    // Makes one button and also stores its picture in Image, so the delegate paints the same
    // picture on the other lines. With the viewport as parent, the button shares the coordinates
    // of visualItemRect.
    const auto button = [this](const char *pName, const QString &sHint, QImage &Image, const char *pPicture,
                            const QString &sMark, const QColor &Color) {
        auto *pButton = new QToolButton(ltConnection->viewport());
        pButton->setObjectName(QString::fromLatin1(pName));
        pButton->setToolTip(sHint);
        pButton->setAutoRaise(true);
        // Clicking a button leaves the keyboard focus on the list.
        pButton->setFocusPolicy(Qt::NoFocus);
        Image = SetPicture(m_Main, pPicture);
        if (Image.isNull())
            Image = DrawnPicture(sMark, Color);
        pButton->setIcon(QPixmap::fromImage(Image));
        pButton->setFixedSize(kButtonSize, kButtonSize);
        pButton->hide();
        return pButton;
    };
    btTransStart = button("btTransStart", QStringLiteral("トランザクションの開始"), imgTransStart, "btDBTranStart",
        QStringLiteral("▶"), QColor(30, 140, 60));
    btTransCommit = button("btTransCommit", QStringLiteral("コミット"), imgTransCommit, "btDBTranCommit",
        QStringLiteral("✓"), QColor(40, 100, 190));
    btTransRollback = button("btTransRollback", QStringLiteral("ロールバック"), imgTransRollback,
        "btDBTranRollback", QStringLiteral("↶"), QColor(200, 60, 40));
    connect(btTransStart, &QToolButton::clicked, this, [this] { GuardHandler([this] { TransStart(); }); });
    connect(btTransCommit, &QToolButton::clicked, this, [this] { GuardHandler([this] { TransCommit(); }); });
    connect(btTransRollback, &QToolButton::clicked, this, [this] { GuardHandler([this] { TransRollback(); }); });
    connect(ltConnection, &QListWidget::itemDoubleClicked, this,
        [this] { GuardHandler([this] { LineDoubleClick(); }); });
    connect(ltConnection, &QListWidget::currentRowChanged, this, [this] { UpdateButtonVisibility(); });

    // Leaves one pixel above and below the button: 22 + 2 = 24. PlaceButtons takes the same 2 off
    // again.
    m_nLineHeight = btTransStart->height() + 2;
    FormActivate();
}

// item() returns null for a row out of range, so -1 is a valid argument and gives no connection.
TKqExConnection *TfrmTransactionList::LineConnection(int nRow) const
{
    const QListWidgetItem *pItem = ltConnection->item(nRow);
    TSqlExConnections *pConnections = m_Main.ConnectionList();
    return pItem && pConnections ? pConnections->GetConnection(pItem->data(kDatabaseNameRole).toString()) : nullptr;
}

// Runs once from the constructor and again on each activation. The list is refreshed first because
// the steps after it depend on the current row.
void TfrmTransactionList::FormActivate()
{
    RefreshList();
    UpdateButtonVisibility();
    PlaceButtons(ltConnection->currentRow());
    ShellServices().FormAppearance().ApplyForm(this);
}

// Rebuilds the lines when the set or order of names has changed, but recalculates the window size
// each time.
void TfrmTransactionList::RefreshList()
{
    TSqlExConnections *pConnections = m_Main.ConnectionList();
    const QStringList ssNames = SortTransactionListNames(
        pConnections ? pConnections->Names() : QStringList(), GlobalOption().GenDBTreeUsingSubTree);
    QStringList ssShown;
    for (int i = 0; i < ltConnection->count(); ++i)
        ssShown << ltConnection->item(i)->data(kDatabaseNameRole).toString();
    // The same lines stay, so a click that activated the window still counts.
    if (ssShown != ssNames || ssNames.isEmpty()) {
        // The selected name is copied before clear() deletes the items, and the line with that
        // name is selected again if it still exists.
        const QListWidgetItem *pSelected = ltConnection->currentItem();
        const QString sSelected = pSelected ? pSelected->data(kDatabaseNameRole).toString() : QString();
        ltConnection->clear();
        for (const QString &sName : ssNames) {
            auto *pItem = new QListWidgetItem(sName, ltConnection);
            pItem->setData(kDatabaseNameRole, sName);
            pItem->setSizeHint(QSize(0, m_nLineHeight));
            if (pSelected && sName == sSelected)
                ltConnection->setCurrentItem(pItem);
        }
    }
    const QFontMetrics Metrics(ltConnection->font());
    int nWidest = 0;
    for (const QString &sName : ssNames)
        nWidest = std::max(nWidest, Metrics.horizontalAdvance(sName));
    const QSize Size = TransactionListSize(nWidest,
        Metrics.horizontalAdvance(kInTransactionText + QStringLiteral("     ")), btTransStart->width(), m_nLineHeight,
        int(ssNames.size()));
    setFixedSize(Size);
    // The transaction state may have changed although the names did not, so a repaint is requested
    // in either case.
    ltConnection->viewport()->update();
}

// With no row or no connection, all three arguments are false. The && tests keep a null connection
// from being used.
void TfrmTransactionList::UpdateButtonVisibility()
{
    const int nRow = ltConnection->currentRow();
    TKqExConnection *pConnection = nRow >= 0 ? LineConnection(nRow) : nullptr;
    const TTransactionButtons Buttons = TransactionButtonsFor(
        pConnection != nullptr, pConnection && pConnection->InTransaction(), pConnection && pConnection->IsReadOnly());
    btTransStart->setVisible(Buttons.bStart);
    btTransCommit->setVisible(Buttons.bCommit);
    btTransRollback->setVisible(Buttons.bRollback);
}

// At 96 DPI with a 24-pixel line, nLeft is 4 + 2 = 6 and each button is 22 wide, so they stand at
// x = 6, 28 and 50. The delegate then starts the name at 72 + 6 = 78.
void TfrmTransactionList::PlaceButtons(int nRow)
{
    // The columns stand right of the colour mark, in this order.
    const int nLeft = logicalDpiX() / 24 + 2;
    const QRect Line = nRow >= 0 ? ltConnection->visualItemRect(ltConnection->item(nRow))
                                 : QRect(0, 0, 0, m_nLineHeight);
    const int nHeight = std::max(1, Line.height() - 2);
    int nX = nLeft;
    for (QToolButton *pButton : { btTransStart, btTransCommit, btTransRollback }) {
        pButton->setFixedSize(nHeight, nHeight);
        pButton->move(nX, Line.top() + 1);
        nX += pButton->width();
    }
}

void TfrmTransactionList::HoverLine(int nRow)
{
    if (nRow < 0 || nRow >= ltConnection->count())
        return;
    ltConnection->setCurrentRow(nRow);
    PlaceButtons(nRow);
    // Called explicitly because setCurrentRow emits no change signal when the row is already
    // current.
    UpdateButtonVisibility();
}

// Watches the moves without consuming them, since the event goes on to the base class. Moves
// within the current line or over empty space leave the buttons where they are.
bool TfrmTransactionList::eventFilter(QObject *pObject, QEvent *pEvent)
{
    if (pObject == ltConnection->viewport() && pEvent->type() == QEvent::MouseMove) {
        const auto *pMouse = static_cast<QMouseEvent *>(pEvent);
        const QModelIndex Index = ltConnection->indexAt(pMouse->position().toPoint());
        if (Index.isValid() && Index.row() != ltConnection->currentRow())
            HoverLine(Index.row());
    }
    return QWidget::eventFilter(pObject, pEvent);
}

// Gaining activation refreshes the list, and losing it closes the window. m_bBusy blocks the close
// because a question box also takes the activation away.
void TfrmTransactionList::changeEvent(QEvent *pEvent)
{
    QWidget::changeEvent(pEvent);
    if (pEvent->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        FormActivate();
    else if (!m_bBusy && isVisible())
        close();
}

void TfrmTransactionList::showEvent(QShowEvent *pEvent)
{
    QWidget::showEvent(pEvent);
    // The window has to become active once, or there would be no loss of activation later to close
    // it.
    activateWindow();
    ltConnection->setFocus();
}

// Does nothing without a selected, existing connection. Otherwise the window is replaced after the
// action returns, even if the user declined the question.
void TfrmTransactionList::RunAction(
    const std::function<void(const QString &sDatabase, TKqExConnection &Connection)> &Action)
{
    const int nRow = ltConnection->currentRow();
    TKqExConnection *pConnection = nRow >= 0 ? LineConnection(nRow) : nullptr;
    if (!pConnection)
        return;
    // Copied out of the item because the action can open a question box. When the window is
    // activated again, RefreshList may delete the items.
    const QString sDatabase = ltConnection->item(nRow)->data(kDatabaseNameRole).toString();
    {
        // Kept open while a question asks or the server answers.
        m_bBusy = true;
        // The destructor also runs when the action throws, so m_bBusy cannot stay set. The
        // exception then leaves RunAction before the replacement, and this window remains.
        struct TEnd
        {
            TfrmTransactionList *pList;
            ~TEnd()
            {
                pList->m_bBusy = false;
                pList->UpdateButtonVisibility();
                pList->ltConnection->viewport()->update();
            }
        } End { this };
        Action(sDatabase, *pConnection);
    }
    ReplaceByFreshList();
}

void TfrmTransactionList::ReplaceByFreshList()
{
    // The present position is handed over for the new window, which is requested before this one
    // closes.
    m_Main.ShowTransactionList(pos());
    close();
}

void TfrmTransactionList::TransStart()
{
    RunAction([this](const QString &sDatabase, TKqExConnection &) { m_Main.BeginTrans(sDatabase); });
}

void TfrmTransactionList::TransCommit()
{
    EndTransaction(true);
}

void TfrmTransactionList::TransRollback()
{
    EndTransaction(false);
}

void TfrmTransactionList::EndTransaction(bool bCommit)
{
    RunAction([this, bCommit](const QString &sDatabase, TKqExConnection &Connection) {
        // The state is tested before asking, so there is no question about a transaction that has
        // already ended. This return leaves just the lambda, and RunAction still replaces the
        // window.
        if (!Connection.InTransaction() || !ConfirmEndTransaction(bCommit, sDatabase))
            return;
        if (bCommit)
            m_Main.CommitTrans(sDatabase);
        else
            m_Main.RollbackTrans(sDatabase);
    });
}

// A line without a connection takes the TransStart branch, where RunAction returns without acting.
void TfrmTransactionList::LineDoubleClick()
{
    TKqExConnection *pConnection = LineConnection(ltConnection->currentRow());
    if (pConnection && pConnection->InTransaction())
        TransCommit();
    else
        TransStart();
}
