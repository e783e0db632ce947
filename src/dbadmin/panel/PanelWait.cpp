/*
 * Shows the signs of a wait around WaitForCatalogWork: the cursor at once, the note when the timer
 * fires. The signs live in one object on the stack, so they go away both on return and when the
 * wait raises.
 */
#include "dbadmin/panel/PanelWait.h"

#include "shell/CatalogWait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// A wait shorter than this shows only the cursor.
constexpr int kNoteDelayMs = 500;

// The cursor and the note for the length of one wait.
class TWaitSigns
{
public:
    explicit TWaitSigns(QWidget &Window)
        : m_pWindow(&Window)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_Timer.setSingleShot(true);
        // The timer is a member, so its connection cannot outlive the object the lambda points to.
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { ShowNote(); });
        m_Timer.start(kNoteDelayMs);
    }
    ~TWaitSigns()
    {
        m_Timer.stop();
        // The note is a child of the window; had the window gone first, the QPointer is null and
        // the delete does nothing.
        delete m_pNote.data();
        QGuiApplication::restoreOverrideCursor();
    }
    TWaitSigns(const TWaitSigns &) = delete;
    TWaitSigns &operator=(const TWaitSigns &) = delete;

private:
    void ShowNote()
    {
        if (!m_pWindow)
            return;
        m_pNote = new QLabel(QStringLiteral("サーバーの応答を待っています。Esc キーで中止できます。"), m_pWindow);
        m_pNote->setObjectName(QStringLiteral("lblWaiting"));
        m_pNote->setAutoFillBackground(true);
        m_pNote->setBackgroundRole(QPalette::ToolTipBase);
        m_pNote->setForegroundRole(QPalette::ToolTipText);
        m_pNote->setFrameShape(QFrame::Box);
        m_pNote->setMargin(8);
        m_pNote->adjustSize();
        const QSize Size = m_pNote->size();
        // Centres the note: a window 800 wide and a note 300 wide give x = 250.
        m_pNote->move((m_pWindow->width() - Size.width()) / 2, (m_pWindow->height() - Size.height()) / 2);
        m_pNote->raise();
        m_pNote->show();
    }

    QPointer<QWidget> m_pWindow;
    QPointer<QLabel> m_pNote;
    QTimer m_Timer;
};

} // namespace

void WaitForPanelWork(QWidget &Window, TKqExConnection &Connection, const std::function<void()> &Work)
{
    const TWaitSigns Signs(Window);
    WaitForCatalogWork(Connection, Work);
}
