/*
 * Fills one table with generated test rows, following a rule per column that the user can edit in
 * a grid. Prepare binds the connection, table and generator and fills the grid with default rules;
 * btStartClick copies grid and controls back into the generator and runs it. The generator owns
 * the rules and options, so the grid is only a view that has to be stored before a run. SetRunning
 * switches the controls between idle and busy, and progress returns through queued calls to
 * ShowProgress. After a run, successful or not, the open table editor is refreshed and its data
 * set becomes the new target.
 */
#include "transfer/ui/frmCreateTestData.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "shell/CatalogWait.h"
#include "shell/frmSqlEx.h"
#include "table/ui/frmSqlTable.h"
#include "transfer/ui/ImportWait.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSpinBox>

#include <memory>

namespace {

// Grid columns. Row 0 holds the titles, so the rule with index i is on row i + 1; FillRules,
// StoreRules and the error handling in btStartClick all use this offset.
constexpr int colName = 0;
constexpr int colRule = 1;

QSpinBox *NewSpin(QWidget *pParent, const char *pName, int nMin, int nMax, int nValue)
{
    auto *pSpin = new QSpinBox(pParent);
    pSpin->setObjectName(QLatin1String(pName));
    // The range goes before the value because QSpinBox clamps a value to its current range, which
    // is 0 to 99 at first: setting 999 too early would leave 99.
    pSpin->setRange(nMin, nMax);
    pSpin->setValue(nValue);
    pSpin->setMinimumWidth(110);
    return pSpin;
}

QCheckBox *NewCheck(QWidget *pParent, const char *pName, const QString &sCaption, bool bChecked)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QLatin1String(pName));
    pBox->setChecked(bChecked);
    return pBox;
}

} // namespace

TfrmCreateTestData::TfrmCreateTestData(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmCreateTestData"));
    setWindowTitle(QStringLiteral("テスト用ダミーデータ作成"));
    CreateControls();
    // Needs the widgets to exist, so it follows CreateControls. It leaves Cancel disabled until a
    // run starts.
    SetRunning(false);
}

void TfrmCreateTestData::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    auto *pGrid = new QGridLayout(p);

    ValueList = new TCtrlGrid(p);
    ValueList->setObjectName(QStringLiteral("ValueList"));
    ValueList->SetColCount(2);
    ValueList->SetRowCount(2);
    ValueList->SetFixedCols(1);
    ValueList->SetFixedRows(1);
    ValueList->SetOptions(ValueList->Options() | goColSizing | goEditing | goTabs);
    ValueList->SetColTitles({ QStringLiteral("カラム名"), QStringLiteral("フォーマット") });
    ValueList->SetColWidths(colName, 180);
    ValueList->SetColWidths(colRule, 260);
    ValueList->SetDefaultRowHeight(20);
    ValueList->setMinimumSize(460, 260);
    cmbRule = new QComboBox(p);
    cmbRule->setObjectName(QStringLiteral("cmbRule"));
    // Editable, so a rule can be typed freely and need not come from the pick list. The box stays
    // hidden until the grid places it over a cell of the rule column.
    cmbRule->setEditable(true);
    cmbRule->setMaxVisibleItems(20);
    cmbRule->addItems(TTestDataGenerator::PickList());
    cmbRule->hide();
    ValueList->Ctrls().Add(colRule, -1, cmbRule);
    pGrid->addWidget(ValueList, 0, 0, 1, 4);

    spnStart = NewSpin(p, "spnStart", 0, 100000000, 0);
    spnEnd = NewSpin(p, "spnEnd", 0, 100000000, 999);
    // The step alone accepts negative values; start and end begin at 0.
    spnStep = NewSpin(p, "spnStep", -100000000, 100000000, 1);
    auto *pCounter = new QHBoxLayout;
    pCounter->addWidget(new QLabel(QStringLiteral("開始"), p));
    pCounter->addWidget(spnStart);
    pCounter->addWidget(new QLabel(QStringLiteral("終了"), p));
    pCounter->addWidget(spnEnd);
    pCounter->addWidget(new QLabel(QStringLiteral("ステップ"), p));
    pCounter->addWidget(spnStep);
    pCounter->addStretch();
    pGrid->addLayout(pCounter, 1, 0, 1, 4);

    ckRandomInsert = NewCheck(
        p, "ckRandomInsert", QStringLiteral("ランダムな順序で挿入する (インデックスに偏りが出来にくくなる)"), false);
    ckEmptyTable = NewCheck(p, "ckEmptyTable", QStringLiteral("テーブルを空にしてから処理する"), false);
    ckUseBatchInsert = NewCheck(p, "ckUseBatchInsert", QStringLiteral("複数行インサートを使用する"), true);
    seBatchSize = NewSpin(p, "seBatchSize", 1, 100000000, 1000);
    pGrid->addWidget(ckRandomInsert, 2, 0, 1, 4);
    pGrid->addWidget(ckEmptyTable, 3, 0, 1, 4);
    auto *pBatch = new QHBoxLayout;
    pBatch->addWidget(ckUseBatchInsert);
    pBatch->addWidget(seBatchSize);
    pBatch->addWidget(new QLabel(QStringLiteral("レコードごと"), p));
    pBatch->addStretch();
    pGrid->addLayout(pBatch, 4, 0, 1, 4);

    ProgressBar = new QProgressBar(p);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    lbProgress = new QLabel(p);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    lbProgress->setMinimumWidth(120);
    pGrid->addWidget(ProgressBar, 5, 0, 1, 3);
    pGrid->addWidget(lbProgress, 5, 3);

    const auto button = [&](const char *pName, const QString &sText) {
        auto *pButton = new TBitBtn(p);
        pButton->setObjectName(QLatin1String(pName));
        pButton->setText(sText);
        return pButton;
    };
    btStart = button("btStart", QStringLiteral("開始"));
    btStart->setDefault(true);
    btCancel = button("btCancel", QStringLiteral("キャンセル"));
    btClose = button("btClose", QStringLiteral("閉じる(&C)"));
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btStart);
    pButtons->addWidget(btCancel);
    pButtons->addWidget(btClose);
    pGrid->addLayout(pButtons, 6, 0, 1, 4);
    ShellServices().FormAppearance().SwapMacButtonLayout(btStart, btClose);
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btStart, QStringLiteral("Common"), QStringLiteral("ok"));
    mainWindow.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    mainWindow.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));

    connect(btStart, &QPushButton::clicked, this, [this] { GuardHandler([this] { btStartClick(); }); });
    // Only records the request. The controls come back when the generator's Run has ended and
    // btStartClick finishes.
    connect(btCancel, &QPushButton::clicked, this, [this] { m_Generator.SetCancelRequest(true); });
    // Goes straight to done and so passes by the running check in reject. SetRunning keeps this
    // button disabled during a run for that reason.
    connect(btClose, &QPushButton::clicked, this, [this] { done(mrClose); });
    // Connected to clicked and not toggled, so the setChecked(false) inside the handler does not
    // trigger it again.
    connect(ckEmptyTable, &QCheckBox::clicked, this, [this] { GuardHandler([this] { ckEmptyTableClick(); }); });
}

// Must be called before a start, since btStartClick does nothing without a connection. The
// connection and table are kept as plain pointers, so the caller has to keep both alive while the
// dialog uses them.
void TfrmCreateTestData::Prepare(TKqExConnection &Connection, const QString &sFullTableName, TDataSet &Table)
{
    m_Connection = &Connection;
    m_sFullTableName = sFullTableName;
    m_Table = &Table;
    m_Generator.SetTarget(&Connection, sFullTableName, &Table);
    // Shared with the work closure, so the place for the result exists as long as either of them
    // holds it. The generator gets only a plain pointer to the list below, while this method still
    // owns it.
    auto details = std::make_shared<std::unique_ptr<TColumnList>>();
    WaitForCatalogWork(Connection, [details, &Connection, sFullTableName] {
        *details = Connection.CreateTableColumnDetailList(sFullTableName);
    });
    m_Generator.BuildDefaultRules(details->get());
    FillRules();
}

// Returns the dialog result of exec, which is mrClose after the Close button.
int TfrmCreateTestData::ShowModalEx(TKqExConnection &Connection, const QString &sFullTableName, TDataSet &Table)
{
    Prepare(Connection, sFullTableName, Table);
    return exec();
}

void TfrmCreateTestData::FillRules()
{
    ValueList->ControlHide();
    const std::vector<TTestDataRule> &rules = m_Generator.Rules();
    // Keeps at least one row under the titles: no rules gives 2 rows, and three rules give 4.
    ValueList->SetRowCount(std::max<int>(2, int(rules.size()) + 1));
    for (size_t i = 0; i < rules.size(); ++i) {
        ValueList->SetCells(colName, int(i) + 1, rules[i].sName);
        ValueList->SetCells(colRule, int(i) + 1, rules[i].sRule);
    }
}

// Copies the rule texts back by position, so grid rows and the generator's rules must stay in the
// same order as FillRules wrote them. Names are not read back.
void TfrmCreateTestData::StoreRules()
{
    ValueList->ControlHide();
    std::vector<TTestDataRule> &rules = m_Generator.Rules();
    for (size_t i = 0; i < rules.size(); ++i)
        rules[i].sRule = ValueList->Cells(colRule, int(i) + 1);
}

// Asks only when the box is being ticked. No is the default button, and an answer other than Yes
// takes the tick away again.
void TfrmCreateTestData::ckEmptyTableClick()
{
    if (!ckEmptyTable->isChecked())
        return;
    if (AppMessageBox(QStringLiteral("このチェックをONにすると、テストデータ生成前に対象テーブルの既存データがすべて削除されます。よろしいですか？"),
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
        != IDYES)
        ckEmptyTable->setChecked(false);
}

void TfrmCreateTestData::btStartClick()
{
    if (!m_Connection)
        return;
    // Stored before the question below, so edited rules are kept in the generator even if the user
    // then declines to start.
    StoreRules();
    // Asked at each start while the box is ticked, besides the question at the time of ticking,
    // because this is the step after which the rows are deleted.
    if (ckEmptyTable->isChecked()
        && AppMessageBox(QStringLiteral("テーブルの全データを削除してからテストデータを生成します。よろしいですか？"),
               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            != IDYES)
        return;
    // A reference into the generator, so these assignments take effect directly. The transaction
    // setting comes from the global options and has no control in this dialog.
    TTestDataOptions &options = m_Generator.Options();
    options.nStart = spnStart->value();
    options.nEnd = spnEnd->value();
    options.nStep = spnStep->value();
    options.bRandomInsert = ckRandomInsert->isChecked();
    options.bEmptyTable = ckEmptyTable->isChecked();
    options.bUseBatchInsert = ckUseBatchInsert->isChecked();
    options.nBatchSize = seBatchSize->value();
    options.bAutoTransaction = GlobalOption().DBAutoTransaction;

    TKqExConnection &connection = *m_Connection;
    m_Generator.SetCatalogRead([&connection](const std::function<void()> &Work) { WaitForCatalogWork(connection, Work); });
    // The dialog's way of waiting is used only while the dialog is on screen; if Start is run
    // without showing it, a default-constructed wait is passed.
    m_Generator.SetWorkWait(isVisible() ? DialogWorkWait() : TKqWorkWait());
    QPointer<TfrmCreateTestData> self = this;
    // Queued to the form's thread, so the widgets are updated there whichever thread reports the
    // progress. The pointer is tested again on delivery, when the form may no longer exist.
    m_Generator.SetOnProgress([self](int nWritten, int nPlanned) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, nWritten, nPlanned] {
                if (self)
                    self->ShowProgress(nWritten, nPlanned);
            },
            Qt::QueuedConnection);
    });
    SetRunning(true);
    // Shared by the success path and both handlers, so the controls come back and the editor is
    // refreshed after a failure too, when some rows may already be in the table.
    const auto finish = [this] {
        SetRunning(false);
        RefreshTableEditor();
    };
    try {
        const int nWritten = m_Generator.Run();
        // Passes the written count twice so the bar ends full: 250 rows show 250/250, whatever
        // number was planned.
        ShowProgress(nWritten, nWritten);
    } catch (const ETestDataRuleError &e) {
        // Runs first because the grid is disabled during a run and has to be enabled before a cell
        // is selected. Row() counts rules from 0, so an error in rule 0 selects grid row 1. The
        // exception then goes on to the guard around the click.
        finish();
        ValueList->SetRow(e.Row() + 1);
        ValueList->SetCol(colRule);
        throw;
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// The maximum is at least 1, because a range of 0 to 0 would show a busy animation. The value is
// capped because QProgressBar ignores one outside its range: 1200 written of 1000 planned sets the
// bar to 1000, while the label still says 1200/1000.
void TfrmCreateTestData::ShowProgress(int nWritten, int nPlanned)
{
    ProgressBar->setRange(0, std::max(1, nPlanned));
    ProgressBar->setValue(std::min(nWritten, std::max(1, nPlanned)));
    lbProgress->setText(QStringLiteral("%1/%2").arg(nWritten).arg(nPlanned));
}

// Sets the flag that reject tests together with the controls, so the two cannot disagree. Cancel
// is enabled exactly when the others are disabled.
void TfrmCreateTestData::SetRunning(bool bRunning)
{
    m_bRunning = bRunning;
    for (QWidget *pControl : std::initializer_list<QWidget *> {
             btStart, btClose, spnStart, spnEnd, spnStep, ckRandomInsert, ckEmptyTable, ValueList })
        pControl->setEnabled(!bRunning);
    btCancel->setEnabled(bRunning);
}

// Does nothing unless the active document of the main window is a table editor; qobject_cast
// yields null for other types, and for a null document.
void TfrmCreateTestData::RefreshTableEditor()
{
    auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
    auto *pTable = pMain ? qobject_cast<TfrmSqlTable *>(pMain->ActiveDocument()) : nullptr;
    if (!pTable)
        return;
    pTable->TableRefresh(false);
    // The data set is fetched again after the refresh and handed to the generator, so the next
    // start works with the one the editor holds now and not with an earlier pointer.
    if (TDataSet *pDataSet = pTable->GetDataSet()) {
        m_Table = pDataSet;
        m_Generator.SetTarget(m_Connection, m_sFullTableName, pDataSet);
    }
}

// While rows are being written, Esc or the window's close button only requests a cancel. The
// dialog then stays open after the run and needs a second close.
void TfrmCreateTestData::reject()
{
    if (m_bRunning) {
        m_Generator.SetCancelRequest(true);
        return;
    }
    TSmallDialog::reject();
}
