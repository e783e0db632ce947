/*
 * Turns flag words into Qt message boxes and turns the clicked button back into an identifier.
 * Creation stores the identifier on each button as a dynamic property, and showing reads it back
 * after the modal loop, so the two halves share nothing but that property name. The service class
 * puts these functions behind the program's message-box interface, with one process-wide hook for
 * SQL errors. A separate function copies palette colours into the system colour table.
 */
#include "ui/components/PlatformMessageBox.h"

#include "core/Colors.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "ui/components/DarkMode.h"

#include <QApplication>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>

namespace {

constexpr const char *kResultProperty = "velqMessageBoxResult";

struct TButtonKind
{
    int nResult;
    const char *szCaption;
    QMessageBox::ButtonRole Role;
};

// Linear search by identifier. An identifier outside the table gets the OK caption and role, but
// the caller still stores the identifier it asked for on the button.
const TButtonKind &ButtonKind(int nResult)
{
    static const TButtonKind kinds[] = {
        { IDOK, "OK", QMessageBox::AcceptRole },
        { IDCANCEL, "キャンセル", QMessageBox::RejectRole },
        { IDABORT, "中止(&A)", QMessageBox::RejectRole },
        { IDRETRY, "再試行(&R)", QMessageBox::AcceptRole },
        { IDIGNORE, "無視(&I)", QMessageBox::AcceptRole },
        { IDYES, "はい(&Y)", QMessageBox::YesRole },
        { IDNO, "いいえ(&N)", QMessageBox::NoRole },
        { IDTRYAGAIN, "再実行(&T)", QMessageBox::AcceptRole },
        { IDCONTINUE, "続行(&C)", QMessageBox::AcceptRole },
    };
    for (const TButtonKind &kind : kinds) {
        if (kind.nResult == nResult)
            return kind;
    }
    return kinds[0];
}

QMessageBox::Icon IconOf(int nFlags)
{
    // The mask drops the button, default and topmost bits, which would otherwise keep the cases
    // from matching.
    switch (nFlags & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

TColor ToColor(const QColor &c)
{
    // Alpha is dropped; only the three colour channels are passed on.
    return RGBColor(c.red(), c.green(), c.blue());
}

} // namespace

std::unique_ptr<QMessageBox> CreatePlatformMessageBox(const QString &sText, const QString &sCaption, int nFlags,
                                                      QWidget *pParent)
{
    const std::vector<int> results = MessageBoxButtons(nFlags);
    // Null is the only sign of an unknown button kind, so callers must test the pointer.
    if (results.empty())
        return nullptr;
    auto box = std::make_unique<QMessageBox>(pParent);
    box->setWindowTitle(sCaption);
    box->setText(sText);
    box->setIcon(IconOf(nFlags));
    const int nDefault = MessageBoxDefaultResult(nFlags);
    for (int nResult : results) {
        const TButtonKind &kind = ButtonKind(nResult);
        // The box owns the button. Qt places buttons by role according to the platform, so the
        // order on screen may differ from the order in the list.
        QPushButton *pButton = box->addButton(QString::fromUtf8(kind.szCaption), kind.Role);
        pButton->setProperty(kResultProperty, nResult);
        if (nResult == nDefault)
            box->setDefaultButton(pButton);
        // Escape answers Cancel, or the only button of a one-button box. A Yes/No box gets no
        // escape button here, which leaves the choice to Qt's own rules.
        if (nResult == IDCANCEL || results.size() == 1)
            box->setEscapeButton(pButton);
    }
    if (nFlags & MB_TOPMOST)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

int PlatformMessageBoxResult(const QAbstractButton *pButton)
{
    // A button without the property also gives 0, since an invalid QVariant converts to 0.
    return pButton ? pButton->property(kResultProperty).toInt() : 0;
}

int ShowPlatformMessageBox(const QString &sText, const QString &sCaption, int nFlags,
                           const std::function<void(QMessageBox &)> &Prepare)
{
    std::unique_ptr<QMessageBox> box = CreatePlatformMessageBox(sText, sCaption, nFlags, QApplication::activeWindow());
    if (!box) {
        GlobalLogger().WriteError(QStringLiteral("MessageBox: unknown button kind in flags %1: %2").arg(nFlags).arg(sText));
        return 0;
    }
    // Queued, so it runs inside the event loop of exec, once the box is on screen; raising it here
    // would come before there is a window to raise. The box is also the context object, so the
    // call is dropped if the box goes first.
    if (nFlags & MB_SETFOREGROUND) {
        QMessageBox *pBox = box.get();
        QMetaObject::invokeMethod(
            pBox,
            [pBox] {
                pBox->raise();
                pBox->activateWindow();
            },
            Qt::QueuedConnection);
    }
    if (Prepare)
        Prepare(*box);
    box->exec();
    // The return value of exec is no use with custom buttons, so the identifier comes from the
    // clicked button; 0 means that there was none.
    if (const int nResult = PlatformMessageBoxResult(box->clickedButton()))
        return nResult;
    // For example, OK/Cancel falls back to IDCANCEL, while Yes/No falls back to whichever of the
    // two the flags make the default.
    const std::vector<int> results = MessageBoxButtons(nFlags);
    return std::find(results.begin(), results.end(), IDCANCEL) != results.end() ? IDCANCEL
                                                                               : MessageBoxDefaultResult(nFlags);
}

namespace {

// Created on first use, so a registration during start-up doesn't depend on the order of static
// initialisation. The setter and ShowSqlError work on this same object.
TUiMessageBoxService::TSqlErrorDialog &SqlErrorDialog()
{
    static TUiMessageBoxService::TSqlErrorDialog dialog;
    return dialog;
}

} // namespace

void TUiMessageBoxService::SetSqlErrorDialog(TSqlErrorDialog Dialog)
{
    // An empty function removes the hook and brings the plain box back.
    SqlErrorDialog() = std::move(Dialog);
}

void TUiMessageBoxService::ShowSqlError(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *pForm)
{
    // Logged before the choice below, so the log line is written whichever dialog appears.
    GlobalLogger().WriteError(QStringLiteral("SQL error: %1: %2").arg(sTitle, sError));
    if (SqlErrorDialog())
        SqlErrorDialog()(sError, sTitle, sSql, pForm);
    else
        IMessageBoxService::ShowSqlError(sError, sTitle, sSql, pForm);
}

bool TUiMessageBoxService::IsForegroundElsewhere() const
{
    return QGuiApplication::applicationState() != Qt::ApplicationActive;
}

void TUiMessageBoxService::BringMainWindowToFront()
{
    QWidget *pMain = ShellServices().MainWindow().MainWindow();
    if (!pMain)
        return;
    // Raising alone doesn't restore a minimised window.
    if (pMain->isMinimized())
        pMain->showNormal();
    pMain->raise();
    pMain->activateWindow();
}

int TUiMessageBoxService::DarkModeMessageBox(const QString &sText, const QString &sCaption, int nFlags)
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::DarkModeMessageBox(sText, sCaption, nFlags);
}

void FillSysColorsFromPalette(const QPalette &palette)
{
    const auto set = [&palette](int nIndex, QPalette::ColorGroup group, QPalette::ColorRole role) {
        SetSysColor(nIndex, ToColor(palette.color(group, role)));
    };
    // The grey text alone is read from the Disabled group. Several indexes share one role, such as
    // sciMenu and sciMenuBar, and indexes not listed keep their value.
    constexpr auto A = QPalette::Active;
    set(sciWindow, A, QPalette::Base);
    set(sciWindowText, A, QPalette::Text);
    set(sciMenu, A, QPalette::Window);
    set(sciMenuBar, A, QPalette::Window);
    set(sciMenuText, A, QPalette::WindowText);
    set(sciBtnFace, A, QPalette::Button);
    set(sciBtnText, A, QPalette::ButtonText);
    set(sciBtnShadow, A, QPalette::Mid);
    set(sciBtnHighlight, A, QPalette::Light);
    set(sci3DLight, A, QPalette::Midlight);
    set(sci3DDkShadow, A, QPalette::Shadow);
    set(sciHighlight, A, QPalette::Highlight);
    set(sciHighlightText, A, QPalette::HighlightedText);
    set(sciMenuHighlight, A, QPalette::Highlight);
    set(sciHotLight, A, QPalette::Link);
    set(sciGrayText, QPalette::Disabled, QPalette::Text);
    set(sciInfoBk, A, QPalette::ToolTipBase);
    set(sciInfoText, A, QPalette::ToolTipText);
    set(sciAppWorkSpace, A, QPalette::Dark);
}
