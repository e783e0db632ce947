#pragma once

#include "transfer/CsvImporter.h"
#include "ui/components/SmallDialog.h"

#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TBitBtn;
class TDataSet;
class TGradationBox;
class TImportOptionControls;
class TKqExConnection;

// The one-table CSV/TSV import: the file's columns mapped onto the visible
// fields of a table's data set (by position, by the title row or by hand),
// the NULL rules, emptying, own transaction and multi-row inserts, then the
// rows sent on the connection's worker while the dialog shows progress and
// keeps its Cancel button live. One instance serves the whole run (Shared),
// so the options stay as the last import (or batch) left them.
class TfrmImport : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmImport(QWidget *pOwner = nullptr);
    // Writes "UseBatchInsert" and "BatchSize" when the last result was OK.
    ~TfrmImport() override;

    // The program's one instance, made on first use and owned by the main
    // window (destroyed with it at the end of the run).
    static TfrmImport &Shared();

    // Chooses the file, prepares the mapping and shows the dialog (or, with
    // the option IEPopupLoadDialog off, imports at once). The rows imported;
    // 0 on a read-only connection, a cancelled file choice or Cancel.
    int ShowModalEx(TDataSet &DataSet, TKqExConnection &Connection, const QString &sFullTableName);
    // Rebuilds the mapping and selector lists from the file's first record.
    void ReadFirstRow();
    // Imports with the controls' options; raises the engine's failures with
    // the controls enabled again.
    void Import();

    TCsvImporter &Importer() { return m_Importer; }
    // The options as the controls hold them, and back into the controls.
    TCsvImportOptions Options() const;
    void SetOptions(const TCsvImportOptions &Options);
    // A batch run's options, kept for the next single import; with
    // bImported they count as an OK result (the batch settings are saved).
    void AdoptOptions(const TCsvImportOptions &Options, bool bImported);
    int ReadRowCount() const { return m_Importer.ReadRowCount(); }
    QString StatusText() const { return m_Importer.StatusText(); }
    bool IsRunning() const { return m_bRunning; }

    // The Import button: the emptying question, the import, result OK.
    void btOkClick();
    void MoveMapping(int nDelta);

    TGradationBox *GradationBox1;
    QLabel *lbFile;
    QLabel *lbStatus;
    QListWidget *ltDataset;
    QListWidget *ltDatafile;
    QComboBox *cmbItemSelector;
    QPushButton *btDataUp;
    QPushButton *btDataDown;
    std::unique_ptr<TImportOptionControls> m_Options;
    TBitBtn *btOk;
    TBitBtn *btCancel;

public slots:
    void reject() override;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void CreateControls();
    void FillMappingList();
    void MappingRowChanged();
    void PlaceSelector();
    void SelectorChanged();
    void SetRunning(bool bRunning);

    TCsvImporter m_Importer;
    bool m_bRunning = false;
    // Whether the last import ended with OK (the batch settings are saved).
    bool m_bResultOk = false;
};
