#pragma once

#include "tablespec/ui/TableSpecificationDialogBase.h"

class QComboBox;
class QLineEdit;
class QToolButton;
class TEncoding;
struct TTableSpecificationCsvFiles;

// Writes the definitions of chosen tables of one connection as the set of
// table-information CSV files into one folder, in the chosen encoding.
class TfrmTableSpecificationCSV : public TTableSpecificationDialogBase
{
    Q_OBJECT
public:
    explicit TfrmTableSpecificationCSV(QWidget *pOwner = nullptr);
    // Writes the folder back.
    ~TfrmTableSpecificationCSV() override;

    // Writes the checked files of the set into sFolder.
    void CreateTableSpecificationCSV(TKqExConnection &Connection, const TNamedList &ssTableNames,
        const QString &sFolder, const TEncoding *Encoding);

    QLineEdit *txFolder;
    QToolButton *SpeedButton1;
    QComboBox *cmbEncoding;
    QComboBox *cmbComment;
    QCheckBox *ckOutputTable;
    QCheckBox *ckOutputColumn;
    QCheckBox *ckOutputIndex;
    QCheckBox *ckOutputConstraints;
    QCheckBox *ckOutputFK;
    QCheckBox *ckOutputRDBMSInfo;

protected:
    void FormShow() override;
    void btCreateTableSpecificationClick() override;

private:
    void CreateControls();
    TTableSpecificationCsvFiles CheckedFiles() const;
};
