// The stored-procedure window's source page: the source units read from the
// database with their line marks, applying the edited CREATE statement, and
// the compile errors of the unit it creates.

#include "dbtools/frmSqlStoredProc.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SPParamList.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "dbtools/StoredProcSource.h"
#include "editor/SqlQueryText.h"
#include "shell/CatalogWait.h"
#include "sql/SqlQuerySupport.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/KVDBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Keeps the routine's source units in m_lstProcedureInfo and shows the one at
// m_nSourceProcedureIdx in memoSource. ReloadSource fills the units from the database,
// SetEditorSource puts one into the editor as unmodified text, and typing then enables the apply
// button. Applying parses the CREATE statement, drops the old object if the user agrees, runs the
// statement as catalog work, reports a failure and otherwise reads the unit again. The list
// changes units only while the text is unmodified, so edits belong to one unit at a time.
// CreateSourcePage has to run first, as the other methods use its widgets.
const QString kSourceModified = QStringLiteral("先にソースをデータベースへ反映するか、再読込して変更を破棄してください。");
const QString kOldKept = QStringLiteral("Create 文が失敗したため、オブジェクトを削除する前の状態に戻しました。");
const QString kOldLost
    = QStringLiteral("Create 文が失敗しました。削除したオブジェクトを元のソースで作成し直せませんでした。");
// The editor's invisible markers of the two mark bits; they move with
// their lines as the text is edited.
constexpr int kMarkMarker0 = 20;
// Two bits give the marks 0 to 3, held by the markers 20 and 21, below the numbers Scintilla uses
// for folding.
constexpr int kMarkBits = 2;

// A unit entry: its name, and its type in green unless it is selected.
class TSourceUnitDelegate : public QStyledItemDelegate
{
public:
    // Units is kept as a reference, so the list must outlive the delegate. In return, units added
    // later and types changed by ReloadSource show at the next repaint without further steps.
    TSourceUnitDelegate(const std::vector<std::unique_ptr<TProcedureInfo>> &Units, QObject *pParent)
        : QStyledItemDelegate(pParent), m_Units(Units)
    {
    }
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const size_t nRow = size_t(Index.row());
        // Units are matched to entries by row number; a row without a unit is drawn the standard
        // way.
        if (nRow >= m_Units.size()) {
            QStyledItemDelegate::paint(pPainter, Option, Index);
            return;
        }
        const TProcedureInfo &unit = *m_Units[nRow];
        const bool bSelected = Option.state & QStyle::State_Selected;
        pPainter->fillRect(Option.rect, Option.palette.brush(bSelected ? QPalette::Highlight : QPalette::Base));
        const QColor text = Option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text);
        const QRect rect = Option.rect.adjusted(2, 1, 0, 0);
        pPainter->setPen(text);
        pPainter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, unit.ObjectName);
        if (unit.ObjectType.isEmpty())
            return;
        // The type begins after the measured width of the name and two spaces, so it follows the
        // name directly whatever its length.
        const int nX = Option.fontMetrics.horizontalAdvance(unit.ObjectName + QStringLiteral("  "));
        pPainter->setPen(bSelected ? text : QColor(0x35, 0xA1, 0x6B));
        pPainter->drawText(rect.adjusted(nX, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            u'<' + unit.ObjectType + u'>');
    }

private:
    const std::vector<std::unique_ptr<TProcedureInfo>> &m_Units;
};

// The length to select after the selected lines were changed into sResult:
// the lines with a line break after each, the last one included.
int SelectedLinesLength(const TCodeAssistEditor &Editor, const QString &sSelected, const QString &sResult)
{
    // A selection that ends in a newline has its last break counted already. Otherwise the break
    // after the last line is added: a result of 10 characters gives 12 with Windows line ends and
    // 11 with the others.
    if (sSelected.endsWith(u'\n'))
        return int(sResult.size());
    return int(sResult.size()) + (Editor.eolMode() == QsciScintilla::EolWindows ? 2 : 1);
}

} // namespace

// Builds the toolbar, the editor above the error list, the floating search panel and the period
// timer, and connects the signals last. CreateEditMenu connects the search buttons and the timer
// made here, so it has to come later.
void TfrmSqlStoredProc::CreateSourcePage()
{
    tsSource = new QWidget(pcMain);
    tsSource->setObjectName(QStringLiteral("tsSource"));
    auto *pSourceLayout = new QVBoxLayout(tsSource);
    pSourceLayout->setContentsMargins(0, 0, 0, 0);
    pSourceLayout->setSpacing(0);

    auto *pBar = new QWidget(tsSource);
    pBar->setObjectName(QStringLiteral("pnlSourceToolbar"));
    auto *pBarLayout = new QHBoxLayout(pBar);
    pBarLayout->setContentsMargins(2, 2, 2, 2);
    auto *pNotes = new QLabel(QStringLiteral("生成されたソースは元のソースとは完全に一致しない場合があります。\n"
                                             "データベースの種類やバージョン・オブジェクトの種類によってはソースを表示出来ない事があります。"),
        pBar);
    pNotes->setObjectName(QStringLiteral("lbSourceNotes"));
    SpeedButton1 = NewToolButton(pBar, "SpeedButton1", QStringLiteral("再読込"), QStringLiteral("再読込"));
    cmbSourceProcedures = new QComboBox(pBar);
    cmbSourceProcedures->setObjectName(QStringLiteral("cmbSourceProcedures"));
    cmbSourceProcedures->setMinimumWidth(260);
    cmbSourceProcedures->setItemDelegate(new TSourceUnitDelegate(m_lstProcedureInfo, cmbSourceProcedures));
    btApplySource = NewToolButton(
        pBar, "btApplySource", QStringLiteral("ソース反映"), QStringLiteral("データベースにソースを反映します。(Ctrl+F5)"));
    // Stays disabled until memoSourceChange sees an edit.
    btApplySource->setEnabled(false);
    pBarLayout->addWidget(pNotes);
    pBarLayout->addStretch(1);
    pBarLayout->addWidget(SpeedButton1);
    pBarLayout->addWidget(cmbSourceProcedures);
    pBarLayout->addWidget(btApplySource);
    pSourceLayout->addWidget(pBar);

    splSource = new QSplitter(Qt::Vertical, tsSource);
    splSource->setObjectName(QStringLiteral("splSource"));
    memoSource = new TCodeAssistEditor(splSource);
    memoSource->setObjectName(QStringLiteral("memoSource"));
    memoSource->setWrapMode(QsciScintilla::WrapWord);
    memoSource->setFolding(QsciScintilla::NoFoldStyle);
    memoSource->SetPulldownRows(8);
    memoSource->SetUseAutoBrackets(true);
    // The band of the debugger's marks.
    memoSource->setMarginType(1, QsciScintilla::SymbolMargin);
    memoSource->setMarginWidth(1, 62);
    for (int nBit = 0; nBit < kMarkBits; ++nBit)
        memoSource->markerDefine(QsciScintilla::Invisible, kMarkMarker0 + nBit);

    pnlErrorList = new QWidget(splSource);
    pnlErrorList->setObjectName(QStringLiteral("pnlErrorList"));
    auto *pErrorLayout = new QHBoxLayout(pnlErrorList);
    pErrorLayout->setContentsMargins(0, 0, 0, 0);
    // m_ErrorListSource owns the data source; dsErrorList is a plain pointer to the same object.
    m_ErrorListSource = std::make_unique<TDataSource>();
    dsErrorList = m_ErrorListSource.get();
    gridErrorList = new TKVDBGrid(pnlErrorList);
    gridErrorList->setObjectName(QStringLiteral("gridErrorList"));
    gridErrorList->SetReadOnly(true);
    gridErrorList->SetDataSource(dsErrorList);
    gridErrorList->OnDblClick = [this](TCustomGrid *, int, int) { GuardHandler([this] { gridErrorListDblClick(); }); };
    btResultSetClose = NewToolButton(pnlErrorList, "btResultSetClose", QStringLiteral("×"), QStringLiteral("結果セットを閉じます。"));
    pErrorLayout->addWidget(gridErrorList, 1);
    pErrorLayout->addWidget(btResultSetClose, 0, Qt::AlignTop);
    // Hidden until SetErrorListDataSet receives a data set.
    pnlErrorList->setVisible(false);
    // The order matters: the editor becomes index 0 and the error list index 1, which the stretch
    // factors and the sizes set in SetErrorListDataSet rely on.
    splSource->addWidget(memoSource);
    splSource->addWidget(pnlErrorList);
    splSource->setStretchFactor(0, 4);
    splSource->setStretchFactor(1, 1);
    pSourceLayout->addWidget(splSource, 1);

    // The search panel floats at the top right of the editor.
    pnlSearch = new QWidget(memoSource);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setAutoFillBackground(true);
    auto *pSearchLayout = new QHBoxLayout(pnlSearch);
    pSearchLayout->setContentsMargins(2, 2, 2, 2);
    btSearchNext = NewToolButton(pnlSearch, "btSearchNext", QStringLiteral("次を検索"), QStringLiteral("下方向に検索 (F3)"));
    btSearchPrev = NewToolButton(pnlSearch, "btSearchPrev", QStringLiteral("前を検索"), QStringLiteral("上方向に検索 (Shift+F3)"));
    btSearchPanelClose
        = NewToolButton(pnlSearch, "btSearchPanelClose", QStringLiteral("×"), QStringLiteral("検索パネルを閉じる (Esc)"));
    for (QToolButton *pButton : { btSearchNext, btSearchPrev, btSearchPanelClose })
        pSearchLayout->addWidget(pButton);
    pnlSearch->adjustSize();
    pnlSearch->setVisible(false);

    Timer_PeriodSqlAssist = new QTimer(this);
    Timer_PeriodSqlAssist->setObjectName(QStringLiteral("Timer_PeriodSqlAssist"));
    // Single shot, so one wait opens the candidate list once and does not repeat.
    Timer_PeriodSqlAssist->setSingleShot(true);

    IMainWindowService &main = ShellServices().MainWindow();
    main.LoadPicture(SpeedButton1, QStringLiteral("Common"), QStringLiteral("reload"));
    main.LoadPicture(btSearchNext, QStringLiteral("Common"), QStringLiteral("down"));
    main.LoadPicture(btSearchPrev, QStringLiteral("Common"), QStringLiteral("up"));
    main.LoadPicture(btSearchPanelClose, QStringLiteral("Common"), QStringLiteral("close"));

    pcMain->addTab(tsSource, QStringLiteral("ソース"));
    // Installed after the search panel exists, because the filter looks at the panel when Esc is
    // pressed.
    memoSource->installEventFilter(this);

    // Turns a handler without arguments into a slot that runs through GuardHandler. The list's
    // handler needs the chosen index and therefore has a lambda of its own.
    const auto guarded = [this](void (TfrmSqlStoredProc::*pHandler)()) {
        return [this, pHandler] { GuardHandler([this, pHandler] { (this->*pHandler)(); }); };
    };
    connect(SpeedButton1, &QToolButton::clicked, this, guarded(&TfrmSqlStoredProc::SpeedButton1Click));
    connect(btApplySource, &QToolButton::clicked, this, guarded(&TfrmSqlStoredProc::menuStoredProcApplySourceClick));
    connect(btResultSetClose, &QToolButton::clicked, this, guarded(&TfrmSqlStoredProc::btResultSetCloseClick));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so putting
    // the old index back in cmbSourceProceduresChange does not call that method again.
    connect(cmbSourceProcedures, &QComboBox::activated, this,
        [this](int nIndex) { GuardHandler([this, nIndex] { cmbSourceProceduresChange(nIndex); }); });
    connect(memoSource, &QsciScintilla::textChanged, this, [this] { GuardHandler([this] { memoSourceChange(); }); });
}

// ---- Reading

TKqExConnection &TfrmSqlStoredProc::SourceConnection() const
{
    // The debug connection takes precedence while there is one. Otherwise m_Connection is
    // dereferenced, so the caller must make sure it is set.
    return m_DebugConnection ? *m_DebugConnection : *m_Connection;
}

// Reads the mark of a line, counted from 0, back from its markers. With marker 21 alone, shifting
// by 20 gives 2; the mask keeps markers with higher numbers out of the result.
int TfrmSqlStoredProc::LineMark(int nLine) const
{
    const unsigned nMarkers = memoSource->markersAtLine(nLine);
    return int((nMarkers >> kMarkMarker0) & ((1u << kMarkBits) - 1));
}

// Mark 2, for example, leaves marker 20 off and marker 21 on. Each marker is deleted before it is
// added, since Scintilla would otherwise put the same marker on the line a second time, and a
// later delete would remove only one of the two.
void TfrmSqlStoredProc::SetLineMark(int nLine, int nMark)
{
    for (int nBit = 0; nBit < kMarkBits; ++nBit) {
        memoSource->markerDelete(nLine, kMarkMarker0 + nBit);
        if (nMark & (1 << nBit))
            memoSource->markerAdd(nLine, kMarkMarker0 + nBit);
    }
}

// Returns one entry for each line of the editor, so an index in the list is the line's number.
QList<int> TfrmSqlStoredProc::EditorLineMarks() const
{
    QList<int> marks;
    const int nLines = memoSource->LineCount();
    marks.reserve(nLines);
    for (int i = 0; i < nLines; ++i)
        marks << LineMark(i);
    return marks;
}

// Replaces text and marks and leaves the editor in the state of a fresh load, with nothing to
// undo, nothing modified and nothing to apply.
void TfrmSqlStoredProc::SetEditorSource(const QStringList &ssLines, const QList<int> &Marks)
{
    {
        // While this is set, memoSourceChange ignores the change signal that setText raises. The
        // rollback restores the flag even if an exception leaves the block.
        const QScopedValueRollback<bool> setting(m_bSettingSource, true);
        memoSource->setText(ssLines.join(u'\n'));
        // The marks follow the text because they sit on its lines. Entries beyond the last line
        // are dropped.
        for (int i = 0; i < Marks.size() && i < memoSource->LineCount(); ++i)
            SetLineMark(i, Marks[i]);
    }
    // Without this, undo could bring back the text of the unit shown before.
    memoSource->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    memoSource->setModified(false);
    SetApplyEnabled(false);
    UpdateGutterMarks();
}

void TfrmSqlStoredProc::SetApplyEnabled(bool bEnabled)
{
    btApplySource->setEnabled(bEnabled);
}

// Reads every unit again, or with bAll false only the one selected in the list; with nothing
// selected, that reads none. A busy connection raises an error before any unit is touched.
void TfrmSqlStoredProc::ReloadSource(bool bAll)
{
    TKqExConnection &connection = SourceConnection();
    if (connection.IsBusySql())
        throw EVelqError(QStringLiteral("SQLを処理中のためこの動作は行えません。"));
    const int nSelected = cmbSourceProcedures->currentIndex();
    for (int i = 0; i < int(m_lstProcedureInfo.size()); ++i) {
        if (!bAll && i != nSelected)
            continue;
        TProcedureInfo &unit = *m_lstProcedureInfo[size_t(i)];
        // The worker reads into a copy of the unit that it owns.
        auto read = std::make_shared<std::pair<TProcedureInfo, QString>>(
            TProcedureInfo(unit.ObjectName, unit.ObjectType, unit.OverloadId), QString());
        // The job holds the shared pointer by value, so the copy it reads into lives as long as
        // the job does, and the unit itself is changed only after the wait.
        WaitForCatalogWork(connection, [read, &connection] { read->second = ReadUnitSource(connection, read->first); });
        unit.ObjectType = read->first.ObjectType;
        const QStringList ssLines = SourceLines(read->second);
        // For the selected unit the current marks are those in the editor, where they have moved
        // with the edited lines; the ones stored in the unit may be out of date. The other units
        // have only their stored marks.
        if (i == nSelected) {
            unit.Marks = CarryLineMarks(EditorLineMarks(), int(ssLines.size()));
            unit.Sources = ssLines;
            SetEditorSource(ssLines, unit.Marks);
        } else {
            unit.Marks = CarryLineMarks(unit.Marks, int(ssLines.size()));
            unit.Sources = ssLines;
        }
    }
    // Repaints the list, since the delegate draws the object types that were just taken over.
    cmbSourceProcedures->update();
    ClosePLSQLError();
}

// Stores the shown unit's text and marks in its entry and then loads the chosen one. Unsaved edits
// block the change.
void TfrmSqlStoredProc::cmbSourceProceduresChange(int nIndex)
{
    // Choosing the shown unit again ends here; otherwise the editor would be refilled and lose its
    // undo history, or the warning would appear for no change.
    if (nIndex == m_nSourceProcedureIdx)
        return;
    if (memoSource->isModified()) {
        // The list goes back to the unit being edited.
        cmbSourceProcedures->setCurrentIndex(m_nSourceProcedureIdx);
        AppMessageBox(kSourceModified, MB_OK | MB_ICONWARNING);
        return;
    }
    // An index outside the list, such as -1, means there is no shown unit to store.
    if (m_nSourceProcedureIdx >= 0 && m_nSourceProcedureIdx < int(m_lstProcedureInfo.size())) {
        TProcedureInfo &old = *m_lstProcedureInfo[size_t(m_nSourceProcedureIdx)];
        old.Sources = SourceLines(memoSource->text());
        // The text is unmodified at this point, but marks may have been set since the unit was
        // loaded.
        old.Marks = EditorLineMarks();
    }
    const TProcedureInfo &unit = *m_lstProcedureInfo[size_t(nIndex)];
    SetEditorSource(unit.Sources, unit.Marks);
    // Moves on last, because the old index is needed above to store the previous unit.
    m_nSourceProcedureIdx = nIndex;
}

// Reads the source only once the page is first brought to the front with a connection present, so
// opening the window alone does not query for it.
void TfrmSqlStoredProc::pageMainChange()
{
    if (m_bSourceLoaded || pcMain->currentWidget() != tsSource || !m_Connection)
        return;
    // Set before the read, so a further call that arrives while the source is being read returns
    // at once.
    m_bSourceLoaded = true;
    ReloadSource(true);
}

void TfrmSqlStoredProc::SpeedButton1Click()
{
    // The question appears only if there are edits to lose, and any answer but yes keeps them.
    if (memoSource->isModified()
        && AppMessageBox(QStringLiteral("ソースは変更されています。再読込してよろしいですか？"), MB_YESNO | MB_ICONQUESTION)
            != IDYES)
        return;
    ReloadSource(true);
}

// An edit enables applying only with a connection that may write. Text put in by SetEditorSource
// does not count as an edit.
void TfrmSqlStoredProc::memoSourceChange()
{
    if (m_bSettingSource)
        return;
    SetApplyEnabled(m_Connection && !m_Connection->IsReadOnly());
}

// ---- Compile errors

bool TfrmSqlStoredProc::CheckPLSQL(QString &sTypeName, QString &sSchemaName, QString &sProcName)
{
    // The leading :: is needed, as this method's own name would otherwise hide the free function.
    // The connection must be set, because its dialect decides how quoted names are read.
    return ::CheckPLSQL(
        memoSource->text(), ConnectionSqlDialect(*m_Connection).Quoting, sTypeName, sSchemaName, sProcName);
}

void TfrmSqlStoredProc::ShowPLSQLError()
{
    // Only Oracle keeps compile errors in these views; on another product the
    // query would only fail (and in a PostgreSQL transaction abort it).
    if (!m_Connection || !dynamic_cast<TDBVendorOp_Oracle *>(m_Connection->VendorOp()))
        return;
    // A failure of this query is only logged, so it cannot take the place of the CREATE
    // statement's own outcome, which the caller still has to report.
    try {
        QString sType, sSchema, sName;
        // The name comes from the text in the editor, not from the routine the window was opened
        // for, so the errors are looked up for what the statement creates.
        if (!CheckPLSQL(sType, sSchema, sName) || sName.isEmpty())
            return;
        TKqExConnection &connection = *m_Connection;
        // The shared holder lets the job hand the data set back; a captured unique_ptr would make
        // the lambda impossible to copy.
        auto result = std::make_shared<std::unique_ptr<TDataSet>>();
        WaitForCatalogWork(connection, [&connection, result, sSchema, sName] {
            // A name without a schema is looked up in the current schema of the connection.
            const QString sOwner = sSchema.isEmpty() ? connection.GetCurrentSchema() : sSchema;
            *result = connection.CreateResultSet(PLSQLErrorQuery(sOwner, sName), nullptr, true, false);
        });
        // An empty result closes the panel, so errors of an earlier attempt do not stay on show.
        if (*result && (*result)->RecordCount() > 0)
            SetErrorListDataSet(std::move(*result));
        else
            ClosePLSQLError();
    } catch (const std::exception &e) {
        GlobalLogger().WriteDebug(QStringLiteral("ShowPLSQLError : ") + ExceptionMessage(e));
    }
}

// Only hides the panel; the data set lives on until SetErrorListDataSet replaces it.
void TfrmSqlStoredProc::ClosePLSQLError()
{
    pnlErrorList->setVisible(false);
}

TDataSet *TfrmSqlStoredProc::ErrorListDataSet() const
{
    return dsErrorList->DataSet();
}

// Takes ownership of the data set and shows the panel for it; null detaches the old one and hides
// the panel.
void TfrmSqlStoredProc::SetErrorListDataSet(std::unique_ptr<TDataSet> DataSet)
{
    // The data source is switched over first, since the assignment below destroys the old data set
    // and the source would otherwise still point to it.
    dsErrorList->SetDataSet(DataSet.get());
    m_ErrorListDataSet = std::move(DataSet);
    // Has to be read before setVisible changes the answer. If the panel is showing already, the
    // sizes are left alone and the user's splitter position is kept.
    const bool bAppears = m_ErrorListDataSet && !pnlErrorList->isVisibleTo(this);
    pnlErrorList->setVisible(m_ErrorListDataSet != nullptr);
    if (m_ErrorListDataSet)
        gridErrorList->AdjustWidth(-1, 500);
    if (bAppears) {
        // The panel takes the lower fifth of the page each time it appears.
        const int nHeight = std::max(100, splSource->height());
        // A height of 600 is split into 480 and 120. The lower limit of 100 gives usable
        // proportions even when the splitter has no height yet.
        splSource->setSizes({ nHeight - nHeight / 5, nHeight / 5 });
    }
}

void TfrmSqlStoredProc::gridErrorListDblClick()
{
    TDataSet *pDataSet = ErrorListDataSet();
    if (!pDataSet || pDataSet->RecordCount() == 0 || pDataSet->FieldCount() < 2)
        return;
    const int nLine = pDataSet->Fields(0)->AsInteger();
    const int nColumn = pDataSet->Fields(1)->AsInteger();
    memoSource->SetCaret(std::max(0, nLine - 1), std::max(0, nColumn - 1));
    // Events still waiting from the double-click are handled before the focus moves to the editor.
    QApplication::processEvents();
    memoSource->setFocus();
}

void TfrmSqlStoredProc::btResultSetCloseClick()
{
    ClosePLSQLError();
}

// ---- Applying

void TfrmSqlStoredProc::menuStoredProcApplySourceClick()
{
    if (!m_Connection)
        return;
    // Refuses to start while either the window or the connection is at work.
    if (m_bBusySql || m_Connection->IsBusySql())
        throw EVelqError(QStringLiteral("Busy connection"));
    if (m_Connection->IsReadOnly())
        throw EVelqError(QStringLiteral("Connection is readonly."));
    TKqExConnection &connection = *m_Connection;
    // Taken once, so the text that is parsed, sent and searched for the error's place is the same.
    const QString sText = memoSource->text();
    const TSourceApplyStatement statement = ReadApplyStatement(sText, ConnectionSqlDialect(connection).Quoting);
    if (!statement.bCreate) {
        AppMessageBox(QStringLiteral("プロシージャまたはファンクションの Create 文を指定してください。"), MB_OK | MB_ICONWARNING);
        return;
    }
    // An empty sDrop means that nothing will be dropped, either because the statement calls for no
    // drop or because the user answers no below. Cancel leaves before anything in the database has
    // changed.
    QString sDrop = SourceDropStatement(statement, m_sFullStoredProcName);
    QString sOldSource;
    if (!sDrop.isEmpty()) {
        const int nAnswer = AppMessageBox(
            QStringLiteral("Create 文の発行に先立ち、オブジェクトを削除しますか？\r\rSQL: ") + sDrop, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (nAnswer == IDCANCEL)
            return;
        if (nAnswer == IDYES) {
            // The object as the database has it now, to make it again if
            // the new CREATE fails after the drop.
            const TProcedureInfo &unit = *m_lstProcedureInfo[size_t(m_nSourceProcedureIdx)];
            auto read = std::make_shared<std::pair<TProcedureInfo, QString>>(
                TProcedureInfo(unit.ObjectName, unit.ObjectType, unit.OverloadId), QString());
            WaitForCatalogWork(connection, [read, &connection] {
                // Cleared first, so that the old source is not taken from lists cached earlier.
                connection.ClearTableListCache();
                read->second = ReadUnitSource(connection, read->first);
            });
            sOldSource = read->second;
        } else
            sDrop.clear();
    }

    QString sSchema, sName;
    connection.SepalateFullObjectName(m_sFullStoredProcName, sSchema, sName);
    // A failed CREATE comes back in the outcome's Failure, so the cache can be cleared and the
    // user told what became of the old object before the exception is thrown again at the end.
    auto outcome = std::make_shared<TSourceApplyOutcome>();
    WaitForCatalogWork(connection, [&connection, sSchema, sText, sDrop, sOldSource, outcome] {
        *outcome = ApplyProcedureSource(connection, sText, sDrop, sOldSource, sSchema);
    });
    const std::exception_ptr failure = outcome->Failure;
    // The source and the routine lists of the catalog have changed.
    connection.ClearTableListCache();
    // Runs before the failure is reported, so the panel is already up to date when the messages
    // appear.
    ShowPLSQLError();
    if (failure) {
        // Tells first what became of the dropped object: it is back, or it is gone, with the
        // reason the restore failed. If neither flag is set, only the error itself is reported.
        if (outcome->bOldKept)
            AppMessageBox(kOldKept, MB_OK | MB_ICONINFORMATION);
        else if (outcome->bDropped)
            AppMessageBox(kOldLost + QStringLiteral("\r\r") + outcome->sRestoreError, MB_OK | MB_ICONWARNING);
        // Oracle lists its compile errors in the panel; the others name the
        // place in their error, where the caret goes.
        if (!dynamic_cast<TDBVendorOp_Oracle *>(connection.VendorOp())) {
            // If no place can be found in the error, the caret stays where it is.
            if (const std::optional<TSourceCaret> caret = SourceErrorCaret(sText, outcome->Error)) {
                memoSource->SetCaret(caret->nLine, caret->nColumn);
                memoSource->setFocus();
            }
            // The server's whole text, with the line it means.
            const QString sShown = SourceErrorText(sText, outcome->Error);
            // The extended text replaces the original exception only if the server sent a message
            // and the text really differs. In the other cases the original is thrown again below
            // with its own type.
            if (!outcome->Error.ErrorMessage.isEmpty() && sShown != outcome->Error.ErrorMessage)
                throw TKqDBException(sShown);
        }
        std::rethrow_exception(failure);
    }

    // Reads only the selected unit again, so the editor shows the source as the database now
    // returns it, with the line marks carried over.
    ReloadSource(false);
    auto overloads = std::make_shared<std::unique_ptr<TSPParamListOverloads>>();
    WaitForCatalogWork(connection, [overloads, &connection, sFullName = m_sFullStoredProcName] {
        *overloads = connection.CreateProcedureParameterListAll(sFullName);
    });
    // The new source may have changed the parameters, so their list is replaced and the selected
    // overload applied again. If none come back, the old list stays.
    if (*overloads && (*overloads)->Count() > 0) {
        m_SPParamListOverloads = std::move(*overloads);
        SelectParamList(m_nSPParamListIdx);
    }
    AppMessageBox(QStringLiteral("ソースをデータベースへ反映しました。"), MB_OK | MB_ICONINFORMATION);
    memoSource->setModified(false);
    SetApplyEnabled(false);
}

// ---- Comments

void TfrmSqlStoredProc::CommentoutSelText()
{
    // The caret shift of 3 has to equal the width of what CommentSqlLines puts in front of a line.
    ChangeSelectedLines(CommentSqlLines, [](const QString &) { return 3; });
}

void TfrmSqlStoredProc::UncommentoutSelText()
{
    // The shift is negative because text is taken away; a line without a mark gives 0, which
    // ChangeSelectedLines takes as nothing to change.
    ChangeSelectedLines(UncommentSqlLines, [](const QString &sLine) { return -UncommentWidth(sLine); });
}

// Applies fnChange to the selected text or, without a selection, to the caret's line. fnCaretShift
// is used only for the single line, to keep the caret on the same character.
void TfrmSqlStoredProc::ChangeSelectedLines(
    const std::function<QString(const QString &)> &fnChange, const std::function<int(const QString &)> &fnCaretShift)
{
    // Held by scope, so the bracket closes on every way out of the method.
    const TCodeAssistEditor::TUpdateBracket update(*memoSource);
    if (memoSource->SelLength() > 0) {
        const int nStart = memoSource->SelStart();
        const QString sSelected = memoSource->SelText();
        const QString sResult = fnChange(sSelected);
        memoSource->replaceSelectedText(sResult);
        // The changed lines are selected again from the same start, so the command can be repeated
        // on them.
        memoSource->SetSelection(nStart, SelectedLinesLength(*memoSource, sSelected, sResult));
        return;
    }
    if (memoSource->length() == 0)
        return;
    const int nRow = memoSource->Row();
    const int nCol = memoSource->Col();
    const QString sLine = memoSource->LineText(nRow);
    // The caret goes to column 0 first, so that SelStart below gives the position where the line
    // begins.
    memoSource->SetCaret(nRow, 0);
    memoSource->SetSelection(memoSource->SelStart(), int(sLine.size()));
    const int nShift = fnCaretShift(sLine);
    if (nShift == 0)
        return; // a line without the mark to remove stays selected
    memoSource->replaceSelectedText(fnChange(sLine));
    // With a mark of width 3 removed, a caret in column 10 moves to 7, and one in column 1 stops
    // at 0 instead of -2.
    memoSource->SetCaret(nRow, std::max(0, nCol + nShift));
}
