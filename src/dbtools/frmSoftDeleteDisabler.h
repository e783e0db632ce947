#pragma once

#include "ui/components/SmallDialog.h"

class QLabel;
class TBitBtn;
class TCodeAssistEditor;
class TCodeListupList;
class TDataSet;
class TGradationBox;
class TKqExConnection;

// Edits the soft-delete condition: a filter expression that is TRUE for the
// rows that count as logically deleted. OK (or Ctrl+Enter in the editor)
// accepts an empty or parsable condition only; a faulty one keeps the
// dialog open with the parser's span selected.
class TfrmSoftDeleteDisabler : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmSoftDeleteDisabler(QWidget *pOwner);

    QString Condition() const;
    void SetCondition(const QString &sCondition);

    // The candidates' sources: a connection and a table (the table editor),
    // else a data set (the SQL editor). Borrowed.
    TKqExConnection *m_Connection = nullptr;
    QString m_sFullTableName;
    TDataSet *m_DataSet = nullptr;

    // Fills the editor's candidate list: the table's columns (type and
    // logical name as comment) or the data set's fields, then the keywords.
    void CodeListup(TCodeListupList &CodeList);

    TGradationBox *GradationBox1;
    QLabel *lbExplain1;
    QLabel *lbExplain2;
    QLabel *lbExplain3;
    QLabel *lbOperators;
    QLabel *lbGrey;
    TCodeAssistEditor *memoCondition;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void FormShow() override;

private:
    void btOkClick();
};
