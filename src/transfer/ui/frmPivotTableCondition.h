#pragma once

#include "ui/components/SmallDialog.h"

#include <QStringList>

#include <array>

class QComboBox;
class QLabel;
class TBitBtn;
class TDataSet;
class TGradationBox;

// The choice of a cross-tab over a result set: up to three column fields,
// three row fields and three value fields with an aggregate each. Every field
// combo lists an empty entry (no field), then each field by its display
// label with its field name beside it; after OK the lists hold the non-empty
// choices in combo order, the value fields as "label:WORD".
class TfrmPivotTableCondition : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmPivotTableCondition(QWidget *pOwner = nullptr);

    // Fills the field combos from the data set's fields and shows the dialog
    // modally; the modal result.
    int ShowModalEx(TDataSet &DataSet);
    // Fills the field combos only (what ShowModalEx does before showing).
    void SetFields(TDataSet &DataSet);

    const QStringList &ColumnFields() const { return m_ssColumnFields; }
    const QStringList &RowFields() const { return m_ssRowFields; }
    const QStringList &ValueFields() const { return m_ssValueFields; }

    // OK: the three lists from the combos, then the OK result.
    void btOkClick();

    TGradationBox *GradationBox1;
    QComboBox *cmbColumn0, *cmbColumn1, *cmbColumn2;
    QComboBox *cmbRow0, *cmbRow1, *cmbRow2;
    QComboBox *cmbValue0, *cmbValue1, *cmbValue2;
    QComboBox *cmbValueType0, *cmbValueType1, *cmbValueType2;
    TBitBtn *btOk;
    TBitBtn *btCancel;

private:
    void CreateControls();

    std::array<QComboBox *, 3> m_xxCmbColumns {};
    std::array<QComboBox *, 3> m_xxCmbRows {};
    std::array<QComboBox *, 3> m_xxCmbValues {};
    std::array<QComboBox *, 3> m_xxCmbValueTypes {};
    QStringList m_ssColumnFields;
    QStringList m_ssRowFields;
    QStringList m_ssValueFields;
};
