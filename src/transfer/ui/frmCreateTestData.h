#pragma once

#include "transfer/TestDataGenerator.h"
#include "ui/components/SmallDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QSpinBox;
class TBitBtn;
class TCtrlGrid;
class TDataSet;
class TGradationBox;
class TKqExConnection;

// Fills the table of a table editor with generated rows: one rule per
// column in the rule list, a counter range, random order, emptying first
// and multi-row inserts. The rows are written on the connection's worker
// while the dialog shows progress and keeps Cancel live; a rule the engine
// refuses selects its row. Nothing is remembered between openings.
class TfrmCreateTestData : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmCreateTestData(QWidget *pOwner = nullptr);

    // Builds the default rules (the table's detailed columns read on a
    // worker) and fills the rule list, without showing.
    void Prepare(TKqExConnection &Connection, const QString &sFullTableName, TDataSet &Table);
    // Prepare, then modal; the modal result.
    int ShowModalEx(TKqExConnection &Connection, const QString &sFullTableName, TDataSet &Table);

    TTestDataGenerator &Generator() { return m_Generator; }
    bool IsRunning() const { return m_bRunning; }

    // Start: the emptying question, then the run with the controls' values.
    void btStartClick();
    // Checked: the question; any answer but Yes unchecks again.
    void ckEmptyTableClick();

    TGradationBox *GradationBox1;
    TCtrlGrid *ValueList;
    QComboBox *cmbRule;
    QSpinBox *spnStart;
    QSpinBox *spnEnd;
    QSpinBox *spnStep;
    QCheckBox *ckRandomInsert;
    QCheckBox *ckEmptyTable;
    QCheckBox *ckUseBatchInsert;
    QSpinBox *seBatchSize;
    QProgressBar *ProgressBar;
    QLabel *lbProgress;
    TBitBtn *btStart;
    TBitBtn *btCancel;
    TBitBtn *btClose;

public slots:
    void reject() override;

private:
    void CreateControls();
    void FillRules();
    void StoreRules();
    void SetRunning(bool bRunning);
    void ShowProgress(int nWritten, int nPlanned);
    // The active table editor reloaded synchronously; its new data set is
    // the target of the next run.
    void RefreshTableEditor();

    TKqExConnection *m_Connection = nullptr;
    QString m_sFullTableName;
    TDataSet *m_Table = nullptr;
    TTestDataGenerator m_Generator;
    bool m_bRunning = false;
};
