/*
 * Asks for a table alias and shows at once what the paste will become. ShowModalEx stores the
 * contents, fills the preview and runs the dialog, and each change of the alias runs
 * UpdatePreview. Preview and result come from the same SqlQueryInput call on the same contents, so
 * they cannot differ.
 */
#include "dbtools/frmInputTableAlias.h"

#include "editor/SqlQueryInput.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TfrmInputTableAlias::TfrmInputTableAlias(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmInputTableAlias"));
    setWindowTitle(QStringLiteral("貼り付けを行うカラムの前に付加するテーブルエリアスを入力してください。"));
    GradationBox1 = CreateDialogBackground(*this);

    lbTableAlias = new QLabel(QStringLiteral("テーブルエリアス"), GradationBox1);
    txTableAlias = new QLineEdit(GradationBox1);
    txTableAlias->setObjectName(QStringLiteral("txTableAlias"));
    lbTableAlias->setBuddy(txTableAlias);
    lbContentsCaption = new QLabel(QStringLiteral("貼り付けられる内容"), GradationBox1);
    lbContents = new QLabel(GradationBox1);
    lbContents->setObjectName(QStringLiteral("lbContents"));
    // Without this, QLabel guesses the format, and SQL text that looks like HTML would be rendered
    // as markup.
    lbContents->setTextFormat(Qt::PlainText);
    lbContents->setWordWrap(true);
    lbContents->setMinimumWidth(360);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);

    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(12, 10, 12, 10);
    pGrid->addWidget(lbTableAlias, 0, 0);
    pGrid->addWidget(txTableAlias, 0, 1);
    pGrid->addWidget(lbContentsCaption, 1, 0, Qt::AlignTop);
    // The preview stands right of its caption, the width of "AA" apart.
    pGrid->setHorizontalSpacing(fontMetrics().horizontalAdvance(QStringLiteral("AA")));
    pGrid->addWidget(lbContents, 1, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, 2, 0, 1, 2);
    pGrid->setColumnStretch(1, 1);

    connect(txTableAlias, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
    SetupOkCancelButtons(*btOk, *btCancel);
}

void TfrmInputTableAlias::SetContents(const QString &sContents)
{
    m_sContents = sContents;
    UpdatePreview();
}

// Starts from the stored contents each time, not from the label, where the previous alias has
// already been put in.
void TfrmInputTableAlias::UpdatePreview()
{
    lbContents->setText(SqlQueryInput::ApplyTableAlias(m_sContents, txTableAlias->text()));
}

QString TfrmInputTableAlias::ShowModalEx(const QString &sContents)
{
    SetContents(sContents);
    // Only the OK button closes with OK.
    m_bResult = exec() == mrOk;
    // An empty result alone does not prove a Cancel; m_bResult tells it from an OK with empty
    // text.
    return m_bResult ? SqlQueryInput::ApplyTableAlias(m_sContents, txTableAlias->text()) : QString();
}
