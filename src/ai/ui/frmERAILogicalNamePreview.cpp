/*
 * Carries proposals into two editable grids and back, then applies what the grids hold to the
 * document. Apply rebuilds the lists from the cells through Proposals, so edits made in the
 * preview count rather than the text first passed to SetProposals. Both directions depend on the
 * same column order, with the logical name last. Without a document Apply does nothing.
 */
#include "ai/ui/frmERAILogicalNamePreview.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "ui/components/StringGrid.h"

namespace {

const QString kApplyError
    = QStringLiteral("論理名(DBのコメント)のER図への登録でエラーが発生しました。残りのコメント登録を継続しますか？");

} // namespace

TfrmERAILogicalNamePreview::TfrmERAILogicalNamePreview(QWidget *pOwner)
    : TAiLogicalNamePreviewBase(pOwner,
        QStringLiteral("AIアシスタントにエンティティ・属性の論理名を決めてもらう(プレビュー)"),
        { "sheetEntity", QStringLiteral("エンティティ"), "gridEntity",
            { QStringLiteral("エンティティ名"), QStringLiteral("論理名") }, { 240, 360 }, {} },
        { "sheetAttribute", QStringLiteral("属性"), "gridAttribute",
            { QStringLiteral("エンティティ名"), QStringLiteral("属性名"), QStringLiteral("論理名") }, { 240, 240, 360 },
            { 1 } })
{
    setObjectName(QStringLiteral("frmERAILogicalNamePreview"));
    sheetEntity = sheet1;
    sheetAttribute = sheet2;
    gridEntity = grid1;
    gridAttribute = grid2;
}

void TfrmERAILogicalNamePreview::SetProposals(const TERAiLogicalNameProposals &Proposals)
{
    QList<QStringList> entities;
    for (const TERAiEntityNameRow &row : Proposals.Entities)
        entities << QStringList { row.sEntity, row.sLogicalName };
    FillGrid(*gridEntity, entities);
    QList<QStringList> attributes;
    for (const TERAiAttributeNameRow &row : Proposals.Attributes)
        attributes << QStringList { row.sEntity, row.sAttribute, row.sLogicalName };
    FillGrid(*gridAttribute, attributes);
}

TERAiLogicalNameProposals TfrmERAILogicalNamePreview::Proposals() const
{
    TERAiLogicalNameProposals proposals;
    for (const QStringList &row : GridRows(*gridEntity))
        proposals.Entities.push_back({ row.at(0), row.at(1) });
    for (const QStringList &row : GridRows(*gridAttribute))
        proposals.Attributes.push_back({ row.at(0), row.at(1), row.at(2) });
    return proposals;
}

void TfrmERAILogicalNamePreview::Apply()
{
    if (!m_Document)
        return;
    const bool bDone = ApplyAiERLogicalNames(
        *m_Document, Proposals(),
        [this](qsizetype nRow) {
            // nRow counts proposals from 0 while the grid's first row holds the titles, so
            // proposal 0 is grid row 1. The cell is selected before the question so that the user
            // sees which name failed.
            SelectAiLogicalNameCell(*PageControl1, *sheetEntity, *gridEntity, int(nRow) + 1);
            return AppMessageBox(kApplyError, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
        },
        [this](qsizetype nRow) {
            SelectAiLogicalNameCell(*PageControl1, *sheetAttribute, *gridAttribute, int(nRow) + 1);
            // The buttons here are Yes and No, so the answer is compared with IDYES; the entity
            // question above uses OK and Cancel and needs IDOK.
            return AppMessageBox(kApplyError, MB_YESNO | MB_ICONQUESTION) == IDYES;
        });
    if (bDone)
        AppMessageBox(QStringLiteral("ER図へ論理名登録を完了しました。"), MB_OK);
}
