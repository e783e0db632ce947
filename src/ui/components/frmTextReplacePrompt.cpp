/*
 * Turns a click on one of four buttons into a pair of values: the replace action, kept in
 * m_ReplaceAction, and the modal result that closes the dialog. Buttons and reject all go through
 * Answer, so the two values stay in step. The caller reads ReplaceAction after the dialog has
 * closed and before it is shown again.
 */
#include "ui/components/frmTextReplacePrompt.h"

#include "ui/components/GradationBox.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTextReplacePrompt::TfrmTextReplacePrompt(QWidget *pParent)
    : TSmallDialog(pParent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmTextReplacePrompt"));
    setWindowTitle(QStringLiteral("置換"));
    GradationBox1 = CreateDialogBackground(*this);

    lbMessage = new QLabel(QStringLiteral("置き換えますか？"), GradationBox1);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setTextFormat(Qt::PlainText);
    const auto button = [this](const QString &sName, const QString &sCaption, TSynReplaceAction action, int nResult) {
        auto *pButton = new QPushButton(sCaption, GradationBox1);
        pButton->setObjectName(sName);
        pButton->setAutoDefault(false);
        // action and nResult are captured by value because they are parameters of a call that is
        // over long before the click.
        connect(pButton, &QPushButton::clicked, this, [this, action, nResult] { Answer(action, nResult); });
        return pButton;
    };
    btOK = button(QStringLiteral("btOK"), QStringLiteral("置換(&R)"), raReplace, mrOk);
    btAll = button(QStringLiteral("btAll"), QStringLiteral("全置換(&A)"), raReplaceAll, mrAll);
    btSkip = button(QStringLiteral("btSkip"), QStringLiteral("スキップ(&S)"), raSkip, mrIgnore);
    btCancel = button(QStringLiteral("btCancel"), QStringLiteral("キャンセル"), raCancel, mrCancel);
    btOK->setDefault(true);

    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->addWidget(lbMessage);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    for (QPushButton *pButton : { btOK, btAll, btSkip, btCancel })
        pButtons->addWidget(pButton);
    pLayout->addLayout(pButtons);
    resize(574, 73);
}

void TfrmTextReplacePrompt::Answer(TSynReplaceAction action, int nModalResult)
{
    // Stored before done, so code that runs on closing already sees the new action.
    m_ReplaceAction = action;
    done(nModalResult);
}

void TfrmTextReplacePrompt::reject()
{
    Answer(raCancel, mrCancel);
}

void TfrmTextReplacePrompt::FormShow()
{
    // Clears the answer of the last showing; a raReplaceAll left from there would otherwise still
    // stand while this question is open.
    m_ReplaceAction = raCancel;
}
