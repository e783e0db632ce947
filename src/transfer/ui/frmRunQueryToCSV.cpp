/*
 * Collects the options for running SQL into CSV/TSV files and hands them to a shared run object.
 * The constructor creates that object first, builds the controls and fills them from the settings
 * the object carries. The controls then live on their own until btRunClick checks the folder,
 * copies the choices back into the object, calls its Run() and closes with OK. Cancel goes
 * straight to reject, so the object keeps the values it started with.
 */
#include "transfer/ui/frmRunQueryToCSV.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "settings/KqOption.h"
#include "transfer/RunQueryToCsv.h"
#include "transfer/ui/ImportOptionControls.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// The run is made in the initializer list because its settings supply the starting values.
// CreateControls has to come before the filling, as it creates the widgets that are filled.
TfrmRunQueryToCSV::TfrmRunQueryToCSV(QWidget *pOwner)
    : TSmallDialog(pOwner)
    , m_Run(std::make_shared<TRunQueryToCsv>())
{
    setObjectName(QStringLiteral("frmRunQueryToCSV"));
    setWindowTitle(QStringLiteral("SQLを実行し、結果セットをグリッドではなくCSV/TSVファイルに出力"));
    CreateControls();
    const TRunQueryToCsvSettings &settings = m_Run->m_Settings;
    txOutputFolder->setText(settings.sFolder);
    ckFileNameFromSqlTitle->setChecked(settings.bFileNameFromSqlTitle);
    SelectEncoding(cmbEncoding, settings.Encoding);
    // indexOf gives -1 for an extension that is not in the list; raising it to 0 selects the first
    // one instead of leaving the box without a choice.
    cmbExt->setCurrentIndex(std::max(0, int(TRunQueryToCsv::Extensions().indexOf(settings.sExt))));
    txFileNamePrefix->setText(m_Run->m_sFileNamePrefix);
    // A check box signals only a change, so a stored "off" on the freshly made, unchecked box
    // would raise nothing; the direct call sets the prefix controls in either case.
    ckFileNameFromSqlTitleClick();
}

// The run is held by a shared pointer, so a caller that copied it from Run() keeps it alive after
// the dialog is gone.
TfrmRunQueryToCSV::~TfrmRunQueryToCSV() = default;

// Returns a reference to one function object shared by the whole program, made on the first call.
// Assigning to it replaces the chooser for every dialog of this class from then on.
TfrmRunQueryToCSV::TFolderChooser &TfrmRunQueryToCSV::FolderChooser()
{
    static TFolderChooser chooser = [](QWidget *pParent, const QString &sFolder) {
        return QFileDialog::getExistingDirectory(
            pParent, QStringLiteral("フォルダを選択"), sFolder, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    };
    return chooser;
}

void TfrmRunQueryToCSV::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    auto *pGrid = new QGridLayout(p);
    // Returns the widget as a plain QWidget, so a further call can be chained only if QWidget
    // itself has it, such as setMinimumWidth or setToolTip.
    const auto named = [](QWidget *pWidget, const char *pName) {
        pWidget->setObjectName(QLatin1String(pName));
        return pWidget;
    };

    txOutputFolder = new QLineEdit(p);
    named(txOutputFolder, "txOutputFolder")->setMinimumWidth(360);
    SpeedButton2 = new QToolButton(p);
    named(SpeedButton2, "SpeedButton2")->setToolTip(QStringLiteral("フォルダを選択"));
    SpeedButton2->setText(QStringLiteral("..."));
    pGrid->addWidget(new QLabel(QStringLiteral("出力先フォルダ"), p), 0, 0);
    pGrid->addWidget(txOutputFolder, 0, 1, 1, 2);
    pGrid->addWidget(SpeedButton2, 0, 3);

    ckFileNameFromSqlTitle = new QCheckBox(QStringLiteral("SQLのタイトル(--* DataTitle 疑似命令)からファイル名を決定する"), p);
    named(ckFileNameFromSqlTitle, "ckFileNameFromSqlTitle");
    pGrid->addWidget(ckFileNameFromSqlTitle, 1, 1, 1, 3);

    txFileNamePrefix = new QLineEdit(p);
    named(txFileNamePrefix, "txFileNamePrefix");
    // Stands between prefix and extension so that the row reads as one file name: the prefix "abc"
    // shows as abc, then _xxx., then the chosen extension.
    lbFileNameSuffixNumber = new QLabel(QStringLiteral("_xxx."), p);
    named(lbFileNameSuffixNumber, "lbFileNameSuffixNumber");
    cmbExt = new QComboBox(p);
    named(cmbExt, "cmbExt");
    cmbExt->addItems(TRunQueryToCsv::Extensions());
    pGrid->addWidget(new QLabel(QStringLiteral("ファイル名"), p), 2, 0);
    auto *pName = new QHBoxLayout;
    pName->addWidget(txFileNamePrefix, 1);
    pName->addWidget(lbFileNameSuffixNumber);
    pName->addWidget(cmbExt);
    pGrid->addLayout(pName, 2, 1, 1, 3);
    pGrid->addWidget(new QLabel(QStringLiteral("xxxは001からの連番で採番されます。"), p), 3, 1, 1, 3);

    cmbEncoding = NewEncodingCombo(p, "cmbEncoding");
    pGrid->addWidget(new QLabel(QStringLiteral("エンコーディング"), p), 4, 0);
    pGrid->addWidget(cmbEncoding, 4, 1, 1, 3);

    // The limit is put into the text when the dialog is built; a later change of the option does
    // not alter an open dialog.
    ckSqlDisableMaxRecords = new QCheckBox(
        QStringLiteral("結果セット最大行数(%1)の制限を一時的に無効化").arg(GlobalOption().DBMaxRecords), p);
    named(ckSqlDisableMaxRecords, "ckSqlDisableMaxRecords");
    // Set on for each new dialog; unlike the folder, encoding and extension, this choice is not
    // taken from the run's settings.
    ckSqlDisableMaxRecords->setChecked(true);
    pGrid->addWidget(ckSqlDisableMaxRecords, 5, 1, 1, 3);

    btRun = new TBitBtn(p);
    named(btRun, "btRun");
    btRun->setText(QStringLiteral("実行(&R)"));
    btRun->setDefault(true);
    btCancel = new TBitBtn(p);
    named(btCancel, "btCancel");
    btCancel->setText(QStringLiteral("キャンセル"));
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btRun);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, 6, 0, 1, 4);
    ShellServices().FormAppearance().SwapMacButtonLayout(btRun, btCancel);
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btRun, QStringLiteral("Common"), QStringLiteral("btSqlRunCSV"));
    mainWindow.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    mainWindow.LoadPicture(SpeedButton2, QStringLiteral("Common"), QStringLiteral("folder"));

    connect(btRun, &QPushButton::clicked, this, [this] { GuardHandler([this] { btRunClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &TfrmRunQueryToCSV::reject);
    // Uses toggled rather than clicked, so that a change made by code updates the prefix controls
    // as well.
    connect(ckFileNameFromSqlTitle, &QCheckBox::toggled, this, [this] { ckFileNameFromSqlTitleClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { GuardHandler([this] { SpeedButton2Click(); }); });
}

// Reads the check box as it is now; the run receives its copy of this value only in btRunClick.
bool TfrmRunQueryToCSV::SqlDisableMaxRecord() const
{
    return ckSqlDisableMaxRecords->isChecked();
}

// A prefix matters only when the names do not come from the SQL titles, so the two controls are
// enabled in the opposite sense to the check box. The prefix text itself is kept while disabled.
void TfrmRunQueryToCSV::ckFileNameFromSqlTitleClick()
{
    const bool bPrefix = !ckFileNameFromSqlTitle->isChecked();
    txFileNamePrefix->setEnabled(bPrefix);
    lbFileNameSuffixNumber->setEnabled(bPrefix);
}

// Starts at the folder typed so far. An empty result means the choice was cancelled, and the typed
// folder stays.
void TfrmRunQueryToCSV::SpeedButton2Click()
{
    const QString sFolder = FolderChooser()(this, txOutputFolder->text());
    if (!sFolder.isEmpty())
        txOutputFolder->setText(sFolder);
}

// Refuses an empty or blank folder before anything is written, leaving the dialog open and the run
// unchanged. The folder is stored without surrounding blanks, the prefix exactly as typed, even
// while its field is disabled.
void TfrmRunQueryToCSV::btRunClick()
{
    // An empty folder would write into whatever the program's working folder is.
    if (txOutputFolder->text().trimmed().isEmpty()) {
        AppMessageBox(QStringLiteral("出力先フォルダを指定してください。"), MB_OK | MB_ICONWARNING);
        txOutputFolder->setFocus();
        return;
    }
    // A reference, so the assignments below change the run's own settings and not a copy.
    TRunQueryToCsvSettings &settings = m_Run->m_Settings;
    settings.sFolder = txOutputFolder->text().trimmed();
    settings.bFileNameFromSqlTitle = ckFileNameFromSqlTitle->isChecked();
    settings.Encoding = ComboEncoding(cmbEncoding);
    settings.sExt = cmbExt->currentText();
    m_Run->m_sFileNamePrefix = txFileNamePrefix->text();
    m_Run->m_bSqlDisableMaxRecords = ckSqlDisableMaxRecords->isChecked();
    // Called after all choices are in place, so that it works with the new values. If it throws,
    // done is skipped and the dialog does not close with OK.
    m_Run->Run();
    done(mrOk);
}
