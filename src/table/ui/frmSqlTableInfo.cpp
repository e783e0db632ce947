// The table editor's information tabs: columns, indexes (which also choose
// the grid's key columns), constraints, foreign keys both ways, triggers,
// product properties and source, with their reloads, double-clicks, cell
// colours, Ctrl+C and the hint of cut texts.
#include "table/ui/frmSqlTable.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "shell/CatalogWait.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/InfoTabRows.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/HintWindow.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace InfoTabRows;

namespace {

// Also the text for a window that has no connection at all: CheckInfoReload throws it in both
// cases.
const QString kBusySql = QStringLiteral("SQLを処理中のためこの動作は行えません");
// DrawInfoCell paints runs marked rcAlternate in the first colour and runs marked rcProperty in
// the second; other runs take the grid's palette text colour.
constexpr TColor kAlternateColor = 0x008F877F;
constexpr TColor kPropertyColor = 0x006BA135;

// Hands the mouse moves over a grid's cells to the window.
class TGridHover : public QObject
{
public:
    // The parent owns the filter. SetupInfoGrid passes the grid itself, so the filter and the grid
    // pointer held in its callback go away together with the grid.
    TGridHover(QObject *pParent, std::function<void(const QPoint &)> fnMove)
        : QObject(pParent)
        , m_fnMove(std::move(fnMove))
    {
    }

protected:
    // A mouse that leaves is reported as the point (-1, -1), which gridInfoMouseMove reads as
    // "over no cell" and answers by taking the hint down.
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override
    {
        if (pEvent->type() == QEvent::MouseMove)
            m_fnMove(static_cast<QMouseEvent *>(pEvent)->position().toPoint());
        else if (pEvent->type() == QEvent::Leave)
            m_fnMove(QPoint(-1, -1));
        // The base class answers false, so the grid still gets the event; returning true would cut
        // it off from its own mouse handling.
        return QObject::eventFilter(pWatched, pEvent);
    }

private:
    std::function<void(const QPoint &)> m_fnMove;
};

// Writes the rows below the title row and right of the fixed column: value [r][c] lands in cell (c
// + 1, r + 1). Values beyond the grid's last column are dropped, so the column count set by
// SetupInfoGrid decides what is shown.
void FillGrid(TStringGrid &Grid, const TRows &Rows)
{
    // Shrinking first drops every cell of an earlier filling.
    Grid.SetRowCount(1);
    // At least two rows, so one body row stays under the titles: 3 rows of data give 4 grid rows,
    // no data gives max(2, 1) = 2. That leaves a blank row which the draw and double-click
    // handlers have to cope with.
    Grid.SetRowCount(std::max<qsizetype>(2, Rows.size() + 1));
    for (qsizetype nRow = 0; nRow < Rows.size(); ++nRow)
        for (qsizetype nCol = 0; nCol < Rows[nRow].size() && nCol + 1 < Grid.ColCount(); ++nCol)
            Grid.SetCells(int(nCol + 1), int(nRow + 1), Rows[nRow][nCol]);
}

// Null when the main window is missing or is of another class, so the caller has to test the
// result.
TfrmSqlEx *MainForm()
{
    return qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
}

// The pointer form of dynamic_cast gives null for a foreign exception instead of throwing; what()
// is then read as UTF-8.
QString ErrorText(const std::exception &e)
{
    const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
    return pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
}

} // namespace

// ---- Grids

void TfrmSqlTable::SetupInfoGrid(TStringGrid &Grid, const QStringList &ssTitles)
{
    // Column 0 is the narrow fixed one, so title i stands in column i + 1: a list that starts with
    // "No" has it in column 1 and its third title in column 3. The column numbers written out in
    // the handlers below count this way.
    Grid.SetColCount(int(ssTitles.size()) + 1);
    Grid.SetRowCount(2);
    Grid.SetFixedCols(1);
    Grid.SetFixedRows(1);
    Grid.SetColWidths(0, 12);
    Grid.SetOptions(Grid.Options() | goRangeSelect | goColSizing);
    for (qsizetype i = 0; i < ssTitles.size(); ++i)
        Grid.SetCells(int(i + 1), 0, ssTitles[i]);
    // Without tracking, Qt sends mouse moves only while a button is held, and the hint has to
    // follow a plain hover.
    Grid.viewport()->setMouseTracking(true);
    // The filter sits on the viewport because that is the widget which receives the mouse over the
    // cells; the positions it passes on are therefore viewport coordinates, as gridInfoMouseMove
    // expects.
    Grid.viewport()->installEventFilter(
        new TGridHover(&Grid, [this, pGrid = &Grid](const QPoint &Pos) { gridInfoMouseMove(*pGrid, Pos); }));
    // The modifier test looks at Ctrl alone, so Ctrl+Shift+C copies as well. Key comes by
    // reference and is zeroed after the copy, which leaves the caller no key to act on.
    Grid.OnKeyDown = [this, pGrid = &Grid](TCustomGrid *, int &Key, Qt::KeyboardModifiers Shift) {
        if (Key == Qt::Key_C && (Shift & Qt::ControlModifier)) {
            CopyStringGridSelection(*pGrid);
            Key = 0;
        }
    };
}

// Needs the sheets, their layouts and the grids to exist already: it puts a bar with the reload
// button and notes on top of each information sheet, then sets up titles and handlers.
void TfrmSqlTable::CreateInfoTabs()
{
    const auto note = [this](TSheet Sheet, const QStringList &ssTexts) {
        QWidget *pSheet = m_Sheets[size_t(Sheet)];
        // The cast is unchecked, so each sheet given to this helper must have been built with a
        // QVBoxLayout.
        auto *pLayout = static_cast<QVBoxLayout *>(pSheet->layout());
        auto *pBar = new QWidget(pSheet);
        auto *pBarLayout = new QHBoxLayout(pBar);
        pBarLayout->setContentsMargins(2, 2, 2, 2);
        QToolButton *pReload = NewToolButton(pBar, "btInfoReload", QStringLiteral("再読込"), QStringLiteral("再読込"));
        ShellServices().MainWindow().LoadPicture(pReload, QStringLiteral("Common"), QStringLiteral("reload"));
        // The button shares the pop-up menu's handler, which reloads the current sheet; since the
        // button lies on its own sheet, that is the right one. A reload throws while SQL is
        // running, hence the guard around the slot.
        connect(pReload, &QToolButton::clicked, this, [this] { GuardHandler([this] { popmenuInfoReloadClick(); }); });
        pBarLayout->addWidget(pReload);
        auto *pTexts = new QVBoxLayout;
        for (const QString &sText : ssTexts)
            pTexts->addWidget(new QLabel(sText, pBar));
        pBarLayout->addLayout(pTexts, 1);
        // Index 0 puts the bar above the grid or editor that the layout already holds.
        pLayout->insertWidget(0, pBar);
    };
    note(shField, { QStringLiteral("行をダブルクリックするとデータシートの該当カラムに移動します。") });
    note(shIndex, {});
    note(shConstraints,
        { QStringLiteral("主キー制約・ユニーク制約・チェック制約が表示されます。"),
            QStringLiteral("NOT NULL制約については「カラム」タブを、外部キー制約については「外部キー」・「外部キー(PK側)」タブを参照してください。") });
    note(shFk, { QStringLiteral("行をダブルクリックすると参照先テーブルを開きます。") });
    note(shFkPk, { QStringLiteral("行をダブルクリックすると参照元テーブルを開きます。") });
    note(shTrigger, {});
    note(shExtendProperty, { QStringLiteral("表示される内容はRDBMSごとに異なります。") });
    note(shSource,
        { QStringLiteral("生成されたソースは元のソースとは完全に一致しない場合があります。"),
            QStringLiteral("データベースの種類やバージョン・オブジェクトの種類によってはソースを表示出来ない事があります。") });

    // The order of the titles is relied on elsewhere: DrawInfoCell and gridFieldDblClick take the
    // physical name from column 3, and DrawInfoCell takes the required flag from column 5. Moving
    // a title means changing those numbers too.
    SetupInfoGrid(*gridField, { QStringLiteral("No"), QStringLiteral("論理名"), QStringLiteral("物理名"),
                                  QStringLiteral("データ型"), QStringLiteral("必須"), QStringLiteral("デフォルト"),
                                  QStringLiteral("コメント") });
    // DrawInfoCell reads the column list from column 3 and the primary key flag from column 4.
    SetupInfoGrid(*gridIndex, { QStringLiteral("No"), QStringLiteral("インデックス名"), QStringLiteral("カラムリスト"),
                                  QStringLiteral("主キー"), QStringLiteral("ユニーク"), QStringLiteral("オプション") });
    SetupInfoGrid(*gridConstraints,
        { QStringLiteral("No"), QStringLiteral("制約名"), QStringLiteral("種類"), QStringLiteral("制約定義") });
    // In this grid and in gridFkPk, column 4 is the table at the other end of the key. That shared
    // position lets one gridFkDblClick serve both.
    SetupInfoGrid(*gridFk, { QStringLiteral("No"), QStringLiteral("外部キー名"), QStringLiteral("カラムリスト"),
                               QStringLiteral("参照先テーブル名"), QStringLiteral("参照先カラム名"),
                               QStringLiteral("ON DELETE"), QStringLiteral("ON UPDATE") });
    SetupInfoGrid(*gridFkPk, { QStringLiteral("No"), QStringLiteral("外部キー名"), QStringLiteral("カラムリスト"),
                                 QStringLiteral("参照元テーブル名"), QStringLiteral("参照元カラム名"),
                                 QStringLiteral("ON DELETE"), QStringLiteral("ON UPDATE") });
    SetupInfoGrid(*gridTrigger, { QStringLiteral("No"), QStringLiteral("トリガー名"), QStringLiteral("イベント"),
                                    QStringLiteral("タイミング"), QStringLiteral("条件") });
    SetupInfoGrid(*gridExtendProperty, { QStringLiteral("No"), QStringLiteral("プロパティ名"), QStringLiteral("プロパティ値") });

    // These grids have coloured rows or text pieces; the others keep the grid's own drawing. The
    // handler's parameter hides the loop variable, and its cast holds because the handler is
    // installed on TStringGrid objects here.
    for (TStringGrid *pGrid : { gridField, gridIndex, gridConstraints })
        pGrid->OnDrawCell = [this](TCustomGrid *pGrid, int nCol, int nRow, const QRect &Rect, TGridDrawState State) {
            DrawInfoCell(*static_cast<TStringGrid *>(pGrid), nCol, nRow, Rect, State & gdSelected);
        };
    gridField->OnDblClick = [this](TCustomGrid *, int, int) { GuardHandler([this] { gridFieldDblClick(); }); };
    // The row comes from the mouse position, not from the current row, so a double-click on the
    // titles yields row 0 and is ignored by gridFkDblClick.
    for (TStringGrid *pGrid : { gridFk, gridFkPk })
        pGrid->OnDblClick = [this, pGrid](TCustomGrid *, int X, int Y) {
            GuardHandler([&] { gridFkDblClick(*pGrid, pGrid->MouseCoord(X, Y).Y); });
        };
    connect(popmenuInfo, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { popmenuInfoPopup(); }); });
}

// ---- Reloads

void TfrmSqlTable::ReloadInformationTab(TSheet Sheet)
{
    // Errors are treated differently behind this switch: the index and constraint reloads log a
    // failed read and keep their rows, the others let it reach the caller.
    switch (Sheet) {
    case shField:
        ReloadFieldInfo();
        break;
    case shIndex:
        ReloadIndexInfo();
        break;
    case shConstraints:
        ReloadConstraintsInfo();
        break;
    case shFk:
        ReloadFkInfo();
        break;
    case shFkPk:
        ReloadFkPkInfo();
        break;
    case shTrigger:
        ReloadTriggerInfo();
        break;
    case shExtendProperty:
        ReloadExtendPropertyInfo();
        break;
    case shSource:
        ReloadSource();
        break;
    // The data sheet is loaded by TableRefresh, and shCount is the number of sheets rather than a
    // sheet. With no default branch, a compiler that warns about unhandled enumerators will point
    // out a new one.
    case shData:
    case shCount:
        break;
    }
}

// Each reload goes through this before it dereferences m_Connection or starts catalog work, so a
// refusal leaves the grids as they were.
void TfrmSqlTable::CheckInfoReload() const
{
    if (!m_Connection)
        throw EVelqError(kBusySql);
    if (m_Connection->IsBusySql())
        throw EVelqError(kBusySql);
}

// Collects keys, columns, logical names and comments in one catalog job, and touches the grids
// after the wait has ended. The key list it stores also decides which rows DrawInfoCell colours.
void TfrmSqlTable::ReloadFieldInfo()
{
    CheckInfoReload();
    TKqExConnection &connection = *m_Connection;
    // The job gets copies such as this one, so it does not read the window's members while it
    // runs.
    const QString sTable = m_sFullTableName;
    struct TRead
    {
        QString sKeys;
        std::unique_ptr<TColumnList> Columns;
        std::unique_ptr<TCommentDictionary> LNames;
        std::unique_ptr<TCommentDictionary> Comments;
    };
    // The job's closure shares ownership of the results. They stay valid for it even if the wait
    // is left by an exception and this method's locals are gone.
    auto read = std::make_shared<TRead>();
    WaitForCatalogWork(connection, [read, &connection, sTable] {
        // Comes before the reads, which might otherwise be answered from the column cache instead
        // of the catalog.
        connection.ClearTableColumnCache();
        try {
            // A failed key lookup counts as "no primary key" and does not stop the tab from
            // showing its columns.
            read->sKeys = connection.GetTablePrimaryKey(sTable);
        } catch (const std::exception &) {
            read->sKeys.clear();
        }
        try {
            read->Columns = connection.CreateTableColumnDetailList(sTable);
        } catch (const std::exception &) {
            read->Columns.reset();
        }
        // The plain list steps in both when the detailed one threw and when it came back empty. An
        // exception from the plain list is not caught in the job.
        if (!read->Columns || read->Columns->Count() == 0)
            read->Columns = connection.CreateTableColumnList(sTable);
        read->LNames = connection.CreateTableColumnLName(sTable, cmLNameAndComment);
        read->Comments = connection.CreateTableColumnComment(sTable, cmLNameAndComment, false);
    });
    // Set ahead of FillGrid, so the new rows are drawn with the new keys. The grid's key fields
    // are replaced even when the list is empty, including any that ReloadIndexInfo had chosen.
    m_sPrimaryKeys = read->sKeys;
    gridData->SetKeyFields(m_sPrimaryKeys);
    // m_DataSet is null as long as no data has been loaded, so FieldRows receives a pointer that
    // may be null.
    FillGrid(*gridField, FieldRows(*read->Columns, read->LNames.get(), read->Comments.get(), m_DataSet.get()));
}

// Besides showing the indexes, this can change the key fields by which the data grid works.
// FillGrid runs after a successful read, so a failure leaves the old rows standing.
void TfrmSqlTable::ReloadIndexInfo()
{
    CheckInfoReload();
    TKqExConnection &connection = *m_Connection;
    const QString sTable = m_sFullTableName;
    auto indexes = std::make_shared<std::unique_ptr<TIndexList>>();
    try {
        WaitForCatalogWork(connection, [indexes, &connection, sTable] {
            connection.ClearTableListCache();
            *indexes = connection.CreateIndexList(sTable);
        });
        FillGrid(*gridIndex, IndexRows(**indexes));
        // Only here: a table without primary key gets its unique key for
        // editing once this tab has been shown.
        const QString sKeys = KeyColumnsOf(**indexes);
        // An empty result keeps the key fields set before. m_sPrimaryKeys stays untouched either
        // way, so the column tab goes on colouring by the list that ReloadFieldInfo stored.
        if (!sKeys.isEmpty())
            gridData->SetKeyFields(sKeys);
    } catch (const EVelqAbort &) {
        // Caught ahead of the general handler, so that an aborted wait reaches the caller instead
        // of ending up in the log as an error.
        throw;
    } catch (const std::exception &e) {
        // The grid keeps what it has.
        GlobalLogger().WriteError(ErrorText(e));
    }
}

// Works like ReloadIndexInfo: the grid is refilled once the read has succeeded, an abort is passed
// on, and any other standard exception is logged while the old rows remain.
void TfrmSqlTable::ReloadConstraintsInfo()
{
    CheckInfoReload();
    if (!gridConstraints)
        return;
    TKqExConnection &connection = *m_Connection;
    const QString sTable = m_sFullTableName;
    auto constraints = std::make_shared<std::unique_ptr<TConstraintList>>();
    try {
        WaitForCatalogWork(
            connection, [constraints, &connection, sTable] { *constraints = connection.CreateConstraintList(sTable); });
        FillGrid(*gridConstraints, ConstraintRows(**constraints));
    } catch (const EVelqAbort &) {
        throw;
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(ErrorText(e));
    }
}

void TfrmSqlTable::ReloadFkInfo()
{
    ReloadFkGrid(*gridFk, false);
}

void TfrmSqlTable::ReloadFkPkInfo()
{
    ReloadFkGrid(*gridFkPk, true);
}

// Serves both foreign key tabs. Nothing is caught here, so unlike the index and constraint tabs a
// failed read goes to the caller; the grid is unchanged then, because it is filled last.
void TfrmSqlTable::ReloadFkGrid(TStringGrid &Grid, bool bReferencedSide)
{
    CheckInfoReload();
    TKqExConnection &connection = *m_Connection;
    const QString sTable = m_sFullTableName;
    const std::unique_ptr<TFKList> keys = CatalogRead<std::unique_ptr<TFKList>>([&connection, sTable, bReferencedSide] {
        connection.ClearTableListCache();
        // The position of the table name chooses the side: first argument for the keys that refer
        // to this table, second for the table's own keys.
        return bReferencedSide ? connection.CreateFkList(sTable, QString()) : connection.CreateFkList(QString(), sTable);
    });
    FillGrid(Grid, FkRows(*keys, m_sFullTableName, bReferencedSide, [&connection](const QString &sSchema, const QString &sName) {
        return connection.SafedFullObjectName(sSchema, sName);
    }));
}

void TfrmSqlTable::ReloadTriggerInfo()
{
    CheckInfoReload();
    if (!gridTrigger)
        return;
    TKqExConnection &connection = *m_Connection;
    const QString sTable = m_sFullTableName;
    const std::unique_ptr<TTriggerList> triggers = CatalogRead<std::unique_ptr<TTriggerList>>(
        [&connection, sTable] { return connection.CreateTriggerList(sTable); });
    QString sSchema;
    QString sName;
    // TriggerRows takes the table's schema on its own, and a callback that builds a trigger's
    // qualified name by the connection's rules.
    connection.SepalateFullObjectName(m_sFullTableName, sSchema, sName);
    FillGrid(*gridTrigger, TriggerRows(*triggers, sSchema, [&connection](const QString &sOwner, const QString &sTrigger) {
        return connection.SafedFullObjectName(sOwner, sTrigger);
    }));
}

void TfrmSqlTable::ReloadExtendPropertyInfo()
{
    CheckInfoReload();
    TKqExConnection &connection = *m_Connection;
    const QString sTable = m_sFullTableName;
    // Can still be empty at this point; ReloadSource fills it in once it has found the type out.
    const QString sType = m_sObjectType;
    const QStringList ssLines = CatalogRead<QStringList>(
        [&connection, sTable, sType] { return connection.CreateExtendProperty(sTable, sType); });
    FillGrid(*gridExtendProperty, ExtendPropertyRows(ssLines));
}

// Finds the object's type along with its source. A known type is used directly; otherwise the
// schema's table list is asked, and if the object is not listed there, a few types are tried in
// turn.
void TfrmSqlTable::ReloadSource()
{
    CheckInfoReload();
    ShellServices().FormAppearance().ApplyEditor(memoSource);
    TKqExConnection &connection = *m_Connection;
    const QString sTable = m_sFullTableName;
    // An empty sType means that nothing was found; an empty sSource with a type set is still a
    // valid result and empties the editor.
    struct TFound
    {
        QString sType;
        QString sSource;
    };
    const QString sKnownType = m_sObjectType;
    const TFound found = CatalogRead<TFound>([&connection, sTable, sKnownType] {
        if (!sKnownType.isEmpty())
            return TFound { sKnownType, connection.GetSource(sTable, sKnownType, QString()) };
        QString sSchema;
        QString sName;
        connection.SepalateFullObjectName(sTable, sSchema, sName);
        const std::unique_ptr<TTableList> tables = connection.CreateTableList(sSchema, true, true);
        if (const std::shared_ptr<TTableInfo> pInfo = tables->GetTableInfo(sTable)) {
            const QString sType = pInfo->ObjectType();
            return TFound { sType, connection.GetSource(sTable, sType, QString()) };
        }
        // The first type that yields a non-empty source wins, so the order matters: "TABLE" comes
        // last and is reached after the three others gave nothing. A type that throws leaves
        // sSource empty and counts as a miss.
        for (const char *pType : { "VIEW", "MATERIALIZED VIEW", "SYNONYM", "TABLE" }) {
            const QString sType = QLatin1String(pType);
            QString sSource;
            try {
                sSource = connection.GetSource(sTable, sType, QString());
            } catch (const std::exception &) {
                // Not of this type: the next one.
            }
            if (!sSource.isEmpty())
                return TFound { sType, sSource };
        }
        return TFound {};
    });
    // Nothing found: the editor keeps its text and the type stays unknown, so the next reload
    // searches again.
    if (found.sType.isEmpty())
        return;
    // Remembering the type saves the next reload the search. SetupRequiredFields also reads it to
    // treat views and sequences apart from tables.
    m_sObjectType = found.sType;
    memoSource->setText(found.sSource);
}

// ---- Pop-up and double-clicks

void TfrmSqlTable::popmenuInfoPopup()
{
    // currentIndex is -1 when there are no tabs. On the data sheet the item keeps the text it had.
    const int nAt = pageMain->currentIndex();
    if (pageMain->currentWidget() != m_Sheets[shData] && nAt >= 0)
        popmenuInfoReload->setText(QStringLiteral("%1の再読み込み(&R)").arg(pageMain->tabText(nAt)));
}

void TfrmSqlTable::popmenuInfoReloadClick()
{
    QWidget *pCurrent = pageMain->currentWidget();
    // The sheet is found by its widget, not by the tab's index, so the result does not depend on
    // the tabs being in the order of TSheet.
    for (int i = 0; i < shCount; ++i) {
        if (m_Sheets[size_t(i)] != pCurrent)
            continue;
        if (i == shData)
            TableRefresh(true);
        else
            ReloadInformationTab(TSheet(i));
        return;
    }
}

// Jumps to the clicked column in the data sheet, loading the data first if there is none yet.
void TfrmSqlTable::gridFieldDblClick()
{
    if (!m_DataSet) {
        // Events are handled while waiting, so the window can be destroyed inside the loop. After
        // that no member may be touched, which is why self is tested before m_bNoClose and
        // m_DataSet.
        const QPointer<TfrmSqlTable> self(this);
        // Returns as soon as the statement is started. TableRefresh has set m_bNoClose by then,
        // and RestoreAfterLoad clears it at the start of the completion, which ends the loop
        // below.
        TableRefresh(true);
        // The wait ends with the load, or when the window goes meanwhile.
        while (self && m_bNoClose)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // A failed or cancelled load also ends the wait, but leaves m_DataSet null.
        if (!self || !m_DataSet)
            return;
    }
    const int nRow = gridField->Row();
    if (nRow < 1)
        return;
    const QString sName = gridField->Cells(3, nRow);
    TField *pField = m_DataSet->FieldByName(sName);
    gridData->SetSelectedField(pField);
    pageMain->setCurrentWidget(m_Sheets[shData]);
}

void TfrmSqlTable::gridFkDblClick(TStringGrid &Grid, int nRow)
{
    if (nRow < 1 || !m_Connection)
        return;
    // Column 4 names the table at the other end of the key in both grids. The blank row of a table
    // without foreign keys has no name there and is ignored.
    const QString sTable = Grid.Cells(4, nRow).trimmed();
    if (sTable.isEmpty())
        return;
    if (TfrmSqlEx *pMain = MainForm())
        pMain->OpenTable(m_Connection, sTable);
}

// ---- Drawing, keys and the hint

void TfrmSqlTable::DrawInfoCell(TStringGrid &Grid, int nCol, int nRow, const QRect &Rect, bool bSelected)
{
    // Titles, the fixed column and selected cells keep the look the grid gave them.
    if (nRow < 1 || nCol < 1 || bSelected)
        return;
    QPainter &painter = *Grid.Canvas();
    const QColor text = Grid.palette().color(QPalette::Text);
    QColor back;
    TColorRuns runs;
    if (&Grid == gridField) {
        const QString sName = QStringLiteral(",") + Grid.Cells(3, nRow) + u',';
        // The commas on both sides make this a match of whole names: with the keys ORDER_ID,NO the
        // column ID is looked up as ",ID," and not found in ",ORDER_ID,NO,". The test for an empty
        // name is needed because a blank row gives ",,", which would match an empty key list.
        if ((u',' + m_sPrimaryKeys + u',').contains(sName, Qt::CaseInsensitive) && !Grid.Cells(3, nRow).isEmpty())
            back = ColorToQColor(gridData->ColorKey());
        else if (Grid.Cells(5, nRow).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0)
            back = ColorToQColor(gridData->ColorNotNull());
    } else if (&Grid == gridIndex) {
        // The test does not look at nCol, so the whole row is coloured; the split into runs
        // applies to the column list alone.
        if (Grid.Cells(4, nRow).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0)
            back = ColorToQColor(gridData->ColorKey());
        if (nCol == 3)
            runs = IndexColumnRuns(Grid.Cells(3, nRow));
    } else {
        const QString sType = Grid.Cells(2, nRow).trimmed();
        const bool bCheck = sType.compare(QLatin1String("CHECK"), Qt::CaseInsensitive) == 0;
        if (sType.compare(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive) == 0)
            back = ColorToQColor(gridData->ColorKey());
        else if (bCheck)
            back = ColorToQColor(gridData->ColorNotNull());
        if (nCol == 4 && !bCheck)
            runs = CommaListRuns(Grid.Cells(4, nRow));
    }
    // Neither a back colour nor runs: what the grid has drawn stays.
    if (!back.isValid() && runs.isEmpty())
        return;
    // The cell is painted anew over the grid's own text.
    painter.fillRect(Rect, back.isValid() ? back : Grid.palette().color(QPalette::Base));
    const QRect textRect = Rect.adjusted(2, 0, -2, 0);
    if (runs.isEmpty()) {
        painter.setPen(text);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, Grid.Cells(nCol, nRow));
        return;
    }
    // Each run starts where the previous one ended: in a cell whose left edge is 0, runs 30 and 8
    // pixels wide start at 2 and 32, and a third at 40. Each rectangle reaches to the cell's right
    // margin, so long text is cut there.
    int x = textRect.left();
    for (const TColorRun &run : runs) {
        painter.setPen(run.Color == rcAlternate  ? ColorToQColor(kAlternateColor)
                : run.Color == rcProperty        ? ColorToQColor(kPropertyColor)
                                                 : text);
        const QRect piece(x, textRect.top(), textRect.right() - x, textRect.height());
        painter.drawText(piece, Qt::AlignLeft | Qt::AlignVCenter, run.sText);
        x += painter.fontMetrics().horizontalAdvance(run.sText);
    }
}

// Shows the full text of a cell too narrow for it. A call with an empty text stands for "no hint",
// and it is made for every position that needs none, so that an earlier hint does not stay up.
void TfrmSqlTable::gridInfoMouseMove(TStringGrid &Grid, const QPoint &Pos)
{
    // A negative x is TGridHover's mark for a mouse that has left, so the grid is not asked for a
    // cell.
    const TGridCoord cell = Pos.x() < 0 ? TGridCoord {} : Grid.MouseCoord(Pos.x(), Pos.y());
    if (cell.X < 0 || cell.Y < 0) {
        ShowHintWindow(0, 0, QString(), 0);
        return;
    }
    const QString sText = Grid.Cells(cell.X, cell.Y);
    const QRect rect = Grid.CellRect(cell.X, cell.Y);
    // The 4 pixels match the margins of 2 on either side in DrawInfoCell. In a cell 100 wide, a
    // text of 96 fits (96 + 4 = 100) and one of 97 brings up the hint.
    if (sText.isEmpty() || Grid.fontMetrics().horizontalAdvance(sText) + 4 <= rect.width()) {
        ShowHintWindow(0, 0, QString(), 0);
        return;
    }
    // The window keeps itself on the desktop.
    const QPoint at = Grid.viewport()->mapToGlobal(rect.bottomLeft());
    ShowHintWindow(at.x(), at.y(), sText, 0);
}
