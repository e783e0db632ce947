#pragma once

#include "ui/components/SmallDialog.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TBitBtn;
class TCommentDictionary;
class TGradationBox;
class TKqExConnection;

// The dialog that writes template statements for one table: the caller
// shows it with a connection and the table's full name and, on OK, takes
// the text from SQL. The choices are kept under the settings key
// "CreateSQL" (the statement kinds are written but always start as SELECT
// alone).
class TfrmCreateSQL : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmCreateSQL(QWidget *pOwner);
    ~TfrmCreateSQL() override;

    // Reads the table's columns, indexes and logical names (their errors
    // reach the caller before the dialog shows), shows it modally and
    // answers the modal result.
    int ShowModalEx(TKqExConnection *Connection, const QString &sFullTableName);
    // Fills the dialog as ShowModalEx does, without showing it.
    void Prepare(TKqExConnection *Connection, const QString &sFullTableName);

    // The generated text; empty until OK.
    QString SQL;

    static QString SettingsKey();

    TGradationBox *GradationBox1;
    QGroupBox *gbSqlType;
    QCheckBox *ckSqlSelect;
    QCheckBox *ckSqlInsert;
    QCheckBox *ckSqlUpdate;
    QCheckBox *ckSqlDelete;
    QLabel *lbColumns;
    QListWidget *ltColumns;
    QPushButton *btCheckAll;
    QPushButton *btUncheckAll;
    QCheckBox *ckUsingSchemaName;
    QCheckBox *ckColumnComment;
    QLabel *lbCaptionDirective;
    QComboBox *cmbCaptionDirective;
    QCheckBox *ckExcludePkFromUpdateColumn;
    QLabel *lbWhereColumns;
    QComboBox *cbWhereColumns;
    QLabel *lbOrderBy;
    QComboBox *cbOrderBy;
    QLabel *lbTableAlias;
    QLineEdit *txTableAlias;
    QGroupBox *gbParamMaker;
    QRadioButton *rbParamMaker_Collon;
    QRadioButton *rbParamMaker_Atmark;
    TBitBtn *btOk;
    TBitBtn *btCancel;

private:
    void FormCreate();
    void btOkClick();
    void WriteSettings();
    void UpdateEnabled();
    void ckColumnCommentClick();
    void cmbCaptionDirectiveChange();
    void CheckAll(bool bChecked);

    TKqExConnection *m_Connection = nullptr;
    QString m_sFullTableName;
    std::unique_ptr<TCommentDictionary> m_dicColumnComments;

    friend class TCreateSqlColumnDelegate;
};
