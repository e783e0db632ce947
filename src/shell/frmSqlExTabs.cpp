// The main window's tab strip over its document windows: rebuilding it from
// the sub-windows, moving between tabs, the tab list with its preview, the
// recency badges, the tab pop-up menu, the tab title dialog and the Window
// menu with its arrangements.

#include "shell/frmSqlEx.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/DBTreeView.h"
#include "shell/FavoritesStore.h"
#include "shell/TabArrangement.h"
#include "shell/frmTabTitleInputBox.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ModalResult.h"
#include "ui/components/TabInterface.h"
#include "ui/components/TransparentWinImage.h"

#include <QApplication>
#include <QStatusBar>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace {

// Data that btTabListClick attaches to each row of the tab list and TTabListDelegate reads back
// when painting: the recency rank and the tab colour. Both sides have to use the same roles.
constexpr int kUseIndexRole = Qt::UserRole;
constexpr int kColorRole = Qt::UserRole + 1;

// The value goes through ColorToRGB first, and the red, green and blue parts are taken from that
// result.
QColor ToQColor(TColor Color)
{
    const TColor rgb = ColorToRGB(Color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Our badge pictures: the rank in white on an orange rounded box.
QImage BadgePicture(int nIndex)
{
    QImage image(16, 13, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Rank 0 gets a darker orange than the other ranks.
    painter.setBrush(nIndex == 0 ? QColor(230, 80, 0) : QColor(255, 153, 0));
    // The half-pixel inset keeps the smoothed edge inside the picture: the box runs from 0.5 to
    // 15.5 in a width of 16.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 12), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 13), Qt::AlignCenter, QString::number(nIndex));
    return image;
}

// The tab list's rows: the tab text, the recency label in orange and the
// tab colour as a bar at the left; the row of the tab that was active when
// the list opened in bold.
class TTabListDelegate : public QStyledItemDelegate
{
public:
    // Keeps a reference, not a copy. The window passes m_nTabListIndex once, and later changes of
    // that member show at the next painting. The integer has to live as long as the delegate does.
    TTabListDelegate(const int &nBoldRow, QObject *pParent) : QStyledItemDelegate(pParent), m_nBoldRow(nBoldRow) { }

    // Paints the whole row itself without calling the base class, so the selection background is
    // also drawn here. The painter's state is saved and restored, because the view goes on using
    // the painter for the next rows.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        pPainter->save();
        const QRect r = Option.rect;
        const bool bSelected = Option.state & QStyle::State_Selected;
        pPainter->fillRect(r, Option.palette.color(bSelected ? QPalette::Highlight : QPalette::Base));
        QFont font = Option.font;
        font.setBold(Index.row() == m_nBoldRow);
        pPainter->setFont(font);
        pPainter->setPen(Option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text));
        const QString sText = Index.data(Qt::DisplayRole).toString();
        const QRect textRect(r.left() + 10, r.top() + 2, r.width() - 10, r.height() - 2);
        pPainter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, sText);
        // An empty label means that the row shows no recency text.
        const QString sLabel = TTabArrangement::RecencyLabel(Index.data(kUseIndexRole).toInt());
        if (!sLabel.isEmpty()) {
            // The label starts behind the tab text and two blanks, measured in the font that was
            // just set. A bold row therefore pushes its label further to the right.
            const int x = r.left() + 10 + QFontMetrics(font).horizontalAdvance(sText + QStringLiteral("  "));
            pPainter->setPen(QColor(255, 153, 0));
            pPainter->drawText(QRect(x, r.top() + 2, r.right() - x, r.height() - 2), Qt::AlignLeft | Qt::AlignVCenter,
                               sLabel);
        }
        // The value clNone stands for a tab without a colour and leaves the strip at the left
        // empty.
        const TColor color = TColor(Index.data(kColorRole).toInt());
        if (color != clNone)
            pPainter->fillRect(QRect(r.left() + 4, r.top() + 2, 4, r.height() - 4), ToQColor(color));
        pPainter->restore();
    }

private:
    const int &m_nBoldRow;
};

// What the favourites command stores for a tab's window: the type word and
// the full name of a table or procedure window; empty for other windows.
struct TTabFavorite
{
    QString sType;
    QString sFullName;
};

// Only the two window types tested here can become favourites. For others both texts are empty,
// and the callers test sType to tell.
TTabFavorite FavoriteOf(const TfrmKqMdiClientBase &Window)
{
    const QString sWindowType = Window.GetWindowType();
    if (sWindowType == QLatin1String("table editor"))
        return { QStringLiteral("TABLE"), Window.FullTableName() };
    if (sWindowType == QLatin1String("stored procedure launcher"))
        return { QStringLiteral("SP"), Window.FullStoredProcName() };
    return {};
}

} // namespace

// Creates the parts around the tab strip and connects them. The strip reports through callbacks,
// while hovering, clicks and focus changes reach eventFilter, which this window installs on the
// strip, the list and the list's viewport.
void TfrmSqlEx::CreateTabControls()
{
    tabMDI->SetTabHeight(18);
    tabMDI->setDrawBase(false);
    tabMDI->hide();
    tabMDI->OnChange = [this] {
        Guarded([this] {
            // The strip's own preview state is passed on, so an activation during a preview is
            // treated as one.
            if (tabMDI->TabIndex() >= 0)
                ActiveTabIndex(tabMDI->TabIndex(), tabMDI->IsPreviewMode());
        });
    };
    tabMDI->OnCloseButtonClick = [this](int nIndex, bool &bClose) {
        // The window's destruction removes its tab.
        bClose = false;
        Guarded([this, nIndex] {
            if (auto *pSub = SubWindowOf(TabWindow(nIndex)))
                pSub->close();
        });
    };
    tabMDI->OnTabColor = [this](int nIndex, TColor &Color) { Color = GetTabColor(nIndex); };
    // Without tracking, mouse moves arrive only while a button is held, and the hints and badges
    // would not follow the pointer.
    tabMDI->setMouseTracking(true);
    tabMDI->installEventFilter(this);

    btTabList = new QToolButton(pnlToolbar);
    btTabList->setObjectName(QStringLiteral("btTabList"));
    btTabList->setToolTip(QStringLiteral("タブ切り替え"));
    btTabList->setArrowType(Qt::DownArrow);
    btTabList->setAutoRaise(true);
    btTabList->setFixedSize(20, 20);
    connect(btTabList, &QToolButton::clicked, this, [this] { Guarded([this] { btTabListClick(); }); });

    lstTabList = new QListWidget(this);
    lstTabList->setObjectName(QStringLiteral("lstTabList"));
    lstTabList->hide();
    lstTabList->setMouseTracking(true);
    lstTabList->setUniformItemSizes(true);
    // The delegate refers to the member m_nTabListIndex, and the list is its parent and deletes
    // it.
    lstTabList->setItemDelegate(new TTabListDelegate(m_nTabListIndex, lstTabList));
    lstTabList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *pOpacity = new QGraphicsOpacityEffect(lstTabList);
    // An opacity of about 0.78, so the previewed document shines through the list.
    pOpacity->setOpacity(200 / 255.0);
    lstTabList->setGraphicsEffect(pOpacity);
    lstTabList->installEventFilter(this);
    // Mouse events of a list arrive at its viewport, while focus events arrive at the list itself.
    // TabListEvent needs both.
    lstTabList->viewport()->installEventFilter(this);

    // Eleven badges for the ranks 0 to 10. The position in m_TabUseIndexList equals the rank drawn
    // on the picture, and RelocateTabUseIndex relies on that.
    for (int i = 0; i <= 10; ++i) {
        auto *pBadge = new TTransparentWinImage(pnlToolbar);
        pBadge->setObjectName(QStringLiteral("TabUseIndex%1").arg(i));
        pBadge->SetPicture(BadgePicture(i));
        pBadge->resize(pBadge->Picture().size());
        pBadge->hide();
        m_TabUseIndexList.push_back(pBadge);
    }
    CreateTabMenu();
}

// Runs an action and shows an exception derived from std::exception instead of letting it pass
// into Qt's event handling, which does not support exceptions from handlers. Other exception types
// are not caught.
void TfrmSqlEx::Guarded(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const std::exception &e) {
        Show_AppException(e);
    }
}

// A document is the inner widget of its sub-window, so the sub-window is its parent. The result is
// null for a null document or one that has no such parent.
QMdiSubWindow *TfrmSqlEx::SubWindowOf(const TfrmKqMdiClientBase *pDocument)
{
    return pDocument ? qobject_cast<QMdiSubWindow *>(pDocument->parentWidget()) : nullptr;
}

TfrmKqMdiClientBase *TfrmSqlEx::ActiveDocument() const
{
    QMdiSubWindow *pActive = MDIClient->activeSubWindow();
    return pActive ? qobject_cast<TfrmKqMdiClientBase *>(pActive->widget()) : nullptr;
}

// --- The tab list of the strip ------------------------------------------------

int TfrmSqlEx::TabWindowCount() const
{
    return tabMDI->TabCount();
}

// Throws if the tab holds no document window, so callers can use the result without a test. Where
// such a tab is acceptable, as in GetTabColor, the tab object is cast directly.
TfrmKqMdiClientBase *TfrmSqlEx::TabWindow(int nIndex) const
{
    auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(tabMDI->TabObject(nIndex));
    if (!pDocument)
        throw EVelqError(QStringLiteral("The tab %1 holds no document window").arg(nIndex));
    return pDocument;
}

// Asks the active document for its index instead of reading the strip's selection. Without an
// active document the result is -1.
int TfrmSqlEx::ActiveTabIndex() const
{
    const TfrmKqMdiClientBase *pDocument = ActiveDocument();
    return pDocument ? pDocument->GetTabIndex() : -1;
}

void TfrmSqlEx::ActivateTab(int nIndex)
{
    ActiveTabIndex(nIndex, false);
}

bool TfrmSqlEx::TabMode() const
{
    return !GlobalOption().GenUseMDI;
}

// The changed document is not looked at. The whole strip is brought up to date, which also
// corrects the text of this tab.
void TfrmSqlEx::TabTextChanged(TfrmKqMdiClientBase *)
{
    SetupTabControl();
}

// Compares only addresses, so it does not matter whether the object is still a complete document
// window. Going backwards keeps the indexes still to be visited valid after a deletion.
void TfrmSqlEx::RemoveTabOf(QObject *pDocument)
{
    for (int i = tabMDI->TabCount() - 1; i >= 0; --i)
        if (tabMDI->TabObject(i) == pDocument)
            tabMDI->DeleteTab(i);
}

// Brings the strip into line with the open document windows. Existing tabs keep their place and
// get a new text only if it changed. New documents are added behind them, and tabs without a
// listed document are removed.
void TfrmSqlEx::SetupTabControl()
{
    // The document windows, the active one first, then by stacking.
    QList<QMdiSubWindow *> subs = MDIClient->subWindowList(QMdiArea::StackingOrder);
    // Qt lists the topmost sub-window last, so the list is turned round. The active one is then
    // moved to the front, because the selection below takes the first entry.
    std::reverse(subs.begin(), subs.end());
    if (QMdiSubWindow *pActive = MDIClient->activeSubWindow()) {
        subs.removeOne(pActive);
        subs.prepend(pActive);
    }
    QList<TfrmKqMdiClientBase *> children;
    // A document that is already closing is left out, so its tab goes now and not only when the
    // window is destroyed.
    for (QMdiSubWindow *pSub : subs)
        if (auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(pSub->widget()); pDocument && !pDocument->Closing())
            children.append(pDocument);
    // The strip is hidden when no document is left. The return is also needed because first()
    // further down requires an entry.
    if (children.isEmpty()) {
        while (tabMDI->TabCount() > 0)
            tabMDI->DeleteTab(tabMDI->TabCount() - 1);
        tabMDI->hide();
        RepositionTabList();
        return;
    }
    tabMDI->show();
    for (TfrmKqMdiClientBase *pChild : children) {
        const QString sText = TTabArrangement::TabText(pChild->Title(), pChild->GetModified(), pChild->ShortCaption());
        int nTab = -1;
        for (int i = 0; i < tabMDI->TabCount() && nTab < 0; ++i)
            if (tabMDI->TabObject(i) == pChild)
                nTab = i;
        if (nTab < 0)
            tabMDI->AddTab(sText, pChild);
        else if (tabMDI->TabText(nTab) != sText)
            tabMDI->setTabText(nTab, sText);
    }
    // Backwards, because each deletion moves the tabs behind it forward.
    for (int i = tabMDI->TabCount() - 1; i >= 0; --i)
        if (!children.contains(tabMDI->TabObject(i)))
            tabMDI->DeleteTab(i);
    // Selects the tab of the first document, normally the active one. A tab that is already
    // current is not set again.
    for (int i = 0; i < tabMDI->TabCount(); ++i)
        if (tabMDI->TabObject(i) == children.first() && tabMDI->TabIndex() != i)
            tabMDI->SetTabIndex(i);
    RepositionTabList();
}

// Shares the free toolbar width among the tabs and puts the list button at the right end. It has
// to run after each change in the number of tabs, because the common tab width depends on it.
void TfrmSqlEx::RepositionTabList()
{
    const int nClientWidth = pnlToolbar->width();
    const int nAvailable = TTabArrangement::AvailableWidth(nClientWidth, tabMDI->x(), btTabList->width());
    tabMDI->SetTabWidth(TTabArrangement::TabWidth(nAvailable, tabMDI->TabCount()));
    tabMDI->resize(nAvailable, tabMDI->height());
    btTabList->move(nClientWidth - btTabList->width(), tabMDI->y());
    tabMDI->update();
}

// --- Activating tabs ----------------------------------------------------------

void TfrmSqlEx::ActiveTabIndex(int nIdx, bool bPreview)
{
    // The flag holds only while this call runs. TabListEvent reads it to tell a focus loss caused
    // by a preview from a real one.
    m_bPreviewMode = bPreview;
    struct TReset
    {
        // The destructor clears the flag on every way out, including the early returns and an
        // exception from TabWindow.
        bool &b;
        ~TReset() { b = false; }
    } reset { m_bPreviewMode };
    // An index outside the strip is ignored, so callers may pass one that went out of date. This
    // test also keeps TabWindow from throwing.
    if (nIdx < 0 || nIdx >= tabMDI->TabCount())
        return;
    TfrmKqMdiClientBase *pTarget = TabWindow(nIdx);
    if (tabMDI->TabIndex() != nIdx)
        tabMDI->SetTabIndex(nIdx);
    QMdiSubWindow *pSub = SubWindowOf(pTarget);
    // The window may already be active, for instance when the strip is only catching up with it.
    // Stopping here avoids activating it again.
    if (!pSub || pSub == MDIClient->activeSubWindow())
        return;
    MDIClient->setActiveSubWindow(pSub);
    // In tab mode a document fills the whole area, so one that is not maximized is enlarged when
    // it is activated.
    if (TabMode() && !pSub->isMaximized())
        pSub->showMaximized();
}

void TfrmSqlEx::ActiveNextTab(bool bBack)
{
    // TTabArrangement decides which tab comes next. A negative result means there is none to go
    // to.
    const int nNext = TTabArrangement::NextTabIndex(tabMDI->TabIndex(), tabMDI->TabCount(), bBack);
    if (nNext >= 0)
        ActiveTabIndex(nNext, false);
}

bool TfrmSqlEx::IsPreviewMode() const
{
    return m_bPreviewMode || tabMDI->IsPreviewMode();
}

bool TfrmSqlEx::IsPreviewTabChangeMode() const
{
    return lstTabList->isVisible();
}

// Gathers the title colour, the window type, the connection's colour and the database name, and
// lets TTabArrangement choose among them. The strip asks for this colour through its callback, so
// a failure is logged and answered with clNone instead of being thrown.
TColor TfrmSqlEx::GetTabColor(int nTabIndex) const
{
    auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(tabMDI->TabObject(nTabIndex));
    if (!pDocument)
        return clNone;
    TTabArrangement::TColorSource source;
    source.TitleColor = pDocument->TitleColor();
    source.sWindowType = pDocument->GetWindowType();
    if (TKqExConnection *pConnection = pDocument->TabConnection()) {
        source.bConnected = true;
        source.ConnectionColor = pConnection->Color();
    }
    source.sDatabaseName = pDocument->TabDatabaseName();
    try {
        return TTabArrangement::TabColor(source, &TTabArrangement::ReadStoredDefinition);
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("The tab colour could not be read: ") + QString::fromUtf8(e.what()));
        return clNone;
    }
}

// The switch keys of the document area go by tab order: Ctrl+F6 and
// Ctrl+Tab forwards, with Shift backwards.
bool TfrmSqlEx::MDIClientWndProc(QEvent *pEvent)
{
    // Returning false hands the event on to its normal handling. Here and below that happens for
    // whatever is not one of the switch keys.
    if (pEvent->type() != QEvent::KeyPress && pEvent->type() != QEvent::ShortcutOverride)
        return false;
    const auto *pKey = static_cast<QKeyEvent *>(pEvent);
    // Ctrl has to be held and Alt must not be, so combinations with both keys are left to others,
    // such as the Window menu's Ctrl+Alt shortcuts.
    if (!(pKey->modifiers() & Qt::ControlModifier) || (pKey->modifiers() & Qt::AltModifier))
        return false;
    const int nKey = pKey->key();
    // Qt reports Shift+Tab as Key_Backtab, so it has to be accepted besides Key_Tab.
    if (nKey != Qt::Key_F6 && nKey != Qt::Key_Tab && nKey != Qt::Key_Backtab)
        return false;
    QWidget *pFocus = QApplication::focusWidget();
    // With the focus on a widget outside the document area, such as the database tree, the keys
    // keep their usual meaning. No focus at all counts as inside.
    if (pFocus && pFocus != MDIClient && !MDIClient->isAncestorOf(pFocus))
        return false;
    // Accepting this event tells Qt to deliver the key as a normal key press and not as a
    // shortcut. The tab is changed only at that key press, so one stroke moves one tab.
    if (pEvent->type() == QEvent::ShortcutOverride) {
        pEvent->accept();
        return true;
    }
    const bool bBack = nKey == Qt::Key_Backtab || (pKey->modifiers() & Qt::ShiftModifier);
    Guarded([this, bBack] { ActiveNextTab(bBack); });
    return true;
}

// --- Badges and hints ---------------------------------------------------------

void TfrmSqlEx::RelocateTabUseIndex(bool bShow)
{
    if (!GlobalOption().GenTabUseIndex)
        return;
    if (!bShow) {
        for (TTransparentWinImage *pBadge : m_TabUseIndexList)
            pBadge->hide();
        return;
    }
    // The ranks of all tabs are collected, renumbered together and written back to the documents,
    // so the numbering takes account of tabs that have gone.
    std::vector<int> ranks;
    for (int i = 0; i < TabWindowCount(); ++i)
        ranks.push_back(TabWindow(i)->UseIndex());
    TTabArrangement::RenumberUseIndexes(ranks);
    for (int i = 0; i < TabWindowCount(); ++i)
        TabWindow(i)->SetUseIndex(ranks[size_t(i)]);
    const std::vector<int> badges = TTabArrangement::Badges(ranks, GlobalOption().GenTabUseIndexCount);
    const QSize size = m_TabUseIndexList.front()->size();
    const int nTabWidth = tabMDI->TabWidth();
    for (size_t i = 0; i < badges.size(); ++i) {
        // One entry for each tab: a negative value means no badge, other values are the rank and
        // so the position in m_TabUseIndexList.
        if (badges[i] < 0)
            continue;
        TTransparentWinImage *pBadge = m_TabUseIndexList[size_t(badges[i])];
        // Centres the badge over its tab. For tab 2 with a tab width of 100, a strip starting at
        // 50 and a badge 16 wide, the left edge is 200 + 50 + 42 = 292. Its bottom touches the top
        // of the strip.
        pBadge->move(int(i) * nTabWidth + tabMDI->x() + (nTabWidth - size.width()) / 2, tabMDI->y() - size.height());
        pBadge->show();
        pBadge->raise();
    }
}

// Adds badges, hints, the size toggle and the pop-up menu to the strip. The result is false in
// each case, so the strip still handles the event itself.
bool TfrmSqlEx::TabStripEvent(QEvent *pEvent)
{
    switch (pEvent->type()) {
    case QEvent::Enter:
        RelocateTabUseIndex(true);
        break;
    case QEvent::MouseMove: {
        RelocateTabUseIndex(true);
        // Moving over the strip closes an open tab list, so the two ways of choosing a tab do not
        // compete.
        lstTabList->hide();
        const QPoint pos = static_cast<QMouseEvent *>(pEvent)->position().toPoint();
        const int nTab = tabMDI->IndexOfTabAt(pos.x(), pos.y());
        if (nTab >= 0) {
            const QString sHint = TabWindow(nTab)->Caption();
            // The hint is shown only when its text changes, because showing it at each mouse move
            // would keep placing it anew. Leaving the strip clears the text, so the same tab gives
            // its hint again later.
            if (sHint != m_sTabHint) {
                m_sTabHint = sHint;
                const int nWidth = tabMDI->TabWidth();
                // A fifth of the way into the tab: tab 2 with a width of 100 gives 220.
                const QPoint at(nTab * nWidth + nWidth / 5, 2 * QFontMetrics(tabMDI->font()).height());
                QToolTip::showText(tabMDI->mapToGlobal(at) + QPoint(0, 20), sHint, tabMDI);
            }
        }
        break;
    }
    case QEvent::Leave:
        m_sTabHint.clear();
        RelocateTabUseIndex(false);
        QToolTip::hideText();
        break;
    case QEvent::MouseButtonPress:
        if (!TabMode()) {
            // A second press within the double-click time toggles the size.
            const qint64 nNow = m_TabClickTimer.isValid() ? m_TabClickTimer.elapsed() : -1;
            // The times are counted from the first press. With an interval of 400, presses at 1000
            // and 1300 are 300 apart and toggle the size, while 1000 and 1500 do not.
            if (m_nLastTabClickTime > 0 && nNow >= 0 && nNow - m_nLastTabClickTime < QApplication::doubleClickInterval()) {
                if (QMdiSubWindow *pActive = MDIClient->activeSubWindow())
                    pActive->isMaximized() || pActive->isMinimized() ? pActive->showNormal() : pActive->showMaximized();
            }
            if (!m_TabClickTimer.isValid())
                m_TabClickTimer.start();
            // At least 1, because 0 stands for no press so far. The very first press starts the
            // timer and could otherwise be stored as 0.
            m_nLastTabClickTime = std::max<qint64>(1, m_TabClickTimer.elapsed());
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto *pMouse = static_cast<QMouseEvent *>(pEvent);
        if (pMouse->button() == Qt::RightButton && tabMDI->TabWidth() > 0) {
            // The tabs share one width, so a division finds the tab: 250 with a width of 100 gives
            // tab 2. A position behind the last tab fails the next test.
            const int nTab = int(pMouse->position().x()) / tabMDI->TabWidth();
            if (nTab >= 0 && nTab < tabMDI->TabCount()) {
                // The tab is activated before its menu opens, because the menu's commands work on
                // the active window and the selected tab.
                ActiveTabIndex(nTab, false);
                popmenuTab->popup(pMouse->globalPosition().toPoint());
            }
        }
        SetupTabControl();
        break;
    }
    default:
        break;
    }
    return false;
}

// --- The tab list drop-down ---------------------------------------------------

void TfrmSqlEx::btTabListClick()
{
    // The button toggles: with the list open, a click only closes it.
    if (lstTabList->isVisible()) {
        lstTabList->hide();
        return;
    }
    lstTabList->clear();
    for (int i = 0; i < TabWindowCount(); ++i) {
        // Giving the list as parent appends the item, so the row number equals the tab index.
        // TabListEvent passes rows on as tab indexes for this reason.
        auto *pItem = new QListWidgetItem(tabMDI->TabText(i), lstTabList);
        pItem->setData(kUseIndexRole, TabWindow(i)->UseIndex());
        pItem->setData(kColorRole, int(GetTabColor(i)));
    }
    // Remembers the tab that was current at the opening. The delegate draws it in bold, and
    // TabListEvent returns to it if the pointer leaves without a choice.
    m_nTabListIndex = tabMDI->TabIndex();
    lstTabList->setCurrentRow(m_nTabListIndex);
    // Qt gives -1 as the height hint when there is no row, so the font height plus 4 serves as the
    // lower limit.
    const int nItemHeight = std::max(lstTabList->sizeHintForRow(0), QFontMetrics(lstTabList->font()).height() + 4);
    const QPoint below = btTabList->mapTo(this, QPoint(btTabList->width(), btTabList->height()));
    // The list may reach from the button's lower edge down to the status bar, if that is visible.
    const int nMaxHeight = height() - (statusBar()->isVisible() ? statusBar()->height() : 0) - below.y();
    // All rows, a quarter row to spare and the frame: 5 rows of 20 with a frame of 1 give 100 + 5
    // + 2 = 107. Longer lists are cut to the free height and scroll.
    const int nHeight = std::min(lstTabList->count() * nItemHeight + nItemHeight / 4 + 2 * lstTabList->frameWidth(),
                                 nMaxHeight);
    const int nWidth = 300;
    lstTabList->setGeometry(width() - nWidth, below.y(), nWidth, std::max(nHeight, nItemHeight));
    lstTabList->show();
    lstTabList->raise();
    // The list needs the focus, because losing it is one of the events that close the list again.
    lstTabList->setFocus();
}

// Lets the tab list preview the tab under the pointer, activate it on a click and go back to the
// earlier tab when the pointer leaves.
bool TfrmSqlEx::TabListEvent(QObject *pObject, QEvent *pEvent)
{
    if (pObject == lstTabList && pEvent->type() == QEvent::FocusOut) {
        // A preview's activation takes the focus into the previewed window;
        // the list stays open and gets the focus back.
        if (!m_bPreviewMode)
            lstTabList->hide();
        return false;
    }
    if (pObject != lstTabList->viewport())
        return false;
    switch (pEvent->type()) {
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent *>(pEvent)->position().toPoint();
        const QModelIndex index = lstTabList->indexAt(pos);
        // Below the last row there is no item, and the preview goes back to the tab that was
        // current at the opening.
        const int nRow = index.isValid() ? index.row() : m_nTabListIndex;
        // Only a change of row starts a preview. Moves within one row would otherwise activate the
        // same window over and over.
        if (nRow >= 0 && nRow != lstTabList->currentRow()) {
            lstTabList->setCurrentRow(nRow);
            // Not run through Guarded, because the list has to be hidden before the error is
            // shown.
            try {
                ActiveTabIndex(nRow, true);
                if (lstTabList->isVisible())
                    lstTabList->setFocus();
            } catch (const std::exception &e) {
                lstTabList->hide();
                Show_AppException(e);
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const QModelIndex index = lstTabList->indexAt(static_cast<QMouseEvent *>(pEvent)->position().toPoint());
        if (index.isValid()) {
            // Set before the list is hidden, because hiding it under the pointer can cause a Leave
            // event, which would otherwise go back to the earlier tab and undo the choice.
            m_nTabListIndex = -1;
            lstTabList->hide();
            Guarded([this, nRow = index.row()] { ActiveTabIndex(nRow, false); });
        }
        // The release is used up here, even beside a row, so the list does not handle it a second
        // time.
        return true;
    }
    case QEvent::Leave:
        lstTabList->hide();
        // Ends the preview by activating the tab from before the opening. The value is -1 after a
        // click, and the chosen tab then stays.
        if (m_nTabListIndex >= 0)
            Guarded([this] { ActiveTabIndex(m_nTabListIndex, false); });
        break;
    default:
        break;
    }
    return false;
}

bool TfrmSqlEx::eventFilter(QObject *pObject, QEvent *pEvent)
{
    // A shortcut acts by the state its menu would show now.
    if (m_bTabKeysInstalled && pEvent->type() == QEvent::ShortcutOverride)
        RefreshMenuOfShortcut(static_cast<const QKeyEvent &>(*pEvent));
    // The strip's events end here, while the resize cases below only react and let the event run
    // on to the base class.
    if (pObject == tabMDI)
        return TabStripEvent(pEvent);
    if (pObject == pnlLeft && pEvent->type() == QEvent::Resize)
        SplitterMoved();
    if (pObject == sheetObjectProperties && pEvent->type() == QEvent::Resize)
        LayoutObjectProperties();
    if (pObject == sheetObjectSources && pEvent->type() == QEvent::Resize)
        FitWarningLabel();
    // The filter can be called before CreateTabControls has made the list, hence the test before
    // asking for its viewport.
    if (pObject == lstTabList || (lstTabList && pObject == lstTabList->viewport()))
        return TabListEvent(pObject, pEvent);
    // Comes after the watched widgets, so the switch keys are examined only for events that
    // neither the strip nor the list has taken.
    if (m_bTabKeysInstalled && MDIClientWndProc(pEvent))
        return true;
    return QMainWindow::eventFilter(pObject, pEvent);
}

// --- Tab pop-up menu and the tab title dialog ---------------------------------

void TfrmSqlEx::CreateTabMenu()
{
    popmenuTab = new QMenu(this);
    popmenuTab->setObjectName(QStringLiteral("popmenuTab"));
    // Each entry gets an object name, by which it can be found again, and runs its action through
    // Guarded. The action is copied into the connection, since this helper is gone when the menu
    // is used.
    auto addItem = [this](const char *pName, const QString &sCaption, std::function<void()> Action) {
        QAction *pAction = popmenuTab->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        connect(pAction, &QAction::triggered, this, [this, Action] { Guarded(Action); });
        return pAction;
    };
    // Looks the window up when an entry is chosen, not when the menu is built, and the entries
    // below test for null.
    const auto activeSub = [this] { return MDIClient->activeSubWindow(); };
    addItem("popmenuTabNormalSize", QStringLiteral("元のサイズ(&R)"), [activeSub] {
        if (QMdiSubWindow *p = activeSub())
            p->showNormal();
    });
    addItem("popmenuTabMinimize", QStringLiteral("最小化(&N)"), [activeSub] {
        if (QMdiSubWindow *p = activeSub())
            p->showMinimized();
    });
    addItem("popmenuTabMaximize", QStringLiteral("最大化(&X)"), [activeSub] {
        if (QMdiSubWindow *p = activeSub())
            p->showMaximized();
    });
    addItem("popmenuTabRename", QStringLiteral("タブの名前・色を変更(&T)"), [this] { RenameActiveTab(); });
    addItem("popmenuTabClose", QStringLiteral("閉じる(&C)"), [this] { MDIClient->closeActiveSubWindow(); });
    addItem("popmenuTabOtherClose", QStringLiteral("他のタブをすべて閉じる(&O)"), [this] { CloseOtherTabs(); });
    addItem("popmenuTabRightClose", QStringLiteral("右側のタブを閉じる"), [this] { CloseRightTabs(); });
    addItem("popmenuTabAllClose", QStringLiteral("すべて閉じる(&A)"), [this] { CloseAllTabs(); });
    QAction *pAddFavorites = addItem("popmenuTabAddFavorites", QStringLiteral("お気に入りに追加する(&F)"),
                                     [this] { popmenuTabAddFavoritesClick(); });
    QAction *pUseIndex = addItem("popmenuTabTabUseIndex",
                                 QStringLiteral("タブのマウスオーバーで最近使ったタブにマーカーを表示する(&I)"), [this] {
                                     // The new value is saved at once. The check mark is set from
                                     // the option at the next opening of the menu.
                                     GlobalOption().GenTabUseIndex = !GlobalOption().GenTabUseIndex;
                                     GlobalOption().SaveOption();
                                 });
    pUseIndex->setCheckable(true);
    connect(popmenuTab, &QMenu::aboutToShow, this, [this, pUseIndex, pAddFavorites] {
        const bool bMDI = !TabMode();
        // These entries change a window's size, which is fixed to maximized in tab mode, so they
        // appear only in MDI mode.
        for (const char *pName : { "popmenuTabNormalSize", "popmenuTabMinimize", "popmenuTabMaximize" })
            popmenuTab->findChild<QAction *>(QLatin1String(pName))->setVisible(bMDI);
        pUseIndex->setChecked(GlobalOption().GenTabUseIndex);
        // Hidden first and shown again only for a table or procedure window. An early return or an
        // exception below therefore leaves the entry hidden.
        pAddFavorites->setVisible(false);
        Guarded([this, pAddFavorites] {
            const int nTab = tabMDI->TabIndex();
            if (nTab < 0)
                return;
            const TfrmKqMdiClientBase *pWindow = TabWindow(nTab);
            const TTabFavorite favorite = FavoriteOf(*pWindow);
            if (favorite.sType.isEmpty())
                return;
            pAddFavorites->setVisible(true);
            TKqExConnection *pConnection = pWindow->TabConnection();
            // The entry is visible but greyed out without a connection, without a full name or if
            // the favourite already exists.
            pAddFavorites->setEnabled(pConnection && !favorite.sFullName.isEmpty()
                                      && !pConnection->ExistFavorites(favorite.sFullName));
        });
    });
}

void TfrmSqlEx::popmenuTabAddFavoritesClick()
{
    const int nTab = tabMDI->TabIndex();
    if (nTab < 0)
        return;
    const TfrmKqMdiClientBase *pWindow = TabWindow(nTab);
    const TTabFavorite favorite = FavoriteOf(*pWindow);
    TKqExConnection *pConnection = pWindow->TabConnection();
    // Checked again here, since the menu's state was worked out when it opened and the window's
    // connection may have changed since.
    if (favorite.sType.isEmpty() || favorite.sFullName.isEmpty() || !pConnection)
        return;
    QString sLogicalName;
    // The logical name comes from the database, so the query goes through RunCatalogWork. The
    // result is used for proposing the favourite's name, while the full name is what gets stored.
    RunCatalogWork(*pConnection, [&] { sLogicalName = pConnection->GetTableLName(favorite.sFullName); });
    AddFavorites(pConnection, TFavoritesStore::ProposedName(sLogicalName, favorite.sFullName), favorite.sType,
                 favorite.sFullName, true);
}

void TfrmSqlEx::AddFavorites(TKqExConnection *Connection, const QString &sFavoritesName, const QString &sType,
                             const QString &sContent, bool bEntry)
{
    // The tree is refreshed only if the store reports that it added the entry.
    if (!Connection || !TFavoritesStore(Connection->DatabaseName()).Add(sFavoritesName, sType, sContent, bEntry))
        return;
    // The folder of the favourite's own database, whichever node the tree
    // has selected.
    const auto it = m_ConnectionDictionay.find(Connection);
    // A connection without an entry in the dictionary has no tree item to refresh, and the
    // favourite stays stored all the same.
    if (it != m_ConnectionDictionay.end())
        it->second->SetupFavoritesList();
}

void TfrmSqlEx::RenameActiveTab()
{
    TfrmKqMdiClientBase *pDocument = ActiveDocument();
    if (!pDocument)
        return;
    TfrmTabTitleInputBox dialog(this);
    dialog.SetTitle(pDocument->Title());
    dialog.SetTitleColor(pDocument->TitleColor());
    // A set callback takes the place of the modal dialog and supplies its result. The document is
    // changed only on mrOk.
    const int nResult = OnShowTabTitleDialog ? OnShowTabTitleDialog(dialog) : dialog.exec();
    if (nResult != mrOk)
        return;
    pDocument->SetTitle(dialog.Title());
    pDocument->SetTitleColor(dialog.TitleColor());
    SetupTabControl();
    // A new colour alone leaves the tab text as it was, so the strip is repainted explicitly.
    tabMDI->update();
}

// Gives the sub-windows in tab order, not in stacking order. The result is a list of its own, so
// closing windows while going through it does not disturb the loop.
QList<QMdiSubWindow *> TfrmSqlEx::DocumentSubWindows() const
{
    QList<QMdiSubWindow *> subs;
    for (int i = 0; i < TabWindowCount(); ++i)
        if (QMdiSubWindow *pSub = SubWindowOf(TabWindow(i)))
            subs.append(pSub);
    return subs;
}

// Keeps the active window and closes the others from right to left. It uses close(), so each
// document can still refuse.
void TfrmSqlEx::CloseOtherTabs()
{
    QMdiSubWindow *pActive = MDIClient->activeSubWindow();
    if (!pActive)
        return;
    QList<QMdiSubWindow *> subs = DocumentSubWindows();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (*it != pActive)
            (*it)->close();
}

// Takes a position in the list as a tab index. With four tabs and tab 1 selected, 3 and then 2 are
// closed.
void TfrmSqlEx::CloseRightTabs()
{
    const int nSelected = tabMDI->TabIndex();
    const QList<QMdiSubWindow *> subs = DocumentSubWindows();
    for (int i = int(subs.size()) - 1; i > nSelected; --i)
        subs[i]->close();
}

void TfrmSqlEx::CloseAllTabs()
{
    if (!MDIClient->activeSubWindow())
        return;
    const QList<QMdiSubWindow *> subs = DocumentSubWindows();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        (*it)->close();
}

// --- The Window menu ----------------------------------------------------------

void TfrmSqlEx::CreateWindowMenu()
{
    // Works like the helper of the tab menu, with a shortcut in addition. An empty key sequence
    // gives the entry none.
    auto addItem = [this](const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                          std::function<void()> Action) {
        QAction *pAction = menuWindow->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        connect(pAction, &QAction::triggered, this, [this, Action] { Guarded(Action); });
        return pAction;
    };
    QAction *pUseMDI = addItem("menuWindowUseMDI", QStringLiteral("MDI（サイズ変更可能な子ウィンドウ）を使用する"), {},
                               [this] { SetUseMDI(!GlobalOption().GenUseMDI); });
    pUseMDI->setCheckable(true);
    // These entries only make sense for windows that can be sized freely, so they are collected
    // here and shown in MDI mode alone.
    const QList<QAction *> arrangement {
        addItem("menuWindowTileH", QStringLiteral("並べて表示(&T)"), {}, [this] { TileDocuments(true); }),
        addItem("menuWindowTileV", QStringLiteral("横に並べて表示(&H)"), {}, [this] { TileDocuments(false); }),
        addItem("menuWindowCascade", QStringLiteral("重ねて表示(&C)"), {}, [this] { MDIClient->cascadeSubWindows(); }),
        addItem("menuWindowArrangeIcons", QStringLiteral("アイコンの整列(&I)"), {}, [this] { ArrangeIcons(); }),
    };
    // The test stops at the leftmost tab, and the next entry stops at the rightmost one. The
    // Ctrl+Tab handling calls ActiveNextTab without such a test.
    addItem("menuWindowTabPrev", QStringLiteral("左のタブへ"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_PageUp), [this] {
        if (tabMDI->TabIndex() > 0)
            ActiveNextTab(true);
    });
    addItem("menuWindowTabNext", QStringLiteral("右のタブへ"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_PageDown),
            [this] {
                if (tabMDI->TabIndex() < tabMDI->TabCount() - 1)
                    ActiveNextTab(false);
            });
    addItem("menuWindowDBTree", QStringLiteral("データベースツリーへフォーカス"), QKeySequence(Qt::Key_F7), [this] {
        // The main window is activated first, because the keyboard focus takes effect only in the
        // active window.
        activateWindow();
        treeDatabase->setFocus();
    });
    addItem("menuWindowChildWindow", QStringLiteral("子ウインドウへフォーカス"), QKeySequence(Qt::Key_F8), [this] {
        if (TfrmKqMdiClientBase *pDocument = ActiveDocument()) {
            // A document remembers which of its widgets had the focus last, and that one gets it
            // back. If there is none, the document itself takes it.
            QWidget *pFocus = pDocument->focusWidget();
            (pFocus ? pFocus : pDocument)->setFocus();
        }
    });
    connect(menuWindow, &QMenu::aboutToShow, this, [this, pUseMDI, arrangement] {
        pUseMDI->setChecked(GlobalOption().GenUseMDI);
        for (QAction *pAction : arrangement)
            pAction->setVisible(GlobalOption().GenUseMDI);
        lstTabList->hide();
    });
}

// Gives a sub-window the frame and size of the current mode: frameless and maximized for tabs,
// framed and normal for MDI. The show call has to follow, because changing window flags can hide a
// widget.
void TfrmSqlEx::ApplyDocumentMode(QMdiSubWindow *pSub)
{
    if (TabMode()) {
        pSub->setWindowFlags(Qt::FramelessWindowHint);
        pSub->showMaximized();
    } else {
        pSub->setWindowFlags(Qt::SubWindow);
        pSub->showNormal();
    }
}

// Stores the mode and changes the open windows over at once. The option is set first, because
// ApplyDocumentMode reads it through TabMode.
void TfrmSqlEx::SetUseMDI(bool bUseMDI)
{
    GlobalOption().GenUseMDI = bUseMDI;
    CreateSettings(m_sSettingsRoot + QStringLiteral("Option"), true)->WriteBool(QStringLiteral("GenUseMDI"), bUseMDI);
    // Remembered because showing the windows one after another can move the activation. It is
    // given back at the end.
    QMdiSubWindow *pActive = MDIClient->activeSubWindow();
    for (QMdiSubWindow *pSub : MDIClient->subWindowList())
        ApplyDocumentMode(pSub);
    if (bUseMDI)
        MDIClient->cascadeSubWindows();
    if (pActive)
        MDIClient->setActiveSubWindow(pActive);
}

// Lays the documents out side by side in tab order, leaving minimized ones alone. The rectangles
// are requested for exactly the windows collected, so both lists can be walked with one index.
void TfrmSqlEx::TileDocuments(bool bRows)
{
    QList<QMdiSubWindow *> subs;
    for (QMdiSubWindow *pSub : DocumentSubWindows())
        if (!pSub->isMinimized())
            subs.append(pSub);
    const std::vector<QRect> rects
        = TTabArrangement::TileRects(MDIClient->viewport()->size(), int(subs.size()), bRows);
    for (qsizetype i = 0; i < subs.size(); ++i) {
        // Comes before the geometry, because a maximized window first has to return to its normal
        // state to take the new rectangle.
        subs[i]->showNormal();
        subs[i]->setGeometry(rects[size_t(i)]);
    }
}

void TfrmSqlEx::ArrangeIcons()
{
    QList<QMdiSubWindow *> icons;
    for (QMdiSubWindow *pSub : DocumentSubWindows())
        if (pSub->isMinimized())
            icons.append(pSub);
    // Without this return, first() below would be called on an empty list.
    if (icons.isEmpty())
        return;
    // The first icon's size stands for all of them. Only the positions are taken from the result,
    // so the icons keep their own sizes.
    const std::vector<QRect> rects = TTabArrangement::ArrangeIconRects(MDIClient->viewport()->size(),
                                                                       icons.first()->size(), int(icons.size()));
    for (qsizetype i = 0; i < icons.size(); ++i)
        icons[i]->move(rects[size_t(i)].topLeft());
}
