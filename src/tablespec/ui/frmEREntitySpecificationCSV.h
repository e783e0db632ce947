#pragma once

#include "tablespec/ui/EREntityDialogBase.h"

class QCheckBox;
class QLineEdit;
class QToolButton;

// Writes the definitions of chosen entities of a diagram as up to five CSV
// files (tables, columns, indexes, foreign keys, domains) into one folder in
// the chosen encoding. The folder is kept between uses and shared with the
// table-definition CSV dialog.
class TfrmEREntitySpecificationCSV : public TEREntityDialogBase
{
    Q_OBJECT
public:
    explicit TfrmEREntitySpecificationCSV(QWidget *pOwner = nullptr);
    // Writes the folder back.
    ~TfrmEREntitySpecificationCSV() override;

    QLineEdit *txFolder;
    QToolButton *SpeedButton1;
    QComboBox *cmbEncoding;
    QCheckBox *ckOutputList;
    QCheckBox *ckOutputColumn;
    QCheckBox *ckOutputIndex;
    QCheckBox *ckOutputRelation;
    QCheckBox *ckOutputDomain;
    QCheckBox *ckOutputCommonColumn;

protected:
    void btCreateTableSpecificationClick() override;

private:
    void CreateControls();
};
