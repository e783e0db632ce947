#include "er/editor/EREntityPage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

TEREntityPage::TEREntityPage(QWidget *pParent)
    : TERPropertyPage("pnlEntity", "GradationBox2", pParent)
{
    ckEntityPropertyAutoApply = new QCheckBox(
        QStringLiteral(
            "タブ（エンティティ・属性（列）・インデックスとユニーク制約）切り替え時に変更を自動的に適用する"),
        this);
    ckEntityPropertyAutoApply->setObjectName(QStringLiteral("ckEntityPropertyAutoApply"));
    btEntityApply = MakeApplyButton("btEntityApply");
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addStretch(1);
    pLayout->addLayout(ERApplyRow(btEntityApply, ckEntityPropertyAutoApply));
    resize(760, 520);
}
