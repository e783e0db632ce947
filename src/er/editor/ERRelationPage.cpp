#include "er/editor/ERRelationPage.h"

#include <QPushButton>
#include <QVBoxLayout>

TERRelationPage::TERRelationPage(QWidget *pParent)
    : TERPropertyPage("pnlRelation", "GradationBox3", pParent)
{
    btRelApply = MakeApplyButton("btRelApply");
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addStretch(1);
    pLayout->addLayout(ERApplyRow(btRelApply));
    resize(520, 420);
}
