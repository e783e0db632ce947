/*
 * Creates a plain window for a script and registers the methods and accessors that work on it.
 * Inside the MDI area the widget sits in a subwindow, so size, show and close go to the frame that
 * FrameOf finds, while the caption belongs to the widget itself. Closing deletes the window, and
 * m_Form then turns null: Form() throws from that point on.
 */
#include "script/ui/ScriptForm.h"

#include "script/ScriptErrors.h"
#include "script/ui/KqForm.h"
#include "shell/frmSqlEx.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace KqScript {

namespace {

QWidget *FrameOf(QWidget &Form)
{
    // The parent is a subwindow only when the constructor found an MDI area; otherwise the widget
    // is its own frame.
    auto *pSub = qobject_cast<QMdiSubWindow *>(Form.parentWidget());
    return pSub ? static_cast<QWidget *>(pSub) : &Form;
}

} // namespace

TJForm::TJForm(const TJValueList &Args)
{
    RegistName(QStringLiteral("Form"));
    auto form = std::make_unique<QWidget>();
    form->setWindowTitle(Args.Count() > 0 ? Args.At(0).ToString() : QString());
    QWidget *pFrame = form.get();
    if (TfrmSqlEx *pMain = MainForm(); pMain && pMain->MDIClientArea()) {
        QMdiSubWindow *pSub = pMain->MDIClientArea()->addSubWindow(form.get());
        // Deleting the subwindow on close also deletes the widget inside it.
        pSub->setAttribute(Qt::WA_DeleteOnClose);
        pFrame = pSub;
    } else {
        form->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Ownership now lies with Qt, through the subwindow or the delete-on-close attribute; m_Form
    // merely watches the widget.
    m_Form = form.release();
    const int nWidth = Args.Count() > 1 ? Args.At(1).ToInteger() : 0;
    const int nHeight = Args.Count() > 2 ? Args.At(2).ToInteger() : 0;
    // A missing, zero or negative size leaves that side alone: width 400 without a height changes
    // only the width.
    if (nWidth > 0 || nHeight > 0)
        pFrame->resize(nWidth > 0 ? nWidth : pFrame->width(), nHeight > 0 ? nHeight : pFrame->height());

    RegistMethod(QStringLiteral("show"), [this](const TJValueList &) {
        QWidget &form = Form();
        form.show();
        FrameOf(form)->show();
        if (auto *pSub = qobject_cast<QMdiSubWindow *>(form.parentWidget()); pSub && pSub->mdiArea())
            pSub->mdiArea()->setActiveSubWindow(pSub);
        return TJValue();
    });
    RegistMethod(QStringLiteral("close"), [this](const TJValueList &) {
        // Tests m_Form directly instead of calling Form(), so closing a window that is already
        // gone is no error.
        if (m_Form)
            FrameOf(*m_Form)->close();
        return TJValue();
    });
    RegistAccessor(
        QStringLiteral("caption"), [this] { return TJValue(Form().windowTitle()); },
        [this](const TJValue &Value) { Form().setWindowTitle(Value.ToString()); });
    RegistAccessor(
        QStringLiteral("width"), [this] { return TJValue(std::int32_t(FrameOf(Form())->width())); },
        [this](const TJValue &Value) {
            QWidget *pFrame = FrameOf(Form());
            pFrame->resize(Value.ToInteger(), pFrame->height());
        });
    RegistAccessor(
        QStringLiteral("height"), [this] { return TJValue(std::int32_t(FrameOf(Form())->height())); },
        [this](const TJValue &Value) {
            QWidget *pFrame = FrameOf(Form());
            pFrame->resize(pFrame->width(), Value.ToInteger());
        });
}

QWidget &TJForm::Form() const
{
    if (!m_Form)
        throw EScriptError(ScriptText::InvalidAccess());
    return *m_Form;
}

} // namespace KqScript
