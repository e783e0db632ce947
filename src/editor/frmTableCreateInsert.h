#pragma once

#include "ui/components/SmallDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TBitBtn;
class TGradationBox;
class TKqExConnection;

// The options of the INSERT (or UPDATE) statements written from grid rows:
// table, bulk size, column names, auto-number columns and the case of the
// reserved words. The caller sets the connection, the mode and the table,
// shows it modally and reads the choice; the column-name, auto-number and
// case choices are kept in the settings when the dialog goes.
class TfrmTableCreateInsert : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmTableCreateInsert(QWidget *pOwner);
    ~TfrmTableCreateInsert() override;

    QString FullTableName() const;
    void SetFullTableName(const QString &sValue);
    // The rows a statement holds: the bulk size when bulk insert is checked,
    // else 0 (one row a statement).
    int BulkSize() const;

    // Borrowed; may be none.
    TKqExConnection *m_Connection = nullptr;
    bool m_bUpdateMode = false;

    TGradationBox *GradationBox1;
    QLabel *lbFullTableName;
    QComboBox *cbFullTableName;
    QCheckBox *ckBulkInsert;
    QLabel *lbBulkSize;
    QSpinBox *seBulkSize;
    QCheckBox *ckColumnNames;
    QCheckBox *ckIncludeAutoNumber;
    QGroupBox *gbCase;
    QRadioButton *rbUpperCase;
    QRadioButton *rbLowerCase;
    TBitBtn *btOk;
    TBitBtn *btCancel;

    // The settings key of the kept choices.
    static QString SettingsKey();

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void FormCreate();
    void FormDestroy();
    void ckBulkInsertClick();
    void cbFullTableNameDropDown();
};
