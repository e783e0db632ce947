#pragma once

#include "ui/components/SmallDialog.h"

#include <QString>

class IMainWindowService;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TBitBtn;
class TCodeAssistEditor;
class TDataSet;
class TGradationBox;
class TfrmSqlQuery;

// Runs the SQL editor's statements for a result comparison: twice (a first
// run, then, after the user changed data, a second), or once more against
// the result sets the editor shows (demand mode). OK means the editor has
// both sides.
class TfrmSqlCompare : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmSqlCompare(TfrmSqlQuery &SqlQuery);

    // Demand mode: one run against the shown result sets.
    void ToDemandMode();
    bool OmitKeySelect() const;

    TGradationBox *GradationBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QToolButton *btShowSql = nullptr;
    QLabel *lbSqlRunOption = nullptr;
    TBitBtn *btRunSql = nullptr;
    TBitBtn *btCancel = nullptr;
    QCheckBox *ckOmitKeySelect = nullptr;
    TCodeAssistEditor *memoSql = nullptr;

    int RunCount() const { return m_nRunCount; }
    bool DemandMode() const { return m_bDemandMode; }

protected:
    void FormShow() override;

private:
    void btShowSqlClick();
    void ckOmitKeySelectClick();
    void btRunSqlClick();

    TfrmSqlQuery *m_frmSqlQuery;
    int m_nRunCount = 0;
    bool m_bShowSql = false;
    bool m_bDemandMode = false;
};

// Chooses the key columns that identify the same row in both result sets.
class TfrmSqlCompare_KeySelect : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmSqlCompare_KeySelect(QWidget *pParent = nullptr);

    // The key list chosen (comma text), or the given keys re-joined when the
    // dialog is not left with OK. A key that is no column is not checked;
    // with none checked, the first column is.
    QString ShowModalEx(TDataSet &DataSet, const QString &sKeys, const QString &sTitle, const QString &sSql);
    // The names of sKeys that are fields of DataSet, in field order and as
    // the fields spell them.
    static QString KeyNormalization(TDataSet &DataSet, const QString &sKeys);

    TGradationBox *GradationBox1 = nullptr;
    QLabel *lbMessage = nullptr;
    QToolButton *btShowSql = nullptr;
    QListWidget *ltColumns = nullptr;
    TBitBtn *btOk = nullptr;

private:
    void ltColumnsClickCheck();
    void btShowSqlClick();

    QString m_sSql;
};

// Registers the run window, the key dialog and the preview with the main
// window, behind its comparison members.
void RegisterSqlCompareWindows(IMainWindowService &MainWindow);
