/*
 * Asks one question with three buttons and hands the answer back as a TERFileAction. The
 * constructor wires the two assigning buttons to closures that store their value in m_ERFileAction
 * and close with OK, while the cancel button only closes. ShowModalEx resets the field, runs the
 * dialog and returns the field, so the modal result itself is not looked at.
 * RegisterERFileActionDialog gives the main window a callback that builds a new dialog for each
 * question.
 */
#include "er/editor/frmERFileAction.h"

#include "er/editor/ERDialogButtons.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmERFileAction::TfrmERFileAction(QWidget *pOwner) : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERFileAction"));
    setWindowTitle(QStringLiteral("ER図ファイルに対するアクション"));
    GradationBox1 = CreateDialogBackground(*this);
    Label1 = new QLabel(QStringLiteral("現在ER図（ER図ファイル）は割り当てられていません。"), GradationBox1);
    Label2 = new QLabel(
        QStringLiteral("ER図を割り当てると、テーブルやカラムの論理名をER図から取得して表示できるようになります。"),
        GradationBox1);
    Label2->setWordWrap(true);
    Label3 = new QLabel(QStringLiteral("ER図を割り当てますか？。"), GradationBox1);
    btAssign = MakeERDialogButton(
        GradationBox1, "btAssign", QStringLiteral("既存のER図ファイルをデータベースに割り当てる。"));
    btReverse = MakeERDialogButton(
        GradationBox1, "btReverse", QStringLiteral("ER図ファイルをリバース生成し、データベースに割り当てる。"));
    btCancel = MakeERDialogButton(GradationBox1, "btCancel", QStringLiteral("キャンセル"));
    ShellServices().MainWindow().LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    // A choice closes with OK; the value tells which.
    const auto choose = [this](TERFileAction Action) {
        // Action is captured by value because choose has long returned when the button is clicked.
        // The value is stored before done, which ends the exec in ShowModalEx.
        return [this, Action] {
            m_ERFileAction = Action;
            done(mrOk);
        };
    };
    connect(btAssign, &QPushButton::clicked, this, choose(eraAssign));
    connect(btReverse, &QPushButton::clicked, this, choose(eraReverse));
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(16, 16, 16, 16);
    pLayout->setSpacing(8);
    pLayout->addWidget(Label1);
    pLayout->addWidget(Label2);
    pLayout->addSpacing(8);
    pLayout->addWidget(Label3);
    pLayout->addWidget(btAssign);
    pLayout->addWidget(btReverse);
    pLayout->addWidget(btCancel);
    resize(520, 240);
}

TfrmERFileAction::~TfrmERFileAction() = default;

TERFileAction TfrmERFileAction::ShowModalEx()
{
    // A dialog shown a second time would otherwise return the earlier choice after a cancel.
    m_ERFileAction = eraNoAction;
    // The flags are passed again because setParent with the parent alone would clear the window
    // flags and embed the dialog as a child widget. A parent given to the constructor is kept.
    if (!parentWidget())
        setParent(PopupParent(nullptr), windowFlags());
    CenterDialog(*this, parentWidget(), false);
    // Closing the window other than by a choice leaves eraNoAction.
    exec();
    return m_ERFileAction;
}

void RegisterERFileActionDialog(IMainWindowService &MainWindow)
{
    MainWindow.RegisterERFileActionDialog([] {
        TfrmERFileAction Dialog(PopupParent(nullptr));
        return Dialog.ShowModalEx();
    });
}
