/*
 * Builds a dialog of hint labels above a read-only editor that holds a sample query. The
 * constructor creates the widgets and joins the sample lines into one text, and the form's
 * appearance is applied when the dialog is shown.
 */
#include "er/editor/frmERPropertyEditor_View_ExampleComment.h"

#include "core/ShellServices.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmERPropertyEditor_View_ExampleComment::TfrmERPropertyEditor_View_ExampleComment(QWidget *pParent)
    : QDialog(pParent)
    , memoExample(new TCodeAssistEditor(this))
{
    setObjectName(QStringLiteral("frmERPropertyEditor_View_ExampleComment"));
    setWindowTitle(QStringLiteral("クエリー文字列の論理名コメント記述例"));
    auto *pLayout = new QVBoxLayout(this);
    for (const char *pText : { "論理名はコメントとして列の後ろに記述します。",
             "コメントは -- でも /**/形式でも構いませんが、１行で記述してください。",
             "カンマの位置は列の前でも後ろでも構いません。" })
        pLayout->addWidget(new QLabel(QString::fromUtf8(pText), this));
    memoExample->setObjectName(QStringLiteral("memoExample"));
    ShellServices().FormAppearance().ApplyEditor(memoExample);
    memoExample->setText(ExampleLines().join(u'\n'));
    memoExample->setReadOnly(true);
    pLayout->addWidget(memoExample, 1);
    resize(600, 300);
}

const QStringList &TfrmERPropertyEditor_View_ExampleComment::ExampleLines()
{
    // Built once, on the first call, and then shared, so the returned reference stays valid after
    // the call. The sample shows both comma styles the labels allow: O.ORDER_NO has its comma
    // behind it, O.ADDRESS1 in front.
    static const QStringList ssLines { QStringLiteral("select"),
        QStringLiteral("  O.ORDER_NO,                 -- 受注番号"),
        QStringLiteral("  O.POSTAL_CD                 -- 郵便番号"), QStringLiteral("  , O.ADDRESS1"),
        QStringLiteral("  /* このコメントは列名の後に改行が入っているため、論理名とはみなされません。 */ "),
        QStringLiteral("    + O.ADDRESS2 as ADDRESS   /* 住所１*/"), QStringLiteral("from"),
        QStringLiteral("  TB_ORDER O") };
    return ssLines;
}

void TfrmERPropertyEditor_View_ExampleComment::showEvent(QShowEvent *pEvent)
{
    QDialog::showEvent(pEvent);
    ShellServices().FormAppearance().ApplyForm(this);
}
