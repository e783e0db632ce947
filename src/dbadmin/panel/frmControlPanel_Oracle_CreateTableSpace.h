#pragma once

#include "dbadmin/panel/AdminDialog.h"
#include "dbadmin/panel/OracleDataFileGroup.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

// The creation of a tablespace with one data or temp file ("表領域の作成").
// OK closes only once the statement has run; a failure keeps the inputs.
class TfrmControlPanel_Oracle_CreateTableSpace : public TAdminDialog
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_Oracle_CreateTableSpace(QWidget *pParent = nullptr);
    ~TfrmControlPanel_Oracle_CreateTableSpace() override;

    void SetConnection(TKqExConnection *pConnection) { m_Connection = pConnection; }
    // Reads the default file destination and the block sizes that have a
    // buffer cache, then shows the dialog modally; a failed lookup raises
    // and nothing is shown.
    int ShowModal();
    // The controls by the chosen type, file destination and growth.
    void EnableSettings();
    // What the controls say; raises for a bad name or size.
    TOracleTableSpaceSpec Spec() const;
    void btOkClick();

    QComboBox *cmbTableSpaceType = nullptr;
    QLineEdit *txTableSpaceName = nullptr;
    QComboBox *cmbBlockSize = nullptr;
    std::unique_ptr<TOracleDataFileGroup> DataFile;
    QGroupBox *grpSegment = nullptr;
    QCheckBox *ckSegmentSpaceManagementAuto = nullptr;
    QCheckBox *ckOnline = nullptr;
    QGroupBox *grpTemporary = nullptr;
    QLineEdit *txTableSpaceGroupName = nullptr;
    QGroupBox *grpExtent = nullptr;
    QRadioButton *rbExtentSizeAuto = nullptr;
    QRadioButton *rbExtentSizeManual = nullptr;
    QLineEdit *txExtentSize = nullptr;
    QString m_sDbCreateFileDest;
};
