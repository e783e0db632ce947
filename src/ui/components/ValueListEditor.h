#pragma once

#include "ui/components/StringGrid.h"

#include <QStringList>

// A two-column grid of name=value lines under one title row: the key column
// and the value column. The lines are read and replaced as a whole
// ("name=value" each, split at the first "="); an empty list still shows one
// empty line, as the list always has one.
class TValueListEditor : public TStringGrid
{
    Q_OBJECT
public:
    explicit TValueListEditor(QWidget *parent = nullptr);

    QStringList TitleCaptions() const;
    void SetTitleCaptions(const QStringList &Value);
    QStringList Strings() const;
    void SetStrings(const QStringList &Value);
    // The key and value of a data line (1-based, as below the title row).
    QString Keys(int ARow) const;
    // The value of the first line with that key, empty when there is none.
    QString Values(const QString &sKey) const;
    // Adds a line at the end, or before the first when bAppend is false.
    void InsertRow(const QString &sKey, const QString &sValue, bool bAppend);

private:
    // Lines held; the grid shows at least one (empty) line.
    int m_nLines = 0;
};
