/*
 * Shows page names as a check list and answers by name which are checked. SetPageList comes first,
 * since SetChecked passes over a name that is not in the list. Code that changes entries raises
 * m_bChecking meanwhile, so only the user's changes reach lstPagesClickCheck. SetChecked leaves
 * the OK button alone: after setting the initial checks, the caller runs UpdateEnabled.
 */
#include "er/editor/frmAssignPage.h"

#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TfrmAssignPage::TfrmAssignPage(QWidget *pOwner)
    : TSmallDialog(pOwner, Qt::Tool)
{
    setObjectName(QStringLiteral("frmAssignPage"));
    setWindowTitle(QStringLiteral("表示するページを選択"));
    GradationBox1 = CreateDialogBackground(*this);
    Label1 = new QLabel(
        QStringLiteral("Shitft キーを押しながらクリックするとそのページだけチェック状態にできます。"), GradationBox1);
    Label1->setWordWrap(true);
    lstPages = new QListWidget(GradationBox1);
    lstPages->setObjectName(QStringLiteral("lstPages"));
    ckSelectAll = new QCheckBox(QStringLiteral("すべて選択/すべて選択解除"), GradationBox1);
    ckSelectAll->setObjectName(QStringLiteral("ckSelectAll"));
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);

    // itemChanged also fires for changes made by code. Without the flag, SetAllChecked would come
    // back into the click handler for each entry it changes.
    connect(lstPages, &QListWidget::itemChanged, this, [this](QListWidgetItem *pItem) {
        if (!m_bChecking)
            lstPagesClickCheck(pItem);
    });
    connect(ckSelectAll, &QCheckBox::clicked, this, [this] { ckSelectAllClick(); });

    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(10, 8, 10, 10);
    pLayout->addWidget(Label1);
    pLayout->addWidget(lstPages, 1);
    pLayout->addWidget(ckSelectAll);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    resize(300, 320);
}

void TfrmAssignPage::SetPageList(const QStringList &ssPages)
{
    // An item made with the list as parent belongs to it at once, so setting its flags and check
    // state already raises itemChanged.
    m_bChecking = true;
    lstPages->clear();
    for (const QString &sPage : ssPages) {
        auto *pItem = new QListWidgetItem(sPage, lstPages);
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        pItem->setCheckState(Qt::Unchecked);
    }
    m_bChecking = false;
}

QStringList TfrmAssignPage::PageList() const
{
    QStringList ssPages;
    for (int i = 0; i < lstPages->count(); ++i)
        ssPages.append(lstPages->item(i)->text());
    return ssPages;
}

// The first match in list order, or null, which both callers test for.
QListWidgetItem *TfrmAssignPage::FindPage(const QString &sPage) const
{
    for (int i = 0; i < lstPages->count(); ++i)
        if (lstPages->item(i)->text().compare(sPage, Qt::CaseInsensitive) == 0)
            return lstPages->item(i);
    return nullptr;
}

bool TfrmAssignPage::GetChecked(const QString &sPage) const
{
    const QListWidgetItem *pItem = FindPage(sPage);
    return pItem && pItem->checkState() == Qt::Checked;
}

void TfrmAssignPage::SetChecked(const QString &sPage, bool bChecked)
{
    if (QListWidgetItem *pItem = FindPage(sPage)) {
        m_bChecking = true;
        pItem->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
        m_bChecking = false;
    }
}

void TfrmAssignPage::UpdateEnabled()
{
    bool bAny = false;
    for (int i = 0; i < lstPages->count() && !bAny; ++i)
        bAny = lstPages->item(i)->checkState() == Qt::Checked;
    btOk->setEnabled(bAny);
}

// Does not touch the OK button; both callers run UpdateEnabled once they are done.
void TfrmAssignPage::SetAllChecked(bool bChecked)
{
    m_bChecking = true;
    for (int i = 0; i < lstPages->count(); ++i)
        lstPages->item(i)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
    m_bChecking = false;
}

void TfrmAssignPage::lstPagesClickCheck(QListWidgetItem *pItem)
{
    // Read before the list is cleared, since clearing takes the clicked entry's check too. With A
    // and C checked, a Shift-click that checks B leaves B alone; one that unchecks B leaves
    // nothing checked, and OK goes grey.
    const Qt::CheckState State = pItem->checkState();
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
        SetAllChecked(false);
        m_bChecking = true;
        pItem->setCheckState(State);
        m_bChecking = false;
    }
    UpdateEnabled();
}

void TfrmAssignPage::ckSelectAllClick()
{
    SetAllChecked(ckSelectAll->isChecked());
    UpdateEnabled();
}
