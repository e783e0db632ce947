/*
 * Builds the small dialogs' buttons and the row that holds them. A button belongs to pParent,
 * while the row has no owner until the caller adds it to a layout.
 */
#include "er/editor/ERDialogButtons.h"

#include "ui/components/ImageControls.h"

#include <QHBoxLayout>

TBitBtn *MakeERDialogButton(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pButton = new TBitBtn(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setText(sCaption);
    return pButton;
}

QHBoxLayout *MakeERButtonRow(QWidget *pFirst, QWidget *pSecond)
{
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(pFirst);
    pButtons->addWidget(pSecond);
    return pButtons;
}
