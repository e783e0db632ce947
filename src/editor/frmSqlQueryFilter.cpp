// The result filter and the marker box of the SQL editor window: a
// client-side row filter in the filter expression language, typed with
// completion, and the grid's highlighting of cells by text or pattern.

#include "editor/frmSqlQuery.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "db/connection/FieldTypeNames.h"
#include "editor/ResultGridCommands.h"
#include "sql/DataSetData.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/ParsedExpression.h"
#include "table/ResultFilter.h"
#include "table/Runtime.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

// Builds the client-side row filter and the marker box, and runs them. Ticking the check box shows
// the filter panel and hooks FilterAcceptsRecord into the dataset; Apply parses the typed text,
// tries it on the current record and refilters. FilterAcceptsRecord answers from two shared
// members, m_FilterExpression and m_FilterRuntime, and lets rows through while either is unset.
// The grid's popup items write a condition into the same editor and press Apply, so both routes
// share one parse and error path. The marker box works on the grid directly, apart from the
// filter.
void TfrmSqlQuery::CreateFilterControls(QBoxLayout &InfoRow, QBoxLayout &InfoColumn)
{
    txMarker = new QLineEdit(pnlDataSetInfo);
    txMarker->setObjectName(QStringLiteral("txMarker"));
    txMarker->setPlaceholderText(QStringLiteral("マーカー"));
    txMarker->setToolTip(
        QStringLiteral("データ中に指定された文字列が含まれていると、強調表示されます。//で括ると正規表現が使用できます。"));
    txMarker->setMaximumWidth(160);
    cbUseFilter = new QCheckBox(QStringLiteral("フィルタ(&L)"), pnlDataSetInfo);
    cbUseFilter->setObjectName(QStringLiteral("cbUseFilter"));
    InfoRow.addWidget(txMarker);
    InfoRow.addWidget(cbUseFilter);

    pnlFilter = new QWidget(pnlDataSetInfo);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    pnlFilter->setAccessibleName(QStringLiteral("フィルタ"));
    auto *pFilterLayout = new QHBoxLayout(pnlFilter);
    pFilterLayout->setContentsMargins(0, 0, 0, 0);
    memoFilter = new TCodeAssistEditor(pnlFilter);
    memoFilter->setObjectName(QStringLiteral("memoFilter"));
    memoFilter->setToolTip(QStringLiteral("フィルター式"));
    // Room for three text lines plus 8 pixels: a font height of 16 gives 3 * 16 + 8 = 56.
    memoFilter->setFixedHeight(3 * memoFilter->fontMetrics().height() + 8);
    memoFilter->setWrapMode(QsciScintilla::WrapWord);
    memoFilter->setMarginWidth(0, 0);
    btFilterApply = new QPushButton(QStringLiteral("適用(&A)"), pnlFilter);
    btFilterApply->setObjectName(QStringLiteral("btFilterApply"));
    pFilterLayout->addWidget(memoFilter, 1);
    pFilterLayout->addWidget(btFilterApply, 0, Qt::AlignTop);
    InfoColumn.addWidget(pnlFilter);
    pnlFilter->hide();

    // QCheckBox::clicked does not fire on setChecked, so code that ticks the box itself must also
    // call cbUseFilterClick, as popmenuDBGridFilterClick does.
    connect(cbUseFilter, &QCheckBox::clicked, this, [this] { Guarded([this] { cbUseFilterClick(); }); });
    connect(btFilterApply, &QPushButton::clicked, this, [this] { Guarded([this] { btFilterApplyClick(); }); });
    connect(txMarker, &QLineEdit::textChanged, this, [this] { Guarded([this] { txMarkerChange(); }); });
    memoFilter->installEventFilter(this);
    memoFilter->SetOnKeyPress([this](TCodeAssistEditor *, QChar &Key) { memoFilterKeyPress(Key); });
    memoFilter->SetOnCodeListup([this](TCodeAssistEditor *, TCodeListupList &CodeList, int, int, const QString &Prefix,
                                    const QStringList &) { memoFilterCodeListup(CodeList, Prefix); });
}

void TfrmSqlQuery::CreateFilterPopupItems()
{
    auto add = [this](const char *pName, const QString &sCaption, bool bAdd) {
        auto *pAction = new QAction(sCaption, popmenuDBGrid);
        pAction->setObjectName(QLatin1String(pName));
        connect(pAction, &QAction::triggered, this, [this, bAdd] { Guarded([this, bAdd] { popmenuDBGridFilterClick(bAdd); }); });
        return pAction;
    };
    // If the action is not found this is null, and insertActions then appends the two items at the
    // end of the menu.
    QAction *pBefore = popmenuDBGrid->findChild<QAction *>(QStringLiteral("popmenuDBGridShowSql"));
    popmenuDBGridFilter = add("popmenuDBGridFilter", QStringLiteral("この項目をフィルタに設定(&F)"), false);
    popmenuDBGridFilterAdd = add("popmenuDBGridFilterAdd", QStringLiteral("この項目をフィルタに追加(&A)"), true);
    popmenuDBGrid->insertActions(pBefore, { popmenuDBGridFilter, popmenuDBGridFilterAdd });
}

bool TfrmSqlQuery::FilterAcceptsRecord(const TDataSet &DataSet) const
{
    // The runtime is compared by address: after the window moves to another dataset, its rows pass
    // unfiltered until Apply binds the runtime to it.
    if (!m_FilterExpression || !m_FilterRuntime || m_FilterRuntime->DataSet() != &DataSet)
        return true;
    try {
        return m_FilterExpression->Evaluate(*m_FilterRuntime).IsTrue();
    } catch (const std::exception &) {
        // The filter never hides a row by failing on it.
        return true;
    }
}

void TfrmSqlQuery::cbUseFilterClick()
{
    const bool bChecked = cbUseFilter->isChecked();
    pnlFilter->setVisible(bChecked);
    // Skipped when the dataset is already in the wanted state, so a repeated call does not
    // refilter. Unticking keeps m_FilterExpression, and ticking again brings back the last applied
    // filter without a new parse.
    if (m_DataSet && m_DataSet->Active() && m_DataSet->Filtered() != bChecked) {
        if (bChecked)
            m_DataSet->SetOnFilterRecord([this](const TDataSet &DataSet) { return FilterAcceptsRecord(DataSet); });
        m_DataSet->SetFiltered(bChecked);
    }
    btFilterApply->setEnabled(true);
    // isVisible also needs the parents to be shown, so in a window not yet on screen the focus
    // goes to the SQL editor even with the box ticked.
    if (pnlFilter->isVisible())
        memoFilter->setFocus();
    else
        memoSql->setFocus();
    UpdateDataSetRecordCount();
    FormResize();
}

void TfrmSqlQuery::btFilterApplyClick()
{
    if (!m_DataSet || !m_DataSet->Active())
        return;
    gridData->ClearSelection();
    const QString sFilter = memoFilter->text();
    // Dropped before parsing, so a failed parse cannot leave the previous filter in force.
    m_FilterExpression.reset();
    try {
        m_FilterExpression = TParsedExpression::Parse(sFilter);
        if (!m_FilterRuntime)
            m_FilterRuntime = std::make_unique<TDBRuntime>(nullptr, m_DataSet);
        // The runtime is built once and reused, so the dataset, field cache and binary settings
        // are brought up to date on each Apply.
        m_FilterRuntime->SetDataSet(m_DataSet);
        m_FilterRuntime->ResetFieldCache();
        m_FilterRuntime->SetBinaryExpressionMode(gridData->BinaryExpressionMode());
        // The encoding is passed only in the mode that uses it; the other modes get null.
        m_FilterRuntime->SetBinaryEncoding(
            gridData->BinaryExpressionMode() == bemEncodingString ? gridData->BinaryEncoding() : nullptr);
        // A trial run on the current record brings out errors that parsing alone does not find;
        // FilterAcceptsRecord would swallow them. Eof and Bof both true means an empty dataset
        // with nothing to try on.
        if (!m_DataSet->Eof() || !m_DataSet->Bof())
            m_FilterExpression->Evaluate(*m_FilterRuntime);
    } catch (const EParsedExpressionException &e) {
        // With no expression, rows pass again. Refilter and the new count bring the grid in line
        // with that before the error travels on to Guarded.
        m_FilterExpression.reset();
        // The reported position counts from 1: position 5 with length 3 becomes offset 4, length
        // 3. The lower bound turns position 0 into offset 0 instead of -1.
        memoFilter->SetSelection(std::max(0, e.Position() - 1), std::max(0, e.Length()));
        m_DataSet->Refilter();
        UpdateDataSetRecordCount();
        throw;
    }
    // The text is stored with the dataset only once it has parsed and passed the trial run.
    if (TDataSetData *pData = DataOf(m_DataSet))
        pData->Filter = sFilter;
    m_DataSet->SetOnFilterRecord([this](const TDataSet &DataSet) { return FilterAcceptsRecord(DataSet); });
    // Off and on again, so that switching on is a real change even when the dataset was already
    // filtered by an older expression.
    m_DataSet->SetFiltered(false);
    m_DataSet->SetFiltered(true);
    UpdateDataSetRecordCount();
}

void TfrmSqlQuery::memoFilterKeyPress(QChar &)
{
    btFilterApply->setEnabled(true);
}

// Returns true when the key is used up. Ctrl+Enter on either Enter key is consumed even while
// Apply is disabled, so it does not reach the editor as a line break.
bool TfrmSqlQuery::memoFilterKeyDown(QKeyEvent *pEvent)
{
    const bool bEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
    if (!bEnter || !(pEvent->modifiers() & Qt::ControlModifier))
        return false;
    if (btFilterApply->isEnabled())
        btFilterApply->click();
    return true;
}

void TfrmSqlQuery::memoFilterCodeListup(TCodeListupList &CodeList, const QString &Prefix)
{
    if (!m_DataSet || !m_DataSet->Active())
        return;
    const QString sPrefix = Prefix.toUpper();
    for (int i = 0; i < m_DataSet->FieldCount(); ++i) {
        const TField &field = *m_DataSet->Fields(i);
        if (sPrefix.isEmpty() || field.FieldName().startsWith(sPrefix, Qt::CaseInsensitive))
            CodeList.Add(field.FieldName(), FieldTypeToTypeName(field.DataType()), field.Required() ? 10 : -1);
    }
    // The keywords are offered whatever the prefix is; only the field names above are narrowed by
    // it.
    for (const char *pWord : { "and", "not", "null", "or" })
        CodeList.Add(QLatin1String(pWord), QStringLiteral("Keyword"), 6);
}

void TfrmSqlQuery::popmenuDBGridFilterClick(bool bAdd)
{
    const TField *pField = gridData->SelectedField();
    if (!m_DataSet || !m_DataSet->Active() || !pField)
        return;
    // Built before the filter is switched on, because cbUseFilterClick may refilter and so move
    // the current record the field reads from.
    const QString sCondition
        = FilterConditionOfField(*pField, gridData->BinaryExpressionMode(), gridData->BinaryEncoding());
    cbUseFilter->setChecked(true);
    cbUseFilterClick();
    memoFilter->setText(FilterWithCondition(memoFilter->text().trimmed(), sCondition, bAdd));
    // click() does nothing on a disabled button; cbUseFilterClick has just enabled it.
    btFilterApply->click();
}

void TfrmSqlQuery::txMarkerChange()
{
    ResultGridCommands::ApplyMarker(*txMarker, *gridData);
}
