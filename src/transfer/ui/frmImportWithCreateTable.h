#pragma once

#include "er/model/ERDomain.h"
#include "transfer/CsvCreateTable.h"
#include "ui/components/SmallDialog.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TBitBtn;
class TCheckBoxCell;
class TCtrlGrid;
class TGradationBox;
class TImportOptionControls;
class TKqExConnection;

// Makes a new table out of a CSV/TSV file and fills it: the file's first
// record names the columns and up to 1000 further records guess their
// product-neutral types; the user edits names, types, NOT NULL and key
// marks; OK creates the table through the domain decoder of the connected
// product and imports the file on the connection's worker.
class TfrmImportWithCreateTable : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmImportWithCreateTable(QWidget *pOwner = nullptr);
    // Writes "UseBatchInsert" and "BatchSize" when the result was OK.
    ~TfrmImportWithCreateTable() override;

    // Chooses the file, fills the grid and shows the dialog; the rows
    // imported, 0 on a read-only connection, a cancelled file choice or
    // Cancel.
    int ShowModalEx(TKqExConnection &Connection);
    // Fills the grid from the file (edits in the grid are lost).
    void Preload();
    // The grid's rows as columns of the new table.
    std::vector<TCsvColumnDef> GridColumns() const;
    // OK: creates the table and imports; stays open when nothing was made.
    void btOkClick();
    TRDBMSType RDBMSType() const { return m_RDBMSType; }
    TCsvCreateTableImporter &Importer() { return m_Importer; }
    bool IsRunning() const { return m_bRunning; }

    TGradationBox *GradationBox1;
    QLineEdit *txFullTableName;
    std::unique_ptr<TImportOptionControls> m_Options;
    TCtrlGrid *gridColumns;
    QComboBox *cbEntityType;
    TCheckBoxCell *ckNotNull;
    TCheckBoxCell *ckPrimaryKey;
    QLabel *lbStatus;
    TBitBtn *btOk;
    TBitBtn *btCancel;

public slots:
    void reject() override;

protected:
    void FormShow() override;

private:
    void CreateControls();
    void SetRunning(bool bRunning);

    TCsvCreateTableImporter m_Importer;
    TRDBMSType m_RDBMSType = rtOracle;
    bool m_bRunning = false;
    bool m_bResultOk = false;
};
