#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TDataSet;
class TField;

// What the administration windows read from the server, kept apart from any
// window: a result read whole into texts on the worker that ran it, so the
// window fills its controls from plain values afterwards.

// The display text of a value: the bytes of a binary field decoded as UTF-8,
// else as the system's legacy code page, else empty; any other field its
// ordinary text.
QString FieldAsUtf8Text(const TField &Field);

// A whole result as texts (FieldAsUtf8Text), column names in result order.
struct TPanelRows
{
    QStringList ssColumns;
    std::vector<QStringList> Rows;

    // The column's index, found without regard to case; -1 when missing.
    int ColumnIndex(const QString &sName) const;
    // The named column's text of a row; empty when the column is missing.
    QString Value(int nRow, const QString &sName) const;
};
TPanelRows ReadPanelRows(TDataSet &DataSet);

// The privilege summary of one row of mysql.user (bUserTable) or mysql.db:
// the names of the "_priv" columns holding "Y" without that ending, joined
// by ","; "All privileges" when every such column holds "Y". Grant_priv
// counts apart: for mysql.user it sets bGrant to whether it holds "Y"; for
// mysql.db it is skipped.
QString MySqlPrivilegeSummary(const TPanelRows &Rows, int nRow, bool bUserTable, bool &bGrant);
