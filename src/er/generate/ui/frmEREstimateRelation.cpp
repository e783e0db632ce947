#include "er/generate/ui/frmEREstimateRelation.h"

#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

const QStringList &TfrmEREstimateRelation::RuleTexts()
{
    static const QStringList ssTexts = {
        QStringLiteral("1. 親側属性名が子側属性名に完全に含まれていること"),
        QStringLiteral("2. 以下のどちらかであること"),
        QStringLiteral("2.1. 親側属性の属性名が6文字以上、かつ複数の単語から構成される"),
        QStringLiteral("2.2. 親側エンティティ名を '_' で分割したトークンの一覧を作り、そのトークンが子側の属性名にほとんど含まれる(1個は含まなくてもよい)"),
        QStringLiteral("3. データ型が同じであることを確認 (PostgreSQL のSerial → integer変換やMySQLのauto_increment 除去、空白除去を行ったうえで比較)"),
        QStringLiteral("4. 親側の全ての主キー属性に対応する子側の属性が、同じ出現順序で連続して存在すること"),
    };
    return ssTexts;
}

TfrmEREstimateRelation::TfrmEREstimateRelation(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmEREstimateRelation"));
    setWindowTitle(QStringLiteral("エンティティ名・カラム名・データ型からリレーションシップを推定して追加"));
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;

    auto *lbColor = new QLabel(QStringLiteral("リレーションシップの色"), p);
    cbEstimateRelationColor = new TColorBox(p);
    cbEstimateRelationColor->setObjectName(QStringLiteral("cbEstimateRelationColor"));
    AddCudColors(*cbEstimateRelationColor, true, false);
    cbEstimateRelationColor->SetSelected(clBlack);
    auto *lbRules = new QLabel(QStringLiteral("リレーションシップ推定のルール"), p);
    btOk = new TBitBtn(p);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setText(QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = new TBitBtn(p);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));

    auto *pGrid = new QGridLayout(p);
    pGrid->setContentsMargins(12, 10, 12, 10);
    pGrid->addWidget(lbColor, 0, 0);
    pGrid->addWidget(cbEstimateRelationColor, 0, 1);
    pGrid->addWidget(lbRules, 1, 0, 1, 3);
    int nRow = 2;
    for (const QString &sRule : RuleTexts()) {
        auto *pLabel = new QLabel(sRule, p);
        // The sub-rules stand indented under rule 2.
        const bool bSubRule = sRule.startsWith(QStringLiteral("2.1.")) || sRule.startsWith(QStringLiteral("2.2."));
        pLabel->setContentsMargins(bSubRule ? 28 : 12, 0, 0, 0);
        pGrid->addWidget(pLabel, nRow++, 0, 1, 3);
    }
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, nRow, 0, 1, 3);
    pGrid->setColumnStretch(2, 1);

    connect(btOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, &TfrmEREstimateRelation::reject);
    SetupOkCancelButtons(*btOk, *btCancel);
}
