/*
 * Shows a small dialog that collects an instruction for changing an ER diagram and lets the user
 * pick the AI persona for it. The constructor builds the controls and FormShow applies position,
 * editor appearance and focus. The request button and Ctrl+Enter end in the same click handler,
 * which closes with mrOk; the caller then reads the text through UserMessage. Nothing is sent to
 * an AI from here.
 */
#include "ai/ui/frmERAI.h"

#include "ai/ui/AiLogicalNameDialogBase.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TfrmERAI::TfrmERAI(QWidget *pOwner)
    : TSmallDialog(PopupParent(pOwner))
{
    setObjectName(QStringLiteral("frmERAI"));
    setWindowTitle(QStringLiteral("ER図の修正"));
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    Label1 = new QLabel(QStringLiteral("AIに依頼する修正内容を入力してください"), p);
    Label1->setObjectName(QStringLiteral("Label1"));
    memoUserMessage = new TCodeAssistEditor(p);
    memoUserMessage->setObjectName(QStringLiteral("memoUserMessage"));
    memoUserMessage->setWrapMode(QsciScintilla::WrapCharacter);
    // Zero widths hide the editor's first two margins, so it looks like a plain text box.
    memoUserMessage->setMarginWidth(0, 0);
    memoUserMessage->setMarginWidth(1, 0);
    // The filter sees key presses before the editor does, which lets Ctrl+Enter close the dialog
    // instead of reaching the text.
    memoUserMessage->installEventFilter(this);
    lbNote = new QLabel(QStringLiteral("できるだけ性能の良いAIサービス・モデルを使用してください。"
                                       "修正を反映後も Undo することで変更を取り消しすることができます。"),
        p);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    lbNote->setWordWrap(true);
    lbAiSelectedPersona = new QLabel(QStringLiteral("AIアシスタント"), p);
    lbAiSelectedPersona->setObjectName(QStringLiteral("lbAiSelectedPersona"));
    cmbAiSelectedPersona = NewAiPersonaBox(p);
    btComplication = new TBitBtn(p);
    btComplication->setObjectName(QStringLiteral("btComplication"));
    btComplication->setText(QStringLiteral("AIに依頼(Ctrl+Enter)"));
    // Neither button takes a plain Enter pressed elsewhere in the dialog; sending needs a click or
    // Ctrl+Enter.
    btComplication->setAutoDefault(false);
    btCancel = new TBitBtn(p);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    btCancel->setAutoDefault(false);
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btComplication, QStringLiteral("Common"), QStringLiteral("aiAssistant"));
    mainWindow.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btComplication, btCancel);
    // The caption follows the persona box. isHidden is used because isVisible would be false for
    // every child while the dialog is not yet shown.
    lbAiSelectedPersona->setVisible(!cmbAiSelectedPersona->isHidden());

    auto *pLayout = new QVBoxLayout(p);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addWidget(Label1);
    pLayout->addWidget(memoUserMessage, 1);
    pLayout->addWidget(lbNote);
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(lbAiSelectedPersona);
    pButtons->addWidget(cmbAiSelectedPersona);
    pButtons->addStretch(1);
    pButtons->addWidget(btComplication);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    resize(600, 360);

    // The instruction is not checked here, so mrOk can come with an empty text and the caller has
    // to expect that.
    connect(btComplication, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(cmbAiSelectedPersona, &QComboBox::activated, this,
        [this] { GuardHandler([this] { AiDialogPersonaChange(cmbAiSelectedPersona); }); });
}

QString TfrmERAI::UserMessage() const
{
    // Still works after the dialog has closed, as the editor lives as long as the dialog object.
    return memoUserMessage->text();
}

void TfrmERAI::FormShow()
{
    CenterDialog(*this, ShellServices().MainWindow().MainWindow(), false);
    ShellServices().FormAppearance().ApplyEditor(memoUserMessage);
    // Repeated after ApplyEditor, so that the margins stay hidden whatever widths the appearance
    // settings brought.
    memoUserMessage->setMarginWidth(0, 0);
    memoUserMessage->setMarginWidth(1, 0);
    memoUserMessage->setFocus();
}

bool TfrmERAI::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == memoUserMessage && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        const bool bEnter = pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter;
        // Enter on the numeric keypad carries KeypadModifier, so that bit is masked out before
        // comparing. Ctrl must then be the sole modifier: Ctrl+Shift+Enter goes on to the editor.
        if (bEnter && (pKey->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            // Going through click keeps a single path for sending, and a disabled button would
            // ignore the shortcut too. Returning true keeps the key from the editor.
            btComplication->click();
            return true;
        }
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}
