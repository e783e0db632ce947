/*
 * Edits a multi-line string in a code editor above a fixed-height button panel. InputMultiLine
 * creates the dialog for one call, loads the text, runs it and, on mrOk, takes the result from
 * Text, which brings all line breaks to one form. The editor holds the text in between, and
 * FormShow applies the editor's appearance and the theme colours when the dialog is shown.
 */
#include "ui/components/frmMultiLineInput.h"

#include "core/ShellServices.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

TfrmMultiLineInput::TfrmMultiLineInput(QWidget *pParent)
    : TSmallDialog(pParent,
        Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMultiLineInput"));
    setWindowTitle(QStringLiteral("入力してください"));
    setSizeGripEnabled(true);

    memoInput = new TCodeAssistEditor(this);
    memoInput->setObjectName(QStringLiteral("memoInput"));
    memoInput->setWrapMode(QsciScintilla::WrapWord);
    memoInput->setFolding(QsciScintilla::NoFoldStyle);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    auto *pPanelLayout = new QVBoxLayout(Panel1);
    pPanelLayout->setContentsMargins(0, 0, 0, 0);
    GradationBox1 = new TGradationBox(Panel1);
    GradationBox1->setObjectName(QStringLiteral("GradationBox1"));
    GradationBox1->SetColor1(clBtnHighlight);
    GradationBox1->SetHighQualityOnly(true);
    pPanelLayout->addWidget(GradationBox1);

    btOk = new TBitBtn(GradationBox1);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setText(QStringLiteral("OK"));
    btOk->setDefault(true);
    // Qt makes a focused auto-default button the default one. Turning this off on both buttons
    // keeps OK the default even while Cancel has the focus.
    btOk->setAutoDefault(false);
    btCancel = new TBitBtn(GradationBox1);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    btCancel->setAutoDefault(false);
    connect(btOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, &TfrmMultiLineInput::reject);
    auto *pButtons = new QHBoxLayout(GradationBox1);
    pButtons->setContentsMargins(8, 6, 8, 6);
    pButtons->addStretch();
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);

    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    // The stretch gives the editor the extra height when the window grows, as the panel is fixed.
    pLayout->addWidget(memoInput, 1);
    pLayout->addWidget(Panel1);
    resize(489, 296);

    SetupOkCancelButtons(*btOk, *btCancel);
}

QString TfrmMultiLineInput::Text() const
{
    // CR LF must stand first among the alternatives, or its two characters would count as two
    // breaks and add an empty line. "a\r\nb\nc" splits into a, b and c and comes back as
    // "a\r\nb\r\nc"; a break at the end survives, since it leaves an empty last piece. The static
    // pattern is built once and shared by later calls.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return memoInput->text().split(lineBreak).join(QStringLiteral("\r\n"));
}

void TfrmMultiLineInput::SetText(const QString &sText)
{
    memoInput->setText(sText);
}

void TfrmMultiLineInput::FormShow()
{
    ShellServices().FormAppearance().ApplyEditor(memoInput);
    SetThemeColor(*this);
    SetThemeColor(*Panel1);
    CenterDialog(*this, parentWidget(), true);
    memoInput->setFocus();
}

bool InputMultiLine(QString &sText, const QString &sCaption, QWidget *pPopupParent)
{
    auto dialog = std::make_unique<TfrmMultiLineInput>(pPopupParent);
    dialog->SetText(sText);
    if (!sCaption.isEmpty())
        dialog->setWindowTitle(sCaption);
    // Leaving here keeps the caller's sText as it was, whatever was typed.
    if (dialog->exec() != mrOk)
        return false;
    sText = dialog->Text();
    return true;
}
