/*
 * Asks a modal question with three answers and passes the result on. The buttons and the Escape
 * key all end in one method, which stores the number of the answer and accepts the dialog. The
 * entry point clears that number, runs the dialog and then hands over whatever number it finds.
 * Closing the window is therefore not a separate path: the same call is made, with 0.
 */
#include "er/editor/frmERAddRelAttributes.h"

#include "er/editor/ERAddRelAttributes.h"
#include "er/editor/ERDialogButtons.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TfrmERAddRelAttributes::TfrmERAddRelAttributes(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERAddRelAttributes"));
    setWindowTitle(QStringLiteral("リレーションシップの子エンティティにカラムを追加"));
    GradationBox1 = CreateDialogBackground(*this);
    btAddPrimaryKey = MakeERDialogButton(
        GradationBox1, "btAddPrimaryKey", QStringLiteral("主キーの一部として追加（依存リレーションシップ）"));
    btAddData = MakeERDialogButton(
        GradationBox1, "btAddData", QStringLiteral("主キーではないカラムとして追加（非依存リレーションシップ）"));
    btNoAction = MakeERDialogButton(GradationBox1, "btNoAction", QStringLiteral("カラムを追加しない"));
    btAddData->setDefault(true);
    btAddData->setAutoDefault(true);

    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(16, 16, 16, 16);
    pLayout->setSpacing(8);
    // The order here is the order of the buttons from top to bottom, and each number is what
    // Answer stores for its button.
    const std::pair<TBitBtn *, int> answers[]
        = { { btAddPrimaryKey, ramKeyPart }, { btAddData, ramData }, { btNoAction, ramNoAction } };
    for (const auto &[pButton, nAnswer] : answers) {
        pButton->setMinimumHeight(32);
        pLayout->addWidget(pButton);
        connect(pButton, &QPushButton::clicked, this, [this, nAnswer] { Answer(nAnswer); });
    }
    resize(420, 150);
}

void TfrmERAddRelAttributes::Answer(int nAddMode)
{
    m_nAddMode = nAddMode;
    accept();
}

void TfrmERAddRelAttributes::keyPressEvent(QKeyEvent *pEvent)
{
    // Escape answers "add nothing"; only the title bar's close gives no answer.
    if (pEvent->key() == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier) {
        Answer(ramNoAction);
        return;
    }
    TSmallDialog::keyPressEvent(pEvent);
}

void TfrmERAddRelAttributes::FormShow()
{
    SetThemeColor(*this);
    CenterDialog(*this, parentWidget(), false);
    btAddData->setFocus();
}

void TfrmERAddRelAttributes::ShowERAddRelAttributes(
    TERDocument &, TERRelation &Relation, const TEREntity &Parent, TEREntity &Child)
{
    // The dialog object can be shown again, so without this reset a plain close would repeat the
    // answer of the previous showing.
    m_nAddMode = 0;
    exec();
    TERAddRelAttributes::Apply(Relation, Parent, Child, m_nAddMode);
}
