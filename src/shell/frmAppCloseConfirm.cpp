/*
 * Asks which documents to save as the program ends, or answers for the user when the session is
 * ending and the options settle it. The caller fills the list through AddFile, calls Execute and,
 * on mrClose, reads the checks back by index with GetChecked and GetWindow. The check states in
 * the list are the shared state: the buttons, clicks on an item's text and the automatic answer
 * all change them. Nothing is saved here; the result code just tells whether to go on.
 */
#include "shell/frmAppCloseConfirm.h"

#include "core/ShellServices.h"
#include "settings/KqOption.h"
#include "settings/ui/BitBtnSupport.h"
#include "shell/AppCloseEndSession.h"
#include "shell/KqMdiClientBase.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ModalResult.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace {

// How long the final checks stay visible before the dialog ends.
constexpr int kShowChecksMs = 300;

} // namespace

TfrmAppCloseConfirm::TfrmAppCloseConfirm(QWidget *pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("frmAppCloseConfirm"));
    setWindowTitle(QStringLiteral("Kq:SQL Dv-4 の終了 - 保存の確認"));

    GradationBox1 = new TGradationBox(this);
    GradationBox1->setObjectName(QStringLiteral("GradationBox1"));
    GradationBox1->SetColor1(clWhite);
    GradationBox1->SetColor2(TColor(0x00E0E0E0));
    // The background is not in the layout, so resizeEvent has to size it; lowered, it stays behind
    // the other children.
    GradationBox1->lower();

    Label1 = new QLabel(QStringLiteral("保存するドキュメントにチェックをつけて下さい。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cklFiles = new QListWidget(this);
    cklFiles->setObjectName(QStringLiteral("cklFiles"));
    // An item view gets its mouse presses on the viewport, so the filter sits there and not on the
    // list.
    cklFiles->viewport()->installEventFilter(this);

    btOk = NewBitBtn(this, QStringLiteral("btOk"), QStringLiteral("終了(&X)"));
    btOk->setToolTip(QStringLiteral("チェックしたドキュメントのみ保存して終了します。"));
    btOk->setDefault(true);
    btCancel = NewBitBtn(this, QStringLiteral("btCancel"), QStringLiteral("キャンセル"));
    btCancel->setToolTip(QStringLiteral("Kq:SQL Dv-4の終了をキャンセルします。"));
    btAllCheck = NewBitBtn(this, QStringLiteral("btAllCheck"), QStringLiteral("全てチェック"));
    btAllUncheck = NewBitBtn(this, QStringLiteral("btAllUncheck"), QStringLiteral("全て解除"));
    BitBtn1 = NewBitBtn(this, QStringLiteral("BitBtn1"), QStringLiteral("すべて保存して終了"));
    BitBtn1->setToolTip(QStringLiteral("上記リストのドキュメントをすべて保存して終了します。"));
    BitBtn2 = NewBitBtn(this, QStringLiteral("BitBtn2"), QStringLiteral("すべて保存せず終了"));
    BitBtn2->setToolTip(QStringLiteral("上記リストのドキュメントをすべて保存せず終了します。"));

    auto *pChecks = new QHBoxLayout;
    pChecks->addWidget(btAllCheck);
    pChecks->addWidget(btAllUncheck);
    pChecks->addStretch();
    auto *pAll = new QHBoxLayout;
    pAll->addWidget(BitBtn1);
    pAll->addWidget(BitBtn2);
    pAll->addStretch();
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addWidget(Label1);
    pLayout->addWidget(cklFiles, 1);
    pLayout->addLayout(pChecks);
    pLayout->addSpacing(6);
    pLayout->addLayout(pAll);
    pLayout->addLayout(pButtons);
    resize(520, 360);

    IMainWindowService &MainWindow = ShellServices().MainWindow();
    MainWindow.LoadPicture(btOk, QStringLiteral("Common"), QStringLiteral("ok"));
    MainWindow.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    MainWindow.LoadPicture(BitBtn1, QStringLiteral("Common"), QStringLiteral("check_all"));
    MainWindow.LoadPicture(BitBtn2, QStringLiteral("Common"), QStringLiteral("uncheck_all"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btOk, btCancel);

    connect(btOk, &QPushButton::clicked, this, [this] { done(mrClose); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btAllCheck, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(btAllUncheck, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { CheckAllAndClose(true); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { CheckAllAndClose(false); });
}

void TfrmAppCloseConfirm::AddFile(const QString &sText, TfrmKqMdiClientBase *pWindow, bool bChecked)
{
    auto *pItem = new QListWidgetItem(sText, cklFiles);
    pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
    // Stored as a QObject pointer, the type GetWindow asks the variant for before it casts back.
    // The item does not own the window, which has to exist as long as GetWindow is used.
    pItem->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(pWindow)));
    pItem->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
}

TfrmKqMdiClientBase *TfrmAppCloseConfirm::GetWindow(int nIdx) const
{
    const QListWidgetItem *pItem = cklFiles->item(nIdx);
    return pItem ? qobject_cast<TfrmKqMdiClientBase *>(pItem->data(Qt::UserRole).value<QObject *>()) : nullptr;
}

bool TfrmAppCloseConfirm::GetChecked(int nIdx) const
{
    const QListWidgetItem *pItem = cklFiles->item(nIdx);
    return pItem && pItem->checkState() == Qt::Checked;
}

void TfrmAppCloseConfirm::SetChecked(int nIdx, bool bCheck)
{
    if (QListWidgetItem *pItem = cklFiles->item(nIdx))
        pItem->setCheckState(bCheck ? Qt::Checked : Qt::Unchecked);
}

void TfrmAppCloseConfirm::SetAllChecked(bool bCheck)
{
    // Disabled items too: the check decides what is saved, not the look.
    for (int i = 0; i < cklFiles->count(); ++i)
        SetChecked(i, bCheck);
}

int TfrmAppCloseConfirm::Execute(bool bOSEndSession)
{
    // One entry per item, in list order: true where the window has a file name. A named document
    // followed by an untitled one gives { true, false }.
    std::vector<bool> HasFileName;
    for (int i = 0; i < cklFiles->count(); ++i) {
        const TfrmKqMdiClientBase *pWindow = GetWindow(i);
        HasFileName.push_back(pWindow && !pWindow->GetFileName().isEmpty());
    }
    const TAppCloseEndSessionAnswer Answer
        = AppCloseEndSessionAnswer(bOSEndSession, GlobalOption().GenOSEndSession, HasFileName);
    if (!Answer.bDecided) {
        // Undecided, so the user is asked. Centres the dialog on the free area of the primary
        // screen: for 1920 x 1040 at the origin and a dialog of 520 x 360 this is (959, 519) -
        // (259, 179) = (700, 340).
        const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
        move(Screen.center() - rect().center());
        return exec();
    }
    // Decided without a dialog: the checks go into the list, so the caller reads them with
    // GetChecked just as after a click. SetChecked ignores an index beyond the list.
    for (int i = 0; i < int(Answer.Checks.size()); ++i)
        SetChecked(i, Answer.Checks[size_t(i)]);
    return Answer.nResult;
}

void TfrmAppCloseConfirm::CheckAllAndClose(bool bCheck)
{
    SetAllChecked(bCheck);
    QCoreApplication::processEvents();
    QElapsedTimer Shown;
    Shown.start();
    while (Shown.elapsed() < kShowChecksMs) {
        // Keeps painting alive for 300 ms while clicks and keys stay queued, so a button press
        // during this loop cannot change the checks or end the dialog a second time. The sleep
        // keeps the loop from using a full processor core.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(10);
    }
    done(mrClose);
}

void TfrmAppCloseConfirm::showEvent(QShowEvent *pEvent)
{
    ShellServices().FormAppearance().ApplyForm(this);
    QDialog::showEvent(pEvent);
}

void TfrmAppCloseConfirm::resizeEvent(QResizeEvent *pEvent)
{
    GradationBox1->setGeometry(rect());
    QDialog::resizeEvent(pEvent);
}

bool TfrmAppCloseConfirm::eventFilter(QObject *pObject, QEvent *pEvent)
{
    // A press on an item's text (right of the check box) toggles it too.
    if (pObject == cklFiles->viewport() && pEvent->type() == QEvent::MouseButtonPress) {
        const auto *pMouse = static_cast<QMouseEvent *>(pEvent);
        QListWidgetItem *pItem = cklFiles->itemAt(pMouse->position().toPoint());
        if (pItem) {
            // The check box is taken as a square as wide as the row is high. In a row 20 pixels
            // high a press at x = 12 is left to the list, which handles its own check box, and one
            // at x = 60 toggles here.
            const QRect ItemRect = cklFiles->visualItemRect(pItem);
            if (pMouse->position().x() > ItemRect.height()) {
                // The press is consumed below, so the list would not make the item current itself.
                cklFiles->setCurrentItem(pItem);
                pItem->setCheckState(pItem->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                return true;
            }
        }
    }
    return QDialog::eventFilter(pObject, pEvent);
}
