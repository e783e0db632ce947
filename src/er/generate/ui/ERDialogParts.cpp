#include "er/generate/ui/ERDialogParts.h"

#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

QCheckBox *NewERCheckBox(QWidget *pParent, const char *pszName, const QString &sText, bool bChecked)
{
    auto *pBox = new QCheckBox(sText, pParent);
    pBox->setObjectName(QLatin1String(pszName));
    pBox->setChecked(bChecked);
    return pBox;
}

TERRunFooter CreateERRunFooter(QWidget &Box, QWidget &Controls, const char *pszRunName, const QString &sRunText)
{
    TERRunFooter Footer;
    Footer.ProgressBar = new QProgressBar(&Box);
    Footer.ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    Footer.ProgressBar->setValue(0);
    Footer.btRun = new TBitBtn(&Box);
    Footer.btRun->setObjectName(QLatin1String(pszRunName));
    Footer.btRun->setText(sRunText);
    Footer.btRun->setDefault(true);
    Footer.btClose = new TBitBtn(&Box);
    Footer.btClose->setObjectName(QStringLiteral("btClose"));
    Footer.btClose->setText(QStringLiteral("閉じる(&C)"));
    Footer.btCancelRun = new QPushButton(QStringLiteral("中止"), &Box);
    Footer.btCancelRun->setObjectName(QStringLiteral("btCancelRun"));
    Footer.btCancelRun->setVisible(false);

    auto *pMain = new QVBoxLayout(&Box);
    pMain->setContentsMargins(12, 10, 12, 10);
    pMain->addWidget(&Controls);
    pMain->addWidget(Footer.ProgressBar);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(Footer.btCancelRun);
    pButtons->addWidget(Footer.btRun);
    pButtons->addWidget(Footer.btClose);
    pMain->addLayout(pButtons);
    return Footer;
}
