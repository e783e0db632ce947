/*
 * Asks the user in a modal dialog how the AI should change an SQL statement. ShowModal puts the
 * statement into a read-only editor and runs the dialog, and after mrOk the caller fetches the
 * typed request with UserMessage. The request can be sent by button or by Ctrl+Enter, which
 * eventFilter turns into a click on that button. The dialog itself sends nothing to the AI.
 */
#include "ai/ui/frmAiModifySQL.h"

#include "core/ShellServices.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TfrmAiModifySQL::TfrmAiModifySQL(QWidget *pOwner)
    : TSmallDialog(PopupParent(pOwner))
{
    setObjectName(QStringLiteral("frmAiModifySQL"));
    setWindowTitle(QStringLiteral("AIによるSQLの修正"));
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    Label1 = new QLabel(QStringLiteral("AIに依頼する修正内容を入力してください"), p);
    Label1->setObjectName(QStringLiteral("Label1"));
    memoUserMessage = new TCodeAssistEditor(p);
    memoUserMessage->setObjectName(QStringLiteral("memoUserMessage"));
    memoUserMessage->setWrapMode(QsciScintilla::WrapCharacter);
    // Needed for Ctrl+Enter: the filter sees the key before the editor handles it.
    memoUserMessage->installEventFilter(this);
    Label2 = new QLabel(QStringLiteral("修正対象のSQL"), p);
    Label2->setObjectName(QStringLiteral("Label2"));
    memoSql = new TCodeAssistEditor(p);
    memoSql->setObjectName(QStringLiteral("memoSql"));
    memoSql->setReadOnly(true);
    memoSql->setWrapMode(QsciScintilla::WrapCharacter);
    btComplication = new TBitBtn(p);
    btComplication->setObjectName(QStringLiteral("btComplication"));
    btComplication->setText(QStringLiteral("AIに依頼(Ctrl+Enter)"));
    // Push buttons in a dialog are auto-default unless told otherwise, and plain Enter could then
    // press one. Both buttons switch this off, which leaves Enter for line breaks in the request.
    btComplication->setAutoDefault(false);
    btCancel = new TBitBtn(p);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    btCancel->setAutoDefault(false);
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btComplication, QStringLiteral("Common"), QStringLiteral("aiAssistant"));
    mainWindow.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));

    auto *pLayout = new QVBoxLayout(p);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addWidget(Label1);
    // The stretch factors 1 and 2 give the SQL editor twice the share of extra height that the
    // request editor gets.
    pLayout->addWidget(memoUserMessage, 1);
    pLayout->addWidget(Label2);
    pLayout->addWidget(memoSql, 2);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btComplication);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    resize(640, 520);

    connect(btComplication, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

int TfrmAiModifySQL::ShowModal(const QString &sSql)
{
    // Just the SQL is replaced; a request typed in an earlier showing of the same object stays in
    // its editor.
    memoSql->setText(sSql);
    return exec();
}

// The editor lives as long as the dialog object, so the text can be read after ShowModal has
// returned, whatever the result was.
QString TfrmAiModifySQL::UserMessage() const
{
    return memoUserMessage->text();
}

void TfrmAiModifySQL::FormShow()
{
    CenterDialog(*this, ShellServices().MainWindow().MainWindow(), false);
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyEditor(memoUserMessage);
    appearance.ApplyEditor(memoSql);
    // Puts the cursor into the request editor, so the user can type at once and Ctrl+Enter reaches
    // the filter, which watches that editor alone.
    memoUserMessage->setFocus();
}

bool TfrmAiModifySQL::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == memoUserMessage && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        const bool bEnter = pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter;
        // The numeric pad's Enter also carries KeypadModifier, so that bit is removed first: Ctrl
        // with either Enter key leaves exactly ControlModifier. Ctrl+Shift+Enter and plain Enter
        // do not match and go to the editor as usual.
        if (bEnter && (pKey->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            // Going through click() keeps one path for both ways of sending, and a disabled button
            // would ignore the shortcut too. Returning true afterwards keeps the key from the
            // editor, so the request text is not altered.
            btComplication->click();
            return true;
        }
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}
