/*
 * Wraps a window for scripts and gives the other script classes their access to the main window's
 * MDI children. Members reach the window through Form(), which checks at each call that it still
 * exists and, for an MDI child, still stands in the MDI area. CreateFormObject picks the wrapper
 * class. Close and ScriptSleep wait on the script thread and touch windows only through
 * RunOnMainThread.
 */
#include "script/ui/KqForm.h"

#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/frmSqlQuery.h"
#include "er/editor/frmER.h"
#include "script/JBridge.h"
#include "script/ScriptErrors.h"
#include "script/ui/KqEREditor.h"
#include "script/ui/KqSqlEditor.h"
#include "script/ui/KqStoredProc.h"
#include "script/ui/KqTableEditor.h"
#include "script/ui/frmScriptEditor.h"
#include "shell/frmSqlEx.h"
#include "table/ui/frmSqlTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>

namespace KqScript {

namespace {

// The rounds close waits for the window to go, each about 100 ms.
constexpr int kCloseRounds = 30;
// With 30 rounds this makes a wait of about three seconds at most.
constexpr int kCloseRoundMs = 100;

// Without an application object the caller counts as being on the main thread.
bool OnMainThread()
{
    const QCoreApplication *pApp = QCoreApplication::instance();
    return !pApp || QThread::currentThread() == pApp->thread();
}

} // namespace

TfrmSqlEx *MainForm()
{
    return qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
}

QList<QWidget *> MdiChildren()
{
    QList<QWidget *> children;
    TfrmSqlEx *pMain = MainForm();
    if (!pMain || !pMain->MDIClientArea())
        return children;
    // Creation order is asked for explicitly, so that activating a window doesn't change the
    // positions scripts use. Sub-windows without a widget are skipped.
    for (QMdiSubWindow *pSub : pMain->MDIClientArea()->subWindowList(QMdiArea::CreationOrder))
        if (QWidget *pWidget = pSub->widget())
            children.append(pWidget);
    return children;
}

int MdiChildCount()
{
    return int(MdiChildren().size());
}

QWidget *ActiveMdiChild()
{
    TfrmSqlEx *pMain = MainForm();
    if (!pMain || !pMain->MDIClientArea())
        return nullptr;
    QMdiSubWindow *pSub = pMain->MDIClientArea()->currentSubWindow();
    return pSub ? pSub->widget() : nullptr;
}

void ScriptSleep(int nMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Sleeping alone would freeze the user interface here, so events are processed between the
    // short sleeps. This branch doesn't look for Stop.
    if (OnMainThread()) {
        while (timer.elapsed() < nMilliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        return;
    }
    const IScriptRun *pRun = CurrentScriptRun();
    while (timer.elapsed() < nMilliseconds) {
        // Checked about every 10 ms, so Stop ends even a long wait quickly. A wait of 0 returns at
        // once without this check.
        if (pRun && pRun->StopRequested())
            throw EVelqAbort();
        QThread::msleep(10);
    }
}

// Whether the window is an MDI child is recorded now, since FormAlive needs to know it later, when
// the window may already have left its frame.
TKqForm::TKqForm(QWidget *pForm)
    : m_frmForm(pForm)
    , m_bMdiChild(pForm && qobject_cast<QMdiSubWindow *>(pForm->parentWidget()))
{
    RegistName(QStringLiteral("KqForm"));
    RegistMethod(QStringLiteral("activate"), [this](const TJValueList &) {
        QWidget &form = Form();
        if (auto *pSub = qobject_cast<QMdiSubWindow *>(form.parentWidget())) {
            pSub->show();
            if (QMdiArea *pArea = pSub->mdiArea())
                pArea->setActiveSubWindow(pSub);
        }
        form.show();
        form.raise();
        form.activateWindow();
        return TJValue();
    });
    RegistScriptThreadMethod(QStringLiteral("close"), [this](const TJValueList &) {
        Close();
        return TJValue();
    });
    RegistAccessor(QStringLiteral("caption"), [this] { return TJValue(Form().windowTitle()); });
    RegistAccessor(QStringLiteral("formType"), [this] {
        // Called only for its check: without it a closed window would still answer its type.
        Form();
        return TJValue(getType());
    });
}

bool TKqForm::FormAlive() const
{
    // The pointer alone isn't enough, because a closed child exists a little longer before it is
    // freed. Windows that were never MDI children are judged by the pointer only.
    return m_frmForm && (!m_bMdiChild || MdiChildren().contains(m_frmForm.data()));
}

QWidget &TKqForm::Form() const
{
    if (!FormAlive())
        throw EScriptError(ScriptText::InvalidAccess());
    return *m_frmForm;
}

void TKqForm::Close()
{
    int nCount = 0;
    RunOnMainThread([&] {
        QWidget &form = Form();
        // Counted before the close in the same main-thread step, so that the loop below has the
        // earlier number to compare with.
        nCount = MdiChildCount();
        // The sub-window asks its document first; a closed document frees
        // itself a little later.
        if (auto *pSub = qobject_cast<QMdiSubWindow *>(form.parentWidget()))
            pSub->close();
        else
            form.close();
    });
    for (int i = 0; i < kCloseRounds; ++i) {
        int nNow = 0;
        RunOnMainThread([&] { nNow = MdiChildCount(); });
        // Any change of the count ends the wait: from 4 children, both 3 and 5 do. If the count
        // stays the same, for instance because the user keeps the document open, the method
        // returns without an error after the last round.
        if (nNow != nCount)
            return;
        ScriptSleep(kCloseRoundMs);
    }
}

// Tries the known window classes in turn and falls back to the plain form object. The objects made
// here are new at each call, so two ER editor objects for one window each have their own working
// copy of the source.
TJObjectPtr CreateFormObject(QWidget *pForm)
{
    if (!pForm)
        return {};
    if (auto *pQuery = qobject_cast<TfrmSqlQuery *>(pForm))
        return MakeJObject<TKqSqlEditor>(pQuery);
    if (auto *pTable = qobject_cast<TfrmSqlTable *>(pForm))
        return MakeJObject<TKqTableEditor>(pTable);
    if (auto *pProc = qobject_cast<TfrmSqlStoredProc *>(pForm))
        return MakeJObject<TKqStoredProc>(pProc);
    if (auto *pER = qobject_cast<TfrmER *>(pForm))
        return MakeJObject<TKqEREditor>(pER);
    // A script editor makes its script object itself, so none is built here.
    if (auto *pScript = qobject_cast<TfrmScriptEditor *>(pForm))
        return pScript->CreateScriptObject();
    return MakeJObject<TKqForm>(pForm);
}

} // namespace KqScript
