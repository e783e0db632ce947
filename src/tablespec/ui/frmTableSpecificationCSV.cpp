/*
 * Writes the checked kinds of table information for the chosen tables as CSV files into one
 * folder. The constructor adds its controls to the option grid supplied by the base dialog. The
 * click handler requires a connection, a folder and at least one table before it calls
 * CreateTableSpecificationCSV. That method turns the control states into plain arguments and
 * starts the CSV writer through RunWriter, which supplies the progress event and the cancel flag.
 */
#include "tablespec/ui/frmTableSpecificationCSV.h"

#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/KqDBException.h"
#include "db/connection/NamedList.h"
#include "settings/Settings.h"
#include "tablespec/TableSpecificationCsv.h"
#include "tablespec/ui/DefinitionDialogParts.h"
#include "ui/components/TableListPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TfrmTableSpecificationCSV::TfrmTableSpecificationCSV(QWidget *pOwner)
    : TTableSpecificationDialogBase(pOwner, QStringLiteral("frmTableSpecificationCSV"),
          QStringLiteral("テーブル定義CSV出力"), QStringLiteral("テーブル定義CSV作成"))
{
    CreateControls();
}

TfrmTableSpecificationCSV::~TfrmTableSpecificationCSV()
{
    // Runs however the dialog was used, even when nothing was written. The text field can still be
    // read here, because child widgets are deleted by the QWidget base destructor, which runs
    // after this body.
    StoreCsvFolder(txFolder->text());
}

void TfrmTableSpecificationCSV::CreateControls()
{
    QWidget *p = OptionsArea();
    QGridLayout *pGrid = OptionsGrid();
    const TCsvFolderRows rows = AddCsvFolderRows(p, *pGrid, 0, 3, &ChooseFolder);
    txFolder = rows.txFolder;
    SpeedButton1 = rows.SpeedButton1;
    cmbEncoding = rows.cmbEncoding;
    cmbComment = new QComboBox(p);
    cmbComment->setObjectName(QStringLiteral("cmbComment"));
    // The order of the entries has to follow TDBCommentMode: an enumerator is used as the index
    // just below, and the index is cast back to the enumerator when the files are written.
    cmbComment->addItems({ QStringLiteral("DBのコメントを無視する"), QStringLiteral("論理名として扱う"),
        QStringLiteral("備考として扱う"), QStringLiteral("論理名 + 備考として扱う") });
    cmbComment->setCurrentIndex(cmLNameAndComment);
    pGrid->addWidget(new QLabel(QStringLiteral("DB上のコメント"), p), 1, 2);
    pGrid->addWidget(cmbComment, 1, 3);

    const auto box = [p](const char *pName, const QString &sCaption) {
        auto *pBox = new QCheckBox(sCaption, p);
        pBox->setObjectName(QLatin1String(pName));
        pBox->setChecked(true);
        return pBox;
    };
    ckOutputTable = box("ckOutputTable", QStringLiteral("テーブル一覧を出力する (velq_TABLES.csv)"));
    ckOutputColumn = box("ckOutputColumn", QStringLiteral("カラム情報を出力する (velq_COLUMNS.csv)"));
    ckOutputIndex = box("ckOutputIndex", QStringLiteral("インデックス情報を出力する (velq_indexes.csv)"));
    ckOutputConstraints = box("ckOutputConstraints", QStringLiteral("制約情報を出力する (velq_constraints.csv)"));
    ckOutputFK = box("ckOutputFK", QStringLiteral("外部キー情報を出力する (velq_foreign_keys.csv)"));
    // This box comes from the base class, so only its caption is set here; its tick is handled in
    // FormShow.
    ckOutputTrigger->setText(QStringLiteral("トリガー情報を出力する (velq_triggers.csv)"));
    ckOutputRDBMSInfo
        = box("ckOutputRDBMSInfo", QStringLiteral("RDBMS固有の情報を出力する (velq_extend_properties.csv)"));
    int nAt = 0;
    for (QCheckBox *pBox : { ckOutputTable, ckOutputColumn, ckOutputIndex, ckOutputConstraints, ckOutputFK,
             ckOutputTrigger, ckOutputRDBMSInfo }) {
        // Two boxes share a row, starting below the two rows used above, and each spans two grid
        // columns. The fourth box (nAt 3) lands in row 3, column 2, and the seventh (nAt 6) in row
        // 5, column 0.
        pGrid->addWidget(pBox, 2 + nAt / 2, (nAt % 2) * 2, 1, 2);
        ++nAt;
    }
}

void TfrmTableSpecificationCSV::FormShow()
{
    // The base goes first, so the tick set afterwards has the last word. Without trigger support
    // the box stays as the base leaves it.
    TTableSpecificationDialogBase::FormShow();
    if (m_bTriggerSupport)
        ckOutputTrigger->setChecked(true);
}

TTableSpecificationCsvFiles TfrmTableSpecificationCSV::CheckedFiles() const
{
    TTableSpecificationCsvFiles files;
    files.bTable = ckOutputTable->isChecked();
    files.bColumn = ckOutputColumn->isChecked();
    files.bIndex = ckOutputIndex->isChecked();
    files.bConstraints = ckOutputConstraints->isChecked();
    files.bFK = ckOutputFK->isChecked();
    files.bTrigger = ckOutputTrigger->isChecked();
    files.bRDBMSInfo = ckOutputRDBMSInfo->isChecked();
    return files;
}

void TfrmTableSpecificationCSV::CreateTableSpecificationCSV(
    TKqExConnection &Connection, const TNamedList &ssTableNames, const QString &sFolder, const TEncoding *Encoding)
{
    const TTableSpecificationCsvFiles files = CheckedFiles();
    // currentIndex() is -1 when nothing is selected; qMax turns that into 0, the first entry.
    const auto mode = TDBCommentMode(qMax(0, cmbComment->currentIndex()));
    // The controls are read before this call, so the callback works on plain values and touches no
    // widget. It captures them by reference and must therefore have finished when RunWriter
    // returns.
    RunWriter([&](const TDocumentOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel) {
        TTableSpecificationCsv::CreateTableSpecificationCSV(
            Connection, ssTableNames, sFolder, Encoding, mode, files, OnProgress, pCancel);
    });
}

void TfrmTableSpecificationCSV::btCreateTableSpecificationClick()
{
    if (!m_TargetConnection)
        return;
    if (txFolder->text().isEmpty()) {
        AppMessageBox(QStringLiteral("フォルダを選択してください。"), MB_OK);
        return;
    }
    const TNamedList chosen = Picker->SelectedTables();
    if (chosen.Count() == 0) {
        AppMessageBox(QStringLiteral("テーブルを一つ以上選択してください。"), MB_OK);
        return;
    }
    CreateTableSpecificationCSV(
        *m_TargetConnection, chosen, txFolder->text(), GetEncodingByIndex(cmbEncoding->currentIndex()));
    AppMessageBox(QStringLiteral("テーブル定義CSVを出力しました。"), MB_OK | MB_ICONINFORMATION);
}
