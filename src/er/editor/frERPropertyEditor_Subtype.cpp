/*
 * Builds two pairs of radio buttons and moves their state to and from the two flags of the
 * TERSubtype. The constructor makes both pairs with one local function; LoadControls and
 * SaveControls use m_ERSubtype unchecked, so InitObject must have set it first.
 */
#include "er/editor/frERPropertyEditor_Subtype.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrERPropertyEditor_Subtype::TfrERPropertyEditor_Subtype(QWidget *pParent)
    : TfrERPropertyEditor("frSubtype", QStringLiteral("プロパティ : サブタイプ"), pParent)
    , btApplyProperty(btApply)
{
    btApplyProperty->setObjectName(QStringLiteral("btApplyProperty"));
    auto *pLayout = qobject_cast<QVBoxLayout *>(layout());
    const auto group = [this, pLayout](const QString &sTitle, QRadioButton *&pYes, const char *pYesName,
                           const QString &sYes, QRadioButton *&pNo, const char *pNoName, const QString &sNo) {
        auto *pBox = new QGroupBox(sTitle, this);
        pYes = new QRadioButton(sYes, pBox);
        pYes->setObjectName(QLatin1String(pYesName));
        pNo = new QRadioButton(sNo, pBox);
        pNo->setObjectName(QLatin1String(pNoName));
        auto *pRow = new QHBoxLayout(pBox);
        pRow->addWidget(pYes);
        pRow->addWidget(pNo);
        pRow->addStretch(1);
        // Each box is its own group, so that the two choices stay apart.
        auto *pGroup = new QButtonGroup(pBox);
        pGroup->addButton(pYes);
        pGroup->addButton(pNo);
        // clicked comes from the user and not from setChecked, so LoadControls leaves the edited
        // flag alone.
        for (QRadioButton *pButton : { pYes, pNo })
            connect(pButton, &QRadioButton::clicked, this, [this] { m_bModified = true; });
        // Keeps the boxes above the layout's last two items and in order: with 3 items the first
        // box goes to index 1, then with 4 items the second goes to index 2.
        pLayout->insertWidget(pLayout->count() - 2, pBox);
    };
    group(QStringLiteral("共有／排他 (IE表記)"), rbShared, "rbShared", QStringLiteral("共有"), rbExclusive,
        "rbExclusive", QStringLiteral("排他"));
    group(QStringLiteral("確定／未確定 (IDEF1X表記)"), rbComplete, "rbComplete", QStringLiteral("確定"), rbIncomplete,
        "rbIncomplete", QStringLiteral("未確定"));
    resize(420, 220);
}

void TfrERPropertyEditor_Subtype::LoadControls()
{
    (m_ERSubtype->SharedMode ? rbShared : rbExclusive)->setChecked(true);
    (m_ERSubtype->CompleteCategory ? rbComplete : rbIncomplete)->setChecked(true);
}

void TfrERPropertyEditor_Subtype::SaveControls()
{
    // One button of each pair tells the whole choice, since its group lets only one be checked.
    m_ERSubtype->SharedMode = rbShared->isChecked();
    m_ERSubtype->CompleteCategory = rbComplete->isChecked();
}
