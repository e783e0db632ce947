/*
 * Shows the shared reserved words in an editor and, on OK, puts the edited lines back into the
 * shared list and saves them. The constructor builds the widgets and then calls FormCreate, which
 * fills the editor and so needs them all to exist. Each key press passes through
 * memoKeywordsKeyPress, and btOkClick runs under GuardHandler, whose result decides whether the
 * dialog closes.
 */
#include "settings/ui/frmEditKeywords.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "settings/ui/BitBtnSupport.h"
#include "settings/ui/KeywordList.h"
#include "sql/ReservedWordList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GradationBox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

// Members are initialised in the order the header declares them; Panel1 must stay ahead of the
// gradient, labels and buttons that take it as parent.
TfrmEditKeywords::TfrmEditKeywords(QWidget *pParent)
    : QDialog(pParent)
    , Panel1(new QFrame(this))
    , GradationBox1(new TGradationBox(Panel1))
    , Label1(new QLabel(QStringLiteral("行ごとにキーワードを記述してください。"), Panel1))
    , Label2(new QLabel(QStringLiteral("この設定内容はvelq と同じフォルダにある keywords.txt に保存されます。"), Panel1))
    , btOk(NewBitBtn(Panel1, QStringLiteral("btOk"), QStringLiteral("OK")))
    , btCancel(NewBitBtn(Panel1, QStringLiteral("btCancel"), QStringLiteral("キャンセル")))
    , memoKeywords(new TCodeAssistEditor(this))
{
    setObjectName(QStringLiteral("frmEditKeywords"));
    setWindowTitle(QStringLiteral("キーワードの編集"));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    GradationBox1->setObjectName(QStringLiteral("GradationBox1"));
    memoKeywords->setObjectName(QStringLiteral("memoKeywords"));
    btOk->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Label1);
    panelLayout->addWidget(Label2);
    panelLayout->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(memoKeywords, 1);
    layout->addWidget(Panel1);
    // The gradient lies behind the panel's controls and fills it.
    GradationBox1->lower();
    // The gradient is in no layout, so it has to follow the panel's size by hand; the filter sees
    // the panel's resize events without a QFrame subclass.
    Panel1->installEventFilter(this);
    resize(420, 480);

    memoKeywords->SetOnKeyPress([this](TCodeAssistEditor *, QChar &Key) { memoKeywordsKeyPress(Key); });
    connect(btOk, &QPushButton::clicked, this, [this] {
        if (GuardHandler([this] { btOkClick(); }))
            accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TfrmEditKeywords::FormCreate()
{
    memoKeywords->setText(GetReservedWords().Words().join(QLatin1Char('\n')));
    ShellServices().FormAppearance().ApplyEditor(memoKeywords);
    ShellServices().MainWindow().LoadPicture(btOk, QStringLiteral("Common"), QStringLiteral("ok"));
    ShellServices().MainWindow().LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btOk, btCancel);
}

void TfrmEditKeywords::showEvent(QShowEvent *event)
{
    // Done at each show and not in the constructor, so the form takes on the appearance settings
    // in force at that time.
    ShellServices().FormAppearance().ApplyForm(this);
    QDialog::showEvent(event);
}

bool TfrmEditKeywords::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::Resize)
        GradationBox1->setGeometry(Panel1->rect());
    // The resize is only observed: passing the event on lets the panel handle it as usual.
    return QDialog::eventFilter(watched, event);
}

void TfrmEditKeywords::memoKeywordsKeyPress(QChar &Key)
{
    // Key is a reference into the editor's key handling, so assigning to it changes what gets
    // typed. The column lets the filter tell the start of a line from later places.
    Key = FilterKeywordChar(Key, memoKeywords->Col());
}

// The split pattern names \r\n ahead of the single characters, so that a Windows line end counts
// as one break and not two.
void TfrmEditKeywords::btOkClick()
{
    // The shared list trims, upper-cases, drops blanks and repeats and sorts.
    GetReservedWords().Assign(memoKeywords->text().split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
    // Saves from the list and not from the editor, so the file gets the words as Assign has put
    // them in order; the two steps must not be swapped.
    SaveKeywordsFile(KeywordsFileName(), GetReservedWords().Words());
}
