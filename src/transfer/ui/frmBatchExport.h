#pragma once

#include "ui/components/SmallDialog.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class TBatchExport;
class TBitBtn;
class TKqExConnection;
class TTableListPicker;

// Exports many objects of one database at once, one file per object, into
// a folder as CSV, TSV, JSON or INSERT statements. The rows go on the
// connection's worker while the dialog stays live: Cancel (or Esc) asks the
// run to stop after the writer's next progress call.
class TfrmBatchExport : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmBatchExport(QWidget *pParent = nullptr);
    ~TfrmBatchExport() override;

    // Set before showing; borrowed.
    TKqExConnection *m_TargetConnection = nullptr;

    void btExportClick();
    void SpeedButton1Click();
    // Follows the chosen format: captions, encoding and binary lists, the
    // INSERT options.
    void FormatChange();
    bool IsRunning() const { return m_pExport != nullptr; }

    QFrame *shapeDBColor;
    TTableListPicker *Picker;
    QLineEdit *edOutputFolder;
    QPushButton *SpeedButton1;
    QRadioButton *rbFileNameWithSchema;
    QRadioButton *rbFileNameWithoutSchema;
    QRadioButton *rbTypeCsv;
    QRadioButton *rbTypeTsv;
    QRadioButton *rbTypeJson;
    QRadioButton *rbTypeInsert;
    QComboBox *cmbEncoding;
    QComboBox *cmbLineBreak;
    QComboBox *cmbBinaryExpressionMode;
    QComboBox *cmbBinaryEncoding;
    QCheckBox *ckBinaryOutput;
    QSpinBox *seBulkInsert;
    QCheckBox *ckStringTrimR;
    QProgressBar *ProgressBar;
    QStatusBar *StatusBar;
    TBitBtn *btExport;
    TBitBtn *btCancel;

public slots:
    void reject() override;

protected:
    void FormShow() override;

private:
    void CreateControls();
    void ReadSettings();
    void WriteSettings();
    int Run(TBatchExport &Export);

    // The run in progress, for Cancel to stop.
    TBatchExport *m_pExport = nullptr;
};
