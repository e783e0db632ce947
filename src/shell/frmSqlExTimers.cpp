// The main window's periodic work and window handlers: the toolbar's
// heartbeat of running statements and open transactions, the housekeeping
// steps of the one-second timer, the right-aligned toolbar controls,
// activation and deactivation, and the tree's wheel while its filter box is
// open.

#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/HeartBeat.h"
#include "shell/SqlExConnections.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Our own heart: two lobes and a point, in the flash red of the status bar.
QPixmap DrawHeart(qreal dRatio)
{
    constexpr int kSize = 16;
    QPixmap picture(QSize(kSize, kSize) * dRatio);
    picture.setDevicePixelRatio(dRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath heart;
    heart.moveTo(8, 14.5);
    heart.cubicTo(2, 10, 0.5, 7, 1.5, 4.5);
    heart.cubicTo(2.5, 1.5, 6.5, 1, 8, 4.5);
    heart.cubicTo(9.5, 1, 13.5, 1.5, 14.5, 4.5);
    heart.cubicTo(15.5, 7, 14, 10, 8, 14.5);
    painter.fillPath(heart, QColor(255, 40, 0));
    painter.setPen(QPen(QColor(170, 20, 0), 1));
    painter.drawPath(heart);
    return picture;
}

// Hands one kind of event of a watched object to a handler; the handler
// answers whether the event is used up.
class TEventHook : public QObject
{
public:
    TEventHook(QObject *pWatched, QEvent::Type Type, std::function<bool(QEvent *)> Handler)
        : QObject(pWatched)
        , m_Type(Type)
        , m_Handler(std::move(Handler))
    {
        pWatched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *pEvent) override { return pEvent->type() == m_Type && m_Handler(pEvent); }

private:
    QEvent::Type m_Type;
    std::function<bool(QEvent *)> m_Handler;
};

} // namespace

void TfrmSqlEx::CreateHeartBeatControls()
{
    imgHeartBeat = new QLabel(pnlToolbar);
    imgHeartBeat->setObjectName(QStringLiteral("imgHeartBeat"));
    imgHeartBeat->setPixmap(DrawHeart(devicePixelRatioF()));
    imgHeartBeat->setFixedSize(16, 16);
    imgHeartBeat->hide();
    lbHeartBeat = new QLabel(pnlToolbar);
    lbHeartBeat->setObjectName(QStringLiteral("lbHeartBeat"));
    lbHeartBeat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbHeartBeat->setFixedSize(24, 16);
    // The count stands over the heart; clicks go through to the toolbar.
    lbHeartBeat->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgHeartBeat->setAttribute(Qt::WA_TransparentForMouseEvents);
    new TEventHook(pnlToolbar, QEvent::MouseButtonPress, [this](QEvent *pEvent) {
        return pnlToolbarMouseDown(static_cast<QMouseEvent *>(pEvent)->position().toPoint());
    });
    // The gradient covers the toolbar and takes its presses.
    new TEventHook(GradationBox1, QEvent::MouseButtonPress, [this](QEvent *pEvent) {
        return pnlToolbarMouseDown(
            GradationBox1->mapTo(pnlToolbar, static_cast<QMouseEvent *>(pEvent)->position().toPoint()));
    });
    // While the filter box sits on its line, the tree must not scroll it away.
    new TEventHook(treeDatabase->viewport(), QEvent::Wheel, [this](QEvent *) { return !txFilter->isHidden(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State != Qt::ApplicationActive)
            AppDeactivate();
    });

    Timer_HeartBeat = new QTimer(this);
    Timer_HeartBeat->setObjectName(QStringLiteral("Timer_HeartBeat"));
    Timer_HeartBeat->setInterval(kHeartBeatIdleInterval);
    connect(Timer_HeartBeat, &QTimer::timeout, this, [this] { Timer_HeartBeatTimer(); });
    Timer_HeartBeat->start();
}

void TfrmSqlEx::Timer_HeartBeatTimer()
{
    Timer_HeartBeat->setInterval(HeartBeatTick());
}

int TfrmSqlEx::HeartBeatTick(std::optional<int> nPhase)
{
    try {
        const int nNow = nPhase.value_or(int(QDateTime::currentMSecsSinceEpoch() % 2000));
        const THeartBeatState state = HeartBeatState(
            nNow, TKqExConnection::GetRunningCount(), m_Connections && m_Connections->AnyInTransaction());
        if (lbHeartBeat->text() != state.sRunning)
            lbHeartBeat->setText(state.sRunning);
        imgHeartBeat->setVisible(state.bHeartVisible);
        shapeInTransaction->setVisible(state.bMarkVisible);
        return state.nInterval;
    } catch (const std::exception &) {
        // The next tick shows the state again.
        return kHeartBeatIdleInterval;
    }
}

bool TfrmSqlEx::pnlToolbarMouseDown(const QPoint &Pos)
{
    // The heart's place answers also while the heart is hidden.
    if (!imgHeartBeat->geometry().contains(Pos))
        return false;
    GuardHandler([this] { ConnectionStatusCommand(); });
    return true;
}

void TfrmSqlEx::PlaceToolbarControls()
{
    const int nWidth = pnlToolbar->width();
    const int nTop = 4;
    const auto button = [this](const char *pName) {
        return pnlToolbar->findChild<QToolButton *>(QLatin1String(pName));
    };
    imgHeartBeat->move(nWidth - imgHeartBeat->width() - 3, nTop + 4);
    lbHeartBeat->move(nWidth - lbHeartBeat->width() - 2, nTop + 4);
    // The home-page button keeps a gap to the heart; the others join up.
    int nLeft = imgHeartBeat->x() - 5;
    for (const char *pName : { "btHomepage", "btHelp", "btWorkspace" })
        if (QToolButton *pButton = button(pName)) {
            nLeft -= pButton->width();
            pButton->move(nLeft, nTop);
        }
    if (cmbAiSelectedPersona && !cmbAiSelectedPersona->isHidden()) {
        nLeft -= cmbAiSelectedPersona->width();
        cmbAiSelectedPersona->move(nLeft, nTop);
    }
    // The transaction list opens under the in-transaction mark, left of the
    // persona box.
    btnTransactionList->move(nLeft - 6 - btnTransactionList->width(), nTop);
    shapeInTransaction->move(btnTransactionList->x() - shapeInTransaction->width() - 4,
        nTop + (btnTransactionList->height() - shapeInTransaction->height()) / 2);
}

void TfrmSqlEx::LimitObjectInfoHeight()
{
    const QList<int> sizes = spltLeftBottom->sizes();
    if (pnlLeftBottom->isHidden() || sizes.size() != 2)
        return;
    const int nLimit = pnlLeft->height() - 32;
    if (nLimit > 0 && sizes[1] > nLimit)
        spltLeftBottom->setSizes({ sizes[0] + sizes[1] - nLimit, nLimit });
}

void TfrmSqlEx::changeEvent(QEvent *pEvent)
{
    QMainWindow::changeEvent(pEvent);
    if (pEvent->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        Guarded([this] { FormActivate(); });
    else
        AppDeactivate();
}

void TfrmSqlEx::FormActivate()
{
    if (m_bLoadError)
        return;
    if (m_McpServiceControls.Touch)
        m_McpServiceControls.Touch();
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyEditor(memoObjectSource, nullptr);
    memoObjectSource->setMarginLineNumbers(0, true);
    ApplySplitterColor();
}

void TfrmSqlEx::ApplySplitterColor()
{
    // The handles' own palette: a style sheet on the splitter would restyle
    // every widget of the document area below it, on each activation.
    const QColor color = ColorToQColor(ShellServices().FormAppearance().GetThemeColor());
    for (int i = 0; i < Splitter->count(); ++i) {
        QSplitterHandle *pHandle = Splitter->handle(i);
        if (pHandle->autoFillBackground() && pHandle->palette().color(QPalette::Window) == color)
            continue;
        QPalette palette = pHandle->palette();
        palette.setColor(QPalette::Window, color);
        pHandle->setPalette(palette);
        pHandle->setAutoFillBackground(true);
    }
}

void TfrmSqlEx::AppDeactivate()
{
    if (m_bLoadError)
        return;
    try {
        TryDisposeConnections();
    } catch (const std::exception &e) {
        // The dispose timer tries again.
        GlobalLogger().WriteDebug(QStringLiteral("TryDisposeConnections : ") + QString::fromUtf8(e.what()));
    }
}

void TfrmSqlEx::RefocusTreeFromFilter()
{
    if (txFilter->isHidden())
        return;
    const TDBTreeNode *pUnder = treeDatabase->NodeAt(txFilter->geometry().center());
    const TDBTreeNode *pFilterNode = m_SqlExItemFilter ? m_SqlExItemFilter->GetTreeNode() : nullptr;
    // The line moved away under the box (a scroll, a rebuild): the box goes.
    if (!pFilterNode || pUnder != pFilterNode)
        treeDatabase->setFocus();
}

void TfrmSqlEx::LogGeneratedStatements()
{
    if (!m_Connections)
        return;
    for (const auto &connection : m_Connections->Snapshot())
        for (const QString &sSql : connection->TakeGeneratedStatements())
            GlobalLogger().Write(QStringLiteral("SQL: ") + sSql);
}
