/*
 * Builds a search form that collects the text, direction and match options, and leaves the
 * searching to its OnFind handler. Execute shows the form and returns at once; each press of the
 * find button then calls the handler, which can read the current choices through the getters. The
 * form stays open between searches.
 */
#include "ui/components/FindDialog.h"

#include "core/HandlerGuard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget *pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("検索"));
    auto *pLabel = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    txFindText = new QLineEdit(this);
    txFindText->setObjectName(QStringLiteral("txFindText"));
    pLabel->setBuddy(txFindText);
    ckWholeWord = new QCheckBox(QStringLiteral("単語単位で探す(&W)"), this);
    ckWholeWord->setObjectName(QStringLiteral("ckWholeWord"));
    ckMatchCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);
    ckMatchCase->setObjectName(QStringLiteral("ckMatchCase"));
    auto *pDirection = new QGroupBox(QStringLiteral("検索する方向"), this);
    rbUp = new QRadioButton(QStringLiteral("上へ(&U)"), pDirection);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(QStringLiteral("下へ(&D)"), pDirection);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    // The two radio buttons share the group box as parent, so checking one clears the other.
    rbDown->setChecked(true);
    auto *pDirectionLayout = new QHBoxLayout(pDirection);
    pDirectionLayout->addWidget(rbUp);
    pDirectionLayout->addWidget(rbDown);
    btFindNext = new QPushButton(QStringLiteral("次を検索(&F)"), this);
    btFindNext->setObjectName(QStringLiteral("btFindNext"));
    btFindNext->setDefault(true);
    // The field starts empty; the textChanged connection below enables the button once there is
    // text, whether typed or put in by SetFindText.
    btFindNext->setEnabled(false);
    btCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));

    auto *pGrid = new QGridLayout(this);
    pGrid->addWidget(pLabel, 0, 0);
    pGrid->addWidget(txFindText, 0, 1, 1, 2);
    auto *pChecks = new QVBoxLayout;
    pChecks->addWidget(ckWholeWord);
    pChecks->addWidget(ckMatchCase);
    pChecks->addStretch(1);
    pGrid->addLayout(pChecks, 1, 0, 1, 2);
    pGrid->addWidget(pDirection, 1, 2);
    auto *pButtons = new QVBoxLayout;
    pButtons->addWidget(btFindNext);
    pButtons->addWidget(btCancel);
    pButtons->addStretch(1);
    pGrid->addLayout(pButtons, 0, 3, 2, 1);

    connect(txFindText, &QLineEdit::textChanged, this,
        [this](const QString &sText) { btFindNext->setEnabled(!sText.isEmpty()); });
    // With no handler set, or with an empty text, the press does nothing.
    connect(btFindNext, &QPushButton::clicked, this, [this] {
        if (OnFind && !FindText().isEmpty())
            GuardHandler(OnFind);
    });
    // Rejecting hides the form without clearing its fields, so the next Execute shows the last
    // choices again.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const
{
    return txFindText->text();
}

void TFindDialog::SetFindText(const QString &sValue)
{
    txFindText->setText(sValue);
}

bool TFindDialog::SearchDown() const
{
    return rbDown->isChecked();
}

// Checks the wanted button instead of unchecking the other, because an exclusive radio button
// cannot be cleared by setChecked(false).
void TFindDialog::SetSearchDown(bool bValue)
{
    (bValue ? rbDown : rbUp)->setChecked(true);
}

bool TFindDialog::MatchCase() const
{
    return ckMatchCase->isChecked();
}

bool TFindDialog::WholeWord() const
{
    return ckWholeWord->isChecked();
}

// Hiding leaves the check state alone: a box ticked before it was hidden still makes MatchCase
// answer true.
void TFindDialog::SetHideMatchCase(bool bValue)
{
    ckMatchCase->setHidden(bValue);
}

void TFindDialog::SetHideWholeWord(bool bValue)
{
    ckWholeWord->setHidden(bValue);
}

// Also serves a form that is already open: show alone would not bring it forward, so it is raised
// and activated too. Selecting the old text lets typing replace it.
void TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
    txFindText->setFocus();
    txFindText->selectAll();
}
