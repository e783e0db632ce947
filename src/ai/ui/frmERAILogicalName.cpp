/*
 * Runs one naming round in a modal dialog: showing the form fills the entity list, a click turns
 * the chosen rows into a prompt, and the answer is parsed into proposals for a preview.
 * ShowModalEx has to set the document before the dialog runs, because the prompt and the parsing
 * both dereference it. List rows and m_lstEntities share one order, so a row number is enough to
 * find its entity.
 */
#include "ai/ui/frmERAILogicalName.h"

#include "ai/ERAiLogicalName.h"
#include "ai/ui/AiTableItemDelegate.h"
#include "ai/ui/frmERAILogicalNamePreview.h"
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "settings/KqOption.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfrmERAILogicalName::TfrmERAILogicalName(QWidget *pOwner)
    : TAiLogicalNameDialogBase(pOwner, QStringLiteral("ltEntityList"),
        QStringLiteral("既に論理名(コメント)の登録されているエンティティ・属性も対象とする"), true)
{
    setObjectName(QStringLiteral("frmERAILogicalName"));
    setWindowTitle(QStringLiteral("AIアシスタントにエンティティ・属性の論理名を決めてもらう"));
    QWidget *p = GradationBox1;
    // A second name for ltList, not a second widget. It has no initializer in the class, so it
    // must be set before anything uses it.
    ltEntityList = ltList;
    ltEntityList->setItemDelegate(new TAiTableItemDelegate(ltEntityList));
    ltEntityList->setMinimumSize(480, 260);

    auto *pLayout = new QVBoxLayout(p);
    pLayout->setContentsMargins(10, 10, 10, 10);
    AddPickerRows(*pLayout, QStringLiteral("論理名を付けるエンティティを選んでください"));
    AddOptionRows(*pLayout);
    AddButtonRow(*pLayout);
    resize(620, 560);

    connect(btAILogicalName, &QPushButton::clicked, this, [this] { GuardHandler([this] { btAILogicalNameClick(); }); });
}

int TfrmERAILogicalName::ShowModalEx(TERDocument &Document)
{
    m_Document = &Document;
    return exec();
}

void TfrmERAILogicalName::done(int nResult)
{
    // The editor frees the dialog once it is closed.
    DetachRequest();
    SetRequesting(false);
    TAiLogicalNameDialogBase::done(nResult);
}

void TfrmERAILogicalName::FormShow()
{
    TAiLogicalNameDialogBase::FormShow();
    ListupEntity();
    // Must follow ListupEntity: only rows already in the list can be selected.
    ltEntityList->selectAll();
}

void TfrmERAILogicalName::ListupEntity()
{
    ltEntityList->clear();
    m_lstEntities = m_Document ? AiERLogicalNameEntities(*m_Document) : QList<TEREntity *>();
    for (const TEREntity *pEntity : m_lstEntities) {
        auto *pItem = new QListWidgetItem(pEntity->PName(), ltEntityList);
        pItem->setData(TAiTableItemDelegate::kCommentRole, pEntity->LName());
    }
}

void TfrmERAILogicalName::btAILogicalNameClick()
{
    QList<TEREntity *> entities;
    for (const int nRow : SelectedRows())
        entities << m_lstEntities.at(nRow);
    if (entities.isEmpty()) {
        AppMessageBox(QStringLiteral("エンティティを1つ以上選択してください。"), MB_OK);
        return;
    }
    if (!GlobalOption().AiSelectedPersona()) {
        AppMessageBox(AiSettingErrorText(), MB_OK | MB_ICONERROR);
        return;
    }
    SetRequesting(true);
    // If building the prompt or starting the request throws, the guard returns the dialog to idle.
    // After a successful start it is dismissed, so the requesting state stays on.
    auto idle = qScopeGuard([this] { SetRequesting(false); });
    StartRequest(BuildAiERLogicalNameSystemText(*m_Document, entities), AiERLogicalNameRequestText(Language()));
    idle.dismiss();
}

void TfrmERAILogicalName::ShowAnswer(const QString &sAnswer)
{
    TfrmERAILogicalNamePreview preview(this);
    preview.m_Document = m_Document;
    preview.SetProposals(
        ParseAiERLogicalNameAnswer(sAnswer, ckOverride->isChecked(), TERDocumentLogicalNameLookup(*m_Document)));
    // Cancelling the preview leaves this dialog open with its selection, ready for another
    // request.
    if (preview.exec() == mrOk)
        done(mrOk);
}
