/*
 * Keeps one console window that collects text lines, and turns server messages into such lines.
 * Write is the way in: it creates the window on demand, appends the text and may show it. The
 * handler from ConsoleInfoMessageHandler can run on a worker thread and therefore hands its
 * finished line to the main thread, where widgets may be used. The window pointer and the count of
 * holds are statics without a lock, so Write, ShowForm and the holds belong to the main thread.
 */
#include "shell/frmConsole.h"

#include "core/ShellServices.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPointer<TfrmConsole> &ConsoleInstance()
{
    // A QPointer turns null when the window is deleted, by Destroy or by the main window as its
    // parent, so the next Create makes a new one instead of using a freed object.
    static QPointer<TfrmConsole> instance;
    return instance;
}

// Holds of automatic showing that stand (main thread).
int &AutoShowHolds()
{
    // A count and not a flag, so holds may nest: with two standing, the end of the inner one
    // leaves 1 and the window stays hidden.
    static int nHolds = 0;
    return nHolds;
}

QString ConsoleSettingsKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("Console");
}

} // namespace

TfrmConsole::TfrmConsole()
    : QWidget(ShellServices().MainWindow().MainWindow(), Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmConsole"));
    setWindowTitle(QStringLiteral("コンソール"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(640, 240);
    memoConsole = new QPlainTextEdit(this);
    memoConsole->setObjectName(QStringLiteral("memoConsole"));
    memoConsole->setReadOnly(true);
    memoConsole->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoConsole->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *pSelectAll = new QAction(QStringLiteral("全て選択(&A)"), memoConsole);
    pSelectAll->setObjectName(QStringLiteral("popmenuInfoSelectAll"));
    auto *pCopy = new QAction(QStringLiteral("情報をコピー(&C)"), memoConsole);
    pCopy->setObjectName(QStringLiteral("popmenuInfoCopy"));
    auto *pErase = new QAction(QStringLiteral("情報を消去(&E)"), memoConsole);
    pErase->setObjectName(QStringLiteral("popmenuInfoErace"));
    memoConsole->addActions({ pSelectAll, pCopy, pErase });
    ckAutoShow = new QCheckBox(QStringLiteral("メッセージを受け取ったときに自動的に表示する"), this);
    ckAutoShow->setObjectName(QStringLiteral("ckAutoShow"));
    ckAutoShow->setChecked(true);
    btClear = new QPushButton(QStringLiteral("クリア"), this);
    btClear->setObjectName(QStringLiteral("btClear"));
    auto *pBottom = new QHBoxLayout;
    pBottom->addWidget(ckAutoShow);
    pBottom->addStretch(1);
    pBottom->addWidget(btClear);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(2, 2, 2, 2);
    pLayout->addWidget(memoConsole, 1);
    pLayout->addLayout(pBottom);
    connect(pSelectAll, &QAction::triggered, memoConsole, &QPlainTextEdit::selectAll);
    // The cursor separates selected lines with U+2029; the clipboard gets plain newlines, which
    // other programs take as line breaks.
    connect(pCopy, &QAction::triggered, this,
        [this] { QApplication::clipboard()->setText(memoConsole->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'))); });
    connect(pErase, &QAction::triggered, memoConsole, &QPlainTextEdit::clear);
    connect(btClear, &QPushButton::clicked, memoConsole, &QPlainTextEdit::clear);
    try {
        std::unique_ptr<TSettings> settings = CreateSettings(ConsoleSettingsKey());
        if (settings->ValueExists(QStringLiteral("AutoShow")))
            ckAutoShow->setChecked(settings->ReadBool(QStringLiteral("AutoShow")));
    } catch (const std::exception &) {
        // Automatic showing stays on.
    }
}

TfrmConsole::~TfrmConsole()
{
    // The children still exist here, as QWidget frees them after this body, so the check box can
    // be read. An exception leaving a destructor would end the program, hence the catch.
    try {
        CreateSettings(ConsoleSettingsKey())->WriteBool(QStringLiteral("AutoShow"), ckAutoShow->isChecked());
    } catch (const std::exception &) {
        // Only the choice of the next start is lost.
    }
}

TfrmConsole *TfrmConsole::Instance()
{
    return ConsoleInstance();
}

TfrmConsole *TfrmConsole::Create()
{
    if (!ConsoleInstance())
        ConsoleInstance() = new TfrmConsole();
    return ConsoleInstance();
}

void TfrmConsole::Destroy()
{
    delete ConsoleInstance().data();
}

void TfrmConsole::Write(const QString &sMessage)
{
    TfrmConsole *pConsole = Create();
    pConsole->memoConsole->appendPlainText(sMessage);
    if (pConsole->ckAutoShow->isChecked() && !pConsole->isVisible() && AutoShowHolds() == 0)
        ShowForm(true);
}

TfrmConsole::TAutoShowHold::TAutoShowHold()
{
    ++AutoShowHolds();
}

TfrmConsole::TAutoShowHold::~TAutoShowHold()
{
    --AutoShowHolds();
}

void TfrmConsole::ShowForm(bool bVisible)
{
    // Hiding goes through Create too, so a call before first use makes the window and leaves it
    // hidden.
    TfrmConsole *pConsole = Create();
    if (!bVisible) {
        pConsole->hide();
        return;
    }
    pConsole->show();
}

QStringList TfrmConsole::InfoMessages() const
{
    // An empty console gives a list with one empty string, not an empty list.
    return memoConsole->toPlainText().split(QLatin1Char('\n'));
}

void TfrmConsole::showEvent(QShowEvent *pEvent)
{
    QWidget::showEvent(pEvent);
    ShellServices().FormAppearance().ApplyForm(this);
    // Bottom left of the main window.
    if (QWidget *pMain = ShellServices().MainWindow().MainWindow()) {
        // Placed anew on each show, after the form is applied, so that the height it leaves is
        // used. With the main window at top 100 and height 800 and an own height of 270, the top
        // becomes 630.
        const QRect main = pMain->frameGeometry();
        move(main.left(), main.top() + main.height() - frameGeometry().height());
    }
}

void TfrmConsole::keyPressEvent(QKeyEvent *pEvent)
{
    if (pEvent->key() == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(pEvent);
}

TKqInfoMessageEvent ConsoleInfoMessageHandler(std::function<bool()> fnCancelled)
{
    return [fnCancelled = std::move(fnCancelled)](
               TKqExConnection &Connection, const TKqInfoMessage &Message, TKqEventStatus &Status) {
        static const char *const kPrefixes[] = { "OK    : ", "Error : ", "CantDeny: ", "Cancel: ", "Unwanted: " };
        // The status picks the prefix by its number, held within 0 to 4: 1 gives "Error : [db]:
        // text", and 7 would count as 4, "Unwanted: ".
        const QString sLine = QLatin1String(kPrefixes[std::clamp(int(Status), 0, 4)]) + QLatin1Char('[')
            + Connection.DatabaseName() + QStringLiteral("]: ") + Message.Description;
        const bool bError = Status == esErrorsOccured;
        // A message of a statement the main thread runs itself arrives while
        // that statement runs: the cancel is asked then, not after it.
        if (fnCancelled && QThread::currentThread() == qApp->thread() && fnCancelled())
            return;
        // Connection and Message are references that need not outlive this call, so the lambda
        // carries copies. The queued call runs later from the event loop, even when sent from the
        // main thread.
        QMetaObject::invokeMethod(
            qApp,
            [sLine, bError, fnCancelled] {
                // Asked again, as a cancel may come between queuing and delivery. For a message
                // from a worker this is the first question, so fnCancelled is called on the main
                // thread only.
                if (fnCancelled && fnCancelled())
                    return;
                ShellServices().MainWindow().WriteConsole(sLine);
                if (GlobalOption().SqlOutputConsoleLogFile)
                    ShellServices().MainWindow().WriteConsoleLog(sLine, bError);
            },
            Qt::QueuedConnection);
    };
}
