#pragma once

#include "core/ShellServices.h"

#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QMessageBox;
class QPalette;
class QWidget;

// The message box of the desktop, built from message-box flags: the buttons
// of the kind (flags & 15) with the Japanese captions users know, the icon,
// the default button, and stay-on-top for MB_TOPMOST. None for an unknown
// button kind.
std::unique_ptr<QMessageBox> CreatePlatformMessageBox(const QString &sText, const QString &sCaption, int nFlags,
                                                      QWidget *pParent = nullptr);
// The result identifier of a button of such a box (IDOK, IDYES, ...); 0 for
// none.
int PlatformMessageBoxResult(const QAbstractButton *pButton);
// Shows the box modally and returns the identifier of the button that closed
// it; a box closed without a button answers Cancel where it has one, else its
// default button. An unknown button kind shows nothing, is logged and gives 0.
// Prepare, when given, sees the box before it shows.
int ShowPlatformMessageBox(const QString &sText, const QString &sCaption, int nFlags,
                           const std::function<void(QMessageBox &)> &Prepare = {});

// The message-box service of the running program, installed by the main
// window: another program has the foreground when this application is not
// active; bringing forward shows, raises and activates the main window.
class TUiMessageBoxService : public IMessageBoxService
{
public:
    bool IsForegroundElsewhere() const override;
    void BringMainWindowToFront() override;
    int DarkModeMessageBox(const QString &sText, const QString &sCaption, int nFlags) override;
    // The SQL error dialog of the editor library, registered at start-up;
    // without one the plain message box shows the error.
    using TSqlErrorDialog = std::function<void(const QString &, const QString &, const QString &, QWidget *)>;
    static void SetSqlErrorDialog(TSqlErrorDialog Dialog);
    void ShowSqlError(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *pForm) override;
};

// Fills the system colour table from a palette (the application's, and again
// when it changes).
void FillSysColorsFromPalette(const QPalette &palette);
