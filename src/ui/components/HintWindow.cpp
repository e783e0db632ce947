/*
 * Shows a text in one shared tooltip-like window that is created on first use and kept until
 * FreeHintWindow. ShowHintWindow places, sizes and fills it, then sets the closing timer. The
 * window also hides as soon as the mouse moves over its text. These functions work on widgets, so
 * they belong on the GUI thread.
 */
#include "ui/components/HintWindow.h"

#include "core/Colors.h"
#include "core/ShellServices.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <memory>

namespace {

std::unique_ptr<TfrmHintWindow> &HintWindow()
{
    static std::unique_ptr<TfrmHintWindow> window;
    return window;
}

} // namespace

TfrmHintWindow::TfrmHintWindow(QWidget *pPopupParent)
    : QWidget(pPopupParent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                | Qt::WindowDoesNotAcceptFocus)
    , m_pMemoHint(new QPlainTextEdit(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_pMemoHint->setReadOnly(true);
    m_pMemoHint->setFrameShape(QFrame::NoFrame);
    m_pMemoHint->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pMemoHint->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pMemoHint->setFocusPolicy(Qt::NoFocus);
    m_pMemoHint->document()->setDocumentMargin(0);
    const TColor info = ColorToRGB(clInfoBk);
    QPalette palette = m_pMemoHint->palette();
    palette.setColor(QPalette::Base, QColor(GetRValue(info), GetGValue(info), GetBValue(info)));
    m_pMemoHint->setPalette(palette);
    // Without tracking, Qt reports moves only while a button is pressed, and the event filter
    // would miss plain ones.
    m_pMemoHint->viewport()->setMouseTracking(true);
    m_pMemoHint->viewport()->installEventFilter(this);
    m_TimerClose.setSingleShot(true);
    connect(&m_TimerClose, &QTimer::timeout, this, [this] {
        m_TimerClose.stop();
        hide();
    });
}

void TfrmHintWindow::resizeEvent(QResizeEvent *pEvent)
{
    QWidget::resizeEvent(pEvent);
    // Leaves a border of one pixel around the text.
    m_pMemoHint->setGeometry(1, 1, width() - 2, height() - 2);
}

bool TfrmHintWindow::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == m_pMemoHint->viewport() && pEvent->type() == QEvent::MouseMove)
        hide();
    return QWidget::eventFilter(pWatched, pEvent);
}

TfrmHintWindow *GetHintWindow(QWidget *pPopupParent)
{
    std::unique_ptr<TfrmHintWindow> &window = HintWindow();
    if (!window)
        window = std::make_unique<TfrmHintWindow>();
    // The pop-up parent is the transient parent only: the window outlives it.
    if (pPopupParent && pPopupParent->window()->windowHandle()) {
        // Asking for the id forces the native window into being; before that windowHandle() may be
        // null.
        window->winId();
        window->windowHandle()->setTransientParent(pPopupParent->window()->windowHandle());
    }
    return window.get();
}

void ShowHintWindow(int x, int y, const QString &sText, int nCloseTime)
{
    TfrmHintWindow *pWindow = GetHintWindow();
    // The point (0, 0) is the request to hide, so no hint can be shown exactly there.
    if (x == 0 && y == 0) {
        pWindow->hide();
        return;
    }
    // Kept on the screen with the size it has now: a longer text may still
    // overhang by what it grows.
    const QScreen *pScreen = QGuiApplication::screenAt(QPoint(x, y));
    // A point outside all screens yields no screen; the primary one then sets the limits.
    if (!pScreen)
        pScreen = QGuiApplication::primaryScreen();
    if (pScreen) {
        const QRect desk = pScreen->availableGeometry();
        // On a desktop 1920 wide starting at 0, a window 100 wide asked for at 1900 moves to 1820.
        // Only the right and bottom edges are checked.
        if (x + pWindow->width() > desk.x() + desk.width())
            x = desk.x() + desk.width() - pWindow->width();
        if (y + pWindow->height() > desk.y() + desk.height())
            y = desk.y() + desk.height() - pWindow->height();
    }
    ShellServices().FormAppearance().ApplyForm(pWindow);

    const QFontMetrics metrics(pWindow->memoHint()->font());
    const QStringList lines = sText.split(QLatin1Char('\n'));
    int nWidth = 0;
    int nHeight = 1;
    for (const QString &sLine : lines) {
        QString s = sLine;
        // Text with CR LF line ends leaves a CR on each piece, which must not count towards the
        // width.
        s.remove(QLatin1Char('\r'));
        nWidth = std::max(nWidth, metrics.horizontalAdvance(s));
        // Three lines with a font height of 15 give 1 + 3 x 17 = 52. An empty text still splits
        // into one empty line, so the window keeps the height of one.
        nHeight += metrics.height() + 2;
    }
    // The width of one more letter leaves room beyond the longest line, part of which the border
    // takes.
    nWidth = std::max(1, nWidth + metrics.horizontalAdvance(QLatin1Char('A')));
    pWindow->setGeometry(x, y, nWidth, nHeight);
    pWindow->memoHint()->setPlainText(sText);
    pWindow->show();
    if (nCloseTime != 0) {
        pWindow->TimerClose().setInterval(nCloseTime);
        // Starting a running timer restarts it, so a new hint gets its full time.
        pWindow->TimerClose().start();
    } else {
        // Zero means no time limit; a countdown left from an earlier hint would otherwise close
        // this one.
        pWindow->TimerClose().stop();
    }
}

void FreeHintWindow()
{
    std::unique_ptr<TfrmHintWindow> &window = HintWindow();
    if (window) {
        window->hide();
        // Leaves the pointer empty, so the next GetHintWindow builds a new window; pointers handed
        // out before are then invalid.
        window.reset();
    }
}
