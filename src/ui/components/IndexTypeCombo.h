#pragma once

#include <QComboBox>
#include <QString>

// The name an index type cell shows: "1" a unique index, "2" a unique
// constraint, nothing for any other value.
QString IndexTypeName(const QString &sType);

// The pick list of an index type cell: it holds the numbers 0, 1 and 2 the
// cell keeps and shows their names (item 0 blank), 2 pixels inside each item.
class TIndexTypeCombo : public QComboBox
{
public:
    explicit TIndexTypeCombo(QWidget *pParent);

protected:
    void paintEvent(QPaintEvent *) override;
};
