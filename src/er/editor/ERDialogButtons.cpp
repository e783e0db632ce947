#include "er/editor/ERDialogButtons.h"

#include "ui/components/ImageControls.h"

TBitBtn *MakeERDialogButton(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pButton = new TBitBtn(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setText(sCaption);
    return pButton;
}
