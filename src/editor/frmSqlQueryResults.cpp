// The SQL editor's result area: result tabs and their view state, the
// background fetch, the grid's and the result sets' events, and the cached
// edits.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/DelimitedText.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "core/VelqError.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SavePointName.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "editor/ResultGridCommands.h"
#include "editor/SqlBackgroundFetch.h"
#include "editor/SqlRunChecks.h"
#include "editor/frmExplain.h"
#include "editor/frmShowSql.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/FieldChoiceColor.h"
#include "table/GeometrySupport.h"
#include "table/TableGridRules.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/frmCalendar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Hands a watched object's events to a function; true consumes them.
class TEventHook : public QObject
{
public:
    // The parent owns the hook. CreateResultActions passes the watched widget itself as parent, so
    // the hook lives exactly as long as the widget it filters.
    TEventHook(QObject *pParent, std::function<bool(QEvent *)> fn)
        : QObject(pParent)
        , m_fn(std::move(fn))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *pEvent) override { return m_fn(pEvent); }

private:
    std::function<bool(QEvent *)> m_fn;
};

// The dynamic property through which UpdateResultTabWidths hands its width to tabSizeHint. While
// it is unset it reads as 0, and the tabs keep Qt's own width.
const char *const kTabWidthProperty = "velqTabWidth";

// The result tab strip: every tab as wide as the window decides. A press of
// the left button is told after the strip has handled it, with whether it
// changed the tab.
class TResultTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

    std::function<void(bool bChanged)> OnLeftPress;

protected:
    QSize tabSizeHint(int nIndex) const override
    {
        // Only the width is replaced. The height still comes from Qt, so it follows the font and
        // the style.
        QSize size = QTabBar::tabSizeHint(nIndex);
        const int nWidth = property(kTabWidthProperty).toInt();
        if (nWidth > 0)
            size.setWidth(nWidth);
        return size;
    }
    void mousePressEvent(QMouseEvent *pEvent) override
    {
        // Taken before the base class handles the press, because that call can already switch the
        // tab. Read afterwards, both indexes would be equal and a change would go unnoticed.
        const int nBefore = currentIndex();
        QTabBar::mousePressEvent(pEvent);
        if (pEvent->button() == Qt::LeftButton && OnLeftPress)
            OnLeftPress(currentIndex() != nBefore);
    }
};

// Decides by the type of the vendor object. A null vendor object gives false, since dynamic_cast
// passes null through.
bool IsPostgreSql(const TKqExConnection &Connection)
{
    return dynamic_cast<TDBVendorOp_PostgreSQL *>(Connection.VendorOp()) != nullptr;
}

} // namespace

QToolButton *TfrmSqlQuery::ResultButton(QWidget *pParent, const char *pName, const QString &sText, const QString &sHint)
{
    auto *pButton = new QToolButton(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setText(sText);
    pButton->setToolTip(sHint);
    pButton->setAutoRaise(true);
    return pButton;
}

// The strip has to be a TResultTabBar: CreateResultActions casts tabDataSetList to that type
// without a check to set OnLeftPress.
QTabBar *TfrmSqlQuery::CreateResultTabBar(QWidget *pParent)
{
    return new TResultTabBar(pParent);
}

// Builds the panel hidden and stores its label and buttons in members. CreateResultActions
// connects those buttons and looks the panel up in the info row, so the panel must exist before
// that runs. Its visibility is also a switch: Timer_FetchDataSetTimer reads nothing while it is
// hidden.
QWidget *TfrmSqlQuery::CreateBackgroundFetchPanel(QWidget *pParent)
{
    auto *pPanel = new QWidget(pParent);
    pPanel->setObjectName(QStringLiteral("pnlBackgroundFetch"));
    // Without this a plain child widget does not paint its palette's window colour, and the colour
    // set below would not show.
    pPanel->setAutoFillBackground(true);
    QPalette fetchPalette = pPanel->palette();
    fetchPalette.setColor(QPalette::Window, QColor(255, 153, 160));
    pPanel->setPalette(fetchPalette);
    auto *pLayout = new QHBoxLayout(pPanel);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(2);
    lbBackgroundFetch = new QLabel(QStringLiteral(" 結果セットには続きがあります。"), pPanel);
    lbBackgroundFetch->setObjectName(QStringLiteral("lbBackgroundFetch"));
    btFetchAll = ResultButton(pPanel, "btFetchAll", QStringLiteral("全件読込"), QStringLiteral("残りの行を全て読み込む"));
    btStopBackgroundFetch = ResultButton(
        pPanel, "btStopBackgroundFetch", QStringLiteral("停止"), QStringLiteral("バックグラウンドフェッチを停止"));
    pLayout->addWidget(lbBackgroundFetch);
    pLayout->addWidget(btFetchAll);
    pLayout->addWidget(btStopBackgroundFetch);
    pPanel->hide();
    return pPanel;
}

void TfrmSqlQuery::CreateResultActions()
{
    // Created before the handlers are connected, because the fetch methods use it without a null
    // check.
    m_BackgroundFetch = new TSqlBackgroundFetch(this);
    // Select-all and Ctrl+End read the rest of a result under the
    // connection's reservation, as the background fetch does.
    gridData->SetReadAheadSlice([this](TDataSet &DataSet, int nMilliseconds, std::function<void(bool)> Done) {
        // False tells the grid that no slice was started, either for want of a connection or
        // because StartSlice declined. The slice's first result is dropped; the grid is told only
        // whether more rows remain.
        return m_Connection
            && m_BackgroundFetch->StartSlice(
                *m_Connection, DataSet, nMilliseconds, 0, [Done = std::move(Done)](int, bool bMore) { Done(bMore); });
    });
    CreateSqlMenu();
    connect(Timer_FetchDataSet, &QTimer::timeout, this, [this] { Guarded([this] { Timer_FetchDataSetTimer(); }); });
    connect(btFetchAll, &QToolButton::clicked, this, [this] { Guarded([this] { btFetchAllClick(); }); });
    connect(btStopBackgroundFetch, &QToolButton::clicked, this, [this] { Guarded([this] { btStopBackgroundFetchClick(); }); });

    btApplyUpdates = ResultButton(pnlDataSetInfo, "btApplyUpdates", QStringLiteral("サーバーに編集を反映"), QString());
    btCancelUpdates = ResultButton(pnlDataSetInfo, "btCancelUpdates", QStringLiteral("ローカルの変更を破棄"), QString());
    btApplyUpdates->hide();
    btCancelUpdates->hide();
    // Both buttons go in at the same index, so the one inserted last ends up first. With the panel
    // at 2, nAt is 3: cancel lands at 3, then apply takes 3 and pushes cancel to 4, giving panel,
    // apply, cancel.
    const int nAt = m_pDataSetInfoRow->indexOf(pnlBackgroundFetch) + 1;
    m_pDataSetInfoRow->insertWidget(nAt, btCancelUpdates);
    m_pDataSetInfoRow->insertWidget(nAt, btApplyUpdates);
    connect(btApplyUpdates, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlApplyUpdatesClick(); }); });
    connect(btCancelUpdates, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlCancelUpdatesClick(); }); });

    static_cast<TResultTabBar *>(tabDataSetList)->OnLeftPress
        = [this](bool bChanged) { Guarded([this, bChanged] { tabDataSetListMouseDown(bChanged); }); };
    // A widget already has its new size when its resize event arrives, so the widths are computed
    // from the current width. Returning false lets the strip do its own resize work as well.
    tabDataSetList->installEventFilter(new TEventHook(tabDataSetList, [this](QEvent *pEvent) {
        if (pEvent->type() == QEvent::Resize)
            UpdateResultTabWidths();
        return false;
    }));
    // The release is used rather than the press, so the count is taken after the grid has acted on
    // the key.
    gridData->installEventFilter(new TEventHook(gridData, [this](QEvent *pEvent) {
        if (pEvent->type() == QEvent::KeyRelease)
            Guarded([this] { UpdateDataSetRecordCount(); });
        return false;
    }));
    // Keys the cell editor passes on come here too.
    gridData->OnKeyDown = [this](TCustomGrid *, int &Key, Qt::KeyboardModifiers Shift) {
        // Stays false if gridDataKeyDown throws, so a key whose handling failed is not marked as
        // consumed. A Key of 0 is how the grid learns that nothing is left to do.
        bool bConsumed = false;
        Guarded([&] { bConsumed = gridDataKeyDown(Key, Shift); });
        if (bConsumed)
            Key = 0;
    };
    gridData->OnMouseDown = [this](TCustomGrid *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        Guarded([&] { gridDataMouseDown(Button, X, Y); });
    };
    gridData->OnDblClick = [this](TCustomGrid *, int X, int Y) { Guarded([&] { gridDataDblClick(X, Y); }); };
    gridData->OnEditButtonClick = [this](TKVDBGridCore *) { Guarded([this] { gridDataEditButtonClick(); }); };
    gridData->OnBkColorChoice = [this](TKVDBGridCore *, TDataSet *pDataSet, TField *, TViewTextEventMode, TColor &Color) {
        gridDataBkColorChoice(pDataSet, Color);
    };
    gridData->OnColEnter = [this](TKVDBGridCore *) { Guarded([this] { gridDataColEnter(); }); };
    gridData->OnColExit = [this](TKVDBGridCore *) { gridDataColExit(); };
    gridData->OnTitleClick = [this](TColumn *pColumn) {
        if (!pColumn)
            return;
        // A column without a field still has a field name, which then stands in for the display
        // label.
        TField *pField = pColumn->Field();
        Guarded([&] { gridDataTitleClick(pField ? pField->DisplayLabel() : pColumn->FieldName()); });
    };
}

// ---- Result tabs

void TfrmSqlQuery::UpdateResultTabWidths()
{
    const int nCount = tabDataSetList->count();
    if (nCount == 0)
        return;
    // Logical pixels: Qt applies the screen's scale itself.
    const int nWidth = ResultTabWidth(tabDataSetList->width(), nCount, 1.0);
    // The font and geometry calls below can lead to another resize, which comes back here through
    // the event hook. Stopping at an unchanged width ends that circle and spares needless layouts.
    if (tabDataSetList->property(kTabWidthProperty).toInt() == nWidth)
        return;
    // Set before the font change, because the layout that the change triggers reads the width
    // through tabSizeHint.
    tabDataSetList->setProperty(kTabWidthProperty, nWidth);
    // A changed size hint reaches the tab layout through a font change.
    tabDataSetList->setFont(tabDataSetList->font());
    tabDataSetList->updateGeometry();
    tabDataSetList->update();
}

// Saves the view of the result being left, then switches the data set, then restores the view of
// the one entered. The order matters: the grid holds the old layout and selection only until
// SetDataSet.
void TfrmSqlQuery::tabDataSetListChange(int nIndex)
{
    const int nCount = int(m_DataSetList.size());
    // m_nDataSetIndex is still the tab being left. With two results, -1 or 2 names no result, so
    // there is no view state to save.
    const bool bLeavingValid = m_nDataSetIndex >= 0 && m_nDataSetIndex < nCount;
    if (bLeavingValid && m_DataSet)
        SaveDataSetViewState(*m_DataSetList[m_nDataSetIndex]);
    // Switch takes the fields of the tab being left and returns those of the tab entered. They are
    // put into m_sColorChiceFields only after the data set has changed, and only for a valid
    // index.
    const QString sEntered = m_ssColorChiceFields.Switch(m_nDataSetIndex, m_sColorChiceFields, nIndex, nCount);
    if (nIndex >= 0 && nIndex < nCount) {
        TDataSetData &data = *m_DataSetList[nIndex];
        // The selection consists of bookmarks into the result being left, so it is emptied before
        // the grid gets another data set. It must come after SaveDataSetViewState, which reads it.
        gridData->SetSelectedRows({});
        SetDataSet(data.DataSet.get());
        m_sColorChiceFields = sEntered;
        RestoreDataSetViewState(data);
    }
    m_DataSetTabPress.Reset(GetTickCount64(), QApplication::doubleClickInterval());
}

// Must run while the grid still shows Data's data set, because the values are read from the grid
// and not from the set.
void TfrmSqlQuery::SaveDataSetViewState(TDataSetData &Data)
{
    Data.ColumnLayoutString = gridData->ColumnLayoutString();
    Data.SelectedBookmarks = gridData->SelectedRows();
    Data.nGridLeftCol = gridData->LeftCol();
    Data.bViewStateSaved = true;
}

// A result that has not been left before has no saved state and keeps the view the grid gives it.
// The layout is restored before the left column, since that index counts the columns as the layout
// arranges them.
void TfrmSqlQuery::RestoreDataSetViewState(TDataSetData &Data)
{
    if (!Data.bViewStateSaved)
        return;
    gridData->SetColumnLayoutString(Data.ColumnLayoutString);
    gridData->SetSelectedRows(Data.SelectedBookmarks);
    // A left column that no longer exists is ignored.
    try {
        if (Data.nGridLeftCol < gridData->ColCount())
            gridData->SetLeftCol(Data.nGridLeftCol);
    } catch (const std::exception &) {
    }
    gridData->update();
}

// Two presses on the tab that is already current, close enough together, open the SQL behind the
// result. Press judges the pair from the tick count and the system's double-click interval.
void TfrmSqlQuery::tabDataSetListMouseDown(bool bChanged)
{
    // The change has reset the double press: the press that changed the tab
    // neither ends one nor starts one.
    if (bChanged)
        return;
    if (m_DataSetTabPress.Press(GetTickCount64(), QApplication::doubleClickInterval()))
        ShowDataSetSql();
}

// Shows the statement stored with the result, not the editor's text, which may have been changed
// since the run. Returns null when the current tab has no entry in m_DataSetList.
TfrmShowSql *TfrmSqlQuery::ShowDataSetSql()
{
    const int nIndex = tabDataSetList->currentIndex();
    if (nIndex < 0 || nIndex >= int(m_DataSetList.size()))
        return nullptr;
    auto *pShowSql = new TfrmShowSql(this);
    pShowSql->setWindowTitle(QStringLiteral("SQL : ") + tabDataSetList->tabText(nIndex));
    pShowSql->AddSql(m_DataSetList[nIndex]->Sql);
    pShowSql->show();
    return pShowSql;
}

void TfrmSqlQuery::popmenuDBGridExplainClick()
{
    const int nIndex = tabDataSetList->currentIndex();
    TKqExConnection *pConnection = Connection();
    if (nIndex < 0 || nIndex >= int(m_DataSetList.size()) || !pConnection)
        return;
    // No calling editor: the plan of a shown result has no AI hand-over.
    (new TfrmExplain(this))->ShowEx(pConnection, m_DataSetList[nIndex]->Sql, nullptr);
}

// Changes the fields for the result now shown. The repaint makes the grid ask
// gridDataBkColorChoice for its colours again, and tabDataSetListChange hands the value to Switch
// when the tab is left.
void TfrmSqlQuery::SetColorChoiceFields(const QString &sFields)
{
    m_sColorChiceFields = sFields;
    gridData->update();
}

// ---- Background fetch

void TfrmSqlQuery::StartBackgroundFetch()
{
    // Only an open, bidirectional result with rows still to come is read on by the timer. The
    // record count is refreshed in either case.
    if (m_DataSet && m_DataSet->Active() && !m_DataSet->FetchedAll() && !m_DataSet->UniDirectional()) {
        Timer_FetchDataSet->setInterval(500);
        Timer_FetchDataSet->start();
    }
    UpdateDataSetRecordCount();
}

// The timer and the flag go first so that no new slice follows the one being waited for. With
// m_bFetchAllRunning still set, the completion of a running slice would call FetchAllSlice again.
void TfrmSqlQuery::StopBackgroundFetch()
{
    Timer_FetchDataSet->stop();
    m_bFetchAllRunning = false;
    m_BackgroundFetch->Wait();
}

void TfrmSqlQuery::Timer_FetchDataSetTimer()
{
    // Returns to the normal pace after gridDataKeyDown has stretched the interval to 2000 ms.
    Timer_FetchDataSet->setInterval(500);
    if (!m_DataSet || !m_DataSet->Active() || m_DataSet->FetchedAll()) {
        Timer_FetchDataSet->stop();
        UpdateDataSetRecordCount();
        return;
    }
    // These cases skip the tick but leave the timer running, so reading goes on by itself once the
    // connection is free or the full read has ended.
    if (pnlBackgroundFetch->isHidden() || m_bFetchAllRunning || !m_Connection || m_Connection->IsBusySql())
        return;
    // At most 10 ms of reading a tick; a taken connection skips the tick.
    m_BackgroundFetch->StartSlice(*m_Connection, *m_DataSet, 10, 0, [this](int, bool bMore) {
        if (!bMore)
            Timer_FetchDataSet->stop();
        UpdateDataSetRecordCount();
    });
}

void TfrmSqlQuery::btFetchAllClick()
{
    if (!m_DataSet || !m_DataSet->Active() || m_DataSet->FetchedAll() || !m_Connection || m_bFetchAllRunning)
        return;
    // 0 means no limit. With a limit of 1000, a result that already holds 1000 rows starts no full
    // read.
    const int nMaxRecords = GlobalOption().DBMaxRecords;
    if (nMaxRecords != 0 && (m_DataSet->RecNo() >= nMaxRecords || m_DataSet->RecordCount() >= nMaxRecords))
        return;
    // The target is a total, not a remainder. FetchAllSlice works out what is left from the
    // current record count, so it stays right across retries.
    m_nFetchAllTarget = nMaxRecords;
    m_bFetchAllRunning = true;
    FetchAllSlice();
}

// Runs the full read and calls itself again from the slice's completion while rows remain.
// m_bFetchAllRunning is the stop signal: whoever ends the read clears it, and the next entry or
// completion then starts nothing more.
void TfrmSqlQuery::FetchAllSlice()
{
    if (!m_bFetchAllRunning)
        return;
    TDataSet *pDataSet = m_DataSet;
    auto finish = [this] {
        m_bFetchAllRunning = false;
        lbExecuteStatus->clear();
        UpdateDataSetRecordCount();
    };
    if (!pDataSet || !pDataSet->Active() || !m_Connection) {
        finish();
        return;
    }
    // With a target of 1000 and 400 rows present, nLeft is 600. Without a target it is 0, which
    // StartSlice takes as no row limit. A reached target also gives 0, so it has to finish here,
    // or the slice would read on without a limit.
    const int nLeft = m_nFetchAllTarget > 0 ? m_nFetchAllTarget - pDataSet->RecordCount() : 0;
    if (m_nFetchAllTarget > 0 && nLeft <= 0) {
        finish();
        return;
    }
    const auto progress = [this, pDataSet] {
        lbExecuteStatus->setText(QStringLiteral("SQLフェッチ中(%1レコード)...").arg(pDataSet->RecordCount()));
        UpdateDataSetRecordCount();
    };
    // One read to the end (or the limit): the rows join every few
    // milliseconds while the worker reads on.
    const bool bStarted = m_BackgroundFetch->StartSlice(
        *m_Connection, *pDataSet, 0, nLeft,
        [this, pDataSet, finish, progress](int, bool bMore) {
            progress();
            // A changed m_DataSet means another result is shown by now. The read then ends instead
            // of carrying on for a result the window has left.
            if (bMore && m_bFetchAllRunning && m_DataSet == pDataSet)
                FetchAllSlice();
            else
                finish();
        },
        [progress](int) { progress(); });
    // A slice of the timer or another run holds the connection: try again.
    if (!bStarted)
        QTimer::singleShot(20, this, [this] { Guarded([this] { FetchAllSlice(); }); });
}

// Stop is needed only for the full read, which has no time limit; a timer slice ends by itself
// after about 10 ms. Hiding the panel also keeps a later timer tick from reading.
void TfrmSqlQuery::btStopBackgroundFetchClick()
{
    Timer_FetchDataSet->stop();
    if (m_bFetchAllRunning)
        m_BackgroundFetch->Stop();
    m_bFetchAllRunning = false;
    lbExecuteStatus->clear();
    pnlBackgroundFetch->hide();
}

// ---- Grid events

bool TfrmSqlQuery::gridDataKeyDown(int nKey, Qt::KeyboardModifiers Shift)
{
    // Shift with Enter still counts as Enter; Ctrl, Alt and Meta do not. Returning true means the
    // key is consumed and the grid does not see it.
    const bool bEnter = (nKey == Qt::Key_Return || nKey == Qt::Key_Enter)
        && !(Shift & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    TField *pEnterField = bEnter && m_DataSet && m_DataSet->Active() ? gridData->SelectedField() : nullptr;
    // Enter on a binary cell opens the blob editor instead of the cell editor, so this comes
    // before the toggle at the end.
    if (pEnterField && IsBinaryField(*pEnterField)) {
        ShellServices().MainWindow().ShowBlobEditor(dsTarget.get(), pEnterField->FieldName());
        return true;
    }
    // Background reading waits while the user works in the grid.
    if (Timer_FetchDataSet->isActive()) {
        // Restarting the timer begins a new countdown, so every further key moves the next read
        // another 2 seconds away. The tick itself sets the interval back to 500 ms.
        Timer_FetchDataSet->setInterval(2000);
        Timer_FetchDataSet->start();
    }
    // The flag is cleared before Stop so that the slice's completion finishes the read instead of
    // starting the next slice. Without a full read running, Escape stays with the grid.
    if (nKey == Qt::Key_Escape && m_bFetchAllRunning) {
        m_bFetchAllRunning = false;
        m_BackgroundFetch->Stop();
        return true;
    }
    // Moves to the neighbouring result without wrapping round. On the last of three tabs PageDown
    // gives index 3, which is out of range; the tab stays, but the key is consumed all the same.
    if (Shift.testFlag(Qt::ControlModifier) && (nKey == Qt::Key_PageUp || nKey == Qt::Key_PageDown)) {
        const int nNext = tabDataSetList->currentIndex() + (nKey == Qt::Key_PageDown ? 1 : -1);
        if (nNext >= 0 && nNext < tabDataSetList->count())
            tabDataSetList->setCurrentIndex(nNext);
        return true;
    }
    if (pEnterField) {
        ToggleGridEditing();
        return true;
    }
    return false;
}

// Takes goAlwaysShowEditor as the sign that editing is on, so that option has to stay in step with
// StartEdit and EndEdit.
void TfrmSqlQuery::ToggleGridEditing()
{
    if (gridData->Options() & goAlwaysShowEditor)
        gridData->EndEdit();
    else
        gridData->StartEdit();
}

void TfrmSqlQuery::gridDataMouseDown(Qt::MouseButton Button, int X, int Y)
{
    // The corner where the title row meets the indicator column.
    if (Button != Qt::LeftButton || gridData->FixedCols() == 0 || gridData->FixedRows() == 0)
        return;
    // Cell 0,0 is the corner only because both fixed counts were checked above. Without a title
    // row or an indicator column it would be an ordinary cell or a title.
    if (gridData->MouseCoord(X, Y) == TGridCoord { 0, 0 } && m_DataSet && m_DataSet->Active())
        gridData->SelectAll();
}

// A double click has three meanings. In an error result it moves the editor's caret to the
// reported place, on a title it is passed on as a title click, and on a data cell it switches
// editing on or off.
void TfrmSqlQuery::gridDataDblClick(int X, int Y)
{
    if (!m_DataSet || !m_DataSet->Active())
        return;
    if (m_bStoredProcErrorDataSet) {
        if (m_DataSet->FieldCount() < 2 || m_DataSet->IsEmpty())
            return;
        // Line and column of the error, both 1-based.
        const int nLine = std::clamp(m_DataSet->Fields(0)->AsInteger(), 1, std::max(1, memoSql->LineCount()));
        // The column may lie one past the last character. A line of 10 characters accepts 1 to 11,
        // so a reported 40 becomes 11, and the caret goes to the 0-based column 10. The line is
        // clamped first because its text is needed here.
        const int nCol = std::clamp(m_DataSet->Fields(1)->AsInteger(), 1, int(memoSql->LineText(nLine - 1).size()) + 1);
        memoSql->SetCaret(nLine - 1, nCol - 1);
        // Events already queued are handled before the focus moves, so they cannot take it away
        // from the editor afterwards.
        QCoreApplication::processEvents();
        memoSql->setFocus();
        return;
    }
    // A title's double click is its second title click; column borders
    // have double clicks of their own.
    if (TColumn *pTitle = ResultGridCommands::TitleColumnAt(*gridData, X, Y)) {
        if (gridData->OnTitleClick)
            gridData->OnTitleClick(pTitle);
        return;
    }
    // Only data cells go on from here. Title cells, the indicator column and hits outside the
    // cells do not toggle editing.
    const TGridHit hit = gridData->HitTest(X, Y);
    if (hit.Kind != ghCell || hit.Row < gridData->FixedRows() || hit.Col < gridData->FixedCols())
        return;
    ToggleGridEditing();
}

void TfrmSqlQuery::gridDataEditButtonClick()
{
    TField *pField = gridData->SelectedField();
    if (!pField || !m_DataSet || !m_DataSet->Active())
        return;
    ResultGridCommands::EditButtonClick(*m_DataSet, *pField, [this] { menuEditBlobClick(); });
}

// Picks the buttons for the columns the grid has now, so it must be called again when the columns
// are rebuilt. In a modifiable set a memo or date column gets the ellipsis and an integer column
// cbmAuto. In a read-only set, or for a column without a field, there is no button.
void TfrmSqlQuery::SetColumnButtons(const TDataSet &DataSet)
{
    const bool bModify = DataSet.CanModify();
    TColumns *pColumns = gridData->Columns();
    for (int i = 0; i < pColumns->Count(); ++i) {
        TColumn *pColumn = pColumns->Items(i);
        const TField *pField = pColumn->Field();
        TColumnButtonMode mode = cbmNone;
        if (bModify && pField) {
            switch (pField->DataType()) {
            case ftMemo:
            case ftFmtMemo:
            case ftOraClob:
            case ftWideMemo:
            case ftDate:
            case ftDateTime:
            case ftTimeStamp:
                mode = cbmEllipsis;
                break;
            default:
                mode = IsBinaryField(*pField) ? cbmEllipsis : cbmAuto;
                break;
            }
        }
        pColumn->SetButtonStyle(mode);
    }
}

void TfrmSqlQuery::gridDataBkColorChoice(TDataSet *pDataSet, TColor &Color)
{
    ResultGridCommands::RowColor(*m_SoftDeleteDisabler, m_sColorChiceFields, pDataSet, Color);
}

void TfrmSqlQuery::gridDataColEnter()
{
    const TField *pField = gridData->SelectedField();
    if (pField)
        ShellServices().MainWindow().FollowBlobEditor(dsTarget.get(), pField->FieldName());
    // Only a time cell with milliseconds changes the format here.
    const TFieldType type = pField ? pField->DataType() : ftUnknown;
    // gridDataColExit makes the same call with null when the cell is left, so a format chosen here
    // is not carried along to the next column.
    if (type == ftTime || type == ftDateTime || type == ftTimeStamp)
        ResultGridCommands::CellTimeFormat(pField);
}

void TfrmSqlQuery::gridDataColExit()
{
    ResultGridCommands::CellTimeFormat(nullptr);
}

// The first click only records its time; a second one within the interval inserts the label into
// the SQL text. At an interval of 500 ms, clicks at 1000 and 1300 insert it, while clicks at 1000
// and 1600 do not.
void TfrmSqlQuery::gridDataTitleClick(const QString &sLabel)
{
    const qint64 nNow = GetTickCount64();
    const bool bDouble = nNow - m_nGridDataTitleClick < QApplication::doubleClickInterval();
    m_nGridDataTitleClick = nNow;
    if (!bDouble)
        return;
    memoSql->insert(sLabel);
    // Inserting leaves the caret in front of the new text, so it is moved behind it. From position
    // 7, a label of 5 characters puts it at 12, and the next label follows on.
    memoSql->SetSelection(memoSql->SelStart() + int(sLabel.size()), 0);
    memoSql->setFocus();
}

// ---- Result-set events and cached edits

void TfrmSqlQuery::BindDataSetEvents(TDataSet *pOld, TDataSet *pNew)
{
    // The handlers act on this window's grid, buttons and savepoint frame, so a result that is no
    // longer shown must let go of them. Either pointer may be null, which only unbinds or only
    // binds.
    if (pOld) {
        pOld->SetBeforePost(nullptr);
        pOld->SetBeforeDelete(nullptr);
        pOld->SetAfterPost(nullptr);
        pOld->SetAfterDelete(nullptr);
        pOld->SetOnPostError(nullptr);
        pOld->SetOnDeleteError(nullptr);
        pOld->SetAfterScroll(nullptr);
    }
    if (!pNew)
        return;
    pNew->SetBeforePost([this](TDataSet &DataSet) { queTargetBeforePost(DataSet); });
    pNew->SetBeforeDelete([this](TDataSet &DataSet) { queTargetBeforeDelete(DataSet); });
    pNew->SetAfterPost([this](TDataSet &DataSet) { queTargetAfterPost(DataSet); });
    // A delete ends in the same way as a post: the savepoint frame closes, cached edits show their
    // buttons and the statements are logged.
    pNew->SetAfterDelete([this](TDataSet &DataSet) { queTargetAfterPost(DataSet); });
    pNew->SetOnPostError([this](TDataSet &DataSet) { queTargetEditError(DataSet); });
    pNew->SetOnDeleteError([this](TDataSet &DataSet) { queTargetEditError(DataSet); });
    pNew->SetAfterScroll([this](TDataSet &DataSet) { queTargetAfterScroll(DataSet); });
}

// Does nothing when the option is off, there is no connection or a transaction is already open, so
// callers may call it before any write.
void TfrmSqlQuery::BeginAutoTransaction()
{
    if (!GlobalOption().DBAutoTransaction || !m_Connection || m_Connection->InTransaction())
        return;
    const QString sDatabase = m_Connection->DatabaseName();
    // The transaction is begun through the main window by database name, with no result to test
    // here. The connection itself is therefore asked below whether it worked.
    ShellServices().MainWindow().BeginTrans(sDatabase);
    // A row meant for a transaction is never written without one.
    if (!m_Connection->InTransaction())
        throw EVelqError(QStringLiteral("トランザクションを開始できませんでした - [%1]").arg(sDatabase));
    m_pHost->SetStatusBarText(0, SqlRunText::TransactionBegun.arg(sDatabase));
}

// The rest of the preparation is the same as for a delete and is shared with
// queTargetBeforeDelete.
void TfrmSqlQuery::queTargetBeforePost(TDataSet &DataSet)
{
    m_SoftDeleteDisabler->ResetCache();
    if (!DataSet.CachedUpdates())
        queTargetBeforeDelete(DataSet);
}

// Cached edits stay local, so they need neither a transaction nor a savepoint until
// menuSqlApplyUpdatesClick writes them. For a direct write, the frame begun here is closed by
// queTargetAfterPost or rolled back by queTargetEditError.
void TfrmSqlQuery::queTargetBeforeDelete(TDataSet &DataSet)
{
    if (DataSet.CachedUpdates())
        return;
    BeginAutoTransaction();
    // A failed write must not abort the user's PostgreSQL transaction: the
    // row is written under a savepoint that its failure rolls back to, with
    // nothing else reaching the connection in between.
    m_RowWriteFrame.End();
    // PostgreSQL accepts a savepoint only inside a transaction. Outside of one, a failed statement
    // undoes just itself and needs no frame.
    if (m_Connection && m_Connection->InTransaction() && IsPostgreSql(*m_Connection))
        m_RowWriteFrame.Begin(*m_Connection, NewSavePointName());
}

// Also reached for cached edits and other databases, where no frame was begun, so RollBack has to
// accept an idle frame.
void TfrmSqlQuery::queTargetEditError(TDataSet &)
{
    m_RowWriteFrame.RollBack();
}

void TfrmSqlQuery::queTargetAfterPost(TDataSet &DataSet)
{
    m_RowWriteFrame.End(true);
    if (DataSet.CachedUpdates()) {
        btApplyUpdates->show();
        btCancelUpdates->show();
        m_bUpdateDataCached = true;
        // The tab control is set up only for the first cached edit. Applying or discarding clears
        // m_bUpdateDataCached but not this flag, so later edits do not set it up again.
        if (!m_bUpdateDataCachedShown) {
            m_bUpdateDataCachedShown = true;
            m_pHost->SetupTabControl();
        }
        m_pHost->SetStatusBarText(0,
            QStringLiteral("サーバーへ未反映の編集があります。「編集をサーバーへ反映」ボタンで反映してください"));
    }
    if (m_Connection)
        for (const QString &sSql : m_Connection->TakeGeneratedStatements())
            GlobalLogger().Write(QStringLiteral("SQL: ") + sSql);
}

void TfrmSqlQuery::queTargetAfterScroll(TDataSet &DataSet)
{
    // Loops over the rows (copies, exports) disable the controls first.
    if (DataSet.ControlsDisabled())
        return;
    // The blob editor has to follow a change of row as well as the change of column that
    // gridDataColEnter reports.
    if (const TField *pField = gridData->SelectedField())
        ShellServices().MainWindow().FollowBlobEditor(dsTarget.get(), pField->FieldName());
    UpdateDataSetRecordCount();
}

void TfrmSqlQuery::menuSqlApplyUpdatesClick()
{
    TKqExConnection *pConnection = m_Connection;
    if (!pConnection)
        return;
    // Begun once before the loop, so with the option on the edits of several results are written
    // in one transaction.
    BeginAutoTransaction();
    // Goes through the results of all tabs, not just the visible one, since the two buttons stand
    // for the whole window.
    for (const auto &pData : m_DataSetList)
        if (pData->DataSet && pData->DataSet->Active() && pData->DataSet->UpdatesPending())
            pConnection->ConnectionProvider()->ApplyUpdate(*pData->DataSet);
    for (const QString &sSql : pConnection->TakeGeneratedStatements())
        GlobalLogger().Write(QStringLiteral("SQL: ") + sSql);
    // Reached only when no update threw. After a failure the buttons and the flag stay, so the
    // remaining edits can still be applied or discarded.
    btApplyUpdates->hide();
    btCancelUpdates->hide();
    m_bUpdateDataCached = false;
}

void TfrmSqlQuery::menuSqlCancelUpdatesClick()
{
    for (const auto &pData : m_DataSetList)
        if (pData->DataSet && pData->DataSet->Active() && pData->DataSet->UpdatesPending()) {
            // Discarding also works without a connection: the data set then drops its pending
            // edits by itself.
            if (m_Connection && m_Connection->ConnectionProvider())
                m_Connection->ConnectionProvider()->CancelUpdate(*pData->DataSet);
            else
                pData->DataSet->CancelUpdates();
        }
    btApplyUpdates->hide();
    btCancelUpdates->hide();
    m_bUpdateDataCached = false;
}

void TfrmSqlQuery::TargetClose()
{
    if (m_DataSet && m_DataSet->Active())
        m_DataSet->Close();
}

bool TfrmSqlQuery::FindDialogFind(const QString &sText, bool bDown, bool bFirst)
{
    if (!m_DataSet || !m_DataSet->Active() || sText.isEmpty())
        return false;
    // The grid highlights every place of the searched text.
    txMarker->setText(sText);
    const TField *pSelected = gridData->SelectedField();
    // Passed in as the field to search from, or 0 when none is selected, and read back below as
    // the field of the match.
    int nField = pSelected ? pSelected->Index() : 0;
    bool bFound = false;
    // Keeps the grid from following the search row by row, and queTargetAfterScroll returns early
    // meanwhile. The controls must be enabled again on both ways out, or the grid would stay
    // frozen after an exception.
    m_DataSet->DisableControls();
    try {
        bFound = SearchDataSet(*m_DataSet, sText, bDown, !bFirst, nField);
    } catch (...) {
        m_DataSet->EnableControls();
        throw;
    }
    m_DataSet->EnableControls();
    if (!bFound) {
        AppMessageBox(QStringLiteral("全て検索しました。"), MB_OK);
        return false;
    }
    gridData->SetSelectedField(m_DataSet->Fields(nField));
    gridData->setFocus();
    return true;
}
