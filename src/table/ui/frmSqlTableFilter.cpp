// The table editor's client-side filter (the panel over the grid, applying,
// the per-row decision, completion and filter by cell) and the greying of
// soft-deleted rows with its stored condition.
#include "table/ui/frmSqlTable.h"

#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "sql/CodeListupList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/ParsedExpression.h"
#include "table/ResultFilter.h"
#include "table/Runtime.h"
#include "table/SoftDeleteCondition.h"
#include "table/TableGridRules.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString kNoData = QStringLiteral("データが取得されていません。データタブを表示して下さい。");

} // namespace

// Needs the data sheet with its layout, and ckUseFilter, to exist already: both are used here
// without a check.
void TfrmSqlTable::CreateFilterControls()
{
    QWidget *pData = m_Sheets[shData];
    pnlFilter = new QWidget(pData);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *pFilterLayout = new QHBoxLayout(pnlFilter);
    pFilterLayout->setContentsMargins(2, 0, 2, 2);
    auto *pLabel = new QLabel(QStringLiteral("フィルタ"), pnlFilter);
    pLabel->setObjectName(QStringLiteral("lbFilter"));
    pFilterLayout->addWidget(pLabel, 0, Qt::AlignTop);
    memoFilter = new TCodeAssistEditor(pnlFilter);
    memoFilter->setObjectName(QStringLiteral("memoFilter"));
    // Room for three lines of text and 8 pixels more: a font height of 16 gives 3 * 16 + 8 = 56.
    memoFilter->setFixedHeight(3 * memoFilter->fontMetrics().height() + 8);
    memoFilter->setWrapMode(QsciScintilla::WrapWord);
    memoFilter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoFilter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoFilter->setAutoIndent(false);
    memoFilter->setMarginWidth(0, 0);
    memoFilter->setMarginWidth(1, 0);
    btFilterApply = new QPushButton(QStringLiteral("適用(&A)"), pnlFilter);
    btFilterApply->setObjectName(QStringLiteral("btFilterApply"));
    pFilterLayout->addWidget(memoFilter, 1);
    pFilterLayout->addWidget(btFilterApply, 0, Qt::AlignTop);
    pnlFilter->hide();
    pData->layout()->addWidget(pnlFilter);

    // clicked is not emitted by setChecked, so the handler can untick the box without calling
    // itself again.
    connect(ckUseFilter, &QCheckBox::clicked, this, [this] { GuardHandler([this] { ckUseFilterClick(); }); });
    connect(btFilterApply, &QPushButton::clicked, this, [this] { GuardHandler([this] { btFilterApplyClick(); }); });
    memoFilter->installEventFilter(this);
    memoFilter->SetOnKeyPress([this](TCodeAssistEditor *, QChar &Key) { memoFilterKeyPress(Key); });
    memoFilter->SetOnCodeListup([this](TCodeAssistEditor *, TCodeListupList &CodeList, int, int, const QString &Prefix,
                                    const QStringList &) {
        GuardHandler([&] { memoFilterCodeListup(CodeList, Prefix); });
    });
    ckUseFilter->setEnabled(false);
}

// ---- The filter

void TfrmSqlTable::ckUseFilterClick()
{
    // popmenuDBGridFilterClick calls this directly too; the exception then stops it before it
    // touches the filter text.
    TDataSet *pDataSet = dsTarget->DataSet();
    if (!pDataSet || !pDataSet->Active()) {
        // The box claims no filter that it cannot show.
        ckUseFilter->setChecked(false);
        throw EVelqError(kNoData);
    }
    // Unticking keeps m_FilterExpression and the text, so ticking again filters by the last
    // applied expression without a new Apply.
    const bool bChecked = ckUseFilter->isChecked();
    pnlFilter->setVisible(bChecked);
    pDataSet->SetFiltered(bChecked);
    btFilterApply->setEnabled(true);
    if (pnlFilter->isVisible())
        memoFilter->setFocus();
    else if (QWidget *pSheet = pageMain->currentWidget())
        pSheet->setFocus();
    UpdateDataSetRecordCount();
}

void TfrmSqlTable::btFilterApplyClick()
{
    TDataSet *pDataSet = dsTarget->DataSet();
    if (!pDataSet || !pDataSet->Active())
        throw EVelqError(kNoData);
    // Rows selected under the old filter may be hidden by the new one.
    gridData->ClearSelection();
    m_FilterExpression.reset();
    try {
        m_FilterExpression = TParsedExpression::Parse(memoFilter->text());
        // The runtime must know the data set and the binary display before the trial below.
        // DataSetFilterRecord also compares this pointer and would let rows of another data set
        // pass unjudged.
        m_FilterRuntime->SetDataSet(pDataSet);
        m_FilterRuntime->SetBinaryExpressionMode(gridData->BinaryExpressionMode());
        m_FilterRuntime->SetBinaryEncoding(
            gridData->BinaryExpressionMode() == bemEncodingString ? gridData->BinaryEncoding() : nullptr);
        // The trial on the current row brings faults to the user here, because DataSetFilterRecord
        // swallows them row by row. An empty data set has no row to try, so just the parsing is
        // checked.
        if (!pDataSet->IsEmpty())
            m_FilterExpression->Evaluate(*m_FilterRuntime);
    } catch (const EParsedExpressionException &e) {
        m_FilterExpression.reset();
        // The reported position counts from 1 and the selection from 0: position 5 selects from 4,
        // and position 0 is held at 0 instead of becoming -1.
        memoFilter->SetSelection(std::max(0, e.Position() - 1), std::max(0, e.Length()));
        throw;
    } catch (...) {
        // A conversion or arithmetic fault of the trial leaves no filter
        // either: the rows would otherwise all pass silently.
        m_FilterExpression.reset();
        throw;
    }
    // The flag may already be true while the expression behind it has changed; going off and on
    // makes the data set filter afresh.
    pDataSet->SetFiltered(false);
    pDataSet->SetFiltered(true);
    UpdateDataSetRecordCount();
}

bool TfrmSqlTable::DataSetFilterRecord(const TDataSet &DataSet) const
{
    // Without an applied expression the filter shows the row. The pointer test matters because
    // Evaluate reads its values through the runtime, which would otherwise judge this row by
    // another data set's values.
    if (!m_FilterExpression || m_FilterRuntime->DataSet() != &DataSet)
        return true;
    try {
        return m_FilterExpression->Evaluate(*m_FilterRuntime).IsTrue();
    } catch (const std::exception &) {
        // A row the filter cannot judge stays in sight.
        return true;
    }
}

void TfrmSqlTable::FilterNewDataSet(TDataSet &DataSet)
{
    // The expression is kept, so an applied filter carries over to the new data set; there is no
    // trial evaluation this time.
    m_FilterRuntime->SetDataSet(&DataSet);
}

void TfrmSqlTable::memoFilterKeyPress(QChar &)
{
    btFilterApply->setEnabled(true);
}

void TfrmSqlTable::memoFilterCodeListup(TCodeListupList &CodeList, const QString &sPrefix)
{
    if (!m_ColumnList || !m_Connection)
        return;
    std::unique_ptr<TCommentDictionary> names;
    try {
        names = m_Connection->CreateTableColumnLName(m_sFullTableName, cmLNameAndComment);
    } catch (const std::exception &) {
        // A busy or failing catalog leaves the logical names out.
    }
    // Commas at both ends make the test match whole names: with keys "ID,CODE" the string is
    // ",ID,CODE,", which contains ",CODE," but not ",COD,".
    const QString sKeys = u',' + m_sPrimaryKeys.toUpper() + u',';
    const QString sPrefixUpper = sPrefix.toUpper();
    for (qsizetype i = 0; i < m_ColumnList->Count(); ++i) {
        const std::shared_ptr<TColumnInfo> pColumn = m_ColumnList->GetColumnInfo(i);
        const QString &sName = pColumn->Name();
        if (!sPrefixUpper.isEmpty() && !sName.toUpper().startsWith(sPrefixUpper))
            continue;
        const QString sComment = pColumn->DataType() + u' ' + (names ? names->Get(sName) : QString());
        // The key test comes first, so a key column that is also NOT NULL gets image 0, not 10; -1
        // is left for nullable columns outside the key.
        const int nImage = sKeys.contains(u',' + sName.toUpper() + u',') ? 0 : pColumn->IsNotNull() ? 10 : -1;
        CodeList.Add(sName, sComment, nImage);
    }
    // The keywords are added whatever the prefix is.
    for (const char *pWord : { "and", "not", "null", "or" })
        CodeList.Add(QLatin1String(pWord), QStringLiteral("Keyword"), 6);
}

void TfrmSqlTable::popmenuDBGridFilterClick(bool bAdd)
{
    const TField *pField = gridData->SelectedField();
    if (!pField)
        return;
    // Built before the filter is switched on, since filtering can move the current row and with it
    // the value of the cell.
    const QString sCondition
        = FilterConditionOfField(*pField, gridData->BinaryExpressionMode(), gridData->BinaryEncoding());
    ckUseFilter->setChecked(true);
    ckUseFilterClick();
    memoFilter->setText(FilterWithCondition(memoFilter->text(), sCondition, bAdd));
    // click() does nothing on a disabled button; ckUseFilterClick has just enabled it.
    btFilterApply->click();
}

// ---- Soft-deleted rows

bool TfrmSqlTable::SoftDeleteGreying() const
{
    // The menu item's tick is the state that counts; the toolbar's box merely mirrors it.
    return menuTableSoftDeleteDisabler->isChecked();
}

void TfrmSqlTable::menuTableSoftDeleteDisablerClick()
{
    {
        const QSignalBlocker block(ckSoftDeleteDisabler);
        ckSoftDeleteDisabler->setChecked(menuTableSoftDeleteDisabler->isChecked());
    }
    if (!SoftDeleteGreying()) {
        m_SoftDeleteDisabler->Clear();
        gridData->InvalidateGrid();
        return;
    }
    const QString sCondition = ReadSoftDeleteCondition(m_Connection->DatabaseName());
    if (sCondition.trimmed().isEmpty()) {
        // Greying is already ticked at this point, so the condition handler applies what the user
        // enters by itself.
        menuTableSoftDeleteConditionClick();
        return;
    }
    // A stored condition that does not parse is raised; greying stays on
    // and greys nothing until a sound one is given.
    m_SoftDeleteDisabler->Clear();
    // Asked for before SetCondition, so that an exception there cannot skip the repaint and leave
    // the old grey on screen.
    gridData->InvalidateGrid();
    m_SoftDeleteDisabler->SetCondition(sCondition);
}

void TfrmSqlTable::menuTableSoftDeleteConditionClick()
{
    const QString sDatabase = m_Connection->DatabaseName();
    QString sCondition = ReadSoftDeleteCondition(sDatabase);
    // sCondition goes in as the stored text and is used afterwards as the edited one. A refusal
    // leaves the store and the greying as they were.
    if (!ShellServices().MainWindow().ShowSoftDeleteDisabler(sCondition, m_Connection, m_sFullTableName, dsTarget->DataSet()))
        return;
    m_SoftDeleteDisabler->ResetCache();
    // Stored by database name, so tables of one database share it. It is written before it is
    // parsed: a faulty condition stays stored and is raised again when greying is next switched
    // on.
    WriteSoftDeleteCondition(sDatabase, sCondition);
    if (!SoftDeleteGreying())
        return;
    m_SoftDeleteDisabler->Clear();
    gridData->InvalidateGrid();
    m_SoftDeleteDisabler->SetCondition(sCondition);
}
