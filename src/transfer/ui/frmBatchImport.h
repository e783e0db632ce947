#pragma once

#include "transfer/CsvImporter.h"
#include "ui/components/SmallDialog.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class TBatchImport;
class TBitBtn;
class TGradationBox;
class TImportOptionControls;
class TKqExConnection;
class TTableListPicker;

// Fills many tables of one database from one folder of CSV/TSV files, each
// table from the file named after it, with one set of options; or, in
// individual mode, each through the one-table dialog. The rows go on the
// connection's worker while the dialog stays live: Close during a run asks
// the run to stop and closes once it has. One instance serves the run.
class TfrmBatchImport : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmBatchImport(QWidget *pOwner = nullptr);
    ~TfrmBatchImport() override;

    // The program's one instance, owned by the main window.
    static TfrmBatchImport &Shared();

    // Set before each showing; borrowed.
    TKqExConnection *m_TargetConnection = nullptr;

    void SettingEnables();
    void btImportClick();
    bool IsRunning() const { return m_bRunning; }

    TGradationBox *GradationBox1;
    TTableListPicker *Picker;
    QCheckBox *ckIndividualSettings;
    QLineEdit *txImportFolder;
    QPushButton *btFolder;
    QRadioButton *rbFileNameWithSchema;
    QRadioButton *rbFileNameWithoutSchema;
    std::unique_ptr<TImportOptionControls> m_Options;
    QProgressBar *ProgressBar;
    QLabel *lbStatus;
    TBitBtn *btImport;
    TBitBtn *btClose;
    QTimer *TimerStatusBarUpdate;

public slots:
    void reject() override;

protected:
    void FormShow() override;

private:
    void CreateControls();
    void ReadSettings();
    void WriteSettings();
    int RunAll(const QStringList &ssTables);
    int RunIndividually(const QStringList &ssTables);

    bool m_bRunning = false;
    bool m_bCloseAfterRun = false;
    // The run in progress, for Close to cancel.
    TBatchImport *m_pBatch = nullptr;
    QString m_sStatus;
};
