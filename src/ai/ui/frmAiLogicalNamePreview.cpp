/*
 * Shows proposed logical names for tables and columns in two grids and writes them to the database
 * as comments. SetProposals fills the grids, the user may edit them, and Proposals reads them
 * back. Apply asks for confirmation, takes the grid contents and passes them to
 * ApplyAiLogicalNames with one error callback per grid. The cell order of the rows is shared by
 * the constructor's headers, SetProposals and Proposals, so these have to change together.
 */
#include "ai/ui/frmAiLogicalNamePreview.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "ui/components/StringGrid.h"

namespace {

const QString kLogicalHeader = QStringLiteral("論理名(DBのコメント)");

} // namespace

TfrmAiLogicalNamePreview::TfrmAiLogicalNamePreview(QWidget *pOwner)
    : TAiLogicalNamePreviewBase(pOwner,
        QStringLiteral("AIアシスタントにテーブル・カラムの論理名を決めてもらう(プレビュー)"),
        { "sheetTable", QStringLiteral("テーブル"), "gridTable",
            { QStringLiteral("スキーマ名"), QStringLiteral("テーブル名"), kLogicalHeader }, { 240, 240, 360 }, {} },
        { "sheetColumn", QStringLiteral("カラム"), "gridColumn",
            { QStringLiteral("スキーマ名"), QStringLiteral("テーブル名"), QStringLiteral("カラム名"), kLogicalHeader },
            { 240, 240, 240, 360 }, { 1, 2 } })
{
    // The base class has already created the sheets and grids; these members are second names for
    // the same objects.
    setObjectName(QStringLiteral("frmAiLogicalNamePreview"));
    sheetTable = sheet1;
    sheetColumn = sheet2;
    gridTable = grid1;
    gridColumn = grid2;
}

void TfrmAiLogicalNamePreview::SetProposals(const TAiLogicalNameProposals &Proposals)
{
    QList<QStringList> tables;
    for (const TAiTableNameRow &row : Proposals.Tables)
        tables << QStringList { row.sSchema, row.sTable, row.sLogicalName };
    FillGrid(*gridTable, tables);
    QList<QStringList> columns;
    for (const TAiColumnNameRow &row : Proposals.Columns)
        columns << QStringList { row.sSchema, row.sTable, row.sColumn, row.sLogicalName };
    FillGrid(*gridColumn, columns);
}

// Reads cells by position: schema, table and logical name, with the column name before the logical
// name in the second grid.
TAiLogicalNameProposals TfrmAiLogicalNamePreview::Proposals() const
{
    TAiLogicalNameProposals proposals;
    for (const QStringList &row : GridRows(*gridTable))
        proposals.Tables.push_back({ row.at(0), row.at(1), row.at(2) });
    for (const QStringList &row : GridRows(*gridColumn))
        proposals.Columns.push_back({ row.at(0), row.at(1), row.at(2), row.at(3) });
    return proposals;
}

void TfrmAiLogicalNamePreview::Apply()
{
    // Without a connection nothing is asked or written. Cancel is the default button, so pressing
    // Enter by reflex does not change the database.
    if (!m_Connection
        || AppMessageBox(QStringLiteral("データベースに論理名(DBのコメント)を登録します。よろしいですか？"),
               MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)
            != IDOK)
        return;
    // Read once, after the confirmation, so it includes the user's edits. The callbacks index this
    // same object, which keeps their row numbers in step with what is being written.
    const TAiLogicalNameProposals proposals = Proposals();
    // Selects the failed row before asking, so the user can see which one is meant. Proposal 0
    // sits in grid row 1, below the header, hence the added one. True means carry on with the
    // remaining names.
    const auto ask = [this](QWidget *pSheet, TStringGrid *pGrid, qsizetype nRow, const QString &sText) {
        SelectAiLogicalNameCell(*PageControl1, *pSheet, *pGrid, int(nRow) + 1);
        return AppMessageBox(sText, MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    const bool bDone = ApplyAiLogicalNames(
        *m_Connection, proposals,
        [&](qsizetype nRow, const QString &sMessage) {
            // Both texts go into a single arg call below, so a percent sign with a digit inside a
            // name or message is not taken for a place marker.
            const TAiTableNameRow &row = proposals.Tables.at(size_t(nRow));
            return ask(sheetTable, gridTable, nRow,
                QStringLiteral("テーブル「%1」の論理名(DBのコメント)のデータベースへの登録でエラーが発生しました。"
                               "\r\n\r\n%2\r\n\r\n残りのコメント登録を継続しますか？")
                    .arg(AiTableDisplayName(row.sSchema, row.sTable), sMessage));
        },
        [&](qsizetype nRow, const QString &sMessage) {
            const TAiColumnNameRow &row = proposals.Columns.at(size_t(nRow));
            return ask(sheetColumn, gridColumn, nRow,
                QStringLiteral(
                    "テーブル「%1」のカラム「%2」の論理名(DBのコメント)のデータベースへの登録でエラーが発生しました。"
                    "\r\n\r\n%3\r\n\r\n残りのコメント登録を継続しますか？")
                    .arg(AiTableDisplayName(row.sSchema, row.sTable), row.sColumn, sMessage));
        });
    // The completion message depends on the result of ApplyAiLogicalNames, so no message appears
    // here when it answers false.
    if (bDone)
        AppMessageBox(QStringLiteral("データベースへ論理名(DBのコメント)登録を完了しました。"), MB_OK);
}
