/*
 * Holds helpers that act on whole widget trees and on the desktop. The main one walks a tree and
 * asks SwitchControl about each widget: a switched or skipped widget ends that branch, while a
 * mere container has its direct children visited in turn. Showing a file goes through a
 * replaceable launcher, held in one static object, and falls back from selecting the file to
 * opening its folder. The rest are small independent helpers for hit testing, repainting, painter
 * style, tool buttons and the HTML clipboard.
 */
#include "ui/components/ControlRoutines.h"

#include "core/HtmlSupport.h"
#include "settings/KqOption.h"
#include "transfer/DataSetHtml.h"
#include "ui/components/GDIPlusHelper.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The first class of the widget's class chain that Qt defines: a form,
// frame or panel of our own derives straight from QWidget, QFrame or QDialog.
const QMetaObject *QtBase(const QWidget *pWidget)
{
    const QMetaObject *pMeta = pWidget->metaObject();
    // Goes by the class name alone: a TColorBox is passed over and its base QComboBox is returned.
    // A widget class of our own must therefore not have a name starting with Q.
    while (pMeta && !QByteArray(pMeta->className()).startsWith('Q'))
        pMeta = pMeta->superClass();
    return pMeta;
}

bool IsOnlyWalked(const QWidget *pWidget)
{
    if (pWidget->isWindow() || qobject_cast<const QTabWidget *>(pWidget) || qobject_cast<const QTabBar *>(pWidget)
        || qobject_cast<const QStackedWidget *>(pWidget))
        return true;
    const QMetaObject *pBase = QtBase(pWidget);
    // Compares for the exact class, so a QGroupBox or a push button, though derived from QWidget,
    // does not count as a plain container.
    return pBase == &QWidget::staticMetaObject || pBase == &QFrame::staticMetaObject;
}

bool IsLeftAlone(const QWidget *pWidget)
{
    return qobject_cast<const QLabel *>(pWidget) || qobject_cast<const QToolButton *>(pWidget);
}

// Switches one control; false when it is only walked into.
bool SwitchControl(QWidget *pWidget, bool bEditable)
{
    // The order of the tests matters: labels and tool buttons would otherwise reach setEnabled at
    // the end and be greyed out.
    if (IsLeftAlone(pWidget))
        return true;
    if (auto *pEdit = qobject_cast<QLineEdit *>(pWidget)) {
        pEdit->setReadOnly(!bEditable);
        return true;
    }
    if (auto *pMemo = qobject_cast<QPlainTextEdit *>(pWidget)) {
        pMemo->setReadOnly(!bEditable);
        return true;
    }
    // Must come before IsOnlyWalked, or a grid based on a plain QWidget or QFrame could be taken
    // for a container and its inner widgets switched one by one.
    if (auto *pGrid = dynamic_cast<IControlGridEditing *>(pWidget)) {
        pGrid->SetGridEditing(bEditable);
        return true;
    }
    // Class and slot are addressed by name, so this code needs no QScintilla header.
    if (pWidget->inherits("QsciScintilla")) {
        QMetaObject::invokeMethod(pWidget, "setReadOnly", Q_ARG(bool, !bEditable));
        return true;
    }
    if (IsOnlyWalked(pWidget))
        return false;
    // Qt disables the children along with their parent, so the walk can stop here. A line edit
    // inside a group box thus becomes disabled, not read-only.
    pWidget->setEnabled(bEditable);
    return true;
}

TFileManagerLauncher &Launcher()
{
    // Created on first use and shared by SetFileManagerLauncher and ShowFileInExplorer.
    static TFileManagerLauncher launcher;
    return launcher;
}

bool DesktopShowItem(const QUrl &fileUrl)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList { fileUrl.toString() } << QString();
    // Blocks the caller for up to 5000 ms. An error or a timeout does not arrive as a
    // ReplyMessage, so it gives false and the caller opens the folder instead.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

void SetComponentsEditable(QWidget *pComponent, bool bEditable)
{
    if (!pComponent || SwitchControl(pComponent, bEditable))
        return;
    // Only direct children, so that each level decides whether the walk goes deeper. A search
    // through all descendants would also reach into controls already switched as a whole.
    for (QWidget *pChild : pComponent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        SetComponentsEditable(pChild, bEditable);
}

void SetGroupEnabled(QGroupBox *pGroup, bool bEnabled)
{
    if (!pGroup)
        return;
    pGroup->setEnabled(bEnabled);
    // Sets the state on each direct child explicitly, so one that was disabled on its own is
    // enabled too. Qt keeps explicitly disabled children disabled when only their parent is
    // enabled, so a group switched off here should be switched on here as well.
    for (QWidget *pChild : pGroup->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        pChild->setEnabled(bEnabled);
}

bool IsMouseOverControl(const QWidget *pControl)
{
    return IsMouseOverControl(pControl, QCursor::pos());
}

bool IsMouseOverControl(const QWidget *pControl, QPoint cursorPos)
{
    if (!pControl || !pControl->isVisible())
        return false;
    // Only the rectangle counts: a point where another widget covers the control still gives true.
    return QRect(pControl->mapToGlobal(QPoint(0, 0)), pControl->size()).contains(cursorPos);
}

void RefreshControls(QWidget *pControl)
{
    if (!pControl)
        return;
    // update() merely queues a paint for each descendant, while the repaint() below draws without
    // waiting for the event loop.
    for (QWidget *pChild : pControl->findChildren<QWidget *>())
        pChild->update();
    pControl->repaint();
}

void SetFileManagerLauncher(TFileManagerLauncher launcher)
{
    Launcher() = std::move(launcher);
}

void ShowFileInExplorer(const QString &sFileName)
{
    const QFileInfo info(sFileName);
    if (!info.exists())
        return;
    const TFileManagerLauncher &launcher = Launcher();
    // Each launcher member falls back separately, so replacing ShowItem alone still opens folders
    // through the desktop.
    const auto showItem = launcher.ShowItem ? launcher.ShowItem : DesktopShowItem;
    if (showItem(QUrl::fromLocalFile(info.absoluteFilePath())))
        return;
    // For /data/x/a.txt this is /data/x.
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    if (launcher.OpenFolder)
        launcher.OpenFolder(folder);
    else
        QDesktopServices::openUrl(folder);
}

void InstallHtmlClipboardWriter()
{
    // This only registers the function; the clipboard is written when the writer is called later.
    SetHtmlClipboardWriter([](const QString &sHtmlFragment, const QString &sPlainText) {
        HtmlToClipboard(sHtmlFragment, sPlainText);
    });
}

void UseCommentStyle(QPainter &Painter, const QFont &Base, bool bSelected)
{
    // Options are read on each call, so a changed setting shows at the next paint. The painter
    // keeps the font and pen afterwards; a caller that needs the old ones must save and restore
    // them.
    const TKqOption &Options = GlobalOption();
    QFont Font = Base;
    Font.setBold(Options.SqlEditorCommentBold);
    Font.setItalic(Options.SqlEditorCommentItalic);
    Painter.setFont(Font);
    if (!bSelected)
        Painter.setPen(ColorToQColor(Options.SqlEditorCommentColor));
}

QToolButton *NewToolButton(QWidget *pParent, const char *pName, const QString &sText, const QString &sHint)
{
    // A parent takes ownership of the button; with a null parent the caller has to delete it.
    auto *pButton = new QToolButton(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setText(sText);
    pButton->setToolTip(sHint);
    pButton->setAutoRaise(true);
    return pButton;
}
