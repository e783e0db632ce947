/*
 * Runs a modal pick from a list of restore points and hands back the title and index of the
 * accepted one. ShowModalEx fills the list, selects the first row and blocks in exec, while each
 * row change refreshes the read-only preview through lstRestrePointClick. Both share
 * m_ssRestrePointList, a borrowed pointer that is set only for the duration of ShowModalEx.
 */
#include "editor/frmSqlSelectRestrePoint.h"

#include "core/ShellServices.h"
#include "editor/RestrePointList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

TfrmSqlSelectRestrePoint::TfrmSqlSelectRestrePoint(QWidget *pOwner)
    : TSmallDialog(PopupParent(pOwner))
{
    setObjectName(QStringLiteral("frmSqlSelectRestrePoint"));
    setWindowTitle(QStringLiteral("復元ポイントの選択"));
    GradationBox1 = CreateDialogBackground(*this);
    Label1 = new QLabel(QStringLiteral("復元ポイントからSQLを復元します。"), GradationBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Splitter1 = new QSplitter(Qt::Vertical, GradationBox1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    lstRestrePoint = new QListWidget(Splitter1);
    lstRestrePoint->setObjectName(QStringLiteral("lstRestrePoint"));
    memoSql = new TCodeAssistEditor(Splitter1);
    memoSql->setObjectName(QStringLiteral("memoSql"));
    memoSql->setReadOnly(true);
    memoSql->setWrapMode(QsciScintilla::WrapCharacter);
    // The filter sees keys before the editor does, which lets eventFilter turn Escape into a
    // cancel.
    memoSql->installEventFilter(this);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 2);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    connect(lstRestrePoint, &QListWidget::currentRowChanged, this, [this] { lstRestrePointClick(); });
    connect(lstRestrePoint, &QListWidget::itemDoubleClicked, this, [this] { done(mrOk); });

    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addWidget(Label1);
    pLayout->addWidget(Splitter1, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    resize(640, 520);
    SetupOkCancelButtons(*btOk, *btCancel);
}

QString TfrmSqlSelectRestrePoint::ShowModalEx(const TRestrePointList &ssRestrePointList, int *pnIndex)
{
    // Set first so that every path without a choice leaves -1 behind.
    if (pnIndex)
        *pnIndex = -1;
    // Must be set before the rows change below, because the row-change signal runs
    // lstRestrePointClick, which reads this pointer.
    m_ssRestrePointList = &ssRestrePointList;
    lstRestrePoint->clear();
    for (int i = 0; i < ssRestrePointList.Count(); ++i)
        lstRestrePoint->addItem(ssRestrePointList.Items(i).Title);
    if (lstRestrePoint->count() > 0)
        lstRestrePoint->setCurrentRow(0);
    // An empty list selects no row and so sends no signal; this call then clears the preview.
    lstRestrePointClick();
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyForm(this);
    appearance.ApplyEditor(memoSql);
    const int nResult = exec();
    // The list belongs to the caller and may not outlive this call, so the pointer is dropped as
    // soon as the dialog closes.
    m_ssRestrePointList = nullptr;
    const int nIndex = lstRestrePoint->currentRow();
    // Accepting with no row selected gives index -1 and counts as no choice, as a cancel does.
    if (nResult != mrOk || nIndex < 0 || nIndex >= ssRestrePointList.Count())
        return QString();
    if (pnIndex)
        *pnIndex = nIndex;
    return ssRestrePointList.Items(nIndex).Title;
}

void TfrmSqlSelectRestrePoint::lstRestrePointClick()
{
    const int nIndex = lstRestrePoint->currentRow();
    if (!m_ssRestrePointList || nIndex < 0 || nIndex >= m_ssRestrePointList->Count()) {
        memoSql->clear();
        return;
    }
    memoSql->setText(m_ssRestrePointList->Items(nIndex).Sql);
}

bool TfrmSqlSelectRestrePoint::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == memoSql && pEvent->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Escape) {
        // Returning true keeps the key from the editor once the dialog has been rejected.
        reject();
        return true;
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}
