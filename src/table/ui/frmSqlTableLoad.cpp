// The table editor's load: the statement on the connection's worker, the
// completion that takes the result set over and prepares its fields, the
// logical-name titles and the cells' text.
#include "table/ui/frmSqlTable.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "editor/SqlBackgroundFetch.h"
#include "settings/KqOption.h"
#include "settings/ui/AppearanceRules.h"
#include "shell/CatalogWait.h"
#include "sql/KqExParameters.h"
#include "table/TableCondition.h"
#include "table/TableGridRules.h"
#include "table/TableQuery.h"
#include "table/ui/TableDialogs.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <climits>

namespace {

// frmSqlTableInfo.cpp has its own copy of this text, so a change of wording has to be made in
// both.
const QString kBusySql = QStringLiteral("SQLを処理中のためこの動作は行えません");
// Thrown by DisplayLabelSetting when there is no open result set whose titles could be set.
const QString kNoData = QStringLiteral("データが取得されていません。データタブを表示して下さい。");
const QString kDiscardCachedEdits = QStringLiteral("サーバーへ未反映の編集があります。破棄してよろしいですか？");
const QString kNoLogicalNames = QStringLiteral(
    "論理名を取得できませんでした。データベースにER図を割り付けるか、Oracle, Db2, PostgreSQL, SQLServer "
    "であればカラムにコメントを登録してください。");
// The placeholder takes the number of rows loaded, not the configured limit.
const QString kLimitHint = QStringLiteral(
    "最初に取得された %1 件のみ表示されます。\r\nこれ以上取得する場合は[データベース(D)] - [オプション(Z)...] - "
    "[データベース]タブ から、結果セット最大行数を指定してください。");
const QString kEditHint = QStringLiteral("テーブルエディタでデータを編集するにはエンターキーを押下してください。");
constexpr TColor kLimitColor = 0x000028FF;
// How often a fetch slice that found the connection taken is tried again.
constexpr int kFetchRetryMs = 20;

// False as well when the connection has no vendor operations, so callers need no null test of
// their own.
bool IsFamily(const TKqExConnection &Connection, TDBVendorFamily Family)
{
    return Connection.VendorOp() && Connection.VendorOp()->VendorFamily() == Family;
}

// Together with IsMemoType and IsBinaryField this decides in FinishLoad which columns get the
// ellipsis button.
bool IsDateType(TFieldType Type)
{
    return Type == ftDate || Type == ftDateTime || Type == ftTimeStamp;
}

bool IsMemoType(TFieldType Type)
{
    return Type == ftMemo || Type == ftFmtMemo || Type == ftOraClob || Type == ftWideMemo;
}

} // namespace

// ---- TableRefresh

void TfrmSqlTable::TableRefresh(bool bAsync)
{
    // Both ways of loading end in OnTableSqlTerminate: the asynchronous one through the
    // completion, the synchronous one by a direct call after the wait. Without a connection the
    // call does nothing.
    if (!m_Connection)
        return;
    if (m_Connection->IsBusySql())
        throw EVelqError(kBusySql);
    // Asked before anything is changed, so a refusal leaves the present rows, and a reading still
    // under way, as they are. The abort exception tells the caller that no load was started.
    if (m_bUpdateDataCached && AppMessageBox(kDiscardCachedEdits, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        throw EVelqAbort();
    // The previous load's reading ends before its result set can be
    // replaced (and freed); its end is not told.
    ++m_nLoad;
    // The number was raised first, so the completion of the old reading finds a mismatch and skips
    // FinishLoad. That is also why m_bBusy has to be cleared by hand on the next line.
    m_Fetch->Wait();
    m_bBusy = false;

    TTableQuery Query = SetupTableQuery(*m_Connection, m_sFullTableName, m_bIsTableObject, *m_TableCondition,
        *m_SortKeys, m_nMaxRecords, WaitTableProbe);
    m_sSql = Query.sSql;
    if (Query.Parameters)
        m_Parameters = std::shared_ptr<TKqExParameters>(std::move(Query.Parameters));
    SetupFormCaption();

    // Holds until RestoreAfterLoad; gridFieldDblClick waits on this flag for the end of the
    // statement.
    m_bNoClose = true;
    // -1 stands for "no position to return to"; OnTableSqlTerminate moves the cursor for numbers
    // above 0.
    m_nTableRefresh_RecNo = -1;
    if (m_DataSet && m_DataSet->Active()) {
        Status(QStringLiteral("現在のレコードNoを保存しています"));
        m_nTableRefresh_RecNo = m_DataSet->RecNo();
    }
    Status(QStringLiteral("テーブルを開く準備をしています"));
    // Undone by RestoreAfterLoad, which must therefore run on each way out of the load, failures
    // included.
    SetLoadControlsEnabled(false);
    // Provisional: SetupEditMode sets it again from the connection once the rows are there.
    gridData->SetReadOnly(false);
    gridData->SetUsingZeroDate(GlobalOption().MySQLUsingZeroDate && IsFamily(*m_Connection, dvfMySQL));

    Status(QStringLiteral("テーブルデータを開いています"));
    m_bTableRefreshBusy = true;
    // The session's statement timeout travels with the statement, inside its
    // reservation.
    TKqStatementFrame Frame;
    // The timeout statement is added for PostgreSQL over the internal provider; in other cases the
    // frame stays empty.
    const TKqConnectionProvider *pProvider = m_Connection->ConnectionProvider();
    if (pProvider && pProvider->Kind() == cpkInternal && IsFamily(*m_Connection, dvfPostgreSQL))
        Frame.ssBefore << TDBVendorOp_PostgreSQL::StatementTimeoutSql(GlobalOption().SqlTimeout);
    m_bCachedUpdates = GlobalOption().RSCachedUpdates;
    // The second increase in this call: from 5 the number goes to 6 at the top and to 7 here. The
    // completion captures 7, so a later load makes this one stale just by counting on.
    const quint64 nLoad = ++m_nLoad;

    if (bAsync) {
        // The window may be gone when the completion comes; the parameters
        // live as long as the worker needs them.
        auto completion = [self = QPointer<TfrmSqlTable>(this), nLoad, keep = m_Parameters](TKqExConnection &Conn,
                              std::int32_t Rows, const QString &sError, std::unique_ptr<TDataSet> DataSet,
                              quint32 nMs, quint32 nMsAll) {
            // self is tested first, since m_nLoad belongs to a window that may be gone. The result
            // set of a stale load is freed with the completion's own parameter.
            if (self && self->m_nLoad == nLoad)
                GuardHandler([&] { self->OnTableSqlTerminate(Conn, Rows, sError, std::move(DataSet), nMs, nMsAll); });
        };
        m_Connection->CreateResultSetAsync(
            m_sSql, m_Parameters.get(), completion, true, true, m_bCachedUpdates, Frame, m_nMaxRecords);
        // The controls stay disabled on return; the completion enables them again.
        return;
    }

    const quint32 nStart = GetTickCount();
    // Shared with the job's closure, so the job has a valid place for its result even if the wait
    // is left early by an exception.
    auto Result = std::make_shared<std::unique_ptr<TDataSet>>();
    try {
        TKqExConnection &connection = *m_Connection;
        WaitForCatalogWork(connection,
            [Result, &connection, Frame, sSql = m_sSql, Params = m_Parameters, bCached = m_bCachedUpdates,
                nMax = m_nMaxRecords] {
                connection.RunFramed(Frame, [&] {
                    *Result = connection.CreateResultSet(sSql, Params.get(), true, true, bCached, nMax);
                });
            });
    } catch (...) {
        // Here a failure arrives as an exception and OnTableSqlTerminate is not reached, so the
        // window is released before the caller sees the error. The asynchronous way hands its
        // error text to the completion instead.
        RestoreAfterLoad();
        throw;
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 0x20, that is 32 ms.
    const quint32 nElapsed = GetTickCount() - nStart;
    OnTableSqlTerminate(*m_Connection, 0, QString(), std::move(*Result), nElapsed, nElapsed);
}

void TfrmSqlTable::SetLoadControlsEnabled(bool bEnabled)
{
    menuTable->setEnabled(bEnabled);
    pnlToolbar->setEnabled(bEnabled);
}

// Takes back the busy state set by TableRefresh, on success as well as on failure. m_bBusy is left
// alone: it belongs to the reading of the remaining rows, which starts later.
void TfrmSqlTable::RestoreAfterLoad()
{
    if (m_Connection)
        m_Connection->SetOnSqlTerminate({});
    m_bNoClose = false;
    m_bTableRefreshBusy = false;
    SetLoadControlsEnabled(true);
}

// ---- Completion

void TfrmSqlTable::OnTableSqlTerminate(TKqExConnection &, std::int32_t, const QString &sErrorMessage,
    std::unique_ptr<TDataSet> DataSet, quint32, quint32)
{
    // Steps 1 to 4 run whatever came: nothing below may leave the window
    // looking busy.
    RestoreAfterLoad();
    // Filter state and widths are noted before the new set is attached, because from then on the
    // grid's columns belong to the new one. The old set stays alive for the comparison below, as
    // m_DataSet is replaced further down.
    TDataSet *pPrevious = dsTarget->DataSet();
    m_bHadPrevious = pPrevious != nullptr;
    m_bPreviousFiltered = pPrevious && pPrevious->Filtered();
    m_PreviousWidths.clear();
    if (pPrevious)
        for (int i = 0; i < gridData->Columns()->Count(); ++i) {
            TColumn *pColumn = gridData->Columns()->Items(i);
            // Widths are kept for visible columns only; hidden ones have no entry in the map.
            if (pColumn->Visible())
                m_PreviousWidths.insert(pColumn->FieldName(), pColumn->Width());
        }
    dsTarget->SetDataSet(DataSet.get());
    m_SoftDeleteDisabler->ResetCache();
    if (DataSet)
        FilterNewDataSet(*DataSet);
    ckUseFilter->setEnabled(true);
    pageMain->setEnabled(true);

    if (!sErrorMessage.isEmpty()) {
        AppMessageBox(sErrorMessage, MB_OK | MB_ICONWARNING);
        // With a condition set, its dialog is opened so that it can be corrected. The zero timer
        // lets this handler return first, and with the window as context the call is dropped if
        // the window is destroyed before.
        if (m_TableCondition->Count() > 0 || !m_TableCondition->Where().isEmpty())
            QTimer::singleShot(0, this, [this] { GuardHandler([this] { menuTableConditionClick(); }); });
        return;
    }
    // A cancelled statement brings neither rows nor an error.
    if (!DataSet)
        return;

    const TKqOption &option = GlobalOption();
    Status(QStringLiteral("列幅を適用しています"));
    // The old flags are carried over by position, and only if both sets have the same number of
    // fields; otherwise the new set keeps its own visibility.
    if (m_bHadPrevious) {
        // The grid keeps widths by display position: the columns shown come
        // back first (step 18's visibility, done here), then their widths.
        if (pPrevious->FieldCount() == DataSet->FieldCount())
            for (int i = 0; i < DataSet->FieldCount(); ++i)
                DataSet->Fields(i)->SetVisible(pPrevious->Fields(i)->Visible());
        for (int i = 0; i < gridData->Columns()->Count(); ++i) {
            TColumn *pColumn = gridData->Columns()->Items(i);
            // Widths are matched by field name, so a column that is new in this result keeps the
            // width it came with.
            const auto it = m_PreviousWidths.constFind(pColumn->FieldName());
            if (pColumn->Visible() && it != m_PreviousWidths.constEnd())
                pColumn->SetWidth(*it);
        }
    } else if (option.DBAutoDefaultColWidth) {
        gridData->AdjustWidth(INT_MAX, 500);
    } else {
        ApplyDataSetColWidth(*DataSet, option);
    }
    if (ckCommentToLabel->isChecked()) {
        Status(QStringLiteral("カラムの論理名を設定しています。"));
        DisplayLabelSetting();
    }
    // Happens before InstallDataSetHandlers, so this move does not run DataSetAfterScroll.
    if (m_nTableRefresh_RecNo > 0) {
        try {
            DataSet->SetRecNo(m_nTableRefresh_RecNo);
        } catch (const std::exception &e) {
            // Only the position is lost.
            GlobalLogger().WriteDebug(QString::fromUtf8(e.what()));
        }
    }
    // The old set is put aside rather than freed, and lives until FinishLoad drops it.
    m_PreviousDataSet = std::move(m_DataSet);
    m_DataSet = std::move(DataSet);
    InstallDataSetHandlers(*m_DataSet);
    if (!m_bPreviousFiltered)
        gridData->InvalidateGrid();

    Status(QStringLiteral("全データ読み込み中"));
    // Silences the scroll handler while rows are still being added; FinishLoad clears it.
    m_bBusy = true;
    // When all rows are here already, or the set can only be read forward, there is nothing to
    // read in the background and the load ends at once.
    if (m_DataSet->FetchedAll() || m_DataSet->UniDirectional()) {
        FinishLoad();
        return;
    }
    FetchRemainingRows(m_nLoad);
}

// Starts the background reading, or tries again every 20 ms while the connection is taken. The
// load number goes along through each retry.
void TfrmSqlTable::FetchRemainingRows(quint64 nLoad)
{
    // Ends the chain of retries when a newer load has begun or the result set is gone in the
    // meantime.
    if (m_nLoad != nLoad || !m_DataSet)
        return;
    // The rest of the rows is read on a worker and joins as it comes: the
    // window paints and takes input meanwhile.
    const bool bStarted = m_Fetch->StartSlice(*m_Connection, *m_DataSet, 0, 0,
        [this, nLoad](int, bool) {
            // Checked again at the end of the reading, since TableRefresh may have raised the
            // number while the worker was running.
            if (m_nLoad == nLoad)
                GuardHandler([this] { FinishLoad(); });
        },
        [this](int) { UpdateDataSetRecordCount(); });
    if (!bStarted)
        QTimer::singleShot(kFetchRetryMs, this, [this, nLoad] { FetchRemainingRows(nLoad); });
}

// Connects the set's events to the window's methods. The lambdas hold the bare window pointer,
// which fits because the window owns the set through m_DataSet.
void TfrmSqlTable::InstallDataSetHandlers(TDataSet &DataSet)
{
    DataSet.SetBeforeInsert([this](TDataSet &D) { DataSetBeforeInsert(D); });
    DataSet.SetBeforeEdit([this](TDataSet &D) { DataSetBeforeEdit(D); });
    DataSet.SetAfterInsert([this](TDataSet &D) { DataSetAfterInsert(D); });
    DataSet.SetAfterClose([this](TDataSet &D) { DataSetAfterClose(D); });
    DataSet.SetBeforePost([this](TDataSet &D) { DataSetBeforePost(D); });
    DataSet.SetAfterPost([this](TDataSet &D) { DataSetAfterPost(D); });
    DataSet.SetBeforeDelete([this](TDataSet &D) { DataSetBeforeDelete(D); });
    DataSet.SetAfterDelete([this](TDataSet &D) { DataSetAfterDelete(D); });
    // Rows that join in the background can move the cursor too; while m_bBusy is set such moves
    // are not passed on.
    DataSet.SetAfterScroll([this](TDataSet &D) {
        if (!m_bBusy)
            DataSetAfterScroll(D);
    });
    DataSet.SetOnPostError([this](TDataSet &D) { DataSetPostError(D); });
    DataSet.SetOnDeleteError([this](TDataSet &D) { DataSetDeleteError(D); });
    DataSet.SetOnFilterRecord([this](const TDataSet &D) { return DataSetFilterRecord(D); });
}

// Last stage of a load, run when the rows are complete: it brings back the filter, sets the edit
// mode, reads the catalog's columns and derives the fields' flags from them. SetupRequiredFields
// needs m_ColumnList, so it has to follow that read.
void TfrmSqlTable::FinishLoad()
{
    m_bBusy = false;
    if (!m_DataSet)
        return;
    TDataSet &DataSet = *m_DataSet;
    // The cursor's position after the rows joined is the one the user had.
    Status(QStringLiteral("レコード数を数えています"));
    // Taken before the filter is switched on; SetupRecordCountLabel compares this number with the
    // row limit.
    m_nDataSetRecordCount = DataSet.RecordCount();

    Status(QStringLiteral("フィルターを適用しています"));
    // The new result takes over the filter state of the previous one. If the filter fails, the
    // user is told and the load goes on without it.
    if (m_bPreviousFiltered) {
        try {
            DataSet.SetFiltered(true);
        } catch (const std::exception &e) {
            AppMessageBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONWARNING);
        }
    }
    SetupEditMode(DataSet);

    // Step 14: the table's columns as the catalog knows them.
    try {
        TKqExConnection &connection = *m_Connection;
        const QString sTable = m_sFullTableName;
        m_ColumnList = CatalogRead<std::unique_ptr<TColumnList>>([&connection, sTable] {
            // Here the plain list steps in only when the detailed one throws; an empty detailed
            // list is accepted.
            try {
                return connection.CreateTableColumnDetailList(sTable);
            } catch (const std::exception &) {
                return connection.CreateTableColumnList(sTable);
            }
        });
    } catch (const EVelqAbort &) {
        // An aborted read still completes the load: with an empty list the loop below does
        // nothing, and m_ColumnList is not null for the code that follows.
        m_ColumnList = std::make_unique<TColumnList>();
    }
    Status(QStringLiteral("Not Null情報の更新をしています"));
    const bool bReadOnly = m_Connection->IsReadOnly();
    for (qsizetype i = 0; i < m_ColumnList->Count(); ++i) {
        const std::shared_ptr<TColumnInfo> pColumn = m_ColumnList->GetColumnInfo(i);
        // The catalog may list columns that the result does not contain; FindField gives null for
        // them.
        if (TField *pField = DataSet.FindField(pColumn->Name())) {
            if (!bReadOnly)
                pField->SetReadOnly(false);
            // Has to come after the line that clears the flag, or virtual columns would become
            // editable.
            if (pColumn->IsVirtualColumn())
                pField->SetReadOnly(true);
        }
    }

    for (int i = 0; i < gridData->Columns()->Count(); ++i) {
        TColumn *pColumn = gridData->Columns()->Items(i);
        TField *pField = pColumn->Field();
        // A grid column without a field behind it has no type to choose a button by.
        if (!pField)
            continue;
        // On a read-only connection every field shown is locked, whatever its type, and no column
        // offers an editor button.
        if (bReadOnly) {
            pColumn->SetButtonStyle(cbmNone);
            pField->SetReadOnly(true);
        } else if (IsBinaryField(*pField) || IsMemoType(pField->DataType()) || IsDateType(pField->DataType())) {
            pColumn->SetButtonStyle(cbmEllipsis);
        } else {
            pColumn->SetButtonStyle(cbmAuto);
        }
    }

    // Nothing refers to the old set any more: widths, visibility and filter state have been taken
    // over.
    m_PreviousDataSet.reset();

    SetupRequiredFields(DataSet);

    Status(QStringLiteral("レコード数を表示しています"));
    // The row count is a display matter, so an error in it is logged and does not undo a finished
    // load.
    try {
        SetupRecordCountLabel();
        UpdateDataSetRecordCount();
    } catch (const std::exception &e) {
        GlobalLogger().WriteDebug(QString::fromUtf8(e.what()));
    }
    // Step 6 set the logical names already while the box is checked.
    if (!ckCommentToLabel->isChecked())
        DisplayLabelSetting();
    Status(kEditHint);
    m_PreviousWidths.clear();
}

// Derives grid and controls from the connection's read-only state alone. Both states are set
// explicitly, so a window that reloads after the state has changed comes out right.
void TfrmSqlTable::SetupEditMode(TDataSet &)
{
    const bool bReadOnly = m_Connection->IsReadOnly();
    Status(bReadOnly ? QStringLiteral("テーブルデータを読み取り専用モードに設定しています")
                     : QStringLiteral("テーブルデータを通常モードに設定しています"));
    gridData->SetReadOnly(bReadOnly);
    for (QAction *pAction : { menuTableInport, menuTableCreateTestData, menuTableEditComment, menuEditPasteRecord })
        pAction->setEnabled(!bReadOnly);
    for (QToolButton *pButton : { btImport, btTableCreateTestData, btCut, btCopy, btPaste, btEditComment })
        pButton->setEnabled(!bReadOnly);
}

// Relaxes the fields which the server can fill by itself: the Required flag is taken off the
// field, and its name is handed to the grid's own list of required fields instead.
void TfrmSqlTable::SetupRequiredFields(TDataSet &DataSet)
{
    const bool bOracle = IsFamily(*m_Connection, dvfOracle);
    if (IsFamily(*m_Connection, dvfSQLServer)) {
        // The server fills row versions itself.
        try {
            const std::unique_ptr<TColumnList> details = m_Connection->CreateTableColumnDetailList(m_sFullTableName);
            for (qsizetype i = 0; i < details->Count(); ++i) {
                const std::shared_ptr<TColumnInfo> pColumn = details->GetColumnInfo(i);
                // The type is compared as a whole and in upper case, so "timestamp" is found but a
                // type name with anything added to it is not.
                const QString sType = pColumn->DataType().toUpper();
                if (sType == QLatin1String("TIMESTAMP") || sType == QLatin1String("ROWVERSION"))
                    if (TField *pField = DataSet.FindField(pColumn->Name()))
                        pField->SetRequired(false);
            }
        } catch (const std::exception &e) {
            GlobalLogger().WriteDebug(QString::fromUtf8(e.what()));
        }
    }

    // Cleared first because the list is refilled below; entries of an earlier load would otherwise
    // pile up.
    gridData->DefaultExpressions().clear();
    QStringList ssRequired;
    // An object whose type is not known yet has an empty m_sObjectType and is handled as a table.
    const bool bView = m_sObjectType == QLatin1String("VIEW") || m_sObjectType == QLatin1String("SEQUENCE");
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField *pField = DataSet.Fields(i);
        if (bOracle && pField->FieldName() == QLatin1String("ROWID"))
            continue;
        try {
            if (bView) {
                // For views and sequences no default is looked up: each required field is relaxed
                // and noted for the grid.
                if (pField->Required()) {
                    ssRequired << pField->FieldName();
                    pField->SetRequired(false);
                }
                continue;
            }
            const std::shared_ptr<TColumnInfo> pColumn = m_ColumnList->GetColumnInfo(pField->FieldName());
            if (pColumn->DefalutValue().isEmpty())
                continue;
            // Stored as name=default: a column STATUS with the default 0 gives STATUS=0. A field
            // without a default was skipped just above and keeps its Required flag.
            gridData->DefaultExpressions() << pField->FieldName() + u'=' + pColumn->DefalutValue();
            if (pField->Required()) {
                ssRequired << pField->FieldName();
                pField->SetRequired(false);
            }
        } catch (const std::exception &) {
            // A field the column list does not know keeps its flags.
        }
    }
    gridData->SetRequiredFields(ssRequired.join(u','));
}

void TfrmSqlTable::SetupRecordCountLabel()
{
    QPalette palette = lbRecordCount->palette();
    // A limit of 0 means no limit. With 1000 set, 1000 loaded rows bring up the warning colour and
    // the button for a full reload, while 999 do not.
    if (m_nMaxRecords != 0 && m_nDataSetRecordCount >= m_nMaxRecords) {
        palette.setColor(QPalette::WindowText, ColorToQColor(kLimitColor));
        lbRecordCount->setToolTip(kLimitHint.arg(m_nDataSetRecordCount));
        btReloadUnlimited->show();
    } else {
        // The palette was copied from the label and may still hold the warning colour of an
        // earlier load, so the normal colour is taken from the toolbar.
        palette.setColor(QPalette::WindowText, pnlToolbar->palette().color(QPalette::WindowText));
        lbRecordCount->setToolTip(QString());
        btReloadUnlimited->hide();
    }
    lbRecordCount->setPalette(palette);
}

// ---- Titles and text

void TfrmSqlTable::DisplayLabelSetting()
{
    // Takes the set from dsTarget, not m_DataSet: OnTableSqlTerminate calls this when the new set
    // is attached but m_DataSet still holds the old one.
    TDataSet *pDataSet = dsTarget->DataSet();
    if (!pDataSet || !pDataSet->Active())
        throw EVelqError(kNoData);
    // With the box unchecked the custom titles are taken away again, and no catalog read is
    // needed.
    if (!ckCommentToLabel->isChecked()) {
        lbLTableName->clear();
        for (int i = 0; i < pDataSet->FieldCount(); ++i)
            pDataSet->Fields(i)->SetDisplayLabel(QString());
        return;
    }
    QString sSchema;
    QString sName;
    m_Connection->SepalateFullObjectName(m_sFullTableName, sSchema, sName);
    TKqExConnection &connection = *m_Connection;
    const QString sTable = m_sFullTableName;
    m_sLTableName = CatalogRead<QString>([&connection, sSchema, sTable] {
        return connection.CreateTableLNameList(sSchema, cmLNameAndComment)->Get(sTable);
    });
    lbLTableName->setText(QStringLiteral("テーブル論理名 : %1").arg(m_sLTableName));
    // Dropped before the read, so that captions of an earlier call do not remain if the read
    // throws.
    m_dicCaptions.reset();
    m_dicCaptions = CatalogRead<std::unique_ptr<TCommentDictionary>>(
        [&connection, sTable] { return connection.CreateTableColumnLName(sTable, cmLNameAndComment); });
    // Without any logical names the user is told, and the titles stay as they are.
    if (m_dicCaptions->Count() == 0) {
        AppMessageBox(kNoLogicalNames, MB_OK);
        return;
    }
    for (int i = 0; i < pDataSet->FieldCount(); ++i) {
        TField *pField = pDataSet->Fields(i);
        pField->SetDisplayLabel(m_dicCaptions->Get(pField->FieldName()));
    }
}

void TfrmSqlTable::OnFieldGetText(TField &Field, QString &sText, TViewTextEventMode Mode) const
{
    // A copy asks for whole values whatever the window shows.
    const TViewTextEventMode View = Mode == vtemAll ? vtemAll : m_ViewTextEventMode;
    // The text follows the grid's current settings for binary, numeric, date and boolean values,
    // so the same field can read differently once they change.
    sText = FieldValueToText(Field, View, gridData->BinaryExpressionMode(), gridData->BinaryEncoding(),
        gridData->NumericScale(), gridData->UsingZeroDate(), gridData->BooleanStyle());
    // Zero filling is a MySQL column attribute and needs the catalog's column list, which is
    // missing until a first load has reached FinishLoad. Empty text stays empty instead of turning
    // into a row of zeros.
    if (sText.isEmpty() || !m_ColumnList || !m_Connection || !IsFamily(*m_Connection, dvfMySQL))
        return;
    const qsizetype nColumn = m_ColumnList->ColumnList().IndexOf(Field.FieldName());
    // A result field that is not a column of the table has no declared type to take a width from.
    if (nColumn < 0)
        return;
    // A width of 0 means that the type asks for no filling. With a width of 5, for example, 42
    // becomes 00042.
    if (const int nWidth = ZeroFillWidth(m_ColumnList->GetColumnInfo(nColumn)->DataType()))
        sText = ZeroFillText(sText, nWidth);
}
