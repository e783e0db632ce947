/*
 * Builds a TBitBtn but hands it out as a plain QPushButton, so callers need not include its
 * header.
 */
#include "settings/ui/BitBtnSupport.h"

#include "ui/components/ImageControls.h"

QPushButton *NewBitBtn(QWidget *pParent, const QString &sName, const QString &sCaption)
{
    auto *pButton = new TBitBtn(pParent);
    pButton->setObjectName(sName);
    pButton->setText(sCaption);
    return pButton;
}
