/*
 * Shows the batch export dialog and runs the export from it. FormShow fits the controls to the
 * target connection and reads the stored settings; btExportClick copies the controls into a
 * TBatchExport, and Run executes it while events keep flowing. m_pExport is set for exactly as
 * long as an export runs, and it decides whether reject cancels the work or closes the dialog,
 * whether a second start is refused and whether late progress is dropped. The target connection
 * must be set before the dialog is shown.
 */
#include "transfer/ui/frmBatchExport.h"

#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "settings/Settings.h"
#include "transfer/BatchExport.h"
#include "transfer/ExpImpSettings.h"
#include "transfer/ui/ExportDialogSupport.h"
#include "transfer/ui/ImportWait.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>

namespace {

// EncodingName and Folder are the same keys, in the same section, that ChooseImportFile reads. A
// folder stored here is therefore also where the next import starts, and the other way round.
const QString kEncodingName = QStringLiteral("EncodingName");
const QString kFolder = QStringLiteral("Folder");
const QString kFileNameWithSchema = QStringLiteral("FileNameWithSchema");
const QString kEasyMultiSelect = QStringLiteral("EasyMultiSelect");
const QString kStringTrimR = QStringLiteral("StringTrimR");

QComboBox *NewCombo(QWidget *pParent, const char *pName, const QStringList &ssItems, int nIndex)
{
    auto *pCombo = new QComboBox(pParent);
    pCombo->setObjectName(QLatin1String(pName));
    pCombo->addItems(ssItems);
    // Has to follow addItems, as an empty combo has no entry to select.
    pCombo->setCurrentIndex(nIndex);
    return pCombo;
}

QRadioButton *NewRadio(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pRadio = new QRadioButton(sCaption, pParent);
    pRadio->setObjectName(QLatin1String(pName));
    return pRadio;
}

// Turns the index back into an encoding, with the default one standing in when the list has none
// for it.
const TEncoding *ComboEncoding(const QComboBox &Combo)
{
    const TEncoding *pEncoding = GetEncodingByIndex(Combo.currentIndex());
    return pEncoding ? pEncoding : GetDefaultEncoding();
}

} // namespace

TfrmBatchExport::TfrmBatchExport(QWidget *pParent)
    : TSmallDialog(pParent)
{
    setObjectName(QStringLiteral("frmBatchExport"));
    setWindowTitle(QStringLiteral("一括エクスポート"));
    CreateControls();
}

TfrmBatchExport::~TfrmBatchExport() = default;

// Builds the grid from top to bottom, with nRow as the next free row, then connects the signals.
// FormatChange runs last because it needs nearly all of the controls to exist.
void TfrmBatchExport::CreateControls()
{
    QWidget *p = CreateDialogBackground(*this);
    auto *pGrid = new QGridLayout(p);
    int nRow = 0;
    shapeDBColor = CreateColorPatch(p);
    Picker = new TTableListPicker(p, true);
    Picker->SetExpressionOnObjectName(true);
    Picker->AddBesideDatabase(shapeDBColor);
    pGrid->addWidget(Picker, nRow++, 0, 1, 4);

    edOutputFolder = new QLineEdit(p);
    edOutputFolder->setObjectName(QStringLiteral("edOutputFolder"));
    SpeedButton1 = new QPushButton(QStringLiteral("..."), p);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("フォルダを選択"));
    pGrid->addWidget(new QLabel(QStringLiteral("出力先フォルダ"), p), nRow, 0);
    auto *pFolder = new QHBoxLayout;
    pFolder->addWidget(edOutputFolder, 1);
    pFolder->addWidget(SpeedButton1);
    pGrid->addLayout(pFolder, nRow++, 1, 1, 3);

    rbFileNameWithSchema = NewRadio(p, "rbFileNameWithSchema", QString());
    rbFileNameWithSchema->setChecked(true);
    rbFileNameWithoutSchema = NewRadio(p, "rbFileNameWithoutSchema", QString());
    auto *pNames = new QHBoxLayout;
    // Radio buttons with the same parent exclude each other. Adding them to this container's
    // layout makes the container their parent, which keeps the file name choice apart from the
    // format choice below.
    auto *pNameGroup = new QWidget(p);
    pNameGroup->setLayout(pNames);
    pNames->setContentsMargins(0, 0, 0, 0);
    pNames->addWidget(rbFileNameWithSchema);
    pNames->addWidget(rbFileNameWithoutSchema);
    pNames->addStretch();
    pGrid->addWidget(new QLabel(QStringLiteral("ファイル名"), p), nRow, 0);
    pGrid->addWidget(pNameGroup, nRow++, 1, 1, 3);

    rbTypeCsv = NewRadio(p, "rbTypeCsv", QStringLiteral("CSV"));
    // The file name radios have left p by now. If they were still on it, checking this one would
    // clear the choice made there.
    rbTypeCsv->setChecked(true);
    rbTypeTsv = NewRadio(p, "rbTypeTsv", QStringLiteral("TSV"));
    rbTypeJson = NewRadio(p, "rbTypeJson", QStringLiteral("JSON"));
    rbTypeInsert = NewRadio(p, "rbTypeInsert", QStringLiteral("INSERT"));
    auto *pTypes = new QHBoxLayout;
    auto *pTypeGroup = new QWidget(p);
    pTypeGroup->setLayout(pTypes);
    pTypes->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton *pRadio : { rbTypeCsv, rbTypeTsv, rbTypeJson, rbTypeInsert })
        pTypes->addWidget(pRadio);
    pTypes->addStretch();
    pGrid->addWidget(new QLabel(QStringLiteral("形式"), p), nRow, 0);
    pGrid->addWidget(pTypeGroup, nRow++, 1, 1, 3);

    const QStringList ssEncodings = GetEncodingDisplayNames();
    const int nDefault = IndexOfEncoding(GetDefaultEncoding());
    cmbEncoding = NewCombo(p, "cmbEncoding", ssEncodings, nDefault);
    // The order must match kLineBreaks in btExportClick, which is read by this index. The starting
    // index 2 is CR+LF.
    cmbLineBreak = NewCombo(p, "cmbLineBreak", { QStringLiteral("LF"), QStringLiteral("CR"), QStringLiteral("CR+LF") }, 2);
    pGrid->addWidget(new QLabel(QStringLiteral("エンコーディング"), p), nRow, 0);
    pGrid->addWidget(cmbEncoding, nRow, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("改行コード"), p), nRow, 2);
    pGrid->addWidget(cmbLineBreak, nRow++, 3);

    // The order must match TBinaryExpressionMode, since the index is cast to it when the export
    // starts.
    cmbBinaryExpressionMode = NewCombo(p, "cmbBinaryExpressionMode",
        { QStringLiteral("出力しない"), QStringLiteral("16進数表現で出力(推奨)"), QStringLiteral("Base64で出力(推奨)"),
            QStringLiteral("指定エンコーディングでDBから読込・文字列出力") },
        int(bemBase64));
    cmbBinaryEncoding = NewCombo(p, "cmbBinaryEncoding", ssEncodings, nDefault);
    ckBinaryOutput = new QCheckBox(QStringLiteral("出力する"), p);
    ckBinaryOutput->setObjectName(QStringLiteral("ckBinaryOutput"));
    ckBinaryOutput->setChecked(true);
    ckBinaryOutput->hide();
    seBulkInsert = new QSpinBox(p);
    seBulkInsert->setObjectName(QStringLiteral("seBulkInsert"));
    seBulkInsert->setRange(1, 10000);
    seBulkInsert->setValue(1000);
    auto *lbBulkInsert = new QLabel(QStringLiteral("バルクインサート"), p);
    // FormatChange finds the label by this name, as no member keeps a pointer to it.
    lbBulkInsert->setObjectName(QStringLiteral("lbBulkInsert"));
    auto *pBinary = new QHBoxLayout;
    // The INSERT check box takes the place of the mode list.
    pBinary->addWidget(cmbBinaryExpressionMode, 1);
    pBinary->addWidget(ckBinaryOutput, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("バイナリ"), p), nRow, 0);
    pGrid->addLayout(pBinary, nRow, 1);
    pGrid->addWidget(cmbBinaryEncoding, nRow, 3);
    auto *pBulk = new QHBoxLayout;
    pBulk->addWidget(lbBulkInsert);
    pBulk->addWidget(seBulkInsert, 1);
    // Covers columns 2 and 3 of the row whose column 3 already holds the binary encoding.
    // FormatChange shows either one or the other, so the two are not visible together.
    pGrid->addLayout(pBulk, nRow++, 2, 1, 2);
    ckStringTrimR = new QCheckBox(QStringLiteral("文字列右側のトリム"), p);
    ckStringTrimR->setObjectName(QStringLiteral("ckStringTrimR"));
    pGrid->addWidget(ckStringTrimR, nRow++, 1, 1, 3);

    ProgressBar = new QProgressBar(p);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    pGrid->addWidget(ProgressBar, nRow++, 0, 1, 4);
    btExport = new TBitBtn(p);
    btExport->setObjectName(QStringLiteral("btExport"));
    btExport->setText(QStringLiteral("エクスポート(&E)"));
    btCancel = new TBitBtn(p);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btExport);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, nRow++, 0, 1, 4);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    pGrid->addWidget(StatusBar, nRow++, 0, 1, 4);
    ShellServices().FormAppearance().SwapMacButtonLayout(btExport, btCancel);
    ShellServices().MainWindow().LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    ShellServices().MainWindow().LoadPicture(SpeedButton1, QStringLiteral("Common"), QStringLiteral("folder"));

    for (QRadioButton *pRadio : { rbTypeCsv, rbTypeTsv, rbTypeJson, rbTypeInsert })
        connect(pRadio, &QRadioButton::toggled, this, [this](bool bOn) {
            if (bOn)
                FormatChange();
        });
    connect(cmbBinaryExpressionMode, &QComboBox::currentIndexChanged, this, [this] { FormatChange(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(btExport, &QPushButton::clicked, this, [this] { GuardHandler([this] { btExportClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &TfrmBatchExport::reject);
    // Gives the file name radios their captions, which were created empty, and hides the INSERT
    // controls for the CSV start.
    FormatChange();
}

// Brings the controls in line with the chosen format; it reads the whole state afresh, so it can
// be called at any time after CreateControls. Choosing TSV, for example, puts .tsv at the end of
// both file name captions, shows the binary combos and hides the bulk insert count.
void TfrmBatchExport::FormatChange()
{
    QString sExt = QStringLiteral(".csv");
    if (rbTypeTsv->isChecked())
        sExt = QStringLiteral(".tsv");
    else if (rbTypeJson->isChecked())
        sExt = QStringLiteral(".json");
    else if (rbTypeInsert->isChecked())
        sExt = QStringLiteral(".sql");
    rbFileNameWithSchema->setText(QStringLiteral("スキーマ名.テーブル名") + sExt);
    rbFileNameWithoutSchema->setText(QStringLiteral("テーブル名") + sExt);
    const bool bJson = rbTypeJson->isChecked();
    const bool bInsert = rbTypeInsert->isChecked();
    // JSON is always UTF-8 without a byte-order mark.
    cmbEncoding->setEnabled(!bJson);
    cmbBinaryExpressionMode->setVisible(!bInsert);
    cmbBinaryExpressionMode->setEnabled(!bJson);
    cmbBinaryEncoding->setVisible(!bInsert);
    // The encoding matters only when binary data is written as text, so it needs that mode and a
    // format other than JSON.
    cmbBinaryEncoding->setEnabled(!bJson && cmbBinaryExpressionMode->currentIndex() == int(bemEncodingString));
    ckBinaryOutput->setVisible(bInsert);
    seBulkInsert->setVisible(bInsert);
    if (auto *pLabel = findChild<QLabel *>(QStringLiteral("lbBulkInsert")))
        pLabel->setVisible(bInsert);
}

// A value missing from the store leaves its control as it is. The format, the line break, the
// binary choices and the bulk count are not stored, so they are not touched here.
void TfrmBatchExport::ReadSettings()
{
    const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
    if (settings->ValueExists(kEncodingName))
        cmbEncoding->setCurrentIndex(IndexOfEncoding(ReadExpImpEncoding(*settings)));
    if (settings->ValueExists(kFolder))
        edOutputFolder->setText(settings->ReadString(kFolder, QString()));
    if (settings->ValueExists(kFileNameWithSchema)) {
        const bool bWithSchema = settings->ReadBool(kFileNameWithSchema, true);
        // Both radios are set because an exclusive radio cannot be cleared directly: for false,
        // the first line has no effect and the second moves the choice.
        rbFileNameWithSchema->setChecked(bWithSchema);
        rbFileNameWithoutSchema->setChecked(!bWithSchema);
    }
    if (settings->ValueExists(kEasyMultiSelect))
        Picker->ckEasyMultiSelect->setChecked(settings->ReadBool(kEasyMultiSelect, false));
    if (settings->ValueExists(kStringTrimR))
        ckStringTrimR->setChecked(settings->ReadBool(kStringTrimR, false));
}

void TfrmBatchExport::WriteSettings()
{
    try {
        const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
        // The encoding is stored as its display text, not as its index, so the entry does not
        // depend on the order of the list.
        settings->WriteString(kEncodingName, cmbEncoding->currentText());
        settings->WriteString(kFolder, edOutputFolder->text());
        settings->WriteBool(kFileNameWithSchema, rbFileNameWithSchema->isChecked());
        settings->WriteBool(kEasyMultiSelect, Picker->ckEasyMultiSelect->isChecked());
        settings->WriteBool(kStringTrimR, ckStringTrimR->isChecked());
    } catch (const std::exception &) {
        // The next showing starts from the stored or designed values.
    }
}

// Prepares the dialog for the connection in m_TargetConnection. Without one, the INSERT check and
// the bulk default are skipped and the colour patch stays hidden.
void TfrmBatchExport::FormShow()
{
    ShellServices().FormAppearance().ApplyForm(this);
    SetThemeColor(*this);
    ShowConnectionColor(*shapeDBColor, m_TargetConnection);
    StatusBar->clearMessage();
    ProgressBar->setValue(0);
    if (m_TargetConnection) {
        rbTypeInsert->setEnabled(TBatchExport::IsInsertAvailable(*m_TargetConnection));
        // Disabling a radio does not clear it, so an INSERT choice the connection cannot serve
        // would still be exported. Checking CSV moves the choice, and its toggled signal runs
        // FormatChange.
        if (!rbTypeInsert->isEnabled() && rbTypeInsert->isChecked())
            rbTypeCsv->setChecked(true);
        // Replaces a count left from an earlier showing. The spin box limits the value to 1 to
        // 10000.
        seBulkInsert->setValue(TBatchExport::DefaultBulkInsert(*m_TargetConnection));
    }
    GuardHandler([this] { ReadSettings(); });
    Picker->SetConnection(m_TargetConnection);
    GuardHandler([this] { Picker->Prepare(); });
}

void TfrmBatchExport::SpeedButton1Click()
{
    const QString sFolder = ExportFolderChooser()(this, edOutputFolder->text());
    // An empty answer means the choice was cancelled, and the folder typed so far stays.
    if (!sFolder.isEmpty())
        edOutputFolder->setText(sFolder);
}

// Reached from the Cancel button, from Esc and from closing the window. During an export it just
// asks for the cancel and keeps the dialog open, because the export object lives in btExportClick,
// which is still waiting in Run. Otherwise the settings are saved and the dialog closes.
void TfrmBatchExport::reject()
{
    if (m_pExport) {
        m_pExport->Cancel();
        return;
    }
    WriteSettings();
    TSmallDialog::reject();
}

void TfrmBatchExport::btExportClick()
{
    // Events are handled while an export waits, so this could be entered again before the first
    // run is over; a running export makes it return.
    if (!m_TargetConnection || m_pExport)
        return;
    // Lives on the stack for the whole run; m_pExport points to it and is cleared before it is
    // destroyed.
    TBatchExport batch(*m_TargetConnection);
    batch.m_ssTables = Picker->SelectedNames();
    batch.m_sOutputFolder = edOutputFolder->text();
    batch.m_bFileNameWithSchema = rbFileNameWithSchema->isChecked();
    batch.m_Format = rbTypeTsv->isChecked() ? befTsv
        : rbTypeJson->isChecked()           ? befJson
        : rbTypeInsert->isChecked()         ? befInsert
                                            : befCsv;
    batch.m_Encoding = ComboEncoding(*cmbEncoding);
    static const QString kLineBreaks[] = { QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n") };
    // The index is forced into the array: no selection, -1, gives LF, and 2 gives CR+LF.
    batch.m_sLineBreak = kLineBreaks[qBound(0, cmbLineBreak->currentIndex(), 2)];
    // Controls that the format hides or disables are copied as well, so the export receives the
    // binary mode, the output flag and the bulk count together whatever the format is.
    batch.m_BinaryExpressionMode = TBinaryExpressionMode(qMax(0, cmbBinaryExpressionMode->currentIndex()));
    batch.m_BinaryEncoding = ComboEncoding(*cmbBinaryEncoding);
    batch.m_bBinaryOutput = ckBinaryOutput->isChecked();
    batch.m_nBulkInsert = seBulkInsert->value();
    batch.m_bStringTrimR = ckStringTrimR->isChecked();
    // A negative result leaves the dialog open with its choices in place. Zero or more saves the
    // settings and closes it.
    if (Run(batch) >= 0) {
        WriteSettings();
        // The base method closes directly; going through this class's reject would write the
        // settings a second time.
        TSmallDialog::reject();
    }
}

// Runs the export to its end and returns its result. The button state, m_pExport and the progress
// callback must all be in place before Execute, because events and progress can arrive as soon as
// it starts.
int TfrmBatchExport::Run(TBatchExport &Export)
{
    // Queued progress calls can still be pending when the form is destroyed; this pointer turns
    // null then.
    QPointer<TfrmBatchExport> self = this;
    Export.SetWorkWait(DialogWorkWait());
    Export.SetOnProgress([self](const QString &sStatus, int nDone) {
        // The widgets are touched in a call queued to the application's thread, with the status
        // text and the count copied into it.
        QMetaObject::invokeMethod(
            qApp,
            [self, sStatus, nDone] {
                // A line queued before the end does not outlive the run.
                if (!self || !self->m_pExport)
                    return;
                self->StatusBar->showMessage(sStatus);
                self->ProgressBar->setValue(nDone);
            },
            Qt::QueuedConnection);
    });
    btExport->setEnabled(false);
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty selection gets 0 to
    // 1. Five tables give 0 to 5.
    ProgressBar->setRange(0, qMax(1, int(Export.m_ssTables.size())));
    ProgressBar->setValue(0);
    // From here on reject cancels instead of closing, and queued progress lines are shown.
    m_pExport = &Export;
    // Resets the form in a destructor, so it happens both on a normal return and when Execute
    // throws. Without it m_pExport would point to a destroyed export and the button would stay
    // disabled.
    struct TRestore
    {
        TfrmBatchExport &Form;
        ~TRestore()
        {
            Form.m_pExport = nullptr;
            Form.btExport->setEnabled(true);
            Form.StatusBar->clearMessage();
        }
    } restore { *this };
    // The result is taken before restore is destroyed, so the form still counts as running until
    // Execute has returned.
    return Export.Execute();
}
