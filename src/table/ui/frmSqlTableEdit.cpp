// The table editor's row editing: what the window does around each row the
// grid inserts, edits, posts or deletes, the cached-edit commands and the
// navigator.
#include "table/ui/frmSqlTable.h"

#include "core/AppMessageBox.h"
#include "core/DataLink.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SavePointName.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "settings/KqOption.h"
#include "shell/frmSqlEx.h"
#include "table/PostValuePreparation.h"
#include "table/TableGridRules.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kTransactionHint = QStringLiteral(
    "編集が終わったらコミット操作を行ってください。(メニューより [データベース] - [トランザクションのコミット])");
const QString kTransactionBegun = QStringLiteral("トランザクションを開始しました - [%1]");
const QString kUnappliedEdits
    = QStringLiteral("サーバーへ未反映の編集があります。「編集をサーバーへ反映」ボタンで反映してください");
const QString kDiscardCachedEdits = QStringLiteral("サーバーへ未反映の編集があります。破棄してよろしいですか？");
const QString kDeleteQuestion = QStringLiteral("データを削除しますか");

// False also when the connection has no vendor operations yet, so callers need no null test of
// their own.
bool IsFamily(const TKqExConnection &Connection, TDBVendorFamily Family)
{
    return Connection.VendorOp() && Connection.VendorOp()->VendorFamily() == Family;
}

// PostgreSQL and the products whose operations derive from it (Redshift).
bool IsPostgreSqlOps(const TKqExConnection &Connection)
{
    // A cast of a null pointer gives null, so a connection without operations counts as not
    // PostgreSQL. The cast accepts derived classes, which a comparison of family values would not.
    return dynamic_cast<TDBVendorOp_PostgreSQL *>(Connection.VendorOp()) != nullptr;
}

void SetStatus(const QString &sText)
{
    ShellServices().MainWindow().SetStatusBarText(0, sText);
}

TfrmSqlEx *MainForm()
{
    // Null when the main window is not a TfrmSqlEx, so each caller tests the result before using
    // it.
    return qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
}

QString ErrorText(const std::exception &e)
{
    // EVelqError carries its text as a QString; other exceptions offer just what(), whose bytes
    // are read as UTF-8.
    const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
    return pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
}

// Follows the state of the window's result set for the navigator.
class TNavigatorLink : public TDataLink
{
public:
    // All three notifications lead to the same callback. It is told nothing about which one fired,
    // so it has to read the whole state again.
    explicit TNavigatorLink(std::function<void()> fnChanged)
        : m_fnChanged(std::move(fnChanged))
    {
    }

protected:
    void ActiveChanged() override { m_fnChanged(); }
    void EditingChanged() override { m_fnChanged(); }
    void DataSetChanged() override { m_fnChanged(); }

private:
    std::function<void()> m_fnChanged;
};

} // namespace

// ---- The navigator

void TfrmSqlTable::CreateNavigator(QWidget *pParent)
{
    DBNavigator1 = new QWidget(pParent);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto *pLayout = new QHBoxLayout(DBNavigator1);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    // Builds one button and wires its click. The handler is copied into the connection because the
    // std::function passed in is gone by the time of the first click.
    const auto button = [this, pLayout](const char *pName, const QString &sText, const QString &sHint,
                            const std::function<void()> &fnClick) {
        QToolButton *pButton = NewToolButton(DBNavigator1, pName, sText, sHint);
        pButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        pLayout->addWidget(pButton);
        connect(pButton, &QToolButton::clicked, this, [fnClick] { GuardHandler(fnClick); });
        return pButton;
    };
    nbEdit = button("nbEdit", QStringLiteral("▲"), QStringLiteral("編集"), [this] {
        if (m_DataSet && m_DataSet->Active())
            m_DataSet->Edit();
    });
    nbPost = button("nbPost", QStringLiteral("✓"), QStringLiteral("確定"), [this] {
        if (m_DataSet && m_DataSet->Active())
            m_DataSet->Post();
    });
    nbRefresh = button("nbRefresh", QStringLiteral("↻"), QStringLiteral("最新表示"), [this] { TableRefresh(true); });
    // EditCancel runs even when there is no active result set to cancel.
    nbCancel = button("nbCancel", QStringLiteral("✗"), QStringLiteral("取消"), [this] {
        if (m_DataSet && m_DataSet->Active())
            m_DataSet->Cancel();
        EditCancel();
    });
    nbDelete = button("nbDelete", QStringLiteral("−"), QStringLiteral("削除"), [this] { NavigatorDelete(); });
    nbInsert = button("nbInsert", QStringLiteral("+"), QStringLiteral("挿入"), [this] {
        if (m_DataSet && m_DataSet->Active())
            m_DataSet->Insert();
    });
    // The link lives as long as the navigator.
    auto link = std::make_shared<TNavigatorLink>([this] { UpdateNavigator(); });
    link->SetDataSource(dsTarget);
    // Once this function returns, the copy captured here is what keeps the link alive; dropping
    // the capture would destroy it at once and the buttons would stop following the data. On
    // destruction the link is detached first, so no later notification reaches the deleted
    // buttons.
    connect(DBNavigator1, &QObject::destroyed, this, [link] { link->SetDataSource(nullptr); });
    UpdateNavigator();
}

// Works out every button from the current state, so it can be called at any time and in any order.
// On an empty, writable table that is being browsed, Edit and Insert are enabled while Delete,
// Post and Cancel are not. Once a row is being edited, Edit goes off, Post and Cancel come on, and
// Insert stays available.
void TfrmSqlTable::UpdateNavigator()
{
    TDataSet *pDataSet = dsTarget ? dsTarget->DataSet() : nullptr;
    const bool bActive = pDataSet && pDataSet->Active();
    const bool bWritable = bActive && pDataSet->CanModify() && !gridData->ReadOnly();
    const bool bEditing = bActive && (pDataSet->State() == dsEdit || pDataSet->State() == dsInsert);
    nbEdit->setEnabled(bWritable && !bEditing);
    nbInsert->setEnabled(bWritable);
    // bWritable implies a non-null data set, so the short circuit also protects the IsEmpty call.
    nbDelete->setEnabled(bWritable && !pDataSet->IsEmpty());
    nbPost->setEnabled(bEditing);
    nbCancel->setEnabled(bEditing);
    // Needs a connection but no open result set, unlike the other buttons.
    nbRefresh->setEnabled(m_Connection != nullptr);
}

void TfrmSqlTable::NavigatorDelete()
{
    TDataSet *pDataSet = m_DataSet.get();
    if (!pDataSet || !pDataSet->Active())
        return;
    if (AppMessageBox(kDeleteQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The bookmarks are collected before the first delete, so the loop does not depend on how the
    // grid's selection changes while rows disappear.
    const QList<QByteArray> lstRows = gridData->SelectedRows();
    // Moving to each bookmark scrolls the data set; with the controls disabled DataSetAfterScroll
    // returns early instead of updating the BLOB editor and the count for every row.
    pDataSet->DisableControls();
    try {
        // Without a selection the current row is the one deleted.
        if (lstRows.isEmpty()) {
            pDataSet->Delete();
        } else {
            for (const QByteArray &Bookmark : lstRows) {
                pDataSet->GotoBookmark(Bookmark);
                pDataSet->Delete();
            }
        }
    } catch (...) {
        // The loop stops at the first row that fails. If the second of three selected rows fails,
        // the third is not tried and the first is not restored here. Controls must be enabled
        // again on this path too, or the grid would stay frozen.
        pDataSet->EnableControls();
        gridData->ClearSelection();
        throw;
    }
    pDataSet->EnableControls();
    gridData->ClearSelection();
}

// ---- Data-set events

void TfrmSqlTable::DataSetBeforeInsert(TDataSet &)
{
    ConfirmProductionDatabase();
}

void TfrmSqlTable::DataSetBeforeEdit(TDataSet &)
{
    ConfirmProductionDatabase();
    // The hint also appears before any transaction exists when the automatic option is on, because
    // the coming post will open one.
    if (m_Connection && (m_Connection->InTransaction() || GlobalOption().DBAutoTransaction))
        SetStatus(kTransactionHint);
}

// Does nothing if the option is off or a transaction is already open, so one transaction spans
// many row edits. It must run before SetSavePoint, which looks for an open transaction.
void TfrmSqlTable::AutoTransaction()
{
    if (!m_Connection || !GlobalOption().DBAutoTransaction || m_Connection->InTransaction())
        return;
    const QString sDatabase = m_Connection->DatabaseName();
    // The main window starts the transaction by database name and returns nothing checked here, so
    // the connection itself is asked afterwards whether it really began.
    ShellServices().MainWindow().BeginTrans(sDatabase);
    // A row meant for a transaction is never written outside one.
    if (!m_Connection->InTransaction())
        throw EVelqError(QStringLiteral("トランザクションを開始できませんでした - [%1]").arg(sDatabase));
    SetStatus(kTransactionBegun.arg(sDatabase));
}

// In PostgreSQL a failed statement makes the whole transaction refuse further work until a
// rollback. A savepoint before each row lets one bad row be undone while the earlier edits
// survive. Any frame left from a previous row is ended first. Cached edits write nothing at this
// moment and need none.
void TfrmSqlTable::SetSavePoint()
{
    m_RowWriteFrame.End();
    m_sPostgreSQL_SavePointName.clear();
    if (m_bCachedUpdates || !m_Connection || !m_Connection->InTransaction() || !IsPostgreSqlOps(*m_Connection))
        return;
    const QString sName = NewSavePointName();
    m_RowWriteFrame.Begin(*m_Connection, sName);
    // Recorded after Begin has returned, so a failing Begin leaves the name empty.
    m_sPostgreSQL_SavePointName = sName;
}

void TfrmSqlTable::DataSetBeforePost(TDataSet &DataSet)
{
    // The money scale needs no setting here: the driver reads it from the
    // connection it writes through, so two windows never share one.
    ConfirmProductionDatabase();
    m_SoftDeleteDisabler->ResetCache();
    // Cached edits stay in memory at post time; btApplyUpdatesClick opens the transaction for them
    // later.
    if (!m_bCachedUpdates)
        AutoTransaction();
    SetSavePoint();
    // Value preparation needs the column list and applies to the window's own result set; other
    // data sets have their transaction and savepoint by now and go on unchanged.
    if (&DataSet != m_DataSet.get() || !m_ColumnList)
        return;
    try {
        TPostValueOptions options;
        // Oracle treats an empty string as NULL, and MySQL generates the next number when zero is
        // written to an auto-increment column, so each flag is tied to its family.
        options.bEmptyTextIsNull = IsFamily(*m_Connection, dvfOracle);
        options.bAutoIncrementZero = IsFamily(*m_Connection, dvfMySQL);
        options.bFillSpace = GlobalOption().TableFillSpace;
        options.bTextSteps = !m_bBusy;
        PreparePostValues(DataSet, *m_ColumnList, options);
    } catch (...) {
        // Nothing was written: the connection is free again.
        m_RowWriteFrame.End();
        // Passed on so that the post does not go ahead with half-prepared values.
        throw;
    }
}

void TfrmSqlTable::DataSetPostError(TDataSet &)
{
    // The name stays: the next post or delete replaces it.
    m_RowWriteFrame.RollBack();
}

void TfrmSqlTable::DataSetDeleteError(TDataSet &)
{
    m_RowWriteFrame.RollBack();
}

void TfrmSqlTable::DataSetAfterPost(TDataSet &DataSet)
{
    // The frame is closed before the reload below, so a failing re-read cannot roll back the row
    // just written.
    m_RowWriteFrame.End();
    if (&DataSet == m_DataSet.get()) {
        // ReloadAfterPost sets m_bBusy, so a post that happens during its refresh neither recounts
        // nor starts a second reload.
        if (!m_bBusy) {
            UpdateDataSetRecordCount();
            if (GlobalOption().TablePostOnReload)
                ReloadAfterPost(DataSet);
        }
        m_sPostgreSQL_SavePointName.clear();
        if (m_bCachedUpdates)
            ShowUpdateDataCached();
    }
    LogGeneratedStatements();
}

// Tries the refresh twice: the first failure just beeps, the second shows a warning. EVelqAbort
// passes straight through both attempts. The caller has checked that m_bBusy is false, so the
// guard can reset it to false on every exit.
void TfrmSqlTable::ReloadAfterPost(TDataSet &DataSet)
{
    m_bBusy = true;
    const auto done = qScopeGuard([this] { m_bBusy = false; });
    try {
        DataSet.Refresh();
        return;
    } catch (const EVelqAbort &) {
        throw;
    } catch (const std::exception &) {
        QApplication::beep();
    }
    try {
        DataSet.Refresh();
    } catch (const EVelqAbort &) {
        throw;
    } catch (const std::exception &e) {
        // The row is written: the re-read's failure is told as such, never
        // as the post's, which would invite posting it again.
        AppMessageBox(ErrorText(e), MB_OK | MB_ICONWARNING);
    }
}

// Same order as before a post: confirmation, transaction, savepoint. An exception from any of them
// stops the delete before a row is touched.
void TfrmSqlTable::DataSetBeforeDelete(TDataSet &)
{
    ConfirmProductionDatabase();
    if (!m_bCachedUpdates)
        AutoTransaction();
    SetSavePoint();
}

void TfrmSqlTable::DataSetAfterDelete(TDataSet &DataSet)
{
    m_RowWriteFrame.End();
    if (&DataSet == m_DataSet.get()) {
        UpdateDataSetRecordCount();
        m_sPostgreSQL_SavePointName.clear();
        if (m_bCachedUpdates)
            ShowUpdateDataCached();
    }
    gridData->setFocus();
    LogGeneratedStatements();
}

void TfrmSqlTable::DataSetAfterInsert(TDataSet &)
{
    LogGeneratedStatements();
}

void TfrmSqlTable::DataSetAfterScroll(TDataSet &DataSet)
{
    // Loops over the rows (copies, deletes of the selection) disable the
    // controls first.
    if (DataSet.ControlsDisabled())
        return;
    // The field is null when no column is selected; the record count is still refreshed then.
    if (const TField *pField = gridData->SelectedField())
        ShellServices().MainWindow().FollowBlobEditor(dsTarget, pField->FieldName());
    UpdateDataSetRecordCount();
}

void TfrmSqlTable::DataSetAfterClose(TDataSet &DataSet)
{
    // Closes that the window makes itself under m_bNoClose, and those during destruction, must not
    // close the window again.
    if (&DataSet != m_DataSet.get() || m_bNoClose || m_bDestroying)
        return;
    // Closed from outside (the connection going): the window follows, once
    // the caller has finished with the result set.
    QTimer::singleShot(0, this, [this] {
        // With the window as the timer's context, the call is dropped if the window is destroyed
        // first. Inside an MDI area the surrounding frame is closed; a free window closes itself.
        if (auto *pSub = qobject_cast<QWidget *>(parentWidget()); pSub && pSub->inherits("QMdiSubWindow"))
            pSub->close();
        else
            close();
    });
}

void TfrmSqlTable::LogGeneratedStatements()
{
    if (!m_Connection)
        return;
    for (const QString &sSql : m_Connection->TakeGeneratedStatements())
        GlobalLogger().Write(QStringLiteral("SQL: ") + sSql);
}

// ---- Cached edits

void TfrmSqlTable::ShowUpdateDataCached()
{
    btApplyUpdates->show();
    btCancelUpdates->show();
    // The main window's tabs are set up again just for the first unapplied edit; later ones merely
    // repeat the status text. EndUpdateDataCached clears the flag, so the next edit counts as a
    // first one again.
    if (!m_bUpdateDataCached) {
        m_bUpdateDataCached = true;
        if (TfrmSqlEx *pMain = MainForm())
            pMain->SetupTabControl();
    }
    SetStatus(kUnappliedEdits);
}

void TfrmSqlTable::EndUpdateDataCached()
{
    btApplyUpdates->hide();
    btCancelUpdates->hide();
    m_bUpdateDataCached = false;
    if (TfrmSqlEx *pMain = MainForm())
        pMain->SetupTabControl();
}

void TfrmSqlTable::btApplyUpdatesClick()
{
    if (!m_DataSet || !m_DataSet->Active() || !m_Connection)
        return;
    // The posts skipped this while the edits were cached, so the transaction has to be opened
    // before they are sent.
    AutoTransaction();
    m_Connection->ConnectionProvider()->ApplyUpdate(*m_DataSet);
    LogGeneratedStatements();
    // Not reached when applying throws: the buttons and the flag stay, and the user can apply
    // again or discard.
    EndUpdateDataCached();
}

void TfrmSqlTable::btCancelUpdatesClick()
{
    if (AppMessageBox(kDiscardCachedEdits, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    if (m_DataSet && m_DataSet->Active()) {
        // Without a provider the data set discards its own edits. The window's cached state ends
        // below even if the result set is already closed.
        if (m_Connection && m_Connection->ConnectionProvider())
            m_Connection->ConnectionProvider()->CancelUpdate(*m_DataSet);
        else
            m_DataSet->CancelUpdates();
    }
    EndUpdateDataCached();
}
