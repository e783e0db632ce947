/*
 * Shows a short message over the main window and takes it away again after a set time. ShowToast
 * creates or reuses the single toast held in State, sizes it to the text and starts the close
 * timer. When that fires, the toast either hides at once or, where fading is allowed, hands over
 * to the second timer, which lowers the alpha until the toast hides.
 */
#include "ui/components/Toast.h"

#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "settings/KqOption.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <memory>

namespace {

struct TToastState
{
    // The main window owns the toast, and QPointer turns null when the window deletes it, so no
    // dangling pointer stays here.
    QPointer<TfrmToast> Toast;
    // Empty means not decided yet; ShowToast then calls DetectFading and keeps the answer.
    std::optional<bool> FadingAllowed;
    std::function<quint32()> TickSource;
};

TToastState &State()
{
    static TToastState state;
    return state;
}

quint32 Ticks()
{
    const TToastState &s = State();
    return s.TickSource ? s.TickSource() : GetTickCount();
}

// Fading needs a compositing local display: Wayland, or an X11 display on
// this machine (":0"), never one reached over the network.
bool DetectFading()
{
    if (ShellServices().MainWindow().IsWine())
        return false;
    const QString sPlatform = QGuiApplication::platformName();
    if (sPlatform == QLatin1String("wayland"))
        return true;
    // ":0" passes, while "host:0" names a display on another machine and does not.
    return sPlatform == QLatin1String("xcb") && qEnvironmentVariable("DISPLAY").startsWith(QLatin1Char(':'));
}

} // namespace

TfrmToast::TfrmToast(QWidget *pParent)
    : QWidget(pParent)
{
    // Disabled and transparent for the mouse, so clicks reach the widgets below.
    setEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_CloseTimer.setInterval(50);
    m_CloseTimer.setSingleShot(false);
    connect(&m_CloseTimer, &QTimer::timeout, this, &TfrmToast::CloseTimerTimer);
    m_FeedOutTimer.setInterval(5);
    connect(&m_FeedOutTimer, &QTimer::timeout, this, &TfrmToast::FeedOutTimerTimer);
}

TfrmToast *TfrmToast::Instance()
{
    return State().Toast.data();
}

void TfrmToast::FreeToast()
{
    // Deleting null does nothing, and the QPointer is null afterwards, so the next ShowToast
    // builds a new toast.
    delete State().Toast.data();
}

void TfrmToast::SetFadingAllowed(std::optional<bool> bAllowed)
{
    State().FadingAllowed = bAllowed;
}

void TfrmToast::SetTickSource(std::function<quint32()> source)
{
    State().TickSource = std::move(source);
}

void TfrmToast::SetAlpha(int nAlpha)
{
    m_nAlpha = nAlpha;
    // The effect is created on first use, so a toast that does not fade has none. The widget owns
    // it once it is set.
    if (!m_pOpacity) {
        m_pOpacity = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_pOpacity);
    }
    m_pOpacity->setOpacity(nAlpha / 255.0);
}

void TfrmToast::ShowToast(const QString &sMessage, int nSecond)
{
    QWidget *pMain = ShellServices().MainWindow().MainWindow();
    if (!pMain)
        return;
    TToastState &s = State();
    // A toast can only lie over its own parent, so another main window needs a new one.
    if (!s.Toast || s.Toast->parentWidget() != pMain)
        s.Toast = new TfrmToast(pMain); // owned by the main window
    TfrmToast &toast = *s.Toast;

    const TKqOption &option = GlobalOption();
    QFont font = toast.font();
    if (!option.GenFormFontName.isEmpty())
        font.setFamily(option.GenFormFontName);
    if (option.GenFormFontSize > 0)
        font.setPointSize(option.GenFormFontSize);
    toast.setFont(font);
    const QFontMetrics metrics(font);
    toast.m_sMessage = sMessage;
    toast.m_MessageSize = QSize(metrics.horizontalAdvance(sMessage), metrics.height());

    if (!s.FadingAllowed)
        s.FadingAllowed = DetectFading();
    // An earlier fade leaves the alpha low, so it is set back to kAlpha here.
    if (*s.FadingAllowed)
        toast.SetAlpha(kAlpha);

    // A text 200 wide and 20 high, with "AA" 16 wide, gives a strip of 216 by 26. In a main window
    // of 1000 by 600 it is placed at x = (1000 - 216) / 2 = 392 and y = 480.
    const int nWidth = metrics.horizontalAdvance(QStringLiteral("AA")) + toast.m_MessageSize.width();
    const int nHeight = int(std::lround(toast.m_MessageSize.height() * 1.3));
    toast.setGeometry((pMain->width() - nWidth) / 2, int(std::lround(pMain->height() * 0.8)), nWidth, nHeight);
    // Corner at 96 PPI: 5 logical pixels.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, nWidth, nHeight), 2.5, 2.5);
    toast.setMask(QRegion(path.toFillPolygon().toPolygon()));
    toast.show();
    toast.raise();
    toast.m_CloseTimer.setInterval(nSecond * 1000);
    toast.m_CloseTimer.start();
    toast.update();
}

void TfrmToast::CloseToast()
{
    if (TfrmToast *pToast = Instance()) {
        // Only hidden, not deleted, so the next ShowToast can use it again.
        pToast->hide();
        if (pToast->parentWidget())
            pToast->parentWidget()->update();
    }
}

void TfrmToast::CloseTimerTimer()
{
    // The timer repeats, so it has to be stopped by hand.
    m_CloseTimer.stop();
    if (!State().FadingAllowed.value_or(false)) {
        hide();
        return;
    }
    // Taken once per fade; FeedOutTimerTimer measures from here and does not move it.
    m_nLatestFeedOutTickCount = Ticks();
    m_FeedOutTimer.start();
}

void TfrmToast::FeedOutTimerTimer()
{
    // The alpha drops by the whole time since the fade began at each tick,
    // so the fade speeds up.
    const int nElapsed = int(Ticks() - m_nLatestFeedOutTickCount);
    // With ticks exactly 5 ms apart, 180 falls to 175, 165, 150 and so on down to 40 after 35 ms.
    // At 40 ms the elapsed time is no longer below the alpha, so the toast hides.
    if (nElapsed < m_nAlpha) {
        SetAlpha(m_nAlpha - nElapsed);
    } else {
        m_FeedOutTimer.stop();
        hide();
    }
}

void TfrmToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(Qt::white);
    painter.setClipRect(rect());
    // drawText at a point expects the baseline, so the ascent is added to the top margin: height
    // 26, text height 20 and ascent 16 give 3 + 16 = 19.
    painter.drawText(QPoint((width() - m_MessageSize.width()) / 2,
                            (height() - m_MessageSize.height()) / 2 + fontMetrics().ascent()),
                     m_sMessage);
}
