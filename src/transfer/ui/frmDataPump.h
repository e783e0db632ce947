#pragma once

#include "ui/components/SmallDialog.h"

#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QStatusBar;
class TBitBtn;
class TCodeAssistEditor;
class TDataPump;
class TKqExConnection;

// The choice of the table pairs a transfer copies: every pair's source name
// with its comment, all checked when shown.
class TfrmDataPumpTableChoose : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmDataPumpTableChoose(QWidget *pParent = nullptr);

    // Set before showing: the source names of the pairs and their comments,
    // in pair order.
    QStringList m_ssTableList;
    QStringList m_ssCommentList;

    // The name (any case) is listed and checked.
    bool IsChecked(const QString &sTableName) const;

    QListWidget *ckltTableNames;
    TBitBtn *btOk;
    TBitBtn *btCancel;
    QPushButton *btCheckAll;
    QPushButton *btUncheckAll;

protected:
    void FormShow() override;

private:
    void CheckAll(bool bChecked);
};

// Copies the rows of every table of a source schema into the table of the
// same name in a target schema: two registered databases open in the main
// window, or one with two schemas. The copy runs on the worker of the
// connections while the dialog stays live; Cancel stops it.
class TfrmDataPump : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmDataPump(QWidget *pParent = nullptr);
    ~TfrmDataPump() override;

    // Lists the registered databases and the ODBC sources on both sides,
    // selects the two names (the first entry for one not listed) and shows
    // the dialog modally.
    int ShowModalEx(const QString &sDatabaseName1, const QString &sDatabaseName2);
    // Fills the side's schema list from its open connection; a closed one
    // enables its connect button instead.
    void cmbDatabaseChange(int nSide);
    void btConnectionClick(int nSide);
    void btDataPumpClick();
    bool IsRunning() const { return m_pDataPump != nullptr; }

    QLabel *lbDescription;
    QComboBox *cmbDatabase1;
    QComboBox *cmbDatabase2;
    TBitBtn *btConnection1;
    TBitBtn *btConnection2;
    QComboBox *cmbSchemaList1;
    QComboBox *cmbSchemaList2;
    QCheckBox *ckTruncateTable;
    QCheckBox *ckUseBatchInsert;
    QSpinBox *seBatchSize;
    TCodeAssistEditor *memoResult;
    QStatusBar *StatusBar;
    TBitBtn *btDataPump;
    TBitBtn *btCancel;
    TBitBtn *btClose;
    std::unique_ptr<TfrmDataPumpTableChoose> m_frmDataPumpTableChoose;

public slots:
    void reject() override;

protected:
    void FormShow() override;

private:
    TKqExConnection *Connection(int nSide) const;
    void AddLog(const QString &sLine);
    void SetBusy(bool bBusy);
    void Transfer(TDataPump &Pump);

    // The run in progress, for Cancel to stop.
    TDataPump *m_pDataPump = nullptr;
};
