#include "er/editor/ERPropertyPage.h"

#include "core/ShellServices.h"
#include "ui/components/GradationBox.h"

#include <QHBoxLayout>
#include <QPushButton>

TERPropertyPage::TERPropertyPage(const char *pName, const char *pGradationName, QWidget *pParent)
    : QWidget(pParent)
    , GradationBox(new TGradationBox(this))
{
    setObjectName(QLatin1String(pName));
    GradationBox->setObjectName(QLatin1String(pGradationName));
    GradationBox->lower();
}

void TERPropertyPage::resizeEvent(QResizeEvent *pEvent)
{
    QWidget::resizeEvent(pEvent);
    GradationBox->setGeometry(rect());
}

QPushButton *TERPropertyPage::MakeApplyButton(const char *pName)
{
    auto *pButton = new QPushButton(QStringLiteral("適用(&A)"), this);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setDefault(true);
    return pButton;
}

QHBoxLayout *ERApplyRow(QPushButton *pApply, QWidget *pLeft)
{
    ShellServices().MainWindow().LoadPicture(pApply, QStringLiteral("Common"), QStringLiteral("ok"));
    auto *pRow = new QHBoxLayout;
    if (pLeft)
        pRow->addWidget(pLeft);
    pRow->addStretch(1);
    pRow->addWidget(pApply);
    return pRow;
}
