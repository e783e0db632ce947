#pragma once

#include <QString>
#include <QStringList>

#include <QtGlobal>

class TDataSet;

// What the SQL editor's result area decides without a window: tab widths,
// the per-tab colour choices, the double press on the tab strip, display
// labels, the first table of a query and the search through a result set.

// The width of each result tab: the strip's width less 5 shared among the
// tabs, kept between 40 and 200 logical pixels, both times the screen scale.
int ResultTabWidth(int nStripWidth, int nTabCount, double dScale);

// A column label cut before the first "--" and then the first "/*" (each only
// when found after the first character), trailing blanks removed: an alias
// followed by a comment shows the alias alone.
QString CorrectDisplayLabel(const QString &sLabel);
// The same for every field of a result set.
void CorrectDisplayLabels(TDataSet &DataSet);

// The table after the first top-level FROM ("schema.table" when a dot
// follows it); empty without FROM or when a sub-query follows it.
QString GetFirstTable(const QString &sSql, bool bBackSlashEscape);

// The colour-choice text of each result tab: the one in force is stored under
// the tab being left and the entered tab's comes back.
class TResultTabColorChoices
{
public:
    // Returns the entered tab's choice (empty when it has none).
    QString Switch(int nLeaving, const QString &sCurrent, int nEntering, int nTabCount);
    void Clear() { m_ssChoices.clear(); }

private:
    QStringList m_ssChoices;
};

// A second press on the result tab strip within the double-click time.
class TTabDoublePress
{
public:
    // True when this press completes a double press; the press is
    // remembered either way.
    bool Press(qint64 nNowMs, int nDoubleClickMs);
    // A tab change: the next press starts afresh.
    void Reset(qint64 nNowMs, int nDoubleClickMs) { m_nLastPressMs = nNowMs - 2 * qint64(nDoubleClickMs); }

private:
    qint64 m_nLastPressMs = -1000000;
};

// The result-set search of the find dialog: the visible field texts, upper-cased in
// ASCII letters, are searched for the upper-cased text from field nField of
// the current record (with bNext, from the field after it in the direction),
// then the following records. On a match the data set stands on its record
// and nField names the field; false when there is none, the data set then on
// the last (searching up: first) record.
bool SearchDataSet(TDataSet &DataSet, const QString &sText, bool bDown, bool bNext, int &nField);
