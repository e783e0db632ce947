/*
 * Writes the chosen entities of a diagram as CSV files into one folder, one file for each checked
 * kind of information. The constructor adds the folder, encoding and file choices to the base
 * dialog's grid. The create button checks that there is a document and a folder, then calls the
 * document's writers one after another on the calling thread; the destructor stores the folder.
 */
#include "tablespec/ui/frmEREntitySpecificationCSV.h"

#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "er/model/ERDocument.h"
#include "tablespec/ui/DefinitionDialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

TfrmEREntitySpecificationCSV::TfrmEREntitySpecificationCSV(QWidget *pOwner)
    : TEREntityDialogBase(pOwner, QStringLiteral("frmEREntitySpecificationCSV"),
          QStringLiteral("エンティティ定義CSVの出力"), QStringLiteral("エンティティ定義CSV作成"))
{
    CreateControls();
}

TfrmEREntitySpecificationCSV::~TfrmEREntitySpecificationCSV()
{
    // Stores what the field holds at the end, whether or not any file was written.
    StoreCsvFolder(txFolder->text());
}

void TfrmEREntitySpecificationCSV::CreateControls()
{
    // It only shows the diagram's type: the files take nothing from it.
    cbRDBMSType->setEnabled(false);
    QWidget *p = OptionsArea();
    QGridLayout *pGrid = OptionsGrid();
    // ChooseFolder goes in by address, so a replacement assigned after construction can still be
    // seen.
    const TCsvFolderRows rows = AddCsvFolderRows(p, *pGrid, 1, 1, &ChooseFolder);
    txFolder = rows.txFolder;
    SpeedButton1 = rows.SpeedButton1;
    cmbEncoding = rows.cmbEncoding;

    const auto box = [p](const char *pName, const QString &sCaption) {
        auto *pBox = new QCheckBox(sCaption, p);
        pBox->setObjectName(QLatin1String(pName));
        pBox->setChecked(true);
        return pBox;
    };
    ckOutputList = box("ckOutputList", QStringLiteral("エンティティ一覧を出力する (velq_TABLES.csv)"));
    ckOutputColumn = box("ckOutputColumn", QStringLiteral("カラム情報を出力する (velq_COLUMNS.csv)"));
    ckOutputIndex = box("ckOutputIndex", QStringLiteral("インデックス情報を出力する (velq_INDEXES.csv)"));
    ckOutputRelation
        = box("ckOutputRelation", QStringLiteral("リレーションシップ情報を出力する (velq_FOREIGN_KEYS.csv)"));
    ckOutputDomain = box("ckOutputDomain", QStringLiteral("ドメイン情報を出力する (velq_DOMAINS.csv)"));
    ckOutputCommonColumn = box("ckOutputCommonColumn", QStringLiteral("カラム情報に共通列も出力する"));
    // The boxes take grid rows 3 to 8 in the order of the list.
    int nRow = 3;
    for (QCheckBox *pBox :
        { ckOutputList, ckOutputColumn, ckOutputIndex, ckOutputRelation, ckOutputDomain, ckOutputCommonColumn })
        pGrid->addWidget(pBox, nRow++, 0, 1, 2);
}

void TfrmEREntitySpecificationCSV::btCreateTableSpecificationClick()
{
    if (!m_Document)
        return;
    if (txFolder->text().isEmpty()) {
        AppMessageBox(QStringLiteral("フォルダを選択してください。"), MB_OK);
        return;
    }
    QString sFolder = txFolder->text();
    // The file names are appended as plain text, so the folder needs its closing slash: /out and
    // /out/ both give /out/velq_TABLES.csv.
    if (!sFolder.endsWith(u'/'))
        sFolder += u'/';
    const QStringList ssNames = SelectedNames();
    const TEncoding *encoding = GetEncodingByIndex(cmbEncoding->currentIndex());
    const TERDocument &document = *m_Document;
    // The files do not depend on each other. If one writer raises, the later files and the closing
    // message are skipped, while files already written stay.
    if (ckOutputList->isChecked())
        document.OutputEntityListCSV(ssNames, sFolder + QStringLiteral("velq_TABLES.csv"), encoding);
    if (ckOutputColumn->isChecked())
        document.OutputEntityAttributeCSV(
            ssNames, sFolder + QStringLiteral("velq_COLUMNS.csv"), encoding, ckOutputCommonColumn->isChecked());
    if (ckOutputIndex->isChecked())
        document.OutputEntityIndexCSV(ssNames, sFolder + QStringLiteral("velq_INDEXES.csv"), encoding);
    if (ckOutputRelation->isChecked())
        document.OutputEntityRelationCSV(ssNames, sFolder + QStringLiteral("velq_FOREIGN_KEYS.csv"), encoding);
    if (ckOutputDomain->isChecked())
        document.OutputEntityDomainCSV(ssNames, sFolder + QStringLiteral("velq_DOMAINS.csv"), encoding);
    AppMessageBox(QStringLiteral("エンティティ定義CSVを出力しました。"), MB_OK);
}
