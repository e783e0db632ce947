#pragma once

#include "core/Colors.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class TDataSet;

// Chooses up to five columns whose values colour a grid's rows.
class TfrmFieldChoice_Color : public QDialog
{
    Q_OBJECT
public:
    // pOwner: the grid, repainted when the choice or the colours change.
    explicit TfrmFieldChoice_Color(QWidget *pOwner);

    // A random light colour for a new value combination.
    static TColor NewColor();

    // sFields: the comma text of the colour columns, rewritten on OK.
    int ShowModalEx(TDataSet &DataSet, QString &sFields);

    QComboBox *cmbColumn[5] = {};
    QPushButton *btReset = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;

private:
    QWidget *m_pOwner;
};

// Chooses which fields of a data set are shown.
class TfrmDataSetFieldVisible : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDataSetFieldVisible(QWidget *pParent = nullptr);

    // pConnection (none: no logical names) and the table give each field's
    // logical name or comment beside it.
    int ShowModalEx(class TKqExConnection *pConnection, const QString &sFullTableName, TDataSet &DataSet);

    class QListWidget *lstColumns = nullptr;
    QPushButton *btCheckAll = nullptr;
    QPushButton *btUncheckAll = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
};
