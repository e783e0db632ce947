/*
 * Builds a small dialog that edits a tab's name and colour. The constructor creates the controls
 * on a gradient background and lays them out in a four-column grid. The caller fills them through
 * the setters and reads them back through the getters, so the controls themselves hold the only
 * state. FormShow applies the application's appearance and theme colour when the dialog is shown.
 */
#include "shell/frmTabTitleInputBox.h"

#include "core/ShellServices.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmTabTitleInputBox::TfrmTabTitleInputBox(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmTabTitleInputBox"));
    setWindowTitle(QStringLiteral("タブ名と色"));
    GradationBox1 = CreateDialogBackground(*this);
    lbMessage = new QLabel(QStringLiteral("タブの表示名を変更することができます。テーブルエディタではタブ名は設定に記録されます。"
                                          "タブ名を元に戻すには空を入力してください。"),
                           GradationBox1);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    auto *Label1 = new QLabel(QStringLiteral("タブ名"), GradationBox1);
    txTitle = new QLineEdit(GradationBox1);
    txTitle->setObjectName(QStringLiteral("txTitle"));
    auto *Label2 = new QLabel(QStringLiteral("タブの色"), GradationBox1);
    cmbTitleColor = new TColorBox(GradationBox1);
    cmbTitleColor->setObjectName(QStringLiteral("cmbTitleColor"));
    AddCudColors(*cmbTitleColor, true, true);
    // The entry for clNone has to be in the list before the next line selects it as the initial
    // colour.
    cmbTitleColor->InsertItem(1, QStringLiteral("(None)"), clNone);
    cmbTitleColor->SetSelected(clNone);
    // btOk and btCancel are null until this call, so it must come before the grid and
    // SetupOkCancelButtons use them.
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);

    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(12, 10, 12, 10);
    pGrid->addWidget(lbMessage, 0, 0, 1, 4);
    pGrid->addWidget(Label1, 1, 0);
    pGrid->addWidget(txTitle, 1, 1, 1, 3);
    pGrid->addWidget(Label2, 2, 0);
    pGrid->addWidget(cmbTitleColor, 2, 1, 1, 3);
    pGrid->addWidget(btOk, 3, 2);
    pGrid->addWidget(btCancel, 3, 3);
    pGrid->setColumnStretch(1, 1);
    resize(420, 170);
    SetupOkCancelButtons(*btOk, *btCancel);
}

QString TfrmTabTitleInputBox::Title() const
{
    return txTitle->text();
}

void TfrmTabTitleInputBox::SetTitle(const QString &sTitle)
{
    txTitle->setText(sTitle);
}

TColor TfrmTabTitleInputBox::TitleColor() const
{
    return cmbTitleColor->Selected();
}

void TfrmTabTitleInputBox::SetTitleColor(TColor Color)
{
    cmbTitleColor->SetSelected(Color);
}

void TfrmTabTitleInputBox::FormShow()
{
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyForm(this);
    // The palette is copied after ApplyForm, so whatever that call set is kept and just the window
    // colour changes.
    QPalette palette = this->palette();
    // Converted to a plain RGB value first, because the next line splits it into its red, green
    // and blue bytes.
    const TColor theme = ColorToRGB(appearance.GetThemeColor());
    palette.setColor(QPalette::Window, QColor(GetRValue(theme), GetGValue(theme), GetBValue(theme)));
    setPalette(palette);
}
