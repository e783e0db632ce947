// The object-information pane below the database tree: the properties and
// the source of the selected node's object, filled on demand per page.
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "shell/CatalogWait.h"
#include "shell/DBTreeModel.h"
#include "shell/ObjectInfo.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ValueListEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The page's layout does not ask a wrapped label for its height: the label
// gets the height of its text at its width.
void FitLabelHeight(QLabel &Label)
{
    // The height holds for the present width only, so it has to be worked out again after a
    // resize. An empty text gives 0 and the label claims no room.
    Label.setMinimumHeight(Label.text().isEmpty() ? 0 : Label.heightForWidth(Label.width()));
}

// The note above the source; bWrap breaks it to the label's width itself.
void ShowSourceWarning(QLabel &Label, bool bHasSource, bool bWrap)
{
    QString sWarning = ObjectSourceWarning(bHasSource);
    if (bWrap)
        sWarning = WrapTextToWidth(sWarning, Label.width(),
            [&Label](const QString &sText) { return Label.fontMetrics().horizontalAdvance(sText); });
    Label.setText(sWarning);
    FitLabelHeight(Label);
}

} // namespace

// Builds the two tabs and wires them up. timerShowObjectInfo has to exist before this call,
// because its timeout is connected at the end.
void TfrmSqlEx::CreateObjectInfoControls(QWidget *pParent)
{
    auto *pLayout = new QVBoxLayout(pParent);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pageObjectInfo = new QTabWidget(pParent);
    pageObjectInfo->setObjectName(QStringLiteral("pageObjectInfo"));
    BitBtn1 = new QToolButton(pageObjectInfo);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoRaise(true);
    BitBtn1->setText(QStringLiteral("×"));
    BitBtn1->setToolTip(QStringLiteral("閉じる"));
    pageObjectInfo->setCornerWidget(BitBtn1, Qt::TopRightCorner);
    connect(BitBtn1, &QToolButton::clicked, this, [this] { GuardHandler([this] { ObjectInfoVisibleCommand(); }); });

    sheetObjectProperties = new QWidget;
    sheetObjectProperties->setObjectName(QStringLiteral("sheetObjectProperties"));
    auto *pProperties = new QVBoxLayout(sheetObjectProperties);
    pProperties->setContentsMargins(0, 0, 0, 0);
    vlstObjectProperties = new TValueListEditor(sheetObjectProperties);
    vlstObjectProperties->setObjectName(QStringLiteral("vlstObjectProperties"));
    // A range across both columns chooses what Ctrl+C copies.
    vlstObjectProperties->SetOptions(vlstObjectProperties->Options() & ~goRowSelect);
    vlstObjectProperties->OnKeyDown = [this](TCustomGrid *, int &nKey, Qt::KeyboardModifiers Shift) {
        if (nKey == Qt::Key_C && (Shift & Qt::ControlModifier)) {
            // nKey is a reference, so the caller sees 0 instead of C once the copy has been
            // handled here.
            nKey = 0;
            CopyObjectProperties();
        }
    };
    pProperties->addWidget(vlstObjectProperties);
    sheetObjectProperties->installEventFilter(this);
    pageObjectInfo->addTab(sheetObjectProperties, QStringLiteral("プロパティ"));

    sheetObjectSources = new QWidget;
    sheetObjectSources->setObjectName(QStringLiteral("sheetObjectSources"));
    auto *pSources = new QVBoxLayout(sheetObjectSources);
    pSources->setContentsMargins(2, 2, 2, 2);
    pSources->setSpacing(2);
    auto *pButtons = new QHBoxLayout;
    const auto button = [this](const char *pName, const QString &sCaption, void (TfrmSqlEx::*Command)()) {
        auto *pButton = new QPushButton(sCaption, sheetObjectSources);
        pButton->setObjectName(QLatin1String(pName));
        // A narrow pane shares its width out rather than cutting the page off.
        pButton->setMinimumWidth(1);
        // Command is captured by value because the click comes long after this helper's arguments
        // are gone.
        connect(pButton, &QPushButton::clicked, this, [this, Command] { GuardHandler([this, Command] { (this->*Command)(); }); });
        return pButton;
    };
    btObjectSource_Format = button("btObjectSource_Format", QStringLiteral("整形"), &TfrmSqlEx::ObjectSourceFormatCommand);
    btObjectSource_ToSqlEditor
        = button("btObjectSource_ToSqlEditor", QStringLiteral("SQLエディタへ"), &TfrmSqlEx::ObjectSourceToSqlEditorCommand);
    btObjectSource_Copy = button("btObjectSource_Copy", QStringLiteral("コピー"), &TfrmSqlEx::ObjectSourceCopyCommand);
    for (QPushButton *pButton : { btObjectSource_Format, btObjectSource_ToSqlEditor, btObjectSource_Copy })
        pButtons->addWidget(pButton);
    pButtons->addStretch();
    pSources->addLayout(pButtons);
    lbWarningSource = new QLabel(sheetObjectSources);
    lbWarningSource->setObjectName(QStringLiteral("lbWarningSource"));
    lbWarningSource->setWordWrap(true);
    pSources->addWidget(lbWarningSource);
    sheetObjectSources->installEventFilter(this);
    memoObjectSource = new TCodeAssistEditor(sheetObjectSources);
    memoObjectSource->setObjectName(QStringLiteral("memoObjectSource"));
    memoObjectSource->setReadOnly(true);
    popmenuSource = new QMenu(memoObjectSource);
    popmenuSource->setObjectName(QStringLiteral("popmenuSource"));
    popmenuSource->addAction(QStringLiteral("コピー(&C)"), memoObjectSource, [this] { memoObjectSource->copy(); })
        ->setObjectName(QStringLiteral("popmenuSourceCopy"));
    popmenuSource->addAction(QStringLiteral("すべて選択(&A)"), memoObjectSource, [this] { memoObjectSource->selectAll(); })
        ->setObjectName(QStringLiteral("popmenuSourceSelectAll"));
    // Without this policy Qt does not send customContextMenuRequested. The position arrives in the
    // editor's coordinates, hence the mapping to the screen before the menu opens.
    memoObjectSource->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memoObjectSource, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &Pos) { popmenuSource->exec(memoObjectSource->mapToGlobal(Pos)); });
    pSources->addWidget(memoObjectSource, 1);
    pageObjectInfo->addTab(sheetObjectSources, QStringLiteral("ソース"));
    pLayout->addWidget(pageObjectInfo);

    // Connected only after both tabs are in place: adding the first tab to an empty QTabWidget
    // already emits currentChanged, which would start a load on a half-built pane. Changing tabs
    // passes false, so a page that is already filled is kept.
    connect(pageObjectInfo, &QTabWidget::currentChanged, this, [this] { ShowObjectInfoGuarded(false); });
    connect(timerShowObjectInfo, &QTimer::timeout, this, [this] {
        // Stopped first, so one start of the timer gives one refresh even if the timer is a
        // repeating one.
        timerShowObjectInfo->stop();
        if (!pnlLeftBottom->isHidden())
            ShowObjectInfoGuarded(true);
    });
}

void TfrmSqlEx::LayoutObjectProperties()
{
    // The names take two fifths of the width, the values the rest.
    const int nWidth = vlstObjectProperties->viewport()->width();
    // A width of 300 gives 120 to the names and 300 - 120 - 2 = 178 to the values. Neither column
    // goes below 40, so at a width of 50 both are 40 and together they are wider than the view.
    const int nNames = std::max(40, nWidth * 2 / 5);
    vlstObjectProperties->SetColWidths(0, nNames);
    vlstObjectProperties->SetColWidths(1, std::max(40, nWidth - nNames - 2));
}

// Measures the note again at the label's present width and leaves its text, with any line breaks
// already put in, as it is.
void TfrmSqlEx::FitWarningLabel()
{
    FitLabelHeight(*lbWarningSource);
}

// Event handlers come through here so that a failed catalog call does not escape into Qt's event
// loop. An error empties both pages, so that no partial result stays on show, and goes to the log
// rather than to a dialog.
void TfrmSqlEx::ShowObjectInfoGuarded(bool bReload)
{
    try {
        ShowObjectInfo(bReload);
    } catch (const EVelqAbort &) {
        // The user ended the wait: the pane stays as far as it was filled.
    } catch (const std::exception &e) {
        memoObjectSource->clear();
        vlstObjectProperties->SetStrings({});
        // The program's own errors carry their text as a QString; the text of other exceptions is
        // read as UTF-8.
        const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
        GlobalLogger().WriteError(QStringLiteral("オブジェクト情報の取得に失敗しました。 : ")
                                  + (pVelq ? pVelq->Message() : QString::fromUtf8(e.what())));
    }
}

void TfrmSqlEx::ReloadObjectInfo()
{
    // Skipping a hidden pane loses nothing, since ObjectInfoVisibleCommand reloads when it shows
    // the pane again.
    if (!pnlLeftBottom->isHidden())
        ShowObjectInfoGuarded(true);
}

// Fills only the page in front. With bReload both pages are emptied first, and the one behind is
// fetched when its tab is opened. An empty page is the only sign of "not loaded yet", so an object
// whose answer was empty is asked for again at the next tab change.
void TfrmSqlEx::ShowObjectInfo(bool bReload)
{
    // Clearing comes before the checks below, so a node with nothing to show leaves blank pages
    // and not the previous object's data.
    if (bReload) {
        memoObjectSource->clear();
        vlstObjectProperties->SetStrings({});
    }
    TDBTreeNode *pNode = m_TreeModel->Selected();
    TSqlExItem *pItem = pNode ? pNode->Data() : nullptr;
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    // A connection at work shows nothing rather than making the user wait.
    if (!pItem || !pConnection || !pConnection->Connected() || !pConnection->VendorOp() || pConnection->IsBusySql()
        || pConnection->IsBusySqlThread() || pItem->ItemName().isEmpty())
        return;
    // Whatever the work needs is copied out of the item here, because the tree may change during
    // the wait. The token tells afterwards whether the item still exists.
    const std::weak_ptr<const void> alive = pItem->AliveToken();
    const QString sName = pItem->ItemName();
    const QString sOverloadId = pItem->OverloadId();
    const bool bDatabase = dynamic_cast<TSqlExItemDB *>(pItem) != nullptr;
    const bool bSource = pageObjectInfo->currentWidget() == sheetObjectSources;
    if (!bSource && !vlstObjectProperties->Strings().isEmpty())
        return;
    // The source is kept, but its note is built again because its line breaks depend on the
    // label's width.
    if (bSource && !memoObjectSource->text().isEmpty()) {
        ShowSourceWarning(*lbWarningSource, true, m_bIsWine);
        return;
    }
    // The work owns what it writes: a cancelled wait leaves it running.
    struct TAnswer
    {
        QString sType;
        QString sSource;
        QStringList ssRows;
    };
    auto answer = std::make_shared<TAnswer>();
    answer->sType = pItem->StoredObjectType();
    // This value means that the type still has to be looked up, which takes a catalog call and
    // therefore happens inside the work below.
    const bool bLookUpType = answer->sType == QLatin1String("UNKNOWN");
    // Without an object type only a database node has rows; no catalog call.
    if (!bLookUpType && answer->sType.isEmpty() && (bSource || !bDatabase)) {
        if (bSource)
            ShowSourceWarning(*lbWarningSource, false, m_bIsWine);
        return;
    }
    // Captures copies and the shared answer, but neither this window nor the item, since the work
    // may still be running after this method has been left. An empty type after the lookup means
    // no source call, and the answer's source stays empty.
    WaitForCatalogWork(*pConnection, [pConnection, answer, sName, sOverloadId, bSource, bDatabase, bLookUpType] {
        if (bLookUpType)
            answer->sType = pConnection->GetTableType(sName);
        if (bSource) {
            if (!answer->sType.isEmpty())
                answer->sSource = pConnection->GetSource(sName, answer->sType, sOverloadId);
        } else if (!answer->sType.isEmpty()) {
            answer->ssRows = pConnection->CreateExtendProperty(sName, answer->sType);
        } else if (bDatabase) {
            answer->ssRows = ObjectDriverRows(*pConnection);
        }
    });
    // The token is tested before pItem is used again, and pNode is only compared, not followed. If
    // the user has moved to another node the answer is dropped, so one object's data does not
    // appear under another's name.
    if (alive.expired() || m_TreeModel->Selected() != pNode)
        return;
    // Kept on the item so that the type found is not lost with the answer. It is stored here and
    // not in the work because only here is the item known to be alive.
    if (bLookUpType)
        pItem->SetObjectType(answer->sType);
    if (bSource) {
        memoObjectSource->setText(answer->sSource);
        ShowSourceWarning(*lbWarningSource, !answer->sSource.isEmpty(), m_bIsWine);
    } else {
        vlstObjectProperties->SetStrings(answer->ssRows);
    }
}

// Toggles the pane. isHidden reports the pane's own state even while the window is not on screen,
// where isVisible would be false in any case. The height is limited before the load, so the pane
// has its size while the user waits.
void TfrmSqlEx::ObjectInfoVisibleCommand()
{
    // The splitter's handle goes with the pane.
    pnlLeftBottom->setVisible(pnlLeftBottom->isHidden());
    if (!pnlLeftBottom->isHidden()) {
        LimitObjectInfoHeight();
        ShowObjectInfoGuarded(true);
    }
}

void TfrmSqlEx::CopyObjectProperties()
{
    const TGridRect selection = vlstObjectProperties->Selection();
    TConnectionPropertyList rows;
    for (const QString &sLine : vlstObjectProperties->Strings()) {
        // Splits at the first equals sign only, so a value may contain more of them: "Filter=a=b"
        // becomes the name "Filter" and the value "a=b".
        const qsizetype nAt = sLine.indexOf(u'=');
        rows.append({ sLine.left(nAt), sLine.mid(nAt + 1) });
    }
    // Grid rows count the title row.
    QGuiApplication::clipboard()->setText(ObjectPropertiesCopyText(
        rows, selection.Top - 1, selection.Bottom - 1, selection.Left, selection.Right));
}

// Replaces the text on the page itself. The page is then not empty, so the formatted text survives
// a change of tab until a reload fetches the source again. The options depend on the connection
// selected at this moment.
void TfrmSqlEx::ObjectSourceFormatCommand()
{
    memoObjectSource->setText(
        FormatSqlText(memoObjectSource->text(), ObjectSourceFormatOptions(GlobalOption(), SelectedDatabaseConnection())));
}

void TfrmSqlEx::ObjectSourceToSqlEditorCommand()
{
    // Hands over the text as the page shows it now, formatted or not, with the connection of the
    // current selection.
    NewSqlEditor(SelectedDatabaseConnection(), memoObjectSource->text());
}

void TfrmSqlEx::ObjectSourceCopyCommand()
{
    // Takes the whole text whatever is selected, unlike the pop-up menu's copy, which goes by the
    // selection.
    QGuiApplication::clipboard()->setText(memoObjectSource->text());
}
