/*
 * Supplies the common parts of small modal dialogs: closing results, first-show set-up,
 * background, OK and Cancel buttons, theme colour and placement. Appearance, pictures and the main
 * window come from the shell services, so these must be in place before a dialog is shown or set
 * up.
 */
#include "ui/components/SmallDialog.h"

#include "core/ShellServices.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

// Qt calls this for Escape and for the window's close button, so both end with mrCancel like the
// Cancel button.
void TSmallDialog::reject()
{
    done(mrCancel);
}

void TSmallDialog::showEvent(QShowEvent *pEvent)
{
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window, and must not run the set-up again. FormShow comes after the styling, so its own
    // changes win.
    if (!pEvent->spontaneous()) {
        ShellServices().FormAppearance().ApplyForm(this);
        FormShow();
    }
    QDialog::showEvent(pEvent);
}

TGradationBox *CreateDialogBackground(QDialog &form)
{
    auto *pLayout = new QVBoxLayout(&form);
    pLayout->setContentsMargins(0, 0, 0, 0);
    auto *pBox = new TGradationBox(&form);
    pBox->setObjectName(QStringLiteral("GradationBox1"));
    pBox->SetColor1(clBtnHighlight);
    pBox->SetHighQualityOnly(true);
    pLayout->addWidget(pBox);
    return pBox;
}

void CreateOkCancelButtons(TSmallDialog &form, QWidget *pParent, TBitBtn *&btOk, TBitBtn *&btCancel)
{
    btOk = new TBitBtn(pParent);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setText(QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = new TBitBtn(pParent);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    // The form is the context object, so the connection ends with it. Calling done directly
    // bypasses accept.
    QObject::connect(btOk, &QPushButton::clicked, &form, [&form] { form.done(mrOk); });
    QObject::connect(btCancel, &QPushButton::clicked, &form, &TSmallDialog::reject);
}

void SetupOkCancelButtons(TBitBtn &btOk, TBitBtn &btCancel)
{
    ShellServices().FormAppearance().SwapMacButtonLayout(&btOk, &btCancel);
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(&btOk, QStringLiteral("Common"), QStringLiteral("ok"));
    mainWindow.LoadPicture(&btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
}

void SetThemeColor(QWidget &widget)
{
    // Works on a copy, so the other palette roles keep their colours.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, ColorToQColor(ShellServices().FormAppearance().GetThemeColor()));
    widget.setPalette(palette);
}

void CenterDialog(QWidget &form, QWidget *pAnchor, bool bOnScreen)
{
    if (!pAnchor)
        pAnchor = ShellServices().MainWindow().MainWindow();
    QRect area;
    if (pAnchor && !bOnScreen) {
        area = pAnchor->window()->frameGeometry();
    } else {
        // The available geometry leaves out areas such as the taskbar.
        QScreen *pScreen = pAnchor ? pAnchor->screen() : QGuiApplication::primaryScreen();
        if (pScreen)
            area = pScreen->availableGeometry();
    }
    // A 400 x 300 form over an area of 1000 x 800 at the origin goes to (299, 249), as QRect puts
    // the centre at (499, 399). The form needs its final size by now; without an area it stays
    // put.
    if (area.isValid())
        form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
}

QWidget *PopupParent(QWidget *pOwner)
{
    QWidget *pMain = ShellServices().MainWindow().MainWindow();
    return pMain ? pMain : pOwner;
}
