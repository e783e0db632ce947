/*
 * Runs a dialog that imports CSV or TSV files into the tables picked in its list. FormShow loads
 * the stored settings and the table list, and btImportClick takes the selected names and passes
 * them to RunAll, which gives one TBatchImport a single set of options, or to RunIndividually,
 * which opens the shared one-table dialog for each name. While a run lasts, m_bRunning turns
 * reject into a stop request, and m_bCloseAfterRun remembers that the dialog should close
 * afterwards. Progress comes back as queued calls that move the bar and leave the text in
 * m_sStatus, which a timer copies to the label.
 */
#include "transfer/ui/frmBatchImport.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "settings/Settings.h"
#include "shell/CatalogWait.h"
#include "transfer/BatchImport.h"
#include "transfer/ExpImpSettings.h"
#include "transfer/ui/ImportOptionControls.h"
#include "transfer/ui/ImportWait.h"
#include "transfer/ui/frmImport.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/TableListPicker.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>
#include <QTimer>

// The options loaded here are the base for every later showing: ReadSettings starts from what the
// controls hold and lays the stored values over it. CreateControls has to come first because it
// creates m_Options.
TfrmBatchImport::TfrmBatchImport(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmBatchImport"));
    setWindowTitle(QStringLiteral("連続インポート"));
    CreateControls();
    TCsvImportOptions options = TCsvImportOptions::FromGlobalOption();
    options.Encoding = GetDefaultEncoding();
    options.bUseTitle = true;
    options.sNullString = QStringLiteral("(null)");
    m_Options->Load(options);
    m_Options->EnableBinary(true);
    SettingEnables();
}

TfrmBatchImport::~TfrmBatchImport() = default;

// The QPointer becomes null by itself when the window is destroyed, so the static never keeps a
// dangling address.
TfrmBatchImport &TfrmBatchImport::Shared()
{
    static QPointer<TfrmBatchImport> s_Shared;
    return SharedForm(s_Shared);
}

void TfrmBatchImport::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    auto *pGrid = new QGridLayout(p);
    Picker = new TTableListPicker(p, true);
    pGrid->addWidget(Picker, 0, 0, 1, 2);

    ckIndividualSettings
        = new QCheckBox(QStringLiteral("個別にファイル選択と設定を行う。"), p);
    ckIndividualSettings->setObjectName(QStringLiteral("ckIndividualSettings"));
    pGrid->addWidget(ckIndividualSettings, 1, 0, 1, 2);
    txImportFolder = new QLineEdit(p);
    txImportFolder->setObjectName(QStringLiteral("txImportFolder"));
    btFolder = new QPushButton(QStringLiteral("..."), p);
    btFolder->setObjectName(QStringLiteral("btFolder"));
    btFolder->setToolTip(QStringLiteral("フォルダを選択"));
    auto *pFolder = new QHBoxLayout;
    pFolder->addWidget(new QLabel(QStringLiteral("インポートフォルダ"), p));
    pFolder->addWidget(txImportFolder, 1);
    pFolder->addWidget(btFolder);
    pGrid->addLayout(pFolder, 2, 0, 1, 2);
    rbFileNameWithSchema = new QRadioButton(QStringLiteral("スキーマ名.テーブル名.csv"), p);
    rbFileNameWithSchema->setObjectName(QStringLiteral("rbFileNameWithSchema"));
    rbFileNameWithSchema->setChecked(true);
    rbFileNameWithoutSchema = new QRadioButton(QStringLiteral("テーブル名.csv"), p);
    rbFileNameWithoutSchema->setObjectName(QStringLiteral("rbFileNameWithoutSchema"));
    // Apart from the format radios beside them: each pair is its own choice.
    auto *pNameGroup = new QButtonGroup(p);
    pNameGroup->addButton(rbFileNameWithSchema);
    pNameGroup->addButton(rbFileNameWithoutSchema);
    auto *pNames = new QHBoxLayout;
    pNames->addWidget(rbFileNameWithSchema);
    pNames->addWidget(rbFileNameWithoutSchema);
    pNames->addStretch();
    pGrid->addLayout(pNames, 3, 0, 1, 2);
    m_Options = std::make_unique<TImportOptionControls>(
        p, TImportOptionControls::ipDeleteTable | TImportOptionControls::ipTransaction | TImportOptionControls::ipBinary);
    m_Options->ckTransaction->setText(QStringLiteral("トランザクション制御を行う"));
    // Rows 0 to 3 of the grid are taken by the widgets above. Each layout call returns the row
    // where the next block starts, so the progress bar and buttons follow however many rows the
    // options use.
    int nRow = m_Options->LayoutFormat(*pGrid, 4);
    nRow = m_Options->LayoutOptions(*pGrid, nRow);

    ProgressBar = new QProgressBar(p);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    pGrid->addWidget(ProgressBar, nRow++, 0, 1, 2);
    lbStatus = new QLabel(p);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(lbStatus, 1);
    btImport = new TBitBtn(p);
    btImport->setObjectName(QStringLiteral("btImport"));
    btImport->setText(QStringLiteral("インポート(&I)"));
    btClose = new TBitBtn(p);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setText(QStringLiteral("閉じる(&C)"));
    pButtons->addWidget(btImport);
    pButtons->addWidget(btClose);
    pGrid->addLayout(pButtons, nRow, 0, 1, 2);
    ShellServices().FormAppearance().SwapMacButtonLayout(btImport, btClose);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    ShellServices().MainWindow().LoadPicture(btFolder, QStringLiteral("Common"), QStringLiteral("folder"));

    TimerStatusBarUpdate = new QTimer(this);
    TimerStatusBarUpdate->setObjectName(QStringLiteral("TimerStatusBarUpdate"));
    TimerStatusBarUpdate->setInterval(500);
    // The disabled import button serves as the sign that a run is on. Progress calls only store
    // their text, and this tick shows the latest one twice a second, so a quick run of short files
    // does not repaint the label for each call.
    connect(TimerStatusBarUpdate, &QTimer::timeout, this, [this] {
        if (!btImport->isEnabled())
            lbStatus->setText(m_sStatus);
    });
    // clicked fires for the user's clicks but not for setChecked, so code that sets these boxes
    // itself must call SettingEnables afterwards, as the constructor and FormShow do.
    for (QAbstractButton *pButton : { static_cast<QAbstractButton *>(ckIndividualSettings),
             static_cast<QAbstractButton *>(m_Options->rbFormatCSV), static_cast<QAbstractButton *>(m_Options->rbFormatTSV),
             static_cast<QAbstractButton *>(m_Options->ckUseNullString) })
        connect(pButton, &QAbstractButton::clicked, this, [this] { SettingEnables(); });
    connect(btFolder, &QPushButton::clicked, this, [this] {
        // A typed folder that does not exist is not passed on as the starting point. Cancelling
        // the chooser returns an empty string, which leaves the current text alone.
        const QString sStart = QDir(txImportFolder->text()).exists() ? txImportFolder->text() : QString();
        const QString sFolder = QFileDialog::getExistingDirectory(this, QString(), sStart);
        if (!sFolder.isEmpty())
            txImportFolder->setText(sFolder);
    });
    connect(btImport, &QPushButton::clicked, this, [this] { GuardHandler([this] { btImportClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &TfrmBatchImport::reject);
}

// In individual mode the shared folder, file name and format settings are disabled, since each
// table then goes through its own dialog. The method derives everything from the current check
// states, so it can be called again at any time.
void TfrmBatchImport::SettingEnables()
{
    const bool bGeneral = !ckIndividualSettings->isChecked();
    QList<QWidget *> general = m_Options->RunControls();
    general << txImportFolder << btFolder << rbFileNameWithSchema << rbFileNameWithoutSchema << m_Options->rbFormatCSV
            << m_Options->rbFormatTSV << m_Options->cmbEncoding << m_Options->ckUseBatchInsert << m_Options->seBatchSize
            << m_Options->cmbBinaryExpressionMode;
    for (QWidget *pControl : general)
        pControl->setEnabled(bGeneral);
    m_Options->EnableBinary(bGeneral);
    // The null text needs both general mode and its own check box.
    m_Options->txNullString->setEnabled(bGeneral && m_Options->ckUseNullString->isChecked());
    const QString sExt = m_Options->rbFormatTSV->isChecked() ? QStringLiteral("tsv") : QStringLiteral("csv");
    for (QRadioButton *pRadio : { rbFileNameWithSchema, rbFileNameWithoutSchema })
        pRadio->setText(pRadio->text().chopped(3) + sExt);
}

void TfrmBatchImport::ReadSettings()
{
    const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
    Picker->ckEasyMultiSelect->setChecked(settings->ReadBool(QStringLiteral("EasyMultiSelect"), false));
    txImportFolder->setText(settings->ReadString(QStringLiteral("Folder"), QString()));
    const bool bWithSchema = settings->ReadBool(QStringLiteral("FileNameWithSchema"), true);
    rbFileNameWithSchema->setChecked(bWithSchema);
    rbFileNameWithoutSchema->setChecked(!bWithSchema);
    TCsvImportOptions options;
    // Takes the current control values first, so that fields which the two reads below do not set
    // keep their values when Load writes the whole set back.
    m_Options->Store(options);
    options.Encoding = ReadExpImpEncoding(*settings);
    ReadBatchSettings(options);
    m_Options->Load(options);
}

// Called by reject just before the dialog closes. A std::exception from the settings store is
// swallowed so that a failed save does not keep the dialog open.
void TfrmBatchImport::WriteSettings()
{
    try {
        const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
        settings->WriteBool(QStringLiteral("EasyMultiSelect"), Picker->ckEasyMultiSelect->isChecked());
        settings->WriteString(QStringLiteral("Folder"), txImportFolder->text());
        settings->WriteBool(QStringLiteral("FileNameWithSchema"), rbFileNameWithSchema->isChecked());
        settings->WriteString(QStringLiteral("EncodingName"), m_Options->cmbEncoding->currentText());
        TCsvImportOptions options;
        m_Options->Store(options);
        WriteBatchSettings(options);
    } catch (const std::exception &) {
        // The next showing starts from the stored or default values.
    }
}

// The one instance is shown again and again, so leftovers of the last showing are cleared here. A
// stale m_bCloseAfterRun would make RunIndividually stop before its first table. SettingEnables
// follows ReadSettings because it depends on the format and null text choices just loaded.
void TfrmBatchImport::FormShow()
{
    SetThemeColor(*this);
    lbStatus->clear();
    ProgressBar->setValue(0);
    m_bCloseAfterRun = false;
    GuardHandler([this] { ReadSettings(); });
    SettingEnables();
    Picker->SetConnection(m_TargetConnection);
    GuardHandler([this] { Picker->Prepare(); });
}

// During a run this only asks for a stop and returns with the dialog still open; the restore step
// in btImportClick calls it again once the run is over. Settings are therefore saved only on the
// call that really closes.
void TfrmBatchImport::reject()
{
    if (m_bRunning) {
        // Closes once the run has ended.
        m_bCloseAfterRun = true;
        // m_pBatch is set only while RunAll is working. In individual mode it is null, and the
        // request to the single dialog's importer below is the one that counts.
        if (m_pBatch)
            m_pBatch->Cancel();
        TfrmImport::Shared().Importer().SetCancelRequest(true);
        return;
    }
    WriteSettings();
    TSmallDialog::reject();
}

// Puts the dialog into its running state, does the work and relies on a local object's destructor
// to undo that state. Without a connection it does nothing.
void TfrmBatchImport::btImportClick()
{
    if (!m_TargetConnection)
        return;
    const QStringList ssTables = Picker->SelectedNames();
    btImport->setEnabled(false);
    TimerStatusBarUpdate->start();
    // A QProgressBar with the range 0 to 0 shows an endless busy animation, so the maximum is at
    // least 1: no tables gives 0 to 1, twelve tables give 0 to 12.
    ProgressBar->setRange(0, qMax(1, int(ssTables.size())));
    ProgressBar->setValue(0);
    lbStatus->clear();
    m_sStatus.clear();
    m_bRunning = true;
    // The destructor runs on a normal return and also when an import throws, so the button, timer
    // and flags are restored either way. It is declared before the run starts for that reason.
    struct TRestore
    {
        TfrmBatchImport &Form;
        ~TRestore()
        {
            Form.m_bRunning = false;
            // The pointer refers to a local of RunAll, which is gone by now.
            Form.m_pBatch = nullptr;
            Form.ProgressBar->setValue(0);
            Form.btImport->setEnabled(true);
            Form.TimerStatusBarUpdate->stop();
            Form.lbStatus->clear();
            // Queued, so the dialog closes from the event loop after this handler has unwound. By
            // then m_bRunning is false and reject takes its closing path.
            if (Form.m_bCloseAfterRun)
                QMetaObject::invokeMethod(&Form, &TfrmBatchImport::reject, Qt::QueuedConnection);
        }
    } restore { *this };
    if (ckIndividualSettings->isChecked())
        RunIndividually(ssTables);
    else
        RunAll(ssTables);
}

int TfrmBatchImport::RunAll(const QStringList &ssTables)
{
    TBatchImport batch(*m_TargetConnection);
    batch.m_ssTables = ssTables;
    batch.m_sImportFolder = txImportFolder->text();
    batch.m_bFileNameWithSchema = rbFileNameWithSchema->isChecked();
    // Starts from the single import dialog's options and lays this dialog's controls over them, so
    // settings that have no control here still carry over.
    TCsvImportOptions options = TfrmImport::Shared().Options();
    m_Options->Store(options);
    batch.m_Options = options;
    batch.SetWorkWait(DialogWorkWait());
    QPointer<TfrmBatchImport> self = this;
    // The callback may come from another thread. Posting to qApp moves the work to the GUI thread,
    // where widgets may be touched, and the QPointer is tested there, when the call is delivered,
    // because the form may have gone in the meantime.
    batch.SetOnProgress([self](const QString &sStatus, int nDone) {
        QMetaObject::invokeMethod(
            qApp,
            [self, sStatus, nDone] {
                if (!self)
                    return;
                self->m_sStatus = sStatus;
                self->ProgressBar->setValue(nDone);
            },
            Qt::QueuedConnection);
    });
    // Must be set before Run, or reject would have no batch to cancel.
    m_pBatch = &batch;
    int nImported = 0;
    try {
        nImported = batch.Run();
    } catch (...) {
        // Tables already imported lose their selection even when the run fails, so a second start
        // covers only the rest. If A and B are reported as imported when C fails, C and those
        // after it stay selected.
        Picker->Deselect(batch.ImportedTables());
        throw;
    }
    Picker->Deselect(batch.ImportedTables());
    // The batch's options stay for the next single import.
    TfrmImport::Shared().AdoptOptions(options, nImported > 0);
    return nImported;
}

// Opens the one-table dialog for each name in turn and counts those that return something other
// than 0. The total is reported even after an early stop.
int TfrmBatchImport::RunIndividually(const QStringList &ssTables)
{
    if (ssTables.isEmpty())
        throw EVelqError(QStringLiteral("テーブルが選択されていません。"));
    TKqExConnection &connection = *m_TargetConnection;
    TfrmImport &single = TfrmImport::Shared();
    int nImported = 0;
    for (const QString &sTable : ssTables) {
        // Set by reject, so a close request also skips the tables still waiting.
        if (m_bCloseAfterRun)
            break;
        // The closure holds its own copy of the shared pointer, so the slot for the result lives
        // as long as either side needs it. The condition 1=0 matches no row: the query supplies
        // the columns of the table without reading its data.
        auto target = std::make_shared<std::unique_ptr<TDataSet>>();
        WaitForCatalogWork(connection, [target, &connection, sTable] {
            *target = connection.CreateResultSet(QStringLiteral("select * from ") + sTable + QStringLiteral(" where 1=0"));
        });
        const bool bOk = GuardHandler([&] {
            if (single.ShowModalEx(**target, connection, sTable) != 0)
                ++nImported;
        });
        // Depends on the absence of an error, not on the count. A table whose dialog returned 0 is
        // deselected but not counted, while one that failed stays selected. With three tables
        // where the second returns 0, the bar reaches 3 and the message says 2.
        if (bOk)
            Picker->Deselect({ sTable });
        ProgressBar->setValue(ProgressBar->value() + 1);
    }
    AppMessageBox(nImported > 0 ? QStringLiteral("%1 個のテーブルをインポートしました。").arg(nImported)
                                : QStringLiteral("テーブルはインポートされませんでした。"),
        MB_OK | MB_ICONINFORMATION);
    return nImported;
}
