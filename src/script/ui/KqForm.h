#pragma once

#include "script/JObject.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class TfrmSqlEx;

namespace KqScript {

// The script class "KqForm": one window of the main window's MDI area as a
// script drives it. It holds no copy of the window's state: every read asks
// the window and every write changes it at once. The window is borrowed and
// held weakly: once it is gone (closed), every member fails with the
// invalid-access text. Main thread, except the members that wait.
class TKqForm : public TJObject
{
public:
    explicit TKqForm(QWidget *pForm);

    bool MainThread() const override { return true; }
    // The text `formType` answers.
    virtual QString getType() const { return QStringLiteral("KqForm"); }

protected:
    // The window; raises the invalid-access error when it is gone.
    QWidget &Form() const;
    bool FormAlive() const;
    template<class T> T &FormAs() const { return static_cast<T &>(Form()); }
    QPointer<QWidget> m_frmForm;

private:
    // The window stood in the MDI area when the object was made: once it
    // has left it (closed, and freed a little later) it counts as gone.
    bool m_bMdiChild = false;
    void Close();
};

// The window object of a window, chosen by the window's class; none for
// none. Made with its first reference, joined to no engine.
TJObjectPtr CreateFormObject(QWidget *pForm);

// The main window (none without one) and its MDI children in creation
// order; main thread.
TfrmSqlEx *MainForm();
QList<QWidget *> MdiChildren();
int MdiChildCount();
// The current MDI child (also while another application is active).
QWidget *ActiveMdiChild();

// Waits on the script thread (on the main thread: processing events) for
// about nMilliseconds; Stop ends the wait with the silent abort.
void ScriptSleep(int nMilliseconds);

} // namespace KqScript
