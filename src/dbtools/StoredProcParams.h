#pragma once

#include "core/FieldType.h"
#include "sql/ParamDirection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TKqExConnection;
class TKqExParameters;
class TSPParamList;

// What the stored-procedure window's parameter rows hold and how they enable
// their boxes, apart from the widgets: built from an overload's parameter
// list, filled from the procedure object's values after a run and turned
// back into the values of the next run.

// One parameter row: its name, the entries of its data-type and direction
// lists (-1: none chosen), the NULL box and the value box, and which of them
// can be edited.
struct TSPParamRow
{
    QString sName;
    int nTypeIndex = -1;
    int nDirectionIndex = -1;
    bool bNull = true;
    QString sValue;
    bool bNameEnabled = false;
    bool bListsEnabled = false;
    bool bNullEnabled = true;
    bool bValueEnabled = false;
};

class TSPParamRows
{
public:
    // The 22 entries of the data-type list; entry k stands for the field type
    // of ordinal k + 1.
    static const QStringList &FieldTypeNames();
    // "Input", "Output", "I/O", "Result"; entry k for the direction of
    // ordinal k + 1.
    static const QStringList &DirectionNames();
    // The list entry of a field type or direction; -1 for one the list lacks.
    static int FieldTypeIndex(TFieldType FieldType);
    static int DirectionIndex(TParamDirection Direction);

    // One row per parameter of the list, NULL ticked and the value empty, as
    // a newly prepared procedure object holds them.
    void Build(const TSPParamList &ParamList);
    // Takes the values of the parameters named as a row (exact comparison):
    // a null value ticks NULL and empties the value, any other shows it as
    // text. Then the name and both lists are disabled, the NULL box enabled
    // and the value box enabled when NULL is not ticked.
    void Read(const TKqExParameters &Received);
    // The values of a run: every parameter of the list in order with its
    // name, type and direction, Null where NULL is ticked, else the value
    // box's text as a string.
    std::unique_ptr<TKqExParameters> Apply(const TSPParamList &ParamList) const;

    // The box events of row i.
    void SetName(int i, const QString &sName);
    void SetNull(int i, bool bNull);
    // A chosen "Result" turns back into "Output".
    void SetDirection(int i, int nIndex);
    void SetValue(int i, const QString &sValue) { m_lstRows.at(size_t(i)).sValue = sValue; }

    int Count() const { return int(m_lstRows.size()); }
    const TSPParamRow &Row(int i) const { return m_lstRows.at(size_t(i)); }

private:
    std::vector<TSPParamRow> m_lstRows;
};

// Raises the message of a procedure the Oracle vendor cannot run: one with a
// Boolean parameter or result. Other vendors run every list.
void ValidateStoredProcParams(TKqExConnection &Connection, const TSPParamList &ParamList);

// Which commands of the window are enabled while idle and while a run is
// under way.
struct TStoredProcCommandState
{
    bool bRun = false;
    bool bRunQuery = false;
    bool bCancel = false;
    // Export, Excel and the grid's orientation.
    bool bResultCommands = false;

    static TStoredProcCommandState Idle(bool bReadOnly);
    // The run button stays for a run without result set and the other for a
    // run with one, so the same button answers a debugger stop.
    static TStoredProcCommandState Busy(bool bQuery);
};

// The elapsed seconds of a run as the toolbar shows them ("%.3f").
QString StoredProcElapsedText(quint32 nMilliseconds);
// The hint of a row count that reached the row limit; empty when the limit
// is 0 or not reached.
QString StoredProcRowLimitHint(int nRecordCount, int nMaxRecords);
