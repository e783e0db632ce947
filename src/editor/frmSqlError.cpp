/*
 * Shows an error text in a modal dialog and can turn it, with the failing statement, into a
 * question for the AI pane. ShowSqlError drives the whole path: it fills a dialog through Prepare,
 * runs it and looks at one flag afterwards. The AI button just sets that flag and closes the
 * dialog. The question is built and handed over once the modal loop has ended, while the dialog
 * object still holds the texts.
 */
#include "editor/frmSqlError.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "editor/AiCheck.h"
#include "settings/KqOption.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmSqlError::TfrmSqlError(QWidget *pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("frmSqlError"));
    setWindowTitle(ShellServices().MessageBoxes().ApplicationTitle());
    resize(560, 300);
    imgExclamation = new QLabel(this);
    imgExclamation->setObjectName(QStringLiteral("imgExclamation"));
    imgExclamation->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    lbTitle = new QLabel(QStringLiteral("SQL 実行でエラーが発生しました。"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    memoError = new QPlainTextEdit(this);
    memoError->setObjectName(QStringLiteral("memoError"));
    memoError->setReadOnly(true);
    btClose = new QPushButton(QStringLiteral("OK"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setDefault(true);
    btCopy = new QPushButton(QStringLiteral("コピー(&C)"), this);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    btAiAssistant = new QPushButton(QStringLiteral("AIに質問 (AIペイン)(&I)"), this);
    btAiAssistant->setObjectName(QStringLiteral("btAiAssistant"));
    IMainWindowService &main = ShellServices().MainWindow();
    main.LoadPicture(btCopy, QStringLiteral("Common"), QStringLiteral("editcopy"));
    main.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("ok"));
    main.LoadPicture(btAiAssistant, QStringLiteral("Common"), QStringLiteral("aiAssistant"));

    auto *pHead = new QHBoxLayout;
    pHead->addWidget(imgExclamation);
    pHead->addWidget(lbTitle, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(btCopy);
    pButtons->addWidget(btAiAssistant);
    pButtons->addStretch(1);
    pButtons->addWidget(btClose);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pHead);
    pLayout->addWidget(memoError, 1);
    pLayout->addLayout(pButtons);

    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCopy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(memoError->toPlainText()); });
    connect(btAiAssistant, &QPushButton::clicked, this, &TfrmSqlError::btAiAssistantClick);
}

// The close button takes the focus on showing, so that the read-only text field does not get it.
void TfrmSqlError::showEvent(QShowEvent *pEvent)
{
    QDialog::showEvent(pEvent);
    ShellServices().FormAppearance().ApplyForm(this);
    btClose->setFocus();
}

void TfrmSqlError::Prepare(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *pForm)
{
    // An empty title leaves the heading set by the constructor.
    if (!sTitle.isEmpty())
        lbTitle->setText(sTitle);
    memoError->setPlainText(sError);
    // The window is recognised by its class name at run time, which spares the include of its
    // header. A null pointer or another kind of window gives null here.
    m_Form = pForm && pForm->inherits("TfrmSqlQuery") ? pForm : nullptr;
    m_sSql = sSql;
    m_bCloseAfterCallAI = false;
    // A question needs both a statement and an SQL editor window; with one of them lacking the
    // button is hidden.
    btAiAssistant->setVisible(!sSql.isEmpty() && m_Form);
}

QString TfrmSqlError::AiQuestion() const
{
    const QString sFence = QStringLiteral("```");
    const QStringList ssPieces { QStringLiteral("このSQLは誤りがあります。原因と修正案を提示してください。"), QString(),
        QStringLiteral("**SQL**"), sFence + QStringLiteral("sql"), m_sSql, sFence, QString(),
        QStringLiteral("**Error message**"), sFence, memoError->toPlainText(), sFence };
    // Each piece ends with a carriage return, the last one too; the empty pieces give the blank
    // lines between the sections.
    QString sQuestion;
    for (const QString &sPiece : ssPieces)
        sQuestion += sPiece + QLatin1Char('\r');
    return sQuestion;
}

void TfrmSqlError::btAiAssistantClick()
{
    if (!m_Form)
        return;
    // A refusal leaves the dialog open with the error still readable.
    if (!ConfirmAiEnabled())
        return;
    m_bCloseAfterCallAI = true;
    accept();
}

void TfrmSqlError::ShowSqlError(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *pForm)
{
    TfrmSqlError dialog(ShellServices().MainWindow().MainWindow());
    dialog.Prepare(sError, sTitle, sSql, pForm);
    dialog.exec();
    // The flag is set only after m_Form was found to be non-null, so the form passed on here is a
    // real window.
    if (dialog.CloseAfterCallAI())
        ShellServices().MainWindow().ShowAiAssistant(dialog.m_Form, dialog.AiQuestion());
}
